// The Olinda example of examples/olinda: its DEM dataset serves the heights
// of its tile files through the dataset manager, hydrorun runs it, and runs
// again in the same folders and on one core write the same results.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/tile_grid.h"

using namespace calc_test;

namespace {

// The height of sample (column, row) of a tile file, or no data.
double TileSample(const std::string& bytes, int column, int row) {
  uint16_t rows = 0, columns = 0, scale = 0;
  int32_t offset = 0;
  std::memcpy(&rows, bytes.data() + 4, 2);
  std::memcpy(&columns, bytes.data() + 6, 2);
  std::memcpy(&scale, bytes.data() + 8, 2);
  std::memcpy(&offset, bytes.data() + 28, 4);
  uint32_t raw = 0;
  std::memcpy(&raw, bytes.data() + 64 + 4 * (size_t(row) * columns + size_t(column)), 4);
  return raw == 0 ? Kelo::dem_no_data : double(int32_t(raw - uint32_t(offset))) / scale;
}

TEST(ExampleOlinda, DatasetServesTheTileHeights) {
  Kelo::world world;
  ASSERT_TRUE(world.initialize());
  Kelo::dataset_manager_ptr manager = world.load_dataset(W(kExample + "/data/dataset.ini"), nullptr);
  ASSERT_TRUE(manager);
  auto* dem = dynamic_cast<Kelo::dem_dataset_interface*>(manager->get_dem_dataset().get());
  ASSERT_NE(dem, nullptr);
  Kelo::dem_cache cache(Kelo::intrusive_ptr<Kelo::dem_dataset_interface>(dem), false);
  const Kelo::dem_pitch_info& pitch = Kelo::dem_cache::get_pitch_info(100.0f);
  // Samples of a tile over the town, one on the coast, one off the grid.
  const Kelo::datum_id id(uint32_t(pitch.level), 8255, 5574);
  const std::string bytes = ReadFile(kExample + "/data/tiles/8255_5574.dem");
  ASSERT_GT(bytes.size(), 64u);
  const Kelo::latlon_range b = Kelo::tile_bounds(id);
  int onGrid = 0;
  for (const auto& [column, row] : {std::pair{1, 1}, {17, 17}, {33, 2}, {5, 30}, {20, 9}}) {
    const Kelo::latlon p(b.min.lat + (row - 1) * b.height() / 32, b.min.lon + (column - 1) * b.width() / 32);
    const double want = TileSample(bytes, column, row);
    onGrid += want != Kelo::dem_no_data;
    EXPECT_EQ(cache.get_elevation_nearest(p, pitch), want) << column << "," << row;
  }
  EXPECT_GE(onGrid, 4);
  manager->stop();
}

constexpr int kShortRun = 600;  // seconds of the shortened example

int RunExample(const ScratchFolder& scratch, const std::vector<std::string>& prefix = {}) {
  return RunOnExample(scratch, kExample + "/olinda.xml", kShortRun, prefix);
}

// The "name=value" lines of a command's output.
std::map<std::string, double> NumbersOf(const std::string& command) {
  std::map<std::string, double> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    const std::string text(line);
    const size_t eq = text.find('=');
    if (eq != std::string::npos) out[text.substr(0, eq)] = std::stod(text.substr(eq + 1));
  }
  pclose(pipe);
  return out;
}

// The water the example puts in over its first seconds, from its files alone.
std::map<std::string, double> ExampleInputs(int seconds) {
  return NumbersOf("/usr/bin/python3 '" + std::string(KELO_TEST_DATA_DIR) + "/../example_inputs.py' '" + kExample +
                   "/olinda.xml' '" + kExample + "/settings.xml' " + std::to_string(seconds));
}

// A volume of the summary's volume line ("rain 12.5, inflow ...").
double SummaryVolume(const std::string& console, const std::string& name) {
  const size_t line = console.find("Summary: volumes (m3):");
  if (line == std::string::npos) return NAN;
  const size_t at = console.find(" " + name + " ", line);
  if (at == std::string::npos) return NAN;
  return std::stod(console.substr(at + name.size() + 2));
}

TEST(ExampleOlinda, HydrorunLoadsSettingsDatasetAndProject) {
  ScratchFolder scratch;
  const int code = RunExample(scratch);
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  EXPECT_EQ(code, 0) << log << ReadFile(scratch.path("console.txt"));
  EXPECT_NE(log.find("dataset.ini."), std::string::npos) << log;
  EXPECT_NE(log.find("olinda.xml."), std::string::npos) << log;
  EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(scratch.path("out/olinda.fsxidx"))) << log;
}

// The result set's blocks as the independent reader sees them, without the
// creation times and the wall-clock fields.
std::map<std::string, std::string> Blocks(const OracleResult& set) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : set.values)
    if (key.find("created") == std::string::npos && key.find("wallMs") == std::string::npos) out[key] = value;
  return out;
}

TEST(ExampleOlinda, ShortRunsWriteTheSameResultsAgainAndOnOneCore) {
  ScratchFolder scratch;
  ASSERT_EQ(RunExample(scratch), 0) << ReadFile(scratch.path("console.txt"));
  const std::string console = ReadFile(scratch.path("console.txt"));
  const OracleResult first = RunLogSetOracle(scratch.path("out/olinda"), false, "units");
  ASSERT_EQ(first.status, 0);
  // Outputs every 5 minutes: at 0, 5 and 10 minutes; the rain is on the plane.
  EXPECT_EQ(first["blocks.size"], "3");
  EXPECT_GT(std::stod(first["blocks.2.depthSum"]), 0);
  // The summary's largest depth: water, but no lake deeper than 20 m.
  const size_t at = console.find("largest plane depth ");
  ASSERT_NE(at, std::string::npos) << console;
  const double deepest = std::stod(console.substr(at + 20));
  EXPECT_GT(deepest, 0);
  EXPECT_LT(deepest, 20);

  // The water balance: what the files put in is held by the models or has
  // left through a counted outlet.
  const std::map<std::string, double> inputs = ExampleInputs(kShortRun);
  ASSERT_EQ(inputs.count("rain"), 1u);
  const double in = inputs.at("rain") + inputs.at("inflow");
  ASSERT_GT(in, 0);
  double held = 0;
  for (const char* name : {"plane", "rivers", "storages", "network"}) {
    const double v = SummaryVolume(console, name);
    EXPECT_FALSE(std::isnan(v)) << name << " is missing from the summary:\n" << console;
    held += v;
  }
  const double out = SummaryVolume(console, "outflow");
  EXPECT_LE(std::fabs(in - held - out), 0.005 * in) << console;
  // The run counts the same rain the files give.
  EXPECT_NEAR(SummaryVolume(console, "rain") + SummaryVolume(console, "inflow"), in, 0.001 * in) << console;

  // Again in the same folders, then on one core: the same blocks.
  ASSERT_EQ(RunExample(scratch), 0) << ReadFile(scratch.path("console.txt"));
  const OracleResult again = RunLogSetOracle(scratch.path("out/olinda"), false, "units");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(Blocks(again), Blocks(first));
  if (!std::filesystem::exists("/usr/bin/taskset")) GTEST_SKIP() << "taskset is missing";
  ASSERT_EQ(RunExample(scratch, {"/usr/bin/taskset", "-c", "0"}), 0) << ReadFile(scratch.path("console.txt"));
  const OracleResult oneCore = RunLogSetOracle(scratch.path("out/olinda"), false, "units");
  ASSERT_EQ(oneCore.status, 0);
  EXPECT_EQ(Blocks(oneCore), Blocks(first));
}

}  // namespace
