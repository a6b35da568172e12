#pragma once
// A test piece run under an address-space limit (see memory_cap.h), with its
// outcome as a text that reads well in an assertion. Under the sanitizers,
// whose runtimes reserve terabytes and start no thread after a fork, the
// piece runs in this process without the limit.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/foundation/tests/memory_cap.h"

namespace kelo_test {

inline constexpr bool memory_limit_enforced = k_memory_cap_applies;

// "ok", "false" when `piece` returned false, or how the child ended.
inline std::string run_with_memory_limit(uint64_t extra_bytes, const std::function<bool()>& piece) {
  if (!memory_limit_enforced) return piece() ? "ok" : "false";
  const int rc = run_with_memory_cap(extra_bytes, [&] { return piece() ? 0 : 1; });
  switch (rc) {
    case 0: return "ok";
    case 1: return "false";
    case -1: return "fork failed";
    case 253: return "the limit could not be set";
    case 254: return "an exception escaped (out of memory?)";
    default: return rc >= 256 ? "killed by signal " + std::to_string(rc - 256) : "exit " + std::to_string(rc);
  }
}

}  // namespace kelo_test
