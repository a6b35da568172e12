/*
 * Converts angles, positions, boxes and positions on a line to text and back. The raw texts carry
 * plain numbers that SetTextRaw can parse again, while the GetText overrides build degrees,
 * minutes and seconds for display. That display goes through FormatDegreesMinutesSeconds, which
 * takes degrees, so values in radians are multiplied by kDegreesPerRadian first. Returned pointers
 * refer to the caller's buffer or to a literal, so the buffer must outlive their use.
 */
#include "ui/property/property_value_geo.h"

#include <cmath>
#include <limits>

#include "kernel/foundation/parse.h"
#include "ui/base/keloview_resources.h"
#include "ui/property/property_value_scan.h"

namespace Kelo {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::max();
constexpr double kDegreesPerRadian = 57.29577951308232;

const char16_t* format_number(double v, CKeloString& buffer) {
  buffer.Format(u"%.*g", 15, v);
  return buffer.GetString();
}

// Milliseconds of arc as an unsigned 32-bit count. Angles beyond its range
// wrap as the 64-bit conversion cut to 32 bits does; what is not a number
// below 2^63 gives 0.
std::uint32_t arc_milliseconds(double degrees) {
  // Adding 0.5 before floor rounds to the nearest millisecond. The sign is dropped here, so
  // callers have to show it through the prefix.
  const double ms = std::floor(std::fabs(degrees) * 3600000.0 + 0.5);
  // Written as a negated comparison so that NaN, which fails every comparison, also returns here
  // and never reaches the integer conversion.
  if (!(ms < 9223372036854775808.0)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

}  // namespace

// All fields are cut from one count that is already rounded, so seconds never show as 60. For
// 1.50025 degrees the count is 5400900: 1 degree, 90 % 60 = 30 minutes, 5400 % 60 = 0 seconds and
// 900 milliseconds.
CKeloString FormatDegreesMinutesSeconds(const char16_t* prefix, double degrees, bool milliseconds) {
  const std::uint32_t ms = arc_milliseconds(degrees);
  const int d = int(ms / 3600000u);
  const int m = int((ms / 60000u) % 60u);
  const int s = int((ms / 1000u) % 60u);
  CKeloString out;
  if (milliseconds)
    out.Format(u"%s%d\u00B0%02d\u2032%02d\u2033%03d", prefix, d, m, s, int(ms % 1000u));
  else
    out.Format(u"%s%d\u00B0%02d\u2032%02d\u2033", prefix, d, m, s);
  return out;
}

// ---- angles -------------------------------------------------------------------

template <class Angle>
const char16_t* CKeloPropertyAngleValue<Angle>::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  return this->m_value.value == kNoValue ? u"" : format_number(this->m_value.value, buffer);
}
template <class Angle>
bool CKeloPropertyAngleValue<Angle>::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return text && parse_number(text, this->m_value.value);
}
template <class Angle>
void CKeloPropertyAngleValue<Angle>::Canonicalize() {
  canonicalize_number(this->m_value.value);
}

template class CKeloPropertyAngleValue<angle_2<double>>;
template class CKeloPropertyAngleValue<degree_2<double>>;

const char16_t* CKeloPropertyLatLonAngle::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  return format_number(m_value.value, buffer);
}
const char16_t* CKeloPropertyLatLonAngle::GetText(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  // For example, -0.5 radians is about -28.6479 degrees and shows as a minus sign, 28 degrees, 38
  // minutes and 52 seconds; the remaining 403 milliseconds are cut.
  const double degrees = m_value.value * kDegreesPerRadian;
  buffer = FormatDegreesMinutesSeconds(degrees < 0 ? u"-" : u"", degrees, false);
  return buffer.GetString();
}

const char16_t* CKeloPropertyLatLonDegree::GetText(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  const double degrees = m_value.value;
  // Tested before formatting, because the largest double overflows in arc_milliseconds, comes back
  // as 0 and would show as a real angle of zero.
  if (degrees == kNoValue) return u"";
  buffer = FormatDegreesMinutesSeconds(degrees < 0 ? u"-" : u"", degrees, true);
  return buffer.GetString();
}

// ---- positions ----------------------------------------------------------------

const char16_t* CKeloPropertyLatLon::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%.*g %.*g", 15, m_value.lat, 15, m_value.lon);
  return buffer.GetString();
}
bool CKeloPropertyLatLon::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  // The numbers are taken in the order GetTextRaw writes them, latitude then longitude; both
  // places have to change together.
  return property_scan::set_from_doubles<2>(text, m_value, latlon(),
                                            [](const double* v) { return latlon(v[0], v[1]); });
}
void CKeloPropertyLatLon::Canonicalize() { m_value.canonicalize(); }

const char16_t* CKeloPropertyLatLonAlt::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%.*g %.*g %.*g", 15, m_value.lat, 15, m_value.lon, 15, m_value.alt);
  return buffer.GetString();
}
bool CKeloPropertyLatLonAlt::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  return property_scan::set_from_doubles<3>(text, m_value, latlonalt(),
                                            [](const double* v) { return latlonalt(v[0], v[1], v[2]); });
}
void CKeloPropertyLatLonAlt::Canonicalize() { m_value.canonicalize(); }

// ---- boxes --------------------------------------------------------------------

const char16_t* CKeloPropertyLatLonRange::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%.*g %.*g %.*g %.*g", 15, m_value.min.lat, 15, m_value.min.lon, 15, m_value.max.lat, 15,
                m_value.max.lon);
  return buffer.GetString();
}

const char16_t* CKeloPropertyLatLonRange::GetText(std::uint32_t flags, std::int64_t, CKeloString& buffer) const {
  // A box without extent shows nothing for any of its bounds. This includes the all-zero box that
  // a refused text leaves behind.
  if (!m_value.is_valid() || m_value.width() == 0 || m_value.height() == 0) return u"";
  switch (flags & 7u) {
    case 1: return FormatLat(m_value.min.lat, buffer);
    case 2: return FormatLon(m_value.min.lon, buffer);
    case 3: return FormatLat(m_value.max.lat, buffer);
    case 4: return FormatLon(m_value.max.lon, buffer);
    default: return u"";
  }
}

bool CKeloPropertyLatLonRange::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  // A refused text clears the box: all four bounds 0.
  return property_scan::set_from_doubles<4>(text, m_value, latlon_range(),
                                            [](const double* v) { return latlon_range(v[0], v[1], v[2], v[3]); });
}

void CKeloPropertyLatLonRange::Canonicalize() { m_value.canonicalize(); }

const char16_t* CKeloPropertyLatLonRange::FormatAngle(unsigned id, double radians, CKeloString& out) {
  // The prefix is kept in a local because the formatter receives only a pointer to its characters.
  const CKeloString prefix = keloview_resources().getString(id);
  out = FormatDegreesMinutesSeconds(prefix.GetString(), radians * kDegreesPerRadian, true);
  return out.GetString();
}

const char16_t* CKeloPropertyLatLonRange::FormatLat(double radians, CKeloString& out) {
  // The hemisphere text stands in for the sign that the formatter drops. Zero counts as north
  // here, and as east in FormatLon.
  return FormatAngle(radians >= 0 ? keloview_text::latNorth : keloview_text::latSouth, radians, out);
}

const char16_t* CKeloPropertyLatLonRange::FormatLon(double radians, CKeloString& out) {
  return FormatAngle(radians >= 0 ? keloview_text::lonEast : keloview_text::lonWest, radians, out);
}

// ---- positions on a line ------------------------------------------------------

const char16_t* CKeloPropertyLatLonPosition::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  buffer.Format(u"%I64u %.*g", static_cast<std::uint64_t>(m_value.index), 15, m_value.fraction);
  return buffer.GetString();
}

bool CKeloPropertyLatLonPosition::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  if (!text) return false;
  const char16_t* p = skip_white(text);
  if (*p < u'0' || *p > u'9') return false;  // no sign: an index is a plain count
  // Both parts are read into locals, so a text that fails halfway leaves m_value as it was.
  std::uint32_t index = 0;
  double fraction = 0;
  if (!property_scan::read_uint32(p, index) || !property_scan::read_double(p, fraction))
    return false;
  // Only blanks may follow the fraction: "3 0.25" gives index 3 and fraction 0.25, while "3 0.25
  // x" is refused.
  if (*skip_white(p)) return false;
  m_value = latlon_position(index, fraction);
  return true;
}

void CKeloPropertyLatLonPosition::Canonicalize() { canonicalize_number(m_value.fraction); }

}  // namespace Kelo
