/*
 * Serves file bytes in two ways: block by block through one reused buffer, or straight from mapped
 * pages. In the reader, Open must succeed first; ReadBytes then copies from the buffer and refills
 * it whenever the position lies outside, while Read on top of it demands the full amount and words
 * the error. The buffered window is the m_count bytes that end at m_end_offset, and the state
 * flags say why reading stopped. In the mapping class, open keeps a descriptor from which map can
 * make one view after another, each replacing the last.
 */
#include "kernel/foundation/large_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"

namespace Kelo {

// ---- CHugeFileReader ----

bool CHugeFileReader::CBuffer::allocate(uint32_t size) {
  // A block of the same size is kept with its old contents, so reopening with an unchanged buffer
  // size costs no new mapping. Size 0 frees the block and reports failure.
  if (m_data && m_size == size) return true;
  deallocate();
  if (size == 0) return false;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    set_last_error_from_errno(errno);
    return false;
  }
  m_data = static_cast<unsigned char*>(p);
  m_size = size;
  return true;
}

void CHugeFileReader::CBuffer::deallocate() {
  if (m_data) ::munmap(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}

CHugeFileReader::~CHugeFileReader() { Close(); }

// The code is stored as given, even 0; the fallback only picks the message text when there is no
// code.
void CHugeFileReader::set_error(uint32_t code, uint32_t fallback) const {
  m_error = code;
  CKeloString text = KeloGetWin32ErrorMessage(code ? code : fallback);
  m_message.Format(u"%s\n%s", m_name.c_str(), text.GetString());
}

bool CHugeFileReader::Open(const pathname& path, uint32_t buffer_size) {
  Close();
  // Set after Close, which clears the name, and before the first check, so that each error message
  // below can name the file.
  m_name = path;
  // A power of two shares no bit with its predecessor: 8192 & 8191 is 0, while 12288 & 12287
  // leaves 8192 and is refused.
  if (buffer_size < 4096 || (buffer_size & (buffer_size - 1)) != 0) {
    set_error(win_error::invalid_parameter, 0);
    return false;
  }
  if (!m_buffer.allocate(buffer_size)) {
    set_error(get_last_error(), 0);
    return false;
  }
  std::string native = path.native();
  // Unbuffered where the file system supports it, else through the cache.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  if (fd < 0 && errno == EINVAL) fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_error(set_last_error_from_errno(errno), 0);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    set_error(S_ISDIR(st.st_mode) ? win_error::access_denied : set_last_error_from_errno(errno), 0);
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

// The buffer stays allocated for the next Open; only the destructor or another size releases it.
void CHugeFileReader::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_end_offset = m_position = 0;
  m_count = m_error = m_state = 0;
  m_name = pathname();
  m_message.Empty();
}

int64_t CHugeFileReader::GetFileSize() const {
  struct stat st;
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
  return st.st_size;
}

// Clearing the state lets reading resume after an error or the end of the file. The buffered bytes
// stay valid, so a move inside the window needs no new read.
void CHugeFileReader::SetOffset(int64_t offset) const {
  m_position = offset;
  m_state = 0;
}

// Returns the bytes copied, which may be fewer than asked for. Once an error or the end is
// recorded, further calls give 0 until SetOffset or a new Open clears the state.
int64_t CHugeFileReader::ReadBytes(void* destination, int64_t count) const {
  if ((m_state & (io_error | end_met)) || m_fd < 0 || count <= 0 || m_position < 0) return 0;
  unsigned char* out = static_cast<unsigned char*>(destination);
  int64_t copied = 0;
  const int64_t size = m_buffer.size();
  for (;;) {
    int64_t start = m_end_offset - m_count;
    if (m_position >= start && m_position < m_end_offset) {
      int64_t take = std::min(m_end_offset - m_position, count);
      std::memcpy(out, m_buffer + (m_position - start), size_t(take));
      out += take;
      copied += take;
      count -= take;
      m_position += take;
    }
    if (count == 0) break;
    // The last fill came back short, so the file ends where the buffer does and another read is
    // pointless.
    if (m_state & short_fill) {
      m_state |= end_met;
      break;
    }
    // Offset and length must both be multiples of the block for unbuffered reads. With a 4096-byte
    // buffer, position 5000 loads from 4096, and the next pass copies from buffer index 904.
    int64_t aligned = m_position - m_position % size;
    // The window is emptied before the read, so a failure cannot leave old offsets describing
    // overwritten bytes.
    m_end_offset = aligned;
    m_count = 0;
    ssize_t n;
    do n = ::pread(m_fd, m_buffer, size_t(size), aligned);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      m_state |= io_error;
      set_error(set_last_error_from_errno(errno), win_error::io_device);
      break;
    }
    m_end_offset += n;
    m_count = uint32_t(n);
    if (n < size) m_state |= short_fill;
    // Nothing at this offset: the file ends on a block boundary or the position lies beyond it.
    if (n == 0) {
      m_state |= end_met;
      break;
    }
  }
  return copied;
}

bool CHugeFileReader::Read(void* destination, size_t item_size, size_t item_count) const {
  if (item_size == 0 || item_count == 0) return true;
  // Dividing instead of multiplying keeps the check itself from overflowing; the product below
  // then fits into int64_t.
  if (item_size > size_t(INT64_MAX) / item_count) {
    set_error(win_error::invalid_parameter, win_error::io_device);
    return false;
  }
  int64_t want = int64_t(item_size * item_count);
  if (ReadBytes(destination, want) == want) return true;
  // A short read without an I/O error stores code 0 but still shows the device error text. Asking
  // for 80 bytes with 50 left ends here, with those 50 already copied.
  set_error((m_state & io_error) ? m_error : 0, win_error::io_device);
  return false;
}

// ---- mapf ----

bool mapf::open(const char* name, int, bool deferred) { return open_native(name ? name : "", deferred); }

bool mapf::open(const char16_t* name, int, bool deferred) {
  // The temporary native string lives until the call returns, so the pointer is valid throughout
  // open_native.
  return open_native(pathname(name).native().c_str(), deferred);
}

bool mapf::open_native(const char* name, bool deferred) {
  close();
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  m_fd = fd;
  // If mapping fails, the descriptor stays open, and a later map call can still ask for a smaller
  // window.
  return deferred || map(map_read);
}

bool mapf::map(map_mode mode, int64_t offset, int64_t length) {
  // Compares the length as requested, not m_length, which may have been cut at the end of the
  // file.
  if (m_data && mode == m_mode && offset == m_offset && length == m_requested) return true;
  // The old view goes before anything is checked, so pointers taken from base() are dead even when
  // this call fails.
  if (m_view) ::munmap(m_view, m_view_size);
  m_view = nullptr;
  m_view_size = 0;
  m_data = nullptr;
  m_length = m_offset = m_requested = 0;
  m_mode = 0;
  if (m_fd < 0) {
    set_last_error(win_error::invalid_handle);
    return false;
  }
  struct stat st;
  if (::fstat(m_fd, &st) != 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  const int64_t file_size = st.st_size;
  int64_t want = length;
  if (want == 0) {
    // Length 0 means the whole file, which is accepted only below 4 GiB; larger files need an
    // explicit length.
    if (file_size >= (int64_t(1) << 32)) {
      set_last_error(win_error::invalid_parameter);
      return false;
    }
    // An empty file counts as success without a view, so base() stays null and operator bool gives
    // false.
    if (file_size == 0) return true;
    want = file_size;
  }
  if (offset < 0 || want < 0 || offset >= file_size) {
    set_last_error(win_error::invalid_parameter);
    return false;
  }
  // Subtracting avoids overflow in offset + want. For a file of 100000 bytes, offset 70000 and
  // length 50000 give 30000.
  if (want > file_size - offset) want = file_size - offset;
  if (mode != map_read) {
    set_last_error(win_error::access_denied);  // the file is open for reading only
    return false;
  }
  const int64_t granularity = 65536;
  // mmap needs an offset on a page boundary, so the view starts at a multiple of 65536 and m_data
  // skips the lead. Offset 70000 with length 1000 maps 5464 bytes from 65536, and m_data points
  // 4464 bytes in.
  int64_t base = offset - offset % granularity;
  size_t span = size_t(want + (offset - base));
  void* view = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, m_fd, base);
  if (view == MAP_FAILED) {
    set_last_error_from_errno(errno);
    return false;
  }
  m_view = view;
  m_view_size = span;
  m_data = static_cast<const unsigned char*>(view) + (offset - base);
  m_length = want;
  m_mode = mode;
  m_offset = offset;
  m_requested = length;
  return true;
}

// The descriptor stays open, so map can be called again afterwards.
void mapf::unmap() {
  if (m_view) ::munmap(m_view, m_view_size);
  m_view = nullptr;
  m_view_size = 0;
  m_data = nullptr;
  m_length = m_offset = m_requested = 0;
  m_mode = 0;
}

void mapf::close() {
  unmap();
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

}  // namespace Kelo
