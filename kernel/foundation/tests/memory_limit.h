#pragma once
// Runs a piece of a test in a child process whose address space may grow by
// no more than a given number of bytes, so that a reader which sizes memory
// from a file's claims fails the test instead of taking the machine. The
// sanitizer runtimes reserve terabytes of address space and allocate their
// own way (and the thread sanitizer starts no thread after a fork), so under
// them the piece runs in this process without the limit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace kelo_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool memory_limit_enforced = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool memory_limit_enforced = false;
#else
inline constexpr bool memory_limit_enforced = true;
#endif
#else
inline constexpr bool memory_limit_enforced = true;
#endif

// The process's mapped address space in bytes (VmSize), 0 when unknown.
inline uint64_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return uint64_t(std::stoull(line.substr(7))) * 1024;
  return 0;
}

// The outcome: "ok", "false" when `piece` returned false, or how the child died.
inline std::string run_with_memory_limit(uint64_t extra_bytes, const std::function<bool()>& piece) {
  if (!memory_limit_enforced) return piece() ? "ok" : "false";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    const rlimit limit{rlim_t(mapped_bytes() + extra_bytes), rlim_t(mapped_bytes() + extra_bytes)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    bool ok = false;
    try {
      ok = piece();
    } catch (...) {
      ::_exit(4);
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "wait failed";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case 0: return "ok";
    case 1: return "false";
    case 3: return "the limit could not be set";
    case 4: return "an exception escaped (out of memory?)";
    default: return "exit " + std::to_string(WEXITSTATUS(status));
  }
}

}  // namespace kelo_test
