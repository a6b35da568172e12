// The entry point in this process: start-up, the run's steps up to the
// dataset, out of memory, and the notify handler.
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "calc/run/messages.h"
#include "calc/run/run_services.h"
#include "calc/run/tests/run_fixture.h"

using namespace calc_test;

namespace {

// A data environment whose dataset load does what the test says.
class ScriptedData : public IVelDataEnvironment {
 public:
  std::function<bool(const Kelo::pathname&, CNotifyHandler&)> load;
  bool initialize = true;
  bool Initialize() override { return initialize; }
  bool LoadDataset(const Kelo::pathname& path, CNotifyHandler& handler) override { return load(path, handler); }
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
    auto data = std::make_unique<ScriptedData>();
    scripted = data.get();
    SetVelDataEnvironment(std::move(data));
  }
  void TearDown() override {
    SetVelDataEnvironment(nullptr);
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
    return {"-L", scratch.path("logs"), "-d", "/d/set.db", "-o", "run1", "-t", "60", "/p/river.xml"};
  }

  ScriptedData* scripted = nullptr;
};

}  // namespace

TEST_F(Entry, DatasetStepAndItsFailures) {
  std::string loaded;
  scripted->load = [&](const Kelo::pathname& path, CNotifyHandler& handler) {
    loaded = N(path.string());
    handler.notify(u"loading datasets...", u"DEM", false);
    return true;
  };
  // The project comes next; there is no such file here.
  EXPECT_EQ(Main(Complete()), exitLoadProject);
  EXPECT_EQ(loaded, "\\d\\set.db");
  std::string log = RunLog();
  EXPECT_NE(log.find("Load \\d\\set.db.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Info: loading datasets...: DEM\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Load \\p\\river.xml.\n"), std::string::npos) << log;

  TheCalcApp().ResetForTest();
  scripted->load = [](const Kelo::pathname&, CNotifyHandler&) { return false; };
  EXPECT_EQ(Main(Complete()), exitDataset);
  EXPECT_NE(RunLog().find("Error: Cannot load the dataset \\d\\set.db.\n"), std::string::npos) << RunLog();

  TheCalcApp().ResetForTest();
  scripted->initialize = false;
  EXPECT_EQ(Main(Complete()), exitDataset);
  EXPECT_EQ(RunLog().find("Load \\d\\set.db."), std::string::npos) << RunLog();
}

TEST_F(Entry, OutOfMemoryEndsWithCode1UnlessACodeWasRecorded) {
  scripted->load = [](const Kelo::pathname&, CNotifyHandler&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(Main(Complete()), exitOutOfMemory);
  EXPECT_NE(RunLog().find("Error: Out of memory.\n"), std::string::npos) << RunLog();

  TheCalcApp().ResetForTest();
  scripted->load = [](const Kelo::pathname&, CNotifyHandler&) -> bool {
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
  scripted->load = [](const Kelo::pathname&, CNotifyHandler&) { return true; };
  std::vector<std::string> args = Complete();
  args.insert(args.begin(), {"-c", file});
  EXPECT_EQ(Main(args), exitLoadProject);
  EXPECT_EQ(&CalcLog(), &Kelo::KeloGetSysLog());
  const std::string log = RunLog();
  EXPECT_NE(log.find("Using local syslog.\n"), std::string::npos) << log;
  TheCalcApp().ResetForTest();
  EXPECT_EQ(&CalcLog(), &CalcOwnLog());
}

TEST(NotifyHandler, WritesSubjectAndMessage) {
  ScratchFolder scratch;
  Kelo::syslog& log = CalcOwnLog();
  log.init_path(Kelo::pathname(W(scratch.root())), 0, u"notify", u".log");
  log.set_priority(Kelo::syslog_debug);
  log.set_quiet_mode(true);
  CNotifyHandler handler;
  handler.notify(u"title", nullptr, true);
  handler.notify(nullptr, u"message", false);
  handler.notify(nullptr, nullptr, false);
  const std::string text = ReadFile(scratch.path("notify.log"));
  EXPECT_NE(text.find("Info: title: \n"), std::string::npos) << text;
  EXPECT_NE(text.find("Info: : message\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
}
