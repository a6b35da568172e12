/*
 * Reads and edits sectioned key files in two separate ways. The local-profile functions work on a
 * file on disk: a getter loads it into lines, finds the section and key, and converts the text it
 * finds, while a setter turns its value into text, changes the lines and saves them again. Nothing
 * is cached between those calls. The profile class instead cuts one text buffer into
 * null-terminated pieces and keeps pointers into it, so lookups copy nothing and a result lives
 * only as long as that buffer. The two sides have different parsing rules, so one file may read
 * differently through each.
 */
#include "kernel/xml/profile_file.h"

#include <cstdlib>
#include <string_view>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {
namespace {

using u16view = std::u16string_view;

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool is_white(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The result is a view into the caller's characters, so it must not outlive them. Text of nothing
// but white space gives an empty view.
u16view trim(u16view s) {
  while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
  return s;
}

// The number readers of the C library need char text. Digits, signs and points are the same single
// bytes in UTF-8, so numbers come through unchanged, and null becomes an empty string.
std::string narrow(const char16_t* s) { return s ? to_utf8(s) : std::string(); }

// A small scanf: 'd' reads a decimal integer (after optional white space),
// ' ' matches any run of white space (none included), any other character
// matches itself. Answers the number of integers read.
int scan_ints(const char16_t* text, std::string_view fmt, long long* out) {
  // The out array needs room for as many integers as the pattern has 'd' characters. On an early
  // return the first ones are already filled, so callers compare the count before using them. For
  // "10,20" and the pattern "d , d , d", 10 and 20 are stored, the second comma meets the end of
  // the text, and the answer is 2.
  int filled = 0;
  const char16_t* p = text;
  for (char f : fmt) {
    if (f == ' ') {
      while (*p && is_white(*p)) ++p;
    } else if (f == 'd') {
      while (*p && is_white(*p)) ++p;
      bool neg = false;
      if (*p == u'-' || *p == u'+') neg = *p++ == u'-';
      // A sign with no digit after it ends the scan too. Text left over after the whole pattern
      // has matched is ignored.
      if (*p < u'0' || *p > u'9') return filled;
      unsigned long long v = 0;
      for (; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + unsigned(*p - u'0');
      out[filled++] = neg ? -(long long)v : (long long)v;
    } else if (*p++ != char16_t(f)) {
      return filled;
    }
  }
  return filled;
}

// ---- one settings file in memory ----

enum class file_encoding { content, utf8, utf16le };

// A file as a list of lines without their line ends, together with the encoding to write it back
// in. Comments, blank lines and unknown text stay in the list, so an edit to one key keeps them.
struct settings_file {
  file_encoding encoding = file_encoding::content;
  std::vector<std::u16string> lines;

  // Answers false if the file cannot be read, leaving no lines and the default encoding. The
  // encoding is chosen by the leading mark, and the mark itself is not kept in the text.
  bool load(const pathname& path) {
    xbuffer raw;
    if (!raw.load(path)) return false;
    std::string bytes(reinterpret_cast<const char*>(raw.cdata()), size_t(raw.size()));
    std::u16string text;
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
      encoding = file_encoding::utf16le;
      // Starts after the two mark bytes and joins low and high byte. The bound i + 1 drops an odd
      // last byte instead of reading past the end.
      for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      encoding = file_encoding::utf8;
      CKeloString t = from_utf8(std::string_view(bytes).substr(3));
      text.assign(t.GetString(), size_t(t.GetLength()));
    } else {
      codepage_to_utf16(get_content_code_page(), bytes.data(), bytes.size(), text);
    }
    size_t start = 0;
    while (start <= text.size()) {
      size_t nl = text.find(u'\n', start);
      size_t end = nl == std::u16string::npos ? text.size() : nl;
      u16view line(text.data() + start, end - start);
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      // The piece after the last line feed counts only if it has text. "a\r\nb" gives the two
      // lines "a" and "b", and "a\r\n" gives just "a", so repeated loading and saving does not add
      // blank lines at the end.
      if (nl != std::u16string::npos || !line.empty()) lines.emplace_back(line);
      if (nl == std::u16string::npos) break;
      start = nl + 1;
    }
    return true;
  }

  // Line ends are made uniform here: each line is written with a carriage return and line feed,
  // whatever the file had before.
  bool save(const pathname& path) const {
    std::u16string text;
    for (const auto& l : lines) text += l, text += u"\r\n";
    std::string bytes;
    switch (encoding) {
      case file_encoding::utf16le:
        bytes = "\xFF\xFE";
        // Low byte first, to match the mark FF FE written before it.
        for (char16_t c : text) bytes += char(c & 0xFF), bytes += char(c >> 8);
        break;
      case file_encoding::utf8:
        bytes = "\xEF\xBB\xBF" + to_utf8(text);
        break;
      case file_encoding::content:
        // Text the content code page cannot hold would lose characters
        // there: such a file becomes UTF-8 with its mark, read back as that.
        if (codepage_holds(get_content_code_page(), text.data(), text.size()))
          utf16_to_codepage(get_content_code_page(), text.data(), text.size(), bytes);
        else
          bytes = "\xEF\xBB\xBF" + to_utf8(text);
        break;
    }
    // Replaced whole through a temporary file beside it, or left as it was.
    xbuffer out;
    out.append(bytes.data(), bytes.size());
    return out.save(path);
  }
};

// Blank lines and lines starting with a semicolon are "other". Any remaining line that does not
// start with a bracket is an entry, even without an equals sign.
enum class line_kind { other, section, entry };

// Both views point into the line that was parsed, so they are valid only while that string is
// neither changed nor moved.
struct parsed_line {
  line_kind kind = line_kind::other;
  u16view name;   // section name or key
  u16view value;  // entry value
};

// Parses one line for the local-profile functions. For example, the line  size = "4 5"  gives the
// name size and the value 4 5, without the quotes.
parsed_line parse(const std::u16string& raw) {
  parsed_line p;
  u16view line = trim(raw);
  if (line.empty() || line.front() == u';') return p;
  if (line.front() == u'[') {
    size_t close = line.find(u']');
    p.kind = line_kind::section;
    // For "[ab]" the closing bracket is at index 3, so two characters are taken from index 1.
    // Without a closing bracket the rest of the line is the name, and text after the bracket is
    // ignored.
    p.name = trim(line.substr(1, close == u16view::npos ? u16view::npos : close - 1));
    return p;
  }
  p.kind = line_kind::entry;
  size_t eq = line.find(u'=');
  // Without an equals sign eq is npos, so the whole line becomes the name and the value stays
  // empty.
  p.name = trim(line.substr(0, eq));
  if (eq != u16view::npos) p.value = trim(line.substr(eq + 1));
  // One matching pair of single or double quotes is removed, after trimming, so blanks inside the
  // quotes survive. The length test keeps a lone quote character from being taken as both ends of
  // a pair.
  if (p.value.size() >= 2 && (p.value.front() == u'"' || p.value.front() == u'\'') &&
      p.value.back() == p.value.front())
    p.value = p.value.substr(1, p.value.size() - 2);
  return p;
}

// Lines [begin, end) of the named section's body; begin is the header line.
bool find_section(const settings_file& f, u16view section, size_t& header, size_t& end) {
  // The first header with this name wins. A later section of the same name is not looked at,
  // unlike in profile::load, which merges them.
  for (size_t i = 0; i < f.lines.size(); ++i) {
    parsed_line p = parse(f.lines[i]);
    if (p.kind != line_kind::section || !same_nocase(p.name, section)) continue;
    header = i;
    end = i + 1;
    while (end < f.lines.size() && parse(f.lines[end]).kind != line_kind::section) ++end;
    return true;
  }
  return false;
}

// The common read path of the getters: loads the file, then takes the first entry with the key.
// The output is set only when the answer is true, and a null section or key counts as not found.
bool lookup(const pathname& file, const char16_t* section, const char16_t* key, std::u16string& value) {
  settings_file f;
  if (!section || !key || !f.load(file)) return false;
  size_t header, end;
  if (!find_section(f, section, header, end)) return false;
  for (size_t i = header + 1; i < end; ++i) {
    parsed_line p = parse(f.lines[i]);
    if (p.kind == line_kind::entry && same_nocase(p.name, key)) {
      // Longer values are cut to 4095 characters; GetLocalProfileString puts the same limit on its
      // default.
      value.assign(p.value.substr(0, 4095));
      return true;
    }
  }
  return false;
}

// The common write path of the setters. A null key removes the section and a null value removes
// the key; removing something that is not there succeeds without touching the file.
bool write_value(const pathname& file, const char16_t* section, const char16_t* key, const char16_t* value) {
  if (!section) return false;
  settings_file f;
  // The result is not tested, because a file that does not exist yet simply starts with no lines.
  f.load(file);
  size_t header, end;
  // The two positions are set only when the section was found, so they may be used only under that
  // condition.
  bool have = find_section(f, section, header, end);
  if (!key) {  // the whole section goes
    if (have) f.lines.erase(f.lines.begin() + ptrdiff_t(header), f.lines.begin() + ptrdiff_t(end));
    return !have || f.save(file);
  }
  std::u16string line = std::u16string(key) + u"=" + (value ? value : u"");
  if (!have) {
    if (!value) return true;
    f.lines.push_back(u"[" + std::u16string(section) + u"]");
    f.lines.push_back(line);
    return f.save(file);
  }
  // A new key goes after this line, not at the section's end, so blank lines before the next
  // header stay where they are. With the lines "[a]", "x=1", "" and "[b]", a new key of section a
  // lands right after "x=1". In an empty section it follows the header.
  size_t last = header;  // the last non-blank line of the section
  for (size_t i = header + 1; i < end; ++i) {
    parsed_line p = parse(f.lines[i]);
    // The whole line is replaced, so the key takes the caller's spelling and the blanks or quotes
    // of the old line go. Only the first entry with this key is changed, the same one that lookup
    // reads.
    if (p.kind == line_kind::entry && same_nocase(p.name, key)) {
      if (value) f.lines[i] = line;
      else f.lines.erase(f.lines.begin() + ptrdiff_t(i));
      return f.save(file);
    }
    if (!trim(f.lines[i]).empty()) last = i;
  }
  if (!value) return true;
  f.lines.insert(f.lines.begin() + ptrdiff_t(last + 1), line);
  return f.save(file);
}

// The length is passed explicitly because the text has null characters inside it. No items give an
// empty string.
CKeloString join(const std::vector<std::u16string>& items) {
  std::u16string all;
  for (const auto& s : items) all += s, all.push_back(u'\0');
  return CKeloString(all.data(), int(all.size()));
}

// Takes printf-style arguments that the compiler does not check against the format here, so each
// caller must match their types itself. Callers use GetString on the returned temporary within the
// same expression, while it still exists.
CKeloString formatted(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CKeloString s;
  s.FormatV(fmt, args);
  va_end(args);
  return s;
}

}  // namespace

// ---- local-profile functions ----

CKeloString GetLocalProfileString(const pathname& file, const char16_t* section, const char16_t* key,
                                  const char16_t* def) {
  // A key that is present with an empty value gives an empty string, not the default.
  std::u16string value;
  if (lookup(file, section, key, value)) return CKeloString(value.data(), int(value.size()));
  std::u16string d = def ? def : u"";
  return CKeloString(d.data(), int(std::min<size_t>(d.size(), 4095)));
}

// Besides the null value, a null key has a meaning here as well: it removes the whole section.
bool WriteLocalProfileString(const pathname& file, const char16_t* section, const char16_t* key,
                             const char16_t* value) {
  return write_value(file, section, key, value);
}

bool DeleteLocalProfileSection(const pathname& file, const char16_t* section) {
  return write_value(file, section, nullptr, nullptr);
}

bool DeleteLocalProfileEntry(const pathname& file, const char16_t* section, const char16_t* key) {
  // The test for a null key matters, because write_value would take it as an order to delete the
  // whole section.
  return key && write_value(file, section, key, nullptr);
}

int GetLocalProfileInt(const pathname& file, const char16_t* section, const char16_t* key, int def) {
  // The system's integer reading: decimal, or hexadecimal after "0x"; an
  // empty or absent value gives the default, text that is no number 0.
  std::u16string value;
  if (!lookup(file, section, key, value) || value.empty()) return def;
  std::string v = narrow(value.c_str());
  const char* p = v.c_str();
  bool neg = false;
  // Takes one optional sign; the comparison runs on the character before the step forward, so neg
  // is true only for a minus.
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16, p += 2;
  unsigned long long n = 0;
  for (;; ++p) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "F" and "f" both give 15.
    // The first character that is no digit of the base ends the number: "12px" gives 12, and
    // "0x1F" gives 1 * 16 + 15 = 31.
    int d = (*p >= '0' && *p <= '9') ? *p - '0'
            : (base == 16 && (*p | 0x20) >= 'a' && (*p | 0x20) <= 'f') ? (*p | 0x20) - 'a' + 10
                                                                        : -1;
    if (d < 0) break;
    // Only the low 32 bits are kept at each step, so a long number wraps instead of overflowing:
    // "4294967295" comes back as -1.
    n = (n * unsigned(base) + unsigned(d)) & 0xFFFFFFFFull;
  }
  uint32_t u = uint32_t(n);
  // The negation is done in unsigned arithmetic, where it is defined for each value, also for the
  // smallest int.
  return int(neg ? 0u - u : u);
}

bool WriteLocalProfileInt(const pathname& file, const char16_t* section, const char16_t* key, int value) {
  return write_value(file, section, key, formatted(u"%d", value).GetString());
}

// Reads decimal only. Text that does not start with a number gives the default, where
// GetLocalProfileInt gives 0.
int64_t GetLocalProfileInt64(const pathname& file, const char16_t* section, const char16_t* key, int64_t def) {
  std::u16string value;
  long long n;
  if (!lookup(file, section, key, value) || scan_ints(value.c_str(), "d", &n) != 1) return def;
  return n;
}

bool WriteLocalProfileInt64(const pathname& file, const char16_t* section, const char16_t* key, int64_t value) {
  return write_value(file, section, key, formatted(u"%I64d", value).GetString());
}

// Goes through the integer reading, so a nonzero number is true and a word such as "yes" reads as
// 0, which is false. The profile class has the opposite rule: its get_bool knows words and not
// numbers.
bool GetLocalProfileBool(const pathname& file, const char16_t* section, const char16_t* key, bool def) {
  return GetLocalProfileInt(file, section, key, def ? 1 : 0) != 0;
}

bool WriteLocalProfileBool(const pathname& file, const char16_t* section, const char16_t* key, bool value) {
  return write_value(file, section, key, value ? u"1" : u"0");
}

namespace {
// Shared by the double and float getters. The conversion reports where it stopped; if it did not
// move, there was no number and the default is returned. A number followed by other text is
// accepted, so "2.5mm" gives 2.5.
template <class T, class Conv>
T scan_real(const pathname& file, const char16_t* section, const char16_t* key, T def, Conv conv) {
  std::u16string value;
  if (!lookup(file, section, key, value)) return def;
  std::string v = narrow(value.c_str());
  char* end = nullptr;
  T r = conv(v.c_str(), &end);
  return end == v.c_str() ? def : r;
}
}  // namespace

double GetLocalProfileDouble(const pathname& file, const char16_t* section, const char16_t* key, double def) {
  return scan_real(file, section, key, def, [](const char* s, char** e) { return std::strtod(s, e); });
}

// Stores up to 15 significant digits, and the g form leaves out trailing zeros, so 0.5 is written
// as "0.5".
bool WriteLocalProfileDouble(const pathname& file, const char16_t* section, const char16_t* key, double value) {
  return write_value(file, section, key, formatted(u"%.*g", 15, value).GetString());
}

// The format receives one double and nothing else, so it must hold exactly one floating-point
// conversion. A null format falls back to the 15-digit form.
bool WriteLocalProfileDouble(const pathname& file, const char16_t* section, const char16_t* key, double value,
                             const char16_t* format) {
  if (!format) return WriteLocalProfileDouble(file, section, key, value);
  return write_value(file, section, key, formatted(format, value).GetString());
}

float GetLocalProfileFloat(const pathname& file, const char16_t* section, const char16_t* key, float def) {
  return scan_real(file, section, key, def, [](const char* s, char** e) { return std::strtof(s, e); });
}

// Six significant digits are stored, so a third is written as "0.333333".
bool WriteLocalProfileFloat(const pathname& file, const char16_t* section, const char16_t* key, float value) {
  return write_value(file, section, key, formatted(u"%.*g", 6, double(value)).GetString());
}

// All three numbers must be there, or the default is returned. "255,128,0" gives 255 + 128 * 256 =
// 0x0080FF.
uint32_t GetLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key, uint32_t def) {
  std::u16string value;
  long long c[3];
  if (!lookup(file, section, key, value) || scan_ints(value.c_str(), "d , d , d", c) != 3) return def;
  // Each part is reduced to its low eight bits, not limited to 255, so 300 becomes 44.
  return uint32_t(c[0] & 0xFF) | uint32_t(c[1] & 0xFF) << 8 | uint32_t(c[2] & 0xFF) << 16;
}

// Writes the low byte first, in the order the getter expects; the top byte of the value is not
// stored.
bool WriteLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key, uint32_t value) {
  return write_value(file, section, key,
                     formatted(u"%d,%d,%d", int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF))
                         .GetString());
}

color_3<unsigned char> GetLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                                            const color_3<unsigned char>& def) {
  std::u16string value;
  long long c[3];
  if (!lookup(file, section, key, value) || scan_ints(value.c_str(), "d , d , d", c) != 3) return def;
  // The casts keep the low eight bits, as the masks of the packed form do.
  return {(unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2]};
}

bool WriteLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                            const color_3<unsigned char>& v) {
  return write_value(file, section, key, formatted(u"%d,%d,%d", v.red, v.green, v.blue).GetString());
}

color_4<unsigned char> GetLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                                            const color_4<unsigned char>& def) {
  std::u16string value;
  if (!lookup(file, section, key, value)) return def;
  long long c[4];
  // Four numbers are tried first, because the shorter pattern also matches the start of a
  // four-part value and would drop its alpha. A value with three numbers takes alpha from the
  // default.
  if (scan_ints(value.c_str(), "d , d , d , d", c) == 4)
    return {(unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2], (unsigned char)c[3]};
  if (scan_ints(value.c_str(), "d , d , d", c) == 3)
    return {(unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2], def.alpha};
  return def;
}

bool WriteLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                            const color_4<unsigned char>& v) {
  return write_value(file, section, key,
                     formatted(u"%d,%d,%d,%d", v.red, v.green, v.blue, v.alpha).GetString());
}

// Slashes become backslashes in whichever text is returned, the stored value or the default.
CKeloString GetLocalProfilePathName(const pathname& file, const char16_t* section, const char16_t* key,
                                    const char16_t* def) {
  CKeloString s = GetLocalProfileString(file, section, key, def);
  s.Replace(u'/', u'\\');
  return s;
}

bool WriteLocalProfilePathName(const pathname& file, const char16_t* section, const char16_t* key,
                               const pathname& value) {
  return write_value(file, section, key, value.c_str());
}

// Gives the entry lines trimmed but otherwise as written, with their quotes. Comments and blank
// lines are left out, and a missing file or section gives an empty list.
CKeloString GetLocalProfileSection(const pathname& file, const char16_t* section) {
  settings_file f;
  std::vector<std::u16string> items;
  size_t header, end;
  if (section && f.load(file) && find_section(f, section, header, end))
    for (size_t i = header + 1; i < end; ++i)
      if (parse(f.lines[i]).kind == line_kind::entry) items.emplace_back(trim(f.lines[i]));
  return join(items);
}

// A key that occurs twice is listed twice, and a line without an equals sign counts as a key.
CKeloString GetLocalProfileKeyNames(const pathname& file, const char16_t* section) {
  settings_file f;
  std::vector<std::u16string> items;
  size_t header, end;
  if (section && f.load(file) && find_section(f, section, header, end))
    for (size_t i = header + 1; i < end; ++i) {
      parsed_line p = parse(f.lines[i]);
      if (p.kind == line_kind::entry) items.emplace_back(p.name);
    }
  return join(items);
}

// Lists each header in file order, so a repeated section name appears more than once, although
// lookups reach only the first.
CKeloString GetLocalProfileSectionNames(const pathname& file) {
  settings_file f;
  std::vector<std::u16string> items;
  if (f.load(file))
    for (const auto& l : f.lines) {
      parsed_line p = parse(l);
      if (p.kind == line_kind::section) items.emplace_back(p.name);
    }
  return join(items);
}

// ---- profile ----

bool nocase_less::operator()(const char16_t* a, const char16_t* b) const {
  for (;; ++a, ++b) {
    char16_t x = ascii_fold(*a), y = ascii_fold(*b);
    if (x != y) return x < y;
    if (!x) return false;
  }
}

profile::profile() : m_text(std::make_shared<std::u16string>()) {}
profile::~profile() = default;

// The text is shared, so the copied name and value pointers stay valid. The section map cannot be
// copied, because its pointers lead to the other profile's list nodes, so it is built again.
profile::profile(const profile& other) : m_sections(other.m_sections), m_text(other.m_text) { rebuild_map(); }

// Moving a list hands over its nodes without changing their addresses, so the moved map still
// points to the right sections and needs no rebuilding. The source gets a fresh empty buffer and
// can be used again.
profile::profile(profile&& other) noexcept
    : m_sections(std::move(other.m_sections)), m_map(std::move(other.m_map)), m_text(std::move(other.m_text)) {
  other.m_sections.clear();
  other.m_map.clear();
  other.m_text = std::make_shared<std::u16string>();
}

// The test for self-assignment spares needless work; the map must be rebuilt after the sections
// are replaced, as its old pointers lead to nodes that may be gone.
profile& profile::operator=(const profile& other) {
  if (this != &other) {
    m_sections = other.m_sections;
    m_text = other.m_text;
    rebuild_map();
  }
  return *this;
}

profile& profile::operator=(profile&& other) noexcept {
  if (this != &other) {
    m_sections = std::move(other.m_sections);
    m_map = std::move(other.m_map);
    m_text = std::move(other.m_text);
    other.m_sections.clear();
    other.m_map.clear();
    other.m_text = std::make_shared<std::u16string>();
  }
  return *this;
}

// Relies on std::list keeping its elements in place: the stored addresses stay good when more
// sections are added.
void profile::rebuild_map() {
  m_map.clear();
  for (auto& s : m_sections) m_map.emplace(s.name, &s);
}

void profile::load(const char16_t* text, size_t length) { load(std::u16string(text ? text : u"", text ? length : 0)); }

// Builds each unit from its two bytes, so the result does not depend on the machine's byte order.
// An odd last byte is dropped.
void profile::load(const xbuffer& text) {
  std::u16string units(size_t(text.size() / 2), u'\0');
  const unsigned char* b = text.data();
  for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(b[2 * i] | (b[2 * i + 1] << 8));
  load(std::move(units));
}

// Parses in place by writing null characters over separators in the buffer. Pointers obtained
// before this call become invalid unless another copy of the profile still holds the old buffer.
void profile::load(std::u16string text) {
  m_sections.clear();
  m_map.clear();
  auto buffer = std::make_shared<std::u16string>(std::move(text));
  // The extra terminator gives the last line a place for its closing null when the text has no
  // final line feed. It is left out of size.
  buffer->push_back(u'\0');
  char16_t* data = buffer->data();
  size_t size = buffer->size() - 1;
  section_data* current = nullptr;
  for (size_t start = 0; start <= size;) {
    size_t end = start;
    while (end < size && data[end] != u'\n' && data[end] != u'\0') ++end;
    // The next start is fixed before trimming moves the end. A null character inside the text ends
    // a line just as a line feed does.
    size_t next = end + 1;
    while (start < end && data[start] == u' ') ++start;
    while (end > start && (data[end - 1] == u'\r' || data[end - 1] == u' ')) --end;
    data[end] = u'\0';
    char16_t* line = data + start;
    size_t len = end - start;
    start = next;
    if (len == 0 || line[0] == u';') continue;
    // The closing bracket must be the last character of the line: "[a] x" is not a header here,
    // but it is one for parse. Blanks inside the brackets remain part of the name.
    if (line[0] == u'[' && line[len - 1] == u']' && len >= 2) {
      line[len - 1] = u'\0';
      char16_t* name = line + 1;
      if (!*name) continue;
      // A repeated section continues the earlier one, which keeps its first spelling and its place
      // in the list.
      auto found = m_map.find(name);
      if (found != m_map.end()) {
        current = found->second;
      } else {
        m_sections.emplace_back();
        current = &m_sections.back();
        current->name = name;
        m_map.emplace(name, current);
      }
      continue;
    }
    // Entries before the first header belong to no section and are dropped.
    if (!current) continue;
    char16_t* eq = line;
    while (*eq && *eq != u'=') ++eq;
    // Without an equals sign eq stands on the line's terminator, so the value is a valid empty
    // string, not null.
    char16_t* value = eq;  // empty without '='
    if (*eq) {
      *eq = u'\0';
      value = eq + 1;
    }
    // Cuts the blanks between key and equals sign. For  a = "b c"  the key becomes a, and after
    // the steps below the value is b c.
    char16_t* key_end = eq;
    while (key_end > line && key_end[-1] == u' ') --key_end;
    *key_end = u'\0';
    if (!*line) continue;
    while (*value == u' ') ++value;
    size_t vlen = std::char_traits<char16_t>::length(value);
    // Only double quotes are removed here, whereas parse also takes single ones. The closing quote
    // is overwritten and the start moves past the opening one.
    if (vlen >= 2 && value[0] == u'"' && value[vlen - 1] == u'"') {
      value[vlen - 1] = u'\0';
      ++value;
    }
    // The list keeps repeated keys in file order, while the map holds the last value given, so
    // lookups by key answer with the last one. The local-profile functions answer with the first.
    current->entries.emplace_back(line, value);
    current->values[line] = value;
  }
  // Moving the pointer leaves the characters where they are, so the names and values collected
  // above stay valid.
  m_text = std::move(buffer);
}

// A null answer may be passed on to the static getters, which treat it as a missing key and return
// the default.
const profile::section_data* profile::find_section(const char16_t* name) const {
  if (!name) return nullptr;
  auto it = m_map.find(name);
  return it == m_map.end() ? nullptr : it->second;
}

// The result points into the profile's buffer or is the caller's own default, so it must not be
// freed.
const char16_t* profile::get_string(const section_data* s, const char16_t* key, const char16_t* def) {
  if (!s || !key) return def;
  auto it = s->values.find(key);
  return it == s->values.end() ? def : it->second;
}

// Decimal only, so "0x1F" gives 0. A missing or empty value gives the default, but text without a
// number gives 0.
int profile::get_int(const section_data* s, const char16_t* key, int def) {
  const char16_t* v = get_string(s, key, nullptr);
  if (!v || !*v) return def;
  return int(std::strtol(to_utf8(v).c_str(), nullptr, 10));
}

// Text that is no number gives 0 here, while GetLocalProfileDouble returns the default for it.
double profile::get_double(const section_data* s, const char16_t* key, double def) {
  const char16_t* v = get_string(s, key, nullptr);
  if (!v || !*v) return def;
  return std::strtod(to_utf8(v).c_str(), nullptr);
}

// Uses the same text form and byte order as the packed GetLocalProfileColor.
uint32_t profile::get_color(const section_data* s, const char16_t* key, uint32_t def) {
  const char16_t* v = get_string(s, key, nullptr);
  long long c[3];
  if (!v || scan_ints(v, "d , d , d", c) != 3) return def;
  return uint32_t(c[0] & 0xFF) | uint32_t(c[1] & 0xFF) << 8 | uint32_t(c[2] & 0xFF) << 16;
}

// The four numbers fill the rectangle in the order they are written; fewer than four give the
// default.
rect2i profile::get_rect(const section_data* s, const char16_t* key, const rect2i& def) {
  const char16_t* v = get_string(s, key, nullptr);
  long long c[4];
  if (!v || scan_ints(v, "d , d , d , d", c) != 4) return def;
  return {int32_t(c[0]), int32_t(c[1]), int32_t(c[2]), int32_t(c[3])};
}

size2i profile::get_size(const section_data* s, const char16_t* key, const size2i& def) {
  const char16_t* v = get_string(s, key, nullptr);
  long long c[2];
  if (!v) return def;
  // Accepts "640,480" and "640x480". For the second, the comma pattern stops at the x with one
  // number read, and the next scan starts afresh and fills both. The x must be a small letter.
  if (scan_ints(v, "d , d", c) == 2 || scan_ints(v, "d x d", c) == 2) return {int32_t(c[0]), int32_t(c[1])};
  return def;
}

// The optional flag tells a recognised word from a default: it is true only for yes, true, no or
// false in whatever case. A value such as "1" gives the default and leaves the flag false.
bool profile::get_bool(const section_data* s, const char16_t* key, bool def, bool* found) {
  const char16_t* v = get_string(s, key, nullptr);
  if (found) *found = false;
  if (!v) return def;
  u16view t(v);
  bool is_true = same_nocase(t, u"yes") || same_nocase(t, u"true");
  bool is_false = same_nocase(t, u"no") || same_nocase(t, u"false");
  if (!is_true && !is_false) return def;
  if (found) *found = true;
  return is_true;
}

}  // namespace Kelo
