// Text forms of XML values (see xml_value_forms.h).
#include "kernel/xml/xml_value_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <limits>
#include <numbers>

#include "kernel/foundation/fonts.h"
#include "kernel/foundation/parse.h"

namespace Kelo {

namespace xml {

namespace {

// A name of 32 characters or more is never an installed face.
bool installed_face(const char16_t* face) {
  if (!face || !*face || std::char_traits<char16_t>::length(face) >= 32) return false;
  return CheckFontInstalled(face).installed();
}

// Process-wide and never null: set_font_checker puts installed_face back when it is given null, so
// getFontFace calls it without a test.
font_check_fn g_font_check = installed_face;

// The formatted wide scan of the multi-component forms: a blank in the
// pattern matches any white space, ',' must be present, and white space is
// skipped before each number. Text after the last component is ignored.
class scanner {
 public:
  explicit scanner(const char16_t* p) : m_p(p) {}

  void white() {
    while (is_xml_white(*m_p)) ++m_p;
  }
  // White space before the comma is skipped here and after it by the next number's scan, so "1 ,
  // 2" passes. When no comma follows, the skipped white space stays consumed.
  bool comma() {
    white();
    if (*m_p != u',') return false;
    ++m_p;
    return true;
  }
  // "%u" and "%d": a sign is accepted, the value wraps to 32 bits.
  bool u32(uint32_t& out) {
    white();
    bool neg = false;
    // The increment steps over the sign whichever it is, and only '-' sets neg. White space after
    // the sign is not skipped, so "- 5" fails on the digit test.
    if (*m_p == u'+' || *m_p == u'-') neg = *m_p++ == u'-';
    if (*m_p < u'0' || *m_p > u'9') return false;
    uint32_t v = 0;
    while (*m_p >= u'0' && *m_p <= u'9') v = v * 10u + uint32_t(*m_p++ - u'0');
    // Unsigned arithmetic makes the wrap well defined: "4294967296" gives 0 and "-1" gives
    // 4294967295, which i32 turns back into -1.
    out = neg ? uint32_t(0u - v) : v;
    return true;
  }
  bool i32(int32_t& out) {
    uint32_t u;
    if (!u32(u)) return false;
    out = int32_t(u);
    return true;
  }
  // "%lf" and "%f".
  bool f64(double& out) {
    white();
    char buf[128];
    size_t n = 0;
    // The number is copied as 8-bit characters because strtod_l reads only those. The copy stops
    // at white space, a comma, the end of the text or any character outside printable ASCII, and
    // holds at most 127 characters so that the terminator fits.
    const char16_t* q = m_p;
    while (n + 1 < sizeof buf && *q > u' ' && *q < 127 && *q != u',') buf[n++] = char(*q++);
    buf[n] = 0;
    // The C scan reads the number as the C library's conversion does (one
    // sign, hexadecimal forms, an 'e' without digits left unread; overflow
    // as infinity), independent of the process locale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = buf;
    const double v = strtod_l(buf, &end, c_locale);
    if (end == buf) return false;
    // Each buffer character stands for one UTF-16 unit, so the length strtod_l used is also the
    // distance to move in the text. "1.5e,2" moves by 3 and stops on the 'e', so the next comma()
    // fails.
    m_p += end - buf;
    out = v;
    return true;
  }
  bool f32(float& out) {
    double d;
    if (!f64(d)) return false;
    out = float(d);
    return true;
  }

 private:
  const char16_t* m_p;
};

template <size_t N>
bool scan_u32(const char16_t* text, uint32_t (&v)[N]) {
  // A failure part way leaves the earlier components already stored in v, which is why the getters
  // scan into a local array and assign their target only on success. The first component has no
  // comma before it, hence the test on i.
  if (!text) return false;
  scanner s(text);
  for (size_t i = 0; i < N; ++i)
    if ((i && !s.comma()) || !s.u32(v[i])) return false;
  return true;
}

template <size_t N>
bool scan_f64(const char16_t* text, double (&v)[N]) {
  if (!text) return false;
  scanner s(text);
  for (size_t i = 0; i < N; ++i)
    if ((i && !s.comma()) || !s.f64(v[i])) return false;
  return true;
}

template <size_t N>
bool scan_f32(const char16_t* text, float (&v)[N]) {
  if (!text) return false;
  scanner s(text);
  for (size_t i = 0; i < N; ++i)
    if ((i && !s.comma()) || !s.f32(v[i])) return false;
  return true;
}

constexpr double kValueDegToRad = std::numbers::pi / 180.0;
constexpr double kValueRadToDeg = 180.0 / std::numbers::pi;

// One number and nothing but white space around it.
bool single_number(const char16_t* text, double& out) {
  if (!text) return false;
  return parse_number(text, out);
}

}  // namespace

font_check_fn set_font_checker(font_check_fn fn) {
  font_check_fn old = g_font_check;
  g_font_check = fn ? fn : installed_face;
  return old;
}

std::string guidText(const GUID& guid) {
  char buf[40];
  FormatGuid(buf, sizeof buf, guid);
  return buf;
}

// ---- holder ----

bool textNodeValue::init(const dom::node& node) {
  // Clearing first means that a failed init leaves no old text behind.
  clear();
  if (!node) return false;
  // Only the first child is read, so an element without children counts as having no text, and
  // text that follows a nested element is not seen.
  dom::node child = node.first_child();
  if (!child) return false;
  if (!child.value(m_value)) return false;
  m_text = m_value.GetString();
  return true;
}

bool textNodeValue::init(const dom::attribute_map& map, const char16_t* name) {
  clear();
  if (!map || !name) return false;
  dom::node attribute = map.get_named_item(name);
  if (!attribute || !attribute.value(m_value)) return false;
  m_text = m_value.GetString();
  return true;
}

// m_text is the pointer GetString returned for m_value, so the two are reset together; changing
// m_value and keeping the old m_text could leave a dangling pointer.
void textNodeValue::clear() noexcept {
  m_value.Empty();
  m_text = nullptr;
}

// A missing text on either side counts as empty, so null equals "". Order goes by UTF-16 code
// unit, with no locale or case rules, and a prefix sorts first because its terminator is the
// smaller unit: "ab" before "abc".
int textNodeValue::compare(const char16_t* other) const noexcept {
  const char16_t* a = m_text ? m_text : u"";
  const char16_t* b = other ? other : u"";
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

// Folds A to Z only; an accented capital differs from its small letter. The result is a
// difference, not -1 or 1: "a" against "C" gives 97 - 99 = -2, so callers may use only the sign.
int textNodeValue::icompare(const char16_t* other) const noexcept {
  const char16_t* a = m_text ? m_text : u"";
  const char16_t* b = other ? other : u"";
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (;; ++a, ++b) {
    char16_t x = lower(*a), y = lower(*b);
    if (x != y) return int(x) - int(y);
    if (!x) return 0;
  }
}

const char16_t* textNodeValue::trim(size_t& length) const noexcept {
  length = 0;
  if (!m_text) return nullptr;
  // The terminator is not white space, so the skipping stops at the end of an all-blank text; that
  // gives length 0 with a non-null pointer, which callers can tell from no text.
  const char16_t* first = m_text;
  while (is_xml_white(*first)) ++first;
  const char16_t* last = first + std::char_traits<char16_t>::length(first);
  while (last > first && is_xml_white(last[-1])) --last;
  length = size_t(last - first);
  return first;
}

CKeloString textNodeValue::trimmedString() const {
  size_t n;
  const char16_t* p = trim(n);
  return p ? CKeloString(p, int(n)) : CKeloString();
}

bool textNodeValue::toBool(bool def) const {
  bool v;
  return getBool(v) ? v : def;
}

// Nine getters share this body. The null test comes first so that parse_number never receives a
// missing text, and the type of v decides which parse_number is used.
#define KELO_NUMBER_GETTER(NAME, T)                     \
  bool textNodeValue::NAME(T& v, int base) const {      \
    return m_text && parse_number(m_text, v, base);     \
  }
KELO_NUMBER_GETTER(getChar, char)
KELO_NUMBER_GETTER(getSChar, signed char)
KELO_NUMBER_GETTER(getUChar, unsigned char)
KELO_NUMBER_GETTER(getShort, short)
KELO_NUMBER_GETTER(getUShort, unsigned short)
KELO_NUMBER_GETTER(getInt, int)
KELO_NUMBER_GETTER(getLong, int32_t)
KELO_NUMBER_GETTER(getUInt, unsigned)
KELO_NUMBER_GETTER(getULong, uint32_t)
#undef KELO_NUMBER_GETTER

bool textNodeValue::getInt64(int64_t& v, int base) const {
  long long x;
  if (!m_text || !parse_number(m_text, x, base)) return false;
  v = x;
  return true;
}

bool textNodeValue::getUInt64(uint64_t& v, int base) const {
  unsigned long long x;
  if (!m_text || !parse_number(m_text, x, base)) return false;
  v = x;
  return true;
}

bool textNodeValue::getSizeT(size_t& v, int base) const {
  uint64_t x;
  if (!getUInt64(x, base)) return false;
  v = size_t(x);
  return true;
}

bool textNodeValue::getFloat(float& v) const {
  // Narrowed first, then checked: a text just above the largest float that
  // rounds down to it is a valid float.
  return m_text && parse_number(m_text, v);
}

bool textNodeValue::getDouble(double& v) const { return m_text && parse_number(m_text, v); }

bool textNodeValue::getBool(bool& v) const {
  size_t n;
  const char16_t* p = trim(n);
  if (!p) return false;
  // Compares with A to Z folded. It reads n characters of word, so the length must be tested
  // first, as the calls below do; " TRUE " trims to 4 characters and matches, while "yes" and an
  // empty text match nothing.
  auto same = [&](const char16_t* word) {
    for (size_t i = 0; i < n; ++i) {
      char16_t c = p[i] >= u'A' && p[i] <= u'Z' ? char16_t(p[i] + 32) : p[i];
      if (c != word[i]) return false;
    }
    return true;
  };
  if (n == 1 && (*p == u'1' || *p == u'0')) {
    v = *p == u'1';
    return true;
  }
  if (n == 4 && same(u"true")) {
    v = true;
    return true;
  }
  if (n == 5 && same(u"false")) {
    v = false;
    return true;
  }
  return false;
}

bool textNodeValue::getPathName(pathname& v) const {
  if (!m_text) return false;
  // The path form turns slashes into backslashes; getUrl below keeps them, as a URL needs forward
  // slashes.
  v = pathname(trimmedString());
  v.slash_to_backsl();
  return true;
}

bool textNodeValue::getUrl(pathname& v) const {
  if (!m_text) return false;
  v = pathname(trimmedString());
  return true;
}

bool textNodeValue::getColor(uint32_t& v) const {
  uint32_t c[3];
  if (!scan_u32(m_text, c)) return false;
  // The first number lands in the lowest byte: "255,128,0" gives 255 + 128 * 256 = 33023. Each
  // component keeps its low 8 bits only, so 300 becomes 44.
  v = (c[0] & 0xff) | (c[1] & 0xff) << 8 | (c[2] & 0xff) << 16;
  return true;
}

bool textNodeValue::getColor3ub(color_3<unsigned char>& v) const {
  uint32_t c[3];
  if (!scan_u32(m_text, c)) return false;
  v = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
  return true;
}

bool textNodeValue::getColor4ub(color_4<unsigned char>& v) const {
  uint32_t c[4];
  if (!scan_u32(m_text, c)) return false;
  v = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
  return true;
}

bool textNodeValue::getColor4RGB(color_4<unsigned char>& v) const {
  uint32_t c[3];
  if (!scan_u32(m_text, c)) return false;
  // Only three components are read; alpha keeps the value the caller put there.
  v.red = uint8_t(c[0]);
  v.green = uint8_t(c[1]);
  v.blue = uint8_t(c[2]);
  return true;
}

bool textNodeValue::getColor3f(color_3<float>& v) const {
  float c[3];
  if (!scan_f32(m_text, c)) return false;
  v = {c[0], c[1], c[2]};
  return true;
}

bool textNodeValue::getColor4f(color_4<float>& v) const {
  float c[4];
  if (!scan_f32(m_text, c)) return false;
  v = {c[0], c[1], c[2], c[3]};
  return true;
}

bool textNodeValue::getLineStyle(shape_line_style& v) const {
  uint32_t c[6];
  if (!scan_u32(m_text, c)) return false;
  // The codes are limited differently. In a text starting "-1,-1" both scan as 4294967295: code1
  // is seen as signed -1 and clamps to 0, while code2 is compared unsigned and ends at 10.
  v.code1 = std::clamp(int32_t(c[0]), 0, 5);
  v.code2 = int32_t(std::min<uint32_t>(c[1], 10));
  v.color = {uint8_t(c[2]), uint8_t(c[3]), uint8_t(c[4]), uint8_t(c[5])};
  return true;
}

bool textNodeValue::getFillStyle(shape_fill_style& v) const {
  uint32_t c[6];
  if (!scan_u32(m_text, c)) return false;
  v.code1 = std::clamp(int32_t(c[0]), 0, 2);
  v.code2 = std::clamp(int32_t(c[1]), 0, 41);
  v.color = {uint8_t(c[2]), uint8_t(c[3]), uint8_t(c[4]), uint8_t(c[5])};
  return true;
}

bool textNodeValue::getLatLon(latlon& v) const {
  double c[2];
  if (!scan_f64(m_text, c)) return false;
  // The text holds degrees and latlon holds radians: "45,90" gives about 0.785 and 1.571.
  // formatLatLon converts back.
  v.lat = c[0] * kValueDegToRad;
  v.lon = c[1] * kValueDegToRad;
  return true;
}

bool textNodeValue::getLatLonAlt(latlonalt& v) const {
  double c[3];
  if (!scan_f64(m_text, c)) return false;
  v.lat = c[0] * kValueDegToRad;
  v.lon = c[1] * kValueDegToRad;
  v.alt = c[2];
  return true;
}

bool textNodeValue::getAngle2d(angle_2<double>& v) const {
  double d;
  if (!single_number(m_text, d)) return false;
  v.value = d * kValueDegToRad;
  return true;
}

bool textNodeValue::getDegree2d(degree_2<double>& v) const {
  double d;
  if (!single_number(m_text, d)) return false;
  v.value = d;
  return true;
}

bool textNodeValue::getCoordinateSystem(CoordinateSystem& v) const {
  if (!m_text) return false;
  scanner s(m_text);
  int32_t kind;
  uint32_t zone;
  if (!s.i32(kind) || !s.comma() || !s.u32(zone)) return false;
  switch (kind) {
    case 0:
    case 1: break;
    case 2:
    case 3:
      // "2,-1" scans the zone as 4294967295 and is rejected by the upper bound, just as "2,20" is;
      // "2,19" passes.
      if (zone < 1 || zone > 19) return false;
      break;
    case 4:
    case 5:
      if (zone < 1 || zone > 60) return false;
      break;
    default: return false;
  }
  v = CoordinateSystem(CoordinateSystemType(kind), zone);
  return true;
}

bool textNodeValue::getPoint(point2i& v) const {
  uint32_t c[2];
  if (!scan_u32(m_text, c)) return false;
  // The scan's wrap undoes itself in the cast: "-5" is read as 4294967291 and comes back as -5.
  v = {int32_t(c[0]), int32_t(c[1])};
  return true;
}

bool textNodeValue::getSize(size2i& v) const {
  uint32_t c[2];
  if (!scan_u32(m_text, c)) return false;
  v = {int32_t(c[0]), int32_t(c[1])};
  return true;
}

bool textNodeValue::getPoint2d(point_2<double>& v) const {
  double c[2];
  if (!scan_f64(m_text, c)) return false;
  v = {c[0], c[1]};
  return true;
}

bool textNodeValue::getFontFace(CKeloString& face) const {
  if (!m_text) return false;
  const char16_t* p = m_text;
  // Walks a list separated by semicolons from left to right and takes the first installed face.
  // With "Foo; ;Arial" and only Arial installed, Foo is refused, the blank item is skipped and
  // Arial is returned. If none fits, face is left alone.
  while (true) {
    const char16_t* end = p;
    while (*end && *end != u';') ++end;
    const char16_t* first = p;
    const char16_t* last = end;
    while (first < last && is_xml_white(*first)) ++first;
    while (last > first && is_xml_white(last[-1])) --last;
    if (last > first) {
      CKeloString item(first, int(last - first));
      if (g_font_check(item.GetString())) {
        face = item;
        return true;
      }
    }
    if (!*end) return false;
    p = end + 1;
  }
}

bool textNodeValue::getGuid(GUID& v) const { return m_text && ParseGuid(m_text, v); }

bool textNodeValue::getSysTime(systime& v, int mask, int expected) const {
  return getSysTime(v, systime::g_timezone, mask, expected);
}

bool textNodeValue::getSysTime(systime& v, milliseconds bias, int mask, int expected) const {
  if (!m_text) return false;
  systime parsed(milliseconds(0));
  const dtfmt format = parsed.parse(m_text, bias);
  // A negative format counts as having no recognised components. The result goes into v only after
  // the mask test, so a time lacking a required part leaves v unchanged.
  const int flags = format < 0 ? 0 : int(systime::get_dtfmt_spec(format));
  if ((flags & mask) != expected) return false;
  v = parsed;
  return true;
}

// ---- written forms ----

const char16_t* formatBool(bool v) { return v ? u"true" : u"false"; }

CKeloString formatInt(int64_t v) { return FormatCString(u"%I64d", v); }
CKeloString formatUInt(uint64_t v) { return FormatCString(u"%I64u", v); }
// 15 digits hide the rounding noise of binary fractions: 0.1 + 0.2 is written as 0.3. The price is
// that a double needing 17 digits does not read back bit for bit.
CKeloString formatDouble(double v) { return FormatCString(u"%.*g", 15, v); }
CKeloString formatFloat(float v) { return FormatCString(u"%.*g", 6, double(v)); }

CKeloString formatColor(uint32_t v) {
  // Mirror of getColor, lowest byte first: 33023 is written as "255,128,0".
  return FormatCString(u"%u,%u,%u", v & 0xffu, (v >> 8) & 0xffu, (v >> 16) & 0xffu);
}
CKeloString formatColor3ub(const color_3<unsigned char>& v) {
  return FormatCString(u"%u,%u,%u", unsigned(v.red), unsigned(v.green), unsigned(v.blue));
}
CKeloString formatColor4ub(const color_4<unsigned char>& v) {
  return FormatCString(u"%u,%u,%u,%u", unsigned(v.red), unsigned(v.green), unsigned(v.blue), unsigned(v.alpha));
}
CKeloString formatColor4RGB(const color_4<unsigned char>& v) {
  return FormatCString(u"%u,%u,%u", unsigned(v.red), unsigned(v.green), unsigned(v.blue));
}
CKeloString formatColor3f(const color_3<float>& v) {
  return FormatCString(u"%.*g,%.*g,%.*g", 6, double(v.red), 6, double(v.green), 6, double(v.blue));
}
CKeloString formatColor4f(const color_4<float>& v) {
  return FormatCString(u"%.*g,%.*g,%.*g,%.*g", 6, double(v.red), 6, double(v.green), 6, double(v.blue), 6,
                       double(v.alpha));
}
CKeloString formatLineStyle(const shape_line_style& v) {
  return FormatCString(u"%u,%u,%u,%u,%u,%u", uint32_t(v.code1), uint32_t(v.code2), unsigned(v.color.red),
                       unsigned(v.color.green), unsigned(v.color.blue), unsigned(v.color.alpha));
}
CKeloString formatFillStyle(const shape_fill_style& v) {
  return FormatCString(u"%u,%u,%u,%u,%u,%u", uint32_t(v.code1), uint32_t(v.code2), unsigned(v.color.red),
                       unsigned(v.color.green), unsigned(v.color.blue), unsigned(v.color.alpha));
}
CKeloString formatLatLon(const latlon& v) {
  return FormatCString(u"%.*g,%.*g", 15, v.lat * kValueRadToDeg, 15, v.lon * kValueRadToDeg);
}
CKeloString formatLatLonAlt(const latlonalt& v) {
  return FormatCString(u"%.*g,%.*g,%.*g", 15, v.lat * kValueRadToDeg, 15, v.lon * kValueRadToDeg, 15, v.alt);
}
CKeloString formatAngle2d(const angle_2<double>& v) { return FormatCString(u"%.*g", 15, v.value * kValueRadToDeg); }
CKeloString formatDegree2d(const degree_2<double>& v) { return FormatCString(u"%.*g", 15, v.value); }
CKeloString formatPoint2d(const point_2<double>& v) { return FormatCString(u"%.*g,%.*g", 15, v.x, 15, v.y); }
CKeloString formatPoint(const point2i& v) { return FormatCString(u"%d,%d", v.x, v.y); }
CKeloString formatSize(const size2i& v) { return FormatCString(u"%d,%d", v.cx, v.cy); }
CKeloString formatGuid(const GUID& v) { return from_utf8(guidText(v)); }

CKeloString formatSysTime(const systime& v, dtfmt format) { return formatSysTime(v, format, systime::g_timezone); }

CKeloString formatSysTime(const systime& v, dtfmt format, milliseconds bias) {
  char16_t buffer[256] = {};
  if (!v.format(format, buffer, 256, bias)) buffer[0] = 0;  // an undefined format writes nothing
  return CKeloString(buffer);
}

CKeloString formatCoordinateSystem(const CoordinateSystem& v) {
  uint32_t zone = v.is_proj() ? v.zone : 0u;
  return FormatCString(u"%d,%u", int32_t(v.type), zone);
}

}  // namespace xml
}  // namespace Kelo
