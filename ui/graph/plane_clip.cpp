/*
 * Clips a segment against a box one edge after another, working on the ends already moved by the
 * edges before, and finds a segment's nearest point by projecting onto it and limiting the result
 * to the two ends. The two functions are independent and keep no state.
 */
#include "ui/graph/plane_clip.h"

#include <cmath>

namespace Kelo {

bool clip_segment(rect_2<double>& s, const rect_2<double>& box) {
  double& x0 = s.min.x;
  double& y0 = s.min.y;
  double& x1 = s.max.x;
  double& y1 = s.max.y;
  // Both helpers read the ends through references, so the crossing must be computed before the
  // other coordinate is overwritten. From (-2, 0) to (2, 4) with xmin 0, y0 becomes 2 and then x0
  // becomes 0.
  auto y_at = [&](double e) { return y0 + (y1 - y0) / (x1 - x0) * (e - x0); };
  auto x_at = [&](double e) { return x0 + (x1 - x0) / (y1 - y0) * (e - y0); };
  // Left.
  const double xmin = box.min.x, ymin = box.min.y, xmax = box.max.x, ymax = box.max.y;
  if (x0 != xmin) {
    if (x0 < xmin) {
      if (x1 <= xmin) return false;
      y0 = y_at(xmin), x0 = xmin;
    } else if (x1 < xmin) {
      y1 = y_at(xmin), x1 = xmin;
    }
  } else if (x1 < xmin) {
    return false;
  }
  // Bottom.
  if (y0 != ymin) {
    if (y0 < ymin) {
      if (y1 <= ymin) return false;
      x0 = x_at(ymin), y0 = ymin;
    } else if (y1 < ymin) {
      x1 = x_at(ymin), y1 = ymin;
    }
  } else if (y1 < ymin) {
    return false;
  }
  // Right.
  if (x0 != xmax) {
    if (x0 > xmax) {
      if (x1 >= xmax) return false;
      y0 = y_at(xmax), x0 = xmax;
    } else if (x1 > xmax) {
      y1 = y_at(xmax), x1 = xmax;
    }
  } else if (x1 > xmax) {
    return false;
  }
  // Top.
  if (y0 != ymax) {
    if (y0 > ymax) {
      if (y1 >= ymax) return false;
      x0 = x_at(ymax), y0 = ymax;
    } else if (y1 > ymax) {
      x1 = x_at(ymax), y1 = ymax;
    }
  } else if (y1 > ymax) {
    return false;
  }
  return true;
}

double segment_nearest(const point_2<double>& p0, const point_2<double>& p1, const point_2<double>& q,
                       point_2<double>& nearest) {
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const double len2 = dx * dx + dy * dy;
  // t is the position along the segment, 0 at p0 and 1 at p1; a segment without length uses p0.
  double t = len2 > 0 ? ((q.x - p0.x) * dx + (q.y - p0.y) * dy) / len2 : 0.0;
  // Written as a negation so that a NaN also becomes 0.
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  nearest = {p0.x + t * dx, p0.y + t * dy};
  return std::hypot(q.x - nearest.x, q.y - nearest.y);
}

}  // namespace Kelo
