// River sub-step control (rejection, halving, requested steps, the exchange
// limit), boundary-condition phases, the steady start's edge cases and the
// data assimilation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/assim.h"
#include "river/river_assim.h"
#include "river/river_bcond.h"
#include "river/river_steady_start.h"
#include "river/river_structures.h"
#include "river_test_util.h"

namespace RiverOne::test {
namespace river_step_test {
namespace {

struct CtrlHolder {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  ~CtrlHolder() { FcCtrl_Destroy(ctrl); }
};

// Fills every real cell with the same depth in the current set.
void Flood(CRiverOneSim* river, float depth) {
  for (int c = 0; c < river->CellCount(); ++c) {
    const CellRef r = river->Cell(c);
    r.unit->SetCellByDepth(r.j, depth, true);
  }
}

TEST(RiverSubStep, RejectionHalvesDtAndKeepsTheState) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 64.0f, 1.0f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  Flood(river, 2.0f);  // a wave speed of about 4.4 m/s: 64 s is far too long for 50 m cells
  const RiverStateSet before = *river->units[0]->cur;
  const RiverStateSet* curBefore = river->units[0]->cur;
  river->anyOverflow = 0;
  EXPECT_FALSE(river->SubStep());
  EXPECT_EQ(river->dt, 32.0f);
  EXPECT_EQ(river->units[0]->dt, 32.0f);
  EXPECT_EQ(river->GetCurrentTime(), 0.0);
  EXPECT_EQ(river->units[0]->cur, curBefore);
  EXPECT_EQ(std::memcmp(&before, curBefore, sizeof before), 0);

  // Advancing halves until stable; the first accepted step is a halving
  // of the first dt at which (|u| + c) dt / dx stays within 0.85.
  river->SetTargetTime(1.0);
  river->Advance();
  const double t = river->GetCurrentTime();
  EXPECT_TRUE(t == 8.0 || t == 4.0 || t == 2.0) << t;
}

std::string g_logged;
void KeepLog(unsigned int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[256];
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_logged += line;
}

TEST(RiverSubStep, FallingBelowTheMinimumFailsAndSaysWhichRiver) {
  CtrlHolder h;
  CRiverOneSim* river = MakeRiver(h.ctrl, Channel{}, 64.0f, 40.0f);
  FcRiver_SetRiverId(river, 7);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  Flood(river, 2.0f);
  g_logged.clear();
  FcCtrl_SetPrintLogCallback(&KeepLog);
  EXPECT_EQ(FcCtrl_AdvanceTime(h.ctrl, 10.0), -1.0);
  FcCtrl_SetPrintLogCallback(nullptr);
  EXPECT_EQ(river->dt, 32.0f);  // halved once, then refused
  EXPECT_EQ(river->GetCurrentTime(), 0.0);
  EXPECT_EQ(g_logged, "River time step below its minimum, riverId=7, t=0.000000, dt=32.000000, dtMin=40.000000\n");
}

TEST(RiverSubStep, RequestedStepIsTakenOnlyWithinRange) {
  struct Case {
    float request;
    float dt;  // after Advance's first step
  } cases[] = {
      {0.5f, 0.5f},                   // smaller, above the minimum: taken
      {3.0f, 2.0f},                   // above the current dt: ignored
      {0.05f, 2.0f},                  // below the minimum: ignored
      {Flowcore::kFloatMax, 2.0f},    // unset
  };
  for (const Case& k : cases) {
    CtrlHolder h;
    CRiverOneSim* river = MakeRiver(h.ctrl, Channel{}, 2.0f, 0.1f);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    river->dtRequest = k.request;
    river->SetTargetTime(0.01);
    river->Advance();
    EXPECT_EQ(river->GetCurrentTime(), static_cast<double>(k.dt)) << k.request;
  }
}

TEST(RiverSubStep, ExchangeOutflowMayNotEmptyACellTooFast) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f, 0.01f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  Flood(river, 1.0f);  // 10 m2 over 50 m: 500 m3 per cell
  river->AddExchangeDischarge(5, -100.0f);  // empties it in 5 steps of 1 s
  FcRiver_SetCflMinStepsToZero(river, 10.0f);
  const bool accepted = river->SubStep();
  FcRiver_SetCflMinStepsToZero(river, -Flowcore::kFloatMax);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(river->dt, 0.5f);
  // Without the limit the same step is accepted.
  EXPECT_TRUE(river->SubStep());
}

TEST(RiverSubStep, DryCellsWithExchangeInflowAndDryUpwindFaces) {
  CtrlHolder h;
  Channel ch;
  ch.slope = 0.0f;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 0.5f, 0.01f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  // Cell 3 dry, fed only through the exchange discharge.
  river->AddExchangeDischarge(3, 2.0f);
  // Cell 8 dry with a positive discharge toward wet cell 9.
  const CellRef c9 = river->Cell(9);
  c9.unit->SetCellByDepth(c9.j, 0.5f, true);
  c9.unit->cur->Q[c9.j] = 5.0f;
  ASSERT_TRUE(river->SubStep());
  const CellRef c3 = river->Cell(3);
  EXPECT_NEAR(c3.unit->cur->A[c3.j], 2.0f * 0.5f / 50.0f, 1e-7);
  EXPECT_EQ(c9.unit->cur->Q[c9.j], 0.0f);
  EXPECT_EQ(c9.unit->cur->U[c9.j], 0.0f);
}

TEST(RiverSubStep, DryCellKeepsWhatDrainedIntoItBelowTheWetMinima) {
  // Cell 3 of a dry flat river gets 0.1 m3 in one sub-step: a film below
  // the valid area (0.003 m2 over 50 m holds 0.15 m3), so it stays not wet.
  // In the following sub-steps nothing comes in, or a small withdrawal.
  struct Case {
    const char* name;
    float later;     // exchange discharge after the first sub-step, m3/s
    double expected;  // m3 in the cell after three more sub-steps of 0.5 s
  };
  for (const Case& k : {Case{"nothing more", 0.0f, 0.1}, Case{"a small withdrawal", -0.02f, 0.07},
                        Case{"a withdrawal larger than the film", -0.2f, 0.0}}) {
    SCOPED_TRACE(k.name);
    CtrlHolder h;
    Channel ch;
    ch.slope = 0.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 0.5f, 0.01f);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    river->AddExchangeDischarge(3, 0.2f);
    ASSERT_TRUE(river->SubStep());
    river->FinishStep();
    const CellRef r = river->Cell(3);
    EXPECT_EQ(r.unit->cur->W[r.j], 0);
    for (int n = 0; n < 3; ++n) {
      river->AddExchangeDischarge(3, k.later);
      ASSERT_TRUE(river->SubStep());
      river->FinishStep();
    }
    EXPECT_NEAR(r.unit->cur->A[r.j] * 50.0, k.expected, 1e-6);
    EXPECT_EQ(r.unit->cur->W[r.j], 0);
  }
}

TEST(RiverSubStep, AboveTheTableOverflowsOnlyInTheOutflowVariant) {
  for (uint8_t outflow : {0, 1}) {
    CtrlHolder h;
    Channel ch;
    ch.slope = 0.0f;
    ch.wall = 1.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 0.5f, 0.01f);
    // Levees ignored in the depth code: over the wall is "above the table" only.
    FcRiverTraverse_SetMode(FcRiver_GetTr(river, 4), 3);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    river->lateralOutflow = outflow;
    Flood(river, 0.5f);
    const CellRef r = river->Cell(4);
    r.unit->cur->A[r.j] = 30.0f;  // 3 m in a 1 m deep channel of 10 m
    ASSERT_TRUE(river->SubStep());
    EXPECT_EQ(r.unit->depthCode[r.j], 2);
    EXPECT_EQ(FcRiver_GetIsOver(river)[4], outflow) << int(outflow);
  }
}

TEST(RiverSubStep, FinishStepClearsTheExchange) {
  CtrlHolder h;
  CRiverOneSim* river = MakeRiver(h.ctrl, Channel{}, 1.0f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  river->AddExchangeDischarge(0, 3.0f);
  const CellRef r = river->Cell(0);
  EXPECT_EQ(r.unit->exchange[r.j], 3.0f);
  river->FinishStep();
  EXPECT_EQ(r.unit->exchange[r.j], 0.0f);
}

// ---- boundary conditions

TEST(RiverBoundaryConditions, InletKeepsItsCriticalDepthForTinyChanges) {
  CtrlHolder h;
  CRiverOneSim* river = MakeRiver(h.ctrl, Channel{}, 1.0f);
  const float series[] = {0.0f, 10.0f, 100.0f, 10.0005f, 200.0f, 30.0f};
  const int id = FcRiver_AddBCondInletQTs(river, 0, series, 3);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  auto& inlet = static_cast<CInletQTs&>(*river->bconds[static_cast<size_t>(id)]);
  struct Step {
    float t, applied;
  } steps[] = {{0.0f, 10.0f}, {100.0f, 10.0f} /* change below 0.0001 of itself */, {200.0f, 30.0f}};
  for (const Step& s : steps) {
    inlet.series.Update(s.t);
    inlet.Apply(0);
    EXPECT_EQ(inlet.appliedQ, s.applied) << s.t;
    // Critical depth of a 10 m rectangle: (q^2 / (g b^2))^(1/3).
    const double yc = std::cbrt(double(s.applied) * s.applied / (kG * 100.0));
    EXPECT_NEAR(inlet.criticalDepth, yc, 0.01) << s.t;
    const CellRef r = river->Cell(0);
    EXPECT_EQ(r.unit->cur->Q[r.j], s.applied);
  }
}

TEST(RiverBoundaryConditions, ConfluenceModesAndDischargeBounds) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
  const int last = ch.cells - 1;
  const int id = river->AddBCondInlet(last, kBcConfluence, nullptr, 0);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  auto& conf = static_cast<CConfluence&>(*river->bconds[static_cast<size_t>(id)]);
  const CellRef own = river->Cell(last);
  own.unit->SetCellByDepth(own.j, 1.0f, true);
  const float bed = conf.bedElevation;

  struct Case {
    float target;
    uint8_t receivingWet;
    int mode;
  } cases[] = {
      {bed - 2.0f, 1, 0},  // wet, bed above the receiving level: free outfall
      {bed + 0.5f, 0, 1},  // own level above the receiving level
      {bed + 3.0f, 1, 1},  // receiving level higher and wet: backwater
      {bed + 3.0f, 0, 2},  // receiving side higher but dry: closed
  };
  for (const Case& k : cases) {
    conf.targetLevel = k.target;
    conf.receivingWet = k.receivingWet;
    conf.Apply(0);
    EXPECT_EQ(conf.mode, k.mode) << k.target - bed;
  }

  // Delivered discharge below the minimum is raised to exactly the minimum.
  conf.targetLevel = bed - 2.0f;
  conf.receivingWet = 1;
  conf.qMin = 2.5f;
  conf.Apply(0);
  own.unit->SetCellByDepth(own.j, 1.0f, false);
  own.unit->nxt->Q[own.j] = 1.0f;
  own.unit->nxt->U[own.j] = 0.1f;
  conf.Apply(2);
  EXPECT_EQ(conf.deliveredQ, 2.5f);
  EXPECT_EQ(own.unit->nxt->Q[own.j], 2.5f);
  EXPECT_FLOAT_EQ(own.unit->nxt->U[own.j], 2.5f / own.unit->nxt->A[own.j]);
}

TEST(RiverBoundaryConditions, ClosedEndStopsTheLastFace) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f, 0.01f);
  FcRiver_AddBCondClose(river, ch.cells - 1);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  Flood(river, 1.0f);
  river->SetTargetTime(200.0);
  river->Advance();
  const CellRef ghost = river->Cell(ch.cells);
  EXPECT_EQ(ghost.unit->cur->Q[ghost.j], 0.0f);
  // Water runs down the slope and piles up against the wall.
  const float* d = FcRiver_GetDep(river);
  EXPECT_GT(d[ch.cells - 1], 1.0f);
}

TEST(RiverStructures, IntakeTakesItsFixedQuantity) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
  CBCond* handle = nullptr;
  FcRiver_AddBcondIntake(river, 6, &handle);
  auto& intake = static_cast<CIntake&>(*handle);
  intake.Intake().rule = BldgZero::CIntake::kRuleFixedQuantity;
  intake.Intake().fixedQuantity = 3.0f;
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  Flood(river, 1.0f);
  river->SetDt(0.5f);
  const CellRef own = river->Cell(6);
  intake.Apply(0);
  EXPECT_EQ(own.unit->cur->Q[own.j], 3.0f);  // min(q / dt, q)
  own.unit->SetCellByDepth(own.j, 1.0f, false);
  intake.Apply(2);
  EXPECT_EQ(own.unit->nxt->Q[own.j], 3.0f);
}

// An intake added after set-up, whose rule is set only afterwards, still
// calculates: its upper input offers what the current rule reads.
TEST(RiverStructures, IntakeAddedLaterFollowsItsRule) {
  using Set = void (*)(BldgZero::CIntake*);
  static const float keys[] = {0.0f, 1e6f}, values[] = {1.0f, 1.0f};
  struct Case {
    const char* rule;
    Set set;
  } cases[] = {
      {"fixed rate", [](BldgZero::CIntake* in) { FcBldgZeroIntake_SetFixedRate(in, 0.25f); }},
      {"of upper discharge",
       [](BldgZero::CIntake* in) { FcBldgZeroIntake_SetFunctionOfUpperDischarge(in, keys, values, 2); }},
      {"of upper volume",
       [](BldgZero::CIntake* in) { FcBldgZeroIntake_SetFunctionOfUpperWaterVolume(in, keys, values, 2); }},
      {"of upper level",
       [](BldgZero::CIntake* in) { FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(in, keys, values, 2); }},
      {"rate of upper discharge",
       [](BldgZero::CIntake* in) { FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(in, keys, values, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    CtrlHolder h;
    Channel ch;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    CBCond* handle = nullptr;
    FcRiver_AddBcondIntake(river, 6, &handle);
    auto& intake = static_cast<CIntake&>(*handle);
    c.set(&intake.Intake());
    Flood(river, 1.0f);
    const CellRef own = river->Cell(6);
    own.unit->cur->Q[own.j] = 4.0f;
    intake.Apply(0);
    EXPECT_GT(intake.structure->lowerState.discharge, 0.0f);
  }
}

// HQ-rated sections give their unit alternate depth and level outputs.
TEST(RiverSubStep, AlternateOutputsFollowTheRatingOfTheFaceDischarges) {
  for (uint8_t backward : {0, 1}) {
    CtrlHolder h;
    Channel ch;
    ch.slope = 0.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 0.5f, 0.01f);
    CRiverTraverse* rated = FcRiver_GetTr(river, 7);
    FcRiverTraverse_SetHqTableCoef(rated, 5.0f, -rated->GetBedElevation(), 0.0f, 1000.0f);
    FcRiver_EnableBackwardCompatiblemUseHq(river, backward);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    ASSERT_TRUE(river->units[0]->alt);
    Flood(river, 1.0f);
    for (int c = 0; c <= ch.cells; ++c) {
      const CellRef r = river->Cell(c);
      r.unit->cur->Q[r.j] = 4.0f + 0.5f * static_cast<float>(c);
      r.unit->cur->U[r.j] = r.unit->cur->Q[r.j] / 10.0f;
    }
    ASSERT_TRUE(river->SubStep());
    const CellRef r7 = river->Cell(7), r8 = river->Cell(8);
    const float q7 = r7.unit->cur->Q[r7.j], q8 = r8.unit->cur->Q[r8.j];
    const float q = backward ? q7 : (std::fabs(q7) + std::fabs(q8)) * 0.5f;
    const float* dep = FcRiver_GetDep(river);
    EXPECT_NEAR(dep[7], std::sqrt(q / 5.0f), 0.01f) << int(backward);
    const CellRef r6 = river->Cell(6);
    EXPECT_EQ(dep[6], r6.unit->cur->h[r6.j]);  // no rating: the plain depth
  }
}

// ---- steady start

TEST(RiverSteadyEdges, WithoutDownstreamBoundaryNothingChanges) {
  CtrlHolder h;
  CRiverOneSim* river = MakeRiver(h.ctrl, Channel{}, 1.0f);
  const float q[] = {0.0f, 10.0f};
  FcRiver_AddBCondInletQTs(river, 0, q, 1);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  river->InitInletBoundaryValues();
  ASSERT_TRUE(river->InitConfluenceBoundaryValues());
  river->SolveSteadyFlow();
  const float* d = FcRiver_GetDep(river);
  for (int c = 0; c < river->CellCount(); ++c) EXPECT_EQ(d[c], 0.0f) << c;
}

TEST(RiverSteadyEdges, LowEstuaryGivesCriticalDepthAndHqCellsKeepTheirDepth) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
  const float q = 20.0f;
  const float inflow[] = {0.0f, q};
  const float level[] = {0.0f, BedAt(ch, ch.cells - 1) + 0.1f};  // below critical depth
  FcRiver_AddBCondInletQTs(river, 0, inflow, 1);
  FcRiver_AddBCondEstuary(river, ch.cells - 1, level, 1);
  // Cell 7 rated: Q = 5 (H - bed)^2, so its depth is 2 m at 20 m3/s.
  CRiverTraverse* rated = FcRiver_GetTr(river, 7);
  FcRiverTraverse_SetHqTableCoef(rated, 5.0f, -rated->GetBedElevation(), 0.0f, 1000.0f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  river->InitInletBoundaryValues();
  ASSERT_TRUE(river->InitConfluenceBoundaryValues());
  river->SolveSteadyFlow();
  const CellRef out = river->Cell(ch.cells - 1);
  const double yc = std::cbrt(double(q) * q / (kG * 100.0));
  EXPECT_NEAR(out.unit->cur->h[out.j], yc, 0.01);
  EXPECT_EQ(out.unit->steadyMarks[out.j], 2);
  const CellRef r7 = river->Cell(7);
  EXPECT_NEAR(r7.unit->cur->h[r7.j], 2.0f, 0.01f);
  EXPECT_EQ(r7.unit->steadyMarks[r7.j], 1);
  // The new set equals the current one after the start.
  EXPECT_EQ(std::memcmp(r7.unit->cur->h, r7.unit->nxt->h, sizeof r7.unit->cur->h), 0);
}

TEST(RiverSteadyEdges, UnconnectedConfluenceIsReported) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
  river->AddBCondInlet(ch.cells - 1, kBcConfluence, nullptr, 0);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  river->InitInletBoundaryValues();
  EXPECT_FALSE(river->InitConfluenceBoundaryValues());
  const CellRef r = river->Cell(ch.cells - 1);
  EXPECT_EQ(r.unit->steadyMarks[r.j], 3);
}

// ---- data assimilation

TEST(RiverAssimilation, CorrectionsFromAreaTimesVelocityAndFromHqTables) {
  CtrlHolder h;
  Channel ch;
  ch.width = 25.0f;
  ch.slope = 0.0f;
  ch.z0 = 9.0f;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  Flowcore::CAssimCtrl* actrl = FcAssimCtrl_Create(h.ctrl);
  RiverOne::CAssim* assim = FcRiver_CreateAssim(actrl, river);
  EXPECT_EQ(assim->GetKind(), 20);
  const int p0 = FcRiverAssim_Register(assim, 4, 2);
  const int p1 = FcRiverAssim_Register(assim, 12, 2);
  EXPECT_EQ(FcRiverAssim_Register(assim, 99, 2), -1);
  ASSERT_EQ(p0, 0);
  ASSERT_EQ(p1, 1);
  float levels[] = {10.0f, 12.0f}, discharges[] = {0.0f, 100.0f};
  FcRiverAssim_RegisterHQTable(assim, p1, levels, discharges, 2);
  FcRiverAssim_FinishRegister(assim);

  const CellRef c4 = river->Cell(4), c12 = river->Cell(12);
  auto exchange = [](const CellRef& r) { return r.unit->exchange[r.j]; };
  // Before any observation nothing is added.
  EXPECT_EQ(FcAssimCtrl_Update(actrl, 0.0), 0);
  EXPECT_EQ(exchange(c4), 0.0f);
  EXPECT_EQ(exchange(c12), 0.0f);

  // Depth 2 m: area 50 m2 at velocity 1 m/s is 50 m3/s against a model 40.
  c4.unit->cur->U[c4.j] = 1.0f;
  c4.unit->cur->Q[c4.j] = 40.0f;
  FcRiverAssim_UpdateObservation(assim, p0, 2.0f);
  FcAssimCtrl_Update(actrl, 0.0);
  EXPECT_NEAR(exchange(c4), 10.0f, 1e-4f);
  EXPECT_EQ(exchange(c12), 0.0f);  // not observed yet
  river->FinishStep();
  FcAssimCtrl_Update(actrl, 0.0);  // kept until the next observation
  EXPECT_NEAR(exchange(c4), 10.0f, 1e-4f);

  struct Case {
    float depth;
    float qObs;
  } cases[] = {
      {2.0f, 50.0f},  // level 11 between the rows
      {0.5f, 0.0f},   // extrapolated -25 raised to the lower limit
  };
  for (const Case& k : cases) {
    river->FinishStep();
    FcRiverAssim_UpdateObservation(assim, p1, k.depth);
    FcAssimCtrl_Update(actrl, 0.0);
    EXPECT_NEAR(exchange(c12), k.qObs, 1e-4f) << k.depth;
  }
}

}  // namespace
}  // namespace river_step_test
}  // namespace RiverOne::test

namespace RiverOne::test {
namespace river_step_test {
namespace {

TEST(RiverSteadyOrder, WeightsCountTheRiversDrainingIn) {
  CRiverOneSim a, b, c, d, e;
  struct Case {
    const char* name;
    std::vector<CRiverOneSim*> rivers;
    std::vector<std::pair<CRiverOneSim*, CRiverOneSim*>> links;  // tributary -> main
    std::vector<int> weights;
  } cases[] = {
      {"no confluences", {&a, &b}, {}, {1, 1}},
      {"chain a->b->c", {&c, &b, &a}, {{&a, &b}, {&b, &c}}, {3, 2, 1}},
      {"two tributaries of weights 1 and 2", {&a, &b, &c, &d}, {{&a, &d}, {&b, &c}, {&c, &d}}, {1, 1, 2, 4}},
      {"a cycle is broken", {&a, &b, &e}, {{&a, &b}, {&b, &a}}, {1, 1, 1}},
  };
  for (const Case& k : cases) {
    std::vector<SteadyConfluence> confluences;
    for (auto [trib, main] : k.links) confluences.push_back({main, 0, trib, {}});
    std::vector<int> w;
    const std::vector<CRiverOneSim*> order = OrderRiversForSteadyFlow(k.rivers, confluences, &w);
    EXPECT_EQ(w, k.weights) << k.name;
    // A tributary precedes the river it joins.
    for (auto [trib, main] : k.links) {
      if (std::string(k.name) == "a cycle is broken") continue;
      const auto pt = std::find(order.begin(), order.end(), trib);
      const auto pm = std::find(order.begin(), order.end(), main);
      EXPECT_LT(pt, pm) << k.name;
    }
  }
}

TEST(RiverSteadyOrder, TributaryOutflowFeedsTheMainRiver) {
  CtrlHolder h;
  Channel ch;
  CRiverOneSim* trib = MakeRiver(h.ctrl, ch, 1.0f);
  CRiverOneSim* main = MakeRiver(h.ctrl, ch, 1.0f);
  const float qt[] = {0.0f, 7.0f}, qm[] = {0.0f, 11.0f};
  FcRiver_AddBCondInletQTs(trib, 0, qt, 1);
  FcRiver_AddBCondInletQTs(main, 0, qm, 1);
  ASSERT_EQ(FcRiver_Configurate(trib), 1);
  ASSERT_EQ(FcRiver_Configurate(main), 1);
  int applied = 0;
  InitByRiverSteadyFlow({main, trib}, {{main, 8, trib, [&] { ++applied; }}});
  const float* q = FcRiver_GetQ(main);
  EXPECT_FLOAT_EQ(q[7], 11.0f);
  EXPECT_FLOAT_EQ(q[8], 18.0f);
  EXPECT_FLOAT_EQ(q[ch.cells - 1], 18.0f);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(main->bconds.back()->GetKind(), kBcLateral);  // stays after the start
}

}  // namespace
}  // namespace river_step_test
}  // namespace RiverOne::test
