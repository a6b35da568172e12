// The Olinda example of examples/olinda: its DEM dataset serves the heights
// of its tile files through the dataset manager; hydrorun runs it with its
// river, levee breach, dam and channel network and keeps its water; runs
// again in the same folders load the terrain cache and, like a run on one
// core, write the same results.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/tile_grid.h"

namespace example_olinda_test {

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

std::string FileBytes(const std::string& path) { return ReadFile(path); }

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

// The water the example puts in over its first seconds, from its files and,
// for the rain on catchments, the catchment cells the run's result set lists.
std::map<std::string, double> ExampleInputs(int seconds, const std::string& resultSet) {
  return NumbersOf("/usr/bin/python3 '" + std::string(KELO_TEST_DATA_DIR) + "/../example_inputs.py' '" + kExample +
                   "/olinda.xml' '" + kExample + "/settings.xml' " + std::to_string(seconds) + " '" + resultSet + "'");
}

// The one terrain cache file of a folder, or "".
std::string CacheFile(const std::string& folder) {
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xtrc") found = entry.path().string();
  return found;
}

// The program's log of the runs since the last call alone: the log file is
// appended to, run after run.
std::string LogSince(const ScratchFolder& scratch) {
  const std::string path = scratch.path("logs/hydrorun.log");
  const std::string text = ReadFile(path);
  std::filesystem::remove(path);
  return text;
}

// Whether a line of the text loads the file (a "Load <path>" line without
// "failed"); the run writes its paths with backslashes.
bool LoadsFile(const std::string& text, const std::string& fileName) {
  size_t at = 0;
  while ((at = text.find("Load ", at)) != std::string::npos) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.find(fileName) != std::string::npos && line.find("failed") == std::string::npos) return true;
    at += 5;
  }
  return false;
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

// The result set's blocks and extension records as the independent reader
// sees them (plane units, rivers, exchanges, breaches, storages, the static
// drawing), without the wall-clock fields: a run that loads the terrain
// analysis from the cache writes what one that analyses it writes.
std::map<std::string, std::string> Blocks(const std::string& base) {
  std::map<std::string, std::string> out;
  for (const char* mode : {"rivers", "storages"}) {
    const OracleResult set = RunLogSetOracle(base, false, mode);
    EXPECT_EQ(set.status, 0) << mode;
    for (const auto& [key, value] : set.values)
      if ((key.rfind("blocks.", 0) == 0 || key.rfind("records.", 0) == 0) && key.find("wallMs") == std::string::npos)
        out[key] = value;
  }
  return out;
}

TEST(ExampleOlinda, ShortRunsKeepTheWaterAndWriteTheSameResultsAgainAndOnOneCore) {
  ScratchFolder scratch;
  ASSERT_EQ(RunExample(scratch), 0) << ReadFile(scratch.path("console.txt"));
  const std::string console = ReadFile(scratch.path("console.txt"));
  const OracleResult first = RunLogSetOracle(scratch.path("out/olinda"), false, "rivers");
  ASSERT_EQ(first.status, 0);
  // Outputs every 5 minutes: at 0, 5 and 10 minutes; rain on the plane, the
  // river's step with its breach, its drains joined to the channel network,
  // and the dam.
  EXPECT_EQ(first["blocks.size"], "3");
  EXPECT_GT(std::stod(first["blocks.2.depthSum"]), 0);
  EXPECT_EQ(first["blocks.2.riverSteps"], "1");
  EXPECT_EQ(first["blocks.2.breaches"], "1");
  EXPECT_EQ(first["blocks.2.storages"], "1");
  EXPECT_GT(std::stoi(first["blocks.2.channels"]), 0);
  EXPECT_GT(std::stoi(first["blocks.2.drConnUnits"]), 0);
  const std::string cache = CacheFile(scratch.path("out"));
  ASSERT_FALSE(cache.empty()) << console;
  const std::string cacheName = std::filesystem::path(cache).filename().string();
  // The cache's saving is a line of the log, not of the console.
  EXPECT_NE(LogSince(scratch).find("Save " + cache), std::string::npos);
  EXPECT_EQ(console.find("Save "), std::string::npos) << console;
  const std::string cacheBytes = FileBytes(cache);
  const auto cacheTime = std::filesystem::last_write_time(cache);
  // The summary's largest depth: water, but no lake deeper than 20 m.
  const std::string largest = "deepest plane water during the run ";
  const size_t at = console.find(largest);
  ASSERT_NE(at, std::string::npos) << console;
  const double deepest = std::stod(console.substr(at + largest.size()));
  EXPECT_GT(deepest, 0);
  EXPECT_LT(deepest, 20);
  // The tiles' samples off the grid have no ground data: the cells there are
  // counted and said to stand at ground level 0.
  const size_t noData = console.find(" plane cells have no ground data (no-data samples of the DEM); they stand at "
                                     "ground level 0");
  ASSERT_NE(noData, std::string::npos) << console;
  EXPECT_GT(std::stoi(console.substr(console.rfind("Summary: ", noData) + 9)), 0);

  // The reading of per-cell depths that result_set.md shows finds the
  // depths the independent reader sums.
  const std::string doc = ReadFile(kExample + "/result_set.md");
  const size_t code = doc.find("```python\n");
  ASSERT_NE(code, std::string::npos);
  const std::string snippet = scratch.write("depths.py", doc.substr(code + 10, doc.find("```", code + 10) - code - 10));
  const std::map<std::string, double> depths = NumbersOf(
      "/usr/bin/python3 '" + snippet + "' '" + scratch.path("out/olinda") +
      "' | awk '$1 == 2 { sum += $7; cells++ } END { printf \"sum=%.9g\\ncells=%d\\n\", sum, cells }'");
  ASSERT_EQ(depths.count("sum"), 1u);
  EXPECT_NEAR(depths.at("sum"), std::stod(first["blocks.2.depthSum"]), 1e-6 * depths.at("sum"));
  EXPECT_GT(depths.at("cells"), 0);

  // The water balance: what the files put in is held by the models or has
  // left through a counted outlet.
  const std::map<std::string, double> inputs = ExampleInputs(kShortRun, scratch.path("out/olinda"));
  ASSERT_EQ(inputs.count("rain"), 1u);
  EXPECT_GT(inputs.at("catchmentCells"), 0);
  const double in = inputs.at("rain") + inputs.at("inflow");
  ASSERT_GT(in, 0);
  double held = 0;
  for (const char* name : {"plane", "rivers", "storages", "network"}) {
    const double v = SummaryVolume(console, name);
    EXPECT_FALSE(std::isnan(v)) << name << " is missing from the summary:\n" << console;
    held += v;
  }
  const double out = SummaryVolume(console, "outflow") + SummaryVolume(console, "sinks");
  EXPECT_LE(std::fabs(in - held - out), 0.005 * in) << console;
  // The run counts the same rain the files give.
  EXPECT_NEAR(SummaryVolume(console, "rain") + SummaryVolume(console, "inflow"), in, 0.001 * in) << console;

  // Again in the same folders, then on one core: the terrain analysis comes
  // from the cache, which stays as it was, and the blocks are the same.
  const std::map<std::string, std::string> blocks = Blocks(scratch.path("out/olinda"));
  ASSERT_FALSE(blocks.empty());
  std::vector<std::vector<std::string>> prefixes = {{}};
  if (std::filesystem::exists("/usr/bin/taskset")) prefixes.push_back({"/usr/bin/taskset", "-c", "0"});
  for (const std::vector<std::string>& prefix : prefixes) {
    SCOPED_TRACE(prefix.empty() ? "again" : "on one core");
    ASSERT_EQ(RunExample(scratch, prefix), 0) << ReadFile(scratch.path("console.txt"));
    EXPECT_TRUE(LoadsFile(LogSince(scratch), cacheName)) << ReadFile(scratch.path("console.txt"));
    EXPECT_EQ(CacheFile(scratch.path("out")), cache);
    EXPECT_EQ(FileBytes(cache), cacheBytes);
    EXPECT_EQ(std::filesystem::last_write_time(cache), cacheTime);
    EXPECT_EQ(Blocks(scratch.path("out/olinda")), blocks);
  }
}

// The water in the models at the start is put in: a river started from its
// steady flow and a dam started full hold it on the summary's opening line,
// and the balance closes with it (without it the error was the opening
// volume itself).
TEST(ExampleOlinda, WaterInTheModelsAtTheStartIsPartOfTheBalance) {
  struct Row {
    const char* edge;
    std::string project;
    const char* from;
    const char* to;
    const char* model;  // the opening volume that must be there
  };
  const Row rows[] = {
      // A canal whose inflow is known before the first step.
      {"river from its steady flow", std::string(KELO_TEST_DATA_DIR) + "/diffusional_river.xml",
       "calcSteadyFlow=\"False\"", "calcSteadyFlow=\"True\"", "rivers"},
      {"dam started at 5 m", kExample + "/olinda.xml", "initialWaterLevel=\"0\"", "initialWaterLevel=\"5\"",
       "storages"},
  };
  const std::string opening = "Summary: water in the models at the start (m3):";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    ScratchFolder scratch;
    std::string project = ReadFile(row.project);
    const size_t at = project.find(row.from);
    ASSERT_NE(at, std::string::npos);
    project.replace(at, std::strlen(row.from), row.to);
    ASSERT_EQ(RunOnExample(scratch, scratch.write("olinda.xml", project), 300), 0)
        << ReadFile(scratch.path("console.txt"));
    const std::string console = ReadFile(scratch.path("console.txt"));
    const double start = SummaryVolume(console, row.model, opening);
    EXPECT_GT(start, 1000) << console;
    const double total = SummaryVolume(console, "total", opening);
    const double in = SummaryVolume(console, "rain") + SummaryVolume(console, "inflow") + total;
    EXPECT_LE(std::fabs(SummaryVolume(console, "error")), 0.005 * in) << console;
  }
}

// The breach passes water by the head between the river and the plane's
// water behind it. The land behind the breach stands at 10 m, 2.5 m above
// the river's bed: the example's river (about 1 m deep) never reaches it, so
// a breach there opens on the rain behind it but a one-way breach passes
// nothing, and its records give it no length. Lowered to open at 7 m down to
// a 7.5 m crest, with a steady 400 m3/s that raises the river to about
// 10.9 m, the breach first stands below the plane's water and then above it:
// a one-way breach passes the river's water once the river is the higher
// side and never any back, a two-way breach first returns the plane's water
// and then takes the river's.
TEST(ExampleOlinda, TheBreachPassesWaterByTheHead) {
  struct Row {
    const char* edge;
    const char* oneway;
    bool returns;  // water goes back from the plane to the river
  };
  const Row rows[] = {{"one-way", "notOneway=\"False\"", false}, {"two-way", "notOneway=\"True\"", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    ScratchFolder scratch;
    std::string project = ReadFile(kExample + "/olinda.xml");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"wlev=\"9\" leveeGlev=\"2 0 12 600 9\"",
                                                                       "wlev=\"7\" leveeGlev=\"2 0 12 600 7.5\""},
                                   {"inflow=\"4 0 30 3600 90 7200 30 10800 10\"", "inflow=\"2 0 400 10800 400\""},
                                   {"notOneway=\"False\"", row.oneway}}) {
      const size_t at = project.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      project.replace(at, from.size(), to);
    }
    // A record every minute over the first half hour.
    ASSERT_EQ(RunOnExample(scratch, scratch.write("olinda.xml", project), 1800, {}, {"-I", "60"}), 0)
        << ReadFile(scratch.path("console.txt"));
    const OracleResult set = RunLogSetOracle(scratch.path("out/olinda"), false, "rivers");
    ASSERT_EQ(set.status, 0);
    ASSERT_EQ(set["blocks.size"], "31");
    // A record gives the breach a length only while it is open and water
    // crosses it.
    int open = 0, intoPlane = 0, returning = 0;
    for (int b = 0; b < 31; ++b) {
      const std::string step = "blocks." + std::to_string(b) + ".breachSteps.0.";
      ASSERT_NE(set[step + "discharge"], "<missing>") << "block " << b;
      open += std::stod(set[step + "length"]) > 0;
      const double q = std::stod(set[step + "discharge"]);
      const double head = std::stod(set[step + "riverLevel"]) - std::stod(set[step + "planeLevel"]);
      if (q == 0) continue;
      intoPlane += q > 0;
      returning += q < 0;
      // The flow is that of the step before the levels; a step of it moves
      // them by millimetres (100 m3/s is 1 cm a second on a 100 m cell).
      if (std::fabs(head) > 0.01) {
        EXPECT_GT(q * head, 0) << "block " << b << ": " << q << " m3/s against a head of " << head << " m";
      }
    }
    EXPECT_GT(open, 0) << "the breach never opened with water crossing it";
    EXPECT_GT(intoPlane, 0) << "the breach never let the river's water through";
    EXPECT_EQ(returning > 0, row.returns) << returning << " blocks with water going back";
  }
}

// Values no condition can hold stop the run before anything is computed,
// naming the file, the element and the value; elements and attributes the
// program does not know are said once and the run goes on without them.
TEST(ExampleOlinda, BadValuesAreRefusedAndUnknownNamesSaid) {
  const std::string rain = "precip=\"3 0 40 3600 40 3601 0\"";
  const std::string area = "<precip> \"rain 40 mm/h for 1 h on the upper valley's catchments\"";
  struct Row {
    const char* edge;
    std::string from, to;
    int exitCode;
    std::string said;  // in the console
    int unknown;       // lines saying the program does not know a name
  };
  const Row rows[] = {
      {"the example", "", "", 0, "Summary:", 0},
      {"negative rain", rain, "precip=\"3 0 -40 3600 -40 3601 0\"", 8,
       "olinda.xml: " + area + ", attribute precip: the value \"3 0 -40 3600 -40 3601 0\" holds negative rain",
       0},
      {"a letter in a number", rain, "precip=\"3 0 4O 3600 40 3601 0\"", 8,
       "the value \"3 0 4O 3600 40 3601 0\" is not a value this attribute can hold", 0},
      {"rain near the float's limit", rain, "precip=\"3 0 1e38 3600 40 3601 0\"", 8,
       area + ", attribute precip: the value \"3 0 1e38 3600 40 3601 0\" holds rain heavier than 1000000 mm/h", 0},
      {"negative river inflow", "inflow=\"4 0 30 3600 90", "inflow=\"4 0 -30 3600 -90", 8,
       "<diffusionalRiver> \"Valley river\", attribute inflow: the value \"4 0 -30 3600 -90 7200 30 10800 10\" "
       "holds a negative inflow",
       0},
      {"negative breach length", "length=\"2 0 0 600 100\"", "length=\"2 0 0 600 -100\"", 8,
       "<riverBreach> \"Levee breach\", attribute length: the value \"2 0 0 600 -100\" holds a negative breach "
       "length",
       0},
      {"negative stored volume", "HVTable=\"3 0 0 5 1000000", "HVTable=\"3 0 0 5 -1000000", 8,
       "<riverDam> \"Valley dam\", attribute HVTable: the value \"3 0 0 5 -1000000 15 6000000\" holds a negative "
       "volume",
       0},
      {"a point that is no number", "<coord>-0.139724673275 -0.609100304351</coord>", "<coord>NaN NaN</coord>", 8,
       area + ", <pts> coord 2: the value \"NaN NaN\" holds a number that is not finite", 0},
      {"a point off the globe", "<coord>-0.139724673275 -0.609100304351</coord>", "<coord>1e300 -1e300</coord>", 8,
       area + ", <pts> coord 2: the value \"1e300 -1e300\" is not a position on the globe", 0},
      {"a point emptied", "<coord>-0.139724673275 -0.609100304351</coord>", "<coord></coord>", 8,
       area + ", <pts> coord 2: the value \"\" is not a point of two numbers", 0},
      {"a point of one number", "<coord>-0.139724673275 -0.609100304351</coord>", "<coord>-0.139724673275</coord>",
       8, area + ", <pts> coord 2: the value \"-0.139724673275\" is not a point of two numbers", 0},
      {"a point of three numbers", "<coord>-0.139724673275 -0.609100304351</coord>",
       "<coord>-0.139724673275 -0.609100304351 3</coord>", 8,
       area + ", <pts> coord 2: the value \"-0.139724673275 -0.609100304351 3\" is not a point of two numbers", 0},
      {"a transverse line's end no number", "left=\"-8.006579,-34.883686\"", "left=\"nan,-34.883686\"", 8,
       "olinda.xml: <transverseLine> \"S0\", attribute left: the value \"nan,-34.883686\" holds a number that is "
       "not finite",
       0},
      {"a transverse line's end off the globe", "left=\"-8.006579,-34.883686\"", "left=\"-98.006579,-34.883686\"",
       8,
       "<transverseLine> \"S0\", attribute left: the value \"-98.006579,-34.883686\" is not a position on the "
       "globe",
       0},
      {"negative breach distance", "distance=\"1500\"", "distance=\"-1500\"", 8,
       "<riverBreach> \"Levee breach\", attribute distance: the value \"-1500\" is a negative distance", 0},
      {"inflow times running backwards", "inflow=\"4 0 30 3600 90 7200", "inflow=\"4 0 30 7200 90 3600", 8,
       "<diffusionalRiver> \"Valley river\", attribute inflow: the value \"4 0 30 7200 90 3600 30 10800 10\" runs "
       "backwards in time: row 3's time 3600 comes before 7200 of the row above",
       0},
      {"levee times running backwards", "leveeGlev=\"2 0 12 600 9\"", "leveeGlev=\"2 600 12 0 9\"", 8,
       "attribute leveeGlev: the value \"2 600 12 0 9\" runs backwards in time: row 2's time 0 comes before 600", 0},
      {"a table cut short", rain, "precip=\"5 0 40 3600 40 3601 0 7200\"", 0,
       area + ", attribute precip: the value \"5 0 40 3600 40 3601 0 7200\" holds 3 whole rows where its count "
              "gives 5; the table ends at its last whole row",
       0},
      {"values past a table's count", rain,
       "precip=\"3 0 40 3600 40 3601 0" + [] {
         std::string more;
         for (int k = 0; k < 100; ++k) more += " 7200 5";
         return more;
       }() + "\"",
       0,
       "720...\" (721 characters) holds more than the 3 rows its count gives; what follows them is left out", 0},
      {"a misspelt attribute", rain, "preicp=\"3 0 40 3600 40 3601 0\"", 0,
       area + " has an attribute preicp that this program does not know", 1},
      {"a misspelt element", "<precips defaultLineStyle=\"\">",
       "<precips defaultLineStyle=\"\"><precipz name=\"x\" precip=\"1 0 40\"/><precipz name=\"y\"/>", 0,
       "<precipz> \"x\" is an element this program does not know", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    ScratchFolder scratch;
    std::string project = ReadFile(kExample + "/olinda.xml");
    if (!row.from.empty()) {
      const size_t at = project.find(row.from);
      ASSERT_NE(at, std::string::npos);
      project.replace(at, row.from.size(), row.to);
    }
    EXPECT_EQ(RunOnExample(scratch, scratch.write("olinda.xml", project), 60), row.exitCode)
        << ReadFile(scratch.path("console.txt"));
    const std::string console = ReadFile(scratch.path("console.txt"));
    EXPECT_NE(console.find(row.said), std::string::npos) << console;
    int unknown = 0;
    for (size_t at = 0; (at = console.find("this program does not know", at)) != std::string::npos; ++at) ++unknown;
    EXPECT_EQ(unknown, row.unknown) << console;
    if (row.exitCode != 0) {
      EXPECT_FALSE(std::filesystem::exists(scratch.path("out/olinda.fsxidx")));
    }
  }
}

// The files of a folder, by name.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// Without the dataset's elevation tiles every plane cell is a sink and the
// run would compute nothing: it stops at its first step with the dataset's
// exit code, naming the dataset and the folder its tiles should be in, and
// leaves the set and the terrain cache of the run before it as they were,
// with no summary of a run that computed nothing.
TEST(ExampleOlinda, MissingTilesStopTheRunNamingTheirFolder) {
  ScratchFolder scratch;
  ASSERT_EQ(RunOnExample(scratch, kExample + "/olinda.xml", 300), 0) << ReadFile(scratch.path("console.txt"));
  const std::map<std::string, std::string> finished = FolderFiles(scratch.path("out"));
  std::string dataset = ReadFile(kExample + "/data/dataset.ini");
  const size_t at = dataset.find("location=tiles");
  ASSERT_NE(at, std::string::npos);
  dataset.replace(at, std::strlen("location=tiles"), "location=no-such-tiles");
  const std::string ini = scratch.write("data/dataset.ini", dataset);
  EXPECT_EQ(RunOnExample(scratch, kExample + "/olinda.xml", 300, {}, {"-d", ini}), 7)
      << ReadFile(scratch.path("console.txt"));
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  EXPECT_NE(log.find("Error: No ground data was found for any of the "), std::string::npos) << log;
  EXPECT_NE(log.find("the elevation tiles of the dataset " + ini + " (in " + scratch.path("data/no-such-tiles") +
                     ") are missing or cannot be read"),
            std::string::npos)
      << log;
  const std::string console = ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(console.find("Summary:"), std::string::npos) << console;
  EXPECT_EQ(console.find("no river's catchment"), std::string::npos) << console;
  const std::map<std::string, std::string> after = FolderFiles(scratch.path("out"));
  EXPECT_EQ(after.size(), finished.size());
  for (const auto& [name, bytes] : finished) {
    const auto kept = after.find(name);
    ASSERT_NE(kept, after.end()) << name;
    EXPECT_TRUE(kept->second == bytes) << name;
  }
}

// How often a text is in another.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// The terrain cache keeps the account of the tiles it was made from: tiles
// missing then and there now, or tiles changed since, make a run analyse
// the terrain again; the same tiles load it. A run whose tile files are all
// missing stops, names each of them once, in a line of the run's own, and
// leaves the cache as it was.
TEST(ExampleOlinda, ChangedGroundIsNotTakenFromAnOldTerrainCache) {
  ScratchFolder scratch;
  std::filesystem::copy(kExample + "/data", scratch.path("data"), std::filesystem::copy_options::recursive);
  const std::string ini = scratch.path("data/dataset.ini");
  const std::vector<std::string> dataset = {"-d", ini};
  const std::string project = kExample + "/olinda.xml";
  const std::string tiles = scratch.path("data/tiles"), away = scratch.path("data/away");
  const std::string listed = ReadFile(ini);
  const size_t bounds = listed.find("bounds=8253,");
  ASSERT_NE(bounds, std::string::npos);

  // The dataset without its western column of tiles makes the first cache.
  std::string narrowed = listed;
  narrowed.replace(bounds, std::strlen("bounds=8253,"), "bounds=8254,");
  scratch.write("data/dataset.ini", narrowed);
  ASSERT_EQ(RunOnExample(scratch, project, 60, {}, dataset), 0) << ReadFile(scratch.path("console.txt"));
  std::string console = ReadFile(scratch.path("console.txt"));
  // A first run: no cache or river state yet is normal, and the engine's
  // and the writer's own lines are for the log.
  EXPECT_EQ(console.find(" failed"), std::string::npos) << console;
  for (const char* developer : {"Set breach point", "\ncreate ", "\n" "/", "\nSave ", "Initializing"})
    EXPECT_EQ(console.find(developer), std::string::npos) << developer << "\n" << console;
  EXPECT_NE(ReadFile(scratch.path("logs/hydrorun.log")).find("Set breach point"), std::string::npos);
  const std::string cache = CacheFile(scratch.path("out"));
  ASSERT_FALSE(cache.empty()) << console;
  const std::string name = std::filesystem::path(cache).filename().string();

  enum Outcome { kAnalysed, kLoaded, kStopped };
  struct Step {
    const char* what;
    std::function<void()> change;
    Outcome outcome;
    const char* said;  // why the cache is not used, or not saved; none when loaded
  };
  const Step steps[] = {
      {"tiles there now", [&] { scratch.write("data/dataset.ini", listed); }, kAnalysed,
       "was missing when it was made and is there now"},
      {"the same tiles", [] {}, kLoaded, nullptr},
      {"no tile files", [&] { std::filesystem::rename(tiles, away); }, kStopped,
       "is not saved: tile files the dataset lists could not be read"},
      {"the tile files back", [&] { std::filesystem::rename(away, tiles); }, kLoaded, nullptr},
      {"a tile changed",
       [&] {
         for (const auto& entry : std::filesystem::directory_iterator(tiles)) {
           std::string bytes = ReadFile(entry.path().string());
           bytes[64 + 4 * 500] ^= 1;
           scratch.write("data/tiles/" + entry.path().filename().string(), bytes);
         }
       },
       kAnalysed, "it was made from has changed"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const std::string before = ReadFile(cache);
    LogSince(scratch);
    ASSERT_EQ(RunOnExample(scratch, project, 60, {}, dataset), step.outcome == kStopped ? 7 : 0);
    console = ReadFile(scratch.path("console.txt"));
    const std::string log = LogSince(scratch);
    if (step.said) {
      EXPECT_NE(console.find(step.said), std::string::npos) << console;
    } else {
      EXPECT_EQ(console.find("The terrain cache "), std::string::npos) << console;
    }
    if (step.outcome == kAnalysed) {
      EXPECT_NE(log.find("Save " + scratch.path("out") + "/" + name), std::string::npos) << log;
    } else {
      EXPECT_TRUE(ReadFile(cache) == before);
    }
    if (step.outcome == kLoaded) {
      EXPECT_TRUE(LoadsFile(log, name)) << log;
    }
    EXPECT_EQ(CacheFile(scratch.path("out")), cache);
    if (step.outcome != kStopped) continue;
    // Each unread file is named once, in one line (a few by name, the rest
    // counted).
    EXPECT_EQ(Count(console, "tile file(s) that the dataset lists could not be read"), 1u) << console;
    size_t named = 0;
    for (const auto& entry : std::filesystem::directory_iterator(away)) {
      const size_t times = Count(console, tiles + "/" + entry.path().filename().string());
      EXPECT_LE(times, 1u) << entry.path() << console;
      named += times;
    }
    EXPECT_GE(named, 1u) << console;
    EXPECT_EQ(console.find("Kelo::loader"), std::string::npos) << console;
    EXPECT_EQ(console.find('\\'), std::string::npos) << console;
  }
}

// A run that fails before its first step leaves the result set of the run
// before it as it was, and names what failed: the data file, where it was
// looked for, and the condition. A run killed outright while it started,
// its set holding no step yet, does not make the next failing run take that
// empty set for the earlier one.
TEST(ExampleOlinda, AFailedRunKeepsTheEarlierResultSet) {
  ScratchFolder scratch;
  ASSERT_EQ(RunOnExample(scratch, kExample + "/olinda.xml", 60), 0) << ReadFile(scratch.path("console.txt"));
  const std::string base = scratch.path("out/olinda");
  std::map<std::string, std::string> earlier;
  for (const char* ext : {".fsxidx", ".fsxdat", ".fsxext"}) earlier[ext] = ReadFile(base + ext);
  ASSERT_FALSE(earlier[".fsxidx"].empty());

  // Killed as soon as the earlier set is aside, before the first step.
  const pid_t pid = SpawnHydrorun(scratch, ExampleArgs(scratch, kExample + "/olinda.xml", 60));
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(base + ".fsxidx.earlier") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << ReadFile(scratch.path("console.txt"));
  std::error_code ec;
  const auto indexSize = std::filesystem::file_size(base + ".fsxidx", ec);
  ASSERT_TRUE(ec || indexSize < 24) << "the killed run wrote a step";
  for (const auto& [ext, bytes] : earlier) EXPECT_EQ(ReadFile(base + ext + ".earlier"), bytes) << ext;

  std::string project = ReadFile(kExample + "/olinda.xml");
  const size_t at = project.find("<diffusionalRivers");
  ASSERT_NE(at, std::string::npos);
  project.insert(at, "<rainfalls><rainfall name=\"radar rain\" valid=\"True\" appearTime=\"0\" "
                     "disappearTime=\"464269071599999\" data=\"no_such_rain.dat\"/></rainfalls>");
  const std::string bad = scratch.write("bad.xml", project);
  EXPECT_EQ(RunOnExample(scratch, bad, 60), 23);
  const std::string console = ReadFile(scratch.path("console.txt"));
  EXPECT_NE(console.find("no_such_rain.dat"), std::string::npos) << console;
  EXPECT_NE(console.find("Looked for it as " + scratch.path("bad.xml.data/no_such_rain.dat")), std::string::npos)
      << console;
  EXPECT_NE(console.find("<rainfall> \"radar rain\""), std::string::npos) << console;
  for (const auto& [ext, bytes] : earlier) EXPECT_EQ(ReadFile(base + ext), bytes) << ext;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path("out")))
    EXPECT_EQ(entry.path().string().find(".earlier"), std::string::npos) << entry.path();
}

// A file-size limit (`ulimit -f`) is a full disk: the run ends with its
// message, which gives the system's reason, exit code and summary, and the
// set it wrote reads back. The file's own line is for the log.
TEST(ExampleOlinda, AFileSizeLimitEndsTheRunAsAFullDisk) {
  ScratchFolder scratch;
  // 1024 blocks of the shell: the first steps fit, an hour of them does not.
  const int code = RunOnExample(scratch, kExample + "/olinda.xml", 3600,
                                {"/bin/sh", "-c", "ulimit -f 1024 && exec \"$0\" \"$@\""});
  const std::string console = ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(code, 24) << console;
  EXPECT_NE(console.find("Cannot write the simulation output. File too large.\n"), std::string::npos) << console;
  EXPECT_EQ(console.find("Tidewell log file"), std::string::npos) << console;
  EXPECT_NE(ReadFile(scratch.path("logs/hydrorun.log")).find("Tidewell log file: "), std::string::npos);
  EXPECT_NE(console.find("Summary: result set "), std::string::npos) << console;
  const OracleResult set = RunLogSetOracle(scratch.path("out/olinda"));
  EXPECT_EQ(set.status, 0);
  EXPECT_GT(std::stoi(set["blocks.size"]), 0);
}

// Mesh data of one grid: magic, rows, columns, values in thousandths.
std::string MeshFile(int rows, int columns, int32_t thousandths) {
  std::string bytes(12 + 4 * size_t(rows) * columns, '\0');
  const uint32_t magic = 0x701C2337;
  std::memcpy(bytes.data(), &magic, 4);
  std::memcpy(bytes.data() + 4, &rows, 4);
  std::memcpy(bytes.data() + 8, &columns, 4);
  for (size_t k = 0; k < size_t(rows) * columns; ++k) std::memcpy(bytes.data() + 12 + 4 * k, &thousandths, 4);
  return bytes;
}

TEST(ExampleOlinda, TwoTerrainGridsKeyTheCacheAndHitItOnTheSecondRun) {
  ScratchFolder scratch;
  // The example with two terrain grids of 100 m cells under its calculation
  // domain, side by side on the river's upper valley.
  std::string project = ReadFile(kExample + "/olinda.xml");
  const std::string grids =
      "<meshResolution name=\"upper valley\" meshOrigin=\"289200 -884800\" meshSize=\"100\" dims=\"6 6\">"
      "<mesh name=\"west\" type=\"terrain\" valid=\"True\" data=\"west.bin\"/></meshResolution>"
      "<meshResolution name=\"middle valley\" meshOrigin=\"289800 -884800\" meshSize=\"100\" dims=\"6 6\">"
      "<mesh name=\"east\" type=\"terrain\" valid=\"True\" data=\"east.bin\"/></meshResolution>";
  const size_t end = project.find("</calcDomain>");
  ASSERT_NE(end, std::string::npos);
  project.insert(end, grids);
  const std::string projectPath = scratch.write("grids.xml", project);
  scratch.write("data/west.bin", MeshFile(6, 6, 16000));
  scratch.write("data/east.bin", MeshFile(6, 6, 14000));
  const std::vector<std::string> data = {"--data-folder=" + scratch.path("data")};

  ASSERT_EQ(RunOnExample(scratch, projectPath, 60, {}, data), 0) << ReadFile(scratch.path("console.txt"));
  const std::string log = ReadFile(scratch.path("logs/hydrorun.log"));
  const std::string cache = CacheFile(scratch.path("out"));
  ASSERT_FALSE(cache.empty()) << log;
  // Both grids serve the terrain (message "useMeshForTerrain").
  size_t terrainGrids = 0;
  for (size_t at = 0; (at = log.find("mesh for the terrain", at)) != std::string::npos; ++at) ++terrainGrids;
  EXPECT_EQ(terrainGrids, 2u) << log;
  const std::string name = std::filesystem::path(cache).filename().string();
  const std::string bytes = FileBytes(cache);
  const auto time = std::filesystem::last_write_time(cache);

  LogSince(scratch);
  ASSERT_EQ(RunOnExample(scratch, projectPath, 60, {}, data), 0) << ReadFile(scratch.path("console.txt"));
  EXPECT_TRUE(LoadsFile(LogSince(scratch), name)) << ReadFile(scratch.path("console.txt"));
  EXPECT_EQ(CacheFile(scratch.path("out")), cache);
  EXPECT_EQ(FileBytes(cache), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(cache), time);

  // Other heights in one grid key another cache; the old one stays as it was.
  scratch.write("data/east.bin", MeshFile(6, 6, 13000));
  ASSERT_EQ(RunOnExample(scratch, projectPath, 60, {}, data), 0) << ReadFile(scratch.path("console.txt"));
  EXPECT_FALSE(LoadsFile(LogSince(scratch), name)) << ReadFile(scratch.path("console.txt"));
  size_t caches = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path("out")))
    caches += entry.path().extension() == ".xtrc";
  EXPECT_EQ(caches, 2u);
  EXPECT_EQ(FileBytes(cache), bytes);
}

}  // namespace

}  // namespace example_olinda_test
