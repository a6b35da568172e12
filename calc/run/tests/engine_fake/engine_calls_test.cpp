// The calls the simulation context makes into the engine while it creates
// the controller and plane and sets up the channel network, and the records
// it writes of a channel network, all against the recording stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/messages.h"
#include "calc/run/tests/engine_fake/recording_engine.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

// Declared at global scope on purpose: inside calc_test it would name a different function.
RECORDING_ENGINE_API ChannelNet::CChannelNetSim* RecordingEngineNetwork();

namespace calc_test {

namespace engine_calls_test {
namespace {

using Calls = std::vector<std::string>;

// The recorder is reset after the base fixture is ready, so each test starts with an empty call
// log and without the failures an earlier test asked for.
class EngineCallsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RecordingEngine::Reset();
  }
  // Empties the log as it reads it, so successive expectations cover separate stretches of calls.
  Calls Take() {
    Calls calls = RecordingEngine::Get().calls;
    RecordingEngine::Get().calls.clear();
    return calls;
  }
};

TEST_F(EngineCallsTest, CreateEngineWithDefaults) {
  {
    // The inner block ends the simulation's life before the last expectation, which then sees the
    // destructor's call alone.
    CVelSimulation sim;
    CVelCalcSettings settings;
    settings.meshSize = 25;
    sim.ApplyOptions(VelProjectOptions{}, settings, false);
    ASSERT_TRUE(sim.CreateEngine());
    // Comparing the whole list checks the order and also that nothing extra is called: without a
    // stop time, for instance, that setter is absent. The step range is given as largest, then
    // smallest.
    const Calls expected = {
        "FcCtrl_SetPrintLogCallback(set)",
        "FcCtrl_Create()",
        "FcCtrl_SetDrawHandlers(11 slots)",
        "FcPlane_Create()",
        "FcPlane_SetDxy(25,25)",
        "FcPlane_SetDtRange(1,1e-06)",
        "FcPlane_SetDepthValidMin(0.001,0)",  // no planeDepthValidMin: switch off
        "FcPlane_Configurate()",
        "FcPlane_SetCallbackUserData(set)",
        "FcPlane_SetCallbackGetGroundData(set)",
      "FcPlane_SetCallbackGetGroundDataAhead(set)",
        "FcPlane_SetEquationMode(2)",
        "FcPlane_SetCoefDragBuilding(0.383)",
        "FcPlane_SetSpeedMax(3.40282e+38)",  // no speedMax: the largest float
        "FcPlane_SetEnableIndependentGammaXY(1)",
        "FcPlane_SetCflMinStepsToZero(-3.40282e+38)",
        "FcRiver_SetCflMinStepsToZero(0,-3.40282e+38)",
    };
    EXPECT_EQ(Take(), expected);
  }
  EXPECT_EQ(Take(), Calls{"FcCtrl_Destroy(ctrl)"});
}

TEST_F(EngineCallsTest, CreateEngineWithProjectValues) {
  CVelSimulation sim;
  VelProjectOptions project;
  project.planeDepthValidMin = 0.002f;
  project.stopCalcEqMotTime = 30.0f;
  project.speedMax = 10.0f;
  project.equationMode = 6;
  project.calcBuildingSweptAwayIndex = true;
  project.logBuildingSweptAwayIndex = true;
  project.allowNegativeWaterDepth = false;
  CVelCalcSettings settings;
  // A fixed step becomes both ends of the range, for the plane and for the rivers, and is reported
  // in the log. The value 0.25 is exact in binary, so the comparisons need no tolerance.
  settings.timestep = 0.25f;
  sim.ApplyOptions(project, settings, false);
  ASSERT_TRUE(sim.CreateEngine());
  const Calls expected = {
      "FcCtrl_SetPrintLogCallback(set)",
      "FcCtrl_Create()",
      "FcCtrl_SetDrawHandlers(11 slots)",
      "FcPlane_Create()",
      "FcPlane_SetDxy(50,50)",
      "FcPlane_SetDtRange(0.25,0.25)",
      "FcPlane_SetDepthValidMin(0.002,1)",
      "FcPlane_Configurate()",
      "FcPlane_SetCallbackUserData(set)",
      "FcPlane_SetCallbackGetGroundData(set)",
      "FcPlane_SetCallbackGetGroundDataAhead(set)",
      "FcPlane_SetEquationMode(6)",
      "FcPlane_SetTimeOfStopCallingCalcEqMotAnyMore(30)",
      "FcPlane_SetCoefDragBuilding(0.383)",
      "FcPlane_SetSpeedMax(10)",
      "FcPlane_SetEnableIndependentGammaXY(1)",
      "FcPlane_SetEnableBuildingSweptAwayIndex(1)",
      "FcPlane_SetLogBuildingSweptAwayIndex(1)",
      "FcPlane_SetCflMinStepsToZero(100)",
      "FcRiver_SetCflMinStepsToZero(0,100)",
  };
  EXPECT_EQ(Take(), expected);
  EXPECT_NE(Log().find(N(VelMessageText(VelMsg::usingTimestep, u"0.25"))), std::string::npos);
  EXPECT_EQ(sim.riverDtMin, 0.25f);
  EXPECT_EQ(sim.riverDtMax, 0.25f);
}

TEST_F(EngineCallsTest, DepthValidMinCarriesItsSwitchInItsSign) {
  struct Row {
    const char* edge;
    std::optional<float> attribute;
    const char* call;
  };
  // The size of the attribute is the depth and its sign is the switch: -0.002 passes 0.002 with 0.
  // An absent value falls back to 0.001, also with 0.
  const Row rows[] = {
      {"absent", std::nullopt, "FcPlane_SetDepthValidMin(0.001,0)"},
      {"positive", 0.002f, "FcPlane_SetDepthValidMin(0.002,1)"},
      {"negative: the switch stays off", -0.002f, "FcPlane_SetDepthValidMin(0.002,0)"},
  };
  for (const Row& row : rows) {
    CVelSimulation sim;
    VelProjectOptions project;
    project.planeDepthValidMin = row.attribute;
    sim.ApplyOptions(project, CVelCalcSettings{}, false);
    ASSERT_TRUE(sim.CreateEngine());
    // From the second row on, this also holds the previous simulation's destroy call, so the
    // expected call is searched for instead of comparing the full list.
    const Calls calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), row.call), calls.end()) << row.edge;
  }
}

TEST_F(EngineCallsTest, CreateEngineStopsWithoutControllerOrPlane) {
  // The print callback is set before the controller exists, so it is recorded even when creation
  // fails.
  RecordingEngine::Get().failCtrl = true;
  {
    CVelSimulation sim;
    EXPECT_FALSE(sim.CreateEngine());
    EXPECT_EQ(Take(), (Calls{"FcCtrl_SetPrintLogCallback(set)", "FcCtrl_Create()"}));
  }
  // The destructor calls destroy even when there is no controller, and passes null.
  EXPECT_EQ(Take(), Calls{"FcCtrl_Destroy(null)"});
  // Must be cleared, or creation would stop at the controller again and never reach the plane.
  RecordingEngine::Get().failCtrl = false;
  RecordingEngine::Get().failPlane = true;
  CVelSimulation sim;
  EXPECT_FALSE(sim.CreateEngine());
  // Nothing may follow the failed creation, since every later plane call needs the handle.
  EXPECT_EQ(Take().back(), "FcPlane_Create()");
}

TEST_F(EngineCallsTest, CreateChannelNetwork) {
  CVelSimulation sim;
  ASSERT_TRUE(sim.CreateEngine());
  // Drops the calls that created the engine, leaving only those of the network.
  Take();
  sim.channelNet = RecordingEngineNetwork();
  ASSERT_TRUE(sim.CreateChannelNetwork(false));
  EXPECT_EQ(Take(), (Calls{
                        "FcChannelNetSim_SetCallbackGetPrecip(set)",
                        "FcChannelNetSim_SetCallbackIsUpdatedPrecip(set)",
                        "FcChannelNetSim_SetCallbackUserData(set)",
                        "FcChannelNetSim_SetDtRange(64,1e-06)",
                        "FcChannelNetSim_SetEquationMode(1)",
                        "FcChannelNetSim_Configurate()",
                        "FcChannelNetSim_Register(ctrl)",
                    }));

  // The three-layer model, with parameters by distance for two drains of a
  // delineating river and none for a drain nearer than every limit.
  const std::vector<VelThreeLayerRow> rows = {
      {0.1, 1, 0.2, 0.3, 0.4, 0},
      {0.5, 2, 0.6, 0.7, 0.8, 1000},
  };
  sim.useThreeLayerModel = true;
  // A drain takes the last row whose limit, the final value, does not exceed its distance: 500
  // takes the first row and 1000 already the second. Drain 5 at -1 lies below both limits and
  // drain 6 is not delineating, so neither gets a call.
  sim.delineationDrains = {{3, 7, 500, true, &rows}, {4, 7, 1000, true, &rows}, {5, 7, -1, true, &rows},
                           {6, 8, 2000, false, &rows}};
  // With true the network ends in a reconfigure instead of a configure, but is still registered
  // with the controller.
  ASSERT_TRUE(sim.CreateChannelNetwork(true));
  // The values for the entire network come before those of single drains. A row's fields are
  // passed in another order: fifth, first, third, fourth, second, so 0.1, 1, 0.2, 0.3, 0.4 becomes
  // 0.4, 0.1, 0.2, 0.3, 1.
  EXPECT_EQ(Take(), (Calls{
                        "FcChannelNetSim_SetCallbackGetPrecip(set)",
                        "FcChannelNetSim_SetCallbackIsUpdatedPrecip(set)",
                        "FcChannelNetSim_SetCallbackUserData(set)",
                        "FcChannelNetSim_SetDtRange(64,1e-06)",
                        "FcChannelNetSim_SetEquationMode(2)",
                        "FcChannelNetSim_SetEntireChannelParametersTachikawa2004(0.1,0.037,0.081,0.065,6)",
                        "FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(3,3,0.4,0.1,0.2,0.3,1)",
                        "FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(4,4,0.8,0.5,0.6,0.7,2)",
                        "FcChannelNetSim_Reconfigurate(set)",
                        "FcChannelNetSim_Register(ctrl)",
                    }));
}

// Channel and catchment records, read back by the independent reader.
TEST_F(EngineCallsTest, ChannelNetworkAndCatchmentRecords) {
  // The last two values of a channel or catchment say where it flows: -1 at the end makes the
  // number before it a drain, 0 makes it a channel. So {11, -1} is drain 11 and {0, 0} is channel
  // 0.
  auto& net = RecordingEngine::Get();
  // Channel 0 leaves the network at drain 11; 1 flows into 0; 2 and 3 flow
  // into each other (a loop: no drain); 4 is missing in the engine.
  net.channels = {
      {{1, 2}, {3, 4}, {0.5f, 0.25f}, 9, 8, 11, -1},
      {{5}, {6}, {1.5f}, 1, 2, 0, 0},
      {{}, {}, {}, 0, 0, 3, 0},
      {{7}, {7}, {2.0f}, 0, 0, 2, 0},
      {{}, {}, {}, 0, 0, 0, 0},
  };
  net.missingChannels = {4};
  net.catchments = {
      {{10, 11}, {20, 21}, {12, 13}, {22, 23}, 1, 0},  // through channel 1 to drain 11
      {{30}, {40}, {31}, {41}, 2, 0},                  // into the loop
      {{50}, {60}, {51}, {61}, 12, -1},                // straight to drain 12 (no river)
  };
  const std::string base = scratch.path("net");
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
  CVelSimulation sim(nullptr, 0, Kelo::latlon(), nullptr, &writer, nullptr);
  sim.channelNet = RecordingEngineNetwork();
  // Links drain 11 to river 77. Drain 12 has no entry, so the catchment that flows there gets
  // river -1.
  sim.delineationDrains = {{11, 77, 0, true, nullptr}};
  ASSERT_TRUE(sim.WriteChannelNetwork());
  ASSERT_TRUE(sim.WriteCatchments());
  std::vector<uint8_t> depths;
  // Fills a buffer and adds no record, which is why the reader finds two records below.
  ASSERT_TRUE(sim.WriteChannelDepths(depths));
  ASSERT_TRUE(writer.Close());

  // Builds the bytes by shifting, low byte first, so the expected data does not depend on the
  // machine's byte order.
  auto i32 = [](std::initializer_list<int32_t> v) {
    std::vector<uint8_t> b;
    for (int32_t x : v)
      for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(x) >> (8 * k)));
    return b;
  };
  auto hex = [](const std::vector<uint8_t>& b) {
    std::string s;
    char t[3];
    for (uint8_t x : b) {
      snprintf(t, sizeof t, "%02x", x);
      s += t;
    }
    return s;
  };
  const OracleResult o = RunLogSetOracle(base);
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["records.size"], "2");
  EXPECT_EQ(o["records.0.kind"], "6");
  // Each channel holds its cell count plus one, the i values with the end's i, then the j values
  // with the end's j: 3, then 1 2 9, then 3 4 8. The missing channel keeps its place as one point
  // at -1, so later indices would not shift.
  EXPECT_EQ(o["records.0.payload"], hex(i32({3, 1, 2, 9, 3, 4, 8,  //
                                             2, 5, 1, 6, 2,        //
                                             1, 0, 0,              //
                                             2, 7, 0, 7, 0,        //
                                             1, -1, -1})));
  EXPECT_EQ(o["records.1.kind"], "5");
  // Each cell has five values: its own i and j, those it flows to, and the river id. The first
  // catchment goes through channels 1 and 0 to drain 11, hence 77. The loop between channels 2 and
  // 3 must end the search with -1.
  EXPECT_EQ(o["records.1.payload"], hex(i32({10, 20, 12, 22, 77, 11, 21, 13, 23, 77,  //
                                             30, 40, 31, 41, -1,                      //
                                             50, 60, 51, 61, -1})));
  // Depths: count + 1, the depths, the last again.
  std::vector<uint8_t> expected = i32({3});
  auto f32 = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int k = 0; k < 4; ++k) expected.push_back(uint8_t(u >> (8 * k)));
  };
  // Channel 0 has two depths but three points in its geometry, so 0.25 is repeated for the end
  // point.
  f32(0.5f), f32(0.25f), f32(0.25f);
  for (int32_t x : {2}) (void)x, expected.insert(expected.end(), {2, 0, 0, 0});
  f32(1.5f), f32(1.5f);
  // Channel 2 has no cells, so its single end point gets depth 0.
  expected.insert(expected.end(), {1, 0, 0, 0});
  f32(0);
  expected.insert(expected.end(), {2, 0, 0, 0});
  f32(2.0f), f32(2.0f);
  // The missing channel looks like an empty one here; only the geometry record marks it with -1.
  expected.insert(expected.end(), {1, 0, 0, 0});
  f32(0);
  EXPECT_EQ(hex(depths), hex(expected));
}

}  // namespace
}  // namespace engine_calls_test

}  // namespace calc_test
