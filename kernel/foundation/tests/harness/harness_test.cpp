// The test harness itself. The HarnessFault cases fail on purpose, each in
// its own way, and are disabled: check-reports.sh runs them under ctest and
// checks that the output names each. The CaseRun cases check the child runs
// of case_run.h.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/foundation/tests/harness/case_run.h"

namespace harness_test {

namespace {

TEST(HarnessFault, DISABLED_Passes) {}

TEST(HarnessFault, DISABLED_Skips) { GTEST_SKIP() << "on purpose, to be listed"; }

TEST(HarnessFault, DISABLED_Crashes) {
  int* volatile nowhere = nullptr;
  raise(*nowhere == 0 ? SIGSEGV : SIGBUS);
}

TEST(HarnessFault, DISABLED_Aborts) { std::abort(); }

// Run only under the address sanitizer, which stops it at the read.
TEST(HarnessFault, DISABLED_ReadsFreedMemory) {
  int* volatile freed = new int(1);
  delete freed;
  EXPECT_EQ(*freed, 1);
}

TEST(HarnessFault, DISABLED_Hangs) {
  for (;;) pause();
}

TEST(HarnessFault, DISABLED_Exits) { std::exit(0); }

TEST(HarnessFault, DISABLED_Leaks) {
  [[maybe_unused]] int* volatile lost = new int[4];
  lost = nullptr;
}

TEST(HarnessFault, DISABLED_Fails) { ADD_FAILURE() << "on purpose"; }

// The shard variables of a sharded run, put back when the case ends.
class CaseRun : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"}) {
      const char* value = std::getenv(name);
      m_saved.push_back({name, value ? value : "", value != nullptr});
    }
    setenv("GTEST_TOTAL_SHARDS", "3", 1);
    setenv("GTEST_SHARD_INDEX", "2", 1);
  }
  void TearDown() override {
    for (const saved& s : m_saved) {
      if (s.set) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    }
  }

 private:
  struct saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<saved> m_saved;
};

TEST_F(CaseRun, RunsTheOneCaseInAnyShard) {
  const kelo_test::case_run run = kelo_test::run_test_case("/proc/self/exe", "HarnessFault.DISABLED_Passes");
  EXPECT_TRUE(run.passed()) << run.output;
}

TEST_F(CaseRun, PassesOnlyWhenTheCaseRanAndPassed) {
  struct {
    const char* name;
    const char* edge;
  } cases[] = {
      {"HarnessFault.DISABLED_Skips", "skipped"},
      {"HarnessFault.DISABLED_Fails", "failed"},
      {"HarnessFault.NoSuchCase", "no case ran"},
      {"HarnessFault.DISABLED_Passes:HarnessFault.DISABLED_Skips", "another ran beside it"},
  };
  for (const auto& c : cases) {
    const kelo_test::case_run run = kelo_test::run_test_case("/proc/self/exe", c.name);
    EXPECT_FALSE(run.passed()) << c.edge << "\n" << run.output;
  }
}

TEST_F(CaseRun, SetsAndRemovesVariables) {
  setenv("KELO_HARNESS_PROBE", "set", 1);
  const kelo_test::case_run run = kelo_test::run_test_case("/proc/self/exe", "HarnessFault.DISABLED_SeesTheEnvironment",
                                                           {"KELO_HARNESS_ADDED=yes"}, {"KELO_HARNESS_PROBE"});
  unsetenv("KELO_HARNESS_PROBE");
  EXPECT_TRUE(run.passed()) << run.output;
}

TEST(HarnessFault, DISABLED_SeesTheEnvironment) {
  EXPECT_EQ(std::getenv("KELO_HARNESS_PROBE"), nullptr);
  EXPECT_STREQ(std::getenv("KELO_HARNESS_ADDED"), "yes");
  EXPECT_EQ(std::getenv("GTEST_SHARD_INDEX"), nullptr);
}

}  // namespace

}  // namespace harness_test
