/*
 * Decides on which side of a normalised line a point falls and builds the rest on that: the
 * segment intersection and the nearest-point search both rely on SegmentCrossesLine. Points along
 * lines come from unit directions and plane lengths. No state is kept between calls.
 */
#include "calc/geometry/plane_primitives.h"

#include <cmath>

namespace {
PlanePoint Direction(const PlanePoint& p0, const PlanePoint& p1) {
  PlanePoint d{p1.x - p0.x, p1.y - p0.y};
  const double len = std::hypot(d.x, d.y);
  if (len >= 1e-10) {
    d.x /= len;
    d.y /= len;
  }
  return d;
}
}  // namespace

double PlaneDistance(const PlanePoint& a, const PlanePoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

int PointSide(const VelLineEquation& line, const PlanePoint& p) {
  const double v = line.a * p.x + line.b * p.y + line.c;
  if (std::fabs(v) < 1e-10) return 0;
  return v < 0 ? -1 : 1;
}

// A start on the line counts and an end on it does not, so a polyline that passes through the line
// at a vertex is counted once, by the segment leaving that vertex.
bool SegmentCrossesLine(const PlanePoint& p0, const PlanePoint& p1, const VelLineEquation& line) {
  const int s0 = PointSide(line, p0), s1 = PointSide(line, p1);
  return !(s1 == 0 || (s0 == s1 && s0 != 0));
}

bool SegmentIntersection(const PlanePoint& p0, const PlanePoint& p1, const PlanePoint& q0, const PlanePoint& q1,
                         PlanePoint& out) {
  const VelLineEquation lp(p0, p1), lq(q0, q1);
  if (!SegmentCrossesLine(p0, p1, lq) || !SegmentCrossesLine(q0, q1, lp)) return false;
  const PlanePoint dp = Direction(p0, p1), dq = Direction(q0, q1);
  if (std::fabs(dp.x * dq.y - dp.y * dq.x) <= 1e-10) return false;
  const double det = lp.a * lq.b - lq.a * lp.b;
  if (det == 0) return false;
  out = {(lp.b * lq.c - lq.b * lp.c) / det, (lq.a * lp.c - lp.a * lq.c) / det};
  return true;
}

double NearestPointOnSegment(const PlanePoint& p0, const PlanePoint& p1, const PlanePoint& p, PlanePoint& out) {
  const PlanePoint d = Direction(p0, p1);
  // The line through p perpendicular to the segment: its normal is d.
  VelLineEquation perp(p, p);
  perp.a = d.x;
  perp.b = d.y;
  perp.c = -(d.x * p.x + d.y * p.y);
  const double cross = d.x * d.x + d.y * d.y;  // segment direction x perpendicular's direction (-d.y, d.x)
  // The foot of the perpendicular lies on the segment when the ends are on different sides of
  // perp. A foot exactly at p1 fails the half-open test, but the other branch then picks p1.
  if (SegmentCrossesLine(p0, p1, perp) && std::fabs(cross) > 1e-10) {
    const double s = (p.x - p0.x) * d.x + (p.y - p0.y) * d.y;
    out = {p0.x + s * d.x, p0.y + s * d.y};
  } else {
    out = PlaneDistance(p, p0) < PlaneDistance(p, p1) ? p0 : p1;
  }
  return PlaneDistance(p, out);
}

double PointToSegmentDistance(const PlanePoint& p0, const PlanePoint& p1, const PlanePoint& p) {
  PlanePoint nearest;
  return NearestPointOnSegment(p0, p1, p, nearest);
}

PlanePoint PointAlongSegment(const PlanePoint& p0, const PlanePoint& p1, double length) {
  const PlanePoint d = Direction(p0, p1);
  return {p0.x + length * d.x, p0.y + length * d.y};
}

// With (0,0), (3,0), (3,4) and length 5, the first segment uses up 3 and the remaining 2 give
// (3,2). A length past the end gives the last point; zero, negative or NaN gives the first.
void PointAlongPolyline(const std::vector<PlanePoint>& points, PlanePoint& out, double length) {
  if (points.empty()) return;
  out = points.front();
  if (!(length > 0) || points.size() < 2) return;
  double rest = length;
  for (size_t k = 1; k < points.size(); ++k) {
    const double seg = PlaneDistance(points[k - 1], points[k]);
    if (seg > rest) {
      out = PointAlongSegment(points[k - 1], points[k], rest);
      return;
    }
    out = points[k];
    rest -= seg;
    if (rest == 0) return;
  }
}
