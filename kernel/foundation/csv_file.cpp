/*
 * Reads and writes separated records on top of the text file classes. get_fields makes one pass
 * over the reader's buffer, copying plain runs whole, handling quotes, blanks, separators and line
 * ends singly, and collecting each field in m_field. The line count and the too-long state last
 * across calls: after a record that is too long, reads fail until new input is opened or the
 * reader is reset. On the writing side, the put and format variants for text lead to one routine
 * that decides on quoting.
 */
#include "kernel/foundation/csv_file.h"

#include "kernel/foundation/last_error.h"

namespace Kelo {

// ---- csv_file_reader --------------------------------------------------------------------

void csv_file_reader::clear_record_state() {
  m_line = 0;
  m_too_long = false;
}

bool csv_file_reader::open(int code_page, const pathname& path, bool ask, int shflag) {
  clear_record_state();
  return m_reader.open(code_page, path, ask, shflag);
}

bool csv_file_reader::open(int code_page, const char16_t* name, bool ask, int shflag) {
  return open(code_page, pathname(name), ask, shflag);
}

void csv_file_reader::from_string(const char16_t* text) {
  clear_record_state();
  m_reader.from_string(text);
}

void csv_file_reader::from_string(const char16_t* text, int length) {
  clear_record_state();
  m_reader.from_string(text, length);
}

bool csv_file_reader::reset() {
  clear_record_state();
  return m_reader.rewind();
}

bool csv_file_reader::get_fields(std::vector<CKeloString>& fields) {
  if (!m_reader || m_too_long) {
    fields.clear();
    return false;
  }
  // Fields are assigned in place so their buffers are reused from record to
  // record; the vector is cut to this record's count at the end.
  size_t count = 0;
  constexpr size_t no_blank = size_t(-1);
  m_field.clear();
  size_t blank_at = no_blank;  // start of the trailing run of stored blanks
  // Quotes seen in the current field; an odd count means the position is inside a quoted part.
  unsigned quotes = 0;
  char16_t prev = 0;
  int64_t units = 0;
  bool ended = false;
  const char16_t sep = m_separator;
  auto finish_field = [&] {
    // Cuts trailing blanks: "ab" followed by two blanks has blank_at 2 and is stored as "ab".
    if (blank_at != no_blank) m_field.resize(blank_at);
    if (count < fields.size()) fields[count].SetString(m_field.data(), int(m_field.size()));
    else fields.emplace_back(m_field.data(), int(m_field.size()));
    ++count;
    m_field.clear();
    blank_at = no_blank;
  };
  auto too_long = [&] {
    m_too_long = true;
    CKeloString text;
    text.Format(u"line %d: a CSV record longer than %d characters", m_line + 1, m_max_record);
    m_reader.file().set_error_message(text.GetString(), win_error::invalid_data);
    fields.clear();
    return false;
  };
  for (;;) {
    // A run of units without meaning is stored in one step.
    const char16_t* run;
    size_t avail = m_reader.buffered(run);
    if (avail == 0) {
      ended = true;
      break;
    }
    size_t i = 0;
    if (quotes & 1) {
      while (i < avail && run[i] != u'"' && run[i] != u'\n') ++i;
    } else {
      while (i < avail) {
        char16_t c = run[i];
        if (c == u'"' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == sep) break;
        ++i;
      }
    }
    if (i > 0) {
      units += int64_t(i);
      // Checked before the append, so m_field cannot grow past the limit.
      if (units > m_max_record) return too_long();
      m_field.append(run, i);
      prev = run[i - 1];
      blank_at = no_blank;
      m_reader.consume(i);
      if (i == avail) continue;
    }
    char16_t c = m_reader.get();
    if (++units > m_max_record) return too_long();
    if (c == u'"') {
      ++quotes;
      // In "a""b" the third quote follows another and makes the count odd, so one quote is stored
      // and the quoted part goes on. In "" the second quote makes the count even, so nothing is
      // stored.
      if (prev == u'"' && (quotes & 1)) m_field.push_back(c);
      blank_at = no_blank;
    } else if (quotes & 1) {
      m_field.push_back(c);
      if (c == u'\n') ++m_line;
    } else if (c == u' ' || (c == u'\t' && sep != u'\t')) {
      // Blanks before a field's first stored unit are dropped. Later ones are stored, since text
      // may still follow, and blank_at remembers where to cut if none does.
      if (!m_field.empty()) {
        if (blank_at == no_blank) blank_at = m_field.size();
        m_field.push_back(c);
      }
    } else if (c == u'\r') {
      blank_at = no_blank;
    } else if (c == u'\n') {
      ++m_line;
      break;
    } else if (c == sep) {
      finish_field();
      quotes = 0;
    } else {
      m_field.push_back(c);
      blank_at = no_blank;
    }
    prev = c;
  }
  if (ended && units > 0) ++m_line;
  // After a separator the last field exists even when empty, so "a," gives two fields. A blank
  // line gives none, yet still returns true because the input has not ended.
  if (count > 0 || !m_field.empty()) finish_field();
  fields.resize(count);
  return !(ended && count == 0);
}

// ---- csv_file_writer --------------------------------------------------------------------

bool csv_file_writer::is_escape_required(const char16_t* text) const {
  // Leading and trailing blanks do not call for quotes, so a field that must keep them through
  // get_fields needs always_quote.
  for (const char16_t* p = text; p && *p; ++p)
    if (*p == u'"' || *p == m_separator || *p == u'\n') return true;
  return false;
}

bool csv_file_writer::put(char16_t unit) {
  if (unit == u'"' && !m_writer.put(unit)) return false;
  return m_writer.put(unit);
}

// Null or empty text writes nothing unless quote is set, when it writes two quotes. Text that
// needs escaping is quoted in either case: a"b goes out as "a""b".
bool csv_file_writer::put(const char16_t* text, bool quote) {
  if (!quote) {
    if (!text || !*text) return true;
    if (!is_escape_required(text)) return m_writer.put(text);
  }
  if (!m_writer.put(u'"')) return false;
  for (const char16_t* p = text; p && *p; ++p)
    if (!put(*p)) return false;
  return m_writer.put(u'"');
}

bool csv_file_writer::put(int flags, const char16_t* text) {
  if ((flags & sep_before) && !put_separator()) return false;
  if (!put(text, (flags & always_quote) != 0)) return false;
  if ((flags & sep_after) && !put_separator()) return false;
  if ((flags & line_end) && !put_newline()) return false;
  return true;
}

bool csv_file_writer::format(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  bool ok = formatV(fmt, args);
  va_end(args);
  return ok;
}

bool csv_file_writer::formatV(const char16_t* fmt, va_list args) {
  CKeloString text;
  text.FormatV(fmt, args);
  // The finished text is one field: "%d,%d" with 1 and 2 goes out as "1,2" in quotes when the
  // separator is a comma.
  return put(text.GetString(), false);
}

bool csv_file_writer::format(int flags, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  bool ok = formatV(flags, fmt, args);
  va_end(args);
  return ok;
}

bool csv_file_writer::formatV(int flags, const char16_t* fmt, va_list args) {
  CKeloString text;
  text.FormatV(fmt, args);
  return put(flags, text.GetString());
}

}  // namespace Kelo
