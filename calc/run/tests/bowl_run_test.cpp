// Whole runs of hydrorun on a walled bowl: 40 x 40 cells of 100 m in UTM
// zone 25 south, a floor at 5 m inside a rim of 30 m, its western columns a
// sea without ground data where asked. Volumes are worked out by hand from
// the cells the water must cover.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "calc/run/tests/bowl_fixture.h"
#include "calc/run/tests/example_run.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/geo/transverse_mercator.h"

namespace bowl_run_test {

using namespace calc_test;
using namespace calc_test::bowl;

namespace {

constexpr double kCellArea = kCell * kCell;

// A polygon 1 m inside the outline of columns c0..c1 and rows r0..r1 (row 0
// the northern one).
std::string Box(int c0, int r0, int c1, int r1) {
  const double w = kWest + c0 * kCell + 1, e = kWest + (c1 + 1) * kCell - 1;
  const double s = kSouth + (kCells - 1 - r1) * kCell + 1, n = kSouth + (kCells - r0) * kCell - 1;
  return "<pts>" + Coord(w, s) + Coord(w, n) + Coord(e, n) + Coord(e, s) + "</pts>";
}

// The example's project settings around these conditions, with a
// calculation domain over the whole bowl, or over `domain`.
std::string Project(const std::string& conditions, bool excludeWaters = false, const std::string& domain = "") {
  std::string head = ReadFile(kExample + "/olinda.xml");
  head = head.substr(0, head.find("<conditions>") + std::strlen("<conditions>"));
  const std::string flag = "excludeWaters=\"False\"";
  if (excludeWaters) head.replace(head.find(flag), flag.size(), "excludeWaters=\"True\"");
  return head + conditions + "<calcDomains><calcDomain name=\"bowl\" valid=\"True\">" +
         (domain.empty() ? Box(0, 0, kCells - 1, kCells - 1) : domain) +
         "</calcDomain></calcDomains></conditions></Tidewell>\n";
}

// Runs the project for `seconds` with the bowl's dataset: "exit N" and the
// console.
std::string RunBowl(const ScratchFolder& scratch, const std::string& name, const std::string& project, int seconds,
                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"-c", kExample + "/settings.xml", "-d", scratch.path("data/dataset.ini"),
                                   "-L", scratch.path("logs"), "-o", "bowl",
                                   "-O", scratch.path(name), "--terrain-cache-folder=" + scratch.path(name),
                                   "--calc-time=" + std::to_string(seconds)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(scratch.write(name + ".xml", project));
  const int code = RunHydrorun(scratch, args);
  return "exit " + std::to_string(code) + "\n" + ReadFile(scratch.path("console.txt"));
}

// A water-depth line along row 20 of the floor holding 1 m.
std::string FillLine() {
  const double y = kSouth + 19 * kCell + 50;
  return "<waterDepths><waterDepth name=\"fill\" appearTime=\"0\" disappearTime=\"464269071599999\" "
         "waterDepth=\"2 0 1 10800 1\" valid=\"True\"><pts>" +
         Coord(kWest + 5 * kCell + 50, y) + Coord(kWest + 34 * kCell + 50, y) + "</pts></waterDepth></waterDepths>";
}

}  // namespace

// What cells held at a level put in is counted with its sign: a water-depth
// line fills the bowl's 38 x 38 floor cells to 1 m, and a domain boundary
// around the 16 x 16 cells of its middle, fed by that run's set, puts the
// water the set held there into them, through the levels of its ring and
// the flows the set imposes on the ring's outer faces.
TEST(Bowl, HeldLevelsCountTheWaterTheyPutIn) {
  ScratchFolder scratch;
  MakeBowl(scratch);
  struct Row {
    const char* edge;
    std::string name, conditions;
    std::vector<std::string> extra;
    double volume;  // m3 in the plane at the end, by hand
  };
  const Row rows[] = {
      {"water depths", "bowl", FillLine(), {}, 38 * 38 * kCellArea * 1.0},
      {"domain boundary fed by that set", "inner",
       "<domainBoundaries><domainBoundary name=\"middle\" valid=\"True\" source=\"bowl\">" + Box(12, 12, 27, 27) +
           "</domainBoundary></domainBoundaries>",
       {"--source-log-folder=" + scratch.path("bowl")}, 16 * 16 * kCellArea * 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    const std::string console = RunBowl(scratch, row.name, Project(row.conditions), 10800, row.extra);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    const double plane = SummaryVolume(console, "plane"), levels = SummaryVolume(console, "levels");
    EXPECT_NEAR(plane, row.volume, 0.01 * row.volume) << console;
    EXPECT_NEAR(levels, plane, 1e-5 * row.volume) << console;
    EXPECT_LT(std::fabs(SummaryVolume(console, "error")), 1e-5 * row.volume) << console;
  }
}

// The plane's water is the depth its cells hold, whatever their levels say.
// A film on two floor cells of the seaside bowl makes a 100 m set whose unit
// over the bowl's south-west carries levels: the sea's 0 m (cells without
// ground data stand at 0) and the floor's 5 m, no depth at the ring of a
// domain over columns and rows 2 to 37. Run finer, the ring cells over the
// sea's last column lie between the two cell centres and are held between
// 0 and 5 m over their own ground of 0 m with no depth (at 50 m one cell at
// 1.25 m, at 25 m two at 0.625 and 1.875 m): nothing goes in, the plane
// stays dry and holds nothing. A column of 1 m on the 4 x 4 floor cells of the middle
// is water the plane holds from the start (its levels follow only with the
// first step): 16 cells of 1 m, all of it put in.
TEST(Bowl, ThePlaneHoldsTheDepthsOfItsCells) {
  ScratchFolder scratch;
  MakeBowl(scratch, 10);
  const double y = kSouth + 20 * kCell + 50;
  const std::string film = "<waterDepths><waterDepth name=\"film\" appearTime=\"0\" "
                           "disappearTime=\"464269071599999\" waterDepth=\"2 0 0.01 10800 0.01\" valid=\"True\">"
                           "<pts>" + Coord(kWest + 2050, y) + Coord(kWest + 2150, y) +
                           "</pts></waterDepth></waterDepths>";
  ASSERT_EQ(RunBowl(scratch, "dry", Project(film), 600).rfind("exit 0", 0), 0u);
  const std::string ring = "<domainBoundaries><domainBoundary name=\"domain\" valid=\"True\" source=\"bowl\">" +
                           Box(2, 2, 37, 37) + "</domainBoundary></domainBoundaries>";
  const std::string fromDry = "--source-log-folder=" + scratch.path("dry");
  struct Row {
    const char* edge;
    std::string conditions;
    std::vector<std::string> extra;
    double volume;  // m3 in the plane at the end, by hand
  };
  const Row rows[] = {
      {"held at the dry set's levels, 50 m", ring, {"-m", "50", fromDry}, 0},
      {"held at the dry set's levels, 25 m", ring, {"-m", "25", fromDry}, 0},
      {"a column set on the floor",
       "<columns><column name=\"middle\" appearTime=\"0\" disappearTime=\"464269071599999\" height=\"1\" "
       "valid=\"True\">" +
           Box(18, 18, 21, 21) + "</column></columns>",
       {},
       16 * kCellArea * 1.0},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    const std::string console =
        RunBowl(scratch, "run" + std::to_string(run++), Project(row.conditions), 600, row.extra);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    const double plane = SummaryVolume(console, "plane");
    EXPECT_NEAR(plane, row.volume, 1e-5 * row.volume + 0.1) << console;
    EXPECT_NEAR(SummaryVolume(console, "levels"), 0, 0.1) << console;
    EXPECT_LT(std::fabs(SummaryVolume(console, "error")), 1e-5 * row.volume + 0.1) << console;
    EXPECT_EQ(console.find("largest plane depth 0 m (the plane is dry)") != std::string::npos, row.volume == 0)
        << console;
  }
}

// A surge's tide of 6 m floods the 5 m land its area takes in beside the
// sea of columns 0 to 9: with the area's outline closed, the land of
// columns 10 to 14 (rows 1 to 38) to 1 m; left open, the whole floor, 29 x
// 38 cells. A calculation domain that starts inside the area (columns and
// rows 2 to 37, the area over rows 5 to 34) floods what both take in:
// columns 10 to 14 of rows 5 to 34. An area over the sea alone, or over
// land alone, has no cell where sea meets land, and an outline of two
// points no cell at all: the run says so, naming the surge and why.
TEST(Bowl, ATideFloodsTheLandItsAreaTakesIn) {
  ScratchFolder scratch;
  MakeBowl(scratch, 10);
  const auto surge = [](const char* name, const std::string& pts, const char* more) {
    return std::string("<surges><surge name=\"") + name + "\" tideLevel=\"2 0 6 10800 6\" " + more +
           " valid=\"True\">" + pts + "</surge></surges>";
  };
  const std::string unheld = "has no cell where its sea meets its land";
  struct Row {
    const char* edge;
    std::string conditions;
    double volume;  // m3 in the plane at the end, by hand
    const char* said;
    std::string domain;
  };
  const Row rows[] = {
      {"sea and five land columns", surge("west sea", Box(0, 0, 14, kCells - 1), ""), 5 * 38 * kCellArea, "", ""},
      {"a domain starting inside the area", surge("west sea", Box(0, 5, 14, 34), ""), 5 * 30 * kCellArea, "",
       Box(2, 2, 37, 37)},
      {"outline left open", surge("west sea", Box(0, 0, 14, kCells - 1), "closeBoundary=\"False\""),
       29 * 38 * kCellArea, "", ""},
      {"the sea alone", surge("sea alone", Box(0, 0, 9, kCells - 1), ""), 0,
       "surge \"sea alone\" has no cell where its sea meets its land (of its cells 400 have no ground data", ""},
      {"land alone", surge("land alone", Box(15, 0, 24, kCells - 1), ""), 0,
       "surge \"land alone\" has no cell where its sea meets its land (of its cells 0 have no ground data, the "
       "sea, and 400 have ground)",
       ""},
      {"an outline of two points",
       surge("line", "<pts>" + Coord(kWest + 50, kSouth + 50) + Coord(kWest + 1450, kSouth + 3950) + "</pts>", ""),
       0, "surge \"line\" takes in no cell of the plane (no cell's centre lies inside its outline): its level "
          "reaches no cell.",
       ""},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    const std::string console =
        RunBowl(scratch, "run" + std::to_string(run++), Project(row.conditions, false, row.domain), 10800);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    const double plane = SummaryVolume(console, "plane");
    EXPECT_NEAR(plane, row.volume, 0.01 * row.volume + 1) << console;
    EXPECT_NEAR(SummaryVolume(console, "levels"), plane, 1e-5 * row.volume + 1) << console;
    if (*row.said) {
      EXPECT_NE(console.find(row.said), std::string::npos) << console;
    } else {
      EXPECT_EQ(console.find(unheld), std::string::npos) << console;
    }
  }
}

// Cells off the dataset's tiles are sinks, and a run where most are says
// so once, asking about missing tiles only where the dataset lists a tile
// it could not read, which it names.
TEST(Bowl, CellsOffTheTilesAreSaidForWhatTheyAre) {
  ScratchFolder scratch;
  MakeBowl(scratch);
  std::string dataset = ReadFile(scratch.path("data/dataset.ini"));
  const size_t bounds = dataset.find("bounds=");
  ASSERT_NE(bounds, std::string::npos);
  // Only two tiles of the bowl's middle are listed.
  scratch.write("data/dataset.ini", dataset.substr(0, bounds) + "bounds=8254,5576,8256,5577\n");
  struct Row {
    const char* edge;
    std::function<void()> change;
    const char* said;
  };
  const std::string tile = scratch.path("data/tiles/8255_5576.dem");
  const Row rows[] = {
      {"no tile listed there", [] {}, "lie on no elevation tile (the dataset has no tile there)"},
      {"the listed tile unreadable", [&] { std::filesystem::remove(tile); },
       "lie on no elevation tile (some tile files the dataset lists could not be read)"},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    row.change();
    const std::string console = RunBowl(scratch, "run" + std::to_string(run++), Project(FillLine()), 600);
    EXPECT_NE(console.find(row.said), std::string::npos) << console;
    EXPECT_EQ(console.find("No ground data was found for"), std::string::npos) << console;
    EXPECT_EQ(console.find("missing?"), std::string::npos) << console;
    const size_t named = console.find(tile);
    EXPECT_EQ(named != std::string::npos, run == 2) << console;
    if (named != std::string::npos) {
      EXPECT_EQ(console.find(tile, named + 1), std::string::npos) << console;
    }
  }
}

}  // namespace bowl_run_test
