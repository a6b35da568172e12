// libcurl behind the fetcher: global state, per-host connection slots and
// the GET itself.
#include "kernel/data/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>

namespace Kelo {

namespace {

// Read once at the start of a download, so a change affects later downloads and not a running one.
std::atomic<int> g_connect_ms{20000};
std::atomic<int> g_low_speed_ms{20000};

// Library-wide curl state, made by the first download, freed when the kernel
// unloads.
class curl_state {
 public:
  curl_state() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_share = curl_share_init();
    // Without a share object downloads still run, but reuse no lookups, sessions or connections
    // from each other. With one, the lock callbacks are required, because handles on several
    // threads use it at once.
    if (m_share) {
      curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &curl_state::lock);
      curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &curl_state::unlock);
      curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
      curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
      curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
  }
  ~curl_state() {
    // The share has to go before the global cleanup that ends libcurl's own state.
    if (m_share) curl_share_cleanup(m_share);
    curl_global_cleanup();
  }
  CURLSH* share() const { return m_share; }

  // A slot for one connection to the host; transfers are bounded by their
  // time-outs, so a waiter always gets one.
  void acquire_slot(const std::string& host) {
    std::unique_lock<std::mutex> g(m_slots_lock);
    // A host without an entry is created with count 0 and passes at once. The wait releases the
    // mutex, so other threads can return their slots meanwhile.
    m_slots_free.wait(g, [&] { return m_in_use[host] < http_connections_per_host; });
    ++m_in_use[host];
  }
  void release_slot(const std::string& host) {
    {
      std::lock_guard<std::mutex> g(m_slots_lock);
      // Dropping the entry at zero keeps the map from growing with each host ever visited.
      if (--m_in_use[host] == 0) m_in_use.erase(host);
    }
    // Waiters for different hosts share one condition variable; waking just one could pick a
    // thread whose host is still full and leave the right one asleep.
    m_slots_free.notify_all();
  }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // libcurl names the kind of data to guard, and each kind maps to a mutex, so a DNS lookup need
    // not wait for a connection. The remainder keeps the index inside the array.
    static_cast<curl_state*>(self)->m_locks[unsigned(data) % lock_count].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<curl_state*>(self)->m_locks[unsigned(data) % lock_count].unlock();
  }
  static constexpr unsigned lock_count = 16;
  std::mutex m_locks[lock_count];
  CURLSH* m_share = nullptr;
  std::mutex m_slots_lock;
  std::condition_variable m_slots_free;
  std::map<std::string, int> m_in_use;
};

curl_state& curl() {
  // A function-local static is built once even when several threads make the first download
  // together.
  static curl_state state;
  return state;
}

// What the callbacks share during one GET. The pointers are borrowed from http_get and must stay
// valid until the transfer ends.
struct transfer {
  CURL* easy;
  xbuffer* body;
  http_response* response;
  bool body_prepared = false;
  bool keep_body = false;
  uint64_t announced = 0;  // Content-Length, 0 when unknown
  std::exception_ptr failure;  // thrown while growing the body; rethrown outside libcurl
};

// Runs its work once, at the first body bytes or after a finished transfer without any. Waiting
// until then means the final status is known, so the caller's buffer is left alone unless the
// answer is a 200.
void prepare_body(transfer& t) {
  if (t.body_prepared) return;
  t.body_prepared = true;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.keep_body = status == 200;
  if (!t.keep_body) return;
  xbuffer& body = *t.body;
  // A buffer held by nobody else is emptied and used again; a shared one is replaced, so its other
  // holders keep their bytes.
  if (body && body.refcount() == 1) body.resize(0);
  else body = xbuffer();
  curl_off_t announced = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  t.announced = announced > 0 ? uint64_t(announced) : 0;
  uint64_t ahead = t.announced ? t.announced : 65536;
  // The announced length comes from the server, so it may reserve no more than this much before
  // any data arrives.
  if (ahead > http_reserve_ahead) ahead = http_reserve_ahead;
  body.reserve(ahead, 1);
}

// Returning anything other than n makes libcurl abort the transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<transfer*>(user);
  size_t n = size * count;
  try {
    prepare_body(t);
    // The body of an answer other than 200 is reported as taken and dropped, which lets the
    // transfer finish normally.
    if (!t.keep_body) return n;
    const uint64_t needed = t.body->size() + uint64_t(n);
    if (needed > xbuffer::max_size) return 0;  // too big for a buffer
    if (needed > t.body->capacity()) {
      // Double what has arrived, but stop at the announced length when the
      // data bear it out: no more than the received bytes are ever reserved ahead.
      uint64_t grown = std::max(needed, t.body->capacity() * 2);
      // With capacity 65536 and 70000 bytes needed, doubling gives 131072, but an announced 100000
      // lowers it to 100000. Compressed answers arrive here decoded and can outgrow the announced
      // length, which is then ignored.
      if (t.announced >= needed) grown = std::min(grown, t.announced);
      t.body->reserve(std::min<uint64_t>(grown, xbuffer::max_capacity), 1);
    }
    t.body->append(data, n);
  } catch (...) {
    // An exception must not pass through libcurl's C frames. It is kept, the transfer is aborted,
    // and http_get throws it again after its cleanup.
    t.failure = std::current_exception();
    return 0;
  }
  return n;
}

std::string trimmed(const char* p, size_t n) {
  size_t a = 0;
  while (a < n && (p[a] == ' ' || p[a] == '\t')) ++a;
  while (n > a && (p[n - 1] == '\r' || p[n - 1] == '\n' || p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  return std::string(p + a, n - a);
}

// name must be given in lower case. The length test comes first, so line[len] is inside the line,
// which has no terminator of its own.
bool header_is(const char* line, size_t n, const char* name) {
  size_t len = std::strlen(name);
  if (n <= len || line[len] != ':') return false;
  for (size_t i = 0; i < len; ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

size_t on_header(char* line, size_t size, size_t count, void* user) {
  const size_t n = size * count;
  http_read_header_line(line, n, *static_cast<transfer*>(user)->response);
  return n;
}

}  // namespace

// Called once per header line, status lines included. A repeated header replaces the earlier
// value, and the offsets 14 and 8 are the name's length plus its colon.
void http_read_header_line(const char* line, size_t n, http_response& r) {
  if (n >= 5 && std::memcmp(line, "HTTP/", 5) == 0) {
    // A new answer (after a redirect or an interim one): its own headers only.
    r.has_cache_control = r.has_expires = r.has_last_modified = false;
    r.cache_control.clear();
    r.expires.clear();
    r.last_modified.clear();
  } else if (header_is(line, n, "cache-control")) {
    r.has_cache_control = true;
    r.cache_control = trimmed(line + 14, n - 14);
  } else if (header_is(line, n, "expires")) {
    r.has_expires = true;
    r.expires = trimmed(line + 8, n - 8);
  } else if (header_is(line, n, "last-modified")) {
    r.has_last_modified = true;
    r.last_modified = trimmed(line + 14, n - 14);
  }
}

void http_set_timeouts(int connect_ms, int low_speed_ms) {
  g_connect_ms.store(connect_ms);
  g_low_speed_ms.store(low_speed_ms);
}
void http_reset_timeouts() { http_set_timeouts(20000, 20000); }

// Accepts http and https and builds the key that counts connections. The default port is filled
// in, so an http URL with ":80" and one without a port share the same slots.
bool http_url_valid(const std::string& url, std::string* host_key) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (ok) ok = curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
               curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
               curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) ok = std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0;
  if (ok && host_key) *host_key = std::string(scheme) + "://" + host + ":" + port;
  // These may still be null when an earlier step failed; curl_free accepts that.
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return ok;
}

// Ties the header's own constant to libcurl's value, so the header need not include curl.h.
static_assert(http_timed_out_code == CURLE_OPERATION_TIMEDOUT);

// Checks the URL, sets up a handle, waits for a slot and runs the transfer on the calling thread.
// When it returns false before the transfer, body is unchanged and response tells why.
bool http_get(const std::string& url, xbuffer& body, http_response& response, const http_get_options& options) {
  response = http_response();
  std::string host;
  if (!http_url_valid(url, &host)) {
    response.curl_code = CURLE_URL_MALFORMAT;
    response.error = "invalid URL";
    return false;
  }
  CURL* easy = curl_easy_init();
  if (!easy) {
    response.curl_code = CURLE_FAILED_INIT;
    response.error = "no transfer handle";
    return false;
  }
  transfer t{easy, &body, &response, false, false, 0, nullptr};
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, curl().share());
  // Keeps libcurl from using signals for time-outs, which would be unsound in a process with
  // several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L << 10);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are limited separately, so a server cannot send the transfer on to another scheme
  // such as file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, http_user_agent);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  // libcurl does not copy this list, so it has to live until the transfer is over.
  curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(g_connect_ms.load()));
  // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2.
  long low_speed_s = (g_low_speed_ms.load() + 999) / 1000;
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Aborts a transfer that stays below one byte per second for this long. At least 1 is passed,
  // because 0 would switch the check off.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, low_speed_s < 1 ? 1L : low_speed_s);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.credentials_in_url) curl_easy_setopt(easy, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);

  // Taken last, so the setup above holds no slot. The key is that of the requested URL, and a
  // redirect to another host still counts under it.
  curl().acquire_slot(host);
  CURLcode code = curl_easy_perform(easy);
  curl().release_slot(host);

  // Filled in after a failure too: 0 means that no answer arrived, which callers use to tell
  // connection errors from HTTP ones.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
  response.curl_code = int(code);
  if (code != CURLE_OK) response.error = error[0] ? error : curl_easy_strerror(code);
  try {
    if (code == CURLE_OK) prepare_body(t);  // a 200 without bytes still gets a buffer of its own
  } catch (...) {
    t.failure = std::current_exception();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  // Comes after the header list and the handle are freed, so an exception leaks neither.
  if (t.failure) std::rethrow_exception(t.failure);
  // True means that the transfer finished, whatever the status: a 404 returns true with body
  // unchanged.
  return code == CURLE_OK;
}

}  // namespace Kelo
