/*
 * Converts between positions and tiles of the global grid, and names tile files. Angles are
 * measured from the north-west corner, so columns grow eastward and rows southward.
 * tile_of_position also returns these angles and the grid size, which quarter_tile_bounds takes to
 * narrow a tile to the quarter holding the position.
 */
#include "kernel/data/tile_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kelo {

namespace {
using std::numbers::pi;

// Into (-pi, pi]; a value that is no number counts as 0.
double wrap_pi(double v) {
  if (!std::isfinite(v)) return 0;
  if (v <= -pi || v > pi) {
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 1.5 pi
    // becomes -0.5 pi.
    v = std::fmod(v, 2 * pi);
    if (v <= -pi)
      v += 2 * pi;
    else if (v > pi)
      v -= 2 * pi;
  }
  return v;
}
}  // namespace

tile_position tile_of_position(const latlon& position, int level) {
  tile_position t;
  t.columns = tile_columns(level);
  t.rows = tile_rows(level);
  t.colatitude = std::clamp(pi / 2 - wrap_pi(position.lat), 0.0, pi);
  t.east = std::clamp(wrap_pi(position.lon) + pi, 0.0, 2 * pi);
  // Longitude -pi wraps to pi, so east is 2 pi and x would be 10 at level 0; the cap gives column
  // 9.
  const uint32_t x = std::min(uint32_t(std::floor(t.columns * t.east / (2 * pi))), t.columns - 1);
  const uint32_t y = std::min(uint32_t(std::floor(t.rows * t.colatitude / pi)), t.rows - 1);
  t.id = datum_id(uint32_t(level), x, y);
  return t;
}

latlon_range quarter_tile_bounds(double colatitude, double east, uint32_t x, uint32_t y, uint32_t columns,
                                 uint32_t rows) {
  const double w = 2 * pi / columns, h = pi / rows;
  const double x0 = x * w, y0 = y * h;
  double lon0, lon1, lat0, lat1;
  // A position on a middle line belongs to the western or northern quarter.
  if (east <= x0 + w / 2) {
    lon0 = x0 - pi;
    lon1 = x0 + w / 2 - pi;
  } else {
    lon0 = x0 + w / 2 - pi;
    lon1 = x0 + w - pi;
  }
  if (colatitude <= y0 + h / 2) {
    lat0 = pi / 2 - (y0 + h / 2);
    lat1 = pi / 2 - y0;
  } else {
    lat0 = pi / 2 - (y0 + h);
    lat1 = pi / 2 - (y0 + h / 2);
  }
  return latlon_range(lat0, lon0, lat1, lon1);
}

latlon_range tile_bounds(const datum_id& id) {
  const double w = 2 * pi / (10.0 * std::ldexp(1.0, int(id.level())));
  const double h = pi / (5.0 * std::ldexp(1.0, int(id.level())));
  return latlon_range(pi / 2 - (id.y() + 1.0) * h, -pi + id.x() * w, pi / 2 - id.y() * h, -pi + (id.x() + 1.0) * w);
}

CKeloString tile_file_name(const datum_id& id, unsigned dirdiv, const char16_t* extension) {
  CKeloString name;
  if (!extension) extension = u"";
  // The ids are formatted as the signed numbers the file names have always used.
  if (dirdiv > 1)
    name.Format(u"%d/%d/%d_%d%s", int(id.y() / dirdiv), int(id.x() / dirdiv), int(id.x()), int(id.y()), extension);
  else
    name.Format(u"%d_%d%s", int(id.x()), int(id.y()), extension);
  return name;
}

}  // namespace Kelo
