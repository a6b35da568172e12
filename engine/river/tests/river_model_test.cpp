// River model data, configuration, boundary-condition registration and the
// exported getters.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "river/river_bcond.h"
#include "river/river_structures.h"
#include "river_test_util.h"

namespace RiverOne::test {

namespace river_model_test {
namespace {

struct CtrlHolder {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  ~CtrlHolder() { FcCtrl_Destroy(ctrl); }
};

TEST(RiverLayout, CellsMapToUnitsWithHaloCopies) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 126;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 5.0f);
  EXPECT_EQ(FcRiver_FinishLgTr(river), 1);  // a second call builds nothing more
  ASSERT_EQ(FcRiver_GetCellNum(river), 126);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  // 126 cells: unit 0 holds cells -1 .. 124, unit 1 cells 125 .. 127.
  ASSERT_EQ(river->units.size(), 2u);
  EXPECT_EQ(river->Cell(-1).unit, river->units[0].get());
  EXPECT_EQ(river->Cell(-1).j, 1);
  EXPECT_EQ(river->Cell(124).j, 126);
  EXPECT_EQ(river->Cell(125).unit, river->units[1].get());
  EXPECT_EQ(river->Cell(125).j, 1);
  EXPECT_EQ(river->Cell(127).j, 3);
  const CRiverOneSimUnit& u0 = *river->units[0];
  const CRiverOneSimUnit& u1 = *river->units[1];
  // Halos mirror the neighbour's cells.
  EXPECT_EQ(u0.bed[127], u1.bed[1]);
  EXPECT_EQ(u1.bed[0], u0.bed[126]);
  EXPECT_EQ(u1.cellLength[0], u0.cellLength[126]);
  EXPECT_EQ(u0.realCell[127], 1);
  EXPECT_EQ(u1.realCell[2], 0);  // ghost cell 126
  EXPECT_EQ(u1.faceFlag[2], 1);  // face N
  EXPECT_EQ(u1.faceFlag[3], 0);
  // Ghost cells carry the end sections.
  EXPECT_EQ(u0.sections[1], river->Section(0));
  EXPECT_EQ(u1.sections[2], river->Section(125));
  EXPECT_EQ(u1.sections[3], river->Section(125));

  double sum = 0.0;
  for (int c = 0; c < 126; ++c) {
    const CellRef r = river->Cell(c);
    sum += r.unit->cellLength[r.j];
  }
  EXPECT_NEAR(sum, 125 * ch.dx, 1e-3);

  // Getters return N entries, cell 0 first, across the unit boundary.
  const float* bed = FcRiver_GetBedz(river);
  for (int c = 0; c < 126; ++c) EXPECT_FLOAT_EQ(bed[c], BedAt(ch, c)) << "cell " << c;
  // Float getters share one buffer.
  EXPECT_EQ(FcRiver_GetA(river), FcRiver_GetQ(river));
  const double* ogs = FcRiver_GetOgs(river);
  EXPECT_DOUBLE_EQ(ogs[125], 125 * ch.dx);
  const double* og = FcRiver_GetOg(river);
  EXPECT_NEAR(og[2 * 3], 3 * ch.dx, 1e-9);
}

TEST(RiverLayout, SToIPicksTheNearestCell) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 5;
  ch.dx = 10.0;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 5.0f);
  struct Case {
    double s;
    int cell;
  } cases[] = {
      {-3.0, 0},  // below the first distance
      {0.0, 0},   {4.9, 0},
      {5.0, 1},   // exactly halfway: the downstream cell
      {14.0, 1},  {39.9, 4},
      {40.0, 4},  // at the last distance
      {90.0, 4},  // beyond it
  };
  for (const Case& c : cases) EXPECT_EQ(FcRiver_SToI(river, c.s), c.cell) << "s=" << c.s;
  EXPECT_DOUBLE_EQ(FcRiver_IToS(river, 3), 30.0);
}

TEST(RiverConfiguration, RefusesAnUnusableTimeStepAndNeverRuns) {
  const float bad[] = {-1.0f, 0.0f, -5.0f, std::nanf("")};  // unset, zero, negative, NaN
  for (float dtMax : bad) {
    CtrlHolder h;
    Channel ch;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, dtMax);
    const float q[] = {0.0f, 5.0f};
    FcRiver_AddBCondInletQTs(river, 0, q, 1);
    EXPECT_EQ(FcRiver_Configurate(river), 0) << dtMax;
    EXPECT_FALSE(river->IsConfigured());
    EXPECT_EQ(FcCtrl_AdvanceTime(h.ctrl, 10.0), -1.0) << dtMax;
  }
}

TEST(RiverConfiguration, RefusesAnInletWithoutSeries) {
  CtrlHolder h;
  CRiverOneSim* river = MakeRiver(h.ctrl, Channel{}, 5.0f);
  EXPECT_EQ(FcRiver_AddBCondInletQTs(river, 0, nullptr, 0), 0);
  EXPECT_EQ(FcRiver_Configurate(river), 0);
  EXPECT_EQ(FcCtrl_AdvanceTime(h.ctrl, 10.0), -1.0);

  // Replaced by an inlet with a series, the river configures; a later inlet
  // without one is refused and the river keeps its series.
  const float q[] = {0.0f, 5.0f};
  EXPECT_EQ(FcRiver_AddBCondInletQTs(river, 0, q, 1), 0);
  EXPECT_EQ(FcRiver_Configurate(river), 1);
  EXPECT_EQ(FcRiver_AddBCondInletQTs(river, 0, q, 0), -1);
  ASSERT_EQ(river->bconds.size(), 1u);
  EXPECT_EQ(river->bconds[0]->series.points.size(), 1u);
  EXPECT_GT(FcCtrl_AdvanceTime(h.ctrl, 10.0), 0.0);
}

TEST(RiverBoundaryConditions, RegistrationReplacesAllButLateralInflows) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 5.0f);
  const int last = ch.cells - 1;
  const float level[] = {0.0f, 99.0f};
  const float qa[] = {0.0f, 1.5f};
  const float qb[] = {0.0f, -0.5f};
  EXPECT_EQ(FcRiver_AddBCondQaTs(river, 3, qa, 1), 0);
  EXPECT_EQ(FcRiver_AddBCondClose(river, last), 1);
  EXPECT_EQ(FcRiver_AddBCondEstuary(river, last, level, 1), 1);  // takes the closed end's id
  EXPECT_EQ(FcRiver_AddBCondQaTs(river, 3, qb, 1), 2);           // never replaces
  EXPECT_EQ(FcRiver_AddBCondSemiperU(river, -1), -1);             // outside the river
  EXPECT_EQ(FcRiver_AddBCondSemiperU(river, ch.cells), -1);
  ASSERT_EQ(river->bconds.size(), 3u);
  EXPECT_EQ(river->bconds[1]->GetKind(), kBcEstuary);
  EXPECT_EQ(river->FindEstuary(last), 1);
  EXPECT_EQ(river->FindEstuary(3), -1);
  EXPECT_EQ(river->lateralOutflow, 1);  // a negative lateral value
  ASSERT_EQ(FcRiver_Configurate(river), 1);

  // Two lateral series at one cell add up in L.
  for (auto& b : river->bconds) {
    if (b->GetKind() == kBcLateral) b->Apply(0);
  }
  const CellRef r = river->Cell(3);
  EXPECT_FLOAT_EQ(r.unit->lateral[r.j], 1.0f);
}

TEST(RiverExports, FlagsAndProcessWideSettings) {
  CtrlHolder h;
  CRiverOneSim* a = MakeRiver(h.ctrl, Channel{}, 5.0f);
  CRiverOneSim* b = MakeRiver(h.ctrl, Channel{}, 5.0f);
  EXPECT_EQ(a->GetId(), 0);
  EXPECT_EQ(b->GetId(), 1);
  FcRiver_SetEnableReverseOverflow(a, 1);
  FcRiver_SetEnableReverseOverflow(a, 0);
  EXPECT_EQ(a->reverseOverflow, 1);
  FcRiver_SetEnableOverflowSection(a, 10.0, 20.0, 1, 2);
  ASSERT_EQ(a->overflowSections.size(), 1u);
  EXPECT_EQ(a->overflowSections[0].flagA, 1);
  EXPECT_EQ(a->overflowSections[0].flagB, 2);
  FcRiver_SetCflMinStepsToZero(a, 3.0f);
  EXPECT_EQ(CRiverOneSim::cflMinSteps, 3.0f);
  EXPECT_EQ(CRiverOneSim::cflMinSteps2, 6.0f);
  FcRiver_SetCflMinStepsToZero(nullptr, -Flowcore::kFloatMax);
  EXPECT_EQ(FcRiver_GetTr(a, 0), a->Section(0));
  EXPECT_EQ(FcRiver_GetTr(a, 20), nullptr);
  EXPECT_EQ(FcRiver_GetTrN(a), 20);
}

}  // namespace
}  // namespace river_model_test

}  // namespace RiverOne::test
