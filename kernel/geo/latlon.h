/*
 * Defines the position values and two helpers built on them: a latitude/longitude box and a place
 * on a polyline. The types with altitude, color or edge derive from latlon and add one member
 * each, so they can be passed wherever a latlon is read. Arithmetic works on the bare numbers and
 * does not wrap longitude; callers that need a standard range call normalize_pi or normalize_2pi
 * themselves. latlon_range starts as all zero, which counts as valid, and latlon_position starts
 * at npos, which means no segment.
 */
#pragma once
// Latitude/longitude values in radians, the positions every library passes
// across its boundary. Plain values: member order and widths are interface.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// A declaration is enough for the reference parameter below, and it keeps the spheroid header out
// of this one.
class CSpheroid;

// Rounds a double through its 15-digit text form, as a write to a file and a
// read back would.
KELOBASE_API double canonical_double(double value);

class KELOBASE_API latlon {
 public:
  double lat = 0.0;  // radians
  double lon = 0.0;  // radians

  constexpr latlon() = default;
  constexpr latlon(double latitude, double longitude) : lat(latitude), lon(longitude) {}

  // Exact comparison, with no tolerance and no wrapping: longitudes pi and -pi are different here.
  friend constexpr bool operator==(const latlon& a, const latlon& b) { return a.lat == b.lat && a.lon == b.lon; }
  friend constexpr bool operator!=(const latlon& a, const latlon& b) { return !(a == b); }
  // Latitude decides first and longitude breaks ties, which gives an order fit for sorting as long
  // as no member is NaN.
  friend constexpr bool operator<(const latlon& a, const latlon& b) {
    return a.lat < b.lat || (a.lat == b.lat && a.lon < b.lon);
  }
  friend constexpr bool operator>(const latlon& a, const latlon& b) { return b < a; }
  friend constexpr bool operator<=(const latlon& a, const latlon& b) { return !(b < a); }
  friend constexpr bool operator>=(const latlon& a, const latlon& b) { return !(a < b); }

  constexpr latlon& operator+=(const latlon& o) { lat += o.lat; lon += o.lon; return *this; }
  constexpr latlon& operator-=(const latlon& o) { lat -= o.lat; lon -= o.lon; return *this; }
  constexpr latlon& operator*=(double k) { lat *= k; lon *= k; return *this; }
  // Multiplies by the reciprocal, so the last bit can differ from a true division. A zero divisor
  // gives infinities, or NaN for a member that is 0.
  constexpr latlon& operator/=(double d) { return *this *= 1.0 / d; }
  constexpr latlon operator+(const latlon& o) const { return {lat + o.lat, lon + o.lon}; }
  constexpr latlon operator-(const latlon& o) const { return {lat - o.lat, lon - o.lon}; }
  constexpr latlon operator*(double k) const { return {lat * k, lon * k}; }
  constexpr latlon operator/(double d) const { return *this * (1.0 / d); }
  constexpr latlon operator-() const { return {-lat, -lon}; }

  constexpr double length_sqr() const { return lat * lat + lon * lon; }
  double length() const { return std::sqrt(length_sqr()); }
  // Plane distances in radians, for tolerances and nearest-point searches.
  constexpr double distance_sqr(const latlon& o) const {
    // Longitude is neither scaled by the cosine of the latitude nor wrapped: 3.1 and -3.1 on the
    // equator count as 6.2 apart.
    return (o.lat - lat) * (o.lat - lat) + (o.lon - lon) * (o.lon - lon);
  }
  double distance(const latlon& o) const { return std::sqrt(distance_sqr(o)); }
  // Geodesic distance in metres on the given spheroid.
  double distance(const latlon& o, const CSpheroid& spheroid) const;

  latlon& normalize_pi();   // latitude clamped, longitude into (-pi, pi]
  latlon& normalize_2pi();  // latitude clamped, longitude into [0, 2pi)
  // Rounds both members with canonical_double, so values compare equal to what a text round trip
  // returns.
  void canonicalize();
};

// The equality operators below include the altitude, but the ordering operators and the distances
// come from latlon and ignore it. Two values may therefore be unequal while neither is less than
// the other.
class KELOBASE_API latlonalt : public latlon {
 public:
  double alt = 0.0;  // metres by convention

  constexpr latlonalt() = default;
  constexpr latlonalt(const latlon& p, double altitude) : latlon(p), alt(altitude) {}
  constexpr latlonalt(double latitude, double longitude, double altitude)
      : latlon(latitude, longitude), alt(altitude) {}

  friend constexpr bool operator==(const latlonalt& a, const latlonalt& b) {
    return a.lat == b.lat && a.lon == b.lon && a.alt == b.alt;
  }
  friend constexpr bool operator!=(const latlonalt& a, const latlonalt& b) { return !(a == b); }

  constexpr latlonalt& operator+=(const latlonalt& o) { lat += o.lat; lon += o.lon; alt += o.alt; return *this; }
  constexpr latlonalt& operator-=(const latlonalt& o) { lat -= o.lat; lon -= o.lon; alt -= o.alt; return *this; }
  constexpr latlonalt& operator*=(double k) { lat *= k; lon *= k; alt *= k; return *this; }
  constexpr latlonalt& operator/=(double d) { return *this *= 1.0 / d; }
  constexpr latlonalt operator+(const latlonalt& o) const { return {lat + o.lat, lon + o.lon, alt + o.alt}; }
  constexpr latlonalt operator-(const latlonalt& o) const { return {lat - o.lat, lon - o.lon, alt - o.alt}; }
  constexpr latlonalt operator*(double k) const { return {lat * k, lon * k, alt * k}; }
  constexpr latlonalt operator/(double d) const { return *this * (1.0 / d); }
  constexpr latlonalt operator-() const { return {-lat, -lon, -alt}; }

  // Not virtual: a call through a latlon reference rounds latitude and longitude and leaves the
  // altitude alone.
  void canonicalize();
};

// A box with min not above max on both axes. Nothing enforces this: the constructors store what
// they get, and an inverted box serves as the mark for "no area yet". A box across the 180 degree
// meridian has no special form.
class KELOBASE_API latlon_range {
 public:
  latlon min;  // minimum latitude, minimum longitude
  latlon max;  // maximum latitude, maximum longitude

  // The all-zero result is a valid box holding one point, the origin. To gather points from
  // nothing, call invalidate() first and then update_range().
  constexpr latlon_range() = default;
  constexpr latlon_range(const latlon& minimum, const latlon& maximum) : min(minimum), max(maximum) {}
  constexpr latlon_range(double min_lat, double min_lon, double max_lat, double max_lon)
      : min(min_lat, min_lon), max(max_lat, max_lon) {}
  constexpr latlon_range(angle_2<double> min_lat, angle_2<double> min_lon, angle_2<double> max_lat,
                         angle_2<double> max_lon)
      : min(min_lat.value, min_lon.value), max(max_lat.value, max_lon.value) {}
  // Bounding box of the points; all zero for no points.
  latlon_range(const latlon* points, std::size_t n);
  // Height comes before width, and both are half sizes: centre (1, 2) with 0.5 and 1 spans
  // latitude 0.5..1.5 and longitude 1..3.
  constexpr latlon_range(const latlon& center, double half_height, double half_width)
      : min(center.lat - half_height, center.lon - half_width),
        max(center.lat + half_height, center.lon + half_width) {}

  constexpr double width() const { return max.lon - min.lon; }
  constexpr double height() const { return max.lat - min.lat; }
  constexpr latlon center() const { return {(min.lat + max.lat) * 0.5, (min.lon + max.lon) * 0.5}; }
  // Square radians on the plane. An invalidated box yields -1 * -1 = 1, so test is_valid() before
  // trusting the sign.
  constexpr double latlon_area() const { return width() * height(); }

  // True for a single point anywhere. A box with no width but some height is not empty, and
  // neither is an inverted one.
  constexpr bool empty() const { return min == max; }
  // Narrower than empty(): the single point has to be the origin.
  constexpr bool is_null() const { return min.lat == 0 && min.lon == 0 && max.lat == 0 && max.lon == 0; }
  // Latitude alone; update_range relies on this test, so a box inverted only in longitude is still
  // grown rather than replaced.
  constexpr bool is_bvalid() const { return max.lat >= min.lat; }
  constexpr bool is_lvalid() const { return max.lon >= min.lon; }
  constexpr bool is_valid() const { return is_bvalid() && is_lvalid(); }

  constexpr void clear() { min = {0.0, 0.0}; max = {0.0, 0.0}; }
  // Puts max below min on both axes, so the next update_range replaces the box instead of
  // stretching it to the origin.
  constexpr void invalidate() { min = {0.0, 0.0}; max = {-1.0, -1.0}; }

  friend constexpr bool operator==(const latlon_range& a, const latlon_range& b) {
    return a.min == b.min && a.max == b.max;
  }
  friend constexpr bool operator!=(const latlon_range& a, const latlon_range& b) { return !(a == b); }

  latlon_range& normalize();
  latlon_range& inflate(double lat_margin, double lon_margin);

  // Plain minima and maxima; validity is not looked at.
  latlon_range& operator|=(const latlon& p);
  latlon_range& operator|=(const latlon_range& r);
  latlon_range operator|(const latlon& p) const { latlon_range t(*this); return t |= p; }
  latlon_range operator|(const latlon_range& r) const { latlon_range t(*this); return t |= r; }
  // Invalid when the boxes do not meet.
  latlon_range& operator&=(const latlon_range& r);
  latlon_range operator&(const latlon_range& r) const { latlon_range t(*this); return t &= r; }

  bool contains(const latlon& p) const;  // half-open: min <= p < max
  // The margin widens the box on all four sides, and the upper edges stay excluded.
  bool contains(const latlon& p, double margin) const;
  bool contains_close(const latlon& p) const;
  bool contains_open(const latlon& p) const;
  bool intersects(const latlon_range& r) const;  // shared interior
  bool intersects_open(const latlon_range& r) const { return intersects(r); }
  bool intersects_close(const latlon_range& r) const;  // touching counts
  bool intersects_close(const latlon_range& r, double margin) const;
  bool on_edge(const latlon& p) const;
  latlon clamp(const latlon& p) const;

  latlon_range& update_range(const latlon& p);
  // With keep_null false an all-zero r is taken as unset and skipped; with true it is merged as
  // the origin.
  latlon_range& update_range(const latlon_range& r, bool keep_null);
  // Takes the box of p1 and p2, given in either order, and adds base unless fresh is set. The old
  // content of this box counts only if it is passed as base.
  latlon_range& update_range(bool fresh, const latlon_range& base, const latlon& p1, const latlon& p2);

  void canonicalize();
};

// The end of one segment and the start of the next are the same place but different values: (2,
// 1.0) and (3, 0.0) compare unequal, and the first is less.
class KELOBASE_API latlon_position {
 public:
  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

  std::size_t index = npos;  // segment from vertex index to index + 1
  double fraction = 0.0;     // 0 at vertex index, 1 at the far end

  constexpr latlon_position() = default;
  // Stores the fraction as given; unlike init, it does not clamp.
  constexpr latlon_position(std::size_t i, double f) : index(i), fraction(f) {}
  latlon_position(std::size_t i, const latlon& a, const latlon& b, const latlon& p) { init(i, a, b, p); }
  // Told apart from the constructor above by the last argument alone: a double is a distance, a
  // latlon is a point.
  latlon_position(std::size_t i, const latlon& a, const latlon& b, double distance) { init(i, a, b, distance); }

  // Fraction of p along a -> b measured on the axis of larger extent.
  void init(std::size_t i, const latlon& a, const latlon& b, const latlon& p);
  // Fraction that a plane distance from a is of the segment's plane length.
  void init(std::size_t i, const latlon& a, const latlon& b, double distance);
  void init(std::size_t i, double total, double part);

  // The fraction keeps its old value, so test index against npos rather than comparing with a
  // default position.
  constexpr void clear() { index = npos; }

  friend constexpr bool operator==(const latlon_position& a, const latlon_position& b) {
    return a.index == b.index && a.fraction == b.fraction;
  }
  friend constexpr bool operator!=(const latlon_position& a, const latlon_position& b) { return !(a == b); }
  friend constexpr bool operator<(const latlon_position& a, const latlon_position& b) {
    return a.index < b.index || (a.index == b.index && a.fraction < b.fraction);
  }
  friend constexpr bool operator>(const latlon_position& a, const latlon_position& b) { return b < a; }
  // These answer as the strict forms: equal positions compare false.
  friend constexpr bool operator<=(const latlon_position& a, const latlon_position& b) { return a < b; }
  friend constexpr bool operator>=(const latlon_position& a, const latlon_position& b) { return a > b; }

  void canonicalize();
};

// Has no comparison of its own: the inherited == looks at the position and ignores the color.
class latloncolor : public latlon {
 public:
  std::uint32_t color = 0;

  constexpr latloncolor() = default;
  constexpr latloncolor(const latlon& p, std::uint32_t c) : latlon(p), color(c) {}
};

// As with latloncolor, the inherited comparisons do not see the added member.
class latlonedge : public latlon {
 public:
  bool edge = false;

  constexpr latlonedge() = default;
  constexpr latlonedge(const latlon& p, bool e) : latlon(p), edge(e) {}
};

}  // namespace Kelo
