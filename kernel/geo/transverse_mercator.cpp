/*
 * Projects latitude and longitude in radians to plane metres and back with a transverse Mercator
 * series, for UTM, the Japanese plane zones and caller-defined origins. A projection holds a
 * pointer to a spheroid, an origin, a central scale and an offset. An Init call must set these
 * before points are converted, because the conversions dereference the spheroid pointer unchecked.
 * Both directions measure northing from the meridian arc of the origin latitude, which is cached
 * per thread. The derived classes only choose parameters, while the functions by zone number look
 * up an origin and pass it to shared constant projections.
 */
#include "kernel/geo/transverse_mercator.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace Kelo {

namespace {

using std::numbers::pi;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDeg = pi / 180.0;
constexpr double kUtmK0 = 0.9996;
constexpr double kUtmFalseEasting = 500000.0;
constexpr double kUtmFalseNorthingSouth = 10000000.0;
constexpr double kJprcsK0 = 0.9999;
// 0.00002 arc-seconds: the footpoint iteration stops below this step.
constexpr double kPhiTolerance = 9.696273622190721e-11;

// Only the longitude takes minutes, since every origin in the table lies on a whole degree of
// latitude. For example dm(36, 139, 50) gives 139 + 50/60 = 139.8333 degrees, stored as about
// 2.44055 radians.
constexpr latlon dm(double lat_deg, double lon_deg, double lon_min) {
  return {lat_deg * kDeg, (lon_deg + lon_min / 60.0) * kDeg};
}

// Origins of the Japan plane rectangular zones I to XIX.
constexpr std::array<latlon, 19> kJprcsOrigins = {
    dm(33, 129, 30), dm(33, 131, 0),  dm(36, 132, 10), dm(33, 133, 30), dm(36, 134, 20),
    dm(36, 136, 0),  dm(36, 137, 10), dm(36, 138, 30), dm(36, 139, 50), dm(40, 140, 50),
    dm(44, 140, 15), dm(44, 142, 15), dm(44, 144, 15), dm(26, 142, 0),  dm(26, 127, 30),
    dm(26, 124, 0),  dm(26, 131, 0),  dm(20, 136, 0),  dm(26, 154, 0)};

// The meridian arc of the origin latitude, kept per thread: a projection is
// used for many points with one origin, and the arc costs a sine series.
double origin_arc(const CSpheroid& sp, double phi0) {
  // The zero axis makes the first lookup miss for any real spheroid, even when phi0 is 0 and so
  // equals the initial value.
  struct memo {
    double a = 0.0, rf = 0.0, phi0 = 0.0, arc = 0.0;
  };
  // One entry per thread needs no lock. Calls that alternate between two origins miss each time
  // and recompute the arc.
  thread_local memo last;
  // The key holds the spheroid's values and not its address, because the object behind a pointer
  // can be overwritten, as CTmGeneric does with its own copy. Comparison is exact, so a hit
  // returns the very arc that calc_S gave for these inputs.
  if (last.phi0 != phi0 || last.a != sp.a() || last.rf != sp.inverse_flattening())
    last = {sp.a(), sp.inverse_flattening(), phi0, sp.calc_S(phi0)};
  return last.arc;
}

// Zero has to be rejected here: GetOrigin indexes the table with zone - 1, which would wrap around
// for an unsigned 0.
bool valid_jprcs_zone(unsigned zone) { return zone >= 1 && zone <= 19; }
bool valid_utm_zone(unsigned zone) { return zone >= 1 && zone <= 60; }

}  // namespace

// ---- CTransverseMercator ---------------------------------------------------

void CTransverseMercator::Init(const CSpheroid& spheroid, const latlon& origin, double k0,
                               const point_2<double>& offset) {
  // Only the address is kept, so the spheroid must outlive this projection or the next Init.
  m_spheroid = &spheroid;
  m_origin = origin;
  m_k0 = k0;
  m_offset = offset;
}

void CTransverseMercator::Clear() { *this = CTransverseMercator(); }

// Expands the projection in powers of the longitude difference from the origin's meridian, so
// precision falls off as a point moves away from it. The origin is a parameter and m_origin is not
// read, which lets one constant object serve many zones. Only the scale, offset and spheroid come
// from the object.
void CTransverseMercator::bl2xy(const latlon& origin, const latlon& p, point_2<double>& out,
                                double* convergence) const {
  const CSpheroid& sp = *m_spheroid;
  const double phi = p.lat;
  const double s = std::sin(phi), c = std::cos(phi);
  const double t = s / c, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double eta2 = sp.ep2() * c * c, eta4 = eta2 * eta2;
  const double n = sp.a() / std::sqrt(1.0 - sp.e2() * s * s);
  // A plain difference with no wrapping: both longitudes must be given on the same turn. With 179
  // and -177 degrees the series would see 356 degrees and not 4.
  const double dl = p.lon - origin.lon;
  // l = cos(phi) * dl carries every cosine power with its longitude power.
  const double l = c * dl, l2 = l * l, l3 = l2 * l, l4 = l2 * l2, l5 = l4 * l, l6 = l4 * l2, l7 = l6 * l,
               l8 = l4 * l4;

  // Northing is the arc from the origin latitude to phi plus even powers of l, so points mirrored
  // about the central meridian share the same y. On that meridian l is 0 and only the arc
  // difference remains.
  const double y = sp.calc_S(phi, s, c) - origin_arc(sp, origin.lat) + n / 2.0 * t * l2 +
                   n / 24.0 * t * (5.0 - t2 + 9.0 * eta2 + 4.0 * eta4) * l4 -
                   n / 720.0 * t * (-61.0 + 58.0 * t2 - t4 - 270.0 * eta2 + 330.0 * t2 * eta2) * l6 -
                   n / 40320.0 * t * (-1385.0 + 3111.0 * t2 - 543.0 * t4 + t6) * l8;
  // Easting has only odd powers of l, so it changes sign across the central meridian. The minus
  // signs in front belong with the brackets: the cubic term is in effect +n/6 * (1 - t2 + eta2) *
  // l3.
  const double x = n * l - n / 6.0 * (-1.0 + t2 - eta2) * l3 -
                   n / 120.0 * (-5.0 + 18.0 * t2 - t4 - 14.0 * eta2 + 58.0 * t2 * eta2) * l5 -
                   n / 5040.0 * (-61.0 + 479.0 * t2 - 179.0 * t4 + t6) * l7;
  // Scale first, then offset; xy2bl and CalcScaleFactor take the offset off before dividing by the
  // scale, and the order must stay matched.
  out.x = m_k0 * x + m_offset.x;
  out.y = m_k0 * y + m_offset.y;
  // Grid convergence in radians, computed only on request. It is zero on the central meridian and,
  // north of the equator, positive to the east of it near that meridian.
  if (convergence)
    *convergence = t * l + t * (1.0 + 3.0 * eta2 + 2.0 * eta4) * l3 / 3.0 + t * (2.0 - t2) * l5 / 15.0;
}

// Finds the footpoint latitude, the one on the central meridian whose arc length equals that of
// phi0 plus dy / m_k0. The caller has already removed the offset from dy, but the scale is still
// in it.
double CTransverseMercator::calc_phi(double phi0, double dy) const {
  const CSpheroid& sp = *m_spheroid;
  const double target = origin_arc(sp, phi0) + dy / m_k0;
  const double two_a_1_e2 = 2.0 * sp.a() * sp.one_minus_e2();
  const double e2 = sp.e2();
  double phi = phi0;
  double next = phi0;
  // The cap bounds the work if the steps do not settle, and the last estimate is then returned. It
  // also ends the loop for NaN input, whose step never compares below the tolerance.
  for (int i = 0; i < 32; ++i) {
    const double s = std::sin(phi), c = std::cos(phi);
    const double d = sp.calc_S(phi, s, c) - target;
    const double w = std::sqrt(1.0 - e2 * s * s);
    // Halley's step for calc_S(phi) = target. The slope of the arc is a(1 - e2) / w^3, and the
    // term with 3 * e2 brings in its second derivative, so fewer rounds are needed than with plain
    // Newton.
    next = phi - 2.0 * d * w * w * w / (two_a_1_e2 - 3.0 * e2 * d * s * c * w);
    if (std::fabs(next - phi) < kPhiTolerance) return next;
    phi = next;
  }
  return next;
}

// Inverts bl2xy in two stages: calc_phi turns the northing into a footpoint latitude, then series
// in u correct it for the distance from the central meridian. All the trigonometric terms are
// taken at the footpoint and not at the resulting latitude.
void CTransverseMercator::xy2bl(const latlon& origin, const point_2<double>& xy, latlon& out,
                                double* convergence) const {
  const CSpheroid& sp = *m_spheroid;
  const double phi1 = calc_phi(origin.lat, xy.y - m_offset.y);
  const double s = std::sin(phi1), c = std::cos(phi1);
  const double t = s / c, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
  const double eta2 = sp.ep2() * c * c, eta4 = eta2 * eta2;
  const double n = sp.a() / std::sqrt(1.0 - sp.e2() * s * s);
  // u = Y/N carries every power of N with its power of Y.
  const double u = (xy.x - m_offset.x) / m_k0 / n;
  const double u2 = u * u, u3 = u2 * u, u4 = u2 * u2, u5 = u4 * u, u6 = u4 * u2, u7 = u6 * u, u8 = u4 * u4;

  // Even powers of u only, so the sign of the easting does not matter. In the northern hemisphere
  // the leading term pulls the latitude below the footpoint, as a line of constant y bends towards
  // the equator there.
  out.lat = phi1 - (1.0 + eta2) * t * u2 / 2.0 +
            (5.0 + 3.0 * t2 + 6.0 * eta2 - 6.0 * t2 * eta2 - 3.0 * eta4 - 9.0 * t2 * eta4) * t * u4 / 24.0 -
            (61.0 + 90.0 * t2 + 45.0 * t4 + 107.0 * eta2 - 162.0 * t2 * eta2 - 45.0 * t4 * eta2) * t * u6 / 720.0 +
            (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6) * t * u8 / 40320.0;
  // The division by cos(phi1) turns distance along the parallel into longitude, and it grows
  // without bound near a pole. The result is not wrapped to +-pi.
  out.lon = origin.lon +
            (u - (1.0 + 2.0 * t2 + eta2) * u3 / 6.0 +
             (5.0 + 28.0 * t2 + 24.0 * t4 + 6.0 * eta2 + 8.0 * t2 * eta2) * u5 / 120.0 -
             (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6) * u7 / 5040.0) /
                c;
  if (convergence)
    *convergence = t * u - (1.0 + t2 - eta2) * t * u3 / 3.0 + (1.0 + t2) * (2.0 + 3.0 * t2) * t * u5 / 15.0;
}

// Points keep their index, and whatever out held before is overwritten. This overload uses the
// stored origin, so Init must have set the right one.
void CTransverseMercator::bl2xy(const latlon_line_t& line, std::vector<point_2<double>>& out) const {
  out.resize(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) bl2xy(m_origin, line[i], out[i]);
}

void CTransverseMercator::xy2bl(const std::vector<point_2<double>>& points, latlon_line_t& out) const {
  out.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) xy2bl(m_origin, points[i], out[i]);
}

namespace {
// Runs around the rectangle from the minimum corner, along the bottom edge first. CheckValid and
// split rely on this order to tell bottom from top and left from right.
void corners(const rect_2<double>& r, point_2<double> c[4]) {
  c[0] = {r.min.x, r.min.y};
  c[1] = {r.max.x, r.min.y};
  c[2] = {r.max.x, r.max.y};
  c[3] = {r.min.x, r.max.y};
}
}  // namespace

void CTransverseMercator::xy2bl(const rect_2<double>& rect, latlon out[4]) const {
  point_2<double> c[4];
  corners(rect, c);
  for (int i = 0; i < 4; ++i) xy2bl(m_origin, c[i], out[i]);
}

// The resize has to come first, because the array overload writes four elements through the
// pointer.
void CTransverseMercator::xy2bl(const rect_2<double>& rect, latlon_line_t& out) const {
  out.resize(4);
  xy2bl(rect, out.data());
}

// Evaluates k0 * (1 + x^2 / (2 R^2 k0^2) + x^4 / (24 R^4 k0^4)), with R^2 the product of the two
// curvature radii at the given latitude. In UTM an easting of 500000 gives 0.9996. At 680000, x is
// 180000 and R about 6370 km, so the second term is near 0.0004 and the factor comes back to about
// 1.
double CTransverseMercator::CalcScaleFactor(const point_2<double>& xy, const angle_2<double>& latitude) const {
  const CSpheroid& sp = *m_spheroid;
  const double v2 = sp.calc_V2(latitude.value);
  const double r2 = sp.c() * sp.c() / (v2 * v2);  // M*N = c^2 / V^4
  const double x2 = (xy.x - m_offset.x) * (xy.x - m_offset.x);
  const double k02 = m_k0 * m_k0;
  return m_k0 * (1.0 + x2 / (2.0 * r2 * k02) + x2 * x2 / (24.0 * r2 * r2 * k02 * k02));
}

// Pairs the lists by index and ignores the tail of the longer one. With no pairs the result is
// 0.0, which a caller can tell from a real factor.
double CTransverseMercator::CalcMaxScaleFactor(const std::vector<point_2<double>>& xy,
                                               const latlon_line_t& bl) const {
  double best = 0.0;
  const std::size_t n = std::min(xy.size(), bl.size());
  for (std::size_t i = 0; i < n; ++i) best = std::max(best, CalcScaleFactor(xy[i], {bl[i].lat}));
  return best;
}

// Tests whether a plane rectangle maps to a usable area, converting its corners on the way. When
// it returns false, out may be untouched or filled only up to the failing corner.
bool CTransverseMercator::CheckValid(const rect_2<double>& rect, latlon out[4]) const {
  if (rect.min.x > rect.max.x || rect.min.y > rect.max.y) return false;
  point_2<double> c[4];
  corners(rect, c);
  for (int i = 0; i < 4; ++i) {
    xy2bl(m_origin, c[i], out[i]);
    // Beyond a pole the series still answers, with a latitude past +-pi/2.
    if (!(out[i].lat >= -kHalfPi && out[i].lat <= kHalfPi)) return false;
    // Limits distortion to ten percent. With k0 near 1 this is reached roughly 2800 km from the
    // central meridian, where the truncated series is already being stretched.
    if (CalcScaleFactor(c[i], {out[i].lat}) > 1.1) return false;
  }
  // Left corners must not lie east of right ones, on the bottom edge (0, 1) and on the top edge
  // (3, 2). A reversal means the mapping has folded over.
  if (out[0].lon > out[1].lon || out[3].lon > out[2].lon) return false;
  if (out[1].lon - out[0].lon > pi || out[2].lon - out[3].lon > pi) return false;
  return true;
}

// Appends the edge to line as geographic points. Passing false for first_point leaves out the
// start, so chained edges do not repeat the vertex they share.
void CTransverseMercator::split(latlon_line_t& line, const point_2<double>& from, const point_2<double>& to,
                                bool first_point) const {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::hypot(dx, dy);
  // Written as a negation so that a NaN length also takes this branch and never reaches the
  // conversion to an integer below.
  if (!(len > kSplitLength)) {
    line.reserve(line.size() + (first_point ? 2 : 1));
    if (first_point) line.push_back(xy2bl(from));
    line.push_back(xy2bl(to));
    return;
  }
  // Rounding up keeps each piece within kSplitLength: an edge 2.5 times that length becomes 3
  // pieces of about 0.83 each.
  std::size_t n = static_cast<std::size_t>(std::ceil(len / kSplitLength));
  if (n == 0) n = 1;
  const std::size_t first = first_point ? 0 : 1;
  line.reserve(line.size() + (n + 1 - first));
  // Points are spaced evenly in the plane and converted one by one, so the result follows the
  // curve that a straight plane edge makes in latitude and longitude. At i == n the fraction is
  // exactly 1.
  for (std::size_t i = first; i <= n; ++i) {
    const double k = static_cast<double>(i) / static_cast<double>(n);
    line.push_back(xy2bl(point_2<double>{from.x + dx * k, from.y + dy * k}));
  }
}

latlon_line_t CTransverseMercator::split(const point_2<double>& from, const point_2<double>& to) const {
  latlon_line_t line;
  split(line, from, to, true);
  return line;
}

// Starts with the edge that ends at corner 0 and drops each edge's first point, so every corner
// appears once and the ring is not closed by a repeated point. If all edges are short, the result
// is simply corners 0, 1, 2, 3.
latlon_line_t CTransverseMercator::split(const rect_2<double>& rect) const {
  point_2<double> c[4];
  corners(rect, c);
  latlon_line_t line;
  split(line, c[3], c[0], false);
  split(line, c[0], c[1], false);
  split(line, c[1], c[2], false);
  split(line, c[2], c[3], false);
  return line;
}

// Spheroids are compared by axis and flattening, so projections pointing at different but equal
// objects match. After the first test the pointers are both null or both set, which makes the
// dereferences below valid.
bool CTransverseMercator::operator==(const CTransverseMercator& o) const {
  if ((m_spheroid == nullptr) != (o.m_spheroid == nullptr)) return false;
  if (m_spheroid && (m_spheroid->a() != o.m_spheroid->a() ||
                     m_spheroid->inverse_flattening() != o.m_spheroid->inverse_flattening()))
    return false;
  return m_origin.lat == o.m_origin.lat && m_origin.lon == o.m_origin.lon && m_k0 == o.m_k0 &&
         m_offset.x == o.m_offset.x && m_offset.y == o.m_offset.y;
}

bool CTransverseMercator::operator!=(const CSpheroid& s) const {
  return static_cast<bool>(s) != (m_spheroid != nullptr);
}

// ---- UTM -------------------------------------------------------------------

CTmUTM::CTmUTM(unsigned zone, bool south) { Init(zone, south); }
CTmUTM::CTmUTM(const latlon& origin, bool south) { Init(origin, south); }

// A zone outside 1 to 60 returns false and leaves the current parameters alone. The constructor
// drops this result, so a bad zone there leaves a default-constructed projection.
bool CTmUTM::Init(unsigned zone, bool south) {
  latlon origin;
  if (!GetOrigin(zone, origin)) return false;
  Init(origin, south);
  return true;
}

// The southern offset keeps y positive: the scaled arc from equator to pole is about 9998 km, just
// under the 10000 km added.
void CTmUTM::Init(const latlon& origin, bool south) {
  CTransverseMercator::Init(CSpheroid::GRS80(), origin, kUtmK0,
                            {kUtmFalseEasting, south ? kUtmFalseNorthingSouth : 0.0});
}

// A bad zone yields {0, 0}, which no real zone has, since the central meridians are odd multiples
// of 3 degrees.
latlon CTmUTM::GetOrigin(unsigned zone) {
  latlon r;
  GetOrigin(zone, r);
  return r;
}

bool CTmUTM::GetOrigin(unsigned zone, latlon& out) {
  if (!valid_utm_zone(zone)) {
    out = {0.0, 0.0};
    return false;
  }
  // Zone 1 gives -177 degrees, zone 31 gives 3 and zone 60 gives 177. The factor 6.0 makes this
  // floating point, so the subtraction cannot wrap as unsigned arithmetic would.
  out = {0.0, (6.0 * zone - 183.0) * kDeg};
  return true;
}

// Uses longitude alone, in regular 6-degree bands. For 139.7 degrees, 139 / 6 is 23, plus 30 is
// 53, and the zone is 54 with its meridian at 141. For -74, x is 286, 286 / 6 is 47, 77 % 60 is
// 17, and the zone is 18.
unsigned CTmUTM::NearestZone(const latlon& p) {
  double x = std::fmod(p.lon * (180.0 / pi), 360.0);
  // fmod keeps the sign of its input, and converting a negative double to unsigned is undefined.
  // If the sum rounds up to 360, the modulo below still yields a zone in range.
  if (x < 0.0) x += 360.0;
  return (static_cast<unsigned>(x) / 6 + 30) % 60 + 1;
}

latlon CTmUTM::NearestOrigin(const latlon& p) { return GetOrigin(NearestZone(p)); }

// ---- Japan plane rectangular zones -----------------------------------------

CTmJPRCS::CTmJPRCS(const CSpheroid& spheroid, unsigned zone) { Init(spheroid, zone); }
CTmJPRCS::CTmJPRCS(const CSpheroid& spheroid, const latlon& origin) { Init(spheroid, origin); }

// The spheroid is held by address, so the caller must keep it alive. A zone outside 1 to 19
// returns false before anything is changed.
bool CTmJPRCS::Init(const CSpheroid& spheroid, unsigned zone) {
  latlon origin;
  if (!GetOrigin(zone, origin)) return false;
  Init(spheroid, origin);
  return true;
}

// No offset is added, so coordinates are negative west and south of the zone origin.
void CTmJPRCS::Init(const CSpheroid& spheroid, const latlon& origin) {
  CTransverseMercator::Init(spheroid, origin, kJprcsK0, {0.0, 0.0});
}

latlon CTmJPRCS::GetOrigin(unsigned zone) {
  latlon r;
  GetOrigin(zone, r);
  return r;
}

bool CTmJPRCS::GetOrigin(unsigned zone, latlon& out) {
  if (!valid_jprcs_zone(zone)) {
    out = {0.0, 0.0};
    return false;
  }
  // Zones count from 1 and the array from 0: zone 9 reads index 8, 36 degrees north and 139
  // degrees 50 minutes east.
  out = kJprcsOrigins[zone - 1];
  return true;
}

CTmJGD::CTmJGD(unsigned zone) { Init(zone); }
CTmJGD::CTmJGD(const latlon& origin) { Init(origin); }

bool CTmJGD::Init(unsigned zone) {
  latlon origin;
  if (!CTmJPRCS::GetOrigin(zone, origin)) return false;
  Init(origin);
  return true;
}

void CTmJGD::Init(const latlon& origin) {
  CTransverseMercator::Init(CSpheroid::GRS80(), origin, kJprcsK0, {0.0, 0.0});
}

// Converts geographic coordinates only. Plane coordinates have to go through xy2bl first, and then
// through bl2xy of a CTmTKY.
latlon CTmJGD::ToTKY(const latlon& jgd) { return CSpheroid::grs2bsl(jgd); }
void CTmJGD::ToTKY(const latlon& jgd, latlon& tokyo) { CSpheroid::grs2bsl(jgd, tokyo); }

CTmTKY::CTmTKY(unsigned zone) { Init(zone); }
CTmTKY::CTmTKY(const latlon& origin) { Init(origin); }

bool CTmTKY::Init(unsigned zone) {
  latlon origin;
  if (!CTmJPRCS::GetOrigin(zone, origin)) return false;
  Init(origin);
  return true;
}

// Origins, scale and offset match CTmJGD; only the spheroid differs, so the same zone number gives
// different plane coordinates in the two classes.
void CTmTKY::Init(const latlon& origin) {
  CTransverseMercator::Init(CSpheroid::Bessel(), origin, kJprcsK0, {0.0, 0.0});
}

latlon CTmTKY::ToJGD(const latlon& tokyo) { return CSpheroid::bsl2grs(tokyo); }
void CTmTKY::ToJGD(const latlon& tokyo, latlon& jgd) { CSpheroid::bsl2grs(tokyo, jgd); }

// ---- CTmGeneric ------------------------------------------------------------

CTmGeneric::CTmGeneric(const CSpheroid& spheroid, const latlon& origin, double k0, const point_2<double>& offset)
    : m_own(spheroid) {
  // Points the base at the member copy and not at the argument, so the caller's spheroid may be a
  // temporary.
  CTransverseMercator::Init(m_own, origin, k0, offset);
}

// The base is default-constructed on purpose. Copying it would leave m_spheroid pointing into the
// other object, and the assignment sets it to this object's own copy.
CTmGeneric::CTmGeneric(const CTmGeneric& o) : CTransverseMercator() { *this = o; }

CTmGeneric& CTmGeneric::operator=(const CTmGeneric& o) {
  if (this == &o) return *this;
  if (o.m_spheroid == nullptr) {
    Clear();  // the spheroid member keeps its old value
    return *this;
  }
  // The values are copied before Init, which then stores the address of m_own. That address stays
  // valid for as long as this object does.
  m_own = *o.m_spheroid;
  CTransverseMercator::Init(m_own, o.m_origin, o.m_k0, o.m_offset);
  return *this;
}

// ---- front ends by zone number ---------------------------------------------

namespace {

// Origins are passed per call, so these are never written.
constinit const CTransverseMercator kUtmProjection(CSpheroid::GRS80(), latlon(), kUtmK0, {kUtmFalseEasting, 0.0});
// constinit requires initialization at compile time, so code that runs during the start-up of
// other static objects can already use these projections.
constinit const CTransverseMercator kJgdProjection(CSpheroid::GRS80(), latlon(), kJprcsK0, {0.0, 0.0});
constinit const CTransverseMercator kTkyProjection(CSpheroid::Bessel(), latlon(), kJprcsK0, {0.0, 0.0});

}  // namespace

// Generates the same set of functions in each namespace. Underscored ones take an origin directly;
// the others look it up by zone and, if the zone is invalid, return false without touching out.
// The list versions by zone call the underscored ones, which must therefore stay earlier in the
// body.
#define KELO_TM_FRONT_END_BODY(projection, get_origin)                                                      \
  bool origin(unsigned zone, latlon& out) { return get_origin(zone, out); }                                 \
  void _bl2xy(const latlon& o, const latlon& p, point_2<double>& out, double* convergence) {                \
    projection.bl2xy(o, p, out, convergence);                                                               \
  }                                                                                                         \
  void _xy2bl(const latlon& o, const point_2<double>& xy, latlon& out, double* convergence) {               \
    projection.xy2bl(o, xy, out, convergence);                                                              \
  }                                                                                                         \
  bool bl2xy(unsigned zone, const latlon& p, point_2<double>& out, double* convergence) {                   \
    latlon o;                                                                                               \
    if (!get_origin(zone, o)) return false;                                                                 \
    projection.bl2xy(o, p, out, convergence);                                                               \
    return true;                                                                                            \
  }                                                                                                         \
  bool xy2bl(unsigned zone, const point_2<double>& xy, latlon& out, double* convergence) {                  \
    latlon o;                                                                                               \
    if (!get_origin(zone, o)) return false;                                                                 \
    projection.xy2bl(o, xy, out, convergence);                                                              \
    return true;                                                                                            \
  }                                                                                                         \
  void _bl2xy(const latlon& o, const latlon_line_t& line, std::vector<point_2<double>>& out) {              \
    out.resize(line.size());                                                                                \
    for (std::size_t i = 0; i < line.size(); ++i) projection.bl2xy(o, line[i], out[i]);                     \
  }                                                                                                         \
  void _xy2bl(const latlon& o, const std::vector<point_2<double>>& points, latlon_line_t& out) {            \
    out.resize(points.size());                                                                              \
    for (std::size_t i = 0; i < points.size(); ++i) projection.xy2bl(o, points[i], out[i]);                 \
  }                                                                                                         \
  bool bl2xy(unsigned zone, const latlon_line_t& line, std::vector<point_2<double>>& out) {                 \
    latlon o;                                                                                               \
    if (!get_origin(zone, o)) return false;                                                                 \
    _bl2xy(o, line, out);                                                                                   \
    return true;                                                                                            \
  }                                                                                                         \
  bool xy2bl(unsigned zone, const std::vector<point_2<double>>& points, latlon_line_t& out) {               \
    latlon o;                                                                                               \
    if (!get_origin(zone, o)) return false;                                                                 \
    _xy2bl(o, points, out);                                                                                 \
    return true;                                                                                            \
  }                                                                                                         \
  double calc_scale_factor(const latlon& p, const point_2<double>& xy) {                                    \
    return projection.CalcScaleFactor(xy, {p.lat});                                                         \
  }                                                                                                         \
  double calc_max_scale_factor(const std::vector<point_2<double>>& xy, const latlon_line_t& bl) {           \
    return projection.CalcMaxScaleFactor(xy, bl);                                                           \
  }

namespace UTM {
// The shared projection has no false northing, so points south of the equator get negative y here,
// unlike a CTmUTM set up with south.
KELO_TM_FRONT_END_BODY(kUtmProjection, CTmUTM::GetOrigin)
}  // namespace UTM

namespace JGD {
KELO_TM_FRONT_END_BODY(kJgdProjection, CTmJPRCS::GetOrigin)
void _to_tky(const latlon& jgd, latlon& tokyo) { CSpheroid::grs2bsl(jgd, tokyo); }
}  // namespace JGD

namespace TKY {
// Uses the same zone table as JGD, but the geographic coordinates refer to the Bessel spheroid.
KELO_TM_FRONT_END_BODY(kTkyProjection, CTmJPRCS::GetOrigin)
void _to_jgd(const latlon& tokyo, latlon& jgd) { CSpheroid::bsl2grs(tokyo, jgd); }
}  // namespace TKY

#undef KELO_TM_FRONT_END_BODY

}  // namespace Kelo
