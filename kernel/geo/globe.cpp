/*
 * Converts between latitude/longitude and points around a sphere centred at the origin, and turns
 * a viewing vector into tilt and heading. g2bl goes through g2blx and then takes the radius off
 * the distance from the centre. calc_heading_tilt builds a rotation into the local frame of the
 * position, applies it to the view vector and reads both angles from the rotated components.
 * Angles are in radians and matrices act on column vectors.
 */
#include "kernel/geo/globe.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace Kelo {

namespace {

using std::numbers::pi;

struct matrix4 {
  double m[4][4];
};

constexpr matrix4 identity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

matrix4 multiply(const matrix4& a, const matrix4& b) {
  matrix4 r{};  // a temporary, so a product in place stays correct
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

matrix4 rotate_z(double a) {
  matrix4 r = identity();
  r.m[0][0] = std::cos(a);
  r.m[0][1] = -std::sin(a);
  r.m[1][0] = std::sin(a);
  r.m[1][1] = std::cos(a);
  return r;
}

matrix4 rotate_y(double a) {
  matrix4 r = identity();
  r.m[0][0] = std::cos(a);
  r.m[0][2] = std::sin(a);
  r.m[2][0] = -std::sin(a);
  r.m[2][2] = std::cos(a);
  return r;
}

vector_3<double> transform(const matrix4& m, const vector_3<double>& v) {
  const double w = m.m[3][0] * v.x + m.m[3][1] * v.y + m.m[3][2] * v.z + m.m[3][3];
  // The rotations built here keep the last row at 0 0 0 1, so w is 1 and the division changes
  // nothing.
  if (w < 1e-10) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  return {(m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3]) / w,
          (m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3]) / w,
          (m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]) / w};
}

// In the local frame x' points south, y' east and z' up.
double heading_of(const vector_3<double>& local) { return pi - std::atan2(-local.y, local.x); }

}  // namespace

void bl2g(const latlon& p, vector_3<double>& out) {
  const double c = std::cos(p.lat);
  out = {c * std::cos(p.lon), c * std::sin(p.lon), std::sin(p.lat)};
}

void g2blx(const point_3<double>& g, latlonalt& out) {
  const double r = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
  out.lon = std::atan2(g.y, g.x);
  out.lat = std::asin(g.z / r);
  out.alt = r;
}

void g2bl(const point_3<double>& g, latlonalt& out) {
  g2blx(g, out);
  out.alt -= kGlobeRadius;
}

void calc_heading_tilt(const latlon& at, const vector_3<double>& view, const vector_3<double>& up,
                       angle_2<double>& tilt, angle_2<double>& heading) {
  // Turning by -lon brings the position over the x axis, then lat - pi/2 lifts it onto z, so the
  // order of the factors matters.
  const matrix4 m = multiply(rotate_y(at.lat - pi / 2), rotate_z(-at.lon));
  const vector_3<double> v = transform(m, view);
  heading.value = heading_of(v);
  const double t = std::atan2(std::fabs(v.z), std::hypot(v.x, v.y));
  // A local view of (1, 0, -1) gives atan2(1, 1), so the tilt is pi/4.
  tilt.value = v.z < 0.0 ? t : -t;
  // Looking straight down or up the view has no heading of its own.
  if (std::fabs(std::fabs(tilt.value) - pi / 2) <= 1e-7) heading.value = heading_of(transform(m, up));
}

}  // namespace Kelo
