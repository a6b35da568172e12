// The tile grid's tables: tile of a position, quarter bounds, tile bounds and
// tile file names.
#include <gtest/gtest.h>

#include <numbers>

#include "kernel/data/tile_grid.h"
#include "kernel/foundation/kelo_string.h"

namespace tile_grid_test {

using namespace Kelo;

namespace {
using std::numbers::pi;
}

TEST(TileGrid, TileOfPosition) {
  struct {
    double lat, lon;
    int level;
    uint32_t x, y;
  } cases[] = {
      {0, 0, 0, 5, 2},
      {pi / 2, -pi, 0, 9, 0},           // -pi wraps to pi: the last column
      {-pi / 2, pi, 0, 9, 4},              // the last column and row
      {-pi / 2, pi, 3, 79, 39},
      {0, 3 * pi, 0, 9, 2},                // 3pi wraps to pi
      {0, -pi, 0, 9, 2},                   // -pi wraps to pi as well
      {0.6, 2.4, 12, 36125, 6328},  // a position in Japan at a fine level
      {std::nan(""), std::nan(""), 0, 5, 2},  // no number counts as 0
  };
  for (const auto& c : cases) {
    const tile_position t = tile_of_position(latlon(c.lat, c.lon), c.level);
    EXPECT_EQ(t.id, datum_id(uint32_t(c.level), c.x, c.y)) << c.lat << " " << c.lon << " @" << c.level << ": "
                                                             << t.id.x() << " " << t.id.y();
    EXPECT_EQ(t.columns, 10u << c.level);
    EXPECT_EQ(t.rows, 5u << c.level);
  }
}

TEST(TileGrid, QuarterAndTileBounds) {
  const tile_position t = tile_of_position(latlon(0, 0), 0);
  const latlon_range q = quarter_tile_bounds(t.colatitude, t.east, t.id.x(), t.id.y(), t.columns, t.rows);
  // On the middle lines the position counts to the northern and western quarter.
  EXPECT_NEAR(q.min.lat, 0, 1e-12);
  EXPECT_NEAR(q.max.lat, pi / 10, 1e-12);
  EXPECT_NEAR(q.min.lon, 0, 1e-12);
  EXPECT_NEAR(q.max.lon, pi / 10, 1e-12);

  const tile_position s = tile_of_position(latlon(-0.1, 0.5), 0);  // south-east part of tile (5, 2)
  const latlon_range r = quarter_tile_bounds(s.colatitude, s.east, s.id.x(), s.id.y(), s.columns, s.rows);
  EXPECT_NEAR(r.min.lat, -pi / 10, 1e-12);
  EXPECT_NEAR(r.max.lat, 0, 1e-12);
  EXPECT_NEAR(r.min.lon, pi / 10, 1e-12);
  EXPECT_NEAR(r.max.lon, pi / 5, 1e-12);

  const latlon_range b = tile_bounds(datum_id(1, 0, 0));
  EXPECT_NEAR(b.max.lat, pi / 2, 1e-12);
  EXPECT_NEAR(b.min.lat, pi / 2 - pi / 10, 1e-12);
  EXPECT_NEAR(b.min.lon, -pi, 1e-12);
  EXPECT_NEAR(b.max.lon, -pi + pi / 10, 1e-12);
}

TEST(TileGrid, FileNames) {
  struct {
    datum_id id;
    unsigned dirdiv;
    const char16_t* ext;
    const char* name;
  } cases[] = {
      {datum_id(12, 3641, 1190), 100, u".dem.gz", "11/36/3641_1190.dem.gz"},
      {datum_id(12, 3641, 1190), 1, u".dem.gz", "3641_1190.dem.gz"},
      {datum_id(12, 3641, 1190), 0, u".png", "3641_1190.png"},
      {datum_id(3, 7, 0), 2, u"", "0/3/7_0"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8(tile_file_name(c.id, c.dirdiv, c.ext)), c.name);
}

}  // namespace tile_grid_test
