#pragma once
// Freshness of a downloaded resource, from its response headers. Times are
// file times: 100-nanosecond intervals since 1601-01-01 UTC, 0 for none.
#include <cstdint>
#include <string_view>

#include "kernel/kelobase_export.h"

namespace Kelo {

inline constexpr int64_t file_time_per_second = 10'000'000;
// File time of the Unix epoch.
inline constexpr int64_t file_time_unix_epoch = 116'444'736'000'000'000;

KELOBASE_API int64_t file_time_now();

// The seconds of a "max-age=" directive: at least one digit, no overflow,
// nothing but blanks after the number. False when the header holds none.
KELOBASE_API bool parse_max_age(std::string_view cache_control, int64_t& seconds);

// An HTTP date (RFC 1123, RFC 850 or asctime form) as a file time.
KELOBASE_API bool parse_http_date(std::string_view text, int64_t& file_time);

// The expiry of a response: max-age when it gives one (a number below 1 gives
// no expiry: false), else Expires, else one hour from now.
KELOBASE_API bool response_expiry(std::string_view cache_control, bool has_cache_control,
                                  std::string_view expires, bool has_expires, int64_t now,
                                  int64_t& expiry);

}  // namespace Kelo
