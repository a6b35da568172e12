// Where the grid file is found, what happens without one, and the first load
// from several threads, through the shared library in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "datum/grid_shift.h"
#include "datum/grid_source.h"
#include "datum/tky_jgd.h"
#include "datum_test_support.h"

namespace grid_source_test {

namespace {

using namespace datum_test;
using Kelo::latlon;

// The order of the list matters, since it decides which file is tried first. A path named in the
// environment is the only candidate, and an empty name counts as unset. A relative XDG folder is
// passed over for the home folder.
TEST(GridSource, Candidates) {
  const std::string lib = "/opt/t/bin/libkelodatum.so";
  // Candidates are compared as text, so bin/.. stays unresolved here, and a library name without a
  // folder gives ./../data in the last row.
  const std::string beside = "/opt/t/bin/../data/datum/tky-jgd-grid.txt";
  const struct {
    const char* env;
    const char* xdg;
    const char* home;
    std::string library;
    std::vector<std::string> expected;
  } cases[] = {
      {"/g/grid.txt", "/x", "/h", lib, {"/g/grid.txt"}},
      {"", "/x", "/h", lib, {"/x/Tarvel/datum/tky-jgd-grid.txt", beside}},
      {nullptr, nullptr, "/h", lib, {"/h/.local/share/Tarvel/datum/tky-jgd-grid.txt", beside}},
      {nullptr, "rel", "/h", lib, {"/h/.local/share/Tarvel/datum/tky-jgd-grid.txt", beside}},
      {nullptr, nullptr, nullptr, lib, {beside}},
      {nullptr, nullptr, nullptr, "", {}},
      {nullptr, nullptr, nullptr, "libkelodatum.so", {"./../data/datum/tky-jgd-grid.txt"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Kelo::datum::grid_candidates(c.env, c.xdg, c.home, c.library), c.expected)
        << (c.env ? c.env : "-") << " " << (c.xdg ? c.xdg : "-") << " " << c.library;
}

TEST(GridSource, AMissingFileMovesOnAndABrokenOneEndsTheSearch) {
  ScratchDir dir;
  const std::string good = dir.write("good.txt", grid_text(block(4260, 4261, 3160, 3161, 1, 2)));
  const std::string bad = dir.write("bad.txt", "H\n53394611 1\n");
  const std::string none = dir.path("none.txt");

  Kelo::datum::GridState s;
  Kelo::datum::load_first_grid({none, good}, s);
  EXPECT_TRUE(s.usable);
  EXPECT_EQ(s.path, good);
  EXPECT_EQ(s.table.points.size(), 4u);

  Kelo::datum::GridState broken;
  // The good file comes last, so an unusable state shows that the search stopped at the refused
  // one.
  Kelo::datum::load_first_grid({none, bad, good}, broken);
  EXPECT_FALSE(broken.usable);
  EXPECT_TRUE(broken.table.rows.empty());
  EXPECT_EQ(broken.error,
            "no usable Tokyo datum to JGD2000 parameter grid, so conversions use the three-parameter shift (" + none +
                ": not found; " + bad + ":2: the dL value is missing)");

  Kelo::datum::GridState nothing;
  // An empty list must still give a reason, though there is no path to name.
  Kelo::datum::load_first_grid({}, nothing);
  EXPECT_FALSE(nothing.usable);
  EXPECT_NE(nothing.error.find("no place to look"), std::string::npos);
}

// ---- the shared library in its own process -------------------------------------

struct ProbeRun {
  // Both output streams of the probe, line by line, so an error message from it upsets the line
  // counts the tests check.
  std::vector<std::string> out;
  std::string log;
};

// Runs the probe with the given environment (an empty value unsets the name).
ProbeRun probe(const ScratchDir& dir, const std::vector<std::pair<std::string, std::string>>& env, int threads,
               const std::vector<latlon>& points) {
  // env reads its -u options only before the first NAME=value, so callers must list the names to
  // unset ahead of those they set.
  std::string cmd = "env";
  for (const auto& [name, value] : env) cmd += value.empty() ? " -u " + name : " " + name + "=" + quoted(value);
  const std::string logs = dir.path("logs");
  std::filesystem::create_directories(logs);
  // A test may run the probe several times in one folder; a log left from an earlier run would add
  // to the counts.
  std::filesystem::remove(logs + "/probe.log");
  cmd += " " + quoted(KELODATUM_PROBE) + " " + quoted(logs) + " " + std::to_string(threads);
  char buf[64];
  for (const latlon& p : points) {
    // 17 significant digits are enough to carry a double through text unchanged.
    std::snprintf(buf, sizeof buf, " %.17g %.17g", p.lat / kDeg, p.lon / kDeg);
    cmd += buf;
  }
  ProbeRun r;
  r.out = run_tool(cmd + " 2>&1");
  r.log = dir.read("logs/probe.log");
  return r;
}

// The search resumes one character after each hit, so counting "\n" gives the number of complete
// log lines.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The loaded grid belongs to the process, so every environment under test needs a probe process of
// its own. GoogleTest builds a new fixture for each test, which gives each one a fresh scratch
// folder.
class Probe : public ::testing::Test {
 protected:
  ScratchDir dir;
  // A constant shift of (+10", -11") around the cell (4260, 3160), 35.5 N 139.5 E.
  const std::string grid_text_ = grid_text(block(4255, 4265, 3155, 3165, 10.0, -11.0));
  const latlon inside = cell_point(4260, 3160, 0.5, 0.5);
  // 43 N is row 43 * 120 = 5160, far north of the block's last row 4265.
  const latlon outside = degrees(43.0, 141.0);
};

TEST_F(Probe, GridNamedInTheEnvironmentIsUsedFromEightThreads) {
  const std::string grid = dir.write("grid.txt", grid_text_);
  // A broken file in the per-user folder is not looked at.
  dir.write("xdg/Tarvel/datum/tky-jgd-grid.txt", "broken");
  const ProbeRun r = probe(dir, {{"KELODATUM_GRID", grid}, {"XDG_DATA_HOME", dir.path("xdg")}}, 8, {inside, outside});
  // Two status lines come first, then one line per point: 2 + 2 = 4.
  ASSERT_EQ(r.out.size(), 4u) << (r.out.empty() ? "" : r.out[0]);
  EXPECT_EQ(r.out[0], "threads agree");
  // The reason would follow the flag, so nothing after the blank means no error text.
  EXPECT_EQ(r.out[1], "grid 1 ");
  const std::vector<double> v = numbers(r.out[2]);
  ASSERT_EQ(v.size(), 4u);
  // Each point line holds the Tokyo to JGD2000 result, then the reverse, latitude first. 10" is
  // about 4.85e-5 radians, where rounding to float costs up to 1.8e-12, so 1e-11 leaves room for
  // the stored value.
  EXPECT_NEAR(v[0] * kDeg, inside.lat + 10 * kSec, 1e-11);
  EXPECT_NEAR(v[1] * kDeg, inside.lon - 11 * kSec, 1e-11);
  EXPECT_NEAR(v[2] * kDeg, inside.lat - 10 * kSec, 1e-11);
  EXPECT_NEAR(v[3] * kDeg, inside.lon + 11 * kSec, 1e-11);
  // Outside the grid: the three-parameter shift.
  latlon expect;
  Kelo::datum::tky2jgd_three_parameter(outside, expect);
  const std::vector<double> w = numbers(r.out[3]);
  ASSERT_EQ(w.size(), 4u);
  // No stored float takes part in this shift, so the limit can be far tighter than inside the
  // grid.
  EXPECT_NEAR(w[0] * kDeg, expect.lat, 1e-14);
  EXPECT_NEAR(w[1] * kDeg, expect.lon, 1e-14);
  EXPECT_EQ(count(r.log, "Error"), 0) << r.log;
}

// A missing or broken grid must not stop conversions: every case still expects a result for the
// point, taken from the three-parameter shift.
TEST_F(Probe, WithoutAUsableFileOneErrorLineNamesThePathsTried) {
  const std::string grid = dir.write("grid.txt", grid_text_);
  const struct {
    std::string what;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> reasons;  // in the status text and the log line, in order
  } cases[] = {
      {"the named file is missing, a good per-user file is not used",
       {{"KELODATUM_GRID", dir.path("typo.txt")}, {"XDG_DATA_HOME", dir.path("xdg")}},
       {dir.path("typo.txt") + ": not found"}},
      {"no file anywhere",
       {{"KELODATUM_GRID", ""}, {"XDG_DATA_HOME", ""}, {"HOME", dir.path("home")}},
       {dir.path("home") + "/.local/share/Tarvel/datum/tky-jgd-grid.txt: not found",
        "/../data/datum/tky-jgd-grid.txt: not found"}},
      {"a broken per-user file",
       {{"KELODATUM_GRID", ""}, {"XDG_DATA_HOME", dir.path("bad")}},
       {dir.path("bad") + "/Tarvel/datum/tky-jgd-grid.txt:3: the mesh code 1234567x is not eight digits"}},
  };
  dir.write("xdg/Tarvel/datum/tky-jgd-grid.txt", grid_text_);
  dir.write("bad/Tarvel/datum/tky-jgd-grid.txt", "header\n53394611 1 2\n1234567x 1 2\n");
  for (const auto& c : cases) {
    const ProbeRun r = probe(dir, c.env, 8, {inside});
    ASSERT_EQ(r.out.size(), 3u) << c.what << ": " << (r.out.empty() ? "" : r.out[0]);
    EXPECT_EQ(r.out[0], "threads agree") << c.what;
    EXPECT_EQ(r.out[1].rfind("grid 0 no usable Tokyo datum to JGD2000 parameter grid", 0), 0u) << r.out[1];
    // Eight threads meet the failure, yet a single newline means it was logged once for the whole
    // process.
    EXPECT_EQ(count(r.log, "\n"), 1) << c.what << ": " << r.log;
    EXPECT_EQ(count(r.log, " Error: kelodatum: no usable Tokyo datum"), 1) << c.what << ": " << r.log;
    // Each search starts where the previous reason was found, so the log must name the paths in
    // the order they were tried. The status text is checked for presence only.
    std::size_t at = 0;
    for (const std::string& reason : c.reasons) {
      EXPECT_NE(r.out[1].find(reason), std::string::npos) << c.what << ": " << reason;
      at = r.log.find(reason, at);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << reason << " in " << r.log;
    }
    latlon expect;
    Kelo::datum::tky2jgd_three_parameter(inside, expect);
    const std::vector<double> v = numbers(r.out[2]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[0] * kDeg, expect.lat, 1e-14) << c.what;
    EXPECT_NEAR(v[1] * kDeg, expect.lon, 1e-14) << c.what;
  }
  (void)grid;
}

// The plane forms on a grid: PROJ's transverse Mercator on each ellipsoid
// around the grid's constant shift, which both directions apply exactly.
TEST_F(Probe, PlaneFormsOnTheGridMatchProjAroundTheShift) {
  if (!have_tool("proj")) GTEST_SKIP() << "PROJ's proj (proj-bin) is needed";
  // Zone 9 (origin 36 N, 139 50' E), a few kilometres around its origin.
  const std::string grid = dir.write("grid9.txt", datum_test::grid_text(block(4305, 4335, 3170, 3205, 10.0, -11.0)));
  // Metres east and north of the origin, which lies at row 4320 and column 3186.7. The farthest
  // point is about four cells away each way, well inside the block, so no conversion leaves the
  // grid.
  const std::vector<std::pair<double, double>> points = {{0, 0}, {1234.5, -2345.6}, {-4000, 3000}, {4500, 4000}};
  // zone=9 stands where the thread count goes in the other runs; the output is then one line per
  // point, without status lines.
  std::string cmd = "env KELODATUM_GRID=" + quoted(grid) + " " + quoted(KELODATUM_PROBE) + " " +
                    quoted(dir.path()) + " zone=9";
  std::vector<std::string> plane;
  for (const auto& [x, y] : points) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.17g %.17g", x, y);
    cmd += buf;
    // The same digits go to the probe and to proj, less the leading blank, so both start from
    // equal coordinates.
    plane.push_back(std::string(buf).substr(1));
  }
  const std::vector<std::string> out = run_tool(cmd + " 2>&1");
  ASSERT_EQ(out.size(), points.size()) << (out.empty() ? "" : out[0]);

  const std::string tm = "+proj=tmerc +lat_0=36 +lon_0=139.83333333333333 +k=0.9999 +x_0=0 +y_0=0 ";
  const std::string bessel = tm + "+a=6377397.155 +rf=299.152813";
  const std::string grs80 = tm + "+a=6378137 +rf=298.257222101";
  // Tokyo plane -> Tokyo latitude/longitude -> plus the shift -> JGD2000 plane.
  const auto shifted = [&](const std::string& from, const std::string& to, double sign) {
    // proj writes longitude before latitude, so the -11" belongs to the first number and the +10"
    // to the second. Because the shift is constant, the reverse direction is the same step with
    // the sign turned.
    std::vector<std::string> lonlat;
    for (const std::string& line : run_tool("proj -I -f %.15f " + from, plane)) {
      const std::vector<double> v = numbers(line);
      char buf[96];
      std::snprintf(buf, sizeof buf, "%.15f %.15f", v.at(0) + sign * -11.0 / 3600, v.at(1) + sign * 10.0 / 3600);
      lonlat.push_back(buf);
    }
    return run_tool("proj -f %.6f " + to, lonlat);
  };
  const std::vector<std::string> forward = shifted(bessel, grs80, 1.0);
  const std::vector<std::string> inverse = shifted(grs80, bessel, -1.0);
  ASSERT_EQ(forward.size(), points.size());
  ASSERT_EQ(inverse.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The probe's first pair is the result towards JGD2000 and the second the result towards
    // Tokyo, both in metres, so 1e-3 is one millimetre.
    const std::vector<double> got = numbers(out[i]), f = numbers(forward[i]), b = numbers(inverse[i]);
    ASSERT_EQ(got.size(), 4u) << out[i];
    // The stored float shift differs from 10" and -11" by under 1e-6", 0.03 mm.
    EXPECT_NEAR(got[0], f.at(0), 1e-3) << i;
    EXPECT_NEAR(got[1], f.at(1), 1e-3) << i;
    EXPECT_NEAR(got[2], b.at(0), 1e-3) << i;
    EXPECT_NEAR(got[3], b.at(1), 1e-3) << i;
  }
}

// ---- the published grid, when it is installed -----------------------------------

TEST(PublishedGrid, MatchesItsKnownFigures) {
  // This test uses the grid that the test process itself finds, not the probe's, and is skipped
  // when none is usable.
  std::string error;
  if (!Kelo::datum_grid_status(error)) GTEST_SKIP() << "the published grid is not installed: " << error;
  const Kelo::datum::GridTable& g = Kelo::datum::process_grid_state().table;
  ASSERT_EQ(g.rows.size(), 2580u);
  int empty = 0;
  // A row without nodes has first above last; the comparison adds 1 for each.
  for (const Kelo::datum::GridRow& r : g.rows) empty += r.first > r.last;
  EXPECT_EQ(empty, 332);
  EXPECT_EQ(g.points.size(), 571779u);
  // The other 179517 points are gaps inside the row spans, kept so that a column can be found by
  // its offset.
  EXPECT_EQ(std::count_if(g.points.begin(), g.points.end(),
                          [](const Kelo::datum::GridPoint& p) { return p.dlat != Kelo::datum::kNoValue; }),
            392262);
  EXPECT_EQ(g.row(2884).first, 1901);
  EXPECT_EQ(g.row(2884).last, 1904);
  EXPECT_EQ(g.row(5463).first, 3353);
  EXPECT_EQ(g.row(5463).last, 3356);

  latlon shift;
  // 35.68 * 120 = 4281.6 and 39.77 * 80 = 3181.6, so the point lies in cell (4281, 3181).
  ASSERT_TRUE(Kelo::tky2jgd_grid_shift(degrees(35.68, 139.77), shift));
  EXPECT_NEAR(shift.lat / kSec, 11.65, 0.01);
  EXPECT_NEAR(shift.lon / kSec, -11.64, 0.01);

  const latlon tsukuba = degrees(36.100578889, 140.091149167);
  latlon jgd, back;
  Kelo::tky2jgd(tsukuba, jgd, false);
  // The expected shift is about +11.49" north and -11.80" east.
  EXPECT_NEAR(jgd.lat / kDeg, 36.10377077065109, 1e-9);
  EXPECT_NEAR(jgd.lon / kDeg, 140.08787082896106, 1e-9);
  Kelo::jgd2tky(jgd, back, false);
  // 1e-9 degrees is about 0.1 mm on the ground; the inverse works from estimates, so exact
  // equality is not asked for.
  EXPECT_NEAR(back.lat / kDeg, 36.100578889, 1e-9);
  EXPECT_NEAR(back.lon / kDeg, 140.091149167, 1e-9);
}

}  // namespace

}  // namespace grid_source_test
