/*
 * Builds great-circle arcs by turning the arc's plane into the xy plane, stepping an angle there
 * and turning each point back. The result is a plain list of points, so the measuring and walking
 * functions work on any polyline. Angles are in radians, and lengths are in the unit of the
 * sphere's radius.
 */
#include "ui/graph/sphere_arc.h"

#include <cmath>

namespace Kelo {
namespace {

double norm(const point_3<double>& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }
point_3<double> minus(const point_3<double>& a, const point_3<double>& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double distance(const point_3<double>& a, const point_3<double>& b) { return norm(minus(a, b)); }
constexpr double one_degree = 0.017453292519943295;

}  // namespace

rotation_matrix rotation_matrix_3(const point_3<double>& axis, double angle) {
  rotation_matrix m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // For an axis along a coordinate direction only the sign matters, so nothing is normalised and
  // the unused terms stay exactly zero. Axis (0, 0, 5) with a quarter turn sets m[3] to 1 and m[1]
  // to -1, taking (1, 0, 0) to (0, 1, 0) up to rounding.
  if (axis.x != 0 && axis.y == 0 && axis.z == 0) {
    m[4] = m[8] = c;
    m[7] = axis.x > 0 ? s : -s;
    m[5] = -m[7];
    return m;
  }
  if (axis.x == 0 && axis.y != 0 && axis.z == 0) {
    m[0] = m[8] = c;
    m[2] = axis.y > 0 ? s : -s;
    m[6] = -m[2];
    return m;
  }
  if (axis.x == 0 && axis.y == 0 && axis.z != 0) {
    m[0] = m[4] = c;
    m[3] = axis.z > 0 ? s : -s;
    m[1] = -m[3];
    return m;
  }
  // A zero axis makes inv infinite and returns the identity still held in m. Otherwise the axis is
  // scaled to unit length, which the general formula below relies on.
  const double inv = 1.0 / norm(axis);
  if (!std::isfinite(inv)) return m;
  const double a = axis.x * inv, b = axis.y * inv, d = axis.z * inv;
  const double t = 1 - c;
  m = {a * a * t + c,     a * b * t - d * s, a * d * t + b * s,  //
       a * b * t + d * s, b * b * t + c,     b * d * t - a * s,  //
       a * d * t - b * s, b * d * t + a * s, d * d * t + c};
  return m;
}

point_3<double> rotate(const rotation_matrix& m, const point_3<double>& p) {
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
          m[6] * p.x + m[7] * p.y + m[8] * p.z};
}

point_3<double> sphere_position(const sphere_3<point_3<double>>& sphere, const latlon& p) {
  const double cl = std::cos(p.lat);
  return {sphere.centre.x + sphere.radius * cl * std::cos(p.lon), sphere.centre.y + sphere.radius * cl * std::sin(p.lon),
          sphere.centre.z + sphere.radius * std::sin(p.lat)};
}

void sphere_arc_points(const sphere_3<point_3<double>>& sphere, const latlon& from, const latlon& to,
                       std::vector<point_3<double>>& out) {
  const point_3<double> p1 = sphere_position(sphere, from);
  const point_3<double> p2 = sphere_position(sphere, to);
  // Ends less than 10 length units apart are joined directly. This also keeps coinciding ends away
  // from the cross product below, which would be zero for them.
  if (distance(p1, p2) < 10) {
    out.push_back(p1);
    out.push_back(p2);
    return;
  }
  const point_3<double> u = minus(p1, sphere.centre);
  const point_3<double> v = minus(p2, sphere.centre);
  point_3<double> n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double nl = norm(n);
  // atan2 of the cross product's length and the dot product gives the angle between the ends, from
  // 0 to pi, and stays accurate where acos would lose digits, near 0 and pi.
  const double r = std::atan2(nl, u.x * v.x + u.y * v.y + u.z * v.z);
  if (nl != 0) {
    n = {n.x / nl, n.y / nl, n.z / nl};
  } else {
    // Antipodal ends: every great circle through both will do, so take one
    // through them instead of the equator.
    const point_3<double> k = u.x == 0 && u.y == 0 ? point_3<double>{1, 0, 0} : point_3<double>{0, 0, 1};
    n = {u.y * k.z - u.z * k.y, u.z * k.x - u.x * k.z, u.x * k.y - u.y * k.x};
    const double l = norm(n);
    n = {n.x / l, n.y / l, n.z / l};
  }
  // This is n cross the z axis, so turning about it by tilt stands n upright and lays the arc
  // flat.
  point_3<double> w{n.y, -n.x, 0};
  const double tilt = std::atan2(norm(w), n.z);
  // A plane normal straight down has no tilt axis; a half turn about any
  // horizontal axis keeps the arc running from the start towards the end.
  if (w.x == 0 && w.y == 0 && n.z < 0) w = {1, 0, 0};
  const rotation_matrix to_plane = rotation_matrix_3(w, tilt);
  const rotation_matrix back = rotation_matrix_3(w, -tilt);
  // p1 is turned as it stands, not relative to the centre, which is why the centre must be the
  // origin.
  const point_3<double> q1 = rotate(to_plane, p1);
  const double start = std::atan2(q1.y, q1.x);
  // An arc of 2.5 degrees yields points at 0, 1 and 2 degrees and then p2 itself, so the last step
  // is the short one and the end carries no rotation error.
  for (double f = 0; f < r; f += one_degree)
    out.push_back(rotate(back, {sphere.radius * std::cos(start + f), sphere.radius * std::sin(start + f), 0}));
  out.push_back(p2);
}

double polyline_length(const std::vector<point_3<double>>& points) {
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) total += distance(points[i - 1], points[i]);
  return total;
}

double polyline_point_at(const std::vector<point_3<double>>& points, double dist, point_3<double>& out) {
  // The negated test also catches a NaN distance. Zero or negative distances give the first point
  // and come back unchanged; an empty list leaves out untouched.
  if (!(dist > 0) || points.size() < 2) {
    if (!points.empty()) out = points.front();
    return dist;
  }
  for (std::size_t i = 1; i < points.size(); ++i) {
    const point_3<double>& a = points[i - 1];
    const point_3<double>& b = points[i];
    const double len = distance(a, b);
    // With points at x 0, 10 and 20, a distance of 14 uses up 10, then k is 0.4 and x is 14; a
    // distance of 25 ends at x 20 and returns 5. dist is above zero here, so a segment of zero
    // length is passed over and never divided by.
    if (dist < len) {
      const double k = dist / len;
      out = {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k};
      return 0;
    }
    out = b;
    dist -= len;
    if (dist == 0) return 0;
  }
  return dist;
}

}  // namespace Kelo
