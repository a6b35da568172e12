#pragma once
// The extents of the 19 plane rectangular zones (radians), built once at
// library start-up; entry n - 1 is zone n.
#include "kernel/geo/latlon.h"
#include "ui/keloview_export.h"

namespace Kelo {

constexpr int PLANE_ZONE_COUNT = 19;

// Zone 1 to 19; an invalid range for any other number.
KELOVIEW_API const latlon_range& plane_zone_bounds(int zone);

}  // namespace Kelo
