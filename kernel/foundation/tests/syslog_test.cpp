// The process log: exact line form, daily files, purging with an injected
// clock, thresholds, console echo, concurrent writers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/tests/scoped_env.h"
#include "temp_tree.h"

namespace syslog_test {

using Kelo::pathname;
using Kelo::syslog;
using kelo_test::temp_tree;
using kelo_test::utf8;

namespace {

// The time test_clock reports, in the milliseconds of systime::value(). A log gets the clock as
// the address of a plain function, so the value lives at namespace scope.
int64_t g_now = 0;
int64_t test_clock() { return g_now; }

// getline drops each newline and yields no extra line after a final one, so "a\nb\n" gives 2 lines
// and empty text gives 0.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Local time is Japan's (nine hours east) for every test here.
class SysLog : public ::testing::Test {
 protected:
  void SetUp() override {
    m_bias = Kelo::systime::g_timezone;
    // The bias is what must be added to local time to reach UTC. It has to be in place before
    // set_local, which converts with it: 14:07:09.042 local becomes 05:07:09.042 UTC.
    Kelo::systime::g_timezone = Kelo::milliseconds(-540LL * 60000);
    set_local(2024, 3, 5, 14, 7, 9, 42);
  }
  void TearDown() override { Kelo::systime::g_timezone = m_bias; }
  static void set_local(int y, int mo, int d, int h, int mi, int s, int ms) {
    g_now = Kelo::systime(y, mo, d, h, mi, s, ms).value();
  }
  // A quiet log that keeps its file, on the test clock.
  void quiet_log(syslog& log, unsigned flags, const char16_t* prefix, const char16_t* suffix) {
    // The clock goes in before init_path, because init_path itself can write a stamped line when
    // it logs a removal.
    log.set_clock(&test_clock);
    ASSERT_TRUE(log.init_path(tree.path("logs"), flags | syslog::quiet | syslog::keep_single_file, prefix, suffix));
  }
  temp_tree tree;

 private:
  Kelo::milliseconds m_bias;
};

TEST_F(SysLog, LinesHaveTheExactForm) {
  syslog log;
  quiet_log(log, 0, u"run", u".log");
  // Priorities above the threshold are dropped, and the default of 6 would hide the rows for 7 and
  // 9.
  ASSERT_TRUE(log.set_priority(9));
  struct row {
    int priority;
    const char* line;
  };
  const row rows[] = {
      {6, "2024/03/05 14:07:09.042 : text"},
      {0, "2024/03/05 14:07:09.042 Alert: text"},
      {2, "2024/03/05 14:07:09.042 Error: text"},
      {5, "2024/03/05 14:07:09.042 Info: text"},
      {7, "2024/03/05 14:07:09.042 Debug: text"},
      {9, "2024/03/05 14:07:09.042 Debug3: text"},
  };
  for (const row& r : rows) log.format(r.priority, "%s\n", "text");
  std::vector<std::string> lines = lines_of(tree.read("logs/run.log"));
  ASSERT_EQ(lines.size(), std::size(rows));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rows[i].line);

  log.info(u"%s %d\n", u"wide \u00e9", 5);  // wide text arrives as UTF-8
  log.set_output_thread_id(true);
  log.warning("tid\n");
  lines = lines_of(tree.read("logs/run.log"));
  EXPECT_EQ(lines[6], "2024/03/05 14:07:09.042 Info: wide \u00e9 5");
  char tid[16];
  // The log shows the kernel's thread number as eight hex digits between time and label. This test
  // writes from its own thread, so gettid() gives the same number here.
  snprintf(tid, sizeof tid, "%08x", unsigned(gettid()));
  EXPECT_EQ(lines[7], std::string("2024/03/05 14:07:09.042 ") + tid + " Warning: tid");

  // The length is passed because the data starts with a zero byte, where a C string would already
  // end.
  log.dump("\x00\xff\x10", 3, u"bytes");
  EXPECT_EQ(lines_of(tree.read("logs/run.log")).back(), std::string("2024/03/05 14:07:09.042 ") + tid + " Info: bytes: 00FF10");
}

TEST_F(SysLog, ThresholdAndSetters) {
  syslog log;
  quiet_log(log, 0, u"t", u".log");
  log.debug("hidden\n");
  EXPECT_FALSE(tree.exists("logs/t.log"));  // priority 7 is above the default 6
  EXPECT_TRUE(log.set_priority(7));
  log.debug("shown\n");
  EXPECT_EQ(lines_of(tree.read("logs/t.log")).size(), 1u);
  // The accepted range is 0 to 9. A refused value leaves the old setting, so the threshold is
  // still 7 below.
  EXPECT_FALSE(log.set_priority(10));
  EXPECT_FALSE(log.set_priority(-1));
  EXPECT_FALSE(log.set_default_priority(10));
  EXPECT_EQ(log.get_priority(), 7);
  // A format call without a priority takes this one, so its line is labelled Error, as for
  // priority 2.
  EXPECT_TRUE(log.set_default_priority(2));
  log.format("default\n");
  EXPECT_NE(tree.read("logs/t.log").find("Error: default"), std::string::npos);
  log.set_disable_output(true);
  log.alert("nothing\n");
  EXPECT_EQ(lines_of(tree.read("logs/t.log")).size(), 2u);
}

TEST_F(SysLog, ConsoleEchoIsTheMessageAlone) {
  struct row {
    bool quiet;
    bool disabled;
    const char* console;
    size_t file_lines;
  };
  // Quiet silences the console but keeps the file line, while disabled output stops both.
  const row rows[] = {{false, false, "echo 1\n", 1}, {true, false, "", 1}, {false, true, "", 0}};
  for (const row& r : rows) {
    // Each row needs a fresh folder: keep_single_file would otherwise let c.log grow from row to
    // row and spoil the line counts.
    temp_tree t;
    testing::internal::CaptureStdout();
    {
      syslog log;
      log.set_clock(&test_clock);
      ASSERT_TRUE(log.init_path(t.path(), syslog::keep_single_file, u"c", u".log"));
      log.set_quiet_mode(r.quiet);
      log.set_disable_output(r.disabled);
      log.info("echo %d\n", 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.console);
    EXPECT_EQ(lines_of(t.read("c.log")).size(), r.file_lines);
  }
}

TEST_F(SysLog, DailyFilesAreNamedByLocalDate) {
  syslog log;
  quiet_log(log, syslog::daily_files, u"r%un", u".log");
  // 23:59 local is 14:59 UTC and 00:01 local is 15:01 UTC on the same UTC day, so two files can
  // only come from the local date.
  set_local(2024, 3, 5, 23, 59, 0, 0);
  log.info("a\n");
  set_local(2024, 3, 6, 0, 1, 0, 0);  // local midnight passed: next file
  log.info("b\n");
  EXPECT_TRUE(tree.exists("logs/r%un20240305.log"));  // a '%' of the prefix appears once
  EXPECT_TRUE(tree.exists("logs/r%un20240306.log"));
}

TEST_F(SysLog, PurgeKeepsTheLastDaysOncePerUtcDay) {
  for (int day = 1; day <= 10; ++day) tree.file("logs/run202403" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".log");
  tree.file("logs/other.log");
  tree.file("logs/run2024.log");  // does not fit the pattern
  syslog log;
  quiet_log(log, syslog::daily_files, u"run", u".log");
  // With 7 days on 10 March, files dated the 4th to the 10th stay and the 1st to the 3rd go (10 -
  // 7 = 3).
  log.set_purge_days(7);
  set_local(2024, 3, 10, 14, 30, 0, 0);
  log.info("first\n");
  for (int day = 1; day <= 3; ++day) EXPECT_FALSE(tree.exists("logs/run2024030" + std::to_string(day) + ".log")) << day;
  for (int day = 4; day <= 9; ++day) EXPECT_TRUE(tree.exists("logs/run2024030" + std::to_string(day) + ".log")) << day;
  EXPECT_TRUE(tree.exists("logs/other.log"));
  EXPECT_TRUE(tree.exists("logs/run2024.log"));
  std::string today = tree.read("logs/run20240310.log");
  EXPECT_NE(today.find("Info: " + tree.at("logs/run20240301.log") + " removed"), std::string::npos) << today;
  // The "x" already in the file for the 10th has no newline, so it adds no line to this count.
  EXPECT_EQ(lines_of(today).size(), 4u);  // three removals and the line

  // Later the same UTC day nothing is purged again.
  tree.file("logs/run20240301.log");
  // Both 14:30 and 20:00 local fall on 10 March in UTC (05:30 and 11:00), so the recreated file
  // survives.
  set_local(2024, 3, 10, 20, 0, 0, 0);
  log.info("second\n");
  EXPECT_TRUE(tree.exists("logs/run20240301.log"));
  // The first line of the next UTC day (09:00 local) purges.
  set_local(2024, 3, 11, 9, 0, 0, 0);
  log.info("third\n");
  EXPECT_FALSE(tree.exists("logs/run20240301.log"));
  // The window has moved on a day: 11 - 7 = 4, so the 4th now goes and the 5th is the oldest kept.
  EXPECT_FALSE(tree.exists("logs/run20240304.log"));
  EXPECT_TRUE(tree.exists("logs/run20240305.log"));

  syslog single;
  quiet_log(single, 0, u"one", u".log");
  EXPECT_FALSE(single.purge(7));  // only daily logs purge
  EXPECT_TRUE(log.purge(0));
}

TEST_F(SysLog, InitPathRules) {
  syslog log;
  EXPECT_FALSE(log.init_path(pathname(), syslog::quiet, u"x", u".log"));
  EXPECT_FALSE(log.init_path(tree.path(), syslog::quiet, u"", u".log"));  // no name for a single file
  EXPECT_FALSE(log);
  tree.file("blocked");
  EXPECT_FALSE(log.init_path(tree.path("blocked/sub"), syslog::quiet, u"x", u".log"));

  // A single file is started afresh unless kept; its removal may be logged.
  tree.file("old.log", "old line\n");
  log.set_clock(&test_clock);
  ASSERT_TRUE(log.init_path(tree.path(), syslog::quiet | syslog::log_removal, u"old", u".log"));
  EXPECT_TRUE(bool(log));
  EXPECT_EQ(tree.read("old.log"), "2024/03/05 14:07:09.042 Info: " + tree.at("old.log") + " removed\n");
  tree.file("kept.log", "kept\n");
  ASSERT_TRUE(log.init_path(tree.path(), syslog::quiet | syslog::keep_single_file, u"kept", u".log"));
  EXPECT_EQ(tree.read("kept.log"), "kept\n");

  // The running program names the file when no prefix is given.
  ASSERT_TRUE(log.init_path(tree.path("prog"), syslog::quiet | syslog::program_prefix, nullptr, u".log"));
  log.info("x\n");
  // This is the name of the test program, so building the tests under another name breaks the
  // check.
  EXPECT_TRUE(tree.exists("prog/foundation_tests.log"));

  // Set before the constructor below runs, since that is where the log folder is worked out from
  // the variable.
  const kelo_test::scoped_env data_home("XDG_DATA_HOME", tree.at("xdg").c_str());
  syslog user(28, syslog::quiet, u"u", u".log");
  EXPECT_EQ(Kelo::to_utf8(user.get_pattern()), tree.at("xdg") + "/Tarvel/log/u.log");
}

TEST_F(SysLog, WritersOnManyThreadsKeepLinesWhole) {
  syslog log;
  quiet_log(log, syslog::thread_id, u"mt", u".log");
  const int threads = 8, per_thread = 100;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&log, t] {
      for (int i = 0; i < per_thread; ++i) log.info("thread %d line %d\n", t, i);
    });
  // The writers must finish before the file is read and before log, which they hold by reference,
  // goes away.
  for (auto& th : pool) th.join();
  std::vector<std::string> lines = lines_of(tree.read("logs/mt.log"));
  // 8 writers of 100 lines make 800. A line split or run into another would change this count or
  // lose the label looked for below.
  ASSERT_EQ(lines.size(), size_t(threads * per_thread));
  for (const std::string& line : lines) EXPECT_NE(line.find(" Info: thread "), std::string::npos) << line;
}

// No fixture here: this reads the process-wide log, so a test in the same program that changes its
// priorities would upset these values.
TEST(ProcessLog, ExistsFromStartUp) {
  Kelo::syslog& log = Kelo::KeloGetSysLog();
  EXPECT_EQ(log.get_default_priority(), 5);
  EXPECT_EQ(log.get_priority(), 6);
}

}  // namespace

namespace {

TEST_F(SysLog, PercentInTheFolderStaysLiteral) {
  syslog log;
  log.set_clock(&test_clock);
  ASSERT_TRUE(log.init_path(tree.path("a%y"), syslog::quiet | syslog::daily_files, u"run", u".log"));
  // Added after init_path, since purging waits for the first line. With 3 days kept, a January
  // file is long out of date on 5 March.
  tree.file("a%y/run20240101.log");
  log.set_purge_days(3);
  log.info("x\n");
  EXPECT_TRUE(tree.exists("a%y/run20240305.log"));
  EXPECT_FALSE(tree.exists("a%y/run20240101.log"));  // the folder was listed by its real name
}

}  // namespace

}  // namespace syslog_test
