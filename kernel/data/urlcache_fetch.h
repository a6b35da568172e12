#pragma once
// The fetcher every HTTP and HTTPS download of the kernel goes through: the
// URL cache first, then up to five tries (no more after a try that timed
// out), a 404 remembered for an hour when asked, and one download shared by
// every thread that asks for the same URL at the same time.
#include <cstdint>
#include <string>

#include "kernel/data/download_detail.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// One download in flight; waiters copy its outcome.
struct urlcache_request {
  int waiters = 0;
  bool completed = false;
  xbuffer body;
  int64_t expiry = 0;
  bool result = false;
  DownloadDetail detail;
  urlcache_request* next = nullptr;
  urlcache_request* prev = nullptr;
  void* owner = nullptr;
  std::u16string url;
  bool use_cache = false;
  bool remember_missing = false;
};

enum http_fetch_result : int { http_fetch_ok = 0, http_fetch_missing = 1, http_fetch_failed = 2 };

KELOBASE_API bool urlcache_download(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry,
                                    bool use_cache, bool remember_missing, DownloadDetail& detail);
KELOBASE_API bool urlcache_fetch(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry,
                                 bool use_cache, bool remember_missing, DownloadDetail& detail);
KELOBASE_API int http_fetch(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry,
                            bool do_not_store, DownloadDetail& detail);
KELOBASE_API bool urlcache_share_request(urlcache_request& record);
// http_fetch, telling also whether the transfer ended at a time-out (no
// connection, or less than a byte a second for the whole span).
KELOBASE_API int http_fetch_once(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry,
                                 bool do_not_store, DownloadDetail& detail, bool& timed_out);

// How long a thread waits for another's download of the same URL (30,000 ms;
// tests shorten it) and the pause between tries (50 ms).
KELOBASE_API void urlcache_set_share_wait(int milliseconds);
KELOBASE_API void urlcache_set_retry_pause(int milliseconds);

}  // namespace Kelo
