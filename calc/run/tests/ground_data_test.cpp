// Ground data of plane units and terrain blocks: the cases of the ground
// rules as one table, terrain blocks, elevation blocks and grid digests.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

namespace ground_data_test {
namespace {

// Stands in a case for a px that is not compared; the loop tests for it with isnan, since NaN
// equals nothing, itself included.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

using PlaneBlock = PlaneGroundBlock;

class GroundDataTest : public ShellTest {
 protected:
  // The simulation below is given the addresses of the sources and the rows, so both must stay
  // declared ahead of it: members are built in order of declaration and destroyed in reverse.
  FakeGroundSources sources;
  LandUseTableSet rows = TestLanduseRows();
  CVelSimulation sim{&sources, 1, TestOrigin(), &rows, nullptr, nullptr};
};

// Each row of the table changes a fresh simulation and its sources through setup, reads the whole
// block and compares a single cell. The first row gives the values without any change; the others
// show what one setting, layer or missing source does to them.
TEST_F(GroundDataTest, PlaneCells) {
  // The block of unit (1, 1): first halo cell (29, 29); the cell looked at is
  // column 5, row 6 of the block, cell (34, 35).
  const int k = 5 + 32 * 6, i = 34, j = 35;
  // Without a change the x-face is 1 minus the mean coverage of the two cells it parts: 1 - (0.2 +
  // 0.2) / 2 = 0.8. A cell that finds no land-use row gets roughness 0.03, coverage 0 and px 1.
  struct Case {
    const char* what;
    std::function<void(CVelSimulation&, FakeGroundSources&)> setup;
    int cell;  // block cell, k unless stated
    float ground, roughness, coverage, px, inflow, capacity;
    uint8_t valid, flags;
  };
  // The inflow of a cell that takes all water reaching it. Inflow is signed, and a negative value
  // leaves the cell.
  const float sink = -FLT_MAX;
  const std::vector<Case> cases = {
      {"DEM and land-use class 0", [](auto&, auto&) {}, k, 12.5f, 0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"first column of the block: x-face fully open", [](auto&, auto&) {}, 32 * 6, 12.5f, 0.05f, 0.2f, 1, 0, 0, 1,
       0},
      {"outside the domain mask: invalid, still ground and land use",
       [](CVelSimulation& s, auto&) {
         // The mask spans cells 0 to 29 both ways, so cell (34, 35) lies beyond its box and no bit
         // is looked up for it.
         s.domainMask = {0, 0, 30, 30, Kelo::bitvec(900), 30};
       },
       k, 12.5f, 0.05f, 0.2f, 0.8f, 0, 0, 0, 8},
      {"inside the mask with its bit set",
       [](CVelSimulation& s, auto&) {
         s.domainMask = {30, 30, 40, 40, Kelo::bitvec(100), 10};
         // Bits run row by row from the corner of the mask, 10 to a row: cell (34, 35) is bit 5 *
         // 10 + 4 = 54.
         s.domainMask.bits.set(size_t((j - 30) * 10 + (i - 30)));
       },
       k, 12.5f, 0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"inside the mask with its bit clear",
       [](CVelSimulation& s, auto&) { s.domainMask = {30, 30, 40, 40, Kelo::bitvec(100), 10}; }, k, 12.5f, 0.05f,
       0.2f, 0.8f, 0, 0, 0, 8},
      {"DEM -99999: level 0, no sink", [](auto&, FakeGroundSources& g) { g.dem = [](auto&) { return -99999.0; }; },
       k, 0, 0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"DEM -99999 with excludeWaters: a sink",
       [](CVelSimulation& s, FakeGroundSources& g) {
         g.dem = [](auto&) { return -99999.0; };
         // The DEM value is the same as in the case before; this switch alone turns the level 0
         // cell into a sink.
         s.excludeWaters = true;
       },
       k, 0, 0.05f, 0.2f, 0.8f, sink, 0, 1, 0},
      {"no DEM tile: a sink", [](auto&, FakeGroundSources& g) { g.dem = nullptr; }, k, 0, 0.05f, 0.2f, 0.8f, sink, 0,
       1, 0},
      {"inland water ignored without excludeInlandWaters", [](auto&, FakeGroundSources& g) { g.water = true; }, k,
       12.5f, 0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"inland water with excludeInlandWaters: a sink",
       [](CVelSimulation& s, FakeGroundSources& g) {
         g.water = true;
         // The sink also drops the DEM level: ground is 0 here, not 12.5.
         s.excludeInlandWaters = true;
       },
       k, 0, 0.05f, 0.2f, 0.8f, sink, 0, 1, 0},
      {"code system 100 translates the value",
       [](auto&, FakeGroundSources& g) { g.codeSystem = 100; }, k, 12.5f, 0.06f, 0.4f, 0.6f, 0, 0, 1, 0},
      {"code system 100, value beyond the translation table: no row",
       [](auto&, FakeGroundSources& g) {
         g.codeSystem = 100;
         // Value 2 has no translation, so the cell falls back to the values without a row and not
         // to those of row 2 or row 0.
         g.landuseValue = 2;
       },
       k, 12.5f, 0.03f, 0, 1, 0, 0, 1, 0},
      {"code system 1000: the GLCC rows", [](auto&, FakeGroundSources& g) { g.codeSystem = 1000; }, k, 12.5f, 0.07f,
       0.1f, 0.9f, 0, 0, 1, 0},
      {"value beyond the rows: no row", [](auto&, FakeGroundSources& g) { g.landuseValue = 2; }, k, 12.5f, 0.03f, 0,
       1, 0, 0, 1, 0},
      {"no land-use data: no row", [](auto&, FakeGroundSources& g) { g.hasLanduse = false; }, k, 12.5f, 0.03f, 0, 1,
       0, 0, 1, 0},
      {"layer ground level over the DEM",
       [](CVelSimulation& s, auto&) {
         // Layers hold integers with a divisor: 725 / 100 = 7.25. The box is in mesh cells, 30 up
         // to but not including 40.
         s.planeLayers[kLayerGroundLevel].push_back(FlatLayer(30, 30, 40, 40, 725, 100));
       },
       k, 7.25f, 0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"first layer in registration order wins",
       [](CVelSimulation& s, auto&) {
         s.planeLayers[kLayerGroundLevel].push_back(FlatLayer(0, 0, 100, 100, 1));
         // Both layers cover the cell, and the later, smaller one does not override the first.
         s.planeLayers[kLayerGroundLevel].push_back(FlatLayer(30, 30, 40, 40, 2));
       },
       k, 1, 0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"layer open ratio 0.05: coverage 0.9",
       [](CVelSimulation& s, auto&) { s.planeLayers[kLayerOpenRatio].push_back(FlatLayer(0, 0, 100, 100, 5, 100)); },
       k, 12.5f, 0.05f, 0.9f, kNan, 0, 0, 1, 0},
      {"layer permeability 0.05 is stored as 0.1",
       [](CVelSimulation& s, auto&) {
         // 5 / 100 = 0.05 lies under the lower bound of 0.1 for a face. The layer replaces the 0.8
         // that follows from the coverage, while coverage itself stays 0.2.
         s.planeLayers[kLayerPermeabilityX].push_back(FlatLayer(0, 0, 100, 100, 5, 100));
       },
       k, 12.5f, 0.05f, 0.2f, 0.1f, 0, 0, 1, 0},
      {"layer roughness", [](CVelSimulation& s, auto&) {
         s.planeLayers[kLayerRoughness].push_back(FlatLayer(0, 0, 100, 100, 4, 100));
       },
       k, 12.5f, 0.04f, 0.2f, 0.8f, 0, 0, 1, 0},
      {"layer land-use row 1", [](CVelSimulation& s, auto&) {
         // The layer names the row directly, in place of the land-use value of the sources, so all
         // three land-use results change together.
         s.planeLayers[kLayerLanduseRow].push_back(FlatLayer(0, 0, 100, 100, 1));
       },
       k, 12.5f, 0.06f, 0.4f, 0.6f, 0, 0, 1, 0},
      {"layer land-use row -1: no row", [](CVelSimulation& s, auto&) {
         s.planeLayers[kLayerLanduseRow].push_back(FlatLayer(0, 0, 100, 100, -1));
       },
       k, 12.5f, 0.03f, 0, 1, 0, 0, 1, 0},
      {"layer land-use row 2 of 2: no row", [](CVelSimulation& s, auto&) {
         // With two rows the valid indexes are 0 and 1; the row count itself is already out of
         // range.
         s.planeLayers[kLayerLanduseRow].push_back(FlatLayer(0, 0, 100, 100, 2));
       },
       k, 12.5f, 0.03f, 0, 1, 0, 0, 1, 0},
      {"drainage: sewage rate", [](CVelSimulation& s, auto&) { s.useLanduseDrainage = true; }, k, 12.5f, 0.05f, 0.2f,
       0.8f, float(-20 / 3600000.0), 0, 1, 0},
      // The drainage of a land-use row comes after the sink: the cell drains
      // at its sewage rate instead of taking everything.
      {"no DEM tile with drainage: the row's rate",
       [](CVelSimulation& s, FakeGroundSources& g) {
         g.dem = nullptr;
         // 20 mm/h in metres per second is 20 / 3600000, about 5.6e-6, negative because the water
         // leaves.
         s.useLanduseDrainage = true;
       },
       k, 0, 0.05f, 0.2f, 0.8f, float(-20 / 3600000.0), 0, 1, 0},
      {"drainage with initial abstraction",
       [](CVelSimulation& s, auto&) {
         s.useLanduseDrainage = true;
         // The initial abstraction is a depth in metres, 0.005 for 5 mm, and goes to the capacity;
         // the drainage rate stays in the inflow.
         s.landuseInitialAbstractionEnabled = true;
       },
       k, 12.5f, 0.05f, 0.2f, 0.8f, float(-20 / 3600000.0), 0.005f, 1, 0},
      {"drainage time: 20 mm/h for 2 h",
       [](CVelSimulation& s, auto&) {
         s.useLanduseDrainage = true;
         // With a drainage time the rate becomes a depth: 0.020 m/h * 2 h = 0.04 m of capacity,
         // and the inflow is 0. The next case shows that this switch does nothing without
         // useLanduseDrainage.
         s.landuseDrainageTimeEnabled = true;
       },
       k, 12.5f, 0.05f, 0.2f, 0.8f, 0, 0.04f, 1, 0},
      {"drainage switched off", [](CVelSimulation& s, auto&) { s.landuseDrainageTimeEnabled = true; }, k, 12.5f,
       0.05f, 0.2f, 0.8f, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeGroundSources g;
    // Sources and simulation are made anew for each case, so no setup reaches the next one; the
    // sources come first because the simulation keeps reading them.
    CVelSimulation s(&g, 1, TestOrigin(), &rows, nullptr, nullptr);
    s.meshPitch = g.GetPitchInfo(50);
    c.setup(s, g);
    PlaneBlock b;
    // The position is that of the first halo cell: unit 1 starts at interior cell 30, less one
    // cell of halo, makes 29.
    ASSERT_TRUE(s.GetGroundData(29 * s.dx, 29 * s.dy, b.Record()));
    const int n = c.cell;
    EXPECT_FLOAT_EQ(b.ground[n], c.ground);
    EXPECT_FLOAT_EQ(b.roughness[n], c.roughness);
    EXPECT_FLOAT_EQ(b.coverage[n], c.coverage);
    if (!std::isnan(c.px)) {
      EXPECT_FLOAT_EQ(b.px[n], c.px);
    }
    EXPECT_FLOAT_EQ(b.inflow[n], c.inflow);
    EXPECT_FLOAT_EQ(b.capacity[n], c.capacity);
    EXPECT_EQ(b.valid[n], c.valid);
    EXPECT_EQ(b.flags[n], c.flags);
  }
}

TEST_F(GroundDataTest, YFacesUseTheCellBelow) {
  sim.planeLayers[kLayerOpenRatio].push_back(FlatLayer(0, 35, 100, 100, 50, 100));  // rows 35 up: coverage 0.5
  PlaneBlock b;
  sim.GetGroundData(29 * sim.dx, 29 * sim.dy, b.Record());
  // Block row 6 is mesh row 29 + 6 = 35, the first that the layer covers. Its lower face parts
  // coverage 0.5 from 0.2, which gives 0.65; one row up both sides have 0.5.
  EXPECT_FLOAT_EQ(b.py[5 + 32 * 6], 1 - (0.5f + 0.2f) / 2);  // row 35 over row 34
  EXPECT_FLOAT_EQ(b.py[5 + 32 * 7], 0.5f);
  EXPECT_FLOAT_EQ(b.py[5], 1.0f);  // first row of the block
}

// The steps build on each other, as switches and sources set earlier stay set. The levels tell
// three outcomes apart: 0 for water that is kept, -99999 for water that is excluded, and -100000
// for a missing tile or excluded inland water, even where the DEM has a level.
TEST_F(GroundDataTest, ElevationBlock) {
  float levels[1024];
  sources.dem = [](const Kelo::latlon&) { return -99999.0; };
  sim.GetElevationBlock(0, 0, levels);
  EXPECT_EQ(levels[100], 0.0f);
  sim.excludeWaters = true;
  sim.GetElevationBlock(0, 0, levels);
  EXPECT_EQ(levels[100], -99999.0f);
  sources.dem = nullptr;
  sim.GetElevationBlock(0, 0, levels);
  EXPECT_EQ(levels[100], -100000.0f);
  sources.dem = [](const Kelo::latlon&) { return 3.0; };
  sources.water = true;
  sim.excludeInlandWaters = true;
  sim.GetElevationBlock(0, 0, levels);
  EXPECT_EQ(levels[100], -100000.0f);
}

TEST_F(GroundDataTest, TerrainCells) {
  sim.terrainPitch = sources.GetPitchInfo(50);
  float glev[1024], ebot[1024], eff[1024];
  uint8_t soil[1024], valid[1024];
  int32_t ids[1024];
  const TerrainGroundData record{glev, ebot, soil, eff, valid, ids};
  // Terrain blocks at (0, 0) start with their own first cell, without the halo offset of plane
  // blocks: (3 + 0.5) * 50 = 175 and (4 + 0.5) * 50 = 225.
  const int k = 3 + 32 * 4;  // cell (3, 4): centre (175, 225)

  sim.GetTerrainGroundData(0, 0, record);
  EXPECT_EQ(glev[k], 12.5f);
  EXPECT_EQ(valid[k], 1);
  EXPECT_EQ(ebot[k], 0.3f);
  EXPECT_EQ(soil[k], 1);
  EXPECT_EQ(eff[k], 1.0f);
  EXPECT_EQ(ids[k], -1);  // no precipitation source

  // Outside every watershed area: invalid.
  sim.watershedAreas.push_back({0, 0, 100, 100, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  // The first call had no areas and left the cell valid, so an empty list sets no limit. Now the
  // centre (175, 225) lies outside the box, whereas that of cell 0, (25, 25), lies inside.
  sim.GetTerrainGroundData(0, 0, record);
  EXPECT_EQ(valid[k], 0);
  EXPECT_EQ(glev[k], 0.0f);
  EXPECT_EQ(valid[0], 1);
  // Inside the box but outside the triangle.
  sim.watershedAreas.push_back({150, 200, 250, 300, {{150, 200}, {250, 200}, {150, 210}}});
  // At x = 175 the slanted side of this triangle is at y = 207.5, below the centre at 225.
  sim.GetTerrainGroundData(0, 0, record);
  EXPECT_EQ(valid[k], 0);
  sim.watershedAreas.push_back({150, 200, 250, 300, {{150, 200}, {250, 200}, {150, 300}}});
  // Here the slanted side is at y = 275, so the centre is inside. One area that holds it is
  // enough, though the other two do not.
  sim.GetTerrainGroundData(0, 0, record);
  EXPECT_EQ(valid[k], 1);

  sources.dem = nullptr;
  sources.hasLanduse = false;
  sim.watershedAreas.clear();
  // The layer covers cell (3, 4) alone and supplies the level the DEM lacks. Its neighbour gets
  // none and is invalid, unlike a plane cell without a tile, which stays valid as a sink.
  sim.terrainLayers[kLayerGroundLevel].push_back(FlatLayer(3, 4, 4, 5, 9));
  sim.GetTerrainGroundData(0, 0, record);
  EXPECT_EQ(glev[k], 9.0f);
  EXPECT_EQ(valid[k], 1);
  EXPECT_EQ(valid[k + 1], 0);  // no tile
  EXPECT_EQ(ebot[k], 0.7f);
  EXPECT_EQ(soil[k], 0);
}

TEST_F(GroundDataTest, UnitRecordsAfterTheLoopStarted) {
  const std::string base = scratch.path("ground");
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
  CVelSimulation s(&sources, 1, TestOrigin(), &rows, &writer, nullptr);
  PlaneBlock b;
  s.GetGroundData(29 * s.dx, 59 * s.dy, b.Record());  // not recorded yet
  // Only units read once this is set are written to the log, so the call above must leave no
  // record; the count of 1 below checks that.
  s.unitsRecorded = true;
  s.planeLayers[kLayerGroundLevel].push_back(FlatLayer(30, 60, 31, 61, 4));
  sources.dem = nullptr;
  s.GetGroundData(29 * s.dx, 59 * s.dy, b.Record());
  EXPECT_FALSE(s.outputFailed);
  // The set is closed before the oracle reads its files.
  ASSERT_TRUE(writer.Close());
  const OracleResult o = RunLogSetOracle(base);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["records.size"], "1");
  EXPECT_EQ(o["records.0.kind"], "10");
  // Two 4-byte cell indexes and a 4-byte level for each of the 30 * 30 interior cells: 8 + 3600 =
  // 3608.
  EXPECT_EQ(o["records.0.length"], "3608");
  const std::string& p = o["records.0.payload"];
  // The payload is hex text, two digits a byte, low byte first: 1e000000 is 30 and 3c000000 is 60.
  EXPECT_EQ(p.substr(0, 16), "1e0000003c000000");  // first interior cell (30, 60)
  EXPECT_EQ(p.substr(16, 8), "00008040");          // 4.0 from the layer
  // The second interior cell, (31, 60), is just outside the one-cell layer.
  EXPECT_EQ(p.substr(24, 8), "804fc3c7");          // -99999: a sink (no tile)
}

// A unit the engine tells ahead (its cell centres worked out on a worker)
// gets the record it gets untold, in UTM, on either side of the origin.
TEST_F(GroundDataTest, UnitToldAheadGetsTheSameRecord) {
  // A shift of a billionth of a degree moves this level by about 1, so cell centres that differ
  // even slightly give different ground.
  sources.dem = [](const Kelo::latlon& p) { return std::fmod(p.lat * 1e9, 97.0) + std::fmod(p.lon * 1e9, 89.0); };
  CVelSimulation told(&sources, 0, TestOrigin(), &rows, nullptr, nullptr), untold(&sources, 0, TestOrigin(), &rows,
                                                                                   nullptr, nullptr);
  for (CVelSimulation* s : {&told, &untold}) s->dx = s->dy = 25.0;
  for (const auto& [iu, ju] : {std::pair{0, 0}, {3, -2}, {-41, 17}}) {
    // For unit (3, -2) this is x = 89 * 25 = 2225 and y = -61 * 25 = -1525. The same x and y go to
    // both calls, so that the prepared unit is the one asked for.
    const double x = (iu * 30.0 - 1.0) * 25.0, y = (ju * 30.0 - 1.0) * 25.0;
    told.PrepareGroundData(x, y);
    PlaneBlock a, b;
    told.GetGroundData(x, y, a.Record());
    untold.GetGroundData(x, y, b.Record());
    // Bytes are compared, not rounded values, so a difference in the last bit of a float fails
    // too.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << iu << ", " << ju;
  }
}

TEST(GridLayerTest, DigestMatchesMd5sum) {
  VelGridLayerRef layer = FlatLayer(0, 0, 70, 30, 0);
  // The values run from -1000000 up past 15 million, so signs and all four bytes take part in the
  // digest.
  for (size_t n = 0; n < layer->grid.values.size(); ++n) layer->grid.values[n] = int32_t(n * 7919) - 1000000;
  ScratchFolder scratch;
  const std::string path = scratch.path("grid.bin");
  {
    // Writes each value low byte first whatever the host's byte order; the digest must equal that
    // of these bytes.
    std::ofstream out(path, std::ios::binary);
    for (int32_t v : layer->grid.values)
      for (int k = 0; k < 4; ++k) out.put(char(uint32_t(v) >> (8 * k)));
  }
  FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  pclose(pipe);
  char text[33];
  Kelo::MD5ToAscii(layer->Digest(), text);
  std::string ours(text);
  // Only the digits matter, so letter case is levelled before comparing with the 32 digits that
  // open md5sum's line.
  for (char& ch : ours) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(ours, std::string(line, 32));
  EXPECT_TRUE(layer->md5Valid);

  // Lookups and values.
  double v = 0;
  EXPECT_TRUE(layer->Value(69, 29, v));
  // The upper bounds are exclusive: column 69 is the last of 70.
  EXPECT_FALSE(layer->Value(70, 0, v));
  EXPECT_FALSE(layer->Value(-1, 0, v));
  layer->grid.Resize(30, 70, 5);  // unchanged counts: nothing changes
  EXPECT_EQ(layer->grid.values[1], 7919 - 1000000);
  // Rows come first. A changed count does take effect, and the added last row holds the fill value
  // 5.
  layer->grid.Resize(31, 70, 5);
  EXPECT_EQ(layer->grid.values.back(), 5);
}

// The table maps a cell of the 32 by 32 block to its place among the 30 by 30 interior cells, or
// to -1 in the halo. Index 33 is column 1, row 1, the first interior cell; 990 = 30 * 32 + 30 is
// the last, 29 * 30 + 29 = 899.
TEST(UnitCellTableTest, InteriorIndexes) {
  const auto& table = CVelSimulation::UnitCellTable();
  // Covers the whole first halo row, 0 to 31, and the halo cell that opens row 1.
  for (int k = 0; k <= 32; ++k) EXPECT_EQ(table[size_t(k)], -1) << k;
  EXPECT_EQ(table[33], 0);
  EXPECT_EQ(table[990], 899);
  EXPECT_EQ(table[991], -1);
  EXPECT_EQ(table[1023], -1);
}

}  // namespace
}  // namespace ground_data_test

}  // namespace calc_test
