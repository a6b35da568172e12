// hydrorun on the Olinda example stopped midway by a signal: SIGINT, SIGTERM
// and SIGHUP stop it as the launcher's abort event does, with the result
// set closed, but the run ends as interrupted (exit code 20) and says which
// signal stopped it; SIGKILL ends it outright, and the set stays readable up to its
// last whole block. The sets are read back by the independent reader and by
// the run's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_reader.h"
#include "calc/run/tests/example_run.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace stop_signal_run_test {

using namespace calc_test;

namespace {

// Blocks of the result set whose index entries are on disk.
int64_t IndexedBlocks(const std::string& base) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(base + ".fsxidx", ec);
  return ec || size < 16 ? 0 : int64_t(size - 16) / 8;
}

// Waits until the running process has written `blocks` blocks (at most two
// minutes); false when it ended or the time ran out first.
bool WaitForBlocks(pid_t pid, const std::string& base, int64_t blocks) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (IndexedBlocks(base) >= blocks) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The blocks the run's own reader finds in the set, each header read; -1
// when it refuses the set or a block.
int32_t BlocksReadBack(const std::string& base) {
  CVelLogReader reader;
  int err = 0;
  if (!reader.Open(Kelo::pathname(W(base)), err)) return -1;
  for (int32_t n = 0; n < reader.BlockCount(); ++n) {
    VelLog::BlockHeader header;
    if (!reader.SeekBlock(n) || !reader.ReadBlockHeader(header)) return -1;
    if (header.simTime != reader.StartTime() + int64_t(n) * 300000) return -1;
  }
  return reader.BlockCount();
}

TEST(StopSignalRun, ASignalStopsTheRunAndTheResultSetStaysReadable) {
  ScratchFolder scratch;
  const std::string base = scratch.path("out/olinda");
  struct Row {
    int signal;
    bool clean;  // stopped by the run itself, exit code 20
    const char* logged;
  };
  const Row rows[] = {
      {SIGINT, true, "SIGINT received"},
      {SIGTERM, true, "SIGTERM received"},
      {SIGHUP, true, "SIGHUP received"},
      // Killed outright: whatever is on disk must still be a set.
      {SIGKILL, false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(strsignal(row.signal));
    // The set of the row before must not pass for this run's blocks.
    for (const char* ext : {".fsxidx", ".fsxdat", ".fsxext"}) std::filesystem::remove(base + ext);
    // Three hours of the example: far more than the test waits for.
    const pid_t pid = SpawnHydrorun(scratch, ExampleArgs(scratch, kExample + "/olinda.xml", 10800));
    ASSERT_GT(pid, 0);
    const bool running = WaitForBlocks(pid, base, 3);
    ASSERT_EQ(::kill(pid, row.signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string console = ReadFile(scratch.path("console.txt"));
    ASSERT_TRUE(running) << console;
    if (row.clean) {
      ASSERT_TRUE(WIFEXITED(status)) << console;
      EXPECT_EQ(WEXITSTATUS(status), exitInterrupted) << console;
      const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
      EXPECT_NE(log.find(row.logged), std::string::npos) << log;
      // The launcher did not stop it.
      EXPECT_EQ(log.find(N(VelMessageText(VelMsg::simulationInterrupted))), std::string::npos) << log;
      // The summary is written for the steps that were run.
      EXPECT_NE(log.find("Summary: volumes (m3):"), std::string::npos) << log;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }

    const OracleResult set = RunLogSetOracle(base, false, "units");
    ASSERT_EQ(set.status, 0) << "the independent reader refuses the set";
    const int blocks = std::stoi(set["blocks.size"]);
    EXPECT_GE(blocks, 3);
    EXPECT_LT(blocks, 37);  // stopped long before the end
    EXPECT_EQ(set["sameCreation"], "true");
    EXPECT_EQ(BlocksReadBack(base), blocks);
  }
}

// `hydrorun ... | head -3`: the reader of the console goes after three
// lines, the run's start (two files loaded, the simulation started). The run
// goes on to its end with a whole set, and its log says the console was
// closed.
TEST(StopSignalRun, AClosedConsoleDoesNotEndTheRun) {
  ScratchFolder scratch;
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const pid_t pid = SpawnHydrorun(scratch, ExampleArgs(scratch, kExample + "/olinda.xml", 900), {}, {}, fds[1]);
  ::close(fds[1]);
  ASSERT_GT(pid, 0);
  FILE* console = fdopen(fds[0], "r");
  ASSERT_NE(console, nullptr);
  char line[4096];
  for (int n = 0; n < 3 && std::fgets(line, sizeof line, console); ++n) {
  }
  std::fclose(console);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "") << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("The console was closed: the run goes on"), std::string::npos) << log;
  EXPECT_NE(log.find("Summary: volumes (m3):"), std::string::npos) << log;
  const OracleResult set = RunLogSetOracle(scratch.path("out/olinda"));
  ASSERT_EQ(set.status, 0);
  EXPECT_EQ(set["blocks.size"], "4");  // 0, 5, 10 and 15 minutes
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path("out")))
    EXPECT_EQ(entry.path().string().find(".earlier"), std::string::npos) << entry.path();
}

}  // namespace

}  // namespace stop_signal_run_test
