// The standard DEM manager: heights through its cache, no data as 0 or as
// -99999, a fresh search after the level or category changes, and the centre
// of a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "kernel/data/dem_manager.h"
#include "kernel/data/tests/one_tile_dem.h"

namespace dem_manager_test {

using namespace Kelo;

namespace {

constexpr double deg = std::numbers::pi / 180;

// One tile over [10, 12] x [20, 22] degrees, 300 m everywhere.
struct one_tile_dataset : kelo_test::one_tile_dem {
  explicit one_tile_dataset(loader* l) : one_tile_dem(l, 5, [](int, int) { return 300.0; }) {}
};

// The same tile found only at level 7: the sample terrain's finest.
struct level_7_dataset : one_tile_dataset {
  using one_tile_dataset::one_tile_dataset;
  tile_ptr find_datum_at(category_id cat, const latlon& p, int level, latlon_range* bounds, int lowest,
                         bool exact) override {
    const int last = lowest < 0 ? std::min(level, 9) : lowest;
    tile_ptr t = one_tile_dataset::find_datum_at(cat, p, level, bounds, lowest, exact);
    return level >= 7 && last <= 7 ? t : tile_ptr();
  }
};

}  // namespace

// Levels finer than the dataset has: the heights come from its finest level
// below them (what the view draws there); where no level covers a point it
// still has no data. A level under the data's own finds nothing finer.
TEST(dem_manager, ALevelTheDatasetLacksReadsItsFinestCoarserLevel) {
  loader tiles;
  intrusive_ptr<level_7_dataset> d(new level_7_dataset(&tiles));
  CKeloStdDemMgr mgr(d, true);
  IKeloDemMgr& dem = mgr;
  const struct {
    int level;
    category_id category;
    double inside;
  } cases[] = {{12, 0, 300}, {9, 0, 300}, {13, 2, 300}, {12, 4, 300}, {7, 0, 300}, {6, 0, dem_no_data}};
  for (const auto& c : cases) {
    dem.set_dem_info(c.level, c.category);
    EXPECT_EQ(dem.get_elevation_raw(latlon(11 * deg, 21 * deg)), c.inside) << "level " << c.level;
    EXPECT_EQ(dem.get_elevation_raw(latlon(11.5 * deg, 20.5 * deg)), c.inside) << "level " << c.level;
    EXPECT_EQ(dem.get_elevation_raw(latlon(0, 0)), dem_no_data) << "level " << c.level;
    EXPECT_EQ(dem.get_elevation(latlon(0, 0)), 0) << "level " << c.level;
  }
  d->tile = nullptr;
}

TEST(dem_manager, HeightsThroughTheCache) {
  loader tiles;
  intrusive_ptr<one_tile_dataset> d(new one_tile_dataset(&tiles));
  CKeloStdDemMgr mgr(d, false);
  IKeloDemMgr& dem = mgr;
  EXPECT_EQ(mgr.level(), 12);
  EXPECT_EQ(mgr.category(), 0);
  EXPECT_NEAR(dem.get_elevation(latlon(11 * deg, 21 * deg)), 300, 1e-9);
  EXPECT_NEAR(dem.get_elevation_raw(latlon(11.5 * deg, 21.5 * deg)), 300, 1e-9);
  ASSERT_EQ(d->searches.size(), 1u);  // the second lookup came from the cache
  EXPECT_EQ(d->searches[0].cat, 0);
  EXPECT_EQ(d->searches[0].level, 12);

  // Outside every tile.
  EXPECT_EQ(dem.get_elevation(latlon(0, 0)), 0);
  EXPECT_EQ(dem.get_elevation_raw(latlon(0, 0)), dem_no_data);

  // Another category: the held tile is searched for again, at the new level.
  d->searches.clear();
  dem.set_dem_info(7, 0);
  EXPECT_NEAR(dem.get_elevation(latlon(11 * deg, 21 * deg)), 300, 1e-9);
  ASSERT_EQ(d->searches.size(), 1u);
  EXPECT_EQ(d->searches[0].level, 7);

  // A copy shares the dataset and the held tile.
  CKeloStdDemMgr copy = mgr;
  d->searches.clear();
  EXPECT_NEAR(copy.get_elevation(latlon(11 * deg, 21 * deg)), 300, 1e-9);
  EXPECT_TRUE(d->searches.empty());

  EXPECT_TRUE(dem.contains(latlon(0, 0)));
  EXPECT_EQ(dem.get_precision(), -1);
  const latlon o = dem.calc_origin(latlon_range(10 * deg, 20 * deg, 30 * deg, 60 * deg));
  EXPECT_NEAR(o.lat, 20 * deg, 1e-12);
  EXPECT_NEAR(o.lon, 40 * deg, 1e-12);
  d->tile = nullptr;
}

}  // namespace dem_manager_test
