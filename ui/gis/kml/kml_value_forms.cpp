/*
 * Turns KML text into values and values back into text. The parsers return false for null text,
 * and those with a fixed vocabulary or range also refuse other text; the target then keeps its
 * value, so callers can parse straight into a field that holds its default. parse_coordinates
 * differs in that points added before an error stay in the line. Angles are degrees in text and
 * radians in memory, and write_shortest looks for the shortest degrees that read back to exactly
 * the same radians. The coordinate writers share one routine that builds the text in pieces.
 */
#include "ui/gis/kml/kml_value_forms.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "kernel/dom/element_writer.h"
#include "kernel/foundation/kelo_format.h"
#include "kernel/foundation/parse.h"
#include "kernel/geo/latlon.h"

namespace Kelo::KML {
namespace {

// Exact and case-sensitive; neither text may be null.
bool equals(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  // True only when both texts ended together; if one is a prefix of the other, a NUL meets a
  // character here.
  return *a == *b;
}

// Index of the text in a table of texts, -1 when it is none of them.
template <size_t N>
int find_text(const char16_t* const (&table)[N], const char16_t* text) {
  // The index found becomes the stored enum value, so each table must keep the order of its enum.
  for (size_t i = 0; i < N; ++i)
    if (equals(table[i], text)) return int(i);
  return -1;
}

// Writes the target only for a known word, so an unknown one leaves the default or the earlier
// value. Blanks around the word make it unknown.
template <size_t N>
bool parse_enum(const char16_t* const (&table)[N], int32_t& target, const char16_t* text) {
  if (!text) return false;
  const int i = find_text(table, text);
  if (i < 0) return false;
  target = i;
  return true;
}

template <size_t N>
const char16_t* enum_text(const char16_t* const (&table)[N], int32_t value) {
  // Values come from plain int32_t fields and may be out of range, such as 2 for a pair without a
  // key; those give null.
  return value >= 0 && size_t(value) < N ? table[value] : nullptr;
}

// Positions in these tables are the numeric values stored in the objects. New words belong at the
// end, in step with the enum.
constexpr const char16_t* kAltitudeModes[] = {u"clampToGround", u"relativeToGround", u"absolute"};
constexpr const char16_t* kColorModes[] = {u"normal", u"random"};
constexpr const char16_t* kDisplayModes[] = {u"default", u"hide"};
constexpr const char16_t* kStyleStates[] = {u"normal", u"highlight"};
constexpr const char16_t* kUnits[] = {u"fraction", u"pixels", u"insetPixels"};
constexpr const char16_t* kListItemTypes[] = {u"check", u"checkOffOnly", u"checkHideChildren", u"radioFolder"};
// Here a position is a bit number, not a value: error, at index 2, is stored as 4.
constexpr const char16_t* kItemIconStates[] = {u"open",      u"closed",    u"error",
                                               u"fetching0", u"fetching1", u"fetching2"};

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The limits are in degrees and inclusive, and the result is in radians: with limits of 90, "45"
// gives about 0.7854 and "91" is refused.
bool parse_angle(double& radians, const char16_t* text, double low, double high) {
  if (!text) return false;
  const double degrees = forms::wtof(text);
  if (!(degrees >= low && degrees <= high)) return false;  // NaN fails too
  radians = degrees * kDegreesToRadians;
  return true;
}

}  // namespace

const char16_t* altitude_mode_text(int32_t mode) { return enum_text(kAltitudeModes, mode); }
const char16_t* color_mode_text(int32_t mode) { return enum_text(kColorModes, mode); }
const char16_t* display_mode_text(int32_t mode) { return enum_text(kDisplayModes, mode); }
const char16_t* style_state_text(int32_t state) { return enum_text(kStyleStates, state); }
const char16_t* list_item_type_text(int32_t type) { return enum_text(kListItemTypes, type); }
// Unlike the texts above, this is never null: an unknown unit is written as a fraction, which is
// also how the hot-spot calculations treat it.
const char16_t* unitsEnum_string(int32_t units) {
  return units == units_pixels ? u"pixels" : units == units_insetPixels ? u"insetPixels" : u"fraction";
}

namespace forms {

int32_t wtoi(const char16_t* text) { return text ? xstrtol(text) : 0; }

double wtof(const char16_t* text) { return text ? xstrtod(skip_white(text)) : 0.0; }

// Converting a double beyond float's range is undefined, so such values become infinities first.
// NaN fails both comparisons and stays NaN.
float to_float(double value) {
  if (value > double(FLT_MAX)) return INFINITY;
  if (value < -double(FLT_MAX)) return -INFINITY;
  return float(value);
}

// The cast is undefined outside the range of int32_t, so values are held at its ends and NaN
// becomes 0. Inside the range the fraction is dropped: -2.7 gives -2.
int32_t truncate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

// Any text that is not null sets the target: the two exact words first, otherwise whether the
// leading number is nonzero, so "1" and "2" are both true.
bool parse_boolean(bool& target, const char16_t* text) {
  if (!text) return false;
  if (equals(text, u"true"))
    target = true;
  else if (equals(text, u"false"))
    target = false;
  else
    target = wtoi(text) != 0;
  return true;
}

// Takes the boolean words as 1 and 0, so a field kept as an integer accepts either spelling.
bool parse_integer(int32_t& target, const char16_t* text) {
  if (!text) return false;
  if (equals(text, u"true"))
    target = 1;
  else if (equals(text, u"false"))
    target = 0;
  else
    target = wtoi(text);
  return true;
}

bool parse_double(double& target, const char16_t* text) {
  if (!text) return false;
  target = wtof(text);
  return true;
}

// Out-of-range numbers become infinities through to_float and are not refused.
bool parse_float(float& target, const char16_t* text) {
  if (!text) return false;
  target = to_float(wtof(text));
  return true;
}

// These four differ only in the range they accept; a value outside it is refused, not wrapped
// round or clamped.
bool parse_angle180(double& radians, const char16_t* text) { return parse_angle(radians, text, -180, 180); }
bool parse_angle90(double& radians, const char16_t* text) { return parse_angle(radians, text, -90, 90); }
bool parse_angle360(double& radians, const char16_t* text) { return parse_angle(radians, text, -360, 360); }
bool parse_anglepos90(double& radians, const char16_t* text) { return parse_angle(radians, text, 0, 90); }

bool parse_altitude_mode(int32_t& target, const char16_t* text) { return parse_enum(kAltitudeModes, target, text); }

bool parse_color(color& target, const char16_t* text) {
  // As swscanf "%x": leading blanks, a sign, an optional 0x, hex digits up
  // to the first other character; the number wraps to 32 bits.
  if (!text) return false;
  const char16_t* p = skip_white(text);
  bool negative = false;
  // The sign is consumed whichever it is, but only a minus is remembered.
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // The prefix is skipped only when a hex digit follows; otherwise its 0 is read as the number
  // itself.
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && hex_digit(p[2]) >= 0) p += 2;
  // Without a single digit the text is refused before the target is touched.
  if (hex_digit(*p) < 0) return false;
  uint32_t value = 0;
  // With more than eight digits the earlier ones are shifted out, so the last eight count.
  for (int d; (d = hex_digit(*p)) >= 0; ++p) value = value * 16u + uint32_t(d);
  if (negative) value = 0u - value;
  // The text runs alpha, blue, green, red, which puts red in the lowest byte: "ff0000ff" is opaque
  // red. Shorter text fills from the red end, so "ff" is red with alpha 0.
  target.red = uint8_t(value);
  target.green = uint8_t(value >> 8);
  target.blue = uint8_t(value >> 16);
  target.alpha = uint8_t(value >> 24);
  return true;
}

bool parse_color_mode(int32_t& target, const char16_t* text) { return parse_enum(kColorModes, target, text); }
bool parse_display_mode(int32_t& target, const char16_t* text) { return parse_enum(kDisplayModes, target, text); }
bool parse_style_state(int32_t& target, const char16_t* text) { return parse_enum(kStyleStates, target, text); }
bool parse_units(int32_t& target, const char16_t* text) { return parse_enum(kUnits, target, text); }
bool parse_list_item_type(int32_t& target, const char16_t* text) { return parse_enum(kListItemTypes, target, text); }

// Reads a blank-separated set of words: "open error" sets bits 0 and 2, giving 5. Unknown words
// are skipped, and blank text is accepted as the empty set.
bool parse_item_icon_mode(int32_t& target, const char16_t* text) {
  if (!text) return false;
  int32_t bits = 0;
  const char16_t* p = skip_white(text);
  while (*p) {
    const char16_t* end = skip_non_white(p);
    for (size_t i = 0; i < std::size(kItemIconStates); ++i) {
      const char16_t* word = kItemIconStates[i];
      const size_t n = std::char_traits<char16_t>::length(word);
      // The lengths are compared first, so a word that merely begins like a state does not count.
      if (size_t(end - p) == n && std::char_traits<char16_t>::compare(p, word, n) == 0) bits |= int32_t(1) << i;
    }
    p = skip_white(end);
  }
  target = bits;
  return true;
}

// Appends points given as "lon,lat" or "lon,lat,alt", separated by blanks. Points already in the
// line are kept, and the result is true if the line holds any point at the end.
bool parse_coordinates(latlonalt_line_t& line, const char16_t* text) {
  if (!text) return false;
  // One pass for the checks and the count: no character beyond ASCII, and
  // one more point than there are runs of blanks.
  size_t runs = 0;
  bool in_blank = false;
  for (const char16_t* q = text; *q; ++q) {
    // Checked over the whole text before parsing, so this refusal adds no points at all.
    if (*q > 127) return false;
    const bool blank = is_blank(*q);
    if (blank && !in_blank) ++runs;
    in_blank = blank;
  }
  // An upper bound when blanks lead or trail: "1,2 3,4" has one run and two points, while a
  // trailing blank reserves one too many.
  line.reserve(line.size() + runs + 1);
  const char16_t* p = skip_white(text);
  while (*p) {
    const char16_t* end;
    const double lon = xstrtod(p, &end);
    // The comma must follow the longitude at once.
    if (end == p || *end != u',') return false;
    p = end + 1;
    const double lat = xstrtod(p, &end);
    if (end == p) return false;
    // The altitude is optional and 0 when left out.
    double alt = 0;
    if (*end == u',') {
      p = end + 1;
      alt = xstrtod(p, &end);
      if (end == p) return false;
    }
    // The text gives longitude first, the constructor takes latitude first.
    latlon position(lat * kDegreesToRadians, lon * kDegreesToRadians);
    position.normalize_pi();
    line.emplace_back(position, alt);
    // A fourth number is not accepted: its comma is left here, and the next round finds no number
    // in front of it and returns false.
    p = skip_white(end);
  }
  return !line.empty();
}

// Sixteen significant digits without trailing zeros: 0.390625 is written as it stands.
CKeloString format_double(double value) {
  CKeloString s;
  s.Format(u"%.16g", value);
  return s;
}

namespace {

// The text copied into `out` (NUL-terminated); its length.
size_t copy_text(char* out, size_t size, const char* text, size_t length) {
  // With no room even for the NUL, nothing is written; text that is too long is cut to size - 1
  // characters.
  if (size == 0) return 0;
  if (length >= size) length = size - 1;
  std::memcpy(out, text, length);
  out[length] = 0;
  return length;
}

// The text's number, correctly rounded (up to 15 digits the KML reader
// reads the same; beyond, it may be a bit off).
double exact_value(const char* text) {
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// Whether the text reads back, multiplied by `back`, to the held value.
bool reads_back(const char* text, double back, double held) { return exact_value(text) * back == held; }

// The fewest significant digits of the value that read back; 0 when no
// count up to 17 does.
size_t fewest_digits(char* text, size_t size, double value, double back, double held) {
  // Tries one digit, then two, and so on, and leaves the first text that reads back in the buffer.
  // For 180 two digits suffice and give "1.8e+02", which write_shortest tidies.
  for (int digits = 1; digits <= 17; ++digits) {
    const auto r = std::to_chars(text, text + size - 1, value, std::chars_format::general, digits);
    // The form did not fit the buffer, which is reported like finding none.
    if (r.ec != std::errc()) return 0;
    *r.ptr = 0;
    if (reads_back(text, back, held)) return size_t(r.ptr - text);
  }
  return 0;
}

// The significant digits of a number's text (no sign, point or exponent).
int significant_digits(const char* text) {
  // Leading zeros do not count, inner and trailing ones do: "0.005" has 1 and "180" has 3. The
  // scan stops at the exponent so that its digits are left out.
  int digits = 0;
  bool leading = true;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (leading && *p == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

}  // namespace

// Writes value as text and returns its length without the NUL. The reader will multiply the number
// by back, and held is what must come out: for an angle, value is in degrees, back is the
// degree-to-radian factor and held is in radians. The text is sought against held, not value, as
// the conversion to degrees may already have rounded.
size_t write_shortest(char* out, size_t size, double value, double back, double held) {
  char text[40];
  size_t length = 0;
  if (std::isfinite(value)) {
    // Most values (a text read, a whole metre) have a short exact form that
    // reads back: no shorter text lies near enough to read back too.
    const auto r = std::to_chars(text, text + sizeof text - 1, value);
    if (r.ec == std::errc()) {
      *r.ptr = 0;
      if (significant_digits(text) <= 12 && reads_back(text, back, held))
        return copy_text(out, size, text, size_t(r.ptr - text));
    }
    length = fewest_digits(text, sizeof text, value, back, held);
    // The trip through radians may leave the degrees a bit or two off
    // every text that reads back: their neighbours are tried then.
    double below = value, above = value;
    // Moves outward one representable double at a time, up to four each way, and stops at the
    // first that reads back, the upper neighbour being tried first.
    for (int step = 0; step < 4 && !length; ++step) {
      above = std::nextafter(above, INFINITY);
      below = std::nextafter(below, -INFINITY);
      length = fewest_digits(text, sizeof text, above, back, held);
      if (!length) length = fewest_digits(text, sizeof text, below, back, held);
    }
  }
  // Reached for infinities and NaN, and for values with no text that reads back; they get the
  // standard shortest form of value itself.
  if (!length) {
    const auto r = std::to_chars(text, text + sizeof text - 1, value);
    return r.ec == std::errc() ? copy_text(out, size, text, size_t(r.ptr - text)) : copy_text(out, size, "", 0);
  }
  // The same digits in the shorter of the plain and the exponent forms
  // ("180" rather than "1.8e+02").
  char tidy[40];
  const auto r = std::to_chars(tidy, tidy + sizeof tidy - 1, exact_value(text));
  if (r.ec == std::errc() && size_t(r.ptr - tidy) <= length) {
    *r.ptr = 0;
    // Checked again because the text has changed; if it no longer reads back, the form already
    // proven is used.
    if (reads_back(tidy, back, held)) return copy_text(out, size, tidy, size_t(r.ptr - tidy));
  }
  return copy_text(out, size, text, length);
}

CKeloString format_angle(double radians) {
  char text[32];
  // The longest double in this form takes 24 characters, so the buffer holds it with its NUL.
  write_shortest(text, sizeof text, radians * kRadiansToDegrees, kDegreesToRadians, radians);
  return CKeloString(from_utf8(text));
}

// Always eight digits in the order that parse_color reads: opaque red gives "ff0000ff".
CKeloString format_color(const color& c) {
  CKeloString s;
  s.Format(u"%02x%02x%02x%02x", unsigned(c.alpha), unsigned(c.blue), unsigned(c.green), unsigned(c.red));
  return s;
}

// The reverse of parse_item_icon_mode: 5 gives "open error". Bits without a word are dropped, and
// 0 gives empty text.
CKeloString format_item_icon_mode(int32_t bits) {
  CKeloString s;
  for (size_t i = 0; i < std::size(kItemIconStates); ++i)
    if (bits & (int32_t(1) << i)) {
      if (!s.IsEmpty()) s += u" ";
      s += kItemIconStates[i];
    }
  return s;
}

namespace {

// The coordinates text in UTF-8 pieces of about a piece's size.
template <class Take>
void coordinate_pieces(const latlonalt_line_t& line, bool close, bool first_only, Take&& take) {
  // An empty line has no front, so it must leave before the closing test below.
  if (line.empty()) return;
  constexpr size_t k_piece = 8192;
  constexpr size_t k_tuple = 80;  // three numbers of up to 24 characters, two commas and a line break
  char piece[k_piece];
  size_t used = 0;
  auto number = [&](double value, double back, double held) {
    // The NUL that write_shortest adds is overwritten by the next character and never counted in
    // used.
    used += write_shortest(piece + used, k_piece - used, value, back, held);
  };
  auto add = [&](const latlonalt& p, bool first) {
    // Room for a whole point is made before it is begun, so no number is cut short or split
    // between pieces. The view handed to take points into the buffer and is valid only during that
    // call.
    if (used + k_tuple > k_piece) {
      take(std::string_view(piece, used));
      used = 0;
    }
    // The break goes before each point but the first, so the pieces join up with nothing missing
    // and no break at the end.
    if (!first) piece[used++] = '\n';
    number(p.lon * kRadiansToDegrees, kDegreesToRadians, p.lon);
    piece[used++] = ',';
    number(p.lat * kRadiansToDegrees, kDegreesToRadians, p.lat);
    piece[used++] = ',';
    // Altitudes are kept in the unit of the text, so the factor is 1.
    number(p.alt, 1.0, p.alt);
  };
  const size_t count = first_only ? 1 : line.size();
  for (size_t i = 0; i < count; ++i) add(line[i], i == 0);
  // Repeats the first point only when the ring is still open; a line of a single point counts as
  // closed.
  if (close && line.front() != line.back()) add(line.front(), false);
  if (used) take(std::string_view(piece, used));
}

}  // namespace

CKeloString format_coordinates(const latlonalt_line_t& line, bool close, bool first_only) {
  std::string text;
  coordinate_pieces(line, close, first_only, [&](std::string_view piece) { text.append(piece); });
  return from_utf8(text);
}

// Hands each piece to the writer as it fills, so a long line is never held as one text, unlike in
// format_coordinates.
void write_coordinates(dom::element_writer& out, const latlonalt_line_t& line, bool close, bool first_only) {
  coordinate_pieces(line, close, first_only, [&](std::string_view piece) { out.text_utf8(piece); });
}

}  // namespace forms
}  // namespace Kelo::KML
