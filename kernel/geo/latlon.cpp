/*
 * Does the longer arithmetic on positions, on latitude/longitude boxes and on places along a
 * segment. Boxes are compared and merged as plain numbers, without wrapping longitude. Validity
 * matters only to update_range, which decides between growing the box and starting it again. The
 * three init overloads reduce their input to one ratio and pass it through clamp_fraction, so they
 * store a fraction from 0 to 1.
 */
#include "kernel/geo/latlon.h"

#include <algorithm>
#include <charconv>
#include <numbers>

#include "kernel/geo/spheroid.h"

namespace Kelo {

namespace {

using std::numbers::pi;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// NaN falls to -pi/2: the comparisons are written so that it fails the first.
double clamp_latitude(double lat) {
  double v = lat > -kHalfPi ? lat : -kHalfPi;
  return kHalfPi > v ? v : kHalfPi;
}

double clamp_fraction(double f) {
  // NaN has to be caught here, since it would fail both comparisons and be stored. Either infinity
  // becomes 0 too, not 1.
  if (!std::isfinite(f) || f < 0.0) return 0.0;
  return f > 1.0 ? 1.0 : f;
}

}  // namespace

double canonical_double(double value) {
  // %.15g, independent of the C locale.
  char buf[64];
  // Fifteen significant digits drop the noise of the last bits: 0.1 + 0.2, held as
  // 0.30000000000000004, comes back as 0.3.
  auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (written.ec != std::errc()) return value;
  double parsed = value;
  auto read = std::from_chars(buf, written.ptr, parsed);
  return read.ec == std::errc() ? parsed : value;
}

// ---- latlon ----------------------------------------------------------------

double latlon::distance(const latlon& o, const CSpheroid& spheroid) const {
  return spheroid.GeodeticDistance(*this, o);
}

latlon& latlon::normalize_pi() {
  lat = clamp_latitude(lat);
  // A longitude already in range is returned untouched, so it keeps its exact bits. Otherwise fmod
  // leaves less than one turn with the sign of the input, and a single correction is enough: 3pi/2
  // becomes -pi/2, and -pi becomes pi.
  if (lon > -pi && lon <= pi) return *this;
  lon = std::fmod(lon, kTwoPi);
  if (lon <= -pi)
    lon += kTwoPi;
  else if (lon > pi)
    lon -= kTwoPi;
  return *this;
}

latlon& latlon::normalize_2pi() {
  lat = clamp_latitude(lat);
  if (lon >= 0.0 && lon < kTwoPi) return *this;
  lon = std::fmod(lon, kTwoPi);
  if (lon < 0.0) lon += kTwoPi;
  return *this;
}

void latlon::canonicalize() {
  lat = canonical_double(lat);
  lon = canonical_double(lon);
}

void latlonalt::canonicalize() {
  // The qualified name is needed: this method hides the base one, and a plain call would recurse.
  latlon::canonicalize();
  alt = canonical_double(alt);
}

// ---- latlon_range ----------------------------------------------------------

latlon_range::latlon_range(const latlon* points, std::size_t n) {
  if (n == 0 || points == nullptr) return;  // all zero
  // Starting from the first point keeps the default zeros from pulling the box towards the origin.
  min = max = points[0];
  for (std::size_t i = 1; i < n; ++i) {
    min.lat = std::min(min.lat, points[i].lat);
    min.lon = std::min(min.lon, points[i].lon);
    max.lat = std::max(max.lat, points[i].lat);
    max.lon = std::max(max.lon, points[i].lon);
  }
}

latlon_range& latlon_range::normalize() {
  if (min.lon > max.lon) std::swap(min.lon, max.lon);
  if (min.lat > max.lat) std::swap(min.lat, max.lat);
  return *this;
}

latlon_range& latlon_range::inflate(double lat_margin, double lon_margin) {
  min.lat -= lat_margin;
  min.lon -= lon_margin;
  max.lat += lat_margin;
  max.lon += lon_margin;
  return *this;
}

latlon_range& latlon_range::operator|=(const latlon& p) {
  min.lat = std::min(min.lat, p.lat);
  min.lon = std::min(min.lon, p.lon);
  max.lat = std::max(max.lat, p.lat);
  max.lon = std::max(max.lon, p.lon);
  return *this;
}

latlon_range& latlon_range::operator|=(const latlon_range& r) {
  min.lat = std::min(min.lat, r.min.lat);
  min.lon = std::min(min.lon, r.min.lon);
  max.lat = std::max(max.lat, r.max.lat);
  max.lon = std::max(max.lon, r.max.lon);
  return *this;
}

latlon_range& latlon_range::operator&=(const latlon_range& r) {
  // Boxes that are apart leave min above max on the separating axis: latitudes 0..1 and 2..3 give
  // min 2 and max 1.
  min.lat = std::max(min.lat, r.min.lat);
  min.lon = std::max(min.lon, r.min.lon);
  max.lat = std::min(max.lat, r.max.lat);
  max.lon = std::min(max.lon, r.max.lon);
  return *this;
}

bool latlon_range::contains(const latlon& p) const {
  // With the upper edges left out, a point on the border of two adjoining boxes belongs to one of
  // them only.
  return min.lat <= p.lat && p.lat < max.lat && min.lon <= p.lon && p.lon < max.lon;
}

bool latlon_range::contains(const latlon& p, double m) const {
  return min.lat - m <= p.lat && p.lat < max.lat + m && min.lon - m <= p.lon && p.lon < max.lon + m;
}

bool latlon_range::contains_close(const latlon& p) const {
  return min.lat <= p.lat && p.lat <= max.lat && min.lon <= p.lon && p.lon <= max.lon;
}

bool latlon_range::contains_open(const latlon& p) const {
  return min.lat < p.lat && p.lat < max.lat && min.lon < p.lon && p.lon < max.lon;
}

bool latlon_range::intersects(const latlon_range& r) const {
  return r.max.lat > min.lat && max.lat > r.min.lat && r.max.lon > min.lon && max.lon > r.min.lon;
}

bool latlon_range::intersects_close(const latlon_range& r) const {
  return r.max.lat >= min.lat && max.lat >= r.min.lat && r.max.lon >= min.lon && max.lon >= r.min.lon;
}

bool latlon_range::intersects_close(const latlon_range& r, double m) const {
  // Both boxes grow by m, so a gap of up to 2m still counts as touching.
  return r.max.lat + m >= min.lat - m && max.lat + m >= r.min.lat - m && r.max.lon + m >= min.lon - m &&
         max.lon + m >= r.min.lon - m;
}

bool latlon_range::on_edge(const latlon& p) const {
  return p.lat == min.lat || p.lat == max.lat || p.lon == min.lon || p.lon == max.lon;
}

latlon latlon_range::clamp(const latlon& p) const {
  // The box must be valid on both axes, as std::clamp is undefined when the lower bound exceeds
  // the upper.
  return {std::clamp(p.lat, min.lat, max.lat), std::clamp(p.lon, min.lon, max.lon)};
}

latlon_range& latlon_range::update_range(const latlon& p) {
  // Only latitude decides. An invalidated box restarts at p, while an all-zero box counts as valid
  // and grows from the origin.
  if (is_bvalid())
    *this |= p;
  else
    min = max = p;
  return *this;
}

latlon_range& latlon_range::update_range(const latlon_range& r, bool keep_null) {
  // An inverted r is ignored on either axis, so merging the box of an empty set does no harm.
  if (r.max.lat < r.min.lat || r.min.lon > r.max.lon) return *this;
  if (!keep_null && r.is_null()) return *this;
  if (is_bvalid())
    *this |= r;
  else
    *this = r;
  return *this;
}

latlon_range& latlon_range::update_range(bool fresh, const latlon_range& base, const latlon& p1,
                                         const latlon& p2) {
  latlon_range box(latlon(std::min(p1.lat, p2.lat), std::min(p1.lon, p2.lon)),
                   latlon(std::max(p1.lat, p2.lat), std::max(p1.lon, p2.lon)));
  if (!fresh) box |= base;  // base may be *this: read before writing
  *this = box;
  return *this;
}

void latlon_range::canonicalize() {
  min.canonicalize();
  max.canonicalize();
}

// ---- latlon_position -------------------------------------------------------

void latlon_position::init(std::size_t i, const latlon& a, const latlon& b, const latlon& p) {
  index = i;
  const double dlat = b.lat - a.lat;
  const double dlon = b.lon - a.lon;
  double f;
  // The larger extent gives the better divisor, and it is zero only when a and b coincide. For a
  // (0, 0), b (1, 4) and p (0.25, 1) longitude is used: 1 / 4 = 0.25.
  if (std::fabs(dlat) >= std::fabs(dlon))
    f = dlat == 0.0 ? 0.0 : (p.lat - a.lat) / dlat;
  else
    f = (p.lon - a.lon) / dlon;
  fraction = clamp_fraction(f);
}

void latlon_position::init(std::size_t i, const latlon& a, const latlon& b, double distance) {
  index = i;
  const double len = a.distance(b);
  fraction = clamp_fraction(len == 0.0 ? 0.0 : distance / len);
}

void latlon_position::init(std::size_t i, double total, double part) {
  // The two lengths may be in any unit as long as it is the same one, since only their ratio is
  // kept.
  index = i;
  fraction = clamp_fraction(total == 0.0 ? 0.0 : part / total);
}

void latlon_position::canonicalize() { fraction = canonical_double(fraction); }

}  // namespace Kelo
