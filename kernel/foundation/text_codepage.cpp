/*
 * Converts text between numbered code pages and UTF-16 by turning each number into an iconv name
 * and running iconv over the bytes. The whole-text functions send UTF-8 to the library's own
 * routines instead, and otherwise use a converter whose descriptor comes from a per-thread store.
 * The streaming decoder opens, keeps and closes a descriptor of its own. Declared encoding names
 * are turned back into numbers, and those not in the fixed table count only if iconv can convert
 * from them.
 */
#include "kernel/foundation/text_codepage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/kept_conversions.h"

namespace Kelo {

namespace {

// Numbers without a case of their own become "CP<n>", so 932 gives "CP932", while 28592 gives
// "ISO-8859-2". A negative number gives an empty string.
std::string iconv_name(int code_page) {
  switch (code_page) {
    case 0:
    case 1:
    case 3: {
      // The answer follows the locale in force at the time of the call, so code page 0 can change
      // meaning after setlocale.
      const char* set = nl_langinfo(CODESET);
      return set && *set ? set : "UTF-8";
    }
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    // Windows numbers that iconv knows only by name.
    case 54936: return "GB18030";
    case 20932:
    case 51932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    case 51949: return "EUC-KR";
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    default:
      if (code_page >= 28592 && code_page <= 28605) return "ISO-8859-" + std::to_string(code_page - 28590);
      return code_page > 0 ? "CP" + std::to_string(code_page) : std::string();
  }
}

// Runs one text through a borrowed descriptor, which is why there is no destructor to close it.
// The flush flag and the replacement count are not reset by run, so each text gets a new object.
class converter {
 public:
  converter(const std::string& to, const std::string& from) {
    // An iconv descriptor carries conversion state and must not be used by two threads at once.
    thread_local kept_conversions kept;  // each thread's own
    m_cd = kept.get(to, from);
  }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts all of src; an unconvertible input unit of `unit` bytes is
  // skipped and `replacement` written in its place.
  bool run(const char* src, size_t length, size_t unit, const std::string& replacement, std::string& out) {
    out.clear();
    char* in = const_cast<char*>(src);
    size_t in_left = length;
    // Sized for a short text: a table cell should not clear 4 KB.
    std::string chunk(std::min<size_t>(4096, length * 4 + 16), '\0');
    for (;;) {
      // The chunk is reused from its start on each pass. Its contents are moved to out before the
      // result is examined, because iconv may have written good output ahead of the point where it
      // stopped.
      char* o = chunk.data();
      size_t o_left = chunk.size();
      // Once the input is used up, a call without input writes what a stateful set such as
      // ISO-2022-JP needs to return to its initial state.
      size_t r = in_left ? iconv(m_cd, &in, &in_left, &o, &o_left) : iconv(m_cd, nullptr, nullptr, &o, &o_left);
      out.append(chunk.data(), chunk.size() - o_left);
      if (r != static_cast<size_t>(-1)) {
        if (in_left == 0) {
          if (!flushed) {
            flushed = true;
            continue;
          }
          return true;
        }
        continue;
      }
      // The chunk was full and has just been emptied, so the next pass carries on from where the
      // input stands.
      if (errno == E2BIG) continue;
      if (errno == EILSEQ || errno == EINVAL) {
        // EILSEQ is an invalid or unconvertible sequence, EINVAL one cut off by the end of the
        // input. The minimum keeps a last odd byte from being skipped past the end.
        size_t skip = std::min(unit, in_left);
        // A character outside the basic plane is one replacement, not two.
        auto hi = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
        // In little-endian order the high bytes are at 1 and 3. U+1F600 is 3D D8 00 DE: D8 masks
        // to D8 and DE to DC, so the four bytes go together.
        if (unit == 2 && in_left >= 4 && (hi(1) & 0xFC) == 0xD8 && (hi(3) & 0xFC) == 0xDC) skip = 4;
        in += skip;
        in_left -= skip;
        out += replacement;
        ++replaced;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      return false;
    }
  }

  size_t replaced = 0;  // input units that had no form in the target

 private:
  iconv_t m_cd;
  bool flushed = false;
};

// Writes the low byte first whatever the machine's own order, matching the "UTF-16LE" given to
// iconv: U+3042 becomes 42 30.
std::string utf16le_bytes(const char16_t* src, size_t length) {
  std::string bytes(length * 2, '\0');
  for (size_t i = 0; i < length; ++i) {
    bytes[2 * i] = static_cast<char>(src[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(src[i] >> 8);
  }
  return bytes;
}

}  // namespace

bool is_dbcs_lead_byte(int code_page, unsigned char byte) {
  if (code_page == 0 || code_page == 1 || code_page == 3) {
    // Only the listed double-byte sets are mapped; with another set the number stays as it was and
    // the answer is false.
    std::string set = iconv_name(code_page);
    if (set == "CP932" || set == "SHIFT_JIS" || set == "SJIS") code_page = 932;
    else if (set == "GBK" || set == "CP936") code_page = 936;
    else if (set == "EUC-KR" || set == "CP949") code_page = 949;
    else if (set == "BIG5" || set == "CP950") code_page = 950;
  }
  switch (code_page) {
    // The gap from 0xA0 to 0xDF is left out because code page 932 keeps its single-byte katakana
    // there.
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
  }
}

bool codepage_to_utf16(int code_page, const char* src, size_t length, std::u16string& out) {
  out.clear();
  if (code_page == 65001) {
    // The first call, without a buffer, only measures; the second fills the string sized from it.
    out.resize(utf8_to_utf16(src, length, nullptr, 0));
    utf8_to_utf16(src, length, out.data(), out.size());
    return true;
  }
  converter cv("UTF-16LE", iconv_name(code_page));
  if (!cv.ok()) return false;
  std::string bytes;
  // FD FF is U+FFFD in little-endian order, appended as it stands to the UTF-16LE output. With a
  // unit of 1, one bad byte costs one replacement.
  if (!cv.run(src, length, 1, std::string("\xFD\xFF", 2), bytes)) return false;
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  return true;
}

bool utf16_to_codepage(int code_page, const char16_t* src, size_t length, std::string& out) {
  out.clear();
  if (code_page == 65001) {
    out.resize(utf16_to_utf8(src, length, nullptr, 0));
    utf16_to_utf8(src, length, out.data(), out.size());
    return true;
  }
  converter cv(iconv_name(code_page), "UTF-16LE");
  if (!cv.ok()) return false;
  const std::string bytes = utf16le_bytes(src, length);
  return cv.run(bytes.data(), bytes.size(), 2, "?", out);
}

bool codepage_holds(int code_page, const char16_t* src, size_t length) {
  if (code_page == 65001) return true;
  converter cv(iconv_name(code_page), "UTF-16LE");
  if (!cv.ok()) return false;
  const std::string bytes = utf16le_bytes(src, length);
  std::string out;
  // Counting replacements rather than looking for '?' in the result lets a text that really
  // contains a question mark pass.
  return cv.run(bytes.data(), bytes.size(), 2, "?", out) && cv.replaced == 0;
}

namespace {

// Whether iconv converts from the code page.
bool known_code_page(int code_page) {
  if (code_page <= 3) return false;  // the process's own set is no declaration
  const converter cv("UTF-16LE", iconv_name(code_page));
  return cv.ok();
}

}  // namespace

// Trims and uppercases the name, then tries the table, the ISO-8859 series and last a number
// behind an optional prefix: " windows-1252 " becomes "WINDOWS-1252", then "1252", then 1252.
int code_page_from_name(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || (name.front() >= '\t' && name.front() <= '\r'))) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || (name.back() >= '\t' && name.back() <= '\r'))) name.remove_suffix(1);
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  static const struct {
    const char* name;
    int code_page;
  } names[] = {
      {"UTF-8", 65001},     {"UTF8", 65001},      {"SHIFT_JIS", 932},   {"SHIFT-JIS", 932},   {"SJIS", 932},
      {"MS_KANJI", 932},    {"EUC-JP", 20932},    {"EUCJP", 20932},     {"ISO-2022-JP", 50220}, {"GBK", 936},
      {"GB2312", 936},      {"GB18030", 54936},   {"BIG5", 950},        {"EUC-KR", 51949},    {"KOI8-R", 20866},
      {"US-ASCII", 20127},  {"ASCII", 20127},     {"LATIN1", 28591},    {"ISO-8859-1", 28591},
  };
  for (const auto& n : names)
    if (upper == n.name) return n.code_page;
  std::string_view rest(upper);
  if (rest.rfind("ISO-8859-", 0) == 0 || rest.rfind("ISO8859-", 0) == 0) {
    // Searching from index 4 passes over the hyphen in "ISO-": "ISO-8859-15" leaves "15" and
    // 28605, "ISO8859-2" leaves "2" and 28592.
    rest.remove_prefix(rest.find('-', 4) + 1);
    if (rest.empty() || rest.size() > 2) return 0;
    int part = 0;
    for (char c : rest) {
      if (c < '0' || c > '9') return 0;
      part = part * 10 + (c - '0');
    }
    return part >= 1 && part <= 15 && known_code_page(28590 + part) ? 28590 + part : 0;
  }
  // Longer spellings come before their own beginnings; if "WINDOWS" matched first, the hyphen
  // would remain and fail the digit test.
  for (const char* prefix : {"WINDOWS-", "WINDOWS", "ANSI ", "ANSI_", "ANSI", "CP"})
    if (rest.rfind(prefix, 0) == 0) {
      rest.remove_prefix(std::strlen(prefix));
      break;
    }
  // Six digits give at most 999999, so the sum below cannot overflow int.
  if (rest.empty() || rest.size() > 6) return 0;
  int number = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return known_code_page(number) ? number : 0;
}

// A failed open leaves m_cd null, which valid() reports and decode answers with 0 units.
codepage_decoder::codepage_decoder(int code_page) {
  std::string from = iconv_name(code_page);
  if (from.empty()) return;
  iconv_t cd = iconv_open("UTF-16LE", from.c_str());
  if (cd != reinterpret_cast<iconv_t>(-1)) m_cd = cd;
}

codepage_decoder::~codepage_decoder() {
  if (m_cd) iconv_close(static_cast<iconv_t>(m_cd));
}

size_t codepage_decoder::decode(const char* src, size_t length, char16_t* dst) {
  if (!m_cd) return 0;
  iconv_t cd = static_cast<iconv_t>(m_cd);
  char* in = const_cast<char*>(src);
  size_t in_left = length;
  char* out = reinterpret_cast<char*>(dst);
  // Room is one unit per input byte; a replacement likewise uses one byte and one unit.
  size_t out_left = length * sizeof(char16_t);
  while (in_left > 0 && out_left >= sizeof(char16_t)) {
    if (iconv(cd, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) break;
    const char16_t replacement = 0xFFFD;  // one unusable byte
    std::memcpy(out, &replacement, sizeof replacement);
    out += sizeof replacement;
    out_left -= sizeof replacement;
    ++in;
    --in_left;
    // Returns the descriptor to its initial state so that decoding restarts cleanly at the next
    // byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // The count is the room used up: with length 4 and 4 of 8 bytes left, 2 units were written.
  return (length * sizeof(char16_t) - out_left) / sizeof(char16_t);
}

}  // namespace Kelo
