// The fetcher: request sharing, the cache-first fetch with its tries, and one
// HTTP download.
#include "kernel/data/urlcache_fetch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kernel/data/http_headers.h"
#include "kernel/data/http_transport.h"
#include "kernel/data/url_cache.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/log_echo.h"
#include "kernel/foundation/syslog.h"

namespace Kelo {

namespace {

std::atomic<int> g_share_wait_ms{30000};
std::atomic<int> g_retry_pause_ms{50};
constexpr int max_attempts = 5;

// The in-flight list. One condition variable serves both directions: waiters
// wait for completion, the downloader waits for the waiters to copy.
struct in_flight_list {
  std::mutex lock;
  std::condition_variable changed;
  urlcache_request* head = nullptr;
  urlcache_request* tail = nullptr;
  size_t count = 0;

  urlcache_request* find(const std::u16string& url) {
    for (urlcache_request* r = head; r; r = r->next)
      if (r->url == url) return r;
    return nullptr;
  }
  void append(urlcache_request* r) {
    r->next = nullptr;
    r->prev = tail;
    (tail ? tail->next : head) = r;
    tail = r;
    ++count;
  }
  void unlink(urlcache_request* r) {
    (r->prev ? r->prev->next : head) = r->next;
    (r->next ? r->next->prev : tail) = r->prev;
    r->next = r->prev = nullptr;
    --count;
  }
};

in_flight_list& in_flight() {
  static in_flight_list list;
  return list;
}

bool load_http_hook(const char16_t* url, xbuffer& body, DownloadDetail* detail, void* owner, bool use_cache,
                    bool remember_404) {
  DownloadDetail ignored;
  return urlcache_download(owner, url, body, nullptr, use_cache, remember_404, detail ? *detail : ignored);
}

// xbuffer::load_http lives below this layer and reaches the fetcher through
// its hook, installed as the library loads.
struct install_hook {
  install_hook() { set_http_loader(&load_http_hook); }
  ~install_hook() { set_http_loader(nullptr); }
} g_install_hook;

}  // namespace

void urlcache_set_share_wait(int milliseconds) { g_share_wait_ms.store(milliseconds); }
void urlcache_set_retry_pause(int milliseconds) { g_retry_pause_ms.store(milliseconds); }

bool urlcache_download(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry, bool use_cache,
                       bool remember_missing, DownloadDetail& detail) {
  urlcache_request record;
  record.owner = owner;
  record.url = url ? url : u"";
  record.use_cache = use_cache;
  record.remember_missing = remember_missing;
  bool shared = urlcache_share_request(record);
  detail = record.detail;
  if (!shared) return false;
  body = record.body;
  if (expiry) *expiry = record.expiry;
  return record.result;
}

bool urlcache_share_request(urlcache_request& record) {
  in_flight_list& list = in_flight();
  std::unique_lock<std::mutex> g(list.lock);
  if (urlcache_request* running = list.find(record.url)) {
    ++running->waiters;
    bool done = list.changed.wait_for(g, std::chrono::milliseconds(g_share_wait_ms.load()),
                                      [&] { return running->completed; });
    if (done) {
      record.body = running->body;
      record.expiry = running->expiry;
      record.result = running->result;
      record.detail = running->detail;
    }
    --running->waiters;
    list.changed.notify_all();
    return done;
  }
  list.append(&record);
  g.unlock();
  xbuffer body;
  int64_t expiry = 0;
  DownloadDetail detail;
  bool result = false;
  try {
    result = urlcache_fetch(record.owner, record.url.c_str(), body, &expiry, record.use_cache,
                            record.remember_missing, detail);
  } catch (...) {
    // Out of memory while the body grew: waiters get a failure, the caller the exception.
    g.lock();
    record.completed = true;
    list.changed.notify_all();
    list.changed.wait(g, [&] { return record.waiters == 0; });
    list.unlink(&record);
    throw;
  }
  g.lock();
  record.body = body;
  record.expiry = expiry;
  record.result = result;
  record.detail = detail;
  record.completed = true;
  list.changed.notify_all();
  list.changed.wait(g, [&] { return record.waiters == 0; });
  list.unlink(&record);
  return true;
}

bool urlcache_fetch(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry, bool use_cache,
                    bool remember_missing, DownloadDetail& detail) {
  if (expiry) *expiry = 0;
  if (use_cache) {
    urlcache_entry entry = urlcache_lookup(url);
    if (entry.found() && entry.record().expiry >= file_time_now()) {
      if (entry.record().missing) {
        // A remembered 404 stays missing for its hour, without a request.
        detail = DownloadDetail(DownloadDetail::http_status, 404);
        if (expiry) *expiry = entry.record().expiry;
        return false;
      }
      if (entry.load_body(body)) {
        if (expiry) *expiry = entry.record().expiry;
        return true;
      }
      // A body that no longer matches its record counts as no entry.
    }
  }
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(g_retry_pause_ms.load()));
    bool timed_out = false;
    int r = http_fetch_once(owner, url, body, expiry, !use_cache, detail, timed_out);
    if (r == http_fetch_ok) return bool(body);
    // A server that let the time-out pass once will not answer the next try
    // sooner: one fetch waits for one time-out, not five.
    if (timed_out) return false;
    if (r == http_fetch_missing) {
      if (remember_missing) {
        int64_t now = file_time_now();
        int64_t until = now + 3600 * file_time_per_second;
        if (urlcache_store(url, xbuffer(), until, now, true) && expiry) *expiry = until;
      }
      return false;
    }
  }
  return false;
}

int http_fetch(void* owner, const char16_t* url, xbuffer& body, int64_t* expiry, bool do_not_store,
               DownloadDetail& detail) {
  bool timed_out = false;
  return http_fetch_once(owner, url, body, expiry, do_not_store, detail, timed_out);
}

int http_fetch_once(void*, const char16_t* url, xbuffer& body, int64_t* expiry, bool do_not_store,
                    DownloadDetail& detail, bool& timed_out) {
  timed_out = false;
  // Diagnostics go to the log file only: a program with a terminal would
  // otherwise print one for every tile or icon a dead server holds up.
  log_echo_off file_only;
  std::string url8 = to_utf8(url);
  if (!http_url_valid(url8)) {
    KeloSysLog(syslog_error, "Invalid URI: %s\n", url8.c_str());
    detail = DownloadDetail(DownloadDetail::no_answer, 0);
    return http_fetch_failed;
  }
  http_response response;
  bool transferred = http_get(url8, body, response);
  timed_out = response.curl_code == http_timed_out_code;
  if (response.status != 200) {
    if (response.status == 0) {
      KeloSysLog(syslog_error, "HttpSendRequest: %s: %d: %d\n", url8.c_str(), 0, response.curl_code);
      KeloSysLog(syslog_error, "%s: %s\n", url8.c_str(), response.error.c_str());
      detail = DownloadDetail(DownloadDetail::no_answer, 0);
      return http_fetch_failed;
    }
    detail = DownloadDetail(DownloadDetail::http_status, int(response.status));
    KeloSysLog(syslog_error, "HTTP status: %s: %d\n", url8.c_str(), int(response.status));
    return response.status == 404 ? http_fetch_missing : http_fetch_failed;
  }
  if (!transferred) {
    // The answer was 200 but the body did not arrive whole.
    KeloSysLog(syslog_error, "InternetReadFile: %d\n", response.curl_code);
    KeloSysLog(syslog_error, "%s: %s\n", url8.c_str(), response.error.c_str());
    return http_fetch_failed;
  }
  int64_t now = file_time_now();
  int64_t last_modified = 0;
  if (response.has_last_modified && !parse_http_date(response.last_modified, last_modified)) last_modified = 0;
  int64_t expires = 0;
  if (!response_expiry(response.cache_control, response.has_cache_control, response.expires,
                       response.has_expires, now, expires))
    expires = 0;
  if (expiry) *expiry = expires;
  if (!do_not_store) urlcache_store(url, body, expires, last_modified, false);
  return http_fetch_ok;
}

}  // namespace Kelo
