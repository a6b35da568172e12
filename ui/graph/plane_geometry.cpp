/*
 * Measures distances from points to segments and intersects lines held as coefficient triples.
 * Whether a perpendicular's foot lies on a segment is decided by the sides on which the two ends
 * fall, with values below plane_tolerance counted as zero. The nearest-point functions make the
 * same test without building line equations, and the plain one is the root of the squared one.
 */
#include "ui/graph/plane_geometry.h"

#include <algorithm>
#include <cmath>

namespace Kelo {

namespace {

plane_line normalised(double a, double b, double c) {
  const double g = std::sqrt(a * a + b * b);
  // Coefficients too short to give a direction are returned unscaled, which avoids dividing by
  // almost zero.
  if (g >= plane_tolerance) return {a / g, b / g, c / g};
  return {a, b, c};
}

int sign_of(double v) {
  if (std::fabs(v) < plane_tolerance) return 0;
  return v < 0 ? -1 : 1;
}

}  // namespace

double segment_distance(const plane_segment& s, const point_2<double>& p) {
  const double x0 = s.min.x, y0 = s.min.y, x1 = s.max.x, y1 = s.max.y;
  const auto [a, b, c] = normalised(y1 - y0, x0 - x1, -(y1 - y0) * x0 - (x0 - x1) * y0);
  // The perpendicular through p. Its normal runs along the segment, so s0 and s1 tell on which
  // side of p each end lies.
  const auto [ma, mb, mc] = normalised(-b, a, b * p.x - a * p.y);
  const int s0 = sign_of(ma * x0 + mb * y0 + mc);
  const int s1 = sign_of(ma * x1 + mb * y1 + mc);
  // Ends on the same side put the foot outside. For (0, 0) to (10, 0), the point (13, 4) has both
  // ends behind it and gets 5, the distance to the second end; (4, 3) has one on each side and
  // gets the perpendicular's 3.
  if (s1 == 0 || s0 == s1) {
    return std::min(std::hypot(p.x - x0, p.y - y0), std::hypot(p.x - x1, p.y - y1));
  }
  const double g = std::sqrt(a * a + b * b);
  return std::fabs(a * p.x + b * p.y + c) / (g >= plane_tolerance ? g : 1.0);
}

plane_line plane_line_through(point_2<double> p0, point_2<double> p1) {
  const double a = p1.y - p0.y, b = p0.x - p1.x;
  return normalised(a, b, -a * p0.x - b * p0.y);
}

plane_line plane_line_along(point_2<double> d, point_2<double> p) {
  // The normal is d turned by a right angle, and the last term makes p satisfy the equation.
  return normalised(-d.y, d.x, d.y * p.x - d.x * p.y);
}

bool line_intersection(const plane_line& l1, const plane_line& l2, point_2<double>& at) {
  const double det = l1.first * l2.second - l2.first * l1.second;
  // Leaves at unchanged on failure. The negated test also rejects a NaN determinant.
  if (!(std::fabs(det) > plane_tolerance)) return false;
  at.x = (l1.second * l2.third - l2.second * l1.third) / det;
  at.y = (l2.first * l1.third - l1.first * l2.third) / det;
  return true;
}

double segment_nearest_point_squared(const point_2<double>& p, const point_2<double>& a, const point_2<double>& b,
                                     point_2<double>& nearest) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double g2 = dx * dx + dy * dy;
  // With a direction of length >= 1e-10 the perpendicular through p meets
  // the segment's line; the sides of a and b along the unit direction are
  // compared with the tolerance without taking the root (|s / g| < e when
  // s^2 < e^2 g^2). A shorter segment only has its end points.
  if (g2 >= plane_tolerance * plane_tolerance) {
    const double sa = dx * (a.x - p.x) + dy * (a.y - p.y);
    const double sb = dx * (b.x - p.x) + dy * (b.y - p.y);
    const double limit = plane_tolerance * plane_tolerance * g2;
    const int side_a = sa * sa < limit ? 0 : sa < 0 ? -1 : 1;
    const int side_b = sb * sb < limit ? 0 : sb < 0 ? -1 : 1;
    if (side_b != 0 && !(side_a != 0 && side_a == side_b)) {
      // For a = (0, 0), b = (10, 0) and p = (4, 3), sa is -40 and g2 is 100, so t is 0.4, the foot
      // is (4, 0) and the result is 9.
      const double t = -sa / g2;
      nearest = {a.x + t * dx, a.y + t * dy};
      const double ex = p.x - nearest.x, ey = p.y - nearest.y;
      return ex * ex + ey * ey;
    }
  }
  const double da = (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y);
  const double db = (p.x - b.x) * (p.x - b.x) + (p.y - b.y) * (p.y - b.y);
  nearest = da < db ? a : b;
  return da < db ? da : db;
}

double segment_nearest_point(const point_2<double>& p, const point_2<double>& a, const point_2<double>& b,
                             point_2<double>& nearest) {
  return std::sqrt(segment_nearest_point_squared(p, a, b, nearest));
}

}  // namespace Kelo
