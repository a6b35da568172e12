// Plane operations of the simulation context: the exact engine calls through
// a recording table, the draw records, and the series helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "calc/run/rivers/series_helpers.h"
#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/plane_calls_recorder.h"

namespace calc_test {

namespace plane_operations_test {
namespace {

using Calls = std::vector<std::string>;

class PlaneOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { RecordPlaneCalls(sim); }

  // A lat/lon point at plane cell coordinates (in cells).
  Kelo::latlon At(double ci, double cj) const { return sim.Proj().ToLatLon({ci * sim.dx, cj * sim.dy}); }
  Kelo::latlon_line_t Line(std::initializer_list<std::pair<double, double>> cellPoints) const {
    Kelo::latlon_line_t line;
    for (const auto& [ci, cj] : cellPoints) line.push_back(At(ci, cj));
    return line;
  }
  const std::vector<VelDrawLine>& Lines() { return sim.recorder.StepBuffer().lines; }
  // A drawn line in cell coordinates, "i0 j0 i1 j1".
  std::string CellLine(const VelDrawLine& l) const {
    const PlanePoint p = sim.Proj().ToXY(l.p), q = sim.Proj().ToXY(l.q);
    auto r = [](double v) { return Num(std::round(v * 1000) / 1000); };
    return r(p.x / sim.dx) + " " + r(p.y / sim.dy) + " " + r(q.x / sim.dx) + " " + r(q.y / sim.dy);
  }

  FakeGroundSources sources;
  CVelSimulation sim{&sources, 1, TestOrigin(), nullptr, nullptr, nullptr};
};

TEST_F(PlaneOperationsTest, AddQaVarSharesTheDischarge) {
  sim.AddQaVar({}, 2.0f);
  EXPECT_TRUE(PlaneLog().calls.empty());
  sim.AddQaVar({{1, 1}, {2, 1}, {3, 1}, {4, 1}}, 2.0f);
  EXPECT_EQ(PlaneLog().calls, (Calls{"AddQaVar 1 1 0.5", "AddQaVar 2 1 0.5", "AddQaVar 3 1 0.5", "AddQaVar 4 1 0.5"}));
}

TEST_F(PlaneOperationsTest, AddTunnelChecksItsSizeAndSetsBothEnds) {
  struct Case {
    const char* what;
    int points;
    double width, height;
    int32_t engine;  // the engine's answer
    int32_t result;
    size_t calls;
  };
  const Case cases[] = {
      {"plain", 5, 2, 3, 0, 0, 3},
      {"one point", 1, 2, 3, 0, -1, 0},
      {"no point", 0, 2, 3, 0, -1, 0},
      {"zero width", 2, 0, 3, 0, -1, 0},
      {"negative height", 2, 2, -1, 0, -1, 0},
      {"NaN width", 2, std::nan(""), 1, 0, -1, 0},
      {"as wide as a cell", 2, 50, 1, 0, 0, 3},
      {"60 m on a 50 m mesh", 2, 60, 1, 0, -1, 0},
      {"refused by the engine", 2, 2, 3, -1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordPlaneCalls(sim);
    PlaneLog().tunnelResult = c.engine;
    Kelo::latlon_line_t line;
    for (int k = 0; k < c.points; ++k) line.push_back(At(0.5 + k, 0.5 + 2 * k));
    EXPECT_EQ(sim.AddTunnel(line, c.width, c.height, 4), c.result);
    ASSERT_EQ(PlaneLog().calls.size(), c.calls);
    if (c.calls == 3) {
      // Only the first and the last points take part.
      const PlanePoint p0 = sim.Proj().ToXY(line.front()), p1 = sim.Proj().ToXY(line.back());
      EXPECT_EQ(PlaneLog().calls[0], "AddBCondTunnel " + Num(p0.x) + " " + Num(p0.y) + " " + Num(p1.x) + " " +
                                         Num(p1.y) + " " + Num(float(c.width)) + " " + Num(float(c.height)));
      EXPECT_EQ(PlaneLog().calls[1], "SetBCondTunnelEquationMode 0 4");
      EXPECT_EQ(PlaneLog().calls[2], "SetBCondTunnelEquationMode 1 4");
    }
  }
}

TEST_F(PlaneOperationsTest, AddWallsKeepsTheHeights) {
  CVelLatLonValuesLine one = {{At(1, 1), 5, 0}};
  EXPECT_EQ(sim.AddWalls(one), 1);
  EXPECT_EQ(sim.AddWalls({}), 0);
  EXPECT_TRUE(PlaneLog().calls.empty());

  CVelLatLonValuesLine line = {{At(1, 1), 5, 7}, {At(3, 1), 6, 7}};
  EXPECT_EQ(sim.AddWalls(line), 0);
  const PlanePoint a = sim.Proj().ToXY(line[0].pos), b = sim.Proj().ToXY(line[1].pos);
  EXPECT_EQ(PlaneLog().calls, (Calls{"AddBCondWall 2", " vertex " + Num(a.x) + " " + Num(a.y) + " 5",
                                     " vertex " + Num(b.x) + " " + Num(b.y) + " 6"}));
}

TEST_F(PlaneOperationsTest, DrawCellOutlineDrawsEdgesOfOneCellOnly) {
  struct Case {
    VelCellList cells;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{}, {}},
      {{{2, 3}}, {"2 3 3 3", "2 4 3 4", "2 3 2 4", "3 3 3 4"}},
      // Horizontal edges first, each kind in (column, row) order.
      {{{2, 3}, {3, 3}}, {"2 3 3 3", "2 4 3 4", "3 3 4 3", "3 4 4 4", "2 3 2 4", "4 3 4 4"}},
      {{{0, 0}, {0, 1}}, {"0 0 1 0", "0 2 1 2", "0 0 0 1", "0 1 0 2", "1 0 1 1", "1 1 1 2"}},
      // A cell listed twice counts as not there.
      {{{5, 5}, {5, 5}}, {}},
      // Far apart (a box far larger than the cells).
      {{{0, 0}, {-4000, 9000}}, {"-4000 9000 -3999 9000", "-4000 9001 -3999 9001", "0 0 1 0", "0 1 1 1",
                                 "-4000 9000 -4000 9001", "-3999 9000 -3999 9001", "0 0 0 1", "1 0 1 1"}},
  };
  const auto drawn = [&](const VelCellList& cells) {
    sim.recorder.ClearSelected(true, true);
    sim.DrawCellOutline(cells, sim.AreaColor());
    std::vector<std::string> got;
    for (const VelDrawLine& l : Lines()) {
      got.push_back(CellLine(l));
      EXPECT_EQ(l.color, (VelColor{0, 0, 128, 128}));
    }
    return got;
  };
  for (const Case& c : cases) EXPECT_EQ(drawn(c.cells), c.lines);

  // A ring with a notch and cells given twice or three times, alone and with
  // a far cell: edges counted in ordered maps.
  VelCellList ring;
  for (int32_t i = -20; i < 60; ++i)
    for (int32_t j = 10; j < 70; ++j)
      if (!(i > 0 && i < 40 && j > 30 && j < 50) && !(i == 59 && j > 40)) ring.push_back({i, j});
  ring.insert(ring.end(), {{3, 12}, {4, 12}, {4, 12}});
  for (const bool far : {false, true}) {
    VelCellList cells = ring;
    if (far) cells.push_back({3000, -2000});
    std::map<VelCell, int> horizontal, vertical;
    for (const VelCell& c : cells) {
      ++horizontal[{c.i, c.j}], ++horizontal[{c.i, c.j + 1}];
      ++vertical[{c.i, c.j}], ++vertical[{c.i + 1, c.j}];
    }
    const auto line = [](int32_t i, int32_t j, int32_t k, int32_t l) {
      return std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) + " " + std::to_string(l);
    };
    std::vector<std::string> expected;
    for (const auto& [e, n] : horizontal)
      if (n % 2) expected.push_back(line(e.i, e.j, e.i + 1, e.j));
    for (const auto& [e, n] : vertical)
      if (n % 2) expected.push_back(line(e.i, e.j, e.i, e.j + 1));
    EXPECT_EQ(drawn(cells), expected) << (far ? "with a far cell" : "alone");
  }
}

TEST_F(PlaneOperationsTest, SetGroundLevelsSetsAndOutlines) {
  sim.SetGroundLevels({{1, 2, 10.25}, {2, 2, 11.5}});
  EXPECT_EQ(PlaneLog().calls, (Calls{"SetGroundLevel 1 2 10.25", "SetGroundLevel 2 2 11.5"}));
  ASSERT_EQ(Lines().size(), 6u);
  for (const VelDrawLine& l : Lines()) EXPECT_EQ(l.color, (VelColor{0, 128, 0, 128}));
}

TEST_F(PlaneOperationsTest, RainGaugesLinkTheHandlersThatCoverThem) {
  WestRain west(TestOrigin().lon + 0.001), far(TestOrigin().lon - 1);
  sim.AddPrecipHandler(&far);
  sim.AddPrecipHandler(&west);
  sim.AddRainGauge(nullptr, {TestOrigin().lat, TestOrigin().lon + 0.01});  // east of both: not linked
  EXPECT_TRUE(sim.rainGauges.empty());
  sim.AddRainGauge(nullptr, {TestOrigin().lat, TestOrigin().lon});
  ASSERT_EQ(sim.rainGauges.size(), 1u);
  EXPECT_EQ(sim.rainGauges[0].pairs, (std::vector<std::pair<IVelPrecipHandler*, int32_t>>{{&west, 0}}));
  EXPECT_EQ(sim.rainGauges[0].current, -1);
  sim.UpdateRainGauges();
  EXPECT_EQ(sim.rainGauges[0].current, 0);
}

TEST(SeriesHelpers, ArraysAndPairs) {
  struct Case {
    CVelPairTable rows;
    bool pad;
    std::vector<float> keys, values;
  };
  const Case cases[] = {
      {{{0, 1}, {0, 2}, {10, 3}}, false, {0, 10}, {1, 3}},
      {{}, false, {0}, {0}},
      {{}, true, {0, 1}, {0, 0}},
      {{{5, 2}}, false, {5}, {2}},
      {{{5, 2}}, true, {5, 6}, {2, 2}},
      {{{5, 2}, {5, 3}}, true, {5, 6}, {2, 2}},
      {{{0, 1}, {10, 3}}, true, {0, 10}, {1, 3}},
  };
  for (const Case& c : cases) {
    std::vector<float> keys = {99}, values = {99};
    EXPECT_EQ(MakeSeriesArrays(c.rows, keys, values, c.pad), c.keys.size());
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(values, c.values);
  }

  CVelPairTable out = {{9, 9}};
  MakeSeriesPairs({}, out);
  EXPECT_EQ(out, (CVelPairTable{{0, 0}, {1, 0}}));
  MakeSeriesPairs({{0, 1}, {3600, 2}, {7200, 0}}, out);
  EXPECT_EQ(out, (CVelPairTable{{0, 1}, {3600, 2}, {7200, 0}, {7201, 0}}));
  MakeSeriesPairs({{0, 1}, {0, 2}}, out);
  EXPECT_EQ(out, (CVelPairTable{{0, 1}, {0, 2}}));
}

// Ground of the fixed-water-level tests: a layer over cells (0..19, 0..19)
// with the cells of the map's '.' without ground (-99999) and '#' ground
// at 5 m; the map's first text is the top row.
class FixedWaterLevelTest : public PlaneOperationsTest {
 protected:
  void Ground(const std::vector<std::string>& map, int32_t i0, int32_t j0) {
    VelGridLayerRef layer = FlatLayer(0, 0, 20, 20, 5);
    for (size_t r = 0; r < map.size(); ++r)
      for (size_t c = 0; c < map[r].size(); ++c)
        if (map[r][c] == '.')
          layer->grid.values[size_t((j0 + int32_t(map.size() - 1 - r)) * 20 + i0 + int32_t(c))] = -99999;
    sim.planeLayers[kLayerGroundLevel].push_back(layer);
  }
  // The rectangle of cells [i0, i1] x [j0, j1] as a lat/lon polygon.
  Kelo::latlon_line_t Area(double i0, double j0, double i1, double j1) const {
    return Line({{i0 + 0.1, j0 + 0.1}, {i1 + 0.9, j0 + 0.1}, {i1 + 0.9, j1 + 0.9}, {i0 + 0.1, j1 + 0.9}});
  }
  std::vector<std::string> Modes() const {
    std::vector<std::string> out;
    for (const std::string& c : PlaneLog().calls)
      if (c.rfind("AddBCondFixedWaterLevel", 0) == 0) out.push_back(c.substr(24));
    return out;
  }
  size_t Count(const char* prefix) const {
    size_t n = 0;
    for (const std::string& c : PlaneLog().calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(FixedWaterLevelTest, AllGroundAddsNoBoundaryButClosesTheOutline) {
  std::vector<int32_t> indexes;
  EXPECT_TRUE(sim.AddFixedWaterLevelLine(Area(2, 2, 4, 3), false, false, true, -1000, indexes, nullptr));
  EXPECT_TRUE(indexes.empty());
  // A 3 x 2 area: 2 + 2 + 3 + 3 outline faces.
  EXPECT_EQ(Count("ActivateCellU"), 4u);
  EXPECT_EQ(Count("ActivateCellV"), 6u);
  EXPECT_EQ(Lines().size(), 10u);
  EXPECT_EQ(Count("AddBCondFixedWaterLevel"), 0u);

  RecordPlaneCalls(sim);
  EXPECT_TRUE(sim.AddFixedWaterLevelLine(Area(2, 2, 4, 3), false, false, false, -1000, indexes, nullptr));
  EXPECT_TRUE(PlaneLog().calls.empty());
  // Fewer than three points: nothing, still true.
  EXPECT_TRUE(sim.AddFixedWaterLevelLine(Line({{1, 1}, {3, 3}}), false, false, true, -1000, indexes, nullptr));
  EXPECT_TRUE(PlaneLog().calls.empty());
}

TEST_F(FixedWaterLevelTest, ModesBySide) {
  // Columns 2 to 5, rows 5 (top) to 2; the whole map is the area. (3, 3)
  // has ground to its left, below and above, (4, 3) to its right and below,
  // (4, 4) to its left, right and above.
  Ground({"####",
          "##.#",
          "#..#",
          "####"},
         2, 2);
  std::vector<int32_t> indexes;
  std::vector<VelCell> cells;
  ASSERT_TRUE(sim.AddFixedWaterLevelLine(Area(2, 2, 5, 5), false, false, false, -1000, indexes, &cells));
  // Row by row from the lowest; ground cells to the right of or above a
  // boundary cell get the mode of the face between them.
  EXPECT_EQ(Modes(), (std::vector<std::string>{"3 3 -1000 7 0", "4 3 -1000 5 0", "5 3 -1000 2 0", "3 4 -1000 4 0",
                                               "4 4 -1000 3 0", "5 4 -1000 2 0", "4 5 -1000 4 0"}));
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(cells, (std::vector<VelCell>{{3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}, {5, 4}, {4, 5}}));
  // Every face of the boundary cells borders ground or another boundary cell.
  EXPECT_EQ(Count("Activate"), 0u);
  ASSERT_EQ(Lines().size(), 18u);  // three filled rectangles
  EXPECT_EQ(Lines()[0].color, (VelColor{0, 0, 128, 128}));

  // Without a cells-out list only the boundary cells, each with mode 1.
  RecordPlaneCalls(sim);
  indexes.clear();
  ASSERT_TRUE(sim.AddFixedWaterLevelLine(Area(2, 2, 5, 5), false, false, false, -1000, indexes, nullptr));
  EXPECT_EQ(Modes(), (std::vector<std::string>{"3 3 -1000 1 0", "4 3 -1000 1 0", "4 4 -1000 1 0"}));
}

TEST_F(FixedWaterLevelTest, FacesTowardsOtherCellsAreClosed) {
  Ground({"..#",
          "###"},
         2, 2);
  std::vector<int32_t> indexes;
  ASSERT_TRUE(sim.AddFixedWaterLevelLine(Area(2, 2, 4, 3), false, false, false, 2.5f, indexes, nullptr));
  // (2, 3) and (3, 3) keep the face between them open; the faces towards the
  // cells outside the area above and to the left are closed.
  EXPECT_EQ(PlaneLog().calls, (Calls{"AddBCondFixedWaterLevel 2 3 2.5 1 0", "ActivateCellV 2 4 0",
                                     "ActivateCellU 2 3 0", "AddBCondFixedWaterLevel 3 3 2.5 1 0",
                                     "ActivateCellV 3 4 0"}));
  std::vector<std::string> faces;
  for (size_t k = 0; k < Lines().size(); ++k)
    if (Lines()[k].color == sim.FaceColor()) faces.push_back(CellLine(Lines()[k]));
  EXPECT_EQ(faces, (std::vector<std::string>{"2 4 3 4", "2 3 2 4", "3 4 4 4"}));
}

// DEM ground: the values of a cell map, -99999 elsewhere; the finer DEM
// answers fine where it has a value.
struct CellDem : FakeGroundSources {
  const CVelSimulation* sim = nullptr;
  std::map<VelCell, double> coarse, fine;
  std::set<VelCell> noTile, waterCells;

  VelCell CellOf(const Kelo::latlon& p) const {
    const PlanePoint xy = sim->Proj().ToXY(p);
    return {int32_t(std::floor(xy.x / sim->dx)), int32_t(std::floor(xy.y / sim->dy))};
  }
  bool DemNearest(const Kelo::latlon& p, int32_t, int32_t, double& value, bool* water) const override {
    const VelCell c = CellOf(p);
    if (noTile.count(c)) return false;
    const auto it = coarse.find(c);
    value = it == coarse.end() ? -99999 : it->second;
    if (water) *water = waterCells.count(c) > 0;
    return true;
  }
  bool DemInterpolated(const Kelo::latlon& p, int32_t category, int32_t, double& value) const override {
    EXPECT_EQ(category, 0);
    const auto it = fine.find(CellOf(p));
    value = it == fine.end() ? -99999 : it->second;
    return true;
  }
};

TEST_F(FixedWaterLevelTest, DemClassesAndCompleteLand) {
  CellDem dem;
  dem.sim = &sim;
  // Row 2 of columns 2 to 4: ground, no ground, no ground; the middle one has
  // ground in the finer DEM; (2, 3) is inland water, (4, 3) has no tile.
  dem.coarse = {{{2, 2}, 4.0}, {{2, 3}, 3.0}, {{3, 3}, 3.0}};
  dem.fine = {{{3, 2}, 1.0}};
  dem.waterCells = {{2, 3}};
  dem.noTile = {{4, 3}};
  CVelSimulation local(&dem, 1, TestOrigin(), nullptr, nullptr, nullptr);
  RecordPlaneCalls(local);
  local.meshPitch = {50, 14, 1};
  std::vector<int32_t> indexes;
  std::vector<VelCell> cells;
  auto run = [&](bool complete, bool inlandAsLand) {
    RecordPlaneCalls(local);
    cells.clear();
    EXPECT_TRUE(local.AddFixedWaterLevelLine(
        [&] {
          Kelo::latlon_line_t l;
          for (auto [x, y] : {std::pair{2.1, 2.1}, {4.9, 2.1}, {4.9, 3.9}, {2.1, 3.9}})
            l.push_back(local.Proj().ToLatLon({x * local.dx, y * local.dy}));
          return l;
        }(),
        complete, inlandAsLand, false, 0, indexes, &cells));
    return cells;
  };
  // Without complete land: (3, 2) (ground left and above) and (2, 3) (water,
  // ground right and below) are boundary cells, (3, 3) carries the faces
  // towards both; (4, 2) borders no ground, and (4, 3) has no terrain.
  EXPECT_EQ(run(false, false), (std::vector<VelCell>{{3, 2}, {2, 3}, {3, 3}}));
  // Inland water as land: (2, 3) is ground.
  EXPECT_EQ(run(false, true), (std::vector<VelCell>{{3, 2}, {3, 3}}));
  // Complete land: the finer DEM gives (3, 2) ground, so (4, 2) becomes a
  // boundary cell whose own lower-column face borders it (mode 1 + 2).
  EXPECT_EQ(run(true, true), (std::vector<VelCell>{{4, 2}}));
  EXPECT_EQ(PlaneLog().calls[0], "AddBCondFixedWaterLevel 4 2 0 3 0");
}

TEST_F(PlaneOperationsTest, LineCellElevations) {
  CellDem dem;
  CVelSimulation local(&dem, 1, TestOrigin(), nullptr, nullptr, nullptr);
  dem.sim = &local;
  // Cells (0..5, 1): a value, -99999, 100000, no tile, water, a layer cell.
  dem.coarse = {{{0, 1}, 7.5}, {{1, 1}, -99999}, {{2, 1}, 100000}, {{4, 1}, 3}};
  dem.noTile = {{3, 1}};
  dem.waterCells = {{4, 1}};
  local.planeLayers[kLayerGroundLevel].push_back(FlatLayer(5, 1, 6, 2, 1250, 100));
  auto line = [&](std::initializer_list<std::pair<double, double>> pts) {
    Kelo::latlon_line_t l;
    for (auto [x, y] : pts) l.push_back(local.Proj().ToLatLon({x * local.dx, y * local.dy}));
    return l;
  };
  // Out and back: cells crossed twice come once.
  const Kelo::latlon_line_t l = line({{0.5, 1.5}, {5.5, 1.5}, {0.6, 1.6}});
  struct Case {
    bool excludeWaters, excludeInlandWaters;
    std::vector<VelCellElevation> cells;
  };
  const Case cases[] = {
      {false, false, {{0, 1, 7.5}, {1, 1, 0}, {4, 1, 3}, {5, 1, 12.5}}},
      {true, false, {{0, 1, 7.5}, {4, 1, 3}, {5, 1, 12.5}}},
      {false, true, {{0, 1, 7.5}, {1, 1, 0}, {5, 1, 12.5}}},
  };
  for (const Case& c : cases) {
    local.excludeWaters = c.excludeWaters;
    local.excludeInlandWaters = c.excludeInlandWaters;
    std::vector<VelCellElevation> out = {{9, 9, 9}};
    local.GetLineCellElevations(l, out);
    std::vector<VelCellElevation> want = {{9, 9, 9}};
    want.insert(want.end(), c.cells.begin(), c.cells.end());
    EXPECT_EQ(out, want);
  }
  std::vector<VelCellElevation> none;
  local.GetLineCellElevations(line({{0.5, 1.5}}), none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace plane_operations_test

}  // namespace calc_test
