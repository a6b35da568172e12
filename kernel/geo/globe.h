#pragma once
// The 3-D view's earth: a sphere of radius 6370000 m at the origin, x towards
// (0, 0), y towards (0, 90 E), z towards the north pole.

#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

inline constexpr double kGlobeRadius = 6370000.0;

// Unit vector of a position.
KELOBASE_API void bl2g(const latlon& p, vector_3<double>& out);
// Position of a point; the altitude is the distance from the centre.
KELOBASE_API void g2blx(const point_3<double>& g, latlonalt& out);
// Position of a point; the altitude is the height above the view's sphere.
KELOBASE_API void g2bl(const point_3<double>& g, latlonalt& out);
// Tilt (0 horizontal, positive looking down) and heading (0 north, growing
// counter-clockwise seen from above) of a viewing direction at a position.
KELOBASE_API void calc_heading_tilt(const latlon& at, const vector_3<double>& view, const vector_3<double>& up,
                                    angle_2<double>& tilt, angle_2<double>& heading);

}  // namespace Kelo
