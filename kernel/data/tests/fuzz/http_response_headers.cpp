// The header lines of HTTP answers as a server sends them (redirects and
// interim answers included), then the freshness the fetcher works out of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/data/http_headers.h"
#include "kernel/data/http_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  const char* text = reinterpret_cast<const char*>(data);
  http_response response;
  // Each line is handed over with its line end, in a buffer of its own size.
  for (size_t start = 0; start < size;) {
    size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    if (end < size) ++end;
    std::string line(text + start, end - start);
    http_read_header_line(line.data(), line.size(), response);
    start = end;
  }
  if (!response.has_cache_control && !response.cache_control.empty()) std::abort();
  int64_t last_modified = 0, expiry = 0;
  if (response.has_last_modified) parse_http_date(response.last_modified, last_modified);
  response_expiry(response.cache_control, response.has_cache_control, response.expires, response.has_expires,
                  file_time_unix_epoch, expiry);
  return 0;
}
