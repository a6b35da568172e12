/*
 * Implements a byte buffer whose copies share one reference-counted block until one of them needs
 * to write. Operations that need another block build it with allocate, fill it and hand it to
 * adopt, which takes the reference and lets the old block go. Empty buffers share a static block
 * that is neither counted nor freed. Loading, saving and code page conversion are built on resize,
 * data and cdata, and file failures are reported through the last-error value as well as the
 * result.
 */
#include "kernel/foundation/xbuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/text_codepage.h"

namespace Kelo {

namespace {

constexpr uint64_t k_piece = 4194304;  // largest single read or write
constexpr uint64_t k_growth_slack = 40;

// Static and zero-filled, so an empty buffer needs no allocation and m_rep is never null.
alignas(detail::xbuffer_rep) unsigned char g_empty_storage[sizeof(detail::xbuffer_rep) + 8] = {};

// Returns a block with size already set to `needed`, its bytes uninitialised and its count at 0;
// adopt adds the first reference. An `extra` of 0 doubles for repeated appends, 1 allocates
// exactly, and larger values are spare bytes. Failure does not return, so callers make no null
// check.
detail::xbuffer_rep* allocate(uint64_t old_capacity, uint64_t needed, uint64_t extra) {
  if (needed > xbuffer::max_size) no_memory_noreturn();
  uint64_t capacity;
  if (extra == 0) {
    // The slack keeps the doubling from starting at zero. From capacity 100 with 300 needed, c
    // goes 140, 280, 560, the first to reach 340, and the capacity becomes 520.
    uint64_t c = old_capacity + k_growth_slack;
    while (c < needed + k_growth_slack) c *= 2;
    capacity = std::min(c - k_growth_slack, xbuffer::max_capacity);
  } else if (extra == 1) {
    capacity = needed;
  } else {
    capacity = std::min(needed + std::min(extra, xbuffer::max_capacity), xbuffer::max_capacity);
  }
  void* p = std::malloc(capacity + 32);
  if (!p) no_memory_noreturn();
  auto* rep = static_cast<detail::xbuffer_rep*>(p);
  new (&rep->refs) std::atomic<int32_t>(0);
  rep->capacity = capacity;
  rep->size = needed;
  return rep;
}

bool is_empty_rep(const detail::xbuffer_rep* rep) { return rep == detail::xbuffer_empty_rep(); }

void add_ref(detail::xbuffer_rep* rep) {
  if (!is_empty_rep(rep)) rep->refs.fetch_add(1, std::memory_order_relaxed);
}

// The release half publishes this holder's writes and the acquire half lets the last holder see
// them all before it frees the block. Adding a reference needs no such ordering.
void drop_ref(detail::xbuffer_rep* rep) {
  if (is_empty_rep(rep)) return;
  if (rep->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep->refs.~atomic();
    std::free(rep);
  }
}

// Writes all bytes to fd in pieces; false at the first short piece.
bool write_all(int fd, const unsigned char* data, uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    size_t piece = static_cast<size_t>(std::min(size - done, k_piece));
    ssize_t n = ::write(fd, data + done, piece);
    // A signal before any byte was written is no failure; the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_last_error_from_errno(errno);
      return false;
    }
    done += static_cast<uint64_t>(n);
    // A short count without an errno is reported as a full disk.
    if (static_cast<size_t>(n) < piece) {
      set_last_error(win_error::disk_full);
      return false;
    }
  }
  return true;
}

// Truncates the target on opening, so a later failure leaves it incomplete. save avoids this by
// writing to a temporary file.
bool write_file(const std::string& native, const unsigned char* data, uint64_t size, bool sync) {
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  bool ok = write_all(fd, data, size);
  // A file that replaces another must be on disk before the rename.
  if (ok && sync && ::fsync(fd) != 0) {
    set_last_error_from_errno(errno);
    ok = false;
  }
  // close can report a delayed write error, so it counts as failure, but it must not replace an
  // earlier error.
  if (::close(fd) != 0 && ok) {
    set_last_error_from_errno(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

namespace detail {
xbuffer_rep* xbuffer_empty_rep() noexcept { return reinterpret_cast<xbuffer_rep*>(g_empty_storage); }
}  // namespace detail

// m_rep must point at the empty block first, because resize reads the current block.
xbuffer::xbuffer(uint64_t size, uint64_t extra) : m_rep(detail::xbuffer_empty_rep()) { resize(size, extra); }

xbuffer::xbuffer(const xbuffer& other) noexcept : m_rep(other.m_rep) { add_ref(m_rep); }

// The source is left as a valid empty buffer.
xbuffer::xbuffer(xbuffer&& other) noexcept : m_rep(other.m_rep) { other.m_rep = detail::xbuffer_empty_rep(); }

xbuffer& xbuffer::operator=(const xbuffer& other) noexcept {
  if (m_rep == other.m_rep) return *this;
  add_ref(other.m_rep);
  drop_ref(m_rep);
  m_rep = other.m_rep;
  return *this;
}

xbuffer& xbuffer::operator=(xbuffer&& other) noexcept {
  if (this != &other) {
    drop_ref(m_rep);
    m_rep = other.m_rep;
    other.m_rep = detail::xbuffer_empty_rep();
  }
  return *this;
}

void xbuffer::release() noexcept {
  drop_ref(m_rep);
  m_rep = detail::xbuffer_empty_rep();
}

void xbuffer::swap(xbuffer& other) noexcept { std::swap(m_rep, other.m_rep); }

// Adds before dropping, so a block passed in while already held here would survive.
void xbuffer::adopt(detail::xbuffer_rep* rep) noexcept {
  add_ref(rep);
  drop_ref(m_rep);
  m_rep = rep;
}

// Gives this buffer a block of its own with exact capacity. `keep` holds the source bytes, so a
// buffer can be its own source.
void xbuffer::deep_copy(const xbuffer& source) {
  xbuffer keep(source);
  detail::xbuffer_rep* rep = allocate(0, keep.size(), 1);
  if (keep.size()) std::memcpy(rep->data(), keep.cdata(), keep.size());
  adopt(rep);
}

// The copy-on-write step: a sole owner keeps its block, otherwise the bytes move to a fresh one
// and the other holders keep theirs.
void xbuffer::unshare() {
  if (refcount() == 1) return;
  detail::xbuffer_rep* rep = allocate(0, size(), 1);
  if (size()) std::memcpy(rep->data(), cdata(), size());
  adopt(rep);
}

unsigned char* xbuffer::data() {
  unshare();
  return m_rep->data();
}

// Keeps the first min(n, old size) bytes; added bytes are uninitialised. Earlier pointers into the
// buffer may dangle afterwards. For n of 0 the result points into the shared empty block and must
// not be written through.
unsigned char* xbuffer::resize(uint64_t n, uint64_t extra) {
  if (n == 0) {
    release();
    return m_rep->data();
  }
  // Shrinking a sole owner's buffer changes only the size, so the capacity stays for later growth.
  if (refcount() == 1 && capacity() >= n) {
    m_rep->size = n;
    return m_rep->data();
  }
  detail::xbuffer_rep* rep = allocate(capacity(), n, extra);
  uint64_t keep = std::min(n, size());
  if (keep) std::memcpy(rep->data(), cdata(), keep);
  adopt(rep);
  return m_rep->data();
}

unsigned char* xbuffer::reserve(uint64_t n, uint64_t extra) {
  if (capacity() >= n) return m_rep->data();
  uint64_t old_size = size();
  detail::xbuffer_rep* rep = allocate(capacity(), n, extra);
  // allocate set the size to n, but reserving must leave the visible size alone.
  rep->size = old_size;
  if (old_size) std::memcpy(rep->data(), cdata(), old_size);
  adopt(rep);
  return m_rep->data();
}

xbuffer& xbuffer::append(const void* bytes, uint64_t length) {
  if (length == 0) return *this;
  const auto* src = static_cast<const unsigned char*>(bytes);
  uint64_t old = size();
  // Bytes from this buffer's own block keep their offset across a resize.
  if (!is_empty_rep(m_rep) && src >= cdata() && src < cdata() + old) {
    // resize may free the block `src` points into, so the source is found again by offset. With 10
    // bytes held, appending 4 from offset 2 resizes to 14 and copies bytes 2 to 5 to position 10.
    uint64_t offset = static_cast<uint64_t>(src - cdata());
    unsigned char* p = resize(old + length, 0);
    std::memmove(p + old, p + offset, length);
    return *this;
  }
  unsigned char* p = resize(old + length, 0);
  std::memcpy(p + old, src, length);
  return *this;
}

// ---- loading and saving -------------------------------------------------

bool xbuffer::load(const pathname& path) {
  int fd = ::open(path.native().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    set_last_error_from_errno(errno);
    ::close(fd);
    return false;
  }
  uint64_t length = static_cast<uint64_t>(st.st_size);
  // Files of 4 GiB or more are refused before the buffer is touched.
  if (length >= (1ull << 32) || length > max_size) {
    ::close(fd);
    set_last_error(win_error::outofmemory);
    return false;
  }
  // From here on the old content is gone: a failed read leaves the buffer at the full file length
  // with only part of it filled.
  resize(length, 1);
  unsigned char* p = data();
  uint64_t done = 0;
  bool ok = true;
  while (done < length) {
    size_t piece = static_cast<size_t>(std::min(length - done, k_piece));
    ssize_t n = ::read(fd, p + done, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) set_last_error_from_errno(errno);
    if (n > 0) done += static_cast<uint64_t>(n);
    // A piece shorter than asked for ends the load as a failure, for example when the file shrank
    // after fstat. A read error keeps its own code instead of invalid_data.
    if (n < static_cast<ssize_t>(piece)) {
      ok = done == length;
      if (!ok && n >= 0) set_last_error(win_error::invalid_data);
      break;
    }
  }
  ::close(fd);
  return ok;
}

bool xbuffer::load(const char16_t* name) { return name && load(pathname(name)); }

bool xbuffer::load(const binary_resource& resource) {
  if (!resource) return false;
  // Dropping the old content first spares resize from copying bytes that are about to be
  // overwritten. A missing resource returns earlier and changes nothing.
  release();
  resize(resource.size(), 0);
  if (resource.size()) std::memcpy(data(), resource.data(), resource.size());
  else data();
  return true;
}

bool xbuffer::load(const void* module, const char* name, const char* type) {
  return load(binary_resource(module, name, type));
}
bool xbuffer::load(const void* module, const char16_t* name, const char16_t* type) {
  return load(binary_resource(module, name, type));
}
bool xbuffer::load(const void* module, unsigned id, const char* type) { return load(binary_resource(module, id, type)); }
bool xbuffer::load(const void* module, unsigned id, const char16_t* type) {
  return load(binary_resource(module, id, type));
}

namespace {
// Set from outside through set_http_loader; until then load_http fails with not_supported.
std::atomic<http_loader> g_http_loader{nullptr};

bool load_through_fetcher(xbuffer& self, const char16_t* url, DownloadDetail* detail, void* owner, bool use_cache,
                          bool remember_404) {
  http_loader loader = g_http_loader.load(std::memory_order_acquire);
  if (!loader) {
    set_last_error(win_error::not_supported);
    return false;
  }
  return loader(url, self, detail, owner, use_cache, remember_404);
}
}  // namespace

// Returns the previous loader, so a caller can put it back.
http_loader set_http_loader(http_loader loader) noexcept {
  return g_http_loader.exchange(loader, std::memory_order_acq_rel);
}

bool xbuffer::load_http(const char16_t* url, void* owner, bool use_cache, bool remember_404) {
  return load_through_fetcher(*this, url, nullptr, owner, use_cache, remember_404);
}
bool xbuffer::load_http(const char16_t* url, DownloadDetail& detail, void* owner, bool use_cache, bool remember_404) {
  return load_through_fetcher(*this, url, &detail, owner, use_cache, remember_404);
}

bool xbuffer::save_direct(const pathname& path) const { return write_file(path.native(), cdata(), size(), false); }
bool xbuffer::save_direct(const char16_t* name) const { return name && save_direct(pathname(name)); }

// Writes and syncs a temporary file, then renames it over the target, so the old file stays whole
// until the new one is complete.
bool xbuffer::save(const pathname& path) const {
  // The temporary file goes with this object unless it became the target.
  CTemporaryPathName temp;
  if (!temp->temporary_file_name(path, u".tmp")) return false;
  if (!write_file(temp->native(), cdata(), size(), true) || !temp->rename_file(path, true)) {
    // Deleting the temporary file may change the last error, so the code of the real failure is
    // saved and restored.
    uint32_t err = get_last_error();
    temp.DeleteFileW();
    set_last_error(err);
    return false;
  }
  temp.Detach();
  return true;
}
bool xbuffer::save(const char16_t* name) const { return name && save(pathname(name)); }

// ---- code pages -----------------------------------------------------------

bool xbuffer::towcs(xbuffer& target, int code_page) const {
  xbuffer keep(*this);  // the target may be this buffer
  if (keep.size() > 2147483647ull) return false;
  std::u16string text;
  bool ok = codepage_to_utf16(code_page, reinterpret_cast<const char*>(keep.cdata()), keep.size(), text);
  target.resize(0);
  if (!ok) return false;
  if (!text.empty()) {
    unsigned char* p = target.resize(text.size() * 2, 0);
    for (size_t i = 0; i < text.size(); ++i) {
      p[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
      p[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
  }
  return true;
}

// The reverse of towcs, reading low byte first. An odd last byte is ignored, so 5 bytes give 2
// units.
bool xbuffer::tombs(xbuffer& target, int code_page) const {
  xbuffer keep(*this);
  if (keep.size() > 2147483647ull) return false;
  std::u16string units(keep.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(keep.cdata()[2 * i] | keep.cdata()[2 * i + 1] << 8);
  std::string text;
  bool ok = utf16_to_codepage(code_page, units.data(), units.size(), text);
  // Emptied only after the conversion, and `keep` still holds the source if the target is this
  // buffer.
  target.resize(0);
  if (!ok) return false;
  if (!text.empty()) std::memcpy(target.resize(text.size(), 0), text.data(), text.size());
  return true;
}

}  // namespace Kelo
