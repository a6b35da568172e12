// The grid lookup and both directions of the conversion on synthetic grids;
// expected shifts are worked out by hand from the node values.
#include <gtest/gtest.h>

#include "datum/grid_shift.h"
#include "datum_test_support.h"

namespace grid_shift_test {

namespace {

using namespace datum_test;
using Kelo::latlon;
using Kelo::datum::GridTable;

// Float node values against a double interpolation: about 1e-6 arc-seconds.
constexpr double kTol = 2e-11;

void append(std::vector<Node>& to, const std::vector<Node>& more) { to.insert(to.end(), more.begin(), more.end()); }

// A 4 x 4 block of nodes around the twisted cell (4260, 3160) whose corners are
//   P00 (10, -10)  P01 (12, -11)  P10 (11, -14)  P11 (17, -12)   (dB, dL in ")
// so that inside it dB = 10 + 2u + t + 4ut and dL = -10 - u - 4t + 3ut.
GridTable twisted_grid() {
  std::vector<Node> nodes;
  for (unsigned r = 4259; r <= 4262; ++r)
    for (unsigned c = 3159; c <= 3162; ++c) {
      double db = 5.0 + r % 7 + c % 5, dl = -8.0 - r % 3 - c % 4;
      if (r == 4260 && c == 3160) db = 10, dl = -10;
      if (r == 4260 && c == 3161) db = 12, dl = -11;
      if (r == 4261 && c == 3160) db = 11, dl = -14;
      if (r == 4261 && c == 3161) db = 17, dl = -12;
      nodes.push_back({r, c, db, dl});
    }
  return parse_or_die(grid_text(nodes));
}

TEST(GridShift, BilinearInsideATwistedCell) {
  const GridTable g = twisted_grid();
  const struct {
    double t, u;    // fractions of the cell, north and east
    double db, dl;  // expected, arc-seconds
  } cases[] = {
      {0, 0, 10, -10},         {0, 1, 12, -11},           {1, 0, 11, -14},           {1, 1, 17, -12},
      {0.5, 0.5, 12.5, -11.75}, {0.25, 0.25, 11.0, -11.0625}, {0.25, 0.75, 12.5, -11.1875},
      {0.75, 0.25, 12.0, -12.6875}, {0.75, 0.75, 14.5, -12.0625}, {0.5, 0, 10.5, -12},   {0, 0.5, 11, -10.5},
  };
  for (const auto& c : cases) {
    const latlon p = cell_point(4260, 3160, c.t, c.u);
    latlon shift(-1, -1);
    ASSERT_TRUE(Kelo::datum::grid_shift(g, p, shift)) << c.t << " " << c.u;
    EXPECT_NEAR(shift.lat, c.db * kSec, kTol) << c.t << " " << c.u;
    EXPECT_NEAR(shift.lon, c.dl * kSec, kTol) << c.t << " " << c.u;
    latlon jgd;
    Kelo::datum::tky2jgd(&g, p, jgd, false);
    EXPECT_NEAR(jgd.lat, p.lat + c.db * kSec, kTol);
    EXPECT_NEAR(jgd.lon, p.lon + c.dl * kSec, kTol);
  }
}

// Cells the lookup must refuse, each beside a cell it accepts.
TEST(GridShift, FallsBackWhereTheGridHasNoCell) {
  std::vector<Node> nodes = block(4300, 4303, 3200, 3203, 10, -10);
  std::erase_if(nodes, [](const Node& n) { return n.row == 4301 && n.column == 3201; });  // a gap: -9999
  append(nodes, block(2999, 2999, 2799, 2801, 5, 5));  // row 3000 (25 N) left empty
  append(nodes, block(3001, 3001, 2799, 2801, 5, 5));
  append(nodes, block(5462, 5463, 3353, 3356, 7, 7));  // the table's last rows
  const GridTable g = parse_or_die(grid_text(nodes));

  const struct {
    const char* what;
    latlon p;
    bool covered;
  } cases[] = {
      {"cell beside the gap, south-west", cell_point(4300, 3200, 0.5, 0.5), false},
      {"cell beside the gap, south-east", cell_point(4300, 3201, 0.5, 0.5), false},
      {"cell beside the gap, north-west", cell_point(4301, 3200, 0.5, 0.5), false},
      {"cell beside the gap, north-east", cell_point(4301, 3201, 0.5, 0.5), false},
      {"cell clear of the gap", cell_point(4301, 3202, 0.5, 0.5), true},
      {"cell clear of the gap, north", cell_point(4302, 3200, 0.5, 0.5), true},
      {"a row's last column", cell_point(4300, 3203, 0.5, 0.5), false},
      {"before a row's first column", cell_point(4300, 3199, 0.5, 0.5), false},
      {"the top row of the block", cell_point(4303, 3201, 0.5, 0.5), false},
      {"an empty row (25 N, 135 E)", degrees(25.0, 135.0 + 0.5 / 80), false},
      {"below an empty row", cell_point(2999, 2799, 0.5, 0.5), false},
      {"the last table row but one", cell_point(5462, 3354, 0.5, 0.5), true},
      {"the last table row", cell_point(5463, 3354, 0.5, 0.5), false},
      {"46 N passes the box, row 5520", degrees(46.0, 140.0), false},
      {"20 N passes the box, row 2400", degrees(20.0, 140.0), false},
      {"outside the box", degrees(35.0, 155.0), false},
      {"not a number", latlon(std::nan(""), 2.4), false},
  };
  for (const auto& c : cases) {
    latlon shift(-1, -1);
    EXPECT_EQ(Kelo::datum::grid_shift(g, c.p, shift), c.covered) << c.what;
    if (!c.covered) {
      EXPECT_EQ(shift, latlon(-1, -1)) << c.what << ": the output must stay untouched";
      // Both directions take the three-parameter shift there.
      latlon jgd, expect_jgd, tky, expect_tky;
      Kelo::datum::tky2jgd(&g, c.p, jgd, false);
      Kelo::datum::tky2jgd_three_parameter(c.p, expect_jgd);
      if (!std::isnan(c.p.lat)) {
        EXPECT_EQ(jgd, expect_jgd) << c.what;
      }
      Kelo::datum::jgd2tky(&g, c.p, tky, false);
      Kelo::datum::jgd2tky_three_parameter(c.p, expect_tky);
      if (!std::isnan(c.p.lat)) {
        EXPECT_EQ(tky, expect_tky) << c.what;
      }
    }
  }
}

TEST(GridShift, InverseUndoesAConstantShift) {
  const GridTable g = parse_or_die(grid_text(block(4250, 4270, 3150, 3170, 10.5, -11.25)));
  for (double t : {0.1, 0.5, 0.9})
    for (double u : {0.2, 0.7}) {
      const latlon tky = cell_point(4260, 3160, t, u);
      latlon jgd, back;
      Kelo::datum::tky2jgd(&g, tky, jgd, false);
      // The shift is the stored float, exactly, at every point of the block.
      EXPECT_NEAR(jgd.lat - tky.lat, static_cast<float>(10.5 * kSec), 1e-15);
      EXPECT_NEAR(jgd.lon - tky.lon, static_cast<float>(-11.25 * kSec), 1e-15);
      Kelo::datum::jgd2tky(&g, jgd, back, false);
      EXPECT_NEAR(back.lat, tky.lat, 1e-15);
      EXPECT_NEAR(back.lon, tky.lon, 1e-15);
    }
}

TEST(GridShift, InverseFallsBackFromTheInputWhenAPassFails) {
  // One cell with a 100" northward shift. The start (12" south and 12" east of
  // the JGD2000 position) lies in it; the second estimate 100" south does not.
  const GridTable g = parse_or_die(grid_text(block(4260, 4261, 3160, 3161, 100.0, 0.0)));
  const latlon start = cell_point(4260, 3160, 0.5, 0.5);
  const latlon jgd(start.lat + 12 * kSec, start.lon - 12 * kSec);
  latlon shift;
  ASSERT_TRUE(Kelo::datum::grid_shift(g, start, shift));
  ASSERT_FALSE(Kelo::datum::grid_shift(g, latlon(jgd.lat - shift.lat, jgd.lon - shift.lon), shift));
  latlon tky, expect;
  Kelo::datum::jgd2tky(&g, jgd, tky, false);
  Kelo::datum::jgd2tky_three_parameter(jgd, expect);
  EXPECT_EQ(tky, expect);

  // A first pass that fails (the start outside the cell) ends the same way.
  const latlon far(jgd.lat + 60 * kSec, jgd.lon);
  Kelo::datum::jgd2tky(&g, far, tky, false);
  Kelo::datum::jgd2tky_three_parameter(far, expect);
  EXPECT_EQ(tky, expect);
}

TEST(GridShift, ShiftOnlyFlagIgnoresTheGrid) {
  const GridTable g = twisted_grid();
  const latlon p = cell_point(4260, 3160, 0.5, 0.5);
  latlon grid_result, flagged, expect;
  Kelo::datum::tky2jgd(&g, p, grid_result, false);
  Kelo::datum::tky2jgd(&g, p, flagged, true);
  Kelo::datum::tky2jgd_three_parameter(p, expect);
  EXPECT_EQ(flagged, expect);
  EXPECT_NE(flagged, grid_result);

  Kelo::datum::jgd2tky(&g, p, flagged, true);
  Kelo::datum::jgd2tky_three_parameter(p, expect);
  EXPECT_EQ(flagged, expect);
  // Each step drops the height: there and back misses the start, by little.
  latlon there, back;
  Kelo::datum::tky2jgd(&g, p, there, true);
  Kelo::datum::jgd2tky(&g, there, back, true);
  EXPECT_NE(back, p);
  EXPECT_NEAR(back.lat, p.lat, 1e-9);
  EXPECT_NEAR(back.lon, p.lon, 1e-9);
}

TEST(GridShift, OutputMayBeTheInput) {
  const GridTable g = twisted_grid();
  const latlon p = cell_point(4260, 3160, 0.25, 0.75);
  for (bool flag : {false, true}) {
    latlon a = p, b;
    Kelo::datum::tky2jgd(&g, a, a, flag);
    Kelo::datum::tky2jgd(&g, p, b, flag);
    EXPECT_EQ(a, b);
    Kelo::datum::jgd2tky(&g, a, a, flag);
    Kelo::datum::jgd2tky(&g, b, b, flag);
    EXPECT_EQ(a, b);
  }
}

}  // namespace

}  // namespace grid_shift_test
