#pragma once
// Sequential byte streams over a file or a byte buffer, for the XML reader
// and writer and the KML layer. Reference-counted like the system's other
// shared objects: a new stream starts at count 0 and its creator takes the
// first reference. Only reading and writing are supported; every other
// operation answers hr_not_implemented.
#include <atomic>
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

inline constexpr long hr_ok = 0;
inline constexpr long hr_false = 1;
inline constexpr long hr_not_implemented = static_cast<long>(0x80004001u);
inline constexpr long hr_no_interface = static_cast<long>(0x80004002u);
inline constexpr long hr_pointer = static_cast<long>(0x80004003u);

// The interfaces a stream answers to; any other value is refused.
enum class stream_interface : int { unknown = 0, sequential_stream = 1, stream = 2 };

class KELOBASE_API CKeloStreamBase {
 public:
  CKeloStreamBase(const CKeloStreamBase&) = delete;
  CKeloStreamBase& operator=(const CKeloStreamBase&) = delete;

  virtual long QueryInterface(stream_interface id, void** object);
  virtual unsigned long AddRef();
  virtual unsigned long Release();
  virtual long Read(void* buffer, unsigned long count, unsigned long* count_read);
  virtual long Write(const void* data, unsigned long count, unsigned long* count_written);
  virtual long Seek(int64_t move, int origin, uint64_t* new_position);
  virtual long SetSize(uint64_t size);
  virtual long CopyTo(CKeloStreamBase* target, uint64_t count, uint64_t* count_read, uint64_t* count_written);
  virtual long Commit(unsigned long flags);
  virtual long Revert();
  virtual long LockRegion(uint64_t offset, uint64_t count, unsigned long lock_type);
  virtual long UnlockRegion(uint64_t offset, uint64_t count, unsigned long lock_type);
  virtual long Stat(void* stat, unsigned long flags);
  virtual long Clone(CKeloStreamBase** stream);
  virtual ~CKeloStreamBase() = default;

 protected:
  CKeloStreamBase() = default;

 private:
  std::atomic<long> m_refs{0};
};

class KELOBASE_API CKeloFileStream : public CKeloStreamBase {
 public:
  CKeloFileStream() = default;
  ~CKeloFileStream() override { m_file.close(); }

  bool open(const char16_t* name, const char16_t* mode) { return m_file.open(name, mode); }
  bool open(const pathname& path, const char16_t* mode) { return m_file.open(path, mode); }
  bool close() { return m_file.close(); }
  // The open file's length (the runtime library's 32-bit form), 0 when closed.
  long size() const;

  long Read(void* buffer, unsigned long count, unsigned long* count_read) override;
  long Write(const void* data, unsigned long count, unsigned long* count_written) override;

 private:
  stdio_file m_file;
};

// Reads from a read position and appends at the end, whatever that position.
// The buffer must outlive the stream.
class KELOBASE_API CKeloBufferStream : public CKeloStreamBase {
 public:
  explicit CKeloBufferStream(xbuffer& buffer) : m_buffer(buffer) {}
  uint64_t size() const { return m_buffer.size(); }

  long Read(void* buffer, unsigned long count, unsigned long* count_read) override;
  long Write(const void* data, unsigned long count, unsigned long* count_written) override;

 private:
  xbuffer& m_buffer;
  uint64_t m_position = 0;
};

}  // namespace Kelo
