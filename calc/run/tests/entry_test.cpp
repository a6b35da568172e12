// The entry point in this process: start-up, the run's steps up to the
// dataset, out of memory, and the notify handler.
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "calc/run/messages.h"
#include "calc/run/run_data.h"
#include "calc/run/run_services.h"
#include "calc/run/tests/run_fixture.h"

using namespace calc_test;

namespace {

// A calculation that does what the test says.
class ScriptedCalculation : public IVelCalculation {
 public:
  std::function<bool(CVelCalcApp&, CVelProject&)> run;
  bool Calculate(CVelCalcApp& app, CVelProject& project) override { return run(app, project); }
};

class Entry : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The path configuration makes per-user folders below HOME.
    const std::string home = scratch.path("home");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    dataset = scratch.write("set/dataset.ini", "[dataset]\n");
    project = scratch.write("river.xml", "<Tidewell/>");
    auto calculation = std::make_unique<ScriptedCalculation>();
    scripted = calculation.get();
    scripted->run = [](CVelCalcApp&, CVelProject&) { return true; };
    SetVelCalculation(std::move(calculation));
  }
  void TearDown() override {
    SetVelCalculation(nullptr);
    // wmain's exit closed the texts; the other tests expect them.
    Kelo::xml::LoadErrorInfo error;
    CalcResources().initialize(&error);
    ShellTest::TearDown();
  }
  int Main(std::vector<std::string> args) {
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
  std::vector<std::string> Complete() const {
    return {"-L", scratch.path("logs"), "-d", dataset, "-o", "run1", "-t", "60", project};
  }
  // A path as the settings resolution leaves it.
  static std::string Resolved(std::string path) {
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  ScriptedCalculation* scripted = nullptr;
  std::string dataset, project;
};

}  // namespace

TEST_F(Entry, DatasetStepAndItsFailures) {
  bool calculated = false;
  scripted->run = [&](CVelCalcApp& app, CVelProject&) {
    calculated = app.Data().Dataset() != nullptr;
    return true;
  };
  EXPECT_EQ(Main(Complete()), 0);
  EXPECT_TRUE(calculated);
  std::string log = RunLog();
  EXPECT_NE(log.find("Info: Load " + Resolved(dataset) + ".\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Info: : " + dataset + "\n"), std::string::npos) << log;  // the loader's progress
  EXPECT_NE(log.find("Info: Load " + Resolved(project) + ".\n"), std::string::npos) << log;

  TheCalcApp().ResetForTest();
  dataset = scratch.path("set/missing.ini");
  EXPECT_EQ(Main(Complete()), exitDataset);
  log = RunLog();
  EXPECT_NE(log.find("Error: Cannot load the dataset " + Resolved(dataset) + ".\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Load " + Resolved(project)), std::string::npos) << log;
}

TEST_F(Entry, OutOfMemoryEndsWithCode1UnlessACodeWasRecorded) {
  scripted->run = [](CVelCalcApp&, CVelProject&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(Main(Complete()), exitOutOfMemory);
  EXPECT_NE(RunLog().find("Error: Out of memory.\n"), std::string::npos) << RunLog();

  TheCalcApp().ResetForTest();
  scripted->run = [](CVelCalcApp&, CVelProject&) -> bool {
    SetExitCode(exitCalcLimit);
    throw std::bad_alloc();
  };
  EXPECT_EQ(Main(Complete()), exitCalcLimit);
}

TEST_F(Entry, SettingsFromTheLocalSyslogFlag) {
  // With "useLocalSysLog" the lines go to the kernel's process log instead.
  const std::string file = scratch.write("s.xml",
                                         "<TidewellSettings><settings><useLocalSysLog>true</useLocalSysLog>"
                                         "</settings></TidewellSettings>");
  std::vector<std::string> args = Complete();
  args.insert(args.begin(), {"-c", file});
  EXPECT_EQ(Main(args), 0);
  EXPECT_EQ(&CalcLog(), &Kelo::KeloGetSysLog());
  const std::string log = RunLog();
  EXPECT_NE(log.find("Using local syslog.\n"), std::string::npos) << log;
  TheCalcApp().ResetForTest();
  EXPECT_EQ(&CalcLog(), &CalcOwnLog());
}

TEST(LoadingProgress, WritesSubjectAndMessage) {
  ScratchFolder scratch;
  Kelo::syslog& log = CalcOwnLog();
  log.init_path(Kelo::pathname(W(scratch.root())), 0, u"notify", u".log");
  log.set_priority(Kelo::syslog_debug);
  log.set_quiet_mode(true);
  WriteLoadingProgress(u"title", nullptr);
  WriteLoadingProgress(nullptr, u"message");
  WriteLoadingProgress(nullptr, nullptr);
  const std::string text = ReadFile(scratch.path("notify.log"));
  EXPECT_NE(text.find("Info: title: \n"), std::string::npos) << text;
  EXPECT_NE(text.find("Info: : message\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}
