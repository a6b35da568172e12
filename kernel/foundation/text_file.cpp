/*
 * Reads and writes text files as UTF-16 units behind a fixed buffer. On the reading side, fill()
 * asks the fill_* method of the current source for raw units, then normalizes line ends in place,
 * so get, read_line and read_token see one line feed per line whatever the encoding. On the
 * writing side, units gather in the buffer until flush_buffer encodes them for the target and
 * hands the bytes to the file. Code pages outside the Unicode cases are resolved once, at open,
 * through a process-wide setting. A writer has to be closed for its last units to reach the file.
 */
#include "kernel/foundation/text_file.h"

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/text_codepage.h"

namespace Kelo {
namespace {

// How much next_byte reads at a time. It fills the front of m_raw, which is allocated with
// multibyte_block bytes, so this must not grow past that size.
constexpr size_t raw_size = 4096;
// Bytes per multi-byte read and also the number of units in m_wide. Decoding relies on a byte
// yielding at most one unit.
constexpr size_t multibyte_block = 65536;

bool is_ascii_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Plain numbers that guard no other data, so relaxed loads and stores are enough.
std::atomic<int> g_content_code_page{932};
std::atomic<int> g_legacy_text_code_page{932};

// Runs when a file is opened, so a later change of the setting does not affect files already open.
int resolve(int code_page) {
  return (code_page == 0 || code_page == 1 || code_page == 3) ? get_content_code_page() : code_page;
}

// Whether the conversion layer knows the code page.
bool convertible(int code_page) {
  // Converts zero bytes, so the answer depends on the code page and not on any text.
  std::u16string probe;
  return codepage_to_utf16(code_page, "", 0, probe);
}

}  // namespace

int get_content_code_page() noexcept { return g_content_code_page.load(std::memory_order_relaxed); }
void set_content_code_page(int code_page) noexcept {
  g_content_code_page.store(code_page, std::memory_order_relaxed);
}
int get_legacy_text_code_page() noexcept { return g_legacy_text_code_page.load(std::memory_order_relaxed); }
void set_legacy_text_code_page(int code_page) noexcept {
  g_legacy_text_code_page.store(code_page, std::memory_order_relaxed);
}

// ---- text_file_reader -------------------------------------------------------------------

text_file_reader::text_file_reader() = default;
// Defined here because the header only forward-declares codepage_decoder, and unique_ptr needs the
// complete type to delete it.
text_file_reader::~text_file_reader() = default;

// Positions are indexes into m_buf rather than pointers, so they stay valid once the array is
// copied. A string source keeps pointing at the caller's text.
text_file_reader::text_file_reader(text_file_reader&& other) noexcept
    : m_file(std::move(other.m_file)),
      m_cp(other.m_cp),
      m_source(other.m_source),
      m_begin(other.m_begin),
      m_pos(other.m_pos),
      m_end(other.m_end),
      m_bytes(other.m_bytes),
      m_max_line(other.m_max_line),
      m_lines_read(other.m_lines_read),
      m_flags(other.m_flags),
      m_ended(other.m_ended),
      m_raw(std::move(other.m_raw)),
      m_raw_pos(other.m_raw_pos),
      m_raw_len(other.m_raw_len),
      m_held_byte(other.m_held_byte),
      m_mb_cp(other.m_mb_cp),
      m_decoder(std::move(other.m_decoder)),
      m_wide(std::move(other.m_wide)),
      m_wide_pos(other.m_wide_pos),
      m_wide_len(other.m_wide_len),
      m_text_begin(other.m_text_begin),
      m_text_end(other.m_text_end),
      m_text_next(other.m_text_next) {
  std::memcpy(m_buf, other.m_buf, sizeof m_buf);
  // Leaves the moved-from reader empty: equal positions force a fill(), and a source of none makes
  // that fill report the end.
  other.m_source = source::none;
  other.m_flags = 0;
  other.m_begin = other.m_pos = other.m_end = 1;
  other.m_raw_pos = other.m_raw_len = 0;
}

// Destroys this object and builds it again in place. That works because the move constructor is
// noexcept; a throw in between would leave a destroyed object behind.
text_file_reader& text_file_reader::operator=(text_file_reader&& other) noexcept {
  if (this != &other) {
    this->~text_file_reader();
    new (this) text_file_reader(std::move(other));
  }
  return *this;
}

// Maps m_cp to a source and, for multi-byte pages, prepares the decoder and its output block.
// False means the decoder rejected the page; the callers then set the source back to none.
bool text_file_reader::choose_source() {
  switch (m_cp) {
    case code_page::utf16le:
    case code_page::utf16le_nomark:
    case 1200:
      m_source = source::utf16le;
      return true;
    case code_page::utf16be:
    case code_page::utf16be_nomark:
    case 1201:
      m_source = source::utf16be;
      return true;
    case code_page::utf8:
    case code_page::utf8_nomark:
      m_source = source::utf8;
      return true;
    default:
      m_mb_cp = resolve(m_cp);
      m_source = source::multibyte;
      m_decoder = std::make_unique<codepage_decoder>(m_mb_cp);
      if (!m_wide) m_wide = std::make_unique<char16_t[]>(multibyte_block);
      return m_decoder->valid();
  }
}

// Puts the reading state at the start of the input. m_source must be set before, since it decides
// whether a leading U+FEFF is dropped; of the old flags just from_text survives.
void text_file_reader::reset_state() {
  bool unicode = m_source == source::utf16le || m_source == source::utf16be || m_source == source::utf8 ||
                 m_source == source::text;
  m_flags = uint8_t((m_flags & from_text) | (unicode ? drop_mark : 0));
  m_begin = m_pos = m_end = 1;
  m_bytes = 0;
  m_lines_read = 0;
  m_ended = false;
  m_raw_pos = m_raw_len = 0;
  m_held_byte = 0;
  m_wide_pos = m_wide_len = 0;
  m_text_next = m_text_begin;
}

bool text_file_reader::open(int code_page, const char16_t* name, bool ask, int shflag) {
  return open(code_page, pathname(name), ask, shflag);
}

// Checks the code page before touching the file, except for detection, where the page is known
// once the first bytes are read. On failure the reader has no source and m_file holds the error.
bool text_file_reader::open(int cp, const pathname& path, bool ask, int shflag) {
  close();
  m_flags = 0;
  m_text_begin = m_text_end = m_text_next = nullptr;
  m_cp = cp;
  if (cp != code_page::detect && !choose_source()) {
    // The file was not opened, so its name is set by hand for the error message.
    m_file.set_filename(path);
    m_file.set_win32_error(win_error::invalid_parameter);  // a code page this system cannot convert
    m_source = source::none;
    return false;
  }
  if (!m_file.open(path, u"rb", ask, shflag)) return false;
  if (cp == code_page::detect) {
    unsigned char head[3];
    size_t n = m_file.read_bytes(head, 3);
    m_cp = (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ? code_page::utf8 : code_page::ansi;
    // The probe consumed up to three bytes. Reading starts over so that they are decoded as well;
    // a UTF-8 mark is then removed by the drop_mark step in fill().
    m_file.stdio_file::rewind();
    if (!choose_source()) {
      m_file.set_win32_error(win_error::invalid_parameter);
      m_file.close();
      m_source = source::none;
      return false;
    }
  }
  if (!m_raw) m_raw = std::make_unique<unsigned char[]>(multibyte_block);
  reset_state();
  return true;
}

void text_file_reader::from_string(const char16_t* text) {
  from_string(text, text ? int(std::char_traits<char16_t>::length(text)) : 0);
}

// Keeps pointers into the caller's text without copying it, so the text must outlive the reading.
// Null, or a length of zero or less, gives an empty input.
void text_file_reader::from_string(const char16_t* text, int length) {
  // Has to come before the assignments below, because close() clears the source, the flags and the
  // text pointers.
  close();
  m_cp = code_page::utf16le_nomark;
  m_source = source::text;
  m_flags = from_text;
  m_text_begin = text ? text : u"";
  m_text_end = m_text_begin + (text && length > 0 ? length : 0);
  reset_state();
}

// A code page found by detection is kept, not probed again. reset_state arms drop_mark once more,
// as the mark is about to be read a second time.
bool text_file_reader::rewind() {
  if (m_source == source::text) {
    reset_state();
    return true;
  }
  if (!m_file.is_open()) return false;
  m_file.stdio_file::rewind();
  reset_state();
  return true;
}

bool text_file_reader::close() {
  bool ok = true;
  if (m_file.is_open()) ok = m_file.close();
  m_source = source::none;
  m_flags = 0;
  m_begin = m_pos = m_end = 1;
  m_ended = false;
  m_text_begin = m_text_end = m_text_next = nullptr;
  return ok;
}

int64_t text_file_reader::file_size() const {
  if (!m_file.is_open()) return -1;
  return m_file.file_length();
}

// Steps back over the unit last taken; the argument is not stored. Fails when nothing has been
// taken since the last fill, so one step back is certain only right after a successful get().
bool text_file_reader::unget(char16_t) {
  if (m_pos <= m_begin) return false;
  --m_pos;
  return true;
}

size_t text_file_reader::fill_utf16(bool swap) {
  unsigned char bytes[buffer_units * 2];
  size_t n = m_file.read_bytes(bytes, sizeof bytes);
  m_bytes += int64_t(n);
  size_t units = n / 2;  // an odd last byte is lost
  char16_t* out = m_buf + 1;
  for (size_t i = 0; i < units; ++i) {
    unsigned lo = bytes[2 * i], hi = bytes[2 * i + 1];
    // The bytes 30 42 give 0x3042 with swap and 0x4230 without.
    out[i] = swap ? char16_t((lo << 8) | hi) : char16_t((hi << 8) | lo);
  }
  return units;
}

// The next byte of the file, or -1 at its end.
int text_file_reader::next_byte() {
  if (m_raw_pos == m_raw_len) {
    m_raw_pos = 0;
    m_raw_len = m_file.read_bytes(m_raw.get(), raw_size);
    if (m_raw_len == 0) return -1;
  }
  ++m_bytes;
  return m_raw[m_raw_pos++];
}

// Decodes until the buffer is nearly full or the file ends. Malformed input becomes '?' and
// decoding goes on, so bad bytes do not stop the reading.
size_t text_file_reader::fill_utf8() {
  // Lowest value that needs a sequence of the given length in bytes. C0 80 has extra 1 and value
  // 0, below smallest[2] = 0x80, so it is refused.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  char16_t* out = m_buf + 1;
  size_t n = 0;
  // One slot stays free because a single character may need two units.
  while (n < buffer_units - 1) {
    // Plain ASCII straight from the byte buffer.
    if (m_raw_pos < m_raw_len) {
      size_t run = std::min(m_raw_len - m_raw_pos, buffer_units - 1 - n);
      const unsigned char* p = m_raw.get() + m_raw_pos;
      size_t i = 0;
      while (i < run && p[i] < 0x80) {
        out[n + i] = p[i];
        ++i;
      }
      n += i;
      m_raw_pos += i;
      m_bytes += int64_t(i);
      // Either the raw bytes or the room ran out; the loop condition tells which. Otherwise a byte
      // of 0x80 or more is waiting and is decoded below.
      if (i == run) continue;
    }
    int b = next_byte();
    if (b < 0) break;
    if (b < 0x80) {
      out[n++] = char16_t(b);
      continue;
    }
    int extra;
    char32_t value;
    if (b >= 0xC0 && b <= 0xDF) extra = 1, value = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) extra = 2, value = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF7) extra = 3, value = b & 0x07;
    else if (b >= 0xF8 && b <= 0xFB) extra = 4, value = b & 0x03;
    else if (b >= 0xFC && b <= 0xFD) extra = 5, value = b & 0x01;
    else {
      out[n++] = u'?';  // a continuation byte, FE or FF where a character should start
      continue;
    }
    bool broken = false;
    for (int k = 0; k < extra; ++k) {
      int c = next_byte();
      if (c < 0x80 || c > 0xBF) {  // end of file, or not a continuation byte (consumed with the lead)
        broken = true;
        break;
      }
      value = (value << 6) | char32_t(c & 0x3F);
    }
    if (broken || value < smallest[extra + 1]) {  // overlong forms are refused
      out[n++] = u'?';
    } else if (value <= 0xFFFF) {
      out[n++] = char16_t(value);
    } else if (value <= 0x10FFFF) {
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      value -= 0x10000;
      out[n++] = char16_t(0xD800 + (value >> 10));
      out[n++] = char16_t(0xDC00 + (value & 0x3FF));
    } else {
      out[n++] = u'?';
    }
  }
  return n;
}

size_t text_file_reader::fill_multibyte() {
  // Bytes are read and converted a large block at a time (each conversion
  // call has a fixed cost) and handed out a buffer at a time.
  while (m_wide_pos == m_wide_len) {
    m_wide_pos = m_wide_len = 0;
    unsigned char* chunk = m_raw.get();
    size_t kept = (m_flags & held_lead) ? 1 : 0;  // a lead byte held back goes in front
    if (kept) chunk[0] = m_held_byte;
    m_flags &= uint8_t(~held_lead);
    size_t got = m_file.read_bytes(chunk + kept, multibyte_block - kept);
    m_bytes += int64_t(got);
    size_t n = kept + got;
    if (n == 0) return 0;
    // A block ending in an odd run of lead bytes ends in half a character.
    if (n > 1 && got > 0) {
      // Trail bytes can fall in the lead range too, so the last byte alone does not tell. Two such
      // bytes at the end form a whole character, while one or three leave a lead without its
      // trail.
      size_t run = 0;
      while (run < n && is_dbcs_lead_byte(m_mb_cp, chunk[n - 1 - run])) ++run;
      if (run % 2 == 1) {
        m_held_byte = chunk[--n];
        m_flags |= held_lead;
      }
    }
    m_wide_len = m_decoder->decode(reinterpret_cast<const char*>(chunk), n, m_wide.get());
    if (m_wide_len == 0 && got == 0) return 0;
  }
  size_t units = std::min(m_wide_len - m_wide_pos, buffer_units);
  char16_t* out = m_buf + 1;
  const char16_t* from = m_wide.get() + m_wide_pos;
  for (size_t i = 0; i < units; ++i) out[i] = from[i] == 0xFFFD ? u'?' : from[i];  // unusable bytes
  m_wide_pos += units;
  return units;
}

size_t text_file_reader::fill_text() {
  size_t n = std::min<size_t>(size_t(m_text_end - m_text_next), buffer_units);
  std::memcpy(m_buf + 1, m_text_next, n * sizeof(char16_t));
  m_text_next += n;
  return n;
}

// Refills m_buf and normalizes it. Units are stored from index 1, and slot 0 is kept for a
// carriage return held back by the previous fill. Once the input has ended, m_ended makes further
// calls fail until a rewind or a new source.
bool text_file_reader::fill() {
  if (m_ended) return false;
  size_t n = 0;
  switch (m_source) {
    case source::utf16le: n = fill_utf16(false); break;
    case source::utf16be: n = fill_utf16(true); break;
    case source::utf8: n = fill_utf8(); break;
    case source::multibyte: n = fill_multibyte(); break;
    case source::text: n = fill_text(); break;
    case source::none: break;
  }
  size_t start = 1;
  // The flag is cleared by the first fill that yields units, so a U+FEFF later in the text is
  // kept.
  if ((m_flags & drop_mark) && n > 0) {
    m_flags &= uint8_t(~drop_mark);
    if (m_buf[1] == 0xFEFF) {
      start = 2;
      --n;
    }
  }
  // If "ab\r" ended the last fill and "\ncd" came now, the buffer reads "\r\ncd" from slot 0, and
  // the loop below drops the carriage return. At the end of the input the held one is delivered
  // alone.
  if (m_flags & held_cr) {
    m_flags &= uint8_t(~held_cr);
    m_buf[--start] = u'\r';
    ++n;
  }
  if (n == 0) {
    m_ended = true;
    m_begin = m_pos = m_end = 1;
    return false;
  }
  size_t end = start + n;
  size_t w = start;
  for (size_t i = start; i < end; ++i) {
    char16_t c = m_buf[i];
    if (c == u'\r' && i + 1 < end && m_buf[i + 1] == u'\n') continue;  // the LF follows
    // w does not overtake i, so compacting in place is possible. A real 0xFFFF unit is replaced
    // because get() uses that value to signal the end.
    m_buf[w++] = c == end_of_text ? u'?' : c;
  }
  // A carriage return that is the sole unit is not held back, or the fill would return nothing and
  // look like the end.
  if (w - start > 1 && m_buf[w - 1] == u'\r') {  // may pair with a LF of the next fill
    m_flags |= held_cr;
    --w;
  }
  m_begin = m_pos = start;
  m_end = w;
  return true;
}

// A last line without a line feed is still returned, but "a\n" gives one line and not an extra
// empty one. Empty lines in the middle return true with an empty string.
bool text_file_reader::read_line(CKeloString& line) {
  line.Empty();
  for (;;) {
    if (m_pos == m_end && !fill()) {
      if (line.IsEmpty()) return false;
      ++m_lines_read;
      return true;
    }
    // Append the run up to the next line feed in one step.
    size_t i = m_pos;
    while (i < m_end && m_buf[i] != u'\n') ++i;
    // Summed in 64 bits so that the check itself cannot overflow, and done before the append so
    // that the string does not outgrow the limit.
    if (int64_t(line.GetLength()) + int64_t(i - m_pos) > m_max_line) return refuse_long_line(line);
    line.Append(m_buf + m_pos, int(i - m_pos));
    if (i < m_end) {
      m_pos = i + 1;
      ++m_lines_read;
      return true;
    }
    m_pos = i;
  }
}

bool text_file_reader::refuse_long_line(CKeloString& text) {
  text.Empty();
  CKeloString message;
  message.Format(u"line %d: a line longer than %d characters", m_lines_read + 1, m_max_line);
  m_file.set_error_message(message.GetString(), win_error::invalid_data);
  return false;
}

// Skips leading ASCII blanks, line feeds included, then collects units up to the next blank or the
// end. Wider spaces such as U+3000 belong to the token.
bool text_file_reader::read_token(CKeloString& token, bool keep_delimiter) {
  token.Empty();
  char16_t c;
  do {
    c = get();
    if (c == end_of_text) return false;
  } while (c < 128 && is_ascii_space(c));
  for (;;) {
    if (token.GetLength() >= m_max_line) return refuse_long_line(token);
    token.AppendChar(c);
    c = get();
    if (c == end_of_text) return true;
    if (c < 128 && is_ascii_space(c)) {
      // Succeeds here, since the get() just before advanced m_pos past m_begin.
      if (keep_delimiter) unget(c);
      return true;
    }
  }
}

// ---- text_file_writer -------------------------------------------------------------------

text_file_writer::text_file_writer() = default;

// The result of this last flush is lost; call close() directly to learn whether the text was
// written.
text_file_writer::~text_file_writer() {
  if (m_file.is_open()) close();
}

bool text_file_writer::open(int code_page, const char16_t* name, bool ask, int shflag) {
  return open(code_page, pathname(name), ask, shflag);
}

bool text_file_writer::open(int cp, const pathname& path, bool ask, int shflag) {
  if (m_file.is_open()) close();
  m_cp = cp;
  m_pos = 0;
  switch (cp) {
    case code_page::utf16le:
    case code_page::utf16le_nomark:
    case 1200:
      m_target = target::utf16le;
      break;
    case code_page::utf16be:
    case code_page::utf16be_nomark:
    case 1201:
      m_target = target::utf16be;
      break;
    case code_page::utf8:
    case code_page::utf8_nomark:
      m_target = target::utf8;
      break;
    default:
      m_mb_cp = resolve(cp);
      m_target = target::multibyte;
      if (cp == code_page::detect || !convertible(m_mb_cp)) {
        m_file.set_filename(path);
        m_file.set_win32_error(win_error::invalid_parameter);
        m_target = target::none;
        return false;
      }
  }
  // Pages 1200 and 1201 share the UTF-16 targets but get no mark.
  m_mark_pending = cp == code_page::utf8 || cp == code_page::utf16le || cp == code_page::utf16be;
  return m_file.open(path, u"wb", ask, shflag);
}

// Checks once for two units: starting at 4095, the line feed lands at index 4096, within the two
// spare slots. Text that already contains CR LF comes out as CR CR LF, so callers pass bare line
// feeds.
bool text_file_writer::put_line_end() {
  if (m_pos >= buffer_units && !flush()) return false;
  m_buf[m_pos++] = u'\r';
  m_buf[m_pos++] = u'\n';
  return true;
}

bool text_file_writer::put(const char16_t* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (!put(*text)) return false;
  return true;
}

// Unlike the overload without a length, this one also writes null units.
bool text_file_writer::put(const char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!put(text[i])) return false;
  return true;
}

bool text_file_writer::format(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  bool ok = formatV(fmt, args);
  va_end(args);
  return ok;
}

bool text_file_writer::formatV(const char16_t* fmt, va_list args) {
  CKeloString text;
  text.FormatV(fmt, args);
  return put(text.GetString(), size_t(text.GetLength()));
}

// Encodes the buffer into bytes and writes them in one call. Final is passed by close(), when no
// further unit can complete a surrogate pair.
bool text_file_writer::flush_buffer(bool final) {
  if (!m_file.is_open()) return false;
  std::string bytes;
  // The mark goes out with the first flush, so a file closed without any text still receives it.
  if (m_mark_pending) {
    m_mark_pending = false;
    if (m_target == target::utf8) bytes = "\xEF\xBB\xBF";
    else if (m_target == target::utf16le) bytes = "\xFF\xFE";
    else bytes = "\xFE\xFF";
  }
  size_t count = m_pos;
  bool keep_high = false;
  // UTF-16 targets copy units one by one, so a pair split over two flushes needs no care there.
  if (count > 0 && m_buf[count - 1] >= 0xD800 && m_buf[count - 1] <= 0xDBFF &&
      (m_target == target::utf8 || m_target == target::multibyte)) {
    // Half a pair: its partner may come with the next unit.
    if (final) m_buf[count - 1] = u'?';
    else keep_high = true, --count;
  }
  switch (m_target) {
    case target::utf16le:
    case target::utf16be: {
      bool be = m_target == target::utf16be;
      size_t at = bytes.size();
      bytes.resize(at + count * 2);
      for (size_t i = 0; i < count; ++i) {
        char lo = char(m_buf[i] & 0xFF), hi = char(m_buf[i] >> 8);
        bytes[at + 2 * i] = be ? hi : lo;
        bytes[at + 2 * i + 1] = be ? lo : hi;
      }
      break;
    }
    case target::utf8:
      for (size_t i = 0; i < count; ++i) {
        char32_t c = m_buf[i];
        if (c < 0x80) {
          bytes.push_back(char(c));
        } else if (c < 0x800) {
          bytes.push_back(char(0xC0 | (c >> 6)));
          bytes.push_back(char(0x80 | (c & 0x3F)));
        } else if (c >= 0xD800 && c <= 0xDBFF) {
          if (i + 1 < count && m_buf[i + 1] >= 0xDC00 && m_buf[i + 1] <= 0xDFFF) {
            // 0xD83D followed by 0xDE00 gives 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (m_buf[++i] - 0xDC00);
            bytes.push_back(char(0xF0 | (c >> 18)));
            bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(char(0x80 | (c & 0x3F)));
          } else {
            bytes.push_back('?');  // the high half and the unit after it
            ++i;
          }
        } else {
          // U+3042 becomes E3 81 82.
          bytes.push_back(char(0xE0 | (c >> 12)));
          bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
          bytes.push_back(char(0x80 | (c & 0x3F)));
        }
      }
      break;
    case target::multibyte:
      // When the conversion fails, one '?' per unit stands in for the buffered text.
      if (!utf16_to_codepage(m_mb_cp, m_buf, count, m_bytes)) m_bytes.assign(count, '?');
      bytes += m_bytes;
      break;
    case target::none:
      return false;
  }
  m_pos = 0;
  // After the decrement, count is the index of the held high half, which moves to the front to
  // meet its partner.
  if (keep_high) m_buf[m_pos++] = m_buf[count];
  return m_file.write(bytes.data(), 1, bytes.size());
}

// Closes the file even when the flush failed; success needs both.
bool text_file_writer::close() {
  if (!m_file.is_open()) return false;
  bool flushed = flush_buffer(true);
  bool closed = m_file.close();
  m_target = target::none;
  m_pos = 0;
  return flushed && closed;
}

}  // namespace Kelo
