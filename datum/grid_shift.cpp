// Bilinear interpolation of the datum shift in the parameter grid.
#include "datum/grid_shift.h"

#include <cstdint>

#include "datum/grid_source.h"

namespace Kelo::datum {
namespace {

// The box the grid may cover: 20 to 46 degrees north, 120 to 154 east.
constexpr double kMinLat = 0.3490658503988659;
constexpr double kMaxLat = 0.8028514559173916;
constexpr double kMinLon = 2.0943951023931953;
constexpr double kMaxLon = 2.6878070480712677;
constexpr double kMinutesPerRadian = 3437.746770784939;  // 10800 / pi: a 30" row is half a minute
constexpr double kColumnsPerRadian = 4583.662361046586;  // 14400 / pi: 45" columns

// The points of a row at columns c and c + 1, when both lie in the row's span
// and hold values. Only the latitude value is compared with the marker.
bool pair_at(const GridTable& grid, unsigned row, std::uint16_t column, const GridPoint*& p) {
  if (row < kFirstRow || row > kLastRow) return false;
  const GridRow& r = grid.row(row);
  if (column < r.first || column > r.last) return false;
  const std::uint16_t next = static_cast<std::uint16_t>(column + 1);
  if (next < r.first || next > r.last) return false;
  p = &grid.points[std::size_t(r.index) + (column - r.first)];
  return p[0].dlat != kNoValue && p[1].dlat != kNoValue;
}

}  // namespace

bool grid_shift(const GridTable& grid, const latlon& tky, latlon& shift) {
  if (!(tky.lat >= kMinLat && tky.lat <= kMaxLat && tky.lon >= kMinLon && tky.lon <= kMaxLon)) return false;
  double d = tky.lat * kMinutesPerRadian;
  d = d * 2.0;
  const std::uint16_t row = static_cast<std::uint16_t>(static_cast<int>(d));
  const double t = d - row;
  const double e = tky.lon * kColumnsPerRadian;
  const double e_whole = static_cast<double>(static_cast<int>(e));
  const double u = e - e_whole;
  const std::uint16_t column = static_cast<std::uint16_t>(static_cast<int>(e_whole) - 8000);
  const GridPoint* south = nullptr;
  const GridPoint* north = nullptr;
  if (!pair_at(grid, row, column, south) || !pair_at(grid, row + 1u, column, north)) return false;
  const auto mix = [u, t](double p00, double p01, double p10, double p11) {
    return ((p01 - p00) * u + p00) + (p10 - p00) * t + ((((p11 - p01) - p10) + p00) * u) * t;
  };
  shift.lat = mix(south[0].dlat, south[1].dlat, north[0].dlat, north[1].dlat);
  shift.lon = mix(south[0].dlon, south[1].dlon, north[0].dlon, north[1].dlon);
  return true;
}

}  // namespace Kelo::datum

namespace Kelo {

bool tky2jgd_grid_shift(const latlon& tky, latlon& shift) {
  const datum::GridTable* grid = datum::process_grid();
  return grid && datum::grid_shift(*grid, tky, shift);
}

}  // namespace Kelo
