#pragma once
// Where the data-file readers take their bytes from: an open file, a gzip
// stream or bytes in memory (tests and fuzzing). Readers check every count
// against Size() before they allocate; a stream of unknown length reports -1
// and is read piece by piece instead.
#include <cstddef>
#include <cstdint>

#include "kernel/foundation/stdio_file.h"

class IVelByteSource {
 public:
  virtual ~IVelByteSource() = default;
  // The number of bytes read; fewer than asked at the end or on an error.
  virtual size_t Read(void* buffer, size_t size) = 0;
  virtual bool Seek(int64_t pos) = 0;
  virtual int64_t Pos() const = 0;
  // The whole length in bytes; -1 when it is not known in advance.
  virtual int64_t Size() const = 0;

  bool ReadAll(void* buffer, size_t size) { return Read(buffer, size) == size; }
  // Bytes from the position to the end; -1 when the length is unknown.
  int64_t Left() const {
    const int64_t size = Size();
    return size < 0 ? -1 : size - Pos();
  }
};

class CVelMemorySource : public IVelByteSource {
 public:
  CVelMemorySource(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
  size_t Read(void* buffer, size_t size) override;
  bool Seek(int64_t pos) override;
  int64_t Pos() const override { return int64_t(m_pos); }
  int64_t Size() const override { return int64_t(m_size); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// An open kernel file; its errors stay on the file (last-error text).
class CVelFileSource : public IVelByteSource {
 public:
  explicit CVelFileSource(Kelo::stdio_file_ex& file);
  size_t Read(void* buffer, size_t size) override;
  bool Seek(int64_t pos) override;
  int64_t Pos() const override { return m_pos; }
  int64_t Size() const override { return m_size; }

 private:
  Kelo::stdio_file_ex& m_file;
  int64_t m_size;
  int64_t m_pos = 0;
};

// An open gzip stream: its unpacked length is not known.
class CVelGzipSource : public IVelByteSource {
 public:
  explicit CVelGzipSource(Kelo::gzip_file& file) : m_file(file) {}
  size_t Read(void* buffer, size_t size) override;
  bool Seek(int64_t pos) override;
  int64_t Pos() const override { return m_pos; }
  int64_t Size() const override { return -1; }

 private:
  Kelo::gzip_file& m_file;
  int64_t m_pos = 0;
};
