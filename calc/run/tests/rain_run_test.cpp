// Rain on the plane from a run's start to its end: the water the log set
// shows equals the rain that fell, block by block, also on cells west and
// south of the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "calc/run/tests/calc_fixture.h"

using namespace calc_test;

namespace {

TEST_F(CalcRunTest, RainOnThePlaneEqualsTheWaterOnIt) {
  settings.calcTime = 600;
  settings.logInterval = 120;
  // A bumpy synthetic DEM that covers every cell the water may reach.
  ground.dem = [](const Kelo::latlon& p) { return 20 + 3 * std::sin(p.lat * 4e4) * std::cos(p.lon * 3e4); };
  constexpr float kMmPerHour = 36;  // 1e-5 m/s
  constexpr int kCells = 20 * 20;
  // The dry-depth clip takes thin films off the plane: off here.
  project->m_planeDepthValidMin.has = false;
  ScriptedCondition* rain = Add("rain");
  rain->traceInputs = false;
  rain->onApply = [](CVelSimulation& sim, double) {
    for (int32_t j = -10; j < 10; ++j)
      for (int32_t i = -10; i < 10; ++i) FcPlane_SetPrecip(sim.plane, i, j, kMmPerHour);
  };
  ASSERT_TRUE(Run()) << Log();

  const OracleResult o = RunLogSetOracle(Base(), false, "units");
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["blocks.size"], "6");
  for (int n = 0; n < 6; ++n) {
    const std::string block = "blocks." + std::to_string(n);
    const double seconds = (std::stoll(o[block + ".simTime"]) - kStart) / 1000.0;
    const double rainDepth = 1e-5 * kCells * seconds;  // per cell area
    EXPECT_NEAR(std::stod(o[block + ".depthSum"]), rainDepth, 2e-5 * rainDepth + 1e-9) << block;
    if (n == 0) continue;
    // The rain falls on four units about the origin; their records say so.
    std::set<std::string> firsts;
    const int units = std::stoi(o[block + ".units.size"]);
    EXPECT_EQ(units, std::stoi(o[block + ".wetUnits"])) << block;
    for (int k = 0; k < units; ++k) {
      const std::string unit = block + ".units." + std::to_string(k);
      firsts.insert(o[unit + ".i0"] + "," + o[unit + ".j0"]);
    }
    for (const char* first : {"-30,-30", "0,-30", "-30,0", "0,0"}) EXPECT_TRUE(firsts.count(first)) << block << first;
  }
}

}  // namespace
