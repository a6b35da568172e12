#pragma once
// Filled polygons of the overlays: a polygon with holes cut into triangles
// (odd winding: a hole inside a hole is filled again), and triangles split
// until no edge spans more than a step, so a fill draped on the ground
// follows it instead of cutting through hills.
#include <vector>

#include "draw/kelodraw_export.h"
#include "kernel/geo/latlon.h"

namespace Kelo::draw {

// Three positions per triangle; altitudes are interpolated where rings
// cross. Empty for fewer than three points.
KELODRAW_API std::vector<latlonalt> triangulate_polygon(const std::vector<latlonalt>& outer,
                                                        const std::vector<std::vector<latlonalt>>& holes);

// Splits each triangle in four until its edges span at most step radians
// of latitude or longitude, or the result would pass max_triangles.
KELODRAW_API std::vector<latlonalt> subdivide_triangles(const std::vector<latlonalt>& triangles, double step,
                                                        size_t max_triangles = 200000);

}  // namespace Kelo::draw
