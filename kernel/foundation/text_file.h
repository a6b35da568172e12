#pragma once
// Text files of any code page read and written as UTF-16 text. The reader
// turns line ends into single line feeds and hands out units, lines and
// blank-separated tokens; the writer turns each line feed into CR LF.
//
// Code pages: Windows numbers (through iconv; 0 is the content code page),
// 65001 UTF-8 (a mark is written), 100004 UTF-8 without mark, 100000/100002
// UTF-16LE with/without mark, 100001/100003 UTF-16BE with/without mark, and
// -2 (reader only) for detection of the UTF-8 mark, else code page 0.
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

namespace code_page {
inline constexpr int ansi = 0;
inline constexpr int utf8 = 65001;
inline constexpr int utf8_nomark = 100004;
inline constexpr int utf16le = 100000;
inline constexpr int utf16le_nomark = 100002;
inline constexpr int utf16be = 100001;
inline constexpr int utf16be_nomark = 100003;
inline constexpr int detect = -2;
}  // namespace code_page

// What code page 0 (and 1, 3) means for file content: a process-wide
// setting, 932 by default, the code page of the data this system serves.
class codepage_decoder;

KELOBASE_API int get_content_code_page() noexcept;
KELOBASE_API void set_content_code_page(int code_page) noexcept;
// The code page of text from outside that declares none (KML, Shapefile
// tables without ".cpg", mark lists): the legacy code page of the interface
// language, whatever the system's locale; 932 until a language is chosen.
// The program's own files keep the content code page.
KELOBASE_API int get_legacy_text_code_page() noexcept;
KELOBASE_API void set_legacy_text_code_page(int code_page) noexcept;

class KELOBASE_API text_file_reader {
 public:
  static constexpr char16_t end_of_text = 0xFFFF;
  static constexpr size_t buffer_units = 4096;
  // A line (or token) longer than this (in UTF-16 units) is refused with an
  // error naming its line, so a file without line ends cannot exhaust memory.
  static constexpr int32_t default_max_line = 16 * 1024 * 1024;

  text_file_reader();
  text_file_reader(const text_file_reader&) = delete;
  text_file_reader& operator=(const text_file_reader&) = delete;
  text_file_reader(text_file_reader&& other) noexcept;
  text_file_reader& operator=(text_file_reader&& other) noexcept;
  ~text_file_reader();

  bool open(int code_page, const pathname& path, bool ask, int shflag);
  bool open(int code_page, const char16_t* name, bool ask, int shflag);
  void from_string(const char16_t* text);
  void from_string(const char16_t* text, int length);
  bool rewind();

  char16_t get() {
    if (m_pos == m_end && !fill()) return end_of_text;
    return m_buf[m_pos++];
  }
  bool unget(char16_t unit);
  // The buffered units not yet read, refilling when there are none (0 at the
  // end); consume(n) takes n of them as read. For callers that scan runs.
  size_t buffered(const char16_t*& units) {
    if (m_pos == m_end && !fill()) return 0;
    units = m_buf + m_pos;
    return m_end - m_pos;
  }
  void consume(size_t n) { m_pos += n; }
  // False at the end of the input, or for a line over the limit (the line is
  // then empty and file().is_failed() tells, with a message naming the line).
  bool read_line(CKeloString& line);
  bool read_token(CKeloString& token, bool keep_delimiter);
  void set_max_line(int32_t units) { m_max_line = units > 0 ? units : default_max_line; }
  int32_t max_line() const { return m_max_line; }

  int64_t approximate_bytes() const { return m_bytes; }
  int64_t file_size() const;  // -1 for a string source
  explicit operator bool() const { return m_file.is_open() || (m_flags & from_text) != 0; }
  bool close();
  int show_error_message(unsigned box_type) const { return m_file.show_error_message(box_type); }
  stdio_file_ex& file() { return m_file; }
  const stdio_file_ex& file() const { return m_file; }
  int code_page() const { return m_cp; }

 private:
  enum class source : uint8_t { none, utf16le, utf16be, utf8, multibyte, text };
  static constexpr uint8_t held_cr = 1, held_lead = 2, drop_mark = 4, from_text = 8;

  bool fill();
  size_t fill_utf16(bool swap);
  size_t fill_utf8();
  size_t fill_multibyte();
  size_t fill_text();
  bool choose_source();
  bool refuse_long_line(CKeloString& text);
  void reset_state();
  int next_byte();

  stdio_file_ex m_file;
  int m_cp = 0;
  source m_source = source::none;
  char16_t m_buf[1 + buffer_units];
  size_t m_begin = 1, m_pos = 1, m_end = 1;
  int64_t m_bytes = 0;
  int32_t m_max_line = default_max_line;
  int32_t m_lines_read = 0;  // lines handed out by read_line, for messages
  uint8_t m_flags = 0;
  bool m_ended = false;
  // Bytes read but not yet decoded (UTF-8); the held-back lead byte of a
  // multi-byte code page.
  std::unique_ptr<unsigned char[]> m_raw;
  size_t m_raw_pos = 0, m_raw_len = 0;
  unsigned char m_held_byte = 0;
  int m_mb_cp = 0;  // the multi-byte code page resolved
  std::unique_ptr<codepage_decoder> m_decoder;
  std::unique_ptr<char16_t[]> m_wide;  // converted units not yet handed out
  size_t m_wide_pos = 0, m_wide_len = 0;
  const char16_t* m_text_begin = nullptr;
  const char16_t* m_text_end = nullptr;
  const char16_t* m_text_next = nullptr;
};

class KELOBASE_API text_file_writer {
 public:
  static constexpr size_t buffer_units = 4096;

  text_file_writer();
  text_file_writer(const text_file_writer&) = delete;
  text_file_writer& operator=(const text_file_writer&) = delete;
  ~text_file_writer();

  bool open(int code_page, const pathname& path, bool ask, int shflag);
  bool open(int code_page, const char16_t* name, bool ask, int shflag);
  bool put(char16_t unit) {
    if (unit == u'\n') return put_line_end();
    if (m_pos >= buffer_units && !flush()) return false;
    m_buf[m_pos++] = unit;
    return true;
  }
  bool put(const char16_t* text);
  bool put(const char16_t* text, size_t length);
  bool format(const char16_t* fmt, ...);
  bool formatV(const char16_t* fmt, va_list args);
  bool flush() { return flush_buffer(false); }
  bool close();

  explicit operator bool() const { return m_file.is_open(); }
  int show_error_message(unsigned box_type) const { return m_file.show_error_message(box_type); }
  stdio_file_ex& file() { return m_file; }
  const stdio_file_ex& file() const { return m_file; }

 private:
  enum class target : uint8_t { none, utf16le, utf16be, utf8, multibyte };
  bool put_line_end();
  bool flush_buffer(bool final);

  stdio_file_ex m_file;
  int m_cp = 0;
  target m_target = target::none;
  char16_t m_buf[buffer_units + 2];  // room for a CR LF at the limit
  size_t m_pos = 0;
  bool m_mark_pending = false;
  int m_mb_cp = 0;
  std::string m_bytes;
};

}  // namespace Kelo
