/*
 * Text helpers shared by narrow and UTF-16 callers: bounded copying, UTF-8 and URL conversion,
 * width and kana mapping, and the formatting and parsing of GUIDs, versions, numbers and key
 * names, along with CRC-32 sums. Where both character types need the same work, a template in the
 * unnamed namespace does it and thin public overloads forward to it. The functions keep no state
 * between calls, and their tables are constant. Failure is reported through a false, zero or empty
 * result rather than an exception of their own.
 */
#include "kernel/foundation/text_utils.h"

#include <dlfcn.h>
#include <link.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/text_codepage.h"

namespace Kelo {

namespace {

// Needs a null-terminated string; bounded_length is the variant for text that may lack the
// terminator.
template <typename Char>
size_t length_of(const Char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

template <typename Char>
size_t bounded_length(const Char* s, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

// Returns the full source length, not the number copied, so a result of at least size means the
// text was cut. Copying "abcdef" with size 4 stores "abc" and returns 6. Size counts the
// terminator, and 0 writes nothing.
template <typename Char>
size_t copy_bounded(Char* dst, const Char* src, size_t size) {
  size_t n = length_of(src);
  if (size > 0) {
    size_t k = std::min(n, size - 1);
    std::memmove(dst, src, k * sizeof(Char));
    dst[k] = 0;
  }
  return n;
}

// Size is the whole capacity of dst, not the room left. Appending "cdef" to "ab" with size 5
// stores "abcd" and returns 6, the length it would have needed.
template <typename Char>
size_t cat_bounded(Char* dst, const Char* src, size_t size) {
  size_t have = bounded_length(dst, size);
  size_t n = length_of(src);
  // No terminator within size: dst is left as it is, and the result is at least size, which reads
  // as truncation. It also keeps the subtraction below from wrapping.
  if (have == size) return size + n;
  size_t k = std::min(n, size - 1 - have);
  std::memmove(dst + have, src, k * sizeof(Char));
  dst[have + k] = 0;
  return have + n;
}

int hex_value(unsigned c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Decodes '+' and "%xx" into bytes, then reads the bytes as UTF-8.
template <typename Char>
CKeloString url_decode(const Char* text, size_t n) {
  // The bytes are gathered before decoding because one character may span several escapes:
  // "%E3%81%82" is the single character U+3042.
  std::string bytes;
  bytes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    unsigned c = static_cast<unsigned>(text[i]) & 0xFF;
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < n && hex_value(static_cast<unsigned>(text[i + 1]) & 0xFF) >= 0 &&
               hex_value(static_cast<unsigned>(text[i + 2]) & 0xFF) >= 0) {
      bytes += static_cast<char>(hex_value(static_cast<unsigned>(text[i + 1]) & 0xFF) * 16 +
                                 hex_value(static_cast<unsigned>(text[i + 2]) & 0xFF));
      i += 2;
    } else {
      // A '%' without two hex digits after it is kept literally, as in "100%".
      bytes += static_cast<char>(c);
    }
  }
  return from_utf8(bytes);
}

// Writes 36 characters in groups of 8, 4, 4, 4 and 12 lower-case digits. A shorter buffer gets a
// cut but terminated text.
template <typename Char>
void format_guid(Char* buffer, size_t size, const GUID& g) {
  if (!buffer || size == 0) return;
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  size_t k = std::min<size_t>(36, size - 1);
  for (size_t i = 0; i < k; ++i) buffer[i] = static_cast<Char>(text[i]);
  buffer[k] = 0;
}

// Builds the number from its last digit backwards, ending at the end of the buffer. The result is
// the start of the text and usually lies inside the buffer: -1234567 in 16 units gives
// "-1,234,567" at buffer + 5. When room runs out the leading digits are missing, so 32-bit values
// need 15 units, as for "-2,147,483,648".
template <typename Char>
Char* comma_text(int64_t value, Char* buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  Char* p = buffer + size - 1;
  *p = 0;
  bool negative = value < 0;
  // The callers pass 32-bit values widened to 64 bits, so negating the smallest one does not
  // overflow.
  uint64_t v = negative ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  int digits = 0;
  do {
    if (p == buffer) return p;
    // Placed before the next digit and not after the third, so 123 gets no leading comma.
    if (digits && digits % 3 == 0) {
      *--p = ',';
      if (p == buffer) return p;
    }
    *--p = static_cast<Char>('0' + v % 10);
    v /= 10;
    ++digits;
  } while (v);
  if (negative && p != buffer) *--p = '-';
  return p;
}

// Picks the number of decimals from the decimal exponent so that large and small values keep a
// similar precision. With 6 digits, 1234.5678 has exponent 3 and 3 decimals, giving "1234.568";
// with 3 digits, 0.00123 has exponent -3 and 5 decimals, giving "0.00123".
CKeloString float_text(double value, int digits, int infinite_exponent) {
  double l = std::log10(std::fabs(value));
  int e;
  // Zero is tested first because its logarithm is minus infinity and would otherwise take the next
  // branch.
  if (value == 0 || std::isnan(l)) e = 0;
  else if (std::isinf(l)) e = infinite_exponent;
  else e = static_cast<int>(std::floor(l));
  int decimals = e < -1 ? digits + (-e - 1) : e > 0 ? digits - e : digits;
  if (decimals < 0) decimals = 0;
  CKeloString s;
  s.Format(u"%.*f", decimals, value);
  // Trailing zeros are cut only after a decimal point, so 2.500 becomes "2.5" while 1200 keeps its
  // zeros.
  if (s.Find(u'.') >= 0) {
    int n = s.GetLength();
    while (n > 0 && s[n - 1] == u'0') --n;
    if (n > 0 && s[n - 1] == u'.') --n;
    s.Truncate(n);
  }
  return s;
}

struct key_name {
  const char16_t* name;
  uint16_t code;
};
constexpr key_name k_keys[] = {
    {u"Bkspce", 8},    {u"Tab", 9},     {u"Enter", 13},  {u"Esc", 27},  {u"Space", 32}, {u"PageUp", 33},
    {u"PageDown", 34}, {u"End", 35},    {u"Home", 36},   {u"←", 37},    {u"↑", 38},     {u"→", 39},
    {u"↓", 40},        {u"Ins", 45},    {u"Del", 46},    {u"F1", 112},  {u"F2", 113},   {u"F3", 114},
    {u"F4", 115},      {u"F5", 116},    {u"F6", 117},    {u"F7", 118},  {u"F8", 119},   {u"F9", 120},
    {u"F10", 121},     {u"F11", 122},   {u"F12", 123},
};
// The prefix includes the '+', which ParseKeyName counts in the length it compares.
struct modifier {
  const char16_t* prefix;
  uint8_t flag;
};
constexpr modifier k_modifiers[] = {{u"Alt+", 0x10}, {u"Shift+", 0x04}, {u"Ctrl+", 0x08}};

// The lengths are compared first because wmemicmp reads n units from both sides without looking
// for a terminator.
bool equal_ignoring_case(const char16_t* a, size_t n, const char16_t* b) {
  if (length_of(b) != n) return false;
  return wmemicmp(a, b, n) == 0;
}

// Colours as 0xRRGGBB. get_random_color repeats the entry count, 34, as its modulus.
constexpr uint32_t k_palette[34] = {
    0x800000, 0x808000, 0x008000, 0x008080, 0xFF6600, 0x0000FF, 0x666699, 0xFF0000, 0x99CC00,
    0x339966, 0x33CCCC, 0xFF9900, 0x3366FF, 0x800080, 0xFF00FF, 0xFFFF00, 0x00FF00, 0x00FFFF,
    0xFFCC00, 0x00CCFF, 0x993366, 0xFF99CC, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0xFFCC99, 0x99CCFF,
    0xCC99FF, 0x333300, 0x003300, 0x003366, 0x993300, 0x000080, 0x333399};

// Full-width forms of the half-width katakana block U+FF61 to U+FF9F.
constexpr char16_t k_half_kana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
constexpr char16_t k_half_voiced = 0xFF9E, k_half_semi_voiced = 0xFF9F;
// The voiced form of U+30A6 does not directly follow it as it does for the other kana, so it needs
// its own case in both directions.
constexpr char16_t k_vu = 0x30F4, k_u = 0x30A6;

// True where adding 1 gives the voiced form. From U+30CF to U+30DB the kana come in threes, plain,
// voiced and semi-voiced, hence the step of 3. U+30C3 is a small kana without a voiced form. The
// first range also lets voiced kana through, so callers pass a plain one or check further.
bool takes_voiced_mark(char16_t c) {
  return c == k_u || (c >= 0x30AB && c <= 0x30C8 && c != 0x30C3) || (c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0);
}
bool takes_semi_voiced_mark(char16_t c) { return c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0; }

// The half-width katakana of a full-width one, 0 when there is none.
char16_t half_kana(char16_t c) {
  // The table index is the offset from U+FF61. Zero can mean "none" because the results start at
  // U+FF61.
  for (int i = 0; i < 63; ++i)
    if (k_half_kana[i] == c) return static_cast<char16_t>(0xFF61 + i);
  return 0;
}

// Maps ASCII by a fixed offset, 'A' (0x41) to U+FF21, and half-width katakana through the table. A
// kana and the mark after it merge into one unit, so the result may be shorter than the input.
std::u16string to_fullwidth(const std::u16string& in) {
  std::u16string out;
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    if (c == u' ') {
      out += u'\u3000';
    } else if (c >= 0x21 && c <= 0x7E) {
      out += static_cast<char16_t>(c - 0x21 + 0xFF01);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      char16_t base = k_half_kana[c - 0xFF61];
      char16_t next = i + 1 < in.size() ? in[i + 1] : 0;
      if (next == k_half_voiced && takes_voiced_mark(base)) {
        // U+FF76 followed by U+FF9E has base U+30AB and gives U+30AC; the extra increment skips
        // the mark.
        out += base == k_u ? k_vu : static_cast<char16_t>(base + 1);
        ++i;
      } else if (next == k_half_semi_voiced && takes_semi_voiced_mark(base)) {
        out += static_cast<char16_t>(base + 2);
        ++i;
      } else {
        out += base;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// The reverse of to_fullwidth. Voiced kana become a base and a mark, so the result may be longer
// than the input.
std::u16string to_halfwidth(const std::u16string& in) {
  std::u16string out;
  for (char16_t c : in) {
    if (c == u'\u3000') {
      out += u' ';
    } else if (c >= 0xFF01 && c <= 0xFF5E) {
      out += static_cast<char16_t>(c - 0xFF01 + 0x21);
    } else if (char16_t h = half_kana(c)) {
      out += h;
    } else if (c == k_vu) {
      out += {half_kana(k_u), k_half_voiced};
    } else if (takes_voiced_mark(static_cast<char16_t>(c - 1)) && half_kana(static_cast<char16_t>(c - 1))) {
      out += {half_kana(static_cast<char16_t>(c - 1)), k_half_voiced};
    } else if (takes_semi_voiced_mark(static_cast<char16_t>(c - 2))) {
      out += {half_kana(static_cast<char16_t>(c - 2)), k_half_semi_voiced};
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

size_t strlcpy(char* d, const char* s, size_t size) { return copy_bounded(d, s, size); }
size_t strlcat(char* d, const char* s, size_t size) { return cat_bounded(d, s, size); }
size_t strllen(const char* t, size_t limit) { return bounded_length(t, limit); }
size_t wcslcpy(char16_t* d, const char16_t* s, size_t size) { return copy_bounded(d, s, size); }
size_t wcslcat(char16_t* d, const char16_t* s, size_t size) { return cat_bounded(d, s, size); }
size_t wcsllen(const char16_t* t, size_t limit) { return bounded_length(t, limit); }

// Folds ASCII letters and nothing else, so the result does not depend on the locale. It does not
// stop at a null; both sides must have count units.
int wmemicmp(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x - y;
  }
  return 0;
}

// Converts twice, first without an output to learn the size, then into the buffer. A negative
// length gives an empty string; it does not mean null-terminated text.
CKeloStringA UnicodeToUTF8(const char16_t* text, int length) {
  CKeloStringA out;
  if (!text || length <= 0) return out;
  size_t n = utf16_to_utf8(text, static_cast<size_t>(length), nullptr, 0);
  // The string class counts in int, so a longer result is given up as empty.
  if (n > INT_MAX) return out;
  char* p = out.GetBuffer(static_cast<int>(n));
  utf16_to_utf8(text, static_cast<size_t>(length), p, n);
  out.ReleaseBufferSetLength(static_cast<int>(n));
  return out;
}

CKeloString UTF8ToUnicode(const char* text, int length) {
  CKeloString out;
  if (!text || length <= 0) return out;
  size_t n = utf8_to_utf16(text, static_cast<size_t>(length), nullptr, 0);
  if (n > INT_MAX) return out;
  char16_t* p = out.GetBuffer(static_cast<int>(n));
  utf8_to_utf16(text, static_cast<size_t>(length), p, n);
  out.ReleaseBufferSetLength(static_cast<int>(n));
  return out;
}

// Works on bytes, so text should already be in the encoding the receiver expects. The bytes E3 81
// 82 become "%e3%81%82".
CKeloStringA UrlEncode(const CKeloStringA& text) {
  CKeloStringA out;
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < text.GetLength(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Null is excluded explicitly because strchr would find it as the terminator of the list.
    if ((c < 128 && std::isalnum(c)) || (c && std::strchr("!()*-._", c))) {
      out.AppendChar(static_cast<char>(c));
    } else if (c == ' ') {
      out.AppendChar('+');
    } else {
      out.AppendChar('%');
      out.AppendChar(hex[c >> 4]);
      out.AppendChar(hex[c & 15]);
    }
  }
  return out;
}

CKeloString UrlDecode(const CKeloString& text) {
  return url_decode(text.GetString(), static_cast<size_t>(text.GetLength()));
}
CKeloString UrlDecode(const CKeloStringA& text) {
  return url_decode(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// A negative length means null-terminated text. With both case flags the upper-case step runs last
// and wins, and case mapping follows the C locale.
CKeloString LCMapStringW(unsigned flags, const char16_t* text, int length) {
  if (!text) return CKeloString();
  size_t n = length < 0 ? length_of(text) : static_cast<size_t>(length);
  std::u16string s(text, bounded_length(text, n));  // the mapped text ends at its first null
  for (char16_t& c : s) {
    if (flags & lcmap_lowercase) c = static_cast<char16_t>(std::towlower(c));
    if (flags & lcmap_uppercase) c = static_cast<char16_t>(std::towupper(c));
  }
  // Half-width katakana join their voiced marks first, so that the kana
  // mappings see whole characters; full-width ones split them last.
  if (flags & lcmap_fullwidth) s = to_fullwidth(s);
  // The two kana blocks lie 0x60 apart: U+3042 and U+30A2. Half-width katakana are outside these
  // ranges and turn into hiragana only when the full-width flag is set as well. With both kana
  // flags the result is hiragana.
  for (char16_t& c : s) {
    if ((flags & lcmap_katakana) && c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);
    if ((flags & lcmap_hiragana) && c >= 0x30A1 && c <= 0x30F6) c = static_cast<char16_t>(c - 0x60);
  }
  if (flags & lcmap_halfwidth) s = to_halfwidth(s);
  return CKeloString(s.data(), static_cast<int>(s.size()));
}

// Tells whether position is the second byte of a character by counting the lead-range bytes just
// before it. One such byte makes it a trail; two form a character of their own, so position starts
// a new one. Start must be on a character boundary, because the count stops there.
bool IsDBCSTrailPtr(int code_page, const char* start, const char* position) {
  if (!start || !position || position <= start) return false;
  size_t leads = 0;
  for (const char* p = position; p > start && is_dbcs_lead_byte(code_page, static_cast<unsigned char>(p[-1])); --p)
    ++leads;
  return leads % 2 == 1;
}

// Returns the length of the prefix, 7 or 8, so that callers can skip it. The match is
// case-sensitive.
int IsHttpScheme(const char16_t* text) {
  if (!text) return 0;
  auto starts = [text](const char16_t* prefix) {
    size_t i = 0;
    // The terminator of a short text differs from the prefix and ends the comparison before
    // anything behind it is read.
    for (; prefix[i]; ++i)
      if (text[i] != prefix[i]) return false;
    return true;
  };
  return starts(u"http://") ? 7 : starts(u"https://") ? 8 : 0;
}

int IsHttpScheme(const char* text) {
  if (!text) return 0;
  if (std::strncmp(text, "http://", 7) == 0) return 7;
  if (std::strncmp(text, "https://", 8) == 0) return 8;
  return 0;
}

void FormatGuid(char16_t* buffer, size_t size, const GUID& guid) { format_guid(buffer, size, guid); }
void FormatGuid(char* buffer, size_t size, const GUID& guid) { format_guid(buffer, size, guid); }
void FormatGuid(CKeloString& text, const GUID& guid) {
  // 36 characters and the terminator.
  char16_t buf[37];
  format_guid(buf, 37, guid);
  text = buf;
}
void FormatGuid(CKeloStringA& text, const GUID& guid) {
  char buf[37];
  format_guid(buf, 37, guid);
  text = buf;
}

// Accepts exactly the 36-character form that format_guid writes, in either letter case and without
// braces. The guid is assigned after the whole text has passed, so a failure leaves it unchanged.
bool ParseGuid(const char16_t* text, GUID& guid) {
  if (!text || length_of(text) != 36) return false;
  uint8_t bytes[16];
  int b = 0;
  for (int i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != u'-') return false;
      ++i;
      continue;
    }
    int hi = text[i] < 128 ? hex_value(text[i]) : -1;
    int lo = text[i + 1] < 128 ? hex_value(text[i + 1]) : -1;
    if (hi < 0 || lo < 0 || i + 1 == 8 || i + 1 == 13 || i + 1 == 18 || i + 1 == 23) return false;
    bytes[b++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  // Put together from the text order by shifts, so the host's byte order plays no part: "00112233"
  // gives 0x00112233.
  guid.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid.Data4, bytes + 8, 8);
  return true;
}

uint32_t calc_crc32(const void* data, size_t length) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto* p = static_cast<const Bytef*>(data);
  while (length) {
    // zlib takes a 32-bit length, so larger blocks are fed in pieces of 1 GiB with the sum carried
    // along.
    uInt piece = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    crc = ::crc32(crc, p, piece);
    p += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(crc);
}

// Reads from the current position to the end and leaves the stream there. After a read error crc
// and count still describe the bytes read so far, so check the result first.
bool calc_crc32(FILE* stream, uint32_t& crc, uint64_t& count) {
  crc = 0;
  count = 0;
  if (!stream) return false;
  uLong c = ::crc32(0L, Z_NULL, 0);
  unsigned char piece[65536];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, stream)) > 0) {
    c = ::crc32(c, piece, static_cast<uInt>(n));
    count += n;
  }
  crc = static_cast<uint32_t>(c);
  return !std::ferror(stream);
}

// 308 and 38 are the largest decimal exponents of double and float, used when the value is
// infinite.
CKeloString FloatString(double value, int digits) { return float_text(value, digits, 308); }
CKeloString FloatString(float value, int digits) { return float_text(value, digits, 38); }

char* format_comma(int32_t value, char* buffer, size_t size) { return comma_text<char>(value, buffer, size); }
char* format_comma(uint32_t value, char* buffer, size_t size) { return comma_text<char>(value, buffer, size); }
char16_t* format_comma(int32_t value, char16_t* buffer, size_t size) {
  return comma_text<char16_t>(value, buffer, size);
}
char16_t* format_comma(uint32_t value, char16_t* buffer, size_t size) {
  return comma_text<char16_t>(value, buffer, size);
}

// The unit is chosen from the unrounded value: 1534 gives "1.53km", and 1000 is already written in
// kilometres.
CKeloString format_distance(double metres, bool with_unit) {
  CKeloString s;
  if (metres < 1000) s.Format(u"%.2f%s", metres, with_unit ? u"m" : u"");
  else s.Format(u"%.2f%s", metres / 1000, with_unit ? u"km" : u"");
  return s;
}

// Square kilometres begin at 1000000 square metres, so 2500000 gives "2.50km²".
CKeloString format_area(double square_metres, bool with_unit) {
  CKeloString s;
  if (square_metres < 1000000) s.Format(u"%.2f%s", square_metres, with_unit ? u"m²" : u"");
  else s.Format(u"%.2f%s", square_metres / 1000000, with_unit ? u"km²" : u"");
  return s;
}

// Takes two to four parts and packs them in 16-bit halves: "10.2.3" gives high 0x000A0002 and low
// 0x00030000. On failure both outputs keep their values.
bool ParseVersion(const char16_t* text, uint32_t& high, uint32_t& low) {
  if (!text) return false;
  unsigned short parts[4] = {};
  size_t n = parse_separated_numbers(text, parts, 4, false, u'.');
  if (n < 2 || n > 4) return false;
  high = static_cast<uint32_t>(parts[0]) << 16 | parts[1];
  low = n >= 3 ? (static_cast<uint32_t>(parts[2]) << 16 | (n == 4 ? parts[3] : 0u)) : 0u;
  return true;
}

bool GetModuleVersion(const char16_t* file_name, uint32_t& high, uint32_t& low) {
  high = low = 0;
  if (!file_name) return false;
  // Find the loaded module of that file; its registered version resource
  // holds the fixed information block (signature 0xFEEF04BD).
  std::string wanted = pathname(file_name).get_full_pathname().native();
  char resolved_name[PATH_MAX];
  // Links are resolved on both sides, so a module loaded through a symbolic link still matches. If
  // this fails, the full path is compared as it is.
  if (realpath(wanted.c_str(), resolved_name)) wanted = resolved_name;
  struct search {
    const std::string* wanted;
    const void* base = nullptr;
  } s{&wanted};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<search*>(data);
        // The running program is listed without a name.
        const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
        char resolved[PATH_MAX];
        if (!realpath(name, resolved) || *s->wanted != resolved) return 0;
        Dl_info dl;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
          // The address of a loaded segment is enough for dladdr to report the module's base,
          // which identifies its resources below. Returning 1 ends the iteration.
          if (dladdr(reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr), &dl)) {
            s->base = dl.dli_fbase;
            return 1;
          }
        }
        return 0;
      },
      &s);
  if (!s.base) return false;
  binary_resource res(s.base, 1u, "#16");
  if (!res || res.size() < 52) return false;
  const unsigned char* p = res.data();
  // Reads byte by byte, so neither alignment nor the host's byte order matters.
  auto le32 = [](const unsigned char* q) {
    return static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 | static_cast<uint32_t>(q[2]) << 16 |
           static_cast<uint32_t>(q[3]) << 24;
  };
  // The bound keeps the whole 52-byte block inside the resource, so the reads at offsets 16 and 20
  // stay within it.
  for (uint64_t at = 0; at + 52 <= res.size(); at += 4) {
    if (le32(p + at) != 0xFEEF04BDu) continue;
    high = le32(p + at + 16);
    low = le32(p + at + 20);
    return true;
  }
  return false;
}

// Reads modifiers in any order, each up to its '+', then one key name. "Ctrl+Shift+F5" gives key
// 116 and flags 0x08 | 0x04 | 0x01 = 0x0D. On failure flags may already hold some modifiers.
bool ParseKeyName(const char16_t* text, uint8_t& flags, uint16_t& key) {
  flags = 0;
  key = 0;
  if (!text) return false;
  const char16_t* p = text;
  for (;;) {
    const char16_t* plus = p;
    while (*plus && *plus != u'+') ++plus;
    if (!*plus) break;
    size_t n = static_cast<size_t>(plus - p) + 1;
    bool found = false;
    for (const auto& m : k_modifiers) {
      if (equal_ignoring_case(p, n, m.prefix)) {
        flags |= m.flag;
        found = true;
        break;
      }
    }
    if (!found) return false;
    p = plus + 1;
  }
  size_t n = length_of(p);
  // Digits and capital letters use their character code as key code. A lower-case letter is not
  // accepted here, although modifiers and named keys ignore case.
  if (n == 1 && ((*p >= u'0' && *p <= u'9') || (*p >= u'A' && *p <= u'Z'))) {
    key = *p;
  } else {
    const key_name* hit = nullptr;
    for (const auto& k : k_keys) {
      if (equal_ignoring_case(p, n, k.name)) {
        hit = &k;
        break;
      }
    }
    // Also reached for an empty name, as after a trailing '+'.
    if (!hit) return false;
    key = hit->code;
  }
  flags |= 0x01;
  return true;
}

// Not random: the same n gives the same colour, and the palette repeats after 34. For n = 35 the
// entry is 0x808000, so red and green are 128 and blue is 0.
color_3<unsigned char> get_random_color(unsigned n) {
  uint32_t rgb = k_palette[n % 34];
  return {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8), static_cast<unsigned char>(rgb)};
}

color_4<unsigned char> get_random_color(unsigned n, unsigned char alpha) {
  color_3<unsigned char> c = get_random_color(n);
  return {c.red, c.green, c.blue, alpha};
}

}  // namespace Kelo
