/*
 * Converts between geographic and earth-centred coordinates on an ellipsoid, measures distances
 * and areas on it, and shifts positions between the Tokyo datum and JGD2000. Angles are in radians
 * and lengths in the unit of the semi-major axis, metres. The path measurements all reduce to the
 * two-point distance, called once per segment and summed, while the area is taken on a plane
 * projection. The datum shifts are static linear formulas that use no ellipsoid constants. The
 * free functions at the end only forward to one of the two shared instances, which are constant
 * and carry no state between calls.
 */
#include "kernel/geo/spheroid.h"

#include <algorithm>
#include <limits>
#include <numbers>

#include "kernel/geo/transverse_mercator.h"

namespace Kelo {

// Constant-initialised: both instances are complete before any code of the
// process runs, whatever the order of the other static objects.
constinit const CSpheroid CSpheroid::m_GRS80(6378137.0, 298.257222101);
constinit const CSpheroid CSpheroid::m_Bessel(6377397.155, 299.152813);

namespace {

using std::numbers::pi;

// Tokyo datum <-> JGD2000 linear formula, constant terms in radians.
constexpr double kTkyToJgdLat = 8.031481618902307e-05;
constexpr double kTkyToJgdLon = 1.752310569002307e-04;
constexpr double kJgdToTkyLat = 8.032005217677905e-05;
constexpr double kJgdToTkyLon = 1.7524851019275062e-04;

latlon point_at(const latlon_line_t& line, const latlon_position& pos) {
  const std::size_t n = line.size();
  const std::size_t j = pos.index + 1 == n ? 0 : pos.index + 1;
  const latlon& a = line[pos.index];
  const latlon& b = line[j];
  return {a.lat + pos.fraction * (b.lat - a.lat), a.lon + pos.fraction * (b.lon - a.lon)};
}

}  // namespace

// n is the radius of curvature in the prime vertical, the length of the normal from the surface to
// the polar axis. Only z shortens it by 1 - e^2, because on an ellipsoid that normal meets the
// axis away from the centre.
void CSpheroid::bla2xyz(const latlonalt& bla, point_3<double>& xyz) const {
  const double sp = std::sin(bla.lat), cp = std::cos(bla.lat);
  const double n = m_a / std::sqrt(1.0 - m_e2 * sp * sp);
  xyz.x = (n + bla.alt) * cp * std::cos(bla.lon);
  xyz.y = (n + bla.alt) * cp * std::sin(bla.lon);
  xyz.z = (n * m_1_e2 + bla.alt) * sp;
}

// Latitude has no simple closed form here, so it is found by fixed-point iteration from the
// geocentric angle. Each pass takes N from the current latitude and solves tan(phi) = z / (p - N
// e^2 cos(phi)). It stops at a change of 1e-12 rad, some micrometres on the ground, or after 32
// passes.
void CSpheroid::xyz2bla(const point_3<double>& xyz, latlonalt& bla) const {
  const double p = std::hypot(xyz.x, xyz.y);
  bla.lon = std::atan2(xyz.y, xyz.x);
  double phi = std::atan2(xyz.z, p);
  for (int i = 0; i < 32; ++i) {
    const double s = std::sin(phi);
    const double w = std::sqrt(1.0 - m_e2 * s * s);
    const double next = std::atan2(xyz.z, p - (m_a / w) * m_e2 * std::cos(phi));
    // The test compares with the old phi, so it must come before the assignment; the last
    // improvement is kept even when the loop ends.
    const bool done = std::fabs(next - phi) <= 1e-12;
    phi = next;
    if (done) break;
  }
  bla.lat = phi;
  const double s = std::sin(phi), c = std::cos(phi);
  // Recomputed because the loop's sine and root belong to the latitude before the last update. In
  // the second branch below, m_a * w is what the same projection gives for a point at height zero,
  // so the difference is the height.
  const double w = std::sqrt(1.0 - m_e2 * s * s);
  // p/cos(phi) - N loses everything near the polar axis; the projection of
  // (p, z) on the normal is exact there and equal elsewhere.
  if (std::fabs(phi) <= pi / 4)
    bla.alt = p / c - m_a / w;
  else
    bla.alt = p * c + xyz.z * s - m_a * w;
}

// Solves a spherical triangle at the point where the normal of p1 meets the polar axis: first the
// latitude of p2 seen from there, then the azimuth alpha at p1, then the angle sigma between the
// points. A series in sigma then turns that angle into a length on the ellipsoid.
double CSpheroid::GeodeticDistance(const latlon& p1, const latlon& p2) const {
  if (p1 == p2) return 0.0;
  double phi1 = p1.lat, phi2 = p2.lat, lam1 = p1.lon, lam2 = p2.lon;
  if (phi1 == 0.0) phi1 = 2.220446049250313e-16;
  if (phi2 == 0.0) phi2 = 2.220446049250313e-16;
  // The azimuth is divided by sin(delta), which would be zero on a common meridian. The shift of
  // 1e-14 rad is below a micrometre on the ground but still large enough to survive rounding at
  // these magnitudes.
  if (phi1 == phi2) phi2 += 1e-14;
  if (lam1 == lam2) lam2 += 1e-14;

  // Distance is the same eastward and westward, so the sign of the difference is dropped. Across
  // the date line, 179 and -179 degrees give delta = 358 and delta_signed = -2; the latter only
  // serves to choose the quadrant of alpha.
  const double delta = std::fabs(lam2 - lam1);
  const double sin_d = std::sin(delta), cos_d = std::cos(delta);
  const double delta_signed = delta >= pi ? delta - 2.0 * pi : delta;

  const double s1 = std::sin(phi1), c1 = std::cos(phi1);
  const double s2 = std::sin(phi2), c2 = std::cos(phi2);
  const double n1 = m_a / std::sqrt(1.0 - m_e2 * s1 * s1);
  const double n2 = m_a / std::sqrt(1.0 - m_e2 * s2 * s2);

  // Tangent of the latitude of p2 as seen from the foot of p1's normal on the axis, not from the
  // earth's centre. With e^2 = 0 it is just tan(phi2).
  double tan_psi2 = m_1_e2 * std::tan(phi2) + m_e2 * n1 * s1 / (n2 * c2);
  if (!std::isfinite(tan_psi2)) tan_psi2 = 0.0;
  const double cos_psi2 = std::cos(std::atan(tan_psi2));

  const double cot_alpha = (c1 * tan_psi2 - s1 * cos_d) / sin_d;
  double alpha;
  // A zero cotangent means a right-angle azimuth, whose reciprocal is infinite; the quarter turn
  // is then set directly.
  if (std::isfinite(1.0 / cot_alpha))
    alpha = std::atan(1.0 / cot_alpha);
  else
    alpha = cot_alpha >= 0.0 ? pi / 2 : -pi / 2;
  // Moving alpha by pi flips the signs of its sine and cosine. Taking them from
  // the unmoved angle keeps their precision: on a line heading (nearly) due
  // south alpha is a few 1e-12 short of pi, and sin of the rounded pi - eps
  // would keep only a few digits of eps.
  double sin_alpha = std::sin(alpha), cos_alpha = std::cos(alpha);
  // atan covers only half the circle, so alpha must be given the sign of delta_signed. Heading
  // south-east, atan yields -45 degrees while delta is positive; flipping both signs gives the
  // sine and cosine of 135 degrees.
  if (alpha != 0.0 && (alpha > 0.0) != (delta_signed > 0.0)) {
    sin_alpha = -sin_alpha;
    cos_alpha = -cos_alpha;
  }

  double sigma = std::asin(cos_psi2 * sin_d / sin_alpha);

  // asin can't return more than pi/2, so the chord between the unit normals decides. Its square is
  // 2 - 2 cos(angle), which exceeds 2 beyond 90 degrees: at 120 degrees it is 3, and the 60
  // degrees from asin become 120.
  const double dx = c2 * std::cos(lam2) - c1 * std::cos(lam1);
  const double dy = c2 * std::sin(lam2) - c1 * std::sin(lam1);
  const double dz = s2 - s1;
  if (dx * dx + dy * dy + dz * dz > 2.0) sigma = pi - sigma;

  // g and h scale the corrections for flattening; both vanish when the second eccentricity is 0,
  // leaving the plain arc n1 * sigma.
  const double g = m_ep * s1;
  const double h = m_ep * c1 * cos_alpha;
  const double g2 = g * g, h2 = h * h;
  const double sg2 = sigma * sigma, sg3 = sg2 * sigma, sg4 = sg3 * sigma, sg5 = sg4 * sigma;
  const double s = n1 * sigma *
                   (1.0 - sg2 * h2 * (1.0 - h2) / 6.0 + sg3 * g * h * (1.0 - 2.0 * h2) / 8.0 +
                    sg4 * (h2 * (4.0 - 7.0 * h2) - 3.0 * g2 * (1.0 - 7.0 * h2)) / 120.0 - sg5 * g * h / 48.0);
  return std::fabs(s);
}

// Fewer than two points give 0, and points isn't read at all when n is 0.
double CSpheroid::GeodeticDistance(const latlon* points, std::size_t n) const {
  double total = 0.0;
  for (std::size_t i = 1; i < n; ++i) total += GeodeticDistance(points[i - 1], points[i]);
  return total;
}

// Treats the line as open: the segment from the last point back to the first isn't counted.
double CSpheroid::GeodeticDistance(const latlon_line_t& line) const {
  return GeodeticDistance(line.data(), line.size());
}

// On an open line the order of the two positions doesn't matter; on a closed one the path runs
// forward from the first to the second. A position outside the line's segments gives 0.
double CSpheroid::GeodeticDistance(const latlon_line_t& line, const latlon_position& from, const latlon_position& to,
                                   bool closed) const {
  const std::size_t n = line.size();
  const std::size_t i1 = from.index, i2 = to.index;
  if (!closed) {
    // n points make n - 1 open segments, so index n - 1 is refused even at fraction 0. n == 0 is
    // tested first because n - 1 would wrap round.
    if (n == 0 || i1 >= n - 1 || i2 >= n - 1) return 0.0;
    const latlon p1 = point_at(line, from), p2 = point_at(line, to);
    if (i1 == i2) return GeodeticDistance(p1, p2);
    double d = 0.0;
    if (i1 < i2) {
      d += GeodeticDistance(p1, line[i1 + 1]);
      for (std::size_t k = i1 + 1; k < i2; ++k) d += GeodeticDistance(line[k], line[k + 1]);
      d += GeodeticDistance(line[i2], p2);
    } else {
      d += GeodeticDistance(p1, line[i1]);
      // Walks back over the whole segments between the ends. From segment 4 to segment 1 it adds
      // 4-3 and 3-2, and the line after it adds 2 to p2. As i1 > i2, the unsigned k can't pass
      // below zero.
      for (std::size_t k = i1 - 1; k > i2; --k) d += GeodeticDistance(line[k + 1], line[k]);
      d += GeodeticDistance(line[i2 + 1], p2);
    }
    return d;
  }

  if (n < 2 || i1 >= n || i2 >= n) return 0.0;
  const latlon p1 = point_at(line, from), p2 = point_at(line, to);
  // Within one segment, a target behind the start isn't measured backwards. It falls through to
  // the wrapping branch: with five points and both in segment 2, segments 3, 4, 0 and 1 are added
  // between the two partial ones.
  if (i1 == i2 && from.fraction <= to.fraction) return GeodeticDistance(p1, p2);
  // Always forward, round the closing segment when needed.
  auto segment = [&](std::size_t k) { return GeodeticDistance(line[k], line[k + 1 == n ? 0 : k + 1]); };
  double d = GeodeticDistance(p1, line[i1 + 1 == n ? 0 : i1 + 1]);
  if (i2 > i1) {
    for (std::size_t k = i1 + 1; k < i2; ++k) d += segment(k);
  } else {
    for (std::size_t k = i1 + 1; k < n; ++k) d += segment(k);
    for (std::size_t k = 0; k < i2; ++k) d += segment(k);
  }
  return d + GeodeticDistance(line[i2], p2);
}

double CSpheroid::GeodeticDistance(const latlon_line_t& line, const latlon_position& to, bool closed) const {
  return GeodeticDistance(line, latlon_position(0, 0.0), to, closed);
}

// Projects the outline onto a plane centred on its bounding range and applies the shoelace formula
// there. The result has no sign, so the winding doesn't matter. distorted may be null; fewer than
// three points give 0 and false.
double CSpheroid::GeodeticArea(const latlon_line_t& polygon, bool* distorted) const {
  const std::size_t n = polygon.size();
  if (n < 3) {
    if (distorted) *distorted = false;
    return 0.0;
  }
  const latlon_range bounds(polygon.data(), n);
  const CTransverseMercator tm(*this, bounds.center(), 0.9996, {0.0, 0.0});
  std::vector<point_2<double>> xy;
  tm.bl2xy(polygon, xy);
  if (distorted) *distorted = tm.CalcMaxScaleFactor(xy, polygon) > 1.0002;
  double twice = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const point_2<double>& prev = xy[i == 0 ? n - 1 : i - 1];
    const point_2<double>& next = xy[i + 1 == n ? 0 : i + 1];
    // Shoelace sum grouped by vertex, giving twice the signed area. For the unit square from (0,0)
    // anticlockwise, only the two vertices at y = 1 count, adding 1 each: 2, halved to 1. A
    // repeated closing point adds nothing.
    twice += (prev.x - next.x) * xy[i].y;
  }
  return std::fabs(twice) / 2.0;
}

// The longitude difference enters only through sine and cosine, so it needs no wrapping at the
// date line.
double CSpheroid::CalcAzimuthSimple(const latlon& from, const latlon& to) {
  const double dl = to.lon - from.lon;
  return std::atan2(std::sin(dl) * std::cos(to.lat),
                    std::cos(from.lat) * std::sin(to.lat) - std::sin(from.lat) * std::cos(to.lat) * std::cos(dl));
}

// Both inputs are copied first, so t and j may be the same object. In degrees, 36 N 139.8 E
// becomes about 36.00319 N 139.79677 E.
void CSpheroid::bsl2grs(const latlon& t, latlon& j) {
  const double b = t.lat, l = t.lon;
  j.lat = b - 0.00010695 * b + 0.000017464 * l + kTkyToJgdLat;
  j.lon = l - 0.000046038 * b - 0.000083043 * l + kTkyToJgdLon;
}

latlon CSpheroid::bsl2grs(const latlon& tokyo) {
  latlon r;
  bsl2grs(tokyo, r);
  return r;
}

// Has its own rounded coefficients instead of inverting bsl2grs exactly, so a round trip returns
// close to the start but not to the same bits. Inputs are copied first here too.
void CSpheroid::grs2bsl(const latlon& j, latlon& t) {
  const double b = j.lat, l = j.lon;
  t.lat = b + 0.00010696 * b - 0.000017467 * l - kJgdToTkyLat;
  t.lon = l + 0.000046047 * b + 0.000083049 * l - kJgdToTkyLon;
}

latlon CSpheroid::grs2bsl(const latlon& jgd) {
  latlon r;
  grs2bsl(jgd, r);
  return r;
}

// ---- front ends on the two instances ---------------------------------------

namespace GRS80 {
void bla2xyz(const latlonalt& bla, point_3<double>& xyz) { CSpheroid::GRS80().bla2xyz(bla, xyz); }
void xyz2bla(const point_3<double>& xyz, latlonalt& bla) { CSpheroid::GRS80().xyz2bla(xyz, bla); }
double geodetic_distance(const latlon& p1, const latlon& p2) { return CSpheroid::GRS80().GeodeticDistance(p1, p2); }
double geodetic_distance(const latlon* points, std::size_t n) {
  return CSpheroid::GRS80().GeodeticDistance(points, n);
}
double geodetic_distance(const latlon_line_t& line) { return CSpheroid::GRS80().GeodeticDistance(line); }
double geodetic_distance(const latlon_line_t& line, const latlon_position& from, const latlon_position& to,
                         bool closed) {
  return CSpheroid::GRS80().GeodeticDistance(line, from, to, closed);
}
double geodetic_area(const latlon_line_t& polygon, bool* distorted) {
  return CSpheroid::GRS80().GeodeticArea(polygon, distorted);
}
}  // namespace GRS80

namespace BESSEL {
// No datum shift happens here: the coordinates must already refer to the Bessel ellipsoid.
void bla2xyz(const latlonalt& bla, point_3<double>& xyz) { CSpheroid::Bessel().bla2xyz(bla, xyz); }
void xyz2bla(const point_3<double>& xyz, latlonalt& bla) { CSpheroid::Bessel().xyz2bla(xyz, bla); }
double geodetic_distance(const latlon& p1, const latlon& p2) { return CSpheroid::Bessel().GeodeticDistance(p1, p2); }
double geodetic_distance(const latlon* points, std::size_t n) {
  return CSpheroid::Bessel().GeodeticDistance(points, n);
}
double geodetic_distance(const latlon_line_t& line) { return CSpheroid::Bessel().GeodeticDistance(line); }
double geodetic_distance(const latlon_line_t& line, const latlon_position& from, const latlon_position& to,
                         bool closed) {
  return CSpheroid::Bessel().GeodeticDistance(line, from, to, closed);
}
}  // namespace BESSEL

}  // namespace Kelo
