// The run's count of water in and out: series integrals as the engine reads
// its series, and rain only where the plane keeps it.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "calc/run/model/water_tally.h"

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

// An area's rain set at once, as at every advance: the rates match the
// cells set one by one, and setting the same rate again leaves the sums
// exactly where they were.
TEST(WaterTally, AreaRainMatchesCellByCellAndRepeatsLeaveTheSums) {
  VelWaterTally area, cells;
  std::vector<uint8_t> valid(1024, 1);
  std::vector<float> negative(1024, 0.0f);
  negative[32 * 3 + 3] = -FLT_MAX;  // cell (32, 2) of the unit of cells 30..59 is a sink
  for (VelWaterTally* t : {&area, &cells}) t->NoteUnitCells(29, -1, valid.data(), negative.data());
  // Rows across three units, and a cell given twice.
  std::vector<int32_t> list;
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 20; i < 75; ++i) list.insert(list.end(), {i, j});
  list.insert(list.end(), {21, 0});
  const size_t count = list.size() / 2;
  for (double rate : {2.0, 2.0, 0.3, 0.3, 0.0, 1e-4}) {
    area.SetCellsRain(list.data(), count, rate);
    for (size_t k = 0; k < count; ++k) cells.SetCellRain(list[2 * k], list[2 * k + 1], rate);
    EXPECT_NEAR(area.PlaneRainRate(), cells.PlaneRainRate(), 1e-9) << rate;
    EXPECT_NEAR(area.NotTakenRainRate(), cells.NotTakenRainRate(), 1e-12) << rate;
    // The cell given twice counts once, and rain on the sink enters the
    // plane, which counts what its sinks take.
    EXPECT_NEAR(area.PlaneRainRate(), rate * double(count - 1), 1e-9) << rate;
    EXPECT_EQ(area.NotTakenRainRate(), 0.0) << rate;
  }
  // Two areas that share cells, set in turn and now and then one cell on
  // its own: each time as set cell by cell. Then the same with the lists
  // known by their owners' stamps, with one as long as another.
  std::vector<int32_t> other;
  for (int32_t j = 2; j < 6; ++j)
    for (int32_t i = 50; i < 90; ++i) other.insert(other.end(), {i, j});
  std::vector<int32_t> shifted = list;
  for (size_t k = 0; k < shifted.size(); k += 2) ++shifted[k];
  const struct {
    const std::vector<int32_t>* cells;
    double rate;
    uint64_t stamp;
  } turns[] = {{&list, 1.0, 0},    {&other, 3.0, 0},   {&list, 1.0, 0},    {&other, 3.0, 0},   {&other, 3.0, 0},
               {&list, 1.0, 0},    {&list, 0.5, 0},    {&list, 0.5, 0},    {&other, 0.0, 0},   {&list, 0.5, 0},
               {&other, 0.0, 0},   {&list, 1.0, 5},    {&shifted, 1.0, 6}, {&list, 1.0, 5},    {&shifted, 2.0, 6},
               {&other, 3.0, 7},   {&list, 2.0, 5},    {&shifted, 2.0, 6}, {&shifted, 2.0, 6}, {&list, 0.0, 5}};
  int turn = 0;
  for (const auto& t : turns) {
    area.SetCellsRain(t.cells->data(), t.cells->size() / 2, t.rate, t.stamp);
    for (size_t k = 0; k < t.cells->size() / 2; ++k) cells.SetCellRain((*t.cells)[2 * k], (*t.cells)[2 * k + 1], t.rate);
    if (++turn % 4 == 0)
      for (VelWaterTally* tally : {&area, &cells}) tally->SetCellRain(60, 3, 7.0);
    EXPECT_NEAR(area.PlaneRainRate(), cells.PlaneRainRate(), 1e-9) << turn;
    EXPECT_NEAR(area.NotTakenRainRate(), cells.NotTakenRainRate(), 1e-12) << turn;
  }

  // Again at the rate the cells have: not a bit moves.
  area.SetCellsRain(list.data(), count, 1e-4);
  const double plane = area.PlaneRainRate(), notTaken = area.NotTakenRainRate();
  for (int k = 0; k < 100; ++k) area.SetCellsRain(list.data(), count, 1e-4);
  EXPECT_EQ(area.PlaneRainRate(), plane);
  EXPECT_EQ(area.NotTakenRainRate(), notTaken);
}

}  // namespace

}  // namespace water_tally_test
