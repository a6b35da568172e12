// Cache-Control and Expires texts as servers send them: the freshness rules
// must accept or refuse any bytes without reading past them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/data/http_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('\n');
  std::string_view cache_control = text.substr(0, cut);
  std::string_view expires = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  int64_t seconds = 0, when = 0, expiry = 0;
  Kelo::parse_max_age(text, seconds);
  Kelo::parse_http_date(text, when);
  Kelo::response_expiry(cache_control, true, expires, true, Kelo::file_time_unix_epoch, expiry);
  return 0;
}
