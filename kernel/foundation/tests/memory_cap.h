#pragma once
// Runs part of a test in a child process whose address space may grow only a
// given amount past what it already holds, so that a reader asking for
// gigabytes fails the test instead of stalling the machine.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "kernel/foundation/tests/sanitized_build.h"

namespace kelo_test {

// The sanitizers reserve terabytes of address space for their shadow memory:
// under them the cap is left off and only the result is checked.
inline constexpr bool k_memory_cap_applies = !k_sanitized_build;

// The largest resident size this process has had (VmHWM), in bytes.
inline uint64_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kib = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kib;
      return kib * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// Exit status of the child that runs `body` with `extra_bytes` of address
// space beyond its size at the start: the body's result (0 to 255), 256 plus
// the signal when it was killed (an allocation that failed under the cap
// ends in std::bad_alloc, reported as 254 when it escapes the body), -1 when
// no child could be made.
inline int run_with_memory_cap(uint64_t extra_bytes, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (k_memory_cap_applies) {
      uint64_t pages = 0;
      std::ifstream("/proc/self/statm") >> pages;
      const uint64_t cap = pages * uint64_t(sysconf(_SC_PAGESIZE)) + extra_bytes;
      const rlimit limit{rlim_t(cap), rlim_t(cap)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(253);
    }
    int rc = 254;
    try {
      rc = body();
    } catch (...) {
      rc = 254;
    }
    std::fflush(nullptr);
    _exit(rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 256 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace kelo_test
