#pragma once
// Plane geometry of the hit tests of graphs and map tools, in double
// precision with the tolerance 1e-10: the distance of a point from a
// segment, and normalised line equations a*x + b*y + c = 0. Clipping a
// segment to a rectangle is ui/graph/plane_clip.h's clip_segment.
#include "kernel/foundation/value_types.h"
#include "ui/graph/plane_clip.h"  // clip_segment
#include "ui/keloview_export.h"

namespace Kelo {

inline constexpr double plane_tolerance = 1e-10;

// A segment: min is its start, max its end (not ordered).
using plane_segment = rect_2<double>;
// (a, b, c) of a*x + b*y + c = 0; normalised, (a, b) is a unit normal.
using plane_line = triplet<double, double, double>;

// Distance from the point to the segment: to its nearer end point when the
// perpendicular's foot lies outside it (or the segment has no length).
KELOVIEW_API double segment_distance(const plane_segment& segment, const point_2<double>& point);

// The line through two points; unnormalised when they coincide.
KELOVIEW_API plane_line plane_line_through(point_2<double> p0, point_2<double> p1);

// The line through p running along the direction d.
KELOVIEW_API plane_line plane_line_along(point_2<double> d, point_2<double> p);

// Distance from p to the segment a-b and the segment's nearest point: the
// perpendicular's foot when it lies on the segment, else the nearer end
// point (b when both are equally far).
KELOVIEW_API double segment_nearest_point(const point_2<double>& p, const point_2<double>& a,
                                          const point_2<double>& b, point_2<double>& nearest);
// The same, the distance squared (for comparing many segments).
KELOVIEW_API double segment_nearest_point_squared(const point_2<double>& p, const point_2<double>& a,
                                                  const point_2<double>& b, point_2<double>& nearest);

// The intersection of two lines by Cramer's rule; false when they are
// parallel (|determinant| <= 1e-10).
KELOVIEW_API bool line_intersection(const plane_line& l1, const plane_line& l2, point_2<double>& at);

}  // namespace Kelo
