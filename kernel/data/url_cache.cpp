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
#include <unordered_map>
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

// Records read before, by file name, while their file is unchanged; the
// fetch mutex guards them.
struct remembered_record {
  uint64_t inode;
  int64_t size;
  int64_t mtime_ns;
  urlcache_record record;
};
constexpr size_t max_remembered_records = 65536;
std::unordered_map<std::string, remembered_record> g_records;

// The folder's lock file stays open for the process; only the flock is taken
// and dropped per operation. Callers hold the fetch mutex, which guards these.
int g_lock_fd = -1;
pid_t g_lock_owner = 0;  // a child made by fork must not share the parent's lock
std::string g_lock_folder;

// Takes the folder's lock; every wait bounded like the fetch mutex. Without
// `create`, a folder that does not exist yet holds nothing and gives -1.
int lock_folder(const std::string& folder, bool create = true) {
  struct stat st;
  // A folder removed under a running process is made again by the next store.
  bool gone = create && g_lock_fd >= 0 && (::fstat(g_lock_fd, &st) != 0 || st.st_nlink == 0);
  if (g_lock_fd < 0 || g_lock_folder != folder || gone || g_lock_owner != ::getpid()) {
    if (g_lock_fd >= 0) ::close(g_lock_fd);
    g_lock_fd = -1;
    if (create) {
      std::error_code ec;
      fs::create_directories(folder, ec);
    }
    g_lock_fd = ::open((folder + "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (g_lock_fd < 0) return -1;
    g_lock_folder = folder;
    g_lock_owner = ::getpid();
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(urlcache_mutex_wait());
  while (::flock(g_lock_fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return g_lock_fd;
}

void unlock_folder(int fd) {
  if (fd >= 0) ::flock(fd, LOCK_UN);
}

// Reads a file of at most `limit` bytes whole; false when it is longer.
bool read_small_file(const std::string& path, std::string& out, size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.resize(std::min<size_t>(limit + 1, 4096));
  size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > limit) break;
      out.resize(std::min(limit + 1, out.size() * 2));
    }
    size_t want = out.size() - done;
    ssize_t n = ::read(fd, out.data() + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
    if (size_t(n) < want) break;  // a regular file reads short only at its end
  }
  ::close(fd);
  if (done > limit) return false;
  out.resize(done);
  return true;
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

// Brings the folder under its size bound, oldest first; leftovers of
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

urlcache_mutex& urlcache_fetch_mutex() {
  static urlcache_mutex m;
  return m;
}
void urlcache_set_mutex_wait(int milliseconds) { g_mutex_wait.store(milliseconds); }
int urlcache_mutex_wait() { return g_mutex_wait.load(); }

bool urlcache_lock_fetch_mutex(std::unique_lock<urlcache_mutex>& lock) {
  lock = std::unique_lock<urlcache_mutex>(urlcache_fetch_mutex(), std::defer_lock);
  return lock.try_lock_for(std::chrono::milliseconds(urlcache_mutex_wait()));
}

urlcache_entry::urlcache_entry(urlcache_entry&& o) noexcept
    : m_lock(std::move(o.m_lock)),
      m_folder_lock(std::exchange(o.m_folder_lock, -1)),
      m_found(std::exchange(o.m_found, false)),
      m_record(std::move(o.m_record)),
      m_body(std::move(o.m_body)),
      m_body_native(std::move(o.m_body_native)) {}

urlcache_entry& urlcache_entry::operator=(urlcache_entry&& o) noexcept {
  if (this != &o) {
    release();
    m_lock = std::move(o.m_lock);
    m_folder_lock = std::exchange(o.m_folder_lock, -1);
    m_found = std::exchange(o.m_found, false);
    m_record = std::move(o.m_record);
    m_body = std::move(o.m_body);
    m_body_native = std::move(o.m_body_native);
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
  // The record gives the size: one read of a byte more than that tells a
  // file that grew from one that matches.
  int fd = ::open(m_body_native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const uint64_t size = m_record.size;
  // The record's size is checked against the file before it is allocated: a
  // damaged or planted record may claim any size.
  struct stat st;
  bool ok = size < xbuffer::max_size && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= size;
  if (ok) {
    xbuffer bytes;
    unsigned char* p = bytes.resize(size + 1, 1);
    uint64_t done = 0;
    for (;;) {
      const uint64_t want = std::min<uint64_t>(size + 1 - done, uint64_t(1) << 30);
      ssize_t n = ::read(fd, p + done, size_t(want));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += uint64_t(n);
      if (uint64_t(n) < want || done > size) break;  // a short read is the end of the file
    }
    ok = done == size;
    if (ok) {
      if (size) {
        bytes.resize(size, 1);
      } else {
        bytes.clear();
        bytes.reserve(1, 1);  // an empty body still owns a buffer
      }
      body = bytes;
    }
  }
  ::close(fd);
  return ok;
}

urlcache_entry urlcache_lookup(const char16_t* url) {
  urlcache_entry entry;
  if (!url || !urlcache_lock_fetch_mutex(entry.m_lock)) return entry;
  // Readers take no folder lock: writers rename whole files into place, so a
  // reader sees an old or a new file, and a body that does not match its
  // record is an absent entry.
  std::string folder = folder_utf8();
  std::string key = to_utf8(url);
  std::string name = folder + digest_name(key);
  std::string rec = name + ".rec";
  struct stat st;
  if (::stat(rec.c_str(), &st) != 0) {
    g_records.erase(rec);
    return entry;
  }
  // A record file is replaced only by rename: the same inode, size and time
  // are the same record.
  auto known = g_records.find(rec);
  if (known == g_records.end() || known->second.inode != st.st_ino || known->second.size != st.st_size ||
      known->second.mtime_ns != st.st_mtim.tv_sec * 1'000'000'000ll + st.st_mtim.tv_nsec) {
    std::string bytes;
    urlcache_record r;
    if (!read_small_file(rec, bytes, record_fixed + max_key_length) ||
        !decode_urlcache_record(bytes.data(), bytes.size(), r)) {
      g_records.erase(rec);
      return entry;
    }
    if (g_records.size() >= max_remembered_records) g_records.clear();
    known = g_records.insert_or_assign(rec, remembered_record{uint64_t(st.st_ino), int64_t(st.st_size),
                                                              st.st_mtim.tv_sec * 1'000'000'000ll + st.st_mtim.tv_nsec,
                                                              std::move(r)}).first;
  }
  if (known->second.record.key != key) return entry;
  // The body is checked against the record when it is loaded.
  entry.m_found = true;
  entry.m_record = known->second.record;
  entry.m_body_native = name + ".body";
  entry.m_body = pathname(from_utf8(entry.m_body_native));
  return entry;
}

bool urlcache_store(const char16_t* url, const xbuffer& body, int64_t expiry, int64_t last_modified,
                    bool missing) {
  if (!url) return false;
  std::unique_lock<urlcache_mutex> lock;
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
  std::unique_lock<urlcache_mutex> lock;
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
