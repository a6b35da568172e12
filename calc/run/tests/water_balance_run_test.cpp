// The balance of whole runs of hydrorun: water that crosses a levee breach
// either way is neither made nor lost on the way, water that enters no model
// or that fixed levels give is shown apart, and water that runs off the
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

// The volume line adds up as printed: rain - rain on closed cells - rain
// outside the domain - rain with nowhere to go + inflow + fixed levels - the
// stores - outflow - sinks is the balance error (no water in the models at
// the start here), to its rounding.
void ExpectTheVolumesAddUp(const std::string& console) {
  double sum = SummaryVolume(console, "rain") + SummaryVolume(console, "inflow") + SummaryVolume(console, "levels");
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

// Water that enters no model, or that a condition gives the plane on its
// own, is said and shown on its own term of the volume line, and the
// balance error stays the scheme's own. Without the river there is no
// channel network: the rain of the area that rains on catchments has nowhere
// to go. With the two areas' roles swapped, the area that rains on
// catchments covers the whole plane but for the upper valley, and its rain
// off the catchments has nowhere to go. A water depths line holding 1 m of
// water fills its cells and floods the plane around them.
TEST(WaterBalance, WaterOutsideTheModelsIsSaidAndShownApart) {
  const std::string example = ReadFile(kExample + "/olinda.xml");
  const size_t rivers = example.find("<diffusionalRivers");
  const size_t dams = example.find("</riverDams>");
  ASSERT_TRUE(rivers != std::string::npos && dams != std::string::npos);
  const std::string riversAndDam = example.substr(rivers, dams + std::strlen("</riverDams>") - rivers);
  const std::string upper = "on the upper valley's catchments\" appearTime=\"0\" disappearTime=\"464269071599999\" "
                            "precip=\"3 0 40 3600 40 3601 0\" valid=\"True\" watershedDelineation=\"";
  const std::string elsewhere = "on the plane elsewhere\" appearTime=\"0\" disappearTime=\"464269071599999\" "
                                "precip=\"3 0 40 3600 40 3601 0\" valid=\"True\" watershedDelineation=\"";
  const std::string waterDepths =
      "<conditions>\n<waterDepths defaultLineStyle=\"\"><waterDepth name=\"pond edge\" appearTime=\"0\" "
      "disappearTime=\"464269071599999\" waterDepth=\"2 0 1 3600 1\" valid=\"True\" lineStyle=\"\"><pts>"
      "<coord>-0.13910 -0.60830</coord><coord>-0.13910 -0.60810</coord></pts></waterDepth></waterDepths>";
  struct Row {
    const char* edge;
    std::vector<std::pair<std::string, std::string>> edits;
    const char* said;  // what the run says of the water, or ""
    const char* term;  // its term on the volume line
    double least, most;  // its volume (m3)
    // The largest balance error, as a share of the water put in; or the
    // example's own error (to 1e-4 of the term) when 0.
    double errorShare;
  };
  // 40 mm/h for 600 s on some 3.5 km2 (the upper valley) or some 77 km2 (the
  // plane off the catchments); a line of 1 m deep cells floods the plane
  // around it. The channel network's step reaches past the run's end with
  // the rain of its start: the error of a run on catchments is some tenths
  // of a per cent of a 600 s run's water.
  const double rain = 40e-3 / 3600 * 600;
  const Row rows[] = {
      // The upper valley's catchments cover its area: nothing is left over.
      {"the example", {}, "", "go", 0, 0, 3e-3},
      {"no river",
       {{riversAndDam, ""}},
       "<precip> \"rain 40 mm/h for 1 h on the upper valley's catchments\" rains on catchments "
       "(watershedDelineation=\"True\"), but no river's catchment lies in its area",
       "go", rain * 3.0e6, rain * 4.0e6, 1e-4},
      {"roles swapped",
       {{upper + "True", upper + "False"}, {elsewhere + "False", elsewhere + "True"}},
       "<precip> \"rain 40 mm/h for 1 h on the plane elsewhere\" rains on catchments (watershedDelineation=\"True\"), "
       "but 76.73 of its 84.84 km2 lie over no river's catchment: the rain there has nowhere to go",
       "go", rain * 70e6, rain * 80e6, 1e-2},
      {"water depths", {{"<conditions>", waterDepths}}, "m3 went into the plane through the cells held at a level",
       "levels", 12 * 100 * 100 * 1.0, 1e7, 0},
  };
  double exampleError = NAN;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    ScratchFolder scratch;
    const std::string console = RunEdited(scratch, row.edits, 600);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    if (*row.said) {
      EXPECT_NE(console.find(row.said), std::string::npos) << console;
    }
    const double volume = SummaryVolume(console, row.term);
    EXPECT_GE(volume, row.least) << console;
    EXPECT_LE(volume, row.most) << console;
    ExpectTheVolumesAddUp(console);
    const double error = SummaryVolume(console, "error");
    ASSERT_FALSE(std::isnan(error)) << console;
    if (std::isnan(exampleError)) exampleError = error;
    const double in = SummaryVolume(console, "rain") + SummaryVolume(console, "inflow") +
                      std::fabs(SummaryVolume(console, "levels"));
    if (row.errorShare > 0) {
      EXPECT_LT(std::fabs(error), row.errorShare * in) << console;
    } else {
      EXPECT_NEAR(error, exampleError, 1e-4 * volume) << console;
    }
  }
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
  MakeTilesOf(scratch, "slope", slope);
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
