#pragma once
// Plane segment operations on (latitude, longitude) taken as (x, y) in
// radians, shared by the polyline, clipping and polygon code. The tolerance
// is 1e-10 throughout.

#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

inline constexpr double plane_epsilon = 1e-10;

// Line a*lat + b*lon + c = 0 through a segment; positive on its left.
struct line_coefficients {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;

  double value(const latlon& q) const { return a * q.lat + b * q.lon + c; }
};

// Coefficients of the line P0 -> P1, normalised when the segment is at least
// the tolerance long.
KELOBASE_API line_coefficients line_equation(const latlon& p0, const latlon& p1);
// Whether the segment reaches across the line: P1 strictly off it and P0 on
// it or on the other side.
KELOBASE_API bool segment_side_test(const latlon& p0, const latlon& p1, const line_coefficients& line);
KELOBASE_API double segment_distance(const latlon& p0, const latlon& p1, const latlon& q);
KELOBASE_API double segment_nearest_point(const latlon& p0, const latlon& p1, const latlon& q, latlon& nearest);
// A crossing at P0 or Q0 counts, one at P1 or Q1 does not.
KELOBASE_API bool segment_intersection(const latlon& p0, const latlon& p1, const latlon& q0, const latlon& q1,
                                       latlon& out);

}  // namespace Kelo
