#pragma once
// One GET over libcurl for the fetcher and the HTTP-backed stdio file: a
// process-wide share handle (connections, DNS, TLS sessions), at most 10
// connections per host, the proxy from the environment, certificate checks
// on, gzip and deflate decoded so the body is the resource's own bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

struct http_response {
  long status = 0;  // 0: no HTTP answer
  int curl_code = 0;
  std::string error;
  bool has_cache_control = false, has_expires = false, has_last_modified = false;
  std::string cache_control, expires, last_modified;
};

// The transport's code of a transfer ended by a time-out.
inline constexpr int http_timed_out_code = 28;

struct http_get_options {
  bool credentials_in_url = true;  // false: a URL with a user name is refused
};

// Takes one header line of an answer (as received, with its line end): a
// status line starts a new answer; Cache-Control, Expires and Last-Modified
// are kept.
KELOBASE_API void http_read_header_line(const char* line, size_t n, http_response& response);

// Whether the URL can be split into scheme, host and path (http or https).
bool http_url_valid(const std::string& url, std::string* host_key = nullptr);

// The body receives the bytes only for status 200 (emptied first; at most
// 64 MiB reserved ahead of the data). Returns true when the transfer ended
// without a transport error.
bool http_get(const std::string& url, xbuffer& body, http_response& response,
              const http_get_options& options = {});

// Time-outs of the transfers (tests shorten them): connect, and the span in
// which less than one byte per second ends a transfer. Milliseconds.
KELOBASE_API void http_set_timeouts(int connect_ms, int low_speed_ms);
KELOBASE_API void http_reset_timeouts();

inline constexpr char http_user_agent[] = "Mozilla/4.0 (compatible)";
inline constexpr int http_connections_per_host = 10;
inline constexpr uint64_t http_reserve_ahead = uint64_t(64) << 20;

}  // namespace Kelo
