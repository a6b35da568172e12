// Rain on the plane from a run's start to its end: the water the log set
// shows equals the rain that fell, block by block, also on cells west and
// south of the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

#include "calc/run/tests/calc_fixture.h"

namespace rain_run_test {

using namespace calc_test;

namespace {

// The value after `label` in the run's closing summary lines.
std::string SummaryField(const std::string& log, const std::string& pattern) {
  std::smatch m;
  const std::regex re("Summary: [^\\n]*?" + pattern);
  if (!std::regex_search(log, m, re) || m.size() < 2) return "";
  return m[1];
}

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
      for (int32_t i = -10; i < 10; ++i) sim.SetCellPrecip(i, j, kMmPerHour);
  };
  ASSERT_TRUE(Run()) << Log();

  // The closing summary: the plane holds the rain that fell, and its
  // deepest cell lies under the rain with at least the mean depth.
  const std::string log = Log();
  // Cells of 1.5" of latitude by 2.25" of longitude about 35 N (GRS80).
  constexpr double kCellDy = 46.2252, kCellDx = 57.0551;
  const double rainVolume = 1e-5 * kCells * 600 * kCellDx * kCellDy;
  const std::string plane = SummaryField(log, "plane ([0-9.]+),");
  ASSERT_FALSE(plane.empty()) << log;
  EXPECT_NEAR(std::stod(plane), rainVolume, 1e-4 * rainVolume);
  const std::string depth = SummaryField(log, "largest plane depth ([0-9.]+) m at ");
  ASSERT_FALSE(depth.empty()) << log;
  EXPECT_GE(std::stod(depth), 0.999 * 1e-5 * 600);
  EXPECT_LE(std::stod(depth), 1e-5 * 600 * kCells);
  const int i = std::stoi(SummaryField(log, "\\(cell (-?[0-9]+), -?[0-9]+\\)"));
  const int j = std::stoi(SummaryField(log, "\\(cell -?[0-9]+, (-?[0-9]+)\\)"));
  EXPECT_TRUE(i >= -10 && i < 10 && j >= -10 && j < 10) << i << "," << j;
  // The position is the cell's centre on that grid (longitude from 0).
  const double lat = std::stod(SummaryField(log, "largest plane depth [0-9.]+ m at (-?[0-9.]+), "));
  const double lon = std::stod(SummaryField(log, "largest plane depth [0-9.]+ m at -?[0-9.]+, (-?[0-9.]+) "));
  // The rain only grows the depths: the run's largest is the end's, at the end.
  EXPECT_EQ(SummaryField(log, "deepest plane water during the run ([0-9.]+) m at 600 s"), depth) << log;
  EXPECT_NEAR(lat, 35.0 + (j + 0.5) * 1.5 / 3600, 2e-6);
  EXPECT_NEAR(lon, (i + 0.5) * 2.25 / 3600, 2e-6);
  // The run counted that rain, and nothing is missing from the balance.
  const std::string counted = SummaryField(log, "rain ([0-9.]+),");
  ASSERT_FALSE(counted.empty()) << log;
  EXPECT_NEAR(std::stod(counted), rainVolume, 1e-4 * rainVolume);
  EXPECT_LT(std::fabs(std::stod(SummaryField(log, "balance error (-?[0-9.]+)"))), 1e-4 * rainVolume) << log;
  EXPECT_EQ(SummaryField(log, "(\\d+) output steps"), "6");
  EXPECT_NE(SummaryField(log, "result set (.*run\\.fsxidx)"), "");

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

TEST_F(CalcRunTest, RainOnCellsThePlaneClosedIsNotCountedAsWaterIn) {
  // The plane closes cells of its own (a river's bed, cells all but covered
  // by buildings) after their ground data called them valid: rain set there
  // never enters the model, so the balance leaves it out and says so.
  settings.calcTime = 300;
  settings.logInterval = 150;
  ground.dem = [](const Kelo::latlon&) { return 20.0; };
  project->m_planeDepthValidMin.has = false;
  ScriptedCondition* rain = Add("rain");
  rain->traceInputs = false;
  rain->onApply = [](CVelSimulation& sim, double) {
    for (int32_t j = 0; j < 10; ++j)
      for (int32_t i = 0; i < 10; ++i) {
        if (i >= 4 && i < 7 && j >= 4 && j < 7) {
          // Closed with its four faces, as the plane closes a river's bed.
          FcPlane_ActivateCell(sim.plane, i, j, 0);
          FcPlane_ActivateCellU(sim.plane, i, j, 0);
          FcPlane_ActivateCellU(sim.plane, i + 1, j, 0);
          FcPlane_ActivateCellV(sim.plane, i, j, 0);
          FcPlane_ActivateCellV(sim.plane, i, j + 1, 0);
        }
        sim.SetCellPrecip(i, j, 36);
      }
  };
  ASSERT_TRUE(Run()) << Log();
  const std::string log = Log();
  constexpr double kCellDy = 46.2252, kCellDx = 57.0551;
  const double cellRain = 1e-5 * 300 * kCellDx * kCellDy;
  const double openRain = (100 - 9) * cellRain;
  EXPECT_NEAR(std::stod(SummaryField(log, "rain ([0-9.]+),")), 100 * cellRain, 1e-4 * openRain) << log;
  EXPECT_NEAR(std::stod(SummaryField(log, "([0-9.]+) m3 of the rain fell on plane cells the plane closed")),
              9 * cellRain, 0.06)
      << log;
  EXPECT_NEAR(std::stod(SummaryField(log, "plane ([0-9.]+),")), openRain, 1e-4 * openRain) << log;
  EXPECT_LT(std::fabs(std::stod(SummaryField(log, "balance error (-?[0-9.]+)"))), 1e-4 * openRain) << log;
}

// A column of water set on a flat plane as the run starts spreads: the
// summary's deepest water of the run is that of the first output step after
// it, 2 minutes in, over the column; the largest depth at the end is lower,
// and it is what a script that reads the first "largest plane depth" finds.
TEST_F(CalcRunTest, TheLargestDepthOfTheRunIsSaidWithWhereAndWhen) {
  settings.calcTime = 600;
  settings.logInterval = 120;
  ground.dem = [](const Kelo::latlon&) { return 20.0; };
  ScriptedCondition* column = Add("column");
  column->onAppear = [](CVelSimulation& sim) {
    for (int32_t j = 4; j < 6; ++j)
      for (int32_t i = 4; i < 6; ++i) FcPlane_SetDepth(sim.plane, i, j, i == 5 && j == 4 ? 2.5f : 2.0f);
  };
  ASSERT_TRUE(Run()) << Log();
  const std::string log = Log();
  const std::string peak = SummaryField(log, "deepest plane water during the run ([0-9.]+) m");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(log, first, std::regex("Summary: largest plane depth (\\S+)"))) << log;
  const std::string end = first[1];
  ASSERT_TRUE(std::regex_match(end, std::regex("[0-9.]+"))) << "the first depth line is not the end's\n" << log;
  ASSERT_FALSE(peak.empty()) << log;
  EXPECT_GT(std::stod(peak), 1.5 * std::stod(end)) << log;
  EXPECT_EQ(SummaryField(log, "deepest plane water during the run [0-9.]+ m at ([0-9]+) s"), "120") << log;
  const std::string cell = "deepest plane water during the run [^\\n]*\\(cell ";
  const int i = std::stoi(SummaryField(log, cell + "(-?[0-9]+), -?[0-9]+\\)"));
  const int j = std::stoi(SummaryField(log, cell + "-?[0-9]+, (-?[0-9]+)\\)"));
  EXPECT_TRUE(i >= 4 && i < 6 && j >= 4 && j < 6) << log;
}

}  // namespace

namespace {

TEST_F(CalcRunTest, ADryRunEndsWithItsSummaryAfterTheLastMessage) {
  // The program's settings hand folders over with backslashes.
  std::string folder = scratch.path("logs/");
  for (char& c : folder)
    if (c == '/') c = '\\';
  settings.simLogFolder = Kelo::pathname(W(folder));
  Add("nothing");
  ASSERT_TRUE(Run()) << Log();
  const std::string log = Log();
  const size_t summary = log.find("Summary: wall time");
  ASSERT_NE(summary, std::string::npos) << log;
  // The summary closes the log.
  const size_t lastLine = log.rfind('\n', log.size() - 2);
  EXPECT_NE(log.find("Summary: river state", lastLine), std::string::npos) << log;
  EXPECT_EQ(SummaryField(log, "simulated time ([0-9]+) s"), "120");
  EXPECT_EQ(SummaryField(log, "(\\d+) output steps"), "3");
  EXPECT_GE(std::stoi(SummaryField(log, "(\\d+) loop steps")), 2) << log;
  EXPECT_EQ(SummaryField(log, "plane ([0-9.]+),"), "0.0");
  EXPECT_EQ(SummaryField(log, "largest plane depth (0 m \\(the plane is dry\\))"), "0 m (the plane is dry)");
  EXPECT_EQ(log.find("deepest plane water"), std::string::npos) << log;
  EXPECT_EQ(SummaryField(log, "terrain cache (\\S+)"), "none");
  EXPECT_EQ(SummaryField(log, "river state (\\S+)"), "none");
  EXPECT_NE(SummaryField(log, "application log (\\S+test\\.log)"), "");
  // Paths are shown as they are on disk, without the run's backslashes.
  EXPECT_EQ(SummaryField(log, "result set (\\S+)").find('\\'), std::string::npos) << log;
  EXPECT_EQ(SummaryField(log, "application log (\\S+)").find('\\'), std::string::npos) << log;
}

}  // namespace

}  // namespace rain_run_test
