/*
 * Holds the process-wide expansion limits in two atomics and the text of the last refusal
 * separately for each thread.
 */
#include "kernel/foundation/archive_limits.h"

#include <atomic>
#include <utility>

namespace Kelo {

namespace {
std::atomic<uint64_t> g_max_total{archive_limits{}.max_total_bytes};
std::atomic<uint32_t> g_max_ratio{archive_limits{}.max_ratio};
thread_local std::string t_last_error;
}  // namespace

std::string last_archive_error() { return t_last_error; }
void set_last_archive_error(std::string text) { t_last_error = std::move(text); }

archive_limits get_archive_limits() noexcept {
  archive_limits limits;
  // The two values are loaded independently, so a call running beside set_archive_limits may
  // return one new and one old value.
  limits.max_total_bytes = g_max_total.load(std::memory_order_relaxed);
  limits.max_ratio = g_max_ratio.load(std::memory_order_relaxed);
  return limits;
}

void set_archive_limits(const archive_limits& limits) noexcept {
  const archive_limits defaults;
  // Zero restores the default here, so ratio_allows never meets a zero ratio in limits obtained
  // from get_archive_limits.
  g_max_total.store(limits.max_total_bytes ? limits.max_total_bytes : defaults.max_total_bytes,
                    std::memory_order_relaxed);
  g_max_ratio.store(limits.max_ratio ? limits.max_ratio : defaults.max_ratio, std::memory_order_relaxed);
}

}  // namespace Kelo
