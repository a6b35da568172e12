// The built hydrorun under a launcher stand-in written in Python: the events
// in their order, abort and the launcher's death with their exit codes, bad
// descriptors, and write failures at each point of the result set.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "calc/run/tests/run_fixture.h"
#include "kernel/xml/path_conf.h"

namespace launcher_test {

using namespace calc_test;

namespace {

// Runs the stand-in over the cases; its output names each case that failed.
void RunStandIn(const std::string& cases) {
  ScratchFolder scratch;
  const std::string program = N(Kelo::CPathConf::ExecutableFolder().string()) + "hydrorun";
  const std::string script = std::string(KELO_TEST_DATA_DIR) + "/../launcher_standin.py";
  const std::string command =
      "/usr/bin/python3 '" + script + "' '" + program + "' '" + scratch.root() + "' " + cases + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  while (fgets(line, sizeof line, pipe)) out += line;
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
}

TEST(Launcher, EventsComeInOrderAndAFullRunEndsWithZero) { RunStandIn("events"); }
TEST(Launcher, AbortAndTheLaunchersDeathEndTheRun) { RunStandIn("abort parent-dies parent-dies-with-abort"); }
TEST(Launcher, BadDescriptorsAndPidsNeverHang) { RunStandIn("bad-handles"); }
TEST(Launcher, AWriteFailureAnywhereEndsWithItsCode) { RunStandIn("write-failures"); }

}  // namespace

}  // namespace launcher_test
