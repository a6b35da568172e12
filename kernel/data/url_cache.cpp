// The URL cache's files: digest-named body and record files, the folder lock,
// commits by rename and the size bound.
#include "kernel/data/url_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/md5.h"
#include "kernel/foundation/syslog.h"

namespace Kelo {

namespace fs = std::filesystem;

namespace {

constexpr char record_magic[4] = {'K', 'U', 'C', 'R'};
constexpr uint32_t record_version = 1;
constexpr size_t record_fixed = 4 + 4 + 4 + 8 + 8 + 8 + 4;
constexpr uint32_t max_key_length = 65536;

std::mutex g_settings_lock;
pathname g_folder_override;
std::atomic<uint64_t> g_size_limit{uint64_t(1) << 30};
std::atomic<int> g_mutex_wait{20000};
// Bytes the folder holds as far as this process knows; -1 until counted.
std::atomic<int64_t> g_size_estimate{-1};
std::atomic<unsigned> g_temp_counter{0};

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
uint32_t get32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t get64(const unsigned char* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }

std::string folder_utf8() {
  std::string f = to_utf8(urlcache_folder().c_str());
  if (!f.empty() && f.back() != '/') f.push_back('/');
  return f;
}

std::string digest_name(const std::string& key) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, key.data(), key.size());
  unsigned char digest[16];
  MD5Final(digest, &ctx);
  char text[33];
  MD5ToAscii(digest, text);
  std::string name(text);
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Takes the folder's lock file; every wait bounded like the fetch mutex.
int lock_folder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  int fd = ::open((folder + "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(urlcache_mutex_wait());
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return fd;
}

void unlock_folder(int fd) {
  if (fd >= 0) ::close(fd);  // closing drops the flock
}

bool read_small_file(const std::string& path, std::string& out, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= limit;
  if (ok) {
    out.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ok = done == out.size();
  }
  ::close(fd);
  return ok;
}

// Writes a temporary file beside the target and renames it into place.
bool write_file_by_rename(const std::string& folder, const std::string& target, const void* data,
                          uint64_t size) {
  char unique[48];
  std::snprintf(unique, sizeof unique, "%ld.%u.tmp", long(::getpid()), g_temp_counter.fetch_add(1));
  std::string temp = folder + unique;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  uint64_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left > (1u << 22) ? (1u << 22) : size_t(left));
    if (n <= 0) break;
    p += n;
    left -= uint64_t(n);
  }
  bool ok = ::close(fd) == 0 && left == 0;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    int err = errno;
    ::unlink(temp.c_str());
    errno = err;
  }
  return ok;
}

// Brings the folder under its size bound, oldest use first; leftovers of
// writers that died are removed too. The folder lock is held.
void enforce_size_limit(const std::string& folder) {
  struct item {
    fs::path record;
    fs::path body;
    uint64_t bytes;
    fs::file_time_type used;
  };
  std::vector<item> items;
  int64_t total = 0;
  std::error_code ec;
  auto stale = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code e2;
    if (p.extension() == ".tmp") {
      if (fs::last_write_time(p, e2) < stale) fs::remove(p, e2);
      continue;
    }
    if (p.extension() != ".rec") continue;
    item i{p, fs::path(p).replace_extension(".body"), 0, fs::last_write_time(p, e2)};
    uint64_t rec = fs::file_size(p, e2);
    if (e2) continue;
    uint64_t body = fs::file_size(i.body, e2);
    if (e2) body = 0;
    i.bytes = rec + body;
    total += int64_t(i.bytes);
    items.push_back(std::move(i));
  }
  uint64_t limit = urlcache_size_limit();
  if (uint64_t(total) > limit) {
    std::sort(items.begin(), items.end(), [](const item& a, const item& b) { return a.used < b.used; });
    for (const item& i : items) {
      if (uint64_t(total) <= limit) break;
      std::error_code e3;
      fs::remove(i.record, e3);
      fs::remove(i.body, e3);
      total -= int64_t(i.bytes);
    }
  }
  g_size_estimate.store(total);
}

}  // namespace

std::string encode_urlcache_record(const urlcache_record& r) {
  std::string out(record_magic, 4);
  put32(out, record_version);
  put32(out, r.missing ? 1u : 0u);
  put64(out, uint64_t(r.expiry));
  put64(out, uint64_t(r.last_modified));
  put64(out, r.size);
  put32(out, uint32_t(r.key.size()));
  out += r.key;
  return out;
}

bool decode_urlcache_record(const void* data, size_t size, urlcache_record& r) {
  const auto* p = static_cast<const unsigned char*>(data);
  if (size < record_fixed || std::memcmp(p, record_magic, 4) != 0) return false;
  if (get32(p + 4) != record_version) return false;
  uint32_t flags = get32(p + 8);
  if (flags > 1) return false;
  uint32_t key_length = get32(p + 36);
  if (key_length > max_key_length || uint64_t(size) != record_fixed + uint64_t(key_length)) return false;
  uint64_t body_size = get64(p + 28);
  if (flags == 1 && body_size != 0) return false;
  r.missing = flags == 1;
  r.expiry = int64_t(get64(p + 12));
  r.last_modified = int64_t(get64(p + 20));
  r.size = body_size;
  r.key.assign(reinterpret_cast<const char*>(p + record_fixed), key_length);
  return true;
}

void urlcache_set_folder(const pathname& folder) {
  std::lock_guard<std::mutex> g(g_settings_lock);
  g_folder_override = folder;
  g_size_estimate.store(-1);
}

pathname urlcache_folder() {
  {
    std::lock_guard<std::mutex> g(g_settings_lock);
    if (!g_folder_override.empty()) return g_folder_override;
  }
  std::string base;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] ? home : "/tmp") + "/.cache";
  }
  return pathname(from_utf8(base + "/Tarvel/urlcache/"));
}

void urlcache_set_size_limit(uint64_t bytes) { g_size_limit.store(bytes); }
uint64_t urlcache_size_limit() { return g_size_limit.load(); }

std::timed_mutex& urlcache_fetch_mutex() {
  static std::timed_mutex m;
  return m;
}
void urlcache_set_mutex_wait(int milliseconds) { g_mutex_wait.store(milliseconds); }
int urlcache_mutex_wait() { return g_mutex_wait.load(); }

bool urlcache_lock_fetch_mutex(std::unique_lock<std::timed_mutex>& lock) {
  lock = std::unique_lock<std::timed_mutex>(urlcache_fetch_mutex(), std::defer_lock);
  return lock.try_lock_for(std::chrono::milliseconds(urlcache_mutex_wait()));
}

urlcache_entry::urlcache_entry(urlcache_entry&& o) noexcept
    : m_lock(std::move(o.m_lock)),
      m_folder_lock(std::exchange(o.m_folder_lock, -1)),
      m_found(std::exchange(o.m_found, false)),
      m_record(std::move(o.m_record)),
      m_body(std::move(o.m_body)) {}

urlcache_entry& urlcache_entry::operator=(urlcache_entry&& o) noexcept {
  if (this != &o) {
    release();
    m_lock = std::move(o.m_lock);
    m_folder_lock = std::exchange(o.m_folder_lock, -1);
    m_found = std::exchange(o.m_found, false);
    m_record = std::move(o.m_record);
    m_body = std::move(o.m_body);
  }
  return *this;
}

void urlcache_entry::release() {
  unlock_folder(m_folder_lock);
  m_folder_lock = -1;
  m_found = false;
  if (m_lock.owns_lock()) m_lock.unlock();
}

bool urlcache_entry::load_body(xbuffer& body) const {
  if (!m_found) return false;
  if (m_record.missing) {
    body.clear();
    return true;
  }
  if (!body.load(m_body)) return false;
  return body.size() == m_record.size;
}

urlcache_entry urlcache_lookup(const char16_t* url) {
  urlcache_entry entry;
  if (!url || !urlcache_lock_fetch_mutex(entry.m_lock)) return entry;
  std::string folder = folder_utf8();
  entry.m_folder_lock = lock_folder(folder);
  if (entry.m_folder_lock < 0) return entry;
  std::string key = to_utf8(url);
  std::string name = folder + digest_name(key);
  std::string bytes;
  urlcache_record r;
  if (!read_small_file(name + ".rec", bytes, record_fixed + max_key_length) ||
      !decode_urlcache_record(bytes.data(), bytes.size(), r) || r.key != key)
    return entry;
  if (!r.missing) {
    struct stat st;
    if (::stat((name + ".body").c_str(), &st) != 0 || uint64_t(st.st_size) != r.size) return entry;
  }
  // The record's time stamp is the entry's last use, for the size bound.
  ::utimensat(AT_FDCWD, (name + ".rec").c_str(), nullptr, 0);
  entry.m_found = true;
  entry.m_record = std::move(r);
  entry.m_body = pathname(from_utf8(name + ".body"));
  return entry;
}

bool urlcache_store(const char16_t* url, const xbuffer& body, int64_t expiry, int64_t last_modified,
                    bool missing) {
  if (!url) return false;
  std::unique_lock<std::timed_mutex> lock;
  if (!urlcache_lock_fetch_mutex(lock)) return false;
  std::string folder = folder_utf8();
  int folder_lock = lock_folder(folder);
  if (folder_lock < 0) return false;
  urlcache_record r;
  r.key = to_utf8(url);
  r.expiry = expiry;
  r.last_modified = last_modified;
  r.missing = missing;
  r.size = missing ? 0 : body.size();
  std::string name = folder + digest_name(r.key);
  std::string record = encode_urlcache_record(r);
  bool ok = true;
  if (missing) {
    ::unlink((name + ".body").c_str());
  } else if (!write_file_by_rename(folder, name + ".body", body.cdata(), body.size())) {
    KeloSysLog(syslog_error, "Save cache failed: %s: %d\n", (name + ".body").c_str(), errno);
    ok = false;
  }
  if (ok && !write_file_by_rename(folder, name + ".rec", record.data(), record.size())) {
    KeloSysLog(syslog_error, "Save cache failed: %s: %d\n", (name + ".rec").c_str(), errno);
    ok = false;
  }
  if (ok) {
    int64_t estimate = g_size_estimate.load();
    if (estimate < 0 || uint64_t(estimate) + r.size + record.size() > urlcache_size_limit())
      enforce_size_limit(folder);
    else
      g_size_estimate.fetch_add(int64_t(r.size + record.size()));
  }
  unlock_folder(folder_lock);
  return ok;
}

void urlcache_clear() {
  std::unique_lock<std::timed_mutex> lock;
  if (!urlcache_lock_fetch_mutex(lock)) return;
  std::string folder = folder_utf8();
  int folder_lock = lock_folder(folder);
  if (folder_lock < 0) return;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    auto ext = it->path().extension();
    std::error_code e2;
    if (ext == ".rec" || ext == ".body" || ext == ".tmp") fs::remove(it->path(), e2);
  }
  g_size_estimate.store(0);
  unlock_folder(folder_lock);
}

}  // namespace Kelo
