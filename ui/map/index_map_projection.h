#pragma once
// The fifteen world projections of the overview map, each laid out on a
// virtual canvas of the given full size with the plane origin at its
// centre, around the control's centre (latitude phi1, central meridian
// lambda0).
#include <cstdint>
#include <memory>

#include "kernel/geo/latlon.h"
#include "kernel/geo/world_projection.h"
#include "ui/keloview_export.h"

namespace Kelo {

enum ProjectionType : std::int32_t {
  projLatLon = 0,
  projMercator,
  projMiller,
  projAzEq,
  projAitoff,
  projWagnerix,
  projLambertAzEa,
  projLambertConic,
  projHammer,
  projMollweide,
  projSinusoidal,
  projEckertIV,
  projEckertVI,
  projBonne,
  projGoode,
};
inline constexpr int projection_type_count = 15;

// The command name of a projection ("projLatLon" ...); null beyond the last.
KELOVIEW_API const char16_t* projection_command_name(int type);

// Any value outside the table builds the plate carree.
KELOVIEW_API std::unique_ptr<proj_map> create_index_projection(int type, int canvas_width, int canvas_height,
                                                                const latlon& center);

// Whether the projection uses the centre latitude (3, 6 and 7).
inline bool projection_uses_phi1(int type) {
  return type == projAzEq || type == projLambertAzEa || type == projLambertConic;
}

}  // namespace Kelo
