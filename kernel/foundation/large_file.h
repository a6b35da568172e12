#pragma once
// Fast read access to large files: CHugeFileReader streams a file of any size
// through one page-aligned buffer at 64-bit offsets, bypassing the system's
// file cache where the file system allows it; mapf maps a file, or a window
// of it, into memory for reading.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API CHugeFileReader {
 public:
  // One block of committed, page-aligned memory.
  class KELOBASE_API CBuffer {
   public:
    CBuffer() = default;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    ~CBuffer() { deallocate(); }
    bool allocate(uint32_t size);
    void deallocate();
    uint32_t size() const { return m_size; }
    operator unsigned char*() const { return m_data; }  // NOLINT

   private:
    unsigned char* m_data = nullptr;
    uint32_t m_size = 0;
  };

  enum : uint32_t { io_error = 1, end_met = 2, short_fill = 4 };

  CHugeFileReader() = default;
  CHugeFileReader(const CHugeFileReader&) = delete;
  CHugeFileReader& operator=(const CHugeFileReader&) = delete;
  ~CHugeFileReader();

  // The buffer size must be a power of two of at least 4096 bytes (the
  // alignment unbuffered reads need).
  bool Open(const pathname& path, uint32_t buffer_size);
  bool Open(const char16_t* name, uint32_t buffer_size) { return Open(pathname(name), buffer_size); }
  void Close();
  int64_t GetFileSize() const;
  void SetOffset(int64_t offset) const;
  int64_t ReadBytes(void* destination, int64_t count) const;
  bool Read(void* destination, size_t item_size, size_t item_count) const;
  const CKeloString& GetMessageW() const { return m_message; }
  void SetMessage(const char16_t* text) const { m_message = text; }
  void ClearMessage() { m_message.Empty(); }
  const pathname& GetFileName() const { return m_name; }
  explicit operator bool() const { return m_fd >= 0; }
  uint32_t GetLastError() const { return m_error; }
  uint32_t GetState() const { return m_state; }

 private:
  void set_error(uint32_t code, uint32_t fallback) const;

  CBuffer m_buffer;
  int m_fd = -1;
  mutable int64_t m_end_offset = 0;  // just past the buffered bytes
  mutable int64_t m_position = 0;
  mutable uint32_t m_count = 0;  // bytes in the buffer
  mutable uint32_t m_error = 0;
  mutable uint32_t m_state = 0;
  pathname m_name;
  mutable CKeloString m_message;
};

class KELOBASE_API mapf {
 public:
  // Files are opened for reading, so only read views can be mapped; another
  // mode fails with access denied (5).
  enum map_mode { map_read = 1, map_write = 2 };

  mapf() = default;
  mapf(const mapf&) = delete;
  mapf& operator=(const mapf&) = delete;
  ~mapf() { close(); }

  // Flags are accepted for the interface's sake and not used here. Unless
  // deferred, maps the whole file at once.
  bool open(const char* name, int flags = 0, bool deferred = false);
  bool open(const char16_t* name, int flags = 0, bool deferred = false);
  bool open(const pathname& path, int flags = 0, bool deferred = false) { return open(path.c_str(), flags, deferred); }
  bool map(map_mode mode, int64_t offset = 0, int64_t length = 0);
  void unmap();
  void close();

  const void* base() const { return m_data; }
  int64_t size() const { return m_length; }
  explicit operator bool() const { return m_data != nullptr; }

 private:
  bool open_native(const char* name, bool deferred);

  int m_fd = -1;
  int64_t m_length = 0;
  const unsigned char* m_data = nullptr;
  void* m_view = nullptr;
  size_t m_view_size = 0;
  int m_mode = 0;
  int64_t m_offset = 0;
  int64_t m_requested = 0;
};

}  // namespace Kelo
