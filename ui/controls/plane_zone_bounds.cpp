/*
 * Looks up the extent of a plane rectangular zone by its number. The table holds degrees, and an
 * initializer turns them into radians once, so a lookup is only a range check and an index.
 */
#include "ui/controls/plane_zone_bounds.h"

#include <array>
#include <numbers>

namespace Kelo {

namespace {

// Rows are filled by position: latitude before longitude, minimum before maximum.
struct degrees_box {
  double lat_min, lon_min, lat_max, lon_max;
};

constexpr degrees_box zone_degrees[PLANE_ZONE_COUNT] = {
    {27.0, 128.2, 35.0, 130.7}, {30.1, 129.7, 34.1, 132.2}, {33.8, 130.6, 36.5, 133.5}, {32.5, 132.0, 34.6, 135.0},
    {34.1, 133.1, 35.9, 135.5}, {33.2, 134.8, 36.4, 137.0}, {34.2, 136.1, 37.9, 137.9}, {34.2, 137.3, 38.7, 139.8},
    {27.9, 138.5, 38.0, 141.2}, {37.6, 139.4, 41.7, 142.2}, {41.3, 138.9, 44.5, 141.4}, {41.6, 140.9, 45.7, 143.6},
    {41.6, 142.8, 45.7, 149.0}, {21.9, 140.7, 28.1, 143.1}, {25.9, 126.5, 27.5, 128.5}, {23.5, 122.8, 26.1, 125.6},
    {23.9, 129.9, 26.1, 132.1}, {19.9, 135.9, 28.1, 136.9}, {23.9, 153.1, 28.1, 154.1},
};

const std::array<latlon_range, PLANE_ZONE_COUNT> g_bounds = [] {
  std::array<latlon_range, PLANE_ZONE_COUNT> out;
  constexpr double k = std::numbers::pi / 180.0;
  for (int i = 0; i < PLANE_ZONE_COUNT; ++i) {
    const degrees_box& d = zone_degrees[i];
    // Row i belongs to zone i + 1, so rows must stay in zone order; 27.0 degrees becomes about
    // 0.4712.
    out[i] = latlon_range(d.lat_min * k, d.lon_min * k, d.lat_max * k, d.lon_max * k);
  }
  return out;
}();

}  // namespace

const latlon_range& plane_zone_bounds(int zone) {
  // Maximum below minimum marks the range as invalid.
  static const latlon_range invalid(0.0, 0.0, -1.0, -1.0);
  if (zone < 1 || zone > PLANE_ZONE_COUNT) return invalid;
  return g_bounds[static_cast<std::size_t>(zone - 1)];
}

}  // namespace Kelo
