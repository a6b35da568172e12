// The run's count of water in and out: series integrals as the engine reads
// its series, and rain only where the plane keeps it.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "calc/run/water_tally.h"

namespace water_tally_test {

namespace {

TEST(WaterTally, SeriesIntegralsHoldTheEndsAndFollowTheLines) {
  const CVelPairTable ramp = {{0, 0}, {3600, 30}, {7200, 30}, {7201, 0}};
  struct Case {
    const char* what;
    CVelPairTable series;
    double t0, t1, want;
  } cases[] = {
      {"rising part", ramp, 0, 600, 0.5 * 600 * 5},
      {"across a break", ramp, 3000, 4200, (25 + 30) / 2.0 * 600 + 30 * 600},
      {"after the last point", ramp, 7300, 7400, 0},
      {"before the first point", {{100, 2}, {200, 4}}, 0, 100, 200},
      {"one point held", {{50, 3}}, 0, 10, 30},
      {"empty", {}, 0, 10, 0},
      {"backwards", ramp, 600, 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(VelSeriesIntegral(c.series, c.t0, c.t1), c.want, 1e-6) << c.what;
}

TEST(WaterTally, RainCountsOnCellsThatHoldWaterOrTakeItOut) {
  VelWaterTally tally;
  // A unit whose first (halo) cell is (-1, -1): interior cells 0..29.
  std::vector<uint8_t> valid(1024, 1);
  std::vector<float> negative(1024, 0.0f);
  const int sink = 32 * 1 + 1;      // interior cell (0, 0)
  const int drained = 32 * 1 + 2;   // interior cell (1, 0)
  const int outside = 32 * 2 + 1;   // interior cell (0, 1)
  negative[sink] = -FLT_MAX;
  negative[drained] = -1e-6f;
  valid[outside] = 0;
  tally.NoteUnitCells(-1, -1, valid.data(), negative.data());
  EXPECT_EQ(tally.CellKindAt(0, 0), 2);
  EXPECT_EQ(tally.CellKindAt(1, 0), 3);
  EXPECT_EQ(tally.CellKindAt(0, 1), 0);
  EXPECT_EQ(tally.CellKindAt(5, 5), 1);
  EXPECT_EQ(tally.CellKindAt(40, 5), 1);  // not described yet
  EXPECT_EQ(tally.CellsTakingOut(), 2);
  // Described again: the count does not grow.
  tally.NoteUnitCells(-1, -1, valid.data(), negative.data());
  EXPECT_EQ(tally.CellsTakingOut(), 2);

  for (int i : {0, 1, 5, 40}) tally.SetCellRain(i, 0, 2.0);
  tally.SetCellRain(0, 1, 2.0);
  // Rain on the sink enters the plane, which counts what its sinks take;
  // the cell outside the domain keeps none, and what falls there is apart.
  EXPECT_DOUBLE_EQ(tally.PlaneRainRate(), 8.0);
  EXPECT_DOUBLE_EQ(tally.NotTakenRainRate(), 2.0);
  tally.SetCellRain(5, 0, 0.5);
  tally.SetCellRain(40, 0, 0);
  EXPECT_DOUBLE_EQ(tally.PlaneRainRate(), 4.5);

  // Rain set before the cell's unit was described moves with the cell: the
  // unit of cells 60..89 turns out to lie outside the domain.
  tally.SetCellRain(70, 0, 1.0);
  EXPECT_DOUBLE_EQ(tally.PlaneRainRate(), 5.5);
  std::vector<uint8_t> outsideAll(1024, 0);
  tally.NoteUnitCells(59, -1, outsideAll.data(), negative.data());
  EXPECT_DOUBLE_EQ(tally.PlaneRainRate(), 4.5);
  EXPECT_DOUBLE_EQ(tally.NotTakenRainRate(), 3.0);
}

}  // namespace

}  // namespace water_tally_test
