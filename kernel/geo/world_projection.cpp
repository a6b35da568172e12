/*
 * Projects latitude and longitude in radians to flat map coordinates and back, for a range of
 * world map projections. Each class pairs a forward bl2xy with an inverse xy2bl that share a
 * central meridian and a scale, m_R where one is kept, fixed at construction; a false result means
 * the point was not mapped, and out may already have been written by then. Miller builds on
 * Mercator, Aitoff and Wagner IX on the azimuthal equidistant formulas, and Goode on sinusoidal
 * and Mollweide. is_interrupted tells a caller whether a line between two points is cut by the
 * map's edge, which most classes decide through is_lambda_interrupted.
 */
#include "kernel/geo/world_projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelo {

namespace {

using std::numbers::pi;
constexpr double kHalfPi = M_PI / 2.0;
constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kEps = 1e-10;
// Tolerance for longitude differences recovered through atan2, where rounding can put a point on
// the map's edge slightly past pi.
constexpr double kPiEps = 3.141592653689793;  // pi + 1e-10
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kDeg = M_PI / 180.0;

// Rounding can carry a computed sine just beyond 1, where std::asin would return NaN.
double clamp1(double v) { return std::clamp(v, -1.0, 1.0); }

// Shorthand for adjust_lambda on plain doubles; the result lies in -pi to pi with both ends
// possible.
double wrap(double lambda) { return proj_map::adjust_lambda({lambda}).value; }

// asin argument kept off +-1 so that cos of the result stays non-zero.
double limited_asin(double s) {
  // At this limit the cosine is still about 1.4e-5, so callers can divide by it at the poles.
  constexpr double kLimit = 0.9999999999;
  if (std::fabs(s) > kLimit) s = std::copysign(kLimit, s);
  return std::asin(s);
}

}  // namespace

// ---- base -------------------------------------------------------------------

angle_2<double> proj_map::adjust_lambda(const angle_2<double>& lambda) {
  double v = lambda.value;
  // Values in range come back unchanged, so -pi and pi stay distinct and the two edges of a map do
  // not collapse into one.
  if (v >= -pi && v <= pi) return lambda;
  v = std::fmod(v, kTwoPi);
  // fmod leaves a value strictly between -2 pi and 2 pi, so one shift is enough: 190 degrees
  // becomes -170, and -190 becomes 170.
  if (v < -pi) v += kTwoPi;
  else if (v > pi) v -= kTwoPi;
  return {v};
}

// Tests whether the span running east from the smaller to the larger longitude meets the cut
// meridian opposite lambda0. With lambda0 at 0, longitudes 170 and 190 degrees are interrupted,
// while -170 and 170 are not, because that span runs through 0. A caller who means the short way
// over the date line must therefore pass 190 rather than -170.
bool proj_map::is_lambda_interrupted(const latlon& p1, const latlon& p2, const angle_2<double>& lambda0) {
  if (p1.lon == p2.lon) return false;
  double lo = wrap(std::min(p1.lon, p2.lon));
  double hi = wrap(std::max(p1.lon, p2.lon));
  const double e = wrap(lambda0.value + pi);
  // Wrapping can put the eastern end below the western one; a full turn restores the order. 170
  // and 190 degrees wrap to 170 and -170, and hi becomes 190 again.
  if (lo > hi) hi += kTwoPi;
  // A cut at or west of lo can still be met one turn further on. With the cut at 0 and the span
  // 100 to 370 degrees, hi - 2 pi is 10, so the cut lies inside.
  if (e <= lo) return e <= hi - kTwoPi;
  return e <= hi;
}

// ---- plate carree -------------------------------------------------------------

proj_latlon::proj_latlon(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_lambda0(lambda0.value) {}

// Both axes are linear: pi of longitude from the centre fills half the width and pi/2 of latitude
// half the height. Longitude is wrapped after the central meridian is subtracted, so any input
// turn lands on the map.
bool proj_latlon::bl2xy(const latlon& p, point_2<double>& out) const {
  if (std::fabs(p.lat) > kHalfPi) return false;
  out.x = wrap(p.lon - m_lambda0) / pi * half_width();
  out.y = p.lat / kHalfPi * half_height();
  return true;
}

bool proj_latlon::xy2bl(const point_2<double>& xy, latlon& out) const {
  if (outside(xy)) return false;
  out.lat = xy.y / half_height() * kHalfPi;
  out.lon = wrap(xy.x / half_width() * pi + m_lambda0);
  return true;
}

bool proj_latlon::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

// 360 degrees across and 180 degrees up give a 2:1 map with equal degree lengths on both axes.
double proj_latlon::calc_height(double width) const { return width / 2.0; }

// ---- Mercator and Miller --------------------------------------------------------

proj_mercator::proj_mercator(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(w / pi), m_lambda0(lambda0.value) {}

// The height follows the width, not half_height(), so the scale is the same in both directions at
// a point. The poles are refused because the logarithm goes to infinity there.
bool proj_mercator::bl2xy(const latlon& p, point_2<double>& out) const {
  if (std::fabs(p.lat) > 1.5707963266948965) return false;  // pi/2 - 1e-10
  out.x = wrap(p.lon - m_lambda0) / pi * half_width();
  out.y = std::log(std::tan(p.lat / 2.0 + pi / 4.0)) / pi * half_width();
  return true;
}

bool proj_mercator::xy2bl(const point_2<double>& xy, latlon& out) const {
  if (outside(xy)) return false;
  out.lat = 2.0 * std::atan(std::exp(xy.y / half_width() * pi)) - kHalfPi;
  out.lon = wrap(xy.x / half_width() * pi + m_lambda0);
  return true;
}

bool proj_mercator::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

// Such a height puts the upper and lower edges at y = 1.2 pi in units of the radius, which is
// about 87.4 degrees of latitude.
double proj_mercator::calc_height(double width) const { return 1.2 * width; }

proj_miller::proj_miller(double w, double h, const angle_2<double>& lambda0) : proj_mercator(w, h, lambda0) {}

// Mercator at 0.8 of the latitude, stretched by 1.25. A pole enters as 72 degrees, well inside
// Mercator's limit, so it gets a finite y.
bool proj_miller::bl2xy(const latlon& p, point_2<double>& out) const {
  if (!proj_mercator::bl2xy(latlon(0.8 * p.lat, p.lon), out)) return false;
  out.y *= 1.25;
  return true;
}

// Undoes bl2xy in reverse order: y is shrunk by 0.8 before Mercator's inverse and the latitude is
// stretched by 1.25 after it. The two factors must stay reciprocal.
bool proj_miller::xy2bl(const point_2<double>& xy, latlon& out) const {
  if (!proj_mercator::xy2bl({xy.x, 0.8 * xy.y}, out)) return false;
  out.lat *= 1.25;
  return true;
}

double proj_miller::calc_height(double width) const { return width / 2.0; }

// ---- azimuthal equidistant, Aitoff, Wagner IX -------------------------------------

proj_azeq::proj_azeq(double w, double h, const angle_2<double>& phi0, const angle_2<double>& lambda0,
                     const angle_2<double>& c_max)
    : proj_map(w, h),
      m_R(w / pi),
      m_phi0(phi0.value),
      m_lambda0(lambda0.value),
      m_c_max(c_max.value),
      m_sin_phi0(std::sin(phi0.value)),
      m_cos_phi0(std::cos(phi0.value)) {}

// Keeps the angular distance c from the centre as the distance on the map: k is m_R * c / sin(c),
// so a point 90 degrees away lies pi/2 * m_R from the centre.
bool proj_azeq::bl2xy(const latlon& p, point_2<double>& out, bool allow_antipode) const {
  const double dl = p.lon - m_lambda0;
  const double sin_phi = std::sin(p.lat), cos_phi = std::cos(p.lat);
  const double cos_dl = std::cos(dl);
  const double cos_c = m_sin_phi0 * sin_phi + m_cos_phi0 * cos_phi * cos_dl;
  double k = m_R;
  // Near the centre c / sin(c) tends to 1, so k keeps its starting value m_R instead of dividing
  // zero by zero. The test also keeps a cos_c rounded slightly past 1 away from acos.
  if (std::fabs(std::fabs(cos_c) - 1.0) >= kEps) {
    const double c = std::acos(cos_c);
    k = m_R * c / std::sin(c);
  } else if (cos_c < 0.0 && !allow_antipode) {
    // The antipode has no single image, as it spreads over the whole rim.
    return false;
  }
  out.x = k * cos_phi * std::sin(dl);
  out.y = k * (m_cos_phi0 * sin_phi - m_sin_phi0 * cos_phi * cos_dl);
  return true;
}

// The distance from the centre in units of m_R is already the angle c, so the inverse only needs
// the spherical formulas for latitude and longitude. m_c_max bounds that angle, and clamp selects
// between refusing points beyond it and limiting c.
bool proj_azeq::xy2bl(const point_2<double>& xy, latlon& out, bool clamp) const {
  const double X = xy.x / m_R, Y = xy.y / m_R;
  double c = std::sqrt(X * X + Y * Y);
  if (c > m_c_max) {
    if (!clamp) return false;
    c = m_c_max;
  }
  // The formulas below divide by c, so the centre is answered directly.
  if (std::fabs(c) < kEps) {
    out = latlon(m_phi0, m_lambda0);
    return true;
  }
  const double sin_c = std::sin(c), cos_c = std::cos(c);
  out.lat = std::asin(clamp1(cos_c * m_sin_phi0 + Y * sin_c * m_cos_phi0 / c));
  double lon;
  // With the centre on a pole, longitude is simply the direction on the map. These two branches
  // drop the common factor sin_c from the general formula; the sign of Y differs because the
  // central meridian runs down from the north pole and up from the south pole.
  if (std::fabs(m_phi0 - kHalfPi) < kEps) {
    lon = m_lambda0 + std::atan2(X, -Y);
  } else if (std::fabs(m_phi0 + kHalfPi) < kEps) {
    lon = m_lambda0 - std::atan2(-X, Y);
  } else {
    lon = m_lambda0 + std::atan2(X * sin_c, c * m_cos_phi0 * cos_c - Y * m_sin_phi0 * sin_c);
  }
  out.lon = wrap(lon);
  return true;
}

bool proj_azeq::is_interrupted(const latlon&, const latlon&) const { return false; }

double proj_azeq::calc_height(double width) const { return width; }

// The base is centred at half the central longitude, so m_lambda0 holds lambda0 / 2 here and the
// methods below double it to get the real one back.
proj_aitoff::proj_aitoff(double w, double h, const angle_2<double>& lambda0)
    : proj_azeq(w, h, {0.0}, {lambda0.value / 2.0}, {kHalfPi}) {}

// Halves the longitude difference, projects on the equatorial hemisphere and doubles x. 180
// degrees becomes 90, giving pi/2 * m_R and then pi * m_R, which is the w of the constructor. As
// the halved difference never exceeds 90 degrees, the base's antipode cannot be reached from a
// valid latitude.
bool proj_aitoff::bl2xy(const latlon& p, point_2<double>& out) const {
  const double dl = wrap(p.lon - 2.0 * m_lambda0);
  if (!proj_azeq::bl2xy(latlon(p.lat, dl / 2.0 + m_lambda0), out, false)) return false;
  out.x *= 2.0;
  return true;
}

bool proj_aitoff::xy2bl(const point_2<double>& xy, latlon& out) const {
  if (!proj_azeq::xy2bl({xy.x / 2.0, xy.y}, out, false)) return false;
  out.lon *= 2.0;
  return true;
}

bool proj_aitoff::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {2.0 * m_lambda0});
}

double proj_aitoff::calc_height(double width) const { return width / 2.0; }

namespace {
constexpr double kW9Lon = 0.2777777777777778;  // 5/18
constexpr double kW9Lat = 0.7777777777777778;  // 7/9
constexpr double kW9X = 3.6;
constexpr double kW9Y = 1.2857142857142858;  // 9/7
}  // namespace

// m_lambda0 holds the central longitude times 5/18. Wrapping before scaling keeps it within 50
// degrees; the base inverse adds at most 90 more, so its own wrap at 180 degrees does not act
// before the longitude is multiplied back by 3.6.
proj_wagner_ix::proj_wagner_ix(double w, double h, const angle_2<double>& lambda0)
    : proj_azeq(w, h, {0.0}, {wrap(lambda0.value) * kW9Lon}, {kHalfPi}) {}

// Squeezes longitude by 5/18 and latitude by 7/9 before the base projection and stretches x and y
// back afterwards. A difference of 180 degrees enters as 50, a pole as 70.
bool proj_wagner_ix::bl2xy(const latlon& p, point_2<double>& out) const {
  const double dl = wrap(p.lon - m_lambda0 * kW9X);
  if (!proj_azeq::bl2xy(latlon(p.lat * kW9Lat, dl * kW9Lon + m_lambda0), out, false)) return false;
  out.x *= kW9X;
  out.y *= kW9Y;
  return true;
}

bool proj_wagner_ix::xy2bl(const point_2<double>& xy, latlon& out) const {
  if (!proj_azeq::xy2bl({xy.x * kW9Lon, xy.y * kW9Lat}, out, false)) return false;
  out.lat *= kW9Y;
  out.lon *= kW9X;
  // The base accepts offsets up to 90 degrees, which scale to 324, so points beyond 180 degrees
  // from the central meridian have to be refused here.
  const double dl = out.lon - m_lambda0 * kW9X;
  return dl >= -pi && dl <= pi;
}

bool proj_wagner_ix::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0 * kW9X});
}

double proj_wagner_ix::calc_height(double width) const { return width / 2.0; }

// ---- Lambert azimuthal equal-area ----------------------------------------------

proj_lambert_azea::proj_lambert_azea(double w, double h, const angle_2<double>& phi0,
                                     const angle_2<double>& lambda0)
    : proj_map(w, h),
      m_R(w / 2.0),
      m_phi0(phi0.value),
      m_lambda0(lambda0.value),
      m_sin_phi0(std::sin(phi0.value)),
      m_cos_phi0(std::cos(phi0.value)) {}

// The factor sqrt(2 / D) makes areas true: 90 degrees from the centre D is 1 and the distance is
// sqrt(2) * m_R. D falls to zero at the antipode, whose image is the whole rim at 2 * m_R, so that
// point is refused.
bool proj_lambert_azea::bl2xy(const latlon& p, point_2<double>& out) const {
  const double dl = p.lon - m_lambda0;
  const double sin_phi = std::sin(p.lat), cos_phi = std::cos(p.lat), cos_dl = std::cos(dl);
  const double D = 1.0 + m_sin_phi0 * sin_phi + m_cos_phi0 * cos_phi * cos_dl;
  if (std::fabs(D) < kEps) return false;
  const double k = std::sqrt(2.0 / D);
  out.x = m_R * k * cos_phi * std::sin(dl);
  out.y = m_R * k * (m_cos_phi0 * sin_phi - m_sin_phi0 * cos_phi * cos_dl);
  return true;
}

bool proj_lambert_azea::xy2bl(const point_2<double>& xy, latlon& out) const {
  const double X = xy.x / m_R, Y = xy.y / m_R;
  const double rho = std::sqrt(X * X + Y * Y);
  // The rim has radius 2, and asin(rho / 2) is undefined beyond it.
  if (rho > 2.0) return false;
  double dl = 0.0;
  if (std::fabs(rho) < kEps) {
    out.lat = m_phi0;
  } else {
    const double c = 2.0 * std::asin(rho / 2.0);
    const double sin_c = std::sin(c), cos_c = std::cos(c);
    out.lat = std::asin(clamp1(cos_c * m_sin_phi0 + Y * sin_c * m_cos_phi0 / rho));
    dl = std::atan2(X * sin_c, rho * m_cos_phi0 * cos_c - Y * m_sin_phi0 * sin_c);
  }
  out.lon = wrap(dl + m_lambda0);
  return true;
}

bool proj_lambert_azea::is_interrupted(const latlon&, const latlon&) const { return false; }

double proj_lambert_azea::calc_height(double width) const { return width; }

// ---- Lambert conformal conic -------------------------------------------------------

proj_lambert_conic::proj_lambert_conic(double w, double h, const angle_2<double>& phi1,
                                       const angle_2<double>& phi2, const angle_2<double>& phi0,
                                       const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(0.35 * w), m_lambda0(wrap(lambda0.value)) {
  const double p1 = phi1.value, p2 = phi2.value;
  const double t1 = std::tan(pi / 4.0 + p1 / 2.0), t2 = std::tan(pi / 4.0 + p2 / 2.0);
  // Equal parallels make the quotient 0/0: the tangent cone's sin(phi1).
  m_n = std::log(std::cos(p1) / std::cos(p2)) / std::log(t2 / t1);
  // The negated comparison is deliberate in effect: a NaN from equal parallels fails every
  // comparison, so only this form sends it to the tangent case.
  if (!(std::fabs(m_n) >= kEps)) m_n = std::sin(p1);
  // m_F scales the radii so that the parallel phi1 gets cos(phi1) / m_n. For a tangent cone at 45
  // degrees m_n is 0.707 and that radius is 1. m_n is negative for a southern cone, and then m_F
  // and all radii are negative too.
  m_F = std::cos(p1) * std::pow(t1, m_n) / m_n;
  // The radius of phi0, which bl2xy subtracts from, so that phi0 on the central meridian falls at
  // y = 0.
  m_rho0 = m_F * std::pow(std::tan(pi / 4.0 + phi0.value / 2.0), -m_n);
}

bool proj_lambert_conic::bl2xy(const latlon& p, point_2<double>& out) const {
  double rho = 0.0;
  // The pole at the apex keeps radius zero; the power is skipped there because tan goes to zero or
  // infinity.
  if (kHalfPi - std::fabs(p.lat) >= kEps) {
    rho = m_F * std::pow(std::tan(pi / 4.0 + p.lat / 2.0), -m_n);
  } else if (p.lat * m_n <= 0.0) {
    return false;  // the pole away from the apex lies at infinity
  }
  // Longitude shrinks by m_n, so the full circle covers only a sector of the plane. Wrapping must
  // come before the multiplication, or a whole turn would change the angle.
  const double theta = m_n * wrap(p.lon - m_lambda0);
  out.x = m_R * rho * std::sin(theta);
  out.y = m_R * (m_rho0 - rho * std::cos(theta));
  return true;
}

bool proj_lambert_conic::xy2bl(const point_2<double>& xy, latlon& out) const {
  const double A = m_rho0 - xy.y / m_R, B = xy.x / m_R;
  const double rho = std::sqrt(A * A + B * B);
  if (std::fabs(rho) < kEps) {
    // The apex is the north pole for positive m_n and the south pole for negative; longitude is
    // undefined there and the central meridian is used.
    out.lat = m_n > 0.0 ? kHalfPi : -kHalfPi;
    out.lon = m_lambda0;
    return true;
  }
  // Southern cones have negative radii, whereas rho from the square root is positive. The sign
  // makes the base of the power positive and turns both atan2 arguments into the right quadrant.
  const double s = m_n < 0.0 ? -1.0 : 1.0;
  out.lat = 2.0 * std::atan(std::pow(m_F / (s * rho), 1.0 / m_n)) - kHalfPi;
  const double dl = std::atan2(s * B, s * A) / m_n;
  // Points in the gap between the two edges of the sector would need more than 180 degrees of
  // longitude difference.
  if (std::fabs(dl) > kPiEps) return false;
  out.lon = wrap(dl + m_lambda0);
  return true;
}

bool proj_lambert_conic::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_lambert_conic::calc_height(double width) const { return width; }

// ---- Hammer -------------------------------------------------------------------------

proj_hammer::proj_hammer(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(w / (2.0 * kSqrt2)), m_lambda0(lambda0.value) {}

// Halving the wrapped difference keeps cos(half) from going negative, so for valid latitudes D is
// at least 1 and needs no zero check. On the equator at 180 degrees D is 1 and x is 2 * sqrt(2) *
// m_R, the w of the constructor.
bool proj_hammer::bl2xy(const latlon& p, point_2<double>& out) const {
  const double half = wrap(p.lon - m_lambda0) / 2.0;
  const double cos_phi = std::cos(p.lat);
  const double D = std::sqrt(1.0 + cos_phi * std::cos(half));
  out.x = 2.0 * kSqrt2 * m_R * cos_phi * std::sin(half) / D;
  out.y = kSqrt2 * m_R * std::sin(p.lat) / D;
  return true;
}

bool proj_hammer::xy2bl(const point_2<double>& xy, latlon& out) const {
  if (std::fabs(xy.x) > 2.0 * kSqrt2 * m_R || std::fabs(xy.y) > kSqrt2 * m_R) return false;
  const double X = xy.x / m_R, Y = xy.y / m_R;
  const double z2 = 1.0 - X * X / 16.0 - Y * Y / 4.0;
  if (z2 < 0.0) return false;
  const double z = std::sqrt(z2);
  out.lat = std::asin(clamp1(z * Y));
  // On the map's rim z2 is 1/2, so the second argument is zero and dl is pi: X = 2 * sqrt(2) gives
  // 1 - 8/16. Further out the argument turns negative, the angle passes 90 degrees, and the next
  // check refuses the point.
  const double dl = 2.0 * std::atan2(z * X, 4.0 * z2 - 2.0);
  if (dl < -kPiEps || dl > kPiEps) return false;
  out.lon = dl + m_lambda0;
  return true;
}

bool proj_hammer::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_hammer::calc_height(double width) const { return width / 2.0; }

// ---- Mollweide ------------------------------------------------------------------------

namespace {
constexpr double kMollX = 0.9003163161571062;  // 2*sqrt(2)/pi
}

proj_mollweide::proj_mollweide(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(w / (2.0 * kSqrt2)), m_lambda0(lambda0.value) {}

// Derives the extents from a given radius, the inverse of the other constructor's division. Goode
// uses it to give Mollweide the same m_R as its sinusoidal part.
proj_mollweide::proj_mollweide(double R, const angle_2<double>& lambda0)
    : proj_map(2.0 * kSqrt2 * R, kSqrt2 * R), m_R(R), m_lambda0(lambda0.value) {}

// Solves t + sin(t) = pi * sin(lat) by Newton's method, where t is twice the auxiliary angle
// theta. The slope 1 + cos(t) shrinks towards zero near the poles, so steps there reduce the error
// slowly; false is returned if 51 steps do not settle it.
bool proj_mollweide::bl2xy(const latlon& p, point_2<double>& out) const {
  const double target = pi * std::sin(p.lat);
  double t = p.lat;
  bool settled = false;
  for (int i = 0; i < 51 && !settled; ++i) {
    const double delta = (t + std::sin(t) - target) / (1.0 + std::cos(t));
    t -= delta;
    settled = std::fabs(delta) < kEps;
  }
  if (!settled) return false;
  const double theta = t / 2.0;
  // A pole is a single point, so its longitude is ignored.
  const double dl = kHalfPi - std::fabs(p.lat) < kEps ? 0.0 : wrap(p.lon - m_lambda0);
  out.x = kMollX * m_R * std::cos(theta) * dl;
  out.y = kSqrt2 * m_R * std::sin(theta);
  return true;
}

bool proj_mollweide::xy2bl(const point_2<double>& xy, latlon& out) const {
  const double s = xy.y / (kSqrt2 * m_R);
  if (std::fabs(s) > 1.0) return false;
  // The limited sine keeps cos(theta) above zero for the division in the next line, also for y
  // exactly at the top or bottom edge.
  const double theta = limited_asin(s);
  const double dl = xy.x / (kMollX * m_R * std::cos(theta));
  if (std::fabs(dl) > pi) return false;
  out.lon = wrap(dl + m_lambda0);
  out.lat = std::asin(clamp1((2.0 * theta + std::sin(2.0 * theta)) / pi));
  return true;
}

bool proj_mollweide::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_mollweide::calc_height(double width) const { return width / 2.0; }

// ---- sinusoidal --------------------------------------------------------------------------

proj_sinusoidal::proj_sinusoidal(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(w / pi), m_lambda0(lambda0.value) {}

proj_sinusoidal::proj_sinusoidal(double R, const angle_2<double>& lambda0)
    : proj_map(pi * R, pi * R / 2.0), m_R(R), m_lambda0(lambda0.value) {}

// Each parallel is drawn at its true length, m_R * cos(lat) per radian, and y is plain latitude;
// the equator ends at pi * m_R.
bool proj_sinusoidal::bl2xy(const latlon& p, point_2<double>& out) const {
  out.x = m_R * wrap(p.lon - m_lambda0) * std::cos(p.lat);
  out.y = m_R * p.lat;
  return true;
}

bool proj_sinusoidal::xy2bl(const point_2<double>& xy, latlon& out) const {
  const double phi = xy.y / m_R;
  if (std::fabs(phi) > kHalfPi) return false;
  double dl = 0.0;
  if (kHalfPi - std::fabs(phi) > kEps) {
    dl = xy.x / (m_R * std::cos(phi));
    if (dl < -pi || dl > pi) return false;
  } else if (std::fabs(xy.x) > kEps * m_R) {
    // At the pole the map has no width: only its own point maps back, to the
    // central meridian.
    return false;
  }
  out.lat = phi;
  out.lon = wrap(dl + m_lambda0);
  return true;
}

bool proj_sinusoidal::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_sinusoidal::calc_height(double width) const { return width / 2.0; }

// ---- Eckert IV and VI ------------------------------------------------------------------------

namespace {
constexpr double kE4X = 0.42223820031577125;
constexpr double kE4Y = 1.3265004281770023;
constexpr double kE4InvY2 = 1.5077266147200437;  // 2/kE4Y
constexpr double kE4InvX = 2.3683314282131485;   // 1/kE4X
constexpr double kE6Root = 2.267508027238226;    // sqrt(2 + pi)
constexpr double kE6HalfRoot = 1.133754013619113;
}  // namespace

// The divisor is 2 * pi * kE4X: on the equator t is 0 and 1 + cos(t) is 2, so a difference of pi
// lands exactly at w.
proj_eckert_iv::proj_eckert_iv(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(w / 2.653000856354005), m_lambda0(lambda0.value) {}

// Newton's method on t + sin(t)cos(t) + 2 sin(t) = (2 + pi/2) * sin(lat); the denominator is the
// derivative of the left side. An angle that does not settle in 21 steps gives false.
bool proj_eckert_iv::bl2xy(const latlon& p, point_2<double>& out) const {
  const double target = (2.0 + kHalfPi) * std::sin(p.lat);
  double t = p.lat / 2.0;
  bool settled = false;
  for (int i = 0; i < 21 && !settled; ++i) {
    const double s = std::sin(t), c = std::cos(t);
    const double delta = (t + s * c + 2.0 * s - target) / (2.0 * c * (1.0 + c));
    t -= delta;
    settled = std::fabs(delta) < kEps;
  }
  if (!settled) return false;
  out.x = kE4X * m_R * wrap(p.lon - m_lambda0) * (1.0 + std::cos(t));
  out.y = kE4Y * m_R * std::sin(t);
  return true;
}

bool proj_eckert_iv::xy2bl(const point_2<double>& xy, latlon& out) const {
  // kE4InvY2 holds 2 / kE4Y, so the extra 2 in the divisor cancels and s is sin(theta). The
  // inverse then needs no iteration.
  const double s = xy.y * kE4InvY2 / (2.0 * m_R);
  if (std::fabs(s) > 1.0) return false;
  const double theta = limited_asin(s);
  const double c = std::cos(theta), sn = std::sin(theta);
  const double dl = (xy.x / m_R) * kE4InvX / (1.0 + c);
  if (std::fabs(dl) > pi) return false;
  out.lon = wrap(dl + m_lambda0);
  out.lat = std::asin(clamp1((theta + sn * c + 2.0 * sn) / (2.0 + kHalfPi)));
  return true;
}

bool proj_eckert_iv::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_eckert_iv::calc_height(double width) const { return width / 2.0; }

// The divisor is 2 * pi / kE6Root, which puts the ends of the equator at w.
proj_eckert_vi::proj_eckert_vi(double w, double h, const angle_2<double>& lambda0)
    : proj_map(w, h), m_R(w / 2.770964967578247), m_lambda0(lambda0.value) {}

// Solves t + sin(t) = (1 + pi/2) * sin(lat). At a pole t is pi/2, where the slope 1 + cos(t) is
// still 1, and x keeps half its equatorial length, so the poles are drawn as lines.
bool proj_eckert_vi::bl2xy(const latlon& p, point_2<double>& out) const {
  const double target = (1.0 + kHalfPi) * std::sin(p.lat);
  double t = p.lat / 2.0;
  bool settled = false;
  for (int i = 0; i < 21 && !settled; ++i) {
    const double delta = (t + std::sin(t) - target) / (1.0 + std::cos(t));
    t -= delta;
    settled = std::fabs(delta) < kEps;
  }
  if (!settled) return false;
  out.x = m_R * wrap(p.lon - m_lambda0) * (1.0 + std::cos(t)) / kE6Root;
  out.y = 2.0 * m_R * t / kE6Root;
  return true;
}

bool proj_eckert_vi::xy2bl(const point_2<double>& xy, latlon& out) const {
  const double theta = xy.y / m_R * kE6HalfRoot;
  if (std::fabs(theta) > kHalfPi) return false;
  const double dl = (xy.x / m_R) * kE6Root / (1.0 + std::cos(theta));
  if (std::fabs(dl) > pi) return false;
  out.lon = wrap(dl + m_lambda0);
  out.lat = std::asin(clamp1((theta + std::sin(theta)) / (1.0 + kHalfPi)));
  return true;
}

bool proj_eckert_vi::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_eckert_vi::calc_height(double width) const { return width / 2.0; }

// ---- Bonne ----------------------------------------------------------------------------------

proj_bonne::proj_bonne(double w, double h, const angle_2<double>& phi1, const angle_2<double>& lambda0)
    : proj_map(w, h),
      m_R(w / pi),
      m_phi1(phi1.value),
      m_lambda0(lambda0.value),
      m_cot_phi1(1.0 / std::tan(phi1.value)) {}

// Parallels are arcs about one common centre. phi1 must not be zero, since its cotangent sets that
// centre. For phi1 = 45 degrees the cotangent is 1, so latitude 45 has radius 1 and meets the
// central meridian at y = 0.
bool proj_bonne::bl2xy(const latlon& p, point_2<double>& out) const {
  if (std::fabs(p.lat) > kHalfPi) return false;
  const double rho = m_cot_phi1 + m_phi1 - p.lat;
  const double E = wrap(p.lon - m_lambda0) * std::cos(p.lat) / rho;
  out.x = m_R * rho * std::sin(E);
  out.y = m_R * (m_cot_phi1 - rho * std::cos(E));
  return true;
}

bool proj_bonne::xy2bl(const point_2<double>& xy, latlon& out) const {
  const double X = xy.x / m_R, Y = xy.y / m_R;
  const double rho = std::hypot(m_cot_phi1 - Y, X);
  const double phi = m_cot_phi1 + m_phi1 - rho;
  if (std::fabs(phi) > kHalfPi) return false;
  double dl = 0.0;
  // cos(phi) vanishes at a pole, so the division is skipped and the central meridian is returned.
  if (kHalfPi - std::fabs(phi) >= kEps) {
    dl = std::atan2(X, m_cot_phi1 - Y) * rho / std::cos(phi);
    if (std::fabs(dl) > pi) return false;
  }
  out.lat = phi;
  out.lon = wrap(dl + m_lambda0);
  return true;
}

bool proj_bonne::is_interrupted(const latlon& p1, const latlon& p2) const {
  return is_lambda_interrupted(p1, p2, {m_lambda0});
}

double proj_bonne::calc_height(double width) const { return width; }

// ---- Goode homolosine -------------------------------------------------------------------------

namespace {

// In units of m_R, sinusoidal y equals latitude, so this is both the latitude and the y of the
// join, about 40.7 degrees.
constexpr double kGoodeLat = 0.7109879899933945;  // where sinusoidal and Mollweide meet
// The amount by which Mollweide's y exceeds the sinusoidal y at the join; taking it off makes the
// two pieces meet.
constexpr double kGoodeShift = 0.05280352736841276;

struct goode_lobe {
  double west, east, centre;  // degrees
};

// The order matters: detect_region relies on the groups starting at 0, 2, 4 and 8 and on lobes
// running west to east within a group. The two northern groups and the two southern groups have
// equal limits, so changing projection never changes the lobe.
constexpr goode_lobe kLobes[12] = {
    {-180, -40, -100}, {-40, 180, 30},                                       // north, Mollweide
    {-180, -40, -100}, {-40, 180, 30},                                       // north, sinusoidal
    {-180, -100, -160}, {-100, -20, -60}, {-20, 80, 20}, {80, 180, 140},     // south, sinusoidal
    {-180, -100, -160}, {-100, -20, -60}, {-20, 80, 20}, {80, 180, 140},     // south, Mollweide
};

}  // namespace

proj_goode::proj_goode(double w, double h)
    : proj_map(w, h), m_R(w / pi), m_sinu(w, h, {0.0}), m_moll(w / pi, {0.0}) {}

// Picks the group by latitude, then the first lobe whose eastern limit is not passed; the last
// lobe takes the rest without a test. Latitude -50 and longitude 0 start at 8, pass -100 and -20,
// and stop at index 10 with centre 20. A limit shared by two lobes belongs to the western one, and
// longitude is not wrapped here.
int proj_goode::detect_region(const latlon& p) {
  int first, count;
  if (p.lat >= kGoodeLat) first = 0, count = 2;
  else if (p.lat >= 0.0) first = 2, count = 2;
  else if (p.lat >= -kGoodeLat) first = 4, count = 4;
  else first = 8, count = 4;
  for (int r = first; r < first + count - 1; ++r)
    if (p.lon <= kLobes[r].east * kDeg) return r;
  return first + count - 1;
}

bool proj_goode::check_interrupted(const latlon& p, int region) {
  if (region < 0 || region >= 12) return true;
  return p.lon < kLobes[region].west * kDeg || p.lon > kLobes[region].east * kDeg;
}

// Each lobe is projected about its own centre with sub-projections centred on 0, then moved
// sideways by that centre, so the equator stays one unbroken line.
bool proj_goode::bl2xy(const latlon& p, point_2<double>& out) const {
  const double centre = kLobes[detect_region(p)].centre * kDeg;
  const latlon local(p.lat, p.lon - centre);
  if (std::fabs(p.lat) < kGoodeLat) {
    if (!m_sinu.bl2xy(local, out)) return false;
  } else {
    if (!m_moll.bl2xy(local, out)) return false;
    out.y += p.lat > 0.0 ? -kGoodeShift * m_R : kGoodeShift * m_R;
  }
  out.x += m_R * centre;
  return true;
}

bool proj_goode::xy2bl(const point_2<double>& xy, latlon& out) const {
  // x and y in units of m_R stand in for longitude and latitude. That suffices to find the lobe: y
  // meets the join at the same number as latitude, and every parallel is drawn no longer than the
  // equator, so a lobe's points stay between its equatorial limits.
  const int region = detect_region(latlon(xy.y / m_R, xy.x / m_R));
  const double centre = kLobes[region].centre * kDeg;
  if (std::fabs(xy.y / m_R) < kGoodeLat) {
    if (!m_sinu.xy2bl({xy.x - m_R * centre, xy.y}, out)) return false;
  } else {
    const double shift = xy.y > 0.0 ? kGoodeShift * m_R : -kGoodeShift * m_R;
    if (!m_moll.xy2bl({xy.x - m_R * centre, xy.y + shift}, out)) return false;
  }
  out.lon += centre;
  // A longitude that came out at the other end of the map belongs here.
  if ((xy.x < 0.0 && pi - out.lon < kEps) || (xy.x > 0.0 && out.lon + pi < kEps)) out.lon = -out.lon;
  // The sub-projections know nothing of the lobe limits, so points in the gaps come back with a
  // longitude outside the lobe and are refused here.
  return !check_interrupted(out, region);
}

bool proj_goode::is_interrupted(const latlon& p1, const latlon& p2) const {
  // Any change of region counts, including crossing the equator or the join within one lobe.
  return detect_region(p1) != detect_region(p2);
}

double proj_goode::calc_height(double width) const { return width / 2.0; }

}  // namespace Kelo
