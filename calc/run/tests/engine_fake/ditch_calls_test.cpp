// The ditch and falling-river adapters against the recording stand-in for
// the engine: the ditch's grid points, sections, inlet and downstream end,
// terminal plane units, drain points, digest and records; the falling
// river's cover of the plane cells and the values it lays over them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "calc/conditions/ditch.h"
#include "calc/run/rivers/sim_ditch.h"
#include "calc/run/rivers/sim_falling_river.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/tests/engine_fake/recording_river.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/foundation/md5.h"

namespace ditch_calls_test {

using river_fixture::At;
using river_fixture::MakeContext;
using river_fixture::Shape;

namespace {

std::vector<std::string> CallsOf(const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& call : RecordingEngine::Get().calls)
    if (call.compare(0, name.size() + 1, name + "(") == 0)
      out.push_back(call.substr(name.size() + 1, call.size() - name.size() - 2));
  return out;
}

// The second argument of each call (the S of a section or grid point).
std::vector<double> SecondArgs(const std::string& name) {
  std::vector<double> out;
  for (const std::string& args : CallsOf(name)) out.push_back(std::stod(args.substr(args.find(',') + 1)));
  return out;
}

class AdapterCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sim) sim->ctrl = nullptr;
    sim.reset();
    RecordingEngine::Reset();
    RecordingEngine::ResetRivers();
    sim = MakeContext();
    sim->ctrl = reinterpret_cast<Flowcore::CCtrl*>(&ctrlMarker);
    sim->plane = reinterpret_cast<FcPlaneHandle*>(&planeMarker);
    sim->dx = sim->dy = 10;
    sim->terrainDx = sim->terrainDy = 20;
    ditch = std::make_unique<CVelDitch>(nullptr);
    ditch->m_riverId.value = 20;
    ditch->m_roughness.value = 0.015;
    ditch->m_width.value = 2;
    ditch->m_height.value = 1;
    ditch->m_diameter.value = 0.6;
    ditch->m_maxTransverseInterval.value = 100;
    // Northwards from its downstream end; 250 m then 99 m.
    ditch->m_line.value = {Kelo::latlonalt(At(*sim, 0, 0), 5), Kelo::latlonalt(At(*sim, 0, 250), 6),
                           Kelo::latlonalt(At(*sim, 0, 349), 7)};
  }
  // The ditch's adapter after CreateRiver, or null when it failed.
  CVelSimDitch* Build() {
    auto adapter = std::make_unique<CVelSimDitch>(*ditch);
    if (!adapter->CreateRiver(*sim)) return nullptr;
    CVelSimDitch* raw = adapter.get();
    sim->rivers.adapters.push_back(std::move(adapter));
    return raw;
  }
  bool Connect(CVelBaseSimRiver& river) {
    CTerrainFactory factory;
    std::set<std::pair<int32_t, int32_t>> claimed;
    RiverConnectContext context{*sim, factory, claimed};
    return river.Connect(context);
  }

  std::unique_ptr<CVelSimulation> sim;
  std::unique_ptr<CVelDitch> ditch;
  char ctrlMarker = 0, planeMarker = 0;
};

TEST_F(AdapterCalls, DitchSectionsAndEndsByShapeAndBoundary) {
  struct Case {
    const char* name;
    int32_t shape;
    bool close;
    CVelPairTable toe;
    size_t sections;
    const char* downstream;  // the call at the last cell, "" for none
  };
  const Case cases[] = {
      {"rectangle, closed end", 0, true, {}, 5, "FcRiver_AddBCondClose"},
      {"pipe, toe levels", 1, false, {{0, 1.5f}, {60, 2}}, 5, "FcRiver_AddBCondEstuary"},
      {"rectangle, open end", 0, false, {}, 5, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    ditch->m_shapeType.value = c.shape;
    ditch->m_closeDownstreamToe.value = c.close;
    ditch->m_downstreamToeWaterLevel.value = c.toe;
    ASSERT_TRUE(Build()) << c.name;
    EXPECT_EQ(CallsOf("FcRiver_SetRiverId"), (std::vector<std::string>{"r1,-1"})) << c.name;
    // Grid points only at the line's own points, at minus their distance.
    const std::vector<double> grid = SecondArgs("FcRiver_AddLg");
    ASSERT_EQ(grid.size(), 3u) << c.name;
    EXPECT_EQ(grid[0], 0.0);
    EXPECT_NEAR(grid[1], -250.0, 0.5) << c.name;
    EXPECT_NEAR(grid[2], -349.0, 0.5) << c.name;
    // The 250 m segment gets points at a third and two thirds, the 99 m one
    // none; sections run from the last point to the first.
    const std::vector<double> s = SecondArgs(c.shape ? "FcRiver_AddTrCircle" : "FcRiver_AddTr");
    ASSERT_EQ(s.size(), c.sections) << c.name;
    const double expected[] = {-349, -250, -166.67, -83.33, 0};
    for (size_t k = 0; k < s.size(); ++k) EXPECT_NEAR(s[k], expected[k], 0.5) << c.name << " section " << k;
    EXPECT_TRUE(CallsOf(c.shape ? "FcRiver_AddTr" : "FcRiver_AddTrCircle").empty()) << c.name;
    EXPECT_EQ(CallsOf("FcRiver_AddBCondInletQTs"), (std::vector<std::string>{"r1,0,[0 0 1 0],2"})) << c.name;
    for (const char* end : {"FcRiver_AddBCondClose", "FcRiver_AddBCondEstuary", "FcRiver_AddBCondSemiperU"})
      EXPECT_EQ(CallsOf(end).size(), std::string(end) == c.downstream ? 1u : 0u) << c.name << " " << end;
    EXPECT_EQ(CallsOf("FcRiver_Configurate").size(), 1u);
  }
  // The sections' own values: the rectangle below each point's elevation,
  // the pipe on it.
  SetUp();
  ASSERT_TRUE(Build());
  EXPECT_NE(CallsOf("FcRiver_AddTr").front().find(",0.0149999997,[-1 7 -1 6 1 6 1 7],8,0.100000001"),
            std::string::npos)
      << CallsOf("FcRiver_AddTr").front();
  SetUp();
  ditch->m_shapeType.value = 1;
  ASSERT_TRUE(Build());
  EXPECT_NE(CallsOf("FcRiver_AddTrCircle").back().find(",0.0149999997,5,0.600000024"), std::string::npos)
      << CallsOf("FcRiver_AddTrCircle").back();
  EXPECT_EQ(CallsOf("FcRiver_AddBCondEstuary").size(), 0u);
}

TEST_F(AdapterCalls, DitchRefusesShortLinesAndMismatchedCells) {
  ditch->m_line.value.resize(1);
  EXPECT_FALSE(Build());
  EXPECT_TRUE(CallsOf("FcRiver_Create").empty());
  SetUp();
  RecordingEngine::Rivers().extraCells = 1;
  EXPECT_FALSE(Build());
  EXPECT_TRUE(CallsOf("FcRiver_Configurate").empty());
  // Two equal points in a row: a section of zero length, nothing not finite.
  SetUp();
  ditch->m_line.value.insert(ditch->m_line.value.begin() + 1, ditch->m_line.value[1]);
  CVelSimDitch* d = Build();
  ASSERT_TRUE(d);
  for (double s : SecondArgs("FcRiver_AddTr")) EXPECT_TRUE(std::isfinite(s));
  EXPECT_EQ(d->Points().size(), 6u);
}

TEST_F(AdapterCalls, DitchTerminalUnitsAndSideExchange) {
  struct Case {
    const char* name;
    CVelPairTable inflow;
    bool close;
    int32_t shape;
    std::vector<std::string> ends;  // "1" upstream (the river's first cell), "0" downstream
    bool lateral;
  };
  const Case cases[] = {
      {"no inflow, closed", {}, true, 0, {"1", "0"}, true},
      {"dry inflow, open", {{0, 0}, {60, 0}}, false, 0, {"1"}, true},
      {"fed, closed pipe", {{0, 0}, {60, 0.5f}}, true, 1, {"0"}, false},
      {"fed, open", {{0, 2}}, false, 0, {}, true},
  };
  for (const Case& c : cases) {
    SetUp();
    ditch->m_inflow.value = c.inflow;
    ditch->m_closeDownstreamToe.value = c.close;
    ditch->m_shapeType.value = c.shape;
    CVelSimDitch* d = Build();
    ASSERT_TRUE(d) << c.name;
    ASSERT_TRUE(Connect(*d)) << c.name;
    const std::vector<std::string> units = CallsOf("FcPRConn_SetEnableTerminalUnit");
    ASSERT_EQ(units.size(), c.ends.size()) << c.name;
    for (size_t k = 0; k < units.size(); ++k) {
      // The unit opens into the cell beyond the end: north of the upstream
      // end, south of the downstream end, in the end's column.
      const bool upstream = c.ends[k] == "1";
      const PlanePoint e = sim->Proj().ToXY(upstream ? d->Points().back() : d->Points().front());
      const int32_t b = int32_t(std::floor(e.x / 10)), row = int32_t(std::floor(e.y / 10)) + (upstream ? 1 : -1);
      EXPECT_EQ(units[k].substr(0, units[k].rfind(',')),
                "pr," + c.ends[k] + "," + std::to_string(b) + "," + std::to_string(row))
          << c.name;
    }
    const std::vector<std::string> sides = CallsOf("FcPRConn_SetEnableLateralUnits");
    const std::vector<std::string> off{"pr,0,0", "pr,1,0"};
    EXPECT_EQ(sides, c.lateral ? std::vector<std::string>() : off) << c.name;
    // The width is switched on with the connection, then off for the ditch.
    EXPECT_EQ(CallsOf("FcPRConn_SetEnableRiverWidth"), (std::vector<std::string>{"pr1,1", "pr1,0"})) << c.name;
    // Each unit is drawn as its cell and its face.
    EXPECT_EQ(sim->recorder.StepBuffer().lines.size(), 5 * units.size()) << c.name;
  }
}

TEST_F(AdapterCalls, DitchDrainPointsOnlyForARectangleUnderDelineation) {
  struct Case {
    int32_t shape;
    bool delineation, enabled, expected;
  };
  for (const Case& c : {Case{0, true, true, true}, Case{1, true, true, false}, Case{0, false, true, false},
                        Case{0, true, false, false}}) {
    SetUp();
    ditch->m_shapeType.value = c.shape;
    ditch->m_enableConnectionToDrain.value = c.enabled;
    sim->usesWatershedDelineation = c.delineation;
    CVelSimDitch* d = Build();
    ASSERT_TRUE(d);
    EXPECT_EQ(!d->DrainPoints().empty(), c.expected) << c.shape << c.delineation << c.enabled;
    double last = -1;
    for (const DrainPoint& p : d->DrainPoints()) {
      EXPECT_EQ(p.drainId, -1);
      EXPECT_EQ(p.catchmentUnit, -1);
      EXPECT_GE(p.distance, last);
      EXPECT_LE(p.distance, 350.5);
      last = p.distance;
      // Terrain cell centres (cells of 20).
      EXPECT_NEAR(std::fmod(std::fabs(p.x), 20.0), 10.0, 1e-6);
      EXPECT_NEAR(std::fmod(std::fabs(p.y), 20.0), 10.0, 1e-6);
    }
    // 349 m northwards over cells of 20 m: about one point per cell.
    if (c.expected) {
      EXPECT_GE(d->DrainPoints().size(), 17u);
    }
  }
}

TEST_F(AdapterCalls, DitchDigestCoversItsSectionAndElevations) {
  const auto digest = [&](uint64_t& bytes) {
    CVelSimDitch* d = Build();
    EXPECT_TRUE(d);
    Kelo::MD5_CTX md5;
    Kelo::MD5Init(&md5);
    bytes = d->HashSetup(md5);
    unsigned char out[16];
    Kelo::MD5Final(out, &md5);
    return std::string(reinterpret_cast<char*>(out), 16);
  };
  uint64_t bytes = 0;
  const std::string rectangle = digest(bytes);
  EXPECT_EQ(bytes, 4 + 24 * 5 + 24 + 8 * 5);
  SetUp();
  ditch->m_shapeType.value = 1;
  const std::string pipe = digest(bytes);
  EXPECT_EQ(bytes, 4 + 24 * 5 + 16 + 8 * 5);
  SetUp();
  ditch->m_line.value[2].alt = 7.5;
  EXPECT_NE(digest(bytes), rectangle);
  EXPECT_NE(pipe, rectangle);
}

TEST_F(AdapterCalls, DitchRecordsCarryTheConditionsId) {
  calc_test::ScratchFolder scratch;
  const std::string base = scratch.path("ditch");
  ditch->m_shapeType.value = 0;
  CVelSimDitch* d = Build();
  ASSERT_TRUE(d);
  {
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Kelo::pathname(calc_test::W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
    ASSERT_TRUE(d->WriteGeometry(*sim, writer));
    VelRiverOutputCounts counts;
    d->CountOutputs(counts);
    EXPECT_EQ(counts.riverSteps, 1);
    const int64_t at = writer.BeginBlock();
    VelLog::BlockHeader header;
    header.riverSteps = 1;
    ASSERT_TRUE(writer.WriteBlockHeader(header));
    ASSERT_TRUE(d->WriteStep(writer));
    EXPECT_EQ(writer.BeginBlock() - at, 80 + 12 + 17 * 5);
    ASSERT_TRUE(writer.EndBlock(at));
    ASSERT_TRUE(writer.Close());
  }
  const calc_test::OracleResult o = calc_test::RunLogSetOracle(base);
  ASSERT_EQ(o.status, 0);
  // Kind 4 only: the fake's connection has no units.
  ASSERT_EQ(o["records.size"], "1");
  EXPECT_EQ(o["records.0.kind"], "4");
  EXPECT_EQ(o["records.0.riverId"], "20");
  ASSERT_EQ(o["records.0.rows.size"], "5");
  // Row i: the engine's S of cell i beside point count - 1 - i.
  EXPECT_NEAR(std::stod(o["records.0.rows.0.s"]), -349, 0.5);
  EXPECT_EQ(o["records.0.rows.0.z"], "7.0");
  EXPECT_EQ(std::stod(o["records.0.rows.4.s"]), 0.0);
  EXPECT_EQ(o["records.0.rows.4.z"], "5.0");
  EXPECT_NEAR(std::stod(o["records.0.rows.4.lat"]), ditch->m_line.value[0].lat, 1e-15);
  EXPECT_EQ(o["records.0.rows.2.shape"], "0");
  EXPECT_EQ(o["records.0.rows.2.a"], "2.0");
  EXPECT_EQ(o["records.0.rows.2.b"], "1.0");
}

TEST_F(AdapterCalls, FallingRiverCoversTheCellsBetweenItsSectionsAndShowsItsLevels) {
  CVelFallingRiver river(nullptr);
  Shape(*sim, river, 200, {0, 100, 200});
  river.m_maxTransverseInterval.value = 1000;
  river.m_riverId.value = 7;
  ASSERT_TRUE(CVelSimFallingRiver::Create(*sim, river));
  ASSERT_EQ(sim->rivers.adapters.size(), 1u);
  auto* adapter = dynamic_cast<CVelSimFallingRiver*>(sim->rivers.adapters[0].get());
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->Values().depth.size(), 3u);

  // The run was stopped: the cover ends the connection.
  sim->running = false;
  EXPECT_FALSE(Connect(*adapter));
  sim->planeOutput.Overlays().clear();
  sim->running = true;
  ASSERT_TRUE(Connect(*adapter));
  // 80 m by 200 m over cells of 10: the cells whose centre lies inside,
  // pairs 0 and 1 (counted from the upstream end).
  std::set<std::pair<int32_t, int32_t>> cells;
  std::set<int32_t> pairs;
  for (auto& [key, unit] : sim->planeOutput.Overlays()) {
    for (const VelOverlayCell& c : unit.cells) {
      cells.insert({unit.i0 + c.cell % 32, unit.j0 + c.cell / 32});
      pairs.insert(c.k);
      EXPECT_EQ(c.source, &adapter->Values());
    }
    unit.ground.fill(2.0f);
  }
  EXPECT_EQ(pairs, (std::set<int32_t>{0, 1}));
  EXPECT_GE(cells.size(), 8u * 20u);
  EXPECT_LE(cells.size(), 9u * 21u);

  // Each step takes the engine's values (the fake's: depth 0.5, level 10.5)
  // before the overlay is composed.
  VelRiverOutputCounts counts;
  adapter->CountOutputs(counts);
  EXPECT_EQ(counts.riverSteps, 1);
  EXPECT_EQ(adapter->Values().level, (std::vector<float>{10.5f, 10.5f, 10.5f}));
  sim->planeOutput.MarkCoverage();
  EXPECT_EQ(sim->planeOutput.ComposeOverlay(nullptr), int32_t(sim->planeOutput.Overlays().size()));
  for (const auto& [key, unit] : sim->planeOutput.Overlays())
    for (const VelOverlayCell& c : unit.cells) EXPECT_NEAR(unit.depth[c.cell], 8.5f, 1e-5);
}

TEST_F(AdapterCalls, FallingRiverOfOneSectionIsNotBuilt) {
  CVelFallingRiver river(nullptr);
  Shape(*sim, river, 200, {0});
  EXPECT_FALSE(CVelSimFallingRiver::Create(*sim, river));
  EXPECT_TRUE(sim->rivers.adapters.empty());
}

}  // namespace

}  // namespace ditch_calls_test
