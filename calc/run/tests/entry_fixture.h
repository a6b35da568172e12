// Runs the program's entry in this process over a scratch home, with a
// calculation the test scripts in place of the real one.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "calc/run/shell/run_services.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/foundation/tests/scoped_env.h"

namespace calc_test {

class ScriptedCalculation : public IVelCalculation {
 public:
  std::function<bool(CVelCalcApp&, CVelProject&)> run = [](CVelCalcApp&, CVelProject&) { return true; };
  bool Calculate(CVelCalcApp& app, CVelProject& project) override { return run(app, project); }
};

class EntryTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The path configuration makes per-user folders below HOME, whatever
    // the caller's environment names; the caller's come back at the end.
    const std::string home = scratch.path("home");
    env.emplace_back("HOME", home.c_str());
    env.emplace_back("XDG_DATA_HOME", (home + "/data").c_str());
    env.emplace_back("XDG_CONFIG_HOME", (home + "/config").c_str());
    env.emplace_back("XDG_DOCUMENTS_DIR", nullptr);
    dataset = scratch.write("set/dataset.ini", "[dataset]\n");
    auto calculation = std::make_unique<ScriptedCalculation>();
    scripted = calculation.get();
    SetVelCalculation(std::move(calculation));
  }
  void TearDown() override {
    SetVelCalculation(nullptr);
    // wmain's exit closed the texts; the other tests expect them.
    Kelo::xml::LoadErrorInfo error;
    CalcResources().initialize(&error);
    ShellTest::TearDown();
  }

  // wmain over the given arguments (the program name is put first); what it
  // prints is swallowed.
  int RunEntry(std::vector<std::string> args) {
    args.insert(args.begin(), "hydrorun");
    std::vector<CKeloString> wide;
    for (const auto& a : args) wide.push_back(W(a));
    std::vector<const char16_t*> argv;
    for (const auto& w : wide) argv.push_back(w.GetString());
    argv.push_back(nullptr);
    const char16_t* envp[] = {nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = wmain(int(args.size()), argv.data(), envp);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return code;
  }
  std::string RunLog() const { return ReadFile(scratch.path("logs/hydrorun.log")); }

  ScriptedCalculation* scripted = nullptr;
  std::string dataset;
  std::list<kelo_test::scoped_env> env;
};

}  // namespace calc_test
