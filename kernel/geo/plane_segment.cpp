/*
 * Works on segments through their line equations. For distances, a perpendicular through the query
 * point and segment_side_test decide whether the foot falls on the segment; if not, the nearer end
 * is used. segment_intersection applies the same test both ways before solving the two equations.
 * A normalised line's value is a signed distance, which is what makes it comparable with
 * plane_epsilon.
 */
#include "kernel/geo/plane_segment.h"

#include <algorithm>
#include <cmath>

namespace Kelo {

namespace {

int sign_of(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

}  // namespace

line_coefficients line_equation(const latlon& p0, const latlon& p1) {
  line_coefficients l;
  l.a = p1.lon - p0.lon;
  l.b = p0.lat - p1.lat;
  l.c = -l.a * p0.lat - l.b * p0.lon;
  const double norm = std::sqrt(l.a * l.a + l.b * l.b);
  // A segment shorter than the tolerance keeps its raw coefficients, so coincident points give all
  // zeros and no division by zero.
  if (norm >= plane_epsilon) {
    l.a /= norm;
    l.b /= norm;
    l.c /= norm;
  }
  return l;
}

bool segment_side_test(const latlon& p0, const latlon& p1, const line_coefficients& line) {
  const double v0 = line.value(p0);
  const int s0 = std::fabs(v0) < plane_epsilon ? 0 : sign_of(v0);
  const double w = line.value(p1);
  // P1 on the line fails while P0 on it passes, so a vertex shared by consecutive edges counts
  // once, for the edge starting there.
  if (std::fabs(w) < plane_epsilon) return false;
  return !(s0 != 0 && s0 == sign_of(w));
}

namespace {

// The perpendicular to the segment's line through q, normalised like a line.
line_coefficients perpendicular(const line_coefficients& l, const latlon& q) {
  line_coefficients p;
  p.a = -l.b;
  p.b = l.a;
  p.c = l.b * q.lat - l.a * q.lon;
  const double norm = std::sqrt(p.a * p.a + p.b * p.b);
  if (norm >= plane_epsilon) {
    p.a /= norm;
    p.b /= norm;
    p.c /= norm;
  }
  return p;
}

}  // namespace

double segment_distance(const latlon& p0, const latlon& p1, const latlon& q) {
  const line_coefficients l = line_equation(p0, p1);
  const line_coefficients perp = perpendicular(l, q);
  // Coincident ends make the perpendicular all zeros, so the test fails and the end distances
  // apply before the zero divisor is reached.
  if (segment_side_test(p0, p1, perp)) return std::fabs(l.value(q)) / std::sqrt(l.a * l.a + l.b * l.b);
  return std::min(q.distance(p0), q.distance(p1));
}

double segment_nearest_point(const latlon& p0, const latlon& p1, const latlon& q, latlon& nearest) {
  const line_coefficients l = line_equation(p0, p1);
  const line_coefficients perp = perpendicular(l, q);
  if (segment_side_test(p0, p1, perp)) {
    const double det = l.a * perp.b - l.b * perp.a;
    if (std::fabs(det) > plane_epsilon) {
      nearest = {(l.b * perp.c - l.c * perp.b) / det, (l.c * perp.a - perp.c * l.a) / det};
      return q.distance(nearest);
    }
  }
  const double d0 = q.distance(p0), d1 = q.distance(p1);
  if (d0 < d1) {
    nearest = p0;
    return d0;
  }
  nearest = p1;
  return d1;
}

bool segment_intersection(const latlon& p0, const latlon& p1, const latlon& q0, const latlon& q1, latlon& out) {
  const line_coefficients lp = line_equation(p0, p1);
  const line_coefficients lq = line_equation(q0, q1);
  if (!segment_side_test(p0, p1, lq) || !segment_side_test(q0, q1, lp)) return false;
  const double d = lp.a * lq.b - lp.b * lq.a;
  // For normalised lines d is the sine of the angle between them; the negated comparison also
  // rejects NaN.
  if (!(std::fabs(d) > plane_epsilon)) return false;
  // The crossing itself is solved with P0 as the origin: the constant terms
  // are then small and do not carry the rounding of coordinates far from
  // zero into the point.
  const line_coefficients lpl = line_equation({0.0, 0.0}, p1 - p0);
  const line_coefficients lql = line_equation(q0 - p0, q1 - p0);
  const double dl = lpl.a * lql.b - lpl.b * lql.a;
  out = p0 + latlon((lpl.b * lql.c - lpl.c * lql.b) / dl, (lpl.c * lql.a - lql.c * lpl.a) / dl);
  return true;
}

}  // namespace Kelo
