// The balance of whole runs of hydrorun: water that crosses a levee breach
// either way is neither made nor lost on the way, and water that runs off the
// ground data into cells without tiles is counted where it leaves.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calc/run/tests/example_run.h"
#include "calc/run/tests/run_fixture.h"

namespace water_balance_run_test {

using namespace calc_test;

namespace {

// A volume of the summary's volume line ("rain 12.5, inflow ...").
double SummaryVolume(const std::string& console, const std::string& name) {
  const size_t line = console.find("Summary: volumes (m3):");
  if (line == std::string::npos) return NAN;
  const size_t at = console.find(" " + name + " ", line);
  if (at == std::string::npos) return NAN;
  return std::stod(console.substr(at + name.size() + 2));
}

// The volume line adds up as printed: rain - rain on closed cells - rain
// outside the domain - rain with nowhere to go + inflow - the stores - outflow - sinks is the balance
// error (no water in the models at the start here), to its rounding.
void ExpectTheVolumesAddUp(const std::string& console) {
  double sum = SummaryVolume(console, "rain") + SummaryVolume(console, "inflow");
  for (const char* out : {"plane", "rivers", "storages", "network", "outflow", "sinks", "cells", "domain", "go"})
    sum -= SummaryVolume(console, out);
  EXPECT_NEAR(sum, SummaryVolume(console, "error"), 0.5) << console;
}

// The example with these replacements, run for `seconds`: its console.
std::string RunEdited(const ScratchFolder& scratch, const std::vector<std::pair<std::string, std::string>>& edits,
                      int seconds) {
  std::string project = ReadFile(kExample + "/olinda.xml");
  for (const auto& [from, to] : edits) {
    const size_t at = project.find(from);
    if (at == std::string::npos) return "no " + from + " in the example";
    project.replace(at, from.size(), to);
  }
  const int code = RunOnExample(scratch, scratch.write("olinda.xml", project), seconds);
  return "exit " + std::to_string(code) + "\n" + ReadFile(scratch.path("console.txt"));
}

// With the breach lowered to a 7.5 m crest the rain gathered behind the levee
// drains back into the river through a two-way breach; a one-way breach lets
// nothing back. The balance error of either is that of the same run without
// a breach: the water the plane gives the river is the water the river gets.
TEST(WaterBalance, ABreachPassesWaterBothWaysWithoutMakingAny) {
  const std::pair<std::string, std::string> lowered{"wlev=\"9\" leveeGlev=\"2 0 12 600 9\"",
                                                   "wlev=\"7\" leveeGlev=\"2 0 12 600 7.5\""};
  const size_t open = ReadFile(kExample + "/olinda.xml").find("<riverBreaches>");
  const size_t close = ReadFile(kExample + "/olinda.xml").find("</riverBreaches>");
  ASSERT_NE(open, std::string::npos);
  const std::string breaches = ReadFile(kExample + "/olinda.xml").substr(open, close + 16 - open);
  struct Row {
    const char* edge;
    std::vector<std::pair<std::string, std::string>> edits;
  };
  const Row rows[] = {
      {"no breach", {{breaches, ""}}},
      {"one-way", {lowered}},
      {"two-way", {lowered, {"notOneway=\"False\"", "notOneway=\"True\""}}},
  };
  double errors[3] = {}, storages[3] = {};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(rows[k].edge);
    ScratchFolder scratch;
    const std::string console = RunEdited(scratch, rows[k].edits, 10800);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    ExpectTheVolumesAddUp(console);
    errors[k] = SummaryVolume(console, "error");
    storages[k] = SummaryVolume(console, "storages");
    ASSERT_FALSE(std::isnan(errors[k])) << console;
  }
  // The two-way breach returns some thousand cubic metres to the river,
  // which runs into the dam.
  EXPECT_GT(storages[2] - storages[1], 1000);
  EXPECT_NEAR(errors[1], errors[0], 2.0);
  EXPECT_NEAR(errors[2], errors[0], 2.0);
}

// Without the river there is no channel network: the rain of the area that
// rains on catchments has nowhere to go. The run says so, naming the area,
// and the summary shows its volume apart from the balance.
TEST(WaterBalance, RainWithNowhereToGoIsSaidAndShown) {
  ScratchFolder scratch;
  std::string project = ReadFile(kExample + "/olinda.xml");
  const size_t rivers = project.find("<diffusionalRivers");
  const size_t dams = project.find("</riverDams>");
  ASSERT_TRUE(rivers != std::string::npos && dams != std::string::npos);
  project.erase(rivers, dams + std::strlen("</riverDams>") - rivers);
  ASSERT_EQ(RunOnExample(scratch, scratch.write("olinda.xml", project), 600), 0)
      << ReadFile(scratch.path("console.txt"));
  const std::string console = ReadFile(scratch.path("console.txt"));
  EXPECT_NE(console.find("<precip> \"rain 40 mm/h for 1 h on the upper valley's catchments\" rains on catchments "
                         "(watershedDelineation=\"True\"), but no river's catchment lies in its area"),
            std::string::npos)
      << console;
  // 40 mm/h for 600 s on the area's 3.5 km2 or so.
  const double nowhere = SummaryVolume(console, "go");
  EXPECT_GT(nowhere, 1.11e-5 * 600 * 3.0e6) << console;
  EXPECT_LT(nowhere, 1.11e-5 * 600 * 4.0e6) << console;
  EXPECT_NE(console.find("m3 of the rain fell on catchment areas (watershed delineation) where no river's"),
            std::string::npos)
      << console;
  ExpectTheVolumesAddUp(console);
  EXPECT_LT(std::fabs(SummaryVolume(console, "error")), 1e-4 * SummaryVolume(console, "rain")) << console;
}

// The example's grid turned into a plain slope falling east 1 m a column from
// 200 m, its low edge the grid's edge; beyond it the tiles have no data
// (ground level 0) and beyond those there are no tiles (sinks). Rain on the
// whole plane runs off the slope: what the sinks take is counted, and the
// balance closes.
TEST(WaterBalance, WaterRunningOffTheGroundDataIsCounted) {
  ScratchFolder scratch;
  const std::string grid = ReadFile(kExample + "/olinda_90m_utm25s.asc");
  size_t header = 0;
  for (int line = 0; line < 5; ++line) header = grid.find('\n', header) + 1;
  std::string slope = grid.substr(0, header);
  for (int row = 0; row < 111; ++row) {
    for (int column = 0; column < 111; ++column) slope += std::to_string(200 - column) + " ";
    slope += "\n";
  }
  scratch.write("slope.asc", slope);
  std::filesystem::copy_file(kExample + "/olinda_90m_utm25s.prj", scratch.path("slope.prj"));
  const std::string tiles = N(Kelo::CPathConf::ExecutableFolder().string()) + "make_dem_tiles";
  ASSERT_EQ(std::system(("'" + tiles + "' '" + scratch.path("slope.asc") + "' '" + scratch.path("data") +
                         "' > /dev/null")
                            .c_str()),
            0);
  // Only the rain on the plane and the calculation domain stay.
  std::string project = ReadFile(kExample + "/olinda.xml");
  const size_t rivers = project.find("<diffusionalRivers");
  const size_t dams = project.find("</riverDams>");
  ASSERT_TRUE(rivers != std::string::npos && dams != std::string::npos);
  project.erase(rivers, dams + std::strlen("</riverDams>") - rivers);
  const size_t catchments = project.find("<precip name=\"rain 40 mm/h for 1 h on the upper");
  ASSERT_NE(catchments, std::string::npos);
  project.erase(catchments, project.find("</precip>", catchments) + std::strlen("</precip>") - catchments);
  ASSERT_EQ(RunOnExample(scratch, scratch.write("slope.xml", project), 7200, {},
                         {"-d", scratch.path("data/dataset.ini")}),
            0)
      << ReadFile(scratch.path("console.txt"));
  const std::string console = ReadFile(scratch.path("console.txt"));
  const double rain = SummaryVolume(console, "rain"), sinks = SummaryVolume(console, "sinks");
  ASSERT_GT(rain, 0) << console;
  EXPECT_GT(sinks, 0.02 * rain) << console;
  EXPECT_LT(std::fabs(SummaryVolume(console, "error")), 1e-4 * rain) << console;
  EXPECT_NE(console.find("m3 left the plane through its "), std::string::npos) << console;
  ExpectTheVolumesAddUp(console);
}

}  // namespace

}  // namespace water_balance_run_test
