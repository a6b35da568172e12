// The entry point in this process: start-up, the run's steps up to the
// dataset, out of memory, and the notify handler.
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "calc/run/services/messages.h"
#include "calc/run/services/run_data.h"
#include "calc/run/shell/run_services.h"
#include "calc/run/tests/entry_fixture.h"

namespace entry_test {

using namespace calc_test;

// Drives the program's entry in this process and judges each run by its exit code and by the log
// text it leaves in the scratch folder. The Entry tests build arguments with Complete, may swap
// the scripted calculation, and call Main. The application object outlives a run, so a test that
// runs twice calls ResetForTest in between. The last test skips the entry and writes loading
// progress straight to the program's own log.
class Entry : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    project = scratch.write("river.xml", "<Tidewell/>");
  }
  int Main(std::vector<std::string> args) { return RunEntry(std::move(args)); }
  // Reads dataset and project when called, so a test that changes either must call it again for
  // the next run.
  std::vector<std::string> Complete() const {
    return {"-L", scratch.path("logs"), "-d", dataset, "-o", "run1", "-t", "60", project};
  }

  std::string project;
};

TEST_F(Entry, DatasetStepAndItsFailures) {
  bool calculated = false;
  scripted->run = [&](CVelCalcApp& app, CVelProject&) {
    // Stays false if the calculation is never reached or is reached before the dataset is loaded.
    calculated = app.Data().Dataset() != nullptr;
    return true;
  };
  EXPECT_EQ(Main(Complete()), 0);
  EXPECT_TRUE(calculated);
  std::string log = RunLog();
  EXPECT_NE(log.find("Info: Load " + dataset + ".\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Info: " + dataset + "\n"), std::string::npos) << log;  // the loader's progress
  EXPECT_NE(log.find("Info: Load " + project + ".\n"), std::string::npos) << log;

  TheCalcApp().ResetForTest();
  dataset = scratch.path("set/missing.ini");
  EXPECT_EQ(Main(Complete()), exitDataset);
  log = RunLog();
  EXPECT_NE(log.find("Error: Cannot load the dataset " + dataset + ".\n"), std::string::npos) << log;
  // The first run logged this same text, so the check also needs a log without that run's lines.
  EXPECT_EQ(log.find("Load " + project), std::string::npos) << log;
}

TEST_F(Entry, OutOfMemoryEndsWithCode1UnlessACodeWasRecorded) {
  scripted->run = [](CVelCalcApp&, CVelProject&) -> bool { throw std::bad_alloc(); };
  EXPECT_EQ(Main(Complete()), exitOutOfMemory);
  EXPECT_NE(RunLog().find("Error: Out of memory.\n"), std::string::npos) << RunLog();

  TheCalcApp().ResetForTest();
  scripted->run = [](CVelCalcApp&, CVelProject&) -> bool {
    // Recorded before the throw, this code must win over exitOutOfMemory.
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
  // Goes in front so that the project path stays the last argument.
  args.insert(args.begin(), {"-c", file});
  EXPECT_EQ(Main(args), 0);
  // Compares addresses: both calls must return the same log object.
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
  WriteLoadingProgress(u"", u"after an empty subject");
  WriteLoadingProgress(u"subject", u"text");
  WriteLoadingProgress(nullptr, nullptr);
  WriteLoadingProgress(u"", u"");
  // The name joins the "notify" and ".log" given to init_path.
  const std::string text = ReadFile(scratch.path("notify.log"));
  EXPECT_NE(text.find("Info: title\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Info: message\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Info: after an empty subject\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Info: subject: text\n"), std::string::npos) << text;
  // A separator written after "title" despite its null message would leave "title: " at a line's
  // end.
  EXPECT_EQ(text.find(": \n"), std::string::npos) << text;
  // Six calls give four lines, as the two without any text write none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
}

}  // namespace entry_test
