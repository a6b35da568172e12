// What the river adapters' Connect asks of the engine, against the recording
// stand-in: the confluence into the receiving river's nearest cell, the
// diversion with intake from a main river, the plane-river connection and
// the drains of the channel-network terrain with what they add to the
// terrain cache key; the unit record and the step's exchanges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calc/conditions/tests/river_fixtures.h"
#include "calc/run/rivers/sim_base_river.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/tests/engine_fake/recording_river.h"
#include "calc/run/tests/engine_fake/recording_structures.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace river_connect_calls_test {

using river_fixture::MakeContext;
using river_fixture::Shape;
using river_fixture::TestRiver;

namespace {

std::vector<std::string> Matching(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& call : RecordingEngine::Get().calls)
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  return out;
}

// Collects the bytes fed to the terrain cache key.
struct ByteSink : CCacheUpdater {
  std::vector<uint8_t> bytes;
  void Write(const void* data, uint64_t n) override {
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
  }
};

class ConnectCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sim) sim->ctrl = nullptr;
    sim.reset();
    RecordingEngine::Reset();
    RecordingEngine::ResetRivers();
    sim = MakeContext();
    sim->ctrl = static_cast<Flowcore::CCtrl*>(RecordingEngine::NamedHandle("ctrl"));
    sim->plane = static_cast<FcPlaneHandle*>(RecordingEngine::NamedHandle("plane"));
  }
  // Shapes a river of two sections 500 m apart (one cell each) and builds it.
  TestRiver* Build(CVelRiver& river) {
    Shape(*sim, river, 1000, {0, 500});
    river.m_maxTransverseInterval.value = 1000;
    auto adapter = std::make_unique<TestRiver>(river);
    EXPECT_TRUE(adapter->CreateRiver(*sim));
    TestRiver* raw = adapter.get();
    sim->rivers.adapters.push_back(std::move(adapter));
    return raw;
  }
  bool ConnectAll() {
    RecordingEngine::Get().calls.clear();
    CTerrainFactory factory;
    const bool ok = VelConnectRivers(*sim, factory);
    factory.terrain = nullptr;
    return ok;
  }

  calc_test::ScratchFolder folder;
  std::unique_ptr<CVelSimulation> sim;
};

TEST_F(ConnectCalls, ConfluenceJoinsTheEndToTheNearestCellOfABuiltReceivingRiver) {
  auto project = river_test::LoadProject(
      "<rivers><river name=\"main\" riverId=\"2\"/>"
      "<river name=\"tributary\" riverId=\"1\" upperRiverId=\"2\" upperRiverDistance=\"250\"/>"
      "<river name=\"unknown\" riverId=\"3\" upperRiverId=\"9\"/>"
      "<river name=\"unbuilt\" riverId=\"5\"/>"
      "<river name=\"orphan\" riverId=\"4\" upperRiverId=\"5\"/></rivers>");
  sim->useMainRiverWaterLevelWithHq = true;
  Build(*river_test::Find<CVelRiver>(*project, "main"));             // r1: cells S -500, 0
  Build(*river_test::Find<CVelRiver>(*project, "tributary"));        // r2
  // A link that reaches a built river gets no boundary of its own.
  EXPECT_TRUE(Matching("FcRiver_AddBCondSemiperU(r2").empty());
  Build(*river_test::Find<CVelRiver>(*project, "unknown"));          // r3: no such river, an ordinary end
  EXPECT_EQ(Matching("FcRiver_AddBCondSemiperU(r3").size(), 1u);
  Build(*river_test::Find<CVelRiver>(*project, "orphan"));  // r4: its receiving river was not built
  EXPECT_TRUE(Matching("FcRiver_AddBCondSemiperU(r4").empty());
  ASSERT_TRUE(ConnectAll());
  // S = -250 lies halfway: the later cell (S = 0) takes it.
  EXPECT_EQ(RecordingEngine::Get().calls,
            (std::vector<std::string>{"FcRRConn_Create(ctrl)", "FcRRConn_SetSims(rrconn0,r1,r2)",
                                      "FcRRConn_Connect(rrconn0,1)",
                                      "FcRRConn_SetUseMainRiverWaterLevelWithHq(rrconn0,1)",
                                      "FcRRConn_Configurate(rrconn0)"}));
}

TEST_F(ConnectCalls, DiversionWithIntakeFromTheMainRiver) {
  struct Case {
    CVelPairTable ratio;
    bool hasLimit;
    double limit;
    bool left;
    std::vector<std::string> intake;
  };
  const Case cases[] = {
      // A repeated discharge keeps its first row; ratios in percent become fractions.
      {{{0, 0}, {10, 50}, {10, 60}, {20, 80}},
       true,
       5,
       false,
       {"FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(in1,[0 10 20],[0 0.5 0.800000012],3)",
        "FcBldgZeroIntake_SetUpperLimitDischarge(in1,5)"}},
      // One row is extended a unit later; a negative limit sets none.
      {{{5, 30}}, true, -1, true,
       {"FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(in1,[5 6],[0.300000012 0.300000012],2)"}},
      // No rows read as (0, 0); no limit set.
      {{}, false, 0, false, {"FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(in1,[0 1],[0 0],2)"}},
  };
  for (const Case& c : cases) {
    SetUp();
    auto project = river_test::LoadProject(
        "<rivers><river name=\"main\" riverId=\"2\"/>"
        "<river name=\"branch\" riverId=\"1\" mainstreamRiverId=\"2\" mainstreamRiverDistance=\"250\"/></rivers>");
    CVelRiver* branch = river_test::Find<CVelRiver>(*project, "branch");
    branch->m_distributaryRatio.value = c.ratio;
    if (c.hasLimit) branch->m_distributaryLimit.Set(c.limit);
    branch->m_mainstreamRiverIsLeft.value = c.left;
    sim->useDrainageWaterLevelWithHq = true;
    Build(*river_test::Find<CVelRiver>(*project, "main"));
    Build(*branch);
    ASSERT_TRUE(ConnectAll());
    // From the cell before the one nearest to S = -250 to the diversion's
    // width (the last section's banks, 40 m) downstream; right side unless left.
    std::vector<std::string> expected{
        "FcRRConn_Create(ctrl)", "FcRRConn_SetSims(rrconn0,r1,r2)",
        std::string("FcRRConn_ConnectAsDiversionWithIntake(rrconn0,-500,-250,-210,") + (c.left ? "0" : "1") + ",in1)"};
    expected.insert(expected.end(), c.intake.begin(), c.intake.end());
    expected.push_back("FcRRConn_SetUseMainRiverWaterLevelWithHq(rrconn0,1)");
    expected.push_back("FcRRConn_Configurate(rrconn0)");
    EXPECT_EQ(RecordingEngine::Get().calls, expected);
  }
}

TEST_F(ConnectCalls, PlaneRiverConnectionAndWhenItStartsDisabled) {
  struct Case {
    bool enabled, keep, oneway, initialState;
    std::string enable;  // empty: no connection
  };
  const Case cases[] = {
      {false, true, false, false, ""},
      {true, true, true, false, "1"},
      {true, false, true, false, "0"},   // a one-way river not kept enabled
      {true, false, false, false, "1"},
      {true, true, false, true, "0"},    // computing the initial state
  };
  for (const Case& c : cases) {
    SetUp();
    sim->enablePRConn = c.enabled;
    sim->saveRiverState = c.initialState;
    sim->riverConnectionMode = 2;
    sim->sideOverFlowCoefThetaMode = 1;
    CVelFallingRiver river(nullptr);
    river.m_onewayRtoP.value = c.oneway;
    river.m_prConnExpressionOfRiverLine.value = 3;
    TestRiver* adapter = Build(river);
    RecordingEngine::Get().calls.clear();
    ASSERT_TRUE(adapter->CreatePlaneConnection(*sim, c.keep));
    if (c.enable.empty()) {
      EXPECT_TRUE(RecordingEngine::Get().calls.empty());
      EXPECT_EQ(adapter->PlaneConnection(), nullptr);
      continue;
    }
    const std::string oneway = c.oneway ? "1" : "0";
    EXPECT_EQ(RecordingEngine::Get().calls,
              (std::vector<std::string>{"FcPRConn_Create(pr1)", "FcPRConn_SetSims(pr1,r1,plane)",
                                        "FcPRConn_SetOnewayRToP(pr1," + oneway + ")",
                                        "FcPRConn_SetEnableRiverWidth(pr1,1)", "FcPRConn_SetLinkUpdateInterval(pr1,0)",
                                        "FcPRConn_SetRiverConnectionMode(pr1,2)",
                                        "FcPRConn_SetSideOverFlowCoefThetaMode(pr1,1)",
                                        "FcPRConn_SetExpressionOfRiverLine(pr1,3)", "FcPRConn_Configurate(pr1)",
                                        "FcPRConn_SetEnable(pr1," + c.enable + ")"}));
  }
}

TEST_F(ConnectCalls, UnitRecordCountsAndExchangesFollowTheConnection) {
  const std::string base = folder.path("units");
  CVelFallingRiver river(nullptr);
  river.m_riverId.value = 6;
  TestRiver* adapter = Build(river);
  VelLog::RunDescriptor run;
  run.meshSize = 50;
  {
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Kelo::pathname(Kelo::from_utf8(base)), run, VelLog::kResultSet));
    // Without a connection: nothing counted, no record, no exchange.
    VelRiverOutputCounts counts;
    adapter->CountOutputs(counts);
    EXPECT_EQ(counts.prConnUnits, 0);
    EXPECT_EQ(counts.riverSteps, 1);
    ASSERT_TRUE(adapter->WriteGeometry(*sim, writer));
    // A connection of three units, then one without units.
    adapter->CreatePlaneConnection(*sim, true);
    RecordingEngine::Rivers().prUnits = 3;
    counts = {};
    adapter->CountOutputs(counts);
    EXPECT_EQ(counts.prConnUnits, 3);
    ASSERT_TRUE(adapter->WriteGeometry(*sim, writer));
    const int64_t at = writer.BeginBlock();
    VelLog::BlockHeader header;
    header.riverSteps = 1;
    header.prConnUnits = 3;
    ASSERT_TRUE(writer.WriteBlockHeader(header));
    ASSERT_TRUE(adapter->WriteStep(writer));
    ASSERT_TRUE(adapter->WritePlaneExchangeStep(writer));
    ASSERT_TRUE(writer.EndBlock(at));
    RecordingEngine::Rivers().prUnits = 0;
    ASSERT_TRUE(adapter->WriteGeometry(*sim, writer));
    ASSERT_TRUE(writer.Close());
  }
  const calc_test::OracleResult set = calc_test::RunLogSetOracle(base, false, "rivers");
  ASSERT_EQ(set.status, 0);
  // Kinds 1, 12 twice and 1, 12, 9 once: the record of units only with units.
  ASSERT_EQ(set["records.size"], "7");
  EXPECT_EQ(set["records.4.kind"], "9");
  EXPECT_EQ(set["records.4.riverId"], "6");
  EXPECT_EQ(set["records.4.rows.size"], "3");
  EXPECT_EQ(set["records.4.rows.2.riverCell"], "2");
  EXPECT_EQ(set["records.4.rows.2.right"], "0");
  EXPECT_EQ(set["records.4.rows.2.planeJ"], "22");
  EXPECT_EQ(set["records.6.kind"], "12");
  // The step of the river's two cells (the fake's state), then the three
  // units' exchanges.
  EXPECT_EQ(set["blocks.0.rivers.0.riverId"], "6");
  EXPECT_EQ(set["blocks.0.rivers.0.velocity.1"], "1.25");
  EXPECT_EQ(set["blocks.0.rivers.0.depthCode.0"], "3");
  const std::string data = calc_test::ReadFile(base + ".fsxdat");
  float exchange[3];
  ASSERT_GE(data.size(), 12u);
  std::memcpy(exchange, data.data() + data.size() - 12, 12);
  EXPECT_EQ(exchange[0], 0.5f);
  EXPECT_EQ(exchange[2], 1.5f);
}

TEST_F(ConnectCalls, DrainsMakeTheTerrainOnceAndKeyTheCache) {
  struct Case {
    double dx, dy;
    bool conditional, delineationOnly;
    std::string anisotropy, maxCells;  // empty: no drains registered
  };
  const Case cases[] = {
      {50, 50, false, false, "0,1", "25"},
      {10, 200, false, true, "1,10", "32"},  // dy / dx 20 clamps to 10
      {100, 5, false, false, "1,0.1", "125"},
      {50, 50, true, false, "", ""},  // delineation off for conditional inflow
  };
  for (const Case& c : cases) {
    SetUp();
    sim->terrainDx = c.dx;
    sim->terrainDy = c.dy;
    CVelDiffusionalRiver first(nullptr), second(nullptr);
    first.m_conditionalInflow.value = second.m_conditionalInflow.value = c.conditional;
    first.m_watershedDelineationOnly.value = c.delineationOnly;
    TestRiver a(first), b(second);
    a.DrainPoints() = {{-1, 0, 25, 75, -1}, {-1, 10, 75, 75, -1}};
    b.DrainPoints() = {{-1, 0, 125, 25, -1}};
    CTerrainFactory factory;
    a.RegisterDrains(*sim, factory);
    b.RegisterDrains(*sim, factory);
    ByteSink sink;
    a.HashWatershedInputs(sink);
    if (c.anisotropy.empty()) {
      EXPECT_TRUE(RecordingEngine::Get().calls.empty());
      EXPECT_TRUE(sink.bytes.empty());
      EXPECT_EQ(a.DrainPoints()[0].drainId, -1);
      continue;
    }
    const std::string build = c.delineationOnly ? "0" : "1";
    EXPECT_EQ(RecordingEngine::Get().calls,
              (std::vector<std::string>{
                  "FcChannelNetTerrain_Create(terrain1)",
                  "FcChannelNetTerrain_SetResol(terrain1," + std::to_string(int(c.dx)) + ")",
                  "FcChannelNetTerrain_EnableAnisotropicCell(terrain1," + c.anisotropy + ")",
                  "FcChannelNetTerrain_SetAnimationMode(terrain1,2)",
                  "FcChannelNetTerrain_SetMaxCatchmentCellNum(terrain1," + c.maxCells + ")",
                  "FcChannelNetTerrain_SetWatershedGlevError(terrain1,300)",
                  "FcChannelNetTerrain_SetDefaultEbot(terrain1,0.699999988)",
                  "FcChannelNetTerrain_SetDefaultEffPrecipRate(terrain1,1)",
                  "FcChannelNetTerrain_SetCallbackUserData(terrain1,set)",
                  "FcChannelNetTerrain_SetCallbackGetGroundData(terrain1,set)",
                  "FcChannelNetTerrain_SetTruncateByDrainGlev(terrain1,0)",
                  "FcChannelNetSim_SetDrain(terrain1,25,75," + build + ")",
                  "FcChannelNetSim_SetDrain(terrain1,75,75," + build + ")",
                  "FcChannelNetSim_SetDrain(terrain1,125,25,1)"}));
    EXPECT_EQ(a.DrainPoints()[1].drainId, 1);
    EXPECT_EQ(b.DrainPoints()[0].drainId, 2);
    // One flag byte, then x and y of every drain point.
    ASSERT_EQ(sink.bytes.size(), 33u);
    EXPECT_EQ(sink.bytes[0], c.delineationOnly ? 1 : 0);
    double x1;
    std::memcpy(&x1, sink.bytes.data() + 17, 8);
    EXPECT_EQ(x1, 75.0);
    factory.terrain = nullptr;  // the stand-in's handle
  }
}

}  // namespace

}  // namespace river_connect_calls_test
