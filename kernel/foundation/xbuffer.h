#pragma once
// Kelo::xbuffer: the byte container the whole system passes around. One
// pointer to a reference-counted block; copies share the block and a shared
// block is copied only when someone is about to write to it.
//
// Kelo::xaligned_buffer: the same over whole pages, with a process-wide pool
// of freed small blocks; its copies share the bytes and never unshare.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class binary_resource;
struct DownloadDetail;

namespace detail {

// One heap allocation: this header, capacity bytes of data and 8 spare bytes.
struct xbuffer_rep {
  std::atomic<int32_t> refs;
  uint64_t capacity;
  uint64_t size;
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};
static_assert(sizeof(xbuffer_rep) == 24);

using xaligned_buffer_rep = xbuffer_rep;

KELOBASE_API xbuffer_rep* xbuffer_empty_rep() noexcept;
KELOBASE_API xaligned_buffer_rep* xaligned_empty_rep() noexcept;

}  // namespace detail

class KELOBASE_API xbuffer {
 public:
  static constexpr uint64_t max_size = 2147483613ull;
  static constexpr uint64_t max_capacity = 2147483614ull;

  xbuffer() noexcept : m_rep(detail::xbuffer_empty_rep()) {}
  // extra: 0 grows geometrically, 1 allocates exactly, more adds spare bytes.
  xbuffer(uint64_t size, uint64_t extra);
  xbuffer(const xbuffer& other) noexcept;
  xbuffer(xbuffer&& other) noexcept;
  xbuffer& operator=(const xbuffer& other) noexcept;
  xbuffer& operator=(xbuffer&& other) noexcept;
  ~xbuffer() { release(); }

  void release() noexcept;
  void swap(xbuffer& other) noexcept;
  void deep_copy(const xbuffer& source);

  int32_t refcount() const noexcept { return m_rep->refs.load(std::memory_order_relaxed); }
  uint64_t capacity() const noexcept { return m_rep->capacity; }
  uint64_t size() const noexcept { return m_rep->size; }
  bool empty() const noexcept { return m_rep->size == 0; }
  // True when the buffer owns a block, even one of size 0.
  explicit operator bool() const noexcept { return m_rep != detail::xbuffer_empty_rep(); }
  // Whether both share one block; contents are not compared.
  bool operator==(const xbuffer& other) const noexcept { return m_rep == other.m_rep; }
  bool operator!=(const xbuffer& other) const noexcept { return m_rep != other.m_rep; }

  unsigned char* data();
  const unsigned char* data() const noexcept { return m_rep->data(); }
  const unsigned char* cdata() const noexcept { return m_rep->data(); }
  unsigned char& operator[](size_t i) { return data()[i]; }
  const unsigned char& operator[](size_t i) const noexcept { return m_rep->data()[i]; }

  unsigned char* resize(uint64_t size, uint64_t extra = 0);
  unsigned char* reserve(uint64_t capacity, uint64_t extra = 0);
  void clear() noexcept { release(); }

  xbuffer& append(const void* data, uint64_t length);
  xbuffer& append(char byte) { return append(&byte, 1); }
  xbuffer& append(unsigned char byte) { return append(&byte, 1); }
  xbuffer& operator+=(char byte) { return append(byte); }
  xbuffer& operator+=(unsigned char byte) { return append(byte); }

  // Whole-file reads; on failure the last error tells why.
  bool load(const pathname& path);
  bool load(const char16_t* name);
  bool load(const void* module, const char* name, const char* type);
  bool load(const void* module, const char16_t* name, const char16_t* type);
  bool load(const void* module, unsigned id, const char* type);
  bool load(const void* module, unsigned id, const char16_t* type);
  bool load(const binary_resource& resource);
  // Fetches through the kernel's HTTP fetcher (see set_http_loader); without
  // one, both forms report failure.
  bool load_http(const char16_t* url, void* owner, bool use_cache, bool remember_404);
  bool load_http(const char16_t* url, DownloadDetail& detail, void* owner, bool use_cache, bool remember_404);

  // Writes the bytes over the file in place.
  bool save_direct(const pathname& path) const;
  bool save_direct(const char16_t* name) const;
  // Writes a complete temporary file beside the target, then renames it over
  // the target: the target is either replaced whole or left as it was.
  bool save(const pathname& path) const;
  bool save(const char16_t* name) const;

  // One gzip member in, one out. Level: negative is zlib's default, above 9 is 9.
  bool is_gzipped() const noexcept;
  bool inflate(xbuffer& target) const;
  bool inflate(const void* data, uint64_t length);
  bool deflate(xbuffer& target, int level) const;
  bool deflate(const void* data, uint64_t length, int level);

  // Text conversions between a code page and UTF-16 units (no terminator).
  // False when the code page is unknown or the text cannot be converted.
  bool towcs(xbuffer& target, int code_page) const;
  bool tombs(xbuffer& target, int code_page) const;

 private:
  void unshare();
  void empty_for_result(const unsigned char* src, xbuffer& keep);
  void adopt(detail::xbuffer_rep* rep) noexcept;
  detail::xbuffer_rep* m_rep;
};

// The HTTP fetcher sits in a layer above this one and installs itself here
// when the library loads. The detail may be null.
using http_loader = bool (*)(const char16_t* url, xbuffer& body, DownloadDetail* detail, void* owner,
                             bool use_cache, bool remember_404);
// Returns the loader it replaces.
KELOBASE_API http_loader set_http_loader(http_loader loader) noexcept;

// Whether the bytes start with a gzip header this kernel reads; `start` gets
// the offset of the deflate data (which may lie at or beyond the end).
KELOBASE_API bool gzip_header(const unsigned char* data, uint64_t length, uint64_t* start) noexcept;

class KELOBASE_API xaligned_buffer {
 public:
  static constexpr uint64_t page = 4096;
  static constexpr uint64_t header = 32;  // header and spare bytes of a block's span

  xaligned_buffer() noexcept : m_rep(detail::xaligned_empty_rep()) {}
  explicit xaligned_buffer(uint64_t size);
  xaligned_buffer(const xaligned_buffer& other) noexcept;
  xaligned_buffer& operator=(const xaligned_buffer& other) noexcept;
  xaligned_buffer& operator=(const xbuffer& other);
  ~xaligned_buffer() { clear(); }

  int32_t refcount() const noexcept { return m_rep->refs.load(std::memory_order_relaxed); }
  uint64_t capacity() const noexcept { return m_rep->capacity; }
  uint64_t size() const noexcept { return m_rep->size; }
  bool empty() const noexcept { return m_rep->size == 0; }
  explicit operator bool() const noexcept { return m_rep != detail::xaligned_empty_rep(); }
  unsigned char* data() const noexcept { return block_data(); }
  unsigned char& operator[](size_t i) const noexcept { return block_data()[i]; }

  unsigned char* resize(uint64_t size, uint64_t unused = 0);
  unsigned char* reserve(uint64_t capacity, uint64_t unused = 0);
  void clear() noexcept;
  xaligned_buffer& append(const void* data, uint64_t length);
  xaligned_buffer& append(char byte) { return append(&byte, 1); }
  xaligned_buffer& append(unsigned char byte) { return append(&byte, 1); }
  xaligned_buffer& operator+=(char byte) { return append(byte); }
  xaligned_buffer& operator+=(unsigned char byte) { return append(byte); }

 private:
  unsigned char* block_data() const noexcept { return m_rep->data(); }
  detail::xaligned_buffer_rep* m_rep;
};

// The pool of freed aligned blocks (for the start-up table and tests).
namespace aligned_pool {
KELOBASE_API void build();
KELOBASE_API void teardown();
KELOBASE_API uint64_t pooled_bytes();
}  // namespace aligned_pool

}  // namespace Kelo
