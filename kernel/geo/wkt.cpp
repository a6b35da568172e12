/*
 * Reads, writes, builds and recognises coordinate systems in WKT text, both geographic (GEOGCS)
 * and projected (PROJCS). Loading puts a tokeniser with one token of look-ahead under a set of
 * read functions, which call each other as the elements nest and fill the element structs. Saving
 * walks the same structs in the same order, each element writing its own brackets. The init
 * methods expand a short type and zone into a full definition, and the is_ tests go the other way
 * by comparing numbers, not the names of systems or datums. CoordinateSystem's kind tells which of
 * its two members, geogcs or projcs, is in use.
 */
#include "kernel/geo/wkt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/stdio_file.h"

namespace Kelo::OGC::WKT {

namespace {

// Semi-major axes in metres and inverse flattenings of the two ellipsoids. The init methods write
// these values and the is_ tests compare against them, so a change here affects both directions.
constexpr double kGrs80A = 6378137.0;
constexpr double kGrs80InvF = 298.257222101;
constexpr double kBesselA = 6377397.155;
constexpr double kBesselInvF = 299.1528128;
// Radians in one degree, pi / 180.
constexpr double kDegreeFactor = 0.0174532925199433;

struct zone_origin {
  double lat, lon;  // degrees
};

// Degrees and minutes as decimal degrees: dm(129, 30) is 129.5. The minutes are added, which suits
// the table below because none of its values is negative.
constexpr double dm(double deg, double min) { return deg + min / 60.0; }

// Origins of the Japan plane rectangular zones 1 to 19, in degrees.
constexpr zone_origin kJapanOrigins[19] = {
    {33, dm(129, 30)}, {33, dm(131, 0)},  {36, dm(132, 10)}, {33, dm(133, 30)}, {36, dm(134, 20)},
    {36, dm(136, 0)},  {36, dm(137, 10)}, {36, dm(138, 30)}, {36, dm(139, 50)}, {40, dm(140, 50)},
    {44, dm(140, 15)}, {44, dm(142, 15)}, {44, dm(144, 15)}, {26, dm(142, 0)},  {26, dm(127, 30)},
    {26, dm(124, 0)},  {26, dm(131, 0)},  {20, dm(136, 0)},  {26, dm(154, 0)}};

// ---- writing -----------------------------------------------------------------

void put_comma(FILE* fp, bool comma) {
  if (comma) std::fputc(',', fp);
}

void put_string(FILE* fp, const CKeloStringA& s) {
  std::fputc('"', fp);
  std::fwrite(s.GetString(), 1, size_t(s.GetLength()), fp);
  std::fputc('"', fp);
}

// Sixteen significant digits, like "%.16g", with ".0" added to a
// whole number; independent of the process locale.
void put_number(FILE* fp, double v) {
  char buf[64];
  // The last three bytes are kept back, which leaves room for the ".0" added below. 6378137 is
  // written as 6378137.0 and 0.9996 stays as it is. The point also matters on reading: scan_number
  // takes digits without one as a 32-bit whole number, so 5000000000 could not be read back, but
  // 5000000000.0 can.
  const auto r = std::to_chars(buf, buf + sizeof buf - 3, v, std::chars_format::general, 16);
  char* end = r.ptr;
  if (!std::memchr(buf, '.', size_t(end - buf)) && !std::memchr(buf, 'e', size_t(end - buf))) {
    *end++ = '.';
    *end++ = '0';
  }
  std::fwrite(buf, 1, size_t(end - buf), fp);
}

// Leaves the bracket open; the caller writes the rest of the element and the closing one.
void put_head(FILE* fp, bool comma, const char* keyword, const CKeloStringA& name) {
  put_comma(fp, comma);
  std::fputs(keyword, fp);
  std::fputc('[', fp);
  put_string(fp, name);
}

// KEYWORD["name",number{,AUTHORITY}]
void put_named_number(FILE* fp, bool comma, const char* keyword, const CKeloStringA& name, double value,
                      const AUTHORITY& authority) {
  put_head(fp, comma, keyword, name);
  std::fputc(',', fp);
  put_number(fp, value);
  authority.save(fp, true);
  std::fputc(']', fp);
}

bool equals_no_case(const CKeloStringA& s, const char* text) { return s.CompareNoCase(text) == 0; }

// ---- reading -----------------------------------------------------------------

enum class tok { end, open, close, comma, string, number, word, keyword, error };

// The order must match kKeywords, since the scanner casts an index of that table to this enum.
// none comes after the last real keyword and so never equals an index.
enum class kw {
  PARAM_MT, PARAMETER, CONCAT_MT, INVERSE_MT, PASSTHROUGH_MT, PROJCS, PROJECTION, GEOGCS, DATUM, SPHEROID, PRIMEM,
  UNIT, GEOCCS, AUTHORITY, VERT_CS, VERT_DATUM, COMPD_CS, AXIS, TOWGS84, FITTED_CS, LOCAL_CS, LOCAL_DATUM, none
};

// Compared with case: PROJCS is a keyword, while projcs is only a word and no element can start
// with it.
constexpr const char* kKeywords[] = {
    "PARAM_MT", "PARAMETER", "CONCAT_MT", "INVERSE_MT", "PASSTHROUGH_MT", "PROJCS",    "PROJECTION", "GEOGCS",
    "DATUM",    "SPHEROID",  "PRIMEM",    "UNIT",       "GEOCCS",         "AUTHORITY", "VERT_CS",    "VERT_DATUM",
    "COMPD_CS", "AXIS",      "TOWGS84",   "FITTED_CS",  "LOCAL_CS",       "LOCAL_DATUM"};

// These tests cover ASCII only and do not depend on the locale. They take an int so that EOF can
// be passed and matches none of them.
bool is_blank(int c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Tokens of one text with one token of look-ahead.
class reader {
 public:
  explicit reader(FILE* fp) : m_fp(fp) {}

  // Scans only when no token is waiting. The scan also overwrites the stored text, number or
  // keyword, so a caller takes the value of one token before it looks at the next.
  tok peek() {
    if (!m_peeked) {
      m_kind = scan();
      m_peeked = true;
    }
    return m_kind;
  }
  tok next() {
    const tok t = peek();
    m_peeked = false;
    return t;
  }
  // Consumes the token even when it is the wrong one. A failed read therefore cannot go back and
  // try another element; where the grammar has a choice, the caller must use peek or peek_keyword
  // first.
  bool accept(tok t) { return next() == t; }
  bool keyword(kw k) { return next() == tok::keyword && m_keyword == k; }
  bool peek_keyword(kw k) { return peek() == tok::keyword && m_keyword == k; }
  // On a wrong token the output stays as it was, and the token is gone.
  bool string(CKeloStringA& out) {
    if (next() != tok::string) return false;
    out = m_text.c_str();
    return true;
  }
  bool word(CKeloStringA& out) {
    if (next() != tok::word) return false;
    out = m_text.c_str();
    return true;
  }
  bool number(double& out) {
    if (next() != tok::number) return false;
    out = m_number;
    return true;
  }
  // Has a meaning only right after a token of kind keyword; a number or a bracket leaves the older
  // value in place.
  kw last_keyword() const { return m_keyword; }

 private:
  tok scan();
  tok scan_number(int c);

  FILE* m_fp;
  tok m_kind = tok::end;
  // Shared by strings and words, and replaced when the next one is scanned.
  std::string m_text;
  double m_number = 0;
  kw m_keyword = kw::none;
  bool m_peeked = false;
};

tok reader::scan() {
  int c = std::getc(m_fp);
  while (is_blank(c)) c = std::getc(m_fp);
  if (c == EOF) return tok::end;
  // Round and square brackets give the same tokens, so both WKT spellings are read; the two kinds
  // are not matched against each other.
  if (c == '[' || c == '(') return tok::open;
  if (c == ']' || c == ')') return tok::close;
  if (c == ',') return tok::comma;
  if (c == '"') {
    m_text.clear();
    for (c = std::getc(m_fp); c != '"'; c = std::getc(m_fp)) {
      // A string must end on its own line. Without this test a lost quote would swallow the text
      // up to the next one.
      if (c == EOF || c == '\n') return tok::error;
      m_text.push_back(char(c));
    }
    return tok::string;
  }
  if (c == '+' || c == '-' || c == '.' || is_digit(c)) return scan_number(c);
  if (is_letter(c) || c == '_') {
    m_text.assign(1, char(c));
    for (c = std::getc(m_fp); is_letter(c) || is_digit(c) || c == '_'; c = std::getc(m_fp)) m_text.push_back(char(c));
    // The character that ended the word belongs to the next token. In UNIT["Degree" it is the
    // bracket, which the grammar expects to see.
    if (c != EOF) std::ungetc(c, m_fp);
    m_keyword = kw::none;
    for (size_t i = 0; i < std::size(kKeywords); ++i)
      if (m_text == kKeywords[i]) m_keyword = kw(i);
    return m_keyword == kw::none ? tok::word : tok::keyword;
  }
  return tok::error;
}

// Collects the number as text and converts it at the end. The caller has already read the first
// character, which is a sign, a point or a digit.
tok reader::scan_number(int c) {
  bool negative = false;
  // The sign is kept out of the text because std::from_chars takes no leading plus. Blanks may
  // stand between the sign and the digits, so "- 12" reads as -12.
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(m_fp);
    while (is_blank(c)) c = std::getc(m_fp);
  }
  std::string text;
  int digits = 0;
  bool integer = true;
  for (; is_digit(c); c = std::getc(m_fp), ++digits) text.push_back(char(c));
  if (c == '.') {
    integer = false;
    text.push_back('.');
    for (c = std::getc(m_fp); is_digit(c); c = std::getc(m_fp), ++digits) text.push_back(char(c));
  }
  // Digits on both sides of the point are counted together: ".5" and "5." pass, a lone "." or a
  // lone sign does not.
  if (digits == 0) return tok::error;
  if (c == 'E' || c == 'e') {
    integer = false;
    text.push_back('e');
    c = std::getc(m_fp);
    if (c == '+' || c == '-') {
      text.push_back(char(c));
      c = std::getc(m_fp);
    }
    // An exponent needs at least one digit, so "1e" and "1e+" are errors, not a 1 followed by a
    // word.
    if (!is_digit(c)) return tok::error;
    for (; is_digit(c); c = std::getc(m_fp)) text.push_back(char(c));
  }
  if (c != EOF) std::ungetc(c, m_fp);

  const char* first = text.data();
  const char* last = first + text.size();
  if (integer) {
    // A whole number must fit 32 bits unsigned; a larger one is refused
    // rather than read as a different value.
    std::uint32_t u = 0;
    // 4294967295 is the largest value accepted here. 4294967296 is an error, but 4294967296.0
    // takes the other branch and is read as a double.
    const auto r = std::from_chars(first, last, u);
    if (r.ec != std::errc() || r.ptr != last) return tok::error;
    m_number = double(u);
  } else {
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    // A value outside the range of double, such as 1e999, ends here as an error and not as
    // infinity.
    if (r.ec != std::errc() || r.ptr != last) return tok::error;
    m_number = d;
  }
  // Applied after the conversion, so the 32-bit limit holds for the size without the sign:
  // -4294967295 is accepted.
  if (negative) m_number = -m_number;
  return tok::number;
}

// ---- grammar: each function reads KEYWORD[ ... ] ------------------------------

bool read_authority(reader& r, AUTHORITY& a) {
  // The && chain is the grammar itself: it runs from left to right and stops at the first token
  // that does not fit. The fields read before that point keep their new values, so after false the
  // target can be half filled. The other read functions work the same way.
  return r.keyword(kw::AUTHORITY) && r.accept(tok::open) && r.string(a.name) && r.accept(tok::comma) &&
         r.string(a.code) && r.accept(tok::close);
}

// Takes exactly seven numbers, in the order of the array; a shorter or longer list is refused.
bool read_towgs84(reader& r, TOWGS84& t) {
  if (!r.keyword(kw::TOWGS84) || !r.accept(tok::open)) return false;
  double* values[] = {&t.dx, &t.dy, &t.dz, &t.rx, &t.ry, &t.rz, &t.ds};
  for (size_t i = 0; i < std::size(values); ++i) {
    if (i > 0 && !r.accept(tok::comma)) return false;
    if (!r.number(*values[i])) return false;
  }
  return r.accept(tok::close);
}

// Reads "}" or ", AUTHORITY ]" after the mandatory part of an element.
bool read_optional_authority_and_close(reader& r, AUTHORITY& a) {
  const tok t = r.next();
  if (t == tok::close) return true;
  if (t != tok::comma) return false;
  return read_authority(r, a) && r.accept(tok::close);
}

bool read_spheroid(reader& r, SPHEROID& s) {
  return r.keyword(kw::SPHEROID) && r.accept(tok::open) && r.string(s.name) && r.accept(tok::comma) &&
         r.number(s.semi_major_axis) && r.accept(tok::comma) && r.number(s.inverse_flattening) &&
         read_optional_authority_and_close(r, s.authority);
}

bool read_datum(reader& r, DATUM& d) {
  if (!(r.keyword(kw::DATUM) && r.accept(tok::open) && r.string(d.name) && r.accept(tok::comma) &&
        read_spheroid(r, d.spheroid)))
    return false;
  const tok t = r.next();
  if (t == tok::close) return true;
  if (t != tok::comma) return false;
  // TOWGS84 and AUTHORITY are both optional and both follow a comma. The look-ahead decides
  // between them without consuming the keyword, which each read function expects to find itself.
  if (r.peek_keyword(kw::TOWGS84)) {
    if (!read_towgs84(r, d.towgs84)) return false;
    return read_optional_authority_and_close(r, d.authority);
  }
  return read_authority(r, d.authority) && r.accept(tok::close);
}

// KEYWORD["name",number{,AUTHORITY}]
bool read_named_number(reader& r, kw keyword, CKeloStringA& name, double& value, AUTHORITY& authority) {
  return r.keyword(keyword) && r.accept(tok::open) && r.string(name) && r.accept(tok::comma) && r.number(value) &&
         read_optional_authority_and_close(r, authority);
}

bool read_primem(reader& r, PRIMEM& p) { return read_named_number(r, kw::PRIMEM, p.name, p.longitude, p.authority); }
bool read_unit(reader& r, UNIT& u) { return read_named_number(r, kw::UNIT, u.name, u.factor, u.authority); }

bool read_axis(reader& r, AXIS& a) {
  // The direction is a bare word such as EAST; in quotes it would be a string token and be
  // refused.
  return r.keyword(kw::AXIS) && r.accept(tok::open) && r.string(a.name) && r.accept(tok::comma) &&
         r.word(a.direction) && r.accept(tok::close);
}

bool read_geogcs(reader& r, GEOGCS& g) {
  if (!(r.keyword(kw::GEOGCS) && r.accept(tok::open) && r.string(g.name) && r.accept(tok::comma) &&
        read_datum(r, g.datum) && r.accept(tok::comma) && read_primem(r, g.primem) && r.accept(tok::comma) &&
        read_unit(r, g.unit)))
    return false;
  const tok t = r.next();
  if (t == tok::close) return true;
  if (t != tok::comma) return false;
  // Axes come as a pair or not at all: after a first AXIS the second is required. Without axes,
  // only an AUTHORITY may follow the comma.
  if (r.peek_keyword(kw::AXIS)) {
    if (!(read_axis(r, g.axis1) && r.accept(tok::comma) && read_axis(r, g.axis2))) return false;
    return read_optional_authority_and_close(r, g.authority);
  }
  return read_authority(r, g.authority) && r.accept(tok::close);
}

bool read_projection(reader& r, PROJECTION& p) {
  return r.keyword(kw::PROJECTION) && r.accept(tok::open) && r.string(p.name) &&
         read_optional_authority_and_close(r, p.authority);
}

bool read_parameter(reader& r, PARAMETER& p) {
  return r.keyword(kw::PARAMETER) && r.accept(tok::open) && r.string(p.name) && r.accept(tok::comma) &&
         r.number(p.value) && r.accept(tok::close);
}

bool read_projcs(reader& r, PROJCS& p) {
  if (!(r.keyword(kw::PROJCS) && r.accept(tok::open) && r.string(p.name) && r.accept(tok::comma) &&
        read_geogcs(r, p.geogcs) && r.accept(tok::comma) && read_projection(r, p.projection) &&
        r.accept(tok::comma)))
    return false;
  // The comma after PROJECTION is already consumed, and each round consumes the one after its
  // PARAMETER. The loop therefore ends with the reader standing on the next element, which must be
  // UNIT. A system without parameters skips the loop.
  while (r.peek_keyword(kw::PARAMETER)) {
    PARAMETER param;
    if (!read_parameter(r, param)) return false;
    p.parameters.push_back(param);
    if (!r.accept(tok::comma)) return false;
  }
  if (!read_unit(r, p.unit)) return false;
  const tok t = r.next();
  if (t == tok::close) return true;
  if (t != tok::comma) return false;
  if (!(read_axis(r, p.axis1) && r.accept(tok::comma) && read_axis(r, p.axis2))) return false;
  return read_optional_authority_and_close(r, p.authority);
}

}  // namespace

// ---- element writers and tests -------------------------------------------------

void AUTHORITY::save(FILE* fp, bool comma, bool force) const {
  // An empty authority writes nothing, not even the comma, so callers can ask for it without a
  // test of their own.
  if (empty() && !force) return;
  put_head(fp, comma, "AUTHORITY", name);
  std::fputc(',', fp);
  put_string(fp, code);
  std::fputc(']', fp);
}

// Seven zeros mean no shift. A TOWGS84 of zeros in the text therefore counts as missing, and save
// leaves it out unless forced.
bool TOWGS84::empty() const {
  return dx == 0 && dy == 0 && dz == 0 && rx == 0 && ry == 0 && rz == 0 && ds == 0;
}

void TOWGS84::save(FILE* fp, bool comma, bool force) const {
  if (empty() && !force) return;
  put_comma(fp, comma);
  std::fputs("TOWGS84[", fp);
  const double values[] = {dx, dy, dz, rx, ry, rz, ds};
  for (size_t i = 0; i < std::size(values); ++i) {
    put_comma(fp, i > 0);
    put_number(fp, values[i]);
  }
  std::fputc(']', fp);
}

// The limits are 1 m on the axis and 0.001 on the inverse flattening. WGS 84, with 298.257223563,
// differs by about 0.0000015 and is accepted as well. The Bessel axis is about 740 m shorter, so
// the two tests cannot both succeed.
bool SPHEROID::is_GRS80() const {
  return std::fabs(semi_major_axis - kGrs80A) < 1 && std::fabs(inverse_flattening - kGrs80InvF) < 0.001;
}

bool SPHEROID::is_BESSEL() const {
  return std::fabs(semi_major_axis - kBesselA) < 1 && std::fabs(inverse_flattening - kBesselInvF) < 0.001;
}

void SPHEROID::init_GRS80(const char* spheroid_name) {
  name = spheroid_name;
  semi_major_axis = kGrs80A;
  inverse_flattening = kGrs80InvF;
}

void SPHEROID::init_BESSEL(const char* spheroid_name) {
  name = spheroid_name;
  semi_major_axis = kBesselA;
  inverse_flattening = kBesselInvF;
}

void SPHEROID::save(FILE* fp, bool comma) const {
  put_head(fp, comma, "SPHEROID", name);
  std::fputc(',', fp);
  put_number(fp, semi_major_axis);
  std::fputc(',', fp);
  put_number(fp, inverse_flattening);
  authority.save(fp, true);
  std::fputc(']', fp);
}

// The datum's name plays no part, but any shift that is not zero makes the test fail.
bool DATUM::is_GRS80() const { return spheroid.is_GRS80() && towgs84.empty(); }
bool DATUM::is_BESSEL() const { return spheroid.is_BESSEL() && towgs84.empty(); }

// Sets only the name and the spheroid. A shift that is already there stays, and is_GRS80 would
// then still be false.
void DATUM::init_GRS80(const char* datum_name, const char* spheroid_name) {
  name = datum_name;
  spheroid.init_GRS80(spheroid_name);
}

void DATUM::init_BESSEL(const char* datum_name, const char* spheroid_name) {
  name = datum_name;
  spheroid.init_BESSEL(spheroid_name);
}

void DATUM::save(FILE* fp, bool comma) const {
  put_head(fp, comma, "DATUM", name);
  // The order is the one read_datum expects: the spheroid, the shift, then the authority.
  spheroid.save(fp, true);
  towgs84.save(fp, true);
  authority.save(fp, true);
  std::fputc(']', fp);
}

void PRIMEM::init_greenwich() {
  name = "Greenwich";
  longitude = 0;
}

void PRIMEM::save(FILE* fp, bool comma) const { put_named_number(fp, comma, "PRIMEM", name, longitude, authority); }

// The tolerance accepts factors written with few digits: 0.0174533 differs by about 0.00000001. A
// factor in gradians, about 0.015708, is too far away.
bool UNIT::is_degree() const { return std::fabs(factor - 0.01745329) < 1e-5; }
// Exact, unlike the test for degrees; 1.0 has no rounding in text, so it survives being saved and
// read.
bool UNIT::is_meter() const { return factor == 1.0; }

void UNIT::init_degree() {
  name = "Degree";
  factor = kDegreeFactor;
}

void UNIT::init_meter() {
  name = "Meter";
  factor = 1.0;
}

void UNIT::save(FILE* fp, bool comma) const { put_named_number(fp, comma, "UNIT", name, factor, authority); }

namespace {
bool axis_is(const AXIS& a, const char* name, const char* direction) {
  // An axis that is not given counts as the default one. Case is ignored in both the name and the
  // direction.
  return a.empty() || (equals_no_case(a.name, name) && equals_no_case(a.direction, direction));
}
}  // namespace

bool AXIS::is_lon_geogcs_default() const { return axis_is(*this, "Lon", "EAST"); }
bool AXIS::is_lat_geogcs_default() const { return axis_is(*this, "Lat", "NORTH"); }
bool AXIS::is_x_projcs_default() const { return axis_is(*this, "X", "EAST"); }
bool AXIS::is_y_projcs_default() const { return axis_is(*this, "Y", "NORTH"); }

void AXIS::save(FILE* fp, bool comma) const {
  put_head(fp, comma, "AXIS", name);
  std::fputc(',', fp);
  std::fwrite(direction.GetString(), 1, size_t(direction.GetLength()), fp);
  std::fputc(']', fp);
}

// Both orders pass, longitude first or latitude first, and so does a system without axes. The
// order in the file is therefore lost when the system is reduced to a type and zone.
bool GEOGCS::default_axes() const {
  return (axis1.is_lon_geogcs_default() && axis2.is_lat_geogcs_default()) ||
         (axis1.is_lat_geogcs_default() && axis2.is_lon_geogcs_default());
}

// The ellipsoid without a shift, a prime meridian at 0, degrees and default axes must all hold
// together. The names of the system and its datum are not looked at, so other datums on the same
// ellipsoid match too.
bool GEOGCS::is_GRS80() const {
  return datum.is_GRS80() && primem.longitude == 0 && unit.is_degree() && default_axes();
}

bool GEOGCS::is_BESSEL() const {
  return datum.is_BESSEL() && primem.longitude == 0 && unit.is_degree() && default_axes();
}

// The axes and the authority are not touched. On a fresh object the axes are absent, which
// default_axes accepts.
void GEOGCS::init_GRS80(const char* gcs_name, const char* datum_name, const char* spheroid_name) {
  name = gcs_name;
  datum.init_GRS80(datum_name, spheroid_name);
  primem.init_greenwich();
  unit.init_degree();
}

void GEOGCS::init_BESSEL(const char* gcs_name, const char* datum_name, const char* spheroid_name) {
  name = gcs_name;
  datum.init_BESSEL(datum_name, spheroid_name);
  primem.init_greenwich();
  unit.init_degree();
}

namespace {
// The end of a GEOGCS or PROJCS: its unit, the axes when both are set, the
// authority and the closing bracket.
void put_system_tail(FILE* fp, const UNIT& unit, const AXIS& axis1, const AXIS& axis2, const AUTHORITY& authority) {
  unit.save(fp, true);
  // A single axis is left out, because the read functions accept axes only as a pair.
  if (!axis1.empty() && !axis2.empty()) {
    axis1.save(fp, true);
    axis2.save(fp, true);
  }
  authority.save(fp, true);
  std::fputc(']', fp);
}
}  // namespace

// Writes datum, prime meridian and unit in the fixed order that read_geogcs requires.
void GEOGCS::save(FILE* fp, bool comma) const {
  put_head(fp, comma, "GEOGCS", name);
  datum.save(fp, true);
  primem.save(fp, true);
  put_system_tail(fp, unit, axis1, axis2, authority);
}

bool PROJECTION::is_transverse_mercator() const { return equals_no_case(name, "Transverse_Mercator"); }

void PROJECTION::init_transverse_mercator() { name = "Transverse_Mercator"; }

void PROJECTION::save(FILE* fp, bool comma) const {
  put_head(fp, comma, "PROJECTION", name);
  authority.save(fp, true);
  std::fputc(']', fp);
}

void PARAMETER::save(FILE* fp, bool comma) const {
  put_head(fp, comma, "PARAMETER", name);
  std::fputc(',', fp);
  put_number(fp, value);
  std::fputc(']', fp);
}

// ---- PROJCS --------------------------------------------------------------------

void PROJCS::parse_parameters(Parameters& out) const {
  // Starts from the defaults, so a parameter missing from the list keeps its default and not a
  // value from an earlier call. Names are compared without case, unknown ones are ignored, and of
  // two with the same name the last one counts.
  out = Parameters{};
  for (const PARAMETER& p : parameters) {
    if (equals_no_case(p.name, "False_Easting")) out.False_Easting = p.value;
    else if (equals_no_case(p.name, "False_Northing")) out.False_Northing = p.value;
    else if (equals_no_case(p.name, "Central_Meridian")) out.Central_Meridian = p.value;
    else if (equals_no_case(p.name, "Latitude_Of_Origin")) out.Latitude_Of_Origin = p.value;
    else if (equals_no_case(p.name, "Scale_Factor")) out.Scale_Factor = p.value;
  }
}

// Appends and does not clear the list. init_Japan and init_UTM first reset the whole PROJCS, so
// each name appears once there.
void PROJCS::init_parameters(const Parameters& p) {
  parameters.emplace_back("False_Easting", p.False_Easting);
  parameters.emplace_back("False_Northing", p.False_Northing);
  parameters.emplace_back("Central_Meridian", p.Central_Meridian);
  parameters.emplace_back("Scale_Factor", p.Scale_Factor);
  parameters.emplace_back("Latitude_Of_Origin", p.Latitude_Of_Origin);
}

bool PROJCS::default_axes() const {
  return (axis1.is_x_projcs_default() && axis2.is_y_projcs_default()) ||
         (axis1.is_y_projcs_default() && axis2.is_x_projcs_default());
}

// Works by exclusion: every property shared by the zones is checked first, then the ellipsoid
// picks the type, and the origin picks the zone. A type of cs_undefined with zone 0 means no
// match.
Kelo::CoordinateSystem PROJCS::is_Japan() const {
  const Kelo::CoordinateSystem undefined(cs_undefined, 0);
  if (!projection.is_transverse_mercator()) return undefined;
  Parameters p;
  parse_parameters(p);
  if (p.False_Easting != 0 || p.False_Northing != 0) return undefined;
  // Written as a negated "less than" so that a NaN is refused too. A factor of 0.9996, as in UTM,
  // is 0.0003 away and fails.
  if (!(std::fabs(p.Scale_Factor - 0.9999) < 1e-4) || unit.factor != 1.0 || !default_axes()) return undefined;
  CoordinateSystemType type;
  if (geogcs.is_GRS80()) type = cs_proj_jpr_jgd;
  else if (geogcs.is_BESSEL()) type = cs_proj_jpr_tky;
  else return undefined;
  for (unsigned zone = 1; zone <= 19; ++zone) {
    const zone_origin& o = kJapanOrigins[zone - 1];
    // One millionth of a degree allows for origins rounded in the text. Zone 9 lies at 36 and 139
    // degrees 50 minutes; a file with 139.8333333 is about 0.00000003 off and still matches. No
    // two zones share an origin, so the first match is the only one.
    if (std::fabs(p.Latitude_Of_Origin - o.lat) < 1e-6 && std::fabs(p.Central_Meridian - o.lon) < 1e-6)
      return {type, zone};
  }
  return undefined;
}

Kelo::CoordinateSystem PROJCS::is_UTM() const {
  const Kelo::CoordinateSystem undefined(cs_undefined, 0);
  if (!geogcs.is_GRS80() || !projection.is_transverse_mercator()) return undefined;
  Parameters p;
  parse_parameters(p);
  // A false northing of 0 marks the northern half and 10000000 the southern; both are compared
  // exactly.
  if (p.False_Easting != 500000.0 || (p.False_Northing != 0 && p.False_Northing != 10000000.0)) return undefined;
  if (!(std::fabs(p.Scale_Factor - 0.9996) < 1e-4) || p.Latitude_Of_Origin != 0 || unit.factor != 1.0 ||
      !default_axes())
    return undefined;
  // Turns the meridian back into a zone, the reverse of 6 * zone - 183. For 141 it gives 138 / 6 +
  // 31 = 54.
  const double z = std::trunc((p.Central_Meridian - 3.0) / 6.0 + 31.0);
  // Tested before the conversion to int, which is undefined for a NaN or a value too large for
  // int.
  if (!(z >= 1 && z <= 60)) return undefined;
  const int zone = int(z);
  // The truncation above also gives a zone for meridians between the true ones. 142 yields 54 as
  // well, but zone 54 lies at 141, so it is refused here.
  if (p.Central_Meridian != 6.0 * zone - 183.0) return undefined;
  return {p.False_Northing == 0 ? cs_proj_utm_n : cs_proj_utm_s, std::uint32_t(zone)};
}

// Refuses a zone outside 1 to 19 before anything is changed, and otherwise replaces the whole
// object. Only cs_proj_jpr_tky selects the Bessel ellipsoid; any other type gets the JGD 2000
// names.
bool PROJCS::init_Japan(const Kelo::CoordinateSystem& cs) {
  if (cs.zone < 1 || cs.zone > 19) return false;
  const zone_origin& o = kJapanOrigins[cs.zone - 1];
  *this = PROJCS{};
  char text[256];
  if (cs.type == cs_proj_jpr_tky) {
    std::snprintf(text, sizeof text, "Japan_Zone_%d", int(cs.zone));
    geogcs.init_BESSEL("GCS_Tokyo", "D_Tokyo", "Bessel_1841");
  } else {
    std::snprintf(text, sizeof text, "JGD_2000_Japan_Zone_%d", int(cs.zone));
    geogcs.init_GRS80("GCS_JGD_2000", "D_JGD_2000", "GRS_1980");
  }
  name = text;
  projection.init_transverse_mercator();
  // The false easting and northing keep their defaults from Parameters.
  Parameters p;
  p.Central_Meridian = o.lon;
  p.Scale_Factor = 0.9999;
  p.Latitude_Of_Origin = o.lat;
  init_parameters(p);
  unit.init_meter();
  return true;
}

namespace {

// One row names the datum for a range of zones, with both ends included.
struct utm_names {
  unsigned first, last;
  const char* prefix;
  const char* datum;  // nullptr: the prefix
};

// The first row that contains the zone wins, so the narrow ranges stand before the general one.
// The last row of each table covers 1 to 60, which is why the search in init_UTM cannot end
// without a row. North 54 finds JGD_2000, and north 45 falls through to GRS_1980.
constexpr utm_names kUtmNorth[] = {
    {1, 23, "NAD_1983", "North_American_1983"}, {26, 39, "ETRS_1989", nullptr}, {51, 56, "JGD_2000", nullptr},
    {59, 60, "NAD_1983", "North_American_1983"}, {1, 60, "GRS_1980", nullptr}};

constexpr utm_names kUtmSouth[] = {
    {2, 2, "NAD_1983_HARN", "North_American_1983_HARN"}, {17, 25, "SIRGAS", nullptr}, {40, 40, "RGR_1992", nullptr},
    {58, 60, "NZGD_2000", nullptr}, {1, 60, "GRS_1980", nullptr}};

}  // namespace

bool PROJCS::init_UTM(const Kelo::CoordinateSystem& cs) {
  if (cs.zone < 1 || cs.zone > 60) return false;
  // Every type other than cs_proj_utm_n is treated as south.
  const bool north = cs.type == cs_proj_utm_n;
  const utm_names* row = nullptr;
  for (const utm_names& r : north ? std::span<const utm_names>(kUtmNorth) : std::span<const utm_names>(kUtmSouth))
    if (cs.zone >= r.first && cs.zone <= r.last) {
      row = &r;
      break;
    }
  // The system name uses the prefix, while the GCS and datum names use this word. North 10 gives
  // NAD_1983_UTM_Zone_10N with GCS_North_American_1983 and D_North_American_1983.
  const char* datum_word = row->datum ? row->datum : row->prefix;
  *this = PROJCS{};
  char text[256], gcs[256], datum[256];
  std::snprintf(text, sizeof text, "%s_UTM_Zone_%d%c", row->prefix, int(cs.zone), north ? 'N' : 'S');
  std::snprintf(gcs, sizeof gcs, "GCS_%s", datum_word);
  std::snprintf(datum, sizeof datum, "D_%s", datum_word);
  name = text;
  // The ellipsoid is the same for every row, which is_UTM relies on to recognise the result.
  geogcs.init_GRS80(gcs, datum, "GRS_1980");
  projection.init_transverse_mercator();
  Parameters p;
  p.False_Easting = 500000.0;
  p.False_Northing = north ? 0.0 : 10000000.0;
  // Zone 1 lies at -177, zone 54 at 141 and zone 60 at 177.
  p.Central_Meridian = 6.0 * cs.zone - 183.0;
  p.Scale_Factor = 0.9996;
  p.Latitude_Of_Origin = 0.0;
  init_parameters(p);
  unit.init_meter();
  return true;
}

void PROJCS::save(FILE* fp) const {
  // The outermost element, so no comma stands before it.
  put_head(fp, false, "PROJCS", name);
  geogcs.save(fp, true);
  projection.save(fp, true);
  for (const PARAMETER& p : parameters) p.save(fp, true);
  put_system_tail(fp, unit, axis1, axis2, authority);
}

// ---- CoordinateSystem ---------------------------------------------------------------

CoordinateSystem::CoordinateSystem(const Kelo::CoordinateSystem& cs) {
  switch (cs.type) {
    case cs_geog_grs:
      kind = kind_geographic;
      geogcs.init_GRS80("GCS_JGD_2000", "D_JGD_2000", "GRS_1980");
      break;
    case cs_geog_bsl:
      kind = kind_geographic;
      geogcs.init_BESSEL("GCS_Tokyo", "D_Tokyo", "Bessel_1841");
      break;
    case cs_proj_jpr_jgd:
    case cs_proj_jpr_tky:
      // A zone out of range leaves the object empty; save then returns false and detect_type gives
      // cs_undefined.
      kind = projcs.init_Japan(cs) ? kind_projected : kind_empty;
      break;
    case cs_proj_utm_n:
    case cs_proj_utm_s:
      kind = projcs.init_UTM(cs) ? kind_projected : kind_empty;
      break;
    default:
      kind = kind_empty;
      break;
  }
}

bool CoordinateSystem::load(const pathname& path) {
  // Only local files are read here: a URL fails to open.
  stdio_file file;
  if (!file.open(path, u"r")) return false;
  return load(static_cast<FILE*>(file));
}

bool CoordinateSystem::load(FILE* fp) {
  if (!fp) return false;
  reader r(fp);
  // Only a look: the keyword stays in the reader, because read_projcs and read_geogcs check it
  // again as their first token.
  const tok first = r.peek();
  if (first != tok::keyword) return false;
  if (r.last_keyword() == kw::PROJCS) {
    // The kind is set before the element is read, so it is already changed when load returns
    // false. The members can then be partly filled, and the result must be checked before the
    // object is used.
    kind = kind_projected;
    if (!read_projcs(r, projcs)) return false;
  } else if (r.last_keyword() == kw::GEOGCS) {
    kind = kind_geographic;
    if (!read_geogcs(r, geogcs)) return false;
  } else {
    return false;
  }
  // Only blanks may follow the closing bracket; any further token makes the load fail.
  return r.next() == tok::end;
}

bool CoordinateSystem::save(const pathname& path) const {
  // Checked before a file is created, so an empty system leaves nothing behind.
  if (kind != kind_geographic && kind != kind_projected) return false;
  // The text goes to a new file beside the target, which replaces the target
  // only when it is complete: a failed save leaves the old file as it was.
  CTemporaryPathName temp;
  if (!static_cast<pathname&>(temp).temporary_file_name(path, u"tmp")) return false;
  {
    // The inner block ends the life of the file object before the rename below.
    stdio_file file;
    if (!file.open(temp, u"w")) return false;
    if (kind == kind_geographic) geogcs.save(file, false);
    else projcs.save(file);
    // The put functions ignore the results of their writes, so errors are caught here. The flush
    // pushes out what is still buffered, and ferror reports a failure from any earlier write.
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    // close stands first in the condition so that it runs even when writing has failed.
    if (!file.close() || !written) return false;
  }
  if (!static_cast<const pathname&>(temp).rename_file(path, true)) return false;
  // Reached only when the rename has succeeded; on the failure paths above temp is not detached.
  temp.Detach();
  return true;
}

Kelo::CoordinateSystem CoordinateSystem::detect_type() const {
  if (kind == kind_geographic) {
    if (geogcs.is_GRS80()) return {cs_geog_grs, 0};
    if (geogcs.is_BESSEL()) return {cs_geog_bsl, 0};
    return {cs_undefined, 0};
  }
  if (kind == kind_projected) {
    // The order of the two tests does not affect the result: is_Japan needs a false easting of 0
    // and is_UTM one of 500000, so no system matches both.
    const Kelo::CoordinateSystem japan = projcs.is_Japan();
    if (japan.type != cs_undefined) return japan;
    return projcs.is_UTM();
  }
  return {cs_undefined, 0};
}

}  // namespace Kelo::OGC::WKT
