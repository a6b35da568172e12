#pragma once
// A stdio stream that reads either a local file or a whole http/https
// resource downloaded into memory; and the memory stream it uses, offered on
// its own for readers that take a FILE*.
#include <cstdint>
#include <cstdio>

#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Outcomes of a download, in the platform's numbering.
namespace hresult {
inline constexpr int32_t ok = 0;
inline constexpr int32_t access_denied = int32_t(0x80070005);
inline constexpr int32_t out_of_memory = int32_t(0x8007000E);
inline constexpr int32_t timeout = int32_t(0x800705B4);  // from the system error 1460
inline constexpr int32_t cannot_connect = int32_t(0x800C0004);
inline constexpr int32_t resource_not_found = int32_t(0x800C0005);
inline constexpr int32_t download_failure = int32_t(0x800C0008);
}  // namespace hresult

namespace intl {

// A read-only FILE over a memory block (the block must outlive the stream).
// Reads stop at the block's end with end of file; seeks outside the block fail.
class KELOBASE_API crt_stdio_stream {
 public:
  crt_stdio_stream() = default;
  // A copy is a second stream over the same block at the same position.
  crt_stdio_stream(const crt_stdio_stream& other);
  crt_stdio_stream& operator=(const crt_stdio_stream& other);
  ~crt_stdio_stream() { close(); }

  FILE* init(const void* buffer, size_t size);
  void clear_eof();
  FILE* stream() const { return m_fp; }
  void close();

 private:
  FILE* m_fp = nullptr;
  const void* m_data = nullptr;
  size_t m_size = 0;
};

}  // namespace intl

class KELOBASE_API http_stdio_file : public stdio_file {
 public:
  enum SCHEME { scheme_file = 0, scheme_url = 1 };

  http_stdio_file() = default;
  ~http_stdio_file() override;

  using stdio_file::open;
  // Names that begin with "http://" or "https://" (as written) are downloaded.
  bool open(const char16_t* name, const char16_t* mode) override;
  bool open(const char* name, const char* mode) override;
  bool close() override;
  bool seek(long offset, int origin) override;
  long getpos() const override;
  int64_t file_length() const override;

  SCHEME scheme() const { return m_scheme; }
  int32_t hr() const { return m_hr; }

 private:
  bool http_open(const char* url);
  bool memory_mode() const { return m_fp && m_fp == m_memory.stream(); }

  intl::crt_stdio_stream m_memory;
  xbuffer m_buffer;
  SCHEME m_scheme = scheme_file;
  int32_t m_hr = 0;
};

}  // namespace Kelo
