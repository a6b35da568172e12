/*
 * Implements the reference counting and interface lookup shared by the byte streams, and the reads
 * and writes of the file-backed and buffer-backed kinds. The base class refuses each data
 * operation, and the two derived classes override just Read and Write. Both report the bytes moved
 * through a count pointer, so a caller needs the count as well as the return code: a read at the
 * end of the data gives hr_ok with count 0.
 */
#include "kernel/foundation/kelo_stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace Kelo {

namespace {
// Upper bound for one fwrite call: 10,000,000 bytes go out as 4194304, 4194304 and 1611392.
constexpr unsigned long k_piece = 4194304;
}

long CKeloStreamBase::QueryInterface(stream_interface id, void** object) {
  if (!object) return hr_pointer;
  switch (id) {
    case stream_interface::unknown:
    case stream_interface::sequential_stream:
    case stream_interface::stream:
      *object = this;
      // The reference taken here belongs to the caller, who must Release it.
      AddRef();
      return hr_ok;
  }
  *object = nullptr;
  return hr_no_interface;
}

unsigned long CKeloStreamBase::AddRef() { return static_cast<unsigned long>(++m_refs); }

unsigned long CKeloStreamBase::Release() {
  long left = --m_refs;
  if (left == 0) {
    // The object must come from new. From here on no member may be touched, hence the local copy
    // of the count.
    delete this;
    return 0;
  }
  return static_cast<unsigned long>(left);
}

// These defaults leave the output parameters unwritten.
long CKeloStreamBase::Read(void*, unsigned long, unsigned long*) { return hr_not_implemented; }
long CKeloStreamBase::Write(const void*, unsigned long, unsigned long*) { return hr_not_implemented; }
long CKeloStreamBase::Seek(int64_t, int, uint64_t*) { return hr_not_implemented; }
long CKeloStreamBase::SetSize(uint64_t) { return hr_not_implemented; }
long CKeloStreamBase::CopyTo(CKeloStreamBase*, uint64_t, uint64_t*, uint64_t*) { return hr_not_implemented; }
long CKeloStreamBase::Commit(unsigned long) { return hr_not_implemented; }
long CKeloStreamBase::Revert() { return hr_not_implemented; }
long CKeloStreamBase::LockRegion(uint64_t, uint64_t, unsigned long) { return hr_not_implemented; }
long CKeloStreamBase::UnlockRegion(uint64_t, uint64_t, unsigned long) { return hr_not_implemented; }
long CKeloStreamBase::Stat(void*, unsigned long) { return hr_not_implemented; }
long CKeloStreamBase::Clone(CKeloStreamBase**) { return hr_not_implemented; }

long CKeloFileStream::size() const {
  if (!m_file.is_open()) return 0;
  int64_t length = m_file.file_length();
  // A length above INT32_MAX gives -1, just like a failed query.
  return length < 0 || length > INT32_MAX ? -1 : static_cast<long>(length);
}

long CKeloFileStream::Read(void* buffer, unsigned long count, unsigned long* count_read) {
  if (!buffer || !count_read) return hr_pointer;
  *count_read = 0;
  if (!m_file.is_open()) return hr_false;
  size_t got = std::fread(buffer, 1, count, m_file);
  *count_read = static_cast<unsigned long>(got);
  // An error after some bytes arrived still counts as success, so those bytes are not lost to the
  // caller.
  if (got > 0 || !std::ferror(m_file)) return hr_ok;
  return hr_false;
}

long CKeloFileStream::Write(const void* data, unsigned long count, unsigned long* count_written) {
  if (!data || !count_written) return hr_pointer;
  *count_written = 0;
  if (!m_file.is_open()) return hr_false;
  const auto* p = static_cast<const unsigned char*>(data);
  unsigned long done = 0;
  while (done < count) {
    unsigned long piece = std::min(count - done, k_piece);
    size_t n = std::fwrite(p + done, 1, piece, m_file);
    done += static_cast<unsigned long>(n);
    // A short write ends the loop, and the count still tells how much was accepted.
    if (n < piece) break;
  }
  *count_written = done;
  return done == count ? hr_ok : hr_false;
}

long CKeloBufferStream::Read(void* buffer, unsigned long count, unsigned long* count_read) {
  if (!buffer || !count_read) return hr_pointer;
  *count_read = 0;
  // Also keeps the unsigned subtraction below from wrapping if the buffer has shrunk under the
  // read position.
  if (m_position >= m_buffer.size()) return hr_ok;
  // With 10 bytes, position 8 and count 5, this gives 2.
  uint64_t n = std::min<uint64_t>(count, m_buffer.size() - m_position);
  std::memcpy(buffer, m_buffer.cdata() + m_position, n);
  m_position += n;
  *count_read = static_cast<unsigned long>(n);
  return hr_ok;
}

long CKeloBufferStream::Write(const void* data, unsigned long count, unsigned long* count_written) {
  if (!data || !count_written) return hr_pointer;
  try {
    m_buffer.append(data, count);
  } catch (const std::bad_alloc&) {
    *count_written = 0;
    return hr_out_of_memory;
  }
  *count_written = count;
  return hr_ok;
}

}  // namespace Kelo
