#pragma once
// The point at a fraction of the great-circle arc between two positions,
// and the earth ball the map tools draw and sample great circles on.
#include "kernel/geo/latlon.h"
#include "ui/graph/sphere_arc.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Centre at the origin, radius 6,370 km.
KELOVIEW_API const sphere_3<point_3<double>>& earth_sphere();

// out = the point at `fraction` of the arc from `from` (0) to `to` (1);
// returns out's latitude.
KELOVIEW_API double sphere_interpolate(const sphere_3<point_3<double>>& sphere, const latlon& from, const latlon& to,
                                       latlon& out, double fraction);

// The great-circle midpoint on the earth ball.
KELOVIEW_API latlon sphere_midpoint(const latlon& a, const latlon& b);

}  // namespace Kelo
