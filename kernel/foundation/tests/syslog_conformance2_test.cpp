// The process log: every priority's name, lines outside the named range,
// re-targeting, daily files without a prefix, and dumps.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/systime.h"
#include "temp_tree.h"

namespace syslog_conformance2_test {

using Kelo::syslog;
using kelo_test::temp_tree;

namespace {

// Shared by the fixture and the logs under test. SetUp fills it before a test body runs, so each
// line gets the same fixed time stamp.
int64_t g_clock = 0;
int64_t fixed_clock() { return g_clock; }

// A final newline adds no empty entry: "a\nb\n" gives two lines, so the size can be compared
// directly with the number of messages logged.
std::vector<std::string> lines_in(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Local time nine hours east of UTC, the clock at 2024-03-05 14:07:09.042 local.
class SysLogCorners : public ::testing::Test {
 protected:
  void SetUp() override {
    // The time zone is process-wide state, so the old value is kept here for TearDown to put back;
    // otherwise later tests would run nine hours off.
    m_bias = Kelo::systime::g_timezone;
    // The bias is negative east of UTC: 9 hours * 60 = 540 minutes, times 60000 for milliseconds.
    Kelo::systime::g_timezone = Kelo::milliseconds(-540LL * 60000);
    g_clock = Kelo::systime(2024, 3, 5, 14, 7, 9, 42).value();
  }
  void TearDown() override { Kelo::systime::g_timezone = m_bias; }
  temp_tree tree;

 private:
  Kelo::milliseconds m_bias;
};

TEST_F(SysLogCorners, EveryPriorityWritesItsName) {
  syslog log;
  log.set_clock(&fixed_clock);
  ASSERT_TRUE(log.init_path(tree.path(), syslog::quiet, u"p", u".log"));
  ASSERT_TRUE(log.set_priority(9));
  // Indexed by priority. Entry 6 has an empty name but keeps its colon and space, unlike priority
  // -1, which gets neither.
  const char* names[] = {"Alert: ",  "Critical: ", "Error: ", "Warning: ", "Notice: ",
                         "Info: ",   ": ",         "Debug: ", "Debug2: ",  "Debug3: "};
  for (int p = 0; p <= 9; ++p) log.format(p, "m%d\n", p);
  log.format(-1, "below\n");  // not a named priority: no name, but still at or below the threshold
  log.format(10, "above\n");  // above the threshold
  std::vector<std::string> lines = lines_in(tree.read("p.log"));
  // Ten named priorities plus the -1 line make 11. This has to be an ASSERT, because the checks
  // below index up to lines[10].
  ASSERT_EQ(lines.size(), 11u);
  for (int p = 0; p <= 9; ++p)
    EXPECT_EQ(lines[p], std::string("2024/03/05 14:07:09.042 ") + names[p] + "m" + std::to_string(p));
  EXPECT_EQ(lines[10], "2024/03/05 14:07:09.042 below");
}

TEST_F(SysLogCorners, StartingAfreshWithoutAnOldFileLogsNothing) {
  syslog log;
  log.set_clock(&fixed_clock);
  ASSERT_TRUE(log.init_path(tree.path("new"), syslog::quiet | syslog::log_removal, u"fresh", u".log"));
  EXPECT_FALSE(tree.exists("new/fresh.log"));  // no warning and no removal line for a missing file
}

TEST_F(SysLogCorners, MovingTheLogKeepsEarlierFlags) {
  syslog log;
  log.set_clock(&fixed_clock);
  ASSERT_TRUE(log.init_path(tree.path("a/"), syslog::quiet | syslog::thread_id, u"one", u".log"));
  EXPECT_EQ(Kelo::to_utf8(log.get_pattern()), tree.at("a/one.log"));  // no doubled separator
  // These flags name neither quiet nor thread_id, so the two getters below can only be true if the
  // first call's flags survive.
  ASSERT_TRUE(log.init_path(tree.path("b"), syslog::keep_single_file, u"two", u".log"));
  EXPECT_TRUE(log.get_quiet_mode());
  EXPECT_TRUE(log.get_output_thread_id());
  log.info("moved\n");
  // Nothing was logged before the move, so the first target must not have been created.
  EXPECT_FALSE(tree.exists("a/one.log"));
  std::vector<std::string> lines = lines_in(tree.read("b/two.log"));
  ASSERT_EQ(lines.size(), 1u);
  // The thread id differs from run to run, so only the length is compared, with eight digits
  // standing in for it.
  EXPECT_EQ(lines[0].size(), std::string("2024/03/05 14:07:09.042 01234567 Info: moved").size()) << lines[0];
}

TEST_F(SysLogCorners, DailyFilesNeedNoPrefix) {
  syslog log;
  log.set_clock(&fixed_clock);
  ASSERT_TRUE(log.init_path(tree.path(), syslog::quiet | syslog::daily_files, u"", u".log"));
  log.info("x\n");
  EXPECT_TRUE(tree.exists("20240305.log"));
  syslog single;
  EXPECT_FALSE(single.init_path(tree.path(), syslog::quiet, nullptr, u".log"));  // no name at all
  EXPECT_FALSE(bool(single));
}

TEST_F(SysLogCorners, DumpsFollowTheLineRules) {
  const unsigned char bytes[] = {0x0a, 0xbc, 0x00};
  struct row {
    const char* edge;
    const char16_t* label;
    int threshold;
    const char* console;  // what the console shows; the file line carries the prefix too
  } rows[] = {
      {"labelled", u"buf", 6, "buf: 0ABC00\n"},
      {"no label", nullptr, 6, "0ABC00\n"},
      {"default priority above the threshold", u"buf", 4, ""},
  };
  for (const row& r : rows) {
    // A new tree for each row, so that a d.log from an earlier row cannot upset the check that the
    // last row writes no file.
    temp_tree t;
    testing::internal::CaptureStdout();
    {
      syslog log;
      log.set_clock(&fixed_clock);
      ASSERT_TRUE(log.init_path(t.path(), 0, u"d", u".log"));
      // The dump names no priority and goes out as Info, which is 5: it passes a threshold of 6
      // and is dropped at 4.
      ASSERT_TRUE(log.set_priority(r.threshold));
      log.set_quiet_mode(false);
      log.dump(bytes, sizeof bytes, r.label);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), r.console) << r.edge;
    if (*r.console) {
      EXPECT_EQ(t.read("d.log"), std::string("2024/03/05 14:07:09.042 Info: ") + r.console) << r.edge;
    } else {
      EXPECT_FALSE(t.exists("d.log")) << r.edge;
    }
  }
}

}  // namespace

}  // namespace syslog_conformance2_test
