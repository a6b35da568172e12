// Ground sources over a dataset's DEM: the nearest sample of the tile that
// holds a point, no tile outside it, and the pitch rows of a cell size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numbers>

#include "calc/run/dataset_ground.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"

using namespace Kelo;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// One tile over [10, 12] x [20, 22] degrees: 5 x 5 samples rising by 10 m a
// row from 300 m.
struct OneTile : dem_dataset_impl {
  explicit OneTile(loader* l) : dem_dataset_impl(u"DEM", 1, l) {
    dem_header h{};
    std::memcpy(h.magic, "!DEM", 4);
    h.rows = h.columns = 5;
    h.scale = 100;
    h.bits = 32;
    h.offset = 999900;
    h.min_lat = 10 * kDeg, h.max_lat = 12 * kDeg, h.min_lon = 20 * kDeg, h.max_lon = 22 * kDeg;
    xbuffer b;
    b.append(&h, sizeof h);
    for (int i = 0; i < 25; ++i) {
      const uint32_t raw = 999900 + 30000 + uint32_t(i / 5) * 1000;
      b.append(&raw, 4);
    }
    tile = new dem_data({}, datum_id(), metadata_ptr());
    tile->load(b);
  }
  tile_ptr find_datum_at(category_id, const latlon& p, int, latlon_range* bounds, int, bool) override {
    if (p.lat < 10 * kDeg || p.lat >= 12 * kDeg || p.lon < 20 * kDeg || p.lon >= 22 * kDeg) return {};
    if (bounds) *bounds = latlon_range(10 * kDeg, 20 * kDeg, 12 * kDeg, 22 * kDeg);
    return tile;
  }
  tile_ptr tile;
};

struct OneDemManager : dataset_manager_interface {
  bool start() override { return true; }
  bool stop() override { return true; }
  world* get_world() const override { return nullptr; }
  dataset_ptr get_dem_dataset() const override { return dem; }
  intrusive_ptr<texture_dataset_interface> get_texture_dataset() const override { return {}; }
  dataset_ptr get_vector_dataset() const override { return {}; }
  dataset_ptr get_drm_dataset() const override { return {}; }
  bool load(const pathname&, world_notify_handler*) override { return false; }
  bool is_loading() override { return false; }
  uint64_t loading_count() override { return 0; }
  unsigned find_dataset(const char16_t*) const override { return 0; }
  dataset_ptr get_dataset(int) const override { return {}; }
  int dataset_count() const override { return 0; }
  bool purge_dataset(int, systime, bool) override { return false; }
  void purge_all(systime, bool) override {}
  dataset_attributes& get_attributes() override { return attributes; }
  const dataset_attributes& get_attributes() const override { return attributes; }

  dataset_ptr dem;
  dataset_attributes attributes{*this};
};

TEST(DatasetGround, NearestSampleOfTheTileAndNoTileOutside) {
  loader tiles;
  EXPECT_EQ(VelMakeDatasetGroundSources(nullptr), nullptr);
  OneDemManager manager;
  EXPECT_EQ(VelMakeDatasetGroundSources(&manager), nullptr);  // no DEM dataset
  manager.dem = dataset_ptr(new OneTile(&tiles));
  const auto sources = VelMakeDatasetGroundSources(&manager);
  ASSERT_NE(sources, nullptr);
  double z = 0;
  bool water = true;
  ASSERT_TRUE(sources->DemNearest(latlon(10.01 * kDeg, 21 * kDeg), 1, 12, z, &water));
  EXPECT_FALSE(water);
  double other = 0;
  ASSERT_TRUE(sources->DemNearest(latlon(11.99 * kDeg, 21 * kDeg), 1, 12, other, nullptr));
  // The tile's own nearest samples, which differ from south to north.
  const auto& tile = static_cast<OneTile&>(*manager.dem).tile;
  EXPECT_EQ(z, tile->elevation_nearest(latlon(10.01 * kDeg, 21 * kDeg)));
  EXPECT_EQ(other, tile->elevation_nearest(latlon(11.99 * kDeg, 21 * kDeg)));
  EXPECT_NE(z, other);
  EXPECT_GE(std::min(z, other), 300);
  EXPECT_LE(std::max(z, other), 340);
  EXPECT_FALSE(sources->DemNearest(latlon(0, 0), 1, 12, z, nullptr));
  const VelPitchInfo pitch = sources->GetPitchInfo(50);
  EXPECT_EQ(pitch.maxPitch, 50);
  EXPECT_EQ(pitch.level, 12);
  EXPECT_EQ(pitch.category, 0);
  uint8_t value = 0;
  int32_t system = 0;
  EXPECT_FALSE(sources->Landuse(latlon(11 * kDeg, 21 * kDeg), 0, 12, value, system));
}

}  // namespace
