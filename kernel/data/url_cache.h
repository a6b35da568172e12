#pragma once
// The URL cache on disk, shared by every process of the user: one folder
// (default $XDG_CACHE_HOME/Tarvel/urlcache/), per key a body file and a small
// record (key, expiry, last-modified, size, missing mark), both named by the
// key's digest and renamed into place when complete. An flock on the folder's
// lock file serialises the writers of all processes; the process-wide fetch
// mutex serialises the threads of one process. The oldest entries go when the folder outgrows its
// size bound.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

struct urlcache_record {
  std::string key;  // UTF-8
  int64_t expiry = 0;         // file time, 0 for none
  int64_t last_modified = 0;  // file time, 0 for none
  uint64_t size = 0;          // bytes of the body file
  bool missing = false;       // a remembered 404: no body
};

// Record bytes: "KUCR", version, flags, expiry, last-modified, size, key
// length, key; little-endian. Decoding refuses anything else (a damaged
// record is an absent entry).
KELOBASE_API std::string encode_urlcache_record(const urlcache_record& record);
KELOBASE_API bool decode_urlcache_record(const void* data, size_t size, urlcache_record& record);

// The folder and the size bound; an empty folder restores the default.
KELOBASE_API void urlcache_set_folder(const pathname& folder);
KELOBASE_API pathname urlcache_folder();
KELOBASE_API void urlcache_set_size_limit(uint64_t bytes);
KELOBASE_API uint64_t urlcache_size_limit();

// A timed mutex whose waits the thread sanitizer sees: the standard timed
// mutex waits through pthread_mutex_clocklock, which the sanitizer runtimes
// do not intercept, so every access it guards would show as a race. Here the
// wait is on a condition variable over a plain mutex.
class urlcache_mutex {
 public:
  void lock() {
    std::unique_lock<std::mutex> guard(m_guard);
    m_free.wait(guard, [&] { return !m_locked; });
    m_locked = true;
  }
  bool try_lock() {
    std::lock_guard<std::mutex> guard(m_guard);
    if (m_locked) return false;
    m_locked = true;
    return true;
  }
  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
    std::unique_lock<std::mutex> guard(m_guard);
    if (!m_free.wait_for(guard, wait, [&] { return !m_locked; })) return false;
    m_locked = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> guard(m_guard);
      m_locked = false;
    }
    m_free.notify_one();
  }

 private:
  std::mutex m_guard;
  std::condition_variable m_free;
  bool m_locked = false;
};

// The process-wide fetch mutex: every wait is bounded (20,000 ms by default).
KELOBASE_API urlcache_mutex& urlcache_fetch_mutex();
KELOBASE_API void urlcache_set_mutex_wait(int milliseconds);
KELOBASE_API int urlcache_mutex_wait();
KELOBASE_API bool urlcache_lock_fetch_mutex(std::unique_lock<urlcache_mutex>& lock);

// The result of a lookup. While it lives it holds the fetch mutex, so no
// thread of this process changes the entry under its reader; other processes
// replace files only by rename, and a body that does not match its record
// reads as no entry.
class KELOBASE_API urlcache_entry {
 public:
  urlcache_entry() = default;
  urlcache_entry(urlcache_entry&& other) noexcept;
  urlcache_entry& operator=(urlcache_entry&& other) noexcept;
  urlcache_entry(const urlcache_entry&) = delete;
  urlcache_entry& operator=(const urlcache_entry&) = delete;
  ~urlcache_entry() { release(); }

  bool mutex_held() const { return m_lock.owns_lock(); }
  bool found() const { return m_found; }
  const urlcache_record& record() const { return m_record; }
  const pathname& body_file() const { return m_body; }
  // Loads the body; false (an absent entry) when the file does not match the record.
  bool load_body(xbuffer& body) const;
  void release();

 private:
  friend KELOBASE_API urlcache_entry urlcache_lookup(const char16_t* url);
  std::unique_lock<urlcache_mutex> m_lock;
  int m_folder_lock = -1;
  bool m_found = false;
  urlcache_record m_record;
  pathname m_body;
  std::string m_body_native;
};

KELOBASE_API urlcache_entry urlcache_lookup(const char16_t* url);

// Stores an entry (a missing mark when `missing`); takes the fetch mutex and
// the folder lock itself. False when the entry could not be written.
KELOBASE_API bool urlcache_store(const char16_t* url, const xbuffer& body, int64_t expiry,
                                 int64_t last_modified, bool missing);

// Removes every entry (tests, and a user who empties the cache).
KELOBASE_API void urlcache_clear();

}  // namespace Kelo
