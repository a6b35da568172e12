// The standard DEM manager: heights through its cache, no data as 0 or as
// -99999, a fresh search after the level or category changes, and the centre
// of a range.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <vector>

#include "kernel/data/dem_manager.h"

using namespace Kelo;

namespace {

constexpr double deg = std::numbers::pi / 180;

// Serves one tile over [10, 12] x [20, 22] degrees, 300 m everywhere, and
// counts the searches.
struct one_tile_dataset : dem_dataset_impl {
  explicit one_tile_dataset(loader* l) : dem_dataset_impl(u"DEM", 1, l) {
    dem_header h{};
    std::memcpy(h.magic, "!DEM", 4);
    h.rows = h.columns = 5;
    h.scale = 100;
    h.bits = 32;
    h.offset = 999900;
    h.min_lat = 10 * deg;
    h.max_lat = 12 * deg;
    h.min_lon = 20 * deg;
    h.max_lon = 22 * deg;
    xbuffer b;
    b.append(&h, sizeof h);
    for (int i = 0; i < 25; ++i) {
      const uint32_t raw = 999900 + 30000;
      b.append(&raw, 4);
    }
    tile = new dem_data({}, datum_id(), metadata_ptr());
    tile->load(b);
  }
  tile_ptr find_datum_at(category_id cat, const latlon& p, int level, latlon_range* bounds, int, bool) override {
    searches.push_back({cat, level});
    if (p.lat < 10 * deg || p.lat >= 12 * deg || p.lon < 20 * deg || p.lon >= 22 * deg) return {};
    if (bounds) *bounds = latlon_range(10 * deg, 20 * deg, 12 * deg, 22 * deg);
    return tile;
  }
  tile_ptr tile;
  std::vector<std::pair<category_id, int>> searches;
};

}  // namespace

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
  EXPECT_EQ(d->searches[0], std::make_pair(category_id(0), 12));

  // Outside every tile.
  EXPECT_EQ(dem.get_elevation(latlon(0, 0)), 0);
  EXPECT_EQ(dem.get_elevation_raw(latlon(0, 0)), dem_no_data);

  // Another category: the held tile is searched for again, at the new level.
  d->searches.clear();
  dem.set_dem_info(7, 0);
  EXPECT_NEAR(dem.get_elevation(latlon(11 * deg, 21 * deg)), 300, 1e-9);
  ASSERT_EQ(d->searches.size(), 1u);
  EXPECT_EQ(d->searches[0].second, 7);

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
