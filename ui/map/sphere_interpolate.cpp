#include "ui/map/sphere_interpolate.h"

#include <cmath>

namespace Kelo {
namespace {

point_3<double> cross(const point_3<double>& a, const point_3<double>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const point_3<double>& a, const point_3<double>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const point_3<double>& p) { return std::sqrt(dot(p, p)); }

}  // namespace

const sphere_3<point_3<double>>& earth_sphere() {
  static const sphere_3<point_3<double>> ball{{0, 0, 0}, 6370000.0};
  return ball;
}

double sphere_interpolate(const sphere_3<point_3<double>>& sphere, const latlon& from, const latlon& to, latlon& out,
                          double fraction) {
  if (from == to) {
    out = from;
    return out.lat;
  }
  const point_3<double> c = sphere.centre;
  const point_3<double> p1 = sphere_position(sphere, from), p2 = sphere_position(sphere, to);
  const point_3<double> u{p1.x - c.x, p1.y - c.y, p1.z - c.z}, v{p2.x - c.x, p2.y - c.y, p2.z - c.z};
  point_3<double> n = cross(u, v);
  const double nl = norm(n);
  const double r = std::atan2(nl, dot(u, v));
  if (nl != 0) n = {n.x / nl, n.y / nl, n.z / nl};
  // Tilt the arc's plane into the x-y plane, walk the angle there, tilt back.
  point_3<double> w = cross(n, {0, 0, 1});
  const double t = std::atan2(norm(w), n.z);
  // An arc along the equator running west has its normal straight down and
  // no tilt axis; a half turn about any horizontal axis keeps its direction.
  if (w.x == 0 && w.y == 0 && n.z < 0) w = {1, 0, 0};
  const rotation_matrix m1 = rotation_matrix_3(w, t), m2 = rotation_matrix_3(w, -t);
  const point_3<double> a = rotate(m1, u);
  const double angle = std::atan2(a.y, a.x) + fraction * r;
  const point_3<double> p = rotate(m2, {sphere.radius * std::cos(angle), sphere.radius * std::sin(angle), 0});
  out = latlon{std::asin(p.z / norm(p)), std::atan2(p.y, p.x)};
  return out.lat;
}

latlon sphere_midpoint(const latlon& a, const latlon& b) {
  latlon mid;
  sphere_interpolate(earth_sphere(), a, b, mid, 0.5);
  return mid;
}

}  // namespace Kelo
