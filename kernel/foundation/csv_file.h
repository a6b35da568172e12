#pragma once
// CSV records over the text files: the reader splits text into fields with
// quoting, the writer quotes a field when it must.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/foundation/text_file.h"

namespace Kelo {

class KELOBASE_API csv_file_reader {
 public:
  // A record longer than this (in UTF-16 units) is refused with an error
  // naming its line, so a file without line ends cannot exhaust memory.
  static constexpr int32_t default_max_record = text_file_reader::default_max_line;

  csv_file_reader() = default;
  explicit csv_file_reader(char16_t separator) : m_separator(separator) {}

  bool open(int code_page, const pathname& path, bool ask, int shflag);
  bool open(int code_page, const char16_t* name, bool ask, int shflag);
  void from_string(const char16_t* text);
  void from_string(const char16_t* text, int length);
  bool reset();
  // One record. False at the end of the input, or when the record is too
  // long (file().is_failed() then tells, with a message naming the line).
  bool get_fields(std::vector<CKeloString>& fields);
  bool set_separator(char16_t separator) {
    m_separator = separator;
    return true;
  }
  void set_max_record(int32_t units) { m_max_record = units > 0 ? units : default_max_record; }
  int32_t linenum() const { return m_line; }

  int64_t file_size() const { return m_reader.file_size(); }
  int64_t approximate_bytes() const { return m_reader.approximate_bytes(); }
  explicit operator bool() const { return bool(m_reader); }
  bool close() { return m_reader.close(); }
  int show_error_message(unsigned box_type) const { return m_reader.show_error_message(box_type); }
  stdio_file_ex& file() { return m_reader.file(); }
  const stdio_file_ex& file() const { return m_reader.file(); }

 private:
  // The line count and the too-long state start over with new input.
  void clear_record_state();

  text_file_reader m_reader;
  int32_t m_line = 0;
  char16_t m_separator = u',';
  int32_t m_max_record = default_max_record;
  bool m_too_long = false;
  std::u16string m_field;
};

class KELOBASE_API csv_file_writer {
 public:
  enum : int { sep_before = 1, sep_after = 2, line_end = 4, always_quote = 8 };

  csv_file_writer() = default;
  explicit csv_file_writer(char16_t separator) : m_separator(separator) {}

  bool open(int code_page, const pathname& path, bool ask, int shflag) {
    return m_writer.open(code_page, path, ask, shflag);
  }
  bool open(int code_page, const char16_t* name, bool ask, int shflag) {
    return m_writer.open(code_page, name, ask, shflag);
  }
  bool close() { return m_writer.close(); }
  explicit operator bool() const { return bool(m_writer); }
  int show_error_message(unsigned box_type) const { return m_writer.show_error_message(box_type); }
  stdio_file_ex& file() { return m_writer.file(); }
  const stdio_file_ex& file() const { return m_writer.file(); }

  bool set_separator(char16_t separator) {
    m_separator = separator;
    return true;
  }
  // One unit of a field built by hand: a double quote goes out twice.
  bool put(char16_t unit);
  bool put(const char16_t* text, bool quote);
  bool put(int flags, const char16_t* text);
  bool putraw(const char16_t* text) { return m_writer.put(text); }
  bool putraw(char16_t unit) { return m_writer.put(unit); }
  bool put_separator() { return m_writer.put(m_separator); }
  bool put_newline() { return m_writer.put(u'\n'); }
  bool format(const char16_t* fmt, ...);
  bool formatV(const char16_t* fmt, va_list args);
  bool format(int flags, const char16_t* fmt, ...);
  bool formatV(int flags, const char16_t* fmt, va_list args);
  bool is_escape_required(const char16_t* text) const;

 private:
  text_file_writer m_writer;
  char16_t m_separator = u',';
};

}  // namespace Kelo
