#pragma once
// Great-circle arcs on a sphere as dense polylines of earth-centred points,
// and walking a distance along such a polyline.
#include <array>
#include <vector>

#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "ui/keloview_export.h"

namespace Kelo {

template <class P>
struct sphere_3 {
  P centre;
  double radius;
};

// Row-major: m0 m1 m2 / m3 m4 m5 / m6 m7 m8.
using rotation_matrix = std::array<double, 9>;

// Rotation by the angle about the axis, counter-clockwise looking against
// the axis; a zero axis gives the identity.
KELOVIEW_API rotation_matrix rotation_matrix_3(const point_3<double>& axis, double angle);
KELOVIEW_API point_3<double> rotate(const rotation_matrix& m, const point_3<double>& p);

// The sphere position of a lat/lon point.
KELOVIEW_API point_3<double> sphere_position(const sphere_3<point_3<double>>& sphere, const latlon& p);

// Appends the arc from `from` to `to` in one-degree steps, the end point
// last. The sphere's centre must be the origin.
KELOVIEW_API void sphere_arc_points(const sphere_3<point_3<double>>& sphere, const latlon& from, const latlon& to,
                                    std::vector<point_3<double>>& out);

// Sum of the straight distances between consecutive points.
KELOVIEW_API double polyline_length(const std::vector<point_3<double>>& points);

// The point at a distance along the polyline; returns the part of the
// distance that lay beyond the end.
KELOVIEW_API double polyline_point_at(const std::vector<point_3<double>>& points, double distance,
                                      point_3<double>& out);

}  // namespace Kelo
