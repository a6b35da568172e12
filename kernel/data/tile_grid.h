#pragma once
// The global tile grid every tiled dataset uses: level L has 10 * 2^L columns
// eastward from longitude -pi and 5 * 2^L rows southward from latitude +pi/2,
// so a tile spans 36 degrees / 2^L both ways.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class datum_id {
 public:
  constexpr datum_id() = default;
  constexpr datum_id(uint32_t level, uint32_t x, uint32_t y) : m_level(level), m_x(x), m_y(y) {}
  constexpr uint32_t level() const { return m_level; }
  constexpr uint32_t x() const { return m_x; }
  constexpr uint32_t y() const { return m_y; }
  friend constexpr bool operator==(const datum_id& a, const datum_id& b) {
    return a.m_level == b.m_level && a.m_x == b.m_x && a.m_y == b.m_y;
  }
  friend constexpr bool operator!=(const datum_id& a, const datum_id& b) { return !(a == b); }

 private:
  uint32_t m_level = 0;
  uint32_t m_x = 0;
  uint32_t m_y = 0;
};

// Where a position falls at one level: the tile, and the position's
// colatitude and eastward angle (both radians from the grid's corner).
struct tile_position {
  datum_id id;
  double colatitude = 0;
  double east = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
};

// Levels 0 to 20 exist.
constexpr int max_tile_level = 20;
constexpr uint32_t tile_columns(int level) { return 10u << level; }
constexpr uint32_t tile_rows(int level) { return 5u << level; }

// The level must lie within 0 .. max_tile_level.
KELOBASE_API tile_position tile_of_position(const latlon& position, int level);
// The quarter of tile (x, y) that holds the position.
KELOBASE_API latlon_range quarter_tile_bounds(double colatitude, double east, uint32_t x, uint32_t y, uint32_t columns,
                                              uint32_t rows);
KELOBASE_API latlon_range tile_bounds(const datum_id& id);
// "%d_%d%s", or with a division above 1 "%d/%d/%d_%d%s" (y / div, x / div, x, y, extension).
KELOBASE_API CKeloString tile_file_name(const datum_id& id, unsigned dirdiv, const char16_t* extension);

}  // namespace Kelo
