/*
 * Maps a projection number to its command name and to a projection object built for a given canvas
 * and centre. Both functions depend on the numbering of ProjectionType. They differ outside the
 * table: the name is null, while the factory still returns a usable map.
 */
#include "ui/map/index_map_projection.h"

#include <numbers>

namespace Kelo {

namespace {
constexpr double projection_degree = std::numbers::pi / 180;
}

const char16_t* projection_command_name(int type) {
  // The order must follow ProjectionType, since the type is used directly as the index.
  static const char16_t* const names[projection_type_count] = {
      u"projLatLon",     u"projMercator",     u"projMiller", u"projAzEq",      u"projAitoff",
      u"projWagnerix",   u"projLambertAzEa",  u"projLambertConic", u"projHammer", u"projMollweide",
      u"projSinusoidal", u"projEckertIV",     u"projEckertVI", u"projBonne",   u"projGoode"};
  return type >= 0 && type < projection_type_count ? names[type] : nullptr;
}

std::unique_ptr<proj_map> create_index_projection(int type, int canvas_width, int canvas_height,
                                                  const latlon& center) {
  // Integer division truncates before the conversion: a width of 1025 gives 512. index_map_layout
  // halves the canvas the same way, which keeps the plane origins together.
  const double w = canvas_width / 2, h = canvas_height / 2;
  const angle_2<double> phi1{center.lat}, lambda0{center.lon};
  switch (type) {
    case projMercator: return std::make_unique<proj_mercator>(w, h, lambda0);
    case projMiller: return std::make_unique<proj_miller>(w, h, lambda0);
    case projAzEq: return std::make_unique<proj_azeq>(w, h, phi1, lambda0, angle_2<double>{std::numbers::pi});
    case projAitoff: return std::make_unique<proj_aitoff>(w, h, lambda0);
    case projWagnerix: return std::make_unique<proj_wagner_ix>(w, h, lambda0);
    case projLambertAzEa: return std::make_unique<proj_lambert_azea>(w, h, phi1, lambda0);
    case projLambertConic: {
      // The standard parallels, 45 and 29 degrees, follow the centre's hemisphere: a southern
      // centre gives -45 and -29, the equator counts as north.
      const double sign = center.lat < 0 ? -1 : 1;
      return std::make_unique<proj_lambert_conic>(w, h, angle_2<double>{sign * 45 * projection_degree},
                                                  angle_2<double>{sign * 29 * projection_degree}, phi1, lambda0);
    }
    case projHammer: return std::make_unique<proj_hammer>(w, h, lambda0);
    case projMollweide: return std::make_unique<proj_mollweide>(w, h, lambda0);
    case projSinusoidal: return std::make_unique<proj_sinusoidal>(w, h, lambda0);
    case projEckertIV: return std::make_unique<proj_eckert_iv>(w, h, lambda0);
    case projEckertVI: return std::make_unique<proj_eckert_vi>(w, h, lambda0);
    // The fixed latitude is pi/4, or 45 degrees; the centre contributes its longitude alone.
    case projBonne: return std::make_unique<proj_bonne>(w, h, angle_2<double>{0.7853981633974483}, lambda0);
    case projGoode: return std::make_unique<proj_goode>(w, h);
    // Also serves projLatLon. The half height comes from the width, not from the canvas height, to
    // keep the 2:1 shape: a width of 1024 gives 512 by 256.
    default: return std::make_unique<proj_latlon>(w, w / 2, lambda0);
  }
}

}  // namespace Kelo
