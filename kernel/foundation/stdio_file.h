#pragma once
// File streams over the runtime library's buffered streams: stdio_file owns
// one FILE*, stdio_file_ex remembers what went wrong for the user (Windows
// error code, raw text, message starting with the file name), gzip_file reads
// or writes a plain file or a gzip stream through one interface.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Sharing flags of the opens. Other processes are not bound by them on this
// platform; within cooperating openers a denying open takes a lock on the
// file, and a conflicting open fails with a sharing violation (32).
namespace share {
inline constexpr int deny_rw = 0x10;    // nobody else may open the file
inline constexpr int deny_wr = 0x20;    // others may read
inline constexpr int deny_rd = 0x30;
inline constexpr int deny_none = 0x40;  // no lock
inline constexpr int secure = 0x80;     // deny writing while reading, everything while writing
inline constexpr int default_secure = -1;  // stdio_file_ex::open: the secure sharing
}  // namespace share

class KELOBASE_API stdio_file {
 public:
  stdio_file() = default;
  stdio_file(const stdio_file&) = delete;
  stdio_file& operator=(const stdio_file&) = delete;
  stdio_file(stdio_file&& other) noexcept : m_fp(other.m_fp) { other.m_fp = nullptr; }
  stdio_file& operator=(stdio_file&& other) noexcept;
  virtual ~stdio_file();

  // Open flags and permissions are the platform's (O_* of <fcntl.h>, mode bits).
  virtual bool open(const pathname& path, const char16_t* mode, int oflag, int pmode, int shflag);
  virtual bool open(const char16_t* name, const char16_t* mode, int oflag, int pmode, int shflag);
  virtual bool open(const pathname& path, const char16_t* mode, int shflag);
  virtual bool open(const char16_t* name, const char16_t* mode, int shflag);
  virtual bool open(const pathname& path, const char16_t* mode);
  virtual bool open(const char16_t* name, const char16_t* mode);
  virtual bool open(const char* name, const char* mode);
  virtual bool close();
  virtual bool seek(long offset, int origin);
  virtual bool seek64(int64_t offset, int origin);
  virtual long getpos() const;
  virtual void rewind();
  virtual int64_t file_length() const;

  operator FILE*() const { return m_fp; }  // NOLINT
  FILE* operator->() const { return m_fp; }
  bool is_open() const { return m_fp != nullptr; }

 protected:
  FILE* m_fp = nullptr;
};

class KELOBASE_API stdio_file_ex : public stdio_file {
 public:
  stdio_file_ex() = default;
  stdio_file_ex(stdio_file_ex&& other) noexcept;
  stdio_file_ex& operator=(stdio_file_ex&& other) noexcept;
  ~stdio_file_ex() override;

  using stdio_file::open;
  bool close() override;
  bool seek(long offset, int origin) override;
  bool seek64(int64_t offset, int origin) override;
  // Opens for the user: on a sharing or lock violation with `ask` set, the
  // message-box handler offers to try again.
  virtual bool open(const pathname& path, const char16_t* mode, bool ask, int shflag);
  virtual bool open(const char16_t* name, const char16_t* mode, bool ask, int shflag);

  bool read(void* buffer, size_t item_size, size_t item_count);
  bool write(const void* data, size_t item_size, size_t item_count);
  size_t read_bytes(void* buffer, size_t length);
  int get();
  bool put(int byte);
  bool flush();
  int printf(const char* fmt, ...);
  int wprintf(const char16_t* fmt, ...);

  void set_filename(const pathname& path) { m_filename = path; }
  const pathname& get_filename() const { return m_filename; }
  const CKeloString& get_error_message() const { return m_message; }
  const CKeloString& get_raw_error_message() const { return m_raw; }
  uint32_t get_os_error() const { return m_os_error; }
  bool is_failed() const { return m_failed; }
  bool has_error_message() const { return !m_message.IsEmpty(); }
  void clear_error_message();
  void clear_failed() { m_failed = false; }
  int show_error_message(unsigned box_type) const;

  void set_error_message(const char16_t* text, uint32_t code);
  void set_win32_error(uint32_t code);
  void set_crt_error(int err, uint32_t dos_error);
  void set_crt_error(int err);
  void set_crt_error();
  void set_out_of_memory();
  void set_invalid_format();
  void set_read_error();
  void set_write_error();

 private:
  void record_stream_error();

  pathname m_filename;
  mutable CKeloString m_message;
  mutable CKeloString m_raw;
  uint32_t m_os_error = 0;
  bool m_failed = false;
};

class KELOBASE_API gzip_file {
 public:
  gzip_file() = default;
  gzip_file(const gzip_file&) = delete;
  gzip_file& operator=(const gzip_file&) = delete;
  ~gzip_file() { close(); }

  bool open(const pathname& path, const char16_t* mode, bool direct) { return open(path.c_str(), mode, direct); }
  bool open(const char16_t* name, const char16_t* mode, bool direct);
  bool open(const char* name, const char* mode, bool direct);
  bool close();
  // Reading a gzip stream stops with -1 where its data pass the archive limits
  // (last_archive_error() names the file).
  int read(void* buffer, uint32_t length) const;
  int write(const void* data, uint32_t length) const;
  bool seek(long offset, int origin) const;
  bool seek64(int64_t offset, int origin) const;
  bool is_direct() const;
  int64_t getpos() const;
  int64_t get_offset() const;
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  bool expansion_allowed() const;
  void* m_handle = nullptr;
  bool m_direct = false;
  std::string m_name;  // for messages
};

}  // namespace Kelo
