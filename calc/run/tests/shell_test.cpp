// The application object's exit code, message table, log functions and
// message-box handler.
#include <thread>
#include <vector>

#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/foundation/message_box.h"
#include "kernel/xml/configuration.h"

namespace shell_test {

using namespace calc_test;

// Checks the small services around a run: the exit code that keeps its first value, the message
// table and its texts, and the log functions with the message-box handler. The local exit code in
// the first test is private to it, but the other tests share the program's exit code, message
// resources and log. Those that change them put them back, or leave them ready, before they end.
TEST(ExitCode, FirstCodeWinsAcrossThreads) {
  // Two threads race to record different codes many times; whichever came
  // first must survive every later write.
  for (int round = 0; round < 200; ++round) {
    CVelExitCode code;
    // A starting gate: each thread adds one and spins until both have arrived, which makes the two
    // Set calls overlap as closely as possible.
    std::atomic<int> go{0};
    bool stored[2] = {false, false};
    auto writer = [&](int self, int32_t value) {
      ++go;
      while (go < 2) {}
      // Set returns whether this call stored its value. Each thread writes only its own element,
      // and the array is read after both joins, so it needs no lock.
      stored[self] = code.Set(value);
      // These values differ from the two raced codes, so one that got through would show in the
      // final comparison.
      for (int i = 0; i < 50; ++i) code.Set(value + i + 100);
    };
    std::thread a(writer, 0, exitCalcLimit), b(writer, 1, exitCalculationFailed);
    a.join();
    b.join();
    // Exactly one thread may have won; two equal answers would mean that both stored a code or
    // neither did.
    ASSERT_NE(stored[0], stored[1]);
    EXPECT_EQ(code.Get(), stored[0] ? exitCalcLimit : exitCalculationFailed);
  }
}

TEST(ExitCode, ProgramCodeKeepsTheEarlierCode) {
  TheCalcApp().ResetForTest();
  EXPECT_EQ(GetExitCode(), 0);
  SetExitCode(exitCalcLimit);
  SetExitCode(exitCalculationFailed);
  SetExitCode(exitOutOfMemory);
  EXPECT_EQ(GetExitCode(), exitCalcLimit);
  // The code belongs to the whole process, so it is cleared for the tests that follow.
  TheCalcApp().ResetForTest();
}

TEST(ExitCode, MeshDataKinds) {
  // The position is the kind. Kinds 1 to 5 give 44 to 48, kind 6 gives 50, leaving out 49, and 0
  // and 7 on either side give no code.
  const int32_t expected[] = {0, 44, 45, 46, 47, 48, 50, 0};
  for (int kind = 0; kind <= 7; ++kind) EXPECT_EQ(MeshDataExitCode(kind), expected[kind]) << kind;
}

TEST(Messages, TableIsOrderedAndEnded) {
  const Kelo::resource_id_name_pair* rows = VelMessageTable();
  const uint64_t n = VelMessageTableRows();
  ASSERT_EQ(n, 87u);  // 86 keys and the end row
  // The bound stops before the end row. A strict less-than also rules out two rows with the same
  // id.
  for (uint64_t i = 1; i + 1 < n; ++i) EXPECT_LT(rows[i - 1].id, rows[i].id);
  EXPECT_EQ(rows[n - 1].id, 90u);
  EXPECT_EQ(rows[n - 1].name, nullptr);
  EXPECT_EQ(VelMessageKey(VelMsg::outOfMemory), std::u16string_view(u"outOfMemory"));
  EXPECT_EQ(VelMessageKey(VelMsg::usingTimestep), std::u16string_view(u"usingTimestep"));
  EXPECT_EQ(VelMessageKey(49), nullptr);  // 49 to 52 have no key
  EXPECT_EQ(VelMessageKey(52), nullptr);
  EXPECT_EQ(TheCalcApp().GetOutOfMemoryMessage(), 21u);
}

TEST(Messages, EveryKeyHasAnEnglishText) {
  Kelo::xml::CConfiguration res;
  Kelo::xml::LoadErrorInfo error;
  const std::string file = std::string(KELO_TEST_DATA_DIR) + "/../../../../lang/ENG/hydrorun.res.xml";
  ASSERT_TRUE(res.loadDocument(Kelo::pathname(W(file)), &error, false, false, u"resources"))
      << N(error.getMessage());
  const Kelo::resource_id_name_pair* rows = VelMessageTable();
  // The walk relies on the null name in the end row to stop.
  for (uint64_t i = 0; rows[i].name; ++i) {
    const CKeloString path = CKeloString(u"/resources/strings/string[@id='") + rows[i].name + u"']";
    const Kelo::xml::node element = res.queryNode(path.GetString());
    // An ASSERT, because the text of an element that was not found must not be read on the next
    // step.
    ASSERT_TRUE(bool(element)) << N(rows[i].name);
    EXPECT_FALSE(element.text().IsEmpty()) << N(rows[i].name);
  }
  // The copy in conf/ (used for languages without texts of their own) is the same.
  EXPECT_EQ(ReadFile(file), ReadFile(std::string(KELO_TEST_DATA_DIR) + "/../../../../conf/hydrorun.res.xml"));
  // The usage text names every long option.
  const std::string usage = N(res.queryNode(u"/resources/strings/string[@id='usage']").text());
  // The short options carry a trailing space so that "-l " cannot be satisfied by the start of
  // "-log-interval" inside a long option.
  for (const char* option : {"config-file", "dataset", "version", "help", "data-folder", "terrain-cache-folder",
                             "source-log-folder", "log-interval", "calc-time", "mesh-size", "calc-limit-minutes",
                             "terrain-resolution", "terrain-resolution-x", "terrain-resolution-y", "timestep",
                             "parent-process-id", "abort-event-handle", "resume-event-handle",
                             "drawing-event-handle", "no-buffering", "invoke-debugger", "save-project",
                             "reference-time", "forecast-hours", "alert-file", "ombrix-folder", "ombrix-hours",
                             "work-data-folder", "ravlon-folder", "-l ", "-L ", "-o ", "-O "})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(Messages, TextsWithArgumentsAndTheKeyBeforeLoading) {
  ASSERT_TRUE(LoadProgramTexts());
  EXPECT_EQ(N(VelMessageText(VelMsg::loadDatasetFailed, u"/d/set.db")), "Cannot load the dataset /d/set.db.");
  EXPECT_EQ(N(VelMessageText(VelMsg::isNotSpecified, VelMessageText(VelMsg::calcTime).GetString())),
            "The calculation time is not specified.");
  // Dropping the texts shows the fallback: a message becomes its key, with any arguments after a
  // colon, separated by commas. An empty argument still gets its comma, hence the trailing ", "
  // below.
  CalcResources().cleanup();
  EXPECT_EQ(N(VelMessageText(VelMsg::tooManyArguments)), "tooManyArguments");
  EXPECT_EQ(N(VelMessageText(VelMsg::loadProjectFileFailed, u"/p/x.xml", u"")), "loadProjectFileFailed: /p/x.xml, ");
  Kelo::xml::LoadErrorInfo error;
  // Loads the texts again, as later tests in the same process may need them.
  EXPECT_TRUE(CalcResources().initialize(&error));
}

class LogFunctions : public ShellTest {};

TEST_F(LogFunctions, WriteAtTheirPriorities) {
  PrintLog(Kelo::syslog_error, u"wide %s %d\n", u"text", 7);
  PrintLogNarrow(Kelo::syslog_warning, "narrow %s\n", "text");
  PrintLogQuiet(Kelo::syslog_info, u"quiet line\n");
  const std::string log = Log();
  EXPECT_NE(log.find("wide text 7"), std::string::npos) << log;
  EXPECT_NE(log.find("narrow text"), std::string::npos) << log;
  EXPECT_NE(log.find("quiet line"), std::string::npos) << log;
}

TEST_F(LogFunctions, QuietWriteRestoresTheEcho) {
  Kelo::syslog& log = CalcLog();
  // The echo has to be on at first, or the absence of console text would prove nothing about the
  // quiet write.
  log.set_quiet_mode(false);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  PrintLogQuiet(Kelo::syslog_info, u"not on the console\n");
  // Both streams are joined, so the check holds whichever of them the echo uses.
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("not on the console"), std::string::npos);
  EXPECT_FALSE(log.get_quiet_mode());
  // The second half starts from quiet. The write must put back the mode it found, not simply
  // switch the echo on.
  log.set_quiet_mode(true);
  PrintLogQuiet(Kelo::syslog_info, u"still quiet\n");
  EXPECT_TRUE(log.get_quiet_mode());
}

TEST_F(LogFunctions, MessageBoxesGoToTheLogAsOneLine) {
  // The handler is installed by the application object's construction.
  EXPECT_EQ(Kelo::KeloMessageBox(u"first\nsecond", Kelo::MB_YESNO), -1);
  // The result is -1 for a plain OK box as well as for a yes/no question, so callers get no button
  // choice.
  EXPECT_EQ(Kelo::KeloMessageBox(u"plain", Kelo::MB_OK), -1);
  const std::string log = Log();
  // The line break inside the message becomes "; ", which keeps one message on one log line.
  EXPECT_NE(log.find("Error: first; second\n"), std::string::npos) << log;
  EXPECT_NE(log.find("plain\n"), std::string::npos) << log;
}

}  // namespace shell_test
