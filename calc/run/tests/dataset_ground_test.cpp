// Ground sources over a dataset's DEM and land use: the nearest sample of the
// tile that holds a point and its water mask, no tile outside it, the pitch
// rows of a cell size, and land-use rows of plane cells from the tile's codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/run/model/dataset_ground.h"
#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/landuse_data.h"
#include "kernel/data/tile_grid.h"
#include "kernel/data/tests/one_tile_dem.h"

namespace dataset_ground_test {

using namespace Kelo;

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// One tile over [10, 12] x [20, 22] degrees: 5 x 5 samples rising by 10 m a
// row from 300 m; the samples of rows 2 and up are masked as water.
struct OneTile : kelo_test::one_tile_dem {
  explicit OneTile(loader* l)
      : one_tile_dem(l, 5, [](int, int row) { return 300.0 + 10 * row; }, [](int, int row) { return row >= 2; }) {}
};

// One land-use tile at a level over [34, 36] x [138, 140] degrees, 4 x 4
// cells all holding one code.
struct OneLanduseTile : landuse_dataset_impl {
  OneLanduseTile(loader* l, uint32_t level, uint8_t code) : landuse_dataset_impl(u"landuse", 5, l) {
    landuse_header h{};
    std::memcpy(h.magic, "!LUS", 4);
    h.rows = h.columns = 4;
    h.min_lat = 34 * kDeg, h.max_lat = 36 * kDeg, h.min_lon = 138 * kDeg, h.max_lon = 140 * kDeg;
    xbuffer b;
    b.append(&h, sizeof h);
    for (int i = 0; i < 16; ++i) b.append(&code, 1);
    tile = new landuse_data({}, datum_id(level, 0, 0), metadata_ptr());
    tile->load(b);
  }
  tile_ptr find_datum_at(category_id, const latlon& p, int level, latlon_range* bounds, int lowest, bool) override {
    asked.push_back({level, lowest});
    if (p.lat < 34 * kDeg || p.lat >= 36 * kDeg || p.lon < 138 * kDeg || p.lon >= 140 * kDeg) return {};
    if (bounds) *bounds = latlon_range(34 * kDeg, 138 * kDeg, 36 * kDeg, 140 * kDeg);
    return tile;
  }
  tile_ptr tile;
  std::vector<std::pair<int, int>> asked;  // (start level, lowest level)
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
  unsigned find_dataset(const char16_t* name) const override {
    return landuse && std::u16string_view(name) == u"landuse" ? 5 : 0;
  }
  dataset_ptr get_dataset(int id) const override { return id == 5 ? landuse : dataset_ptr(); }
  int dataset_count() const override { return 0; }
  bool purge_dataset(int, systime, bool) override { return false; }
  void purge_all(systime, bool) override {}
  dataset_attributes& get_attributes() override { return attributes; }
  const dataset_attributes& get_attributes() const override { return attributes; }

  dataset_ptr dem, landuse;
  dataset_attributes attributes{*this};
};

TEST(DatasetGround, NearestSampleOfTheTileAndNoTileOutside) {
  loader tiles;
  EXPECT_EQ(VelMakeDatasetGroundSources(nullptr), nullptr);
  OneDemManager manager;
  EXPECT_EQ(VelMakeDatasetGroundSources(&manager), nullptr);  // neither DEM nor land use
  manager.dem = dataset_ptr(new OneTile(&tiles));
  const auto sources = VelMakeDatasetGroundSources(&manager);
  ASSERT_NE(sources, nullptr);
  double z = 0;
  bool water = true;
  ASSERT_TRUE(sources->DemNearest(latlon(10.01 * kDeg, 21 * kDeg), 1, 12, z, &water));
  EXPECT_FALSE(water);
  double other = 0;
  ASSERT_TRUE(sources->DemNearest(latlon(11.99 * kDeg, 21 * kDeg), 1, 12, other, &water));
  EXPECT_TRUE(water);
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

class DatasetLanduse : public calc_test::ShellTest {};

TEST_F(DatasetLanduse, PlaneCellsTakeTheirRowFromTheTile) {
  // Rows of the tests: land use 0 (0.05, coverage 0.2), 1 (0.06, 0.4);
  // GLCC 0 (0.07, 0.1); translation 0 -> 1, 1 -> 0.
  struct Case {
    const char* what;
    uint32_t level;
    uint8_t code;
    float roughness, coverage;
  } cases[] = {
      {"level 12: the code is the row", 12, 1, 0.06f, 0.4f},
      {"level 12: code 0", 12, 0, 0.05f, 0.2f},
      {"level 9: the code translated", 9, 0, 0.06f, 0.4f},
      {"level 9: a code beyond the translation: no row", 9, 2, 0.03f, 0},
      {"level 5: the GLCC rows", 5, 0, 0.07f, 0.1f},
      {"a code beyond the rows: no row", 12, 7, 0.03f, 0},
  };
  const LandUseTableSet rows = calc_test::TestLanduseRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loader tiles;
    OneDemManager manager;
    auto* landuse = new OneLanduseTile(&tiles, c.level, c.code);
    manager.landuse = dataset_ptr(landuse);
    const auto sources = VelMakeDatasetGroundSources(&manager);  // land use without a DEM
    ASSERT_NE(sources, nullptr);
    CVelSimulation sim(sources.get(), 1, calc_test::TestOrigin(), &rows, nullptr, nullptr);
    sim.meshPitch = sources->GetPitchInfo(50);
    float ground[1024], roughness[1024], coverage[1024], px[1024], py[1024], inflow[1024], capacity[1024];
    uint8_t valid[1024], flags[1024];
    ASSERT_TRUE(sim.GetGroundData(0, 0, {ground, roughness, valid, flags, coverage, px, py, inflow, capacity}));
    for (int k : {0, 33, 1023}) {
      EXPECT_FLOAT_EQ(roughness[k], c.roughness) << k;
      EXPECT_FLOAT_EQ(coverage[k], c.coverage) << k;
    }
    // Category 0 of the mesh pitch asks from level 9 down to the GLCC level.
    ASSERT_FALSE(landuse->asked.empty());
    EXPECT_EQ(landuse->asked.front(), std::make_pair(sim.meshPitch.category != 0 ? 12 : 9, 5));
  }
}

// Units told ahead meet the land use the units made untold meet, record for
// record and in the account of tiles read: units west of the only land-use
// tile, across its west edge, inside it and west of it again, where the
// cache then answers from the tile it keeps.
TEST_F(DatasetLanduse, UnitsToldAheadMeetTheSameLanduse) {
  // The tile is found on one tile of the grid, as a dataset's lookups find
  // theirs, and kept for a wider area to its west.
  struct GridTile : OneLanduseTile {
    GridTile(loader* l, const latlon_range& area) : OneLanduseTile(l, 12, 1), area(area) {}
    tile_ptr find_datum_at(category_id, const latlon& p, int, latlon_range* bounds, int, bool) override {
      if (p.lat < area.min.lat || p.lat >= area.max.lat || p.lon < area.min.lon || p.lon >= area.max.lon) return {};
      if (bounds) *bounds = latlon_range(area.min.lat, 2 * area.min.lon - area.max.lon, area.max.lat, area.max.lon);
      return tile;
    }
    latlon_range area;
  };
  const LandUseTableSet rows = calc_test::TestLanduseRows();
  const latlon_range area = tile_bounds(tile_of_position(calc_test::TestOrigin(), 9).id);
  struct Run {
    loader tiles;
    OneDemManager manager;
    std::unique_ptr<IVelGroundSources> sources;
    std::unique_ptr<CVelSimulation> sim;
  } told, untold;
  for (Run* r : {&told, &untold}) {
    r->manager.landuse = dataset_ptr(new GridTile(&r->tiles, area));
    r->sources = VelMakeDatasetGroundSources(&r->manager);
    r->sim = std::make_unique<CVelSimulation>(r->sources.get(), 0, calc_test::TestOrigin(), &rows, nullptr, nullptr);
    r->sim->dx = r->sim->dy = 25.0;
    r->sim->meshPitch = r->sources->GetPitchInfo(25);
  }
  const Projection::PlanePoint edge =
      told.sim->projection->ToXY(latlon((area.min.lat + area.max.lat) / 2, area.min.lon));
  const int32_t iu = int32_t(std::floor(edge.x / 25 / 30)), ju = int32_t(std::floor(edge.y / 25 / 30));
  const std::pair<int32_t, int32_t> units[] = {{iu - 3, ju}, {iu, ju}, {iu + 2, ju + 1}, {iu - 2, ju - 1}};
  for (const auto& [i, j] : units) told.sim->PrepareGroundData((i * 30.0 - 1.0) * 25, (j * 30.0 - 1.0) * 25);
  for (const auto& [i, j] : units) {
    calc_test::PlaneGroundBlock a, b;
    ASSERT_TRUE(told.sim->GetGroundData((i * 30.0 - 1.0) * 25, (j * 30.0 - 1.0) * 25, a.Record()));
    ASSERT_TRUE(untold.sim->GetGroundData((i * 30.0 - 1.0) * 25, (j * 30.0 - 1.0) * 25, b.Record()));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i << ", " << j;
    // Cells on the tile and off it, unless the unit lies wholly on one side.
    EXPECT_EQ(std::count(a.roughness, a.roughness + 1024, 0.06f) % 1024 != 0, i == iu) << i << ", " << j;
  }
  const std::vector<VelTileRead> toldReads = told.sources->TilesRead()->List(),
                                 untoldReads = untold.sources->TilesRead()->List();
  ASSERT_EQ(toldReads.size(), untoldReads.size());
  EXPECT_GT(toldReads.size(), 1u);
  for (size_t k = 0; k < toldReads.size(); ++k) {
    EXPECT_EQ(toldReads[k].Key(), untoldReads[k].Key()) << k;
    EXPECT_TRUE(toldReads[k].SameAnswer(untoldReads[k])) << k;
  }
}

}  // namespace

}  // namespace dataset_ground_test
