// The balance of whole runs with 1-D rivers in a walled bowl (40 x 40 cells of
// 100 m in UTM zone 25 south, floor 5 m, rim 30 m): what a river's held toe
// level puts in, what a tributary hands its main river and what overtops the
// levees onto the plane is counted where it goes. Volumes by hand from the
// rivers' straight trapezoid channels.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/run/tests/bowl_fixture.h"
#include "calc/run/tests/example_run.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/geo/transverse_mercator.h"

namespace river_balance_run_test {

using namespace calc_test;
using namespace calc_test::bowl;

namespace {

// A ditch's line point: the outline point with its bed level.
std::string DitchPoint(double x, double y, double bed) {
  std::string text = Coord(x, y);
  return text.insert(text.size() - std::strlen("</coord>"), " " + std::to_string(bed));
}

// A transverse line's end: "lat,lon" in degrees.
std::string Degrees(double x, double y) {
  const Kelo::latlon p = LatLon(x, y);
  char text[64];
  std::snprintf(text, sizeof text, "%.9f,%.9f", p.lat * 180 / M_PI, p.lon * 180 / M_PI);
  return text;
}

// The channel of every river: a trapezoid with its bed at 1 m, 20 m wide,
// banks rising 1 m every 2.5 m to levee crests at 5 m (the floor's level).
constexpr double kBed = 1, kCrest = 5, kBedWidth = 20, kSide = 2.5 * (kCrest - kBed);
// Its flow area at a level (m2).
double AreaAt(double level) {
  const double d = level - kBed;
  return kBedWidth * d + 2.5 * d * d;
}

struct RiverSpec {
  int id;
  double x0, y0, x1, y1;  // upper and lower end (m)
  const char* inflow;
  const char* toe = "0";  // the downstream toe's levels; "0": an open end
  int joins = -1;         // the river it flows into, at `joinsAt` m from that river's lower end
  double joinsAt = 0;
  const char* pump = nullptr;  // a pump station at its end into the river it joins: its mode and settings
};

// A straight river with sections every 200 m (from three given ones).
std::string River(const RiverSpec& r) {
  const double length = std::hypot(r.x1 - r.x0, r.y1 - r.y0);
  const double ux = (r.x1 - r.x0) / length, uy = (r.y1 - r.y0) / length;
  const double lx = -uy, ly = ux;  // to the left of the flow
  const double half = kBedWidth / 2 + kSide, outer = half + 5;
  const auto line = [&](double off) {
    std::string text;
    for (double t : {0.0, length / 2, length}) text += Coord(r.x0 + lx * off + ux * t, r.y0 + ly * off + uy * t);
    return text;
  };
  // Offset across from the left end, elevation, type (1 and 2 the crests).
  const double points[][3] = {{0, kCrest + 0.5, 0},
                              {5, kCrest, 1},
                              {5 + kSide, kBed, 0},
                              {5 + kSide + kBedWidth, kBed, 0},
                              {5 + 2 * kSide + kBedWidth, kCrest, 2},
                              {10 + 2 * kSide + kBedWidth, kCrest + 0.5, 0}};
  std::string sections;
  for (double distance : {0.0, length / 2, length}) {
    const double cx = r.x1 - ux * distance, cy = r.y1 - uy * distance;
    sections += "<transverseLine id=\"S" + std::to_string(int(distance)) + "\" distance=\"" +
                std::to_string(distance) + "\" left=\"" + Degrees(cx + lx * outer, cy + ly * outer) + "\" right=\"" +
                Degrees(cx - lx * outer, cy - ly * outer) +
                "\" interpolated=\"false\" useHQTable=\"false\" HQTable=\"\" dischargeCoefAlpha=\"1\">";
    for (const auto& p : points) {
      char text[96];
      std::snprintf(text, sizeof text, "<point type=\"%d\" roughness=\"0.03\">%g,%g</point>", int(p[2]), p[0], p[1]);
      sections += text;
    }
    sections += "</transverseLine>";
  }
  return "<diffusionalRiver name=\"river " + std::to_string(r.id) + "\" riverId=\"" + std::to_string(r.id) +
         "\" inflow=\"" + r.inflow + "\" downstreamToeWaterLevel=\"" + r.toe +
         "\" closeDownstreamToe=\"False\" enableConnectionToDrain=\"False\" valid=\"True\" "
         "maxTransverseInterval=\"200\" depthValidMin=\"0.01\" areaValidMin=\"0.003\" upperRiverId=\"" +
         std::to_string(r.joins) + "\" upperRiverDistance=\"" + std::to_string(r.joinsAt) + "\"><centerLine>" +
         line(0) + "</centerLine><leftLine>" + line(half - 1) + "</leftLine><rightLine>" + line(1 - half) +
         "</rightLine><transverseLines>" + sections + "</transverseLines>" +
         (r.pump ? std::string("<drainagePumps><drainagePump name=\"P\" id=\"1\" distance=\"0\" isLeft=\"True\" ") +
                       r.pump + " valid=\"True\" isFlowEnd=\"True\"/></drainagePumps>"
                 : std::string()) +
         "</diffusionalRiver>";
}

// The example's project settings around these rivers, with a calculation
// domain over the whole bowl; `steady`: the rivers start from their steady
// flow.
std::string Project(const std::vector<RiverSpec>& rivers, bool steady, const std::string& ditches = "") {
  std::string head = ReadFile(kExample + "/olinda.xml");
  head = head.substr(0, head.find("<conditions>") + std::strlen("<conditions>"));
  const std::string start = "calcSteadyFlow=\"False\"";
  if (steady) head.replace(head.find(start), start.size(), "calcSteadyFlow=\"True\"");
  std::string text = head + "<diffusionalRivers>";
  for (const RiverSpec& r : rivers) text += River(r);
  const double w = kWest + 1, e = kWest + kCells * kCell - 1, s = kSouth + 1, n = kSouth + kCells * kCell - 1;
  return text + "</diffusionalRivers>" + ditches + "<calcDomains><calcDomain name=\"bowl\" valid=\"True\"><pts>" + Coord(w, s) +
         Coord(w, n) + Coord(e, n) + Coord(e, s) + "</pts></calcDomain></calcDomains></conditions></Tidewell>\n";
}

std::string RunBowl(const ScratchFolder& scratch, const std::string& name, const std::string& project, int seconds) {
  const std::vector<std::string> args = {"-c", kExample + "/settings.xml", "-d", scratch.path("data/dataset.ini"),
                                         "-L", scratch.path("logs"), "-o", name,
                                         "-O", scratch.path(name), "--terrain-cache-folder=" + scratch.path(name),
                                         "--calc-time=" + std::to_string(seconds), scratch.write(name + ".xml", project)};
  const int code = RunHydrorun(scratch, args);
  return "exit " + std::to_string(code) + "\n" + ReadFile(scratch.path("console.txt"));
}

}  // namespace

// A river 3.6 km long along the bowl's middle row, filled from its toe
// (the level rising from its bed at 1 m to 4 m over 3 h, then held): after
// 6 h it stands near 4 m all along, 82.5 m2 of section over 3600 m, and
// all of it came in at the toe. A tributary of 10 m3/s joins a river of
// 20 m3/s half-way down, both ending open: what the tributary gives up is
// what its main river gets, also after a start from their steady flow (the
// water they hold then counts as put in). With 400 and 200 m3/s the two
// overtop their levees onto the plane: what leaves a river there reaches the
// plane.
TEST(RiverBalance, RiversKeepTheirWater) {
  ScratchFolder scratch;
  MakeBowl(scratch);
  const double y = kSouth + 20 * kCell;
  const RiverSpec toe{1, kWest + 200, y, kWest + 3800, y, "1 0 0", "2 0 1 10800 4"};
  const auto pair = [&](const char* mainInflow, const char* tributaryInflow, const char* pump = nullptr) {
    return std::vector<RiverSpec>{{1, kWest + 200, y, kWest + 3800, y, mainInflow},
                                  {2, kWest + 2000, y + 1500, kWest + 2000, y + 30, tributaryInflow, "0", 1, 1800, pump}};
  };
  struct Row {
    const char* edge;
    std::vector<RiverSpec> specs;
    int seconds;
    double inflow;  // m3, by hand
    double held;  // m3 the rivers hold at the end, by hand (0: not worked out)
    bool overtops;
    bool steady = false;
    std::string ditches = "";
  };
  // A ditch of 2 by 1.5 m without inflow across the plane's south, its open
  // end (its line's first point) without levels: it takes in the plane's
  // water and what crosses that end leaves the run.
  const std::string ditch = "<ditches><ditch name=\"D\" riverId=\"20\" inflow=\"1 0 0\" downstreamToeWaterLevel=\"0\" "
                            "closeDownstreamToe=\"False\" maxTransverseInterval=\"200\" depthValidMin=\"0.01\" "
                            "areaValidMin=\"0.003\" onewayRtoP=\"False\" valid=\"True\" roughness=\"0.015\" "
                            "shapeType=\"0\" diameter=\"0\" width=\"2\" height=\"1.5\" upperRiverId=\"-1\"><line>" +
                            DitchPoint(kWest + 550, kSouth + 850, 4.5) + DitchPoint(kWest + 1750, kSouth + 850, 4) +
                            DitchPoint(kWest + 2950, kSouth + 850, 3.5) + "</line></ditch></ditches>";
  const Row rows[] = {
      {"filled from its toe", {toe}, 21600, 0, AreaAt(4) * 3600, false},
      {"a tributary joins", pair("1 0 20", "1 0 10"), 7200, 30.0 * 7200, 0, false},
      {"a tributary joins, from the steady flow", pair("1 0 20", "1 0 10"), 3600, 30.0 * 3600, 0, false, true},
      {"the levees overtopped", pair("1 0 400", "1 0 200"), 3600, 600.0 * 3600, 0, true},
      {"a ditch drains the flooded plane", pair("1 0 400", "1 0 200"), 3600, 600.0 * 3600, 0, true, false, ditch},
      {"a tributary pumped into its main river", pair("1 0 20", "1 0 10", "operationMode=\"0\" maxDischarge=\"5\""),
       7200, 30.0 * 7200, 0, false},
      {"a tributary pumped dry", pair("1 0 20", "1 0 10", "operationMode=\"0\" maxDischarge=\"40\""), 7200,
       30.0 * 7200, 0, false},
  };
  int run = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    const std::string console = RunBowl(scratch, "run" + std::to_string(run++), Project(row.specs, row.steady, row.ditches), row.seconds);
    ASSERT_EQ(console.rfind("exit 0", 0), 0u) << console;
    const double inflow = SummaryVolume(console, "inflow"), rivers = SummaryVolume(console, "rivers");
    const double outflow = SummaryVolume(console, "outflow"), plane = SummaryVolume(console, "plane");
    EXPECT_NEAR(inflow, row.inflow, 1e-6 * row.inflow + 0.1) << console;
    const double moved = std::max(row.inflow, rivers);
    // The steady start's water is put in on a line of its own.
    EXPECT_EQ(SummaryVolume(console, "total", "Summary: water in the models at the start") > 0, row.steady)
        << console;
    if (row.held > 0) {
      EXPECT_NEAR(rivers, row.held, 0.01 * row.held) << console;
      // All of it came in at the toe.
      EXPECT_NEAR(-outflow, rivers, 1e-5 * rivers) << console;
    }
    if (row.overtops) {
      EXPECT_GT(plane, 0.1 * row.inflow) << console;
    } else {
      EXPECT_EQ(plane, 0) << console;
    }
    EXPECT_LT(std::fabs(SummaryVolume(console, "error")), 1e-4 * moved) << console;
  }
}

}  // namespace river_balance_run_test
