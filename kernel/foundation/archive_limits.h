#pragma once
// Limits on what compressed input may expand to: a small hostile zip or gzip
// file must not make the process allocate or write gigabytes. Both limits are
// process-wide settings with generous defaults; a reader refuses input that
// passes them with an error naming the file and the entry.
#include <cstdint>
#include <string>

#include "kernel/kelobase_export.h"

namespace Kelo {

struct archive_limits {
  // Expanded bytes from one archive (all its entries together) or one gzip stream.
  uint64_t max_total_bytes = uint64_t(4) << 30;
  // Expanded bytes per stored byte. Deflate reaches about 1032:1 on uniform
  // data; real files stay far below the default.
  uint32_t max_ratio = 500;
  // Output up to this size passes the ratio test, so tiny entries of long runs are fine.
  static constexpr uint64_t ratio_free_bytes = uint64_t(1) << 20;

  // Whether `expanded` bytes made from `stored` bytes keep to the ratio.
  bool ratio_allows(uint64_t expanded, uint64_t stored) const noexcept {
    if (expanded <= ratio_free_bytes) return true;
    if (max_ratio == 0 || stored >= UINT64_MAX / max_ratio) return true;
    return expanded <= stored * max_ratio;
  }
};

KELOBASE_API archive_limits get_archive_limits() noexcept;
// Zero values are taken as the defaults.
KELOBASE_API void set_archive_limits(const archive_limits& limits) noexcept;

// Why the calling thread's last archive read was refused, naming the file (when
// there is one) and the entry; empty when nothing was refused yet. UTF-8.
KELOBASE_API std::string last_archive_error();
KELOBASE_API void set_last_archive_error(std::string text);

}  // namespace Kelo
