// Physical checks of the river step and the steady start against closed
// forms and independent integrations, the determinism of the state, and the
// water the end conditions take out or put in.

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>

#include "river/river_bcond.h"
#include "river/river_structures.h"
#include "river_test_util.h"

namespace RiverOne::test {

namespace river_physics_test {
namespace {

struct CtrlHolder {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  ~CtrlHolder() { FcCtrl_Destroy(ctrl); }
};

double DepthAt(CRiverOneSim* river, int c) { return FcRiver_GetDep(river)[c]; }

TEST(RiverStep, PrismaticChannelConvergesToManningNormalDepth) {
  struct Case {
    float q, slope, n;
  } cases[] = {
      {20.0f, 0.001f, 0.03f},   // moderate, subcritical
      {5.0f, 0.0005f, 0.025f},  // shallow, milder slope
  };
  for (const Case& k : cases) {
    CtrlHolder h;
    Channel ch;
    ch.cells = 80;
    ch.slope = k.slope;
    ch.n = k.n;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 4.0f);
    const float series[] = {0.0f, k.q};
    FcRiver_AddBCondInletQTs(river, 0, series, 1);
    FcRiver_AddBCondSemiperU(river, ch.cells - 1);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    ASSERT_GT(FcCtrl_AdvanceTime(h.ctrl, 30000.0), 0.0);
    const double yn = NormalDepth(k.q, ch.width, k.n, k.slope);
    // Away from the inlet and from the drawdown toward the critical outlet.
    for (int c = 10; c < 40; ++c)
      EXPECT_NEAR(DepthAt(river, c), yn, 0.02 * yn) << "q=" << k.q << " cell " << c;
    const float* q = FcRiver_GetQ(river);
    for (int c = 1; c < ch.cells; ++c) EXPECT_NEAR(q[c], k.q, 0.01 * k.q) << "cell " << c;
  }
}

// The gradually varied flow equation dy/dx = (S0 - Sf) / (1 - Fr^2)
// integrated upstream with fine Runge-Kutta steps: the reference profile.
double GvfUpstream(double y, double length, double q, const Channel& ch) {
  const double b = ch.width, n = ch.n, s0 = ch.slope;
  auto dydx = [&](double d) {
    const double a = b * d, r = a / (b + 2 * d);
    const double sf = n * n * q * q / (a * a * std::pow(r, 4.0 / 3.0));
    const double fr2 = q * q / (kG * a * a * a / b);
    return (s0 - sf) / (1 - fr2);
  };
  const int steps = 200;
  const double hstep = -length / steps;  // moving upstream
  for (int i = 0; i < steps; ++i) {
    const double k1 = dydx(y), k2 = dydx(y + 0.5 * hstep * k1);
    const double k3 = dydx(y + 0.5 * hstep * k2), k4 = dydx(y + hstep * k3);
    y += hstep / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
  return y;
}

TEST(RiverSteady, ReproducesAnM1BackwaterProfile) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 60;
  ch.dx = 100.0;
  const float q = 20.0f;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 4.0f);
  const float inflow[] = {0.0f, q};
  const float endDepth = 3.0f;  // well above the normal depth: an M1 curve
  const float level[] = {0.0f, BedAt(ch, ch.cells - 1) + endDepth};
  FcRiver_AddBCondInletQTs(river, 0, inflow, 1);
  FcRiver_AddBCondEstuary(river, ch.cells - 1, level, 1);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  river->InitInletBoundaryValues();
  ASSERT_TRUE(river->InitConfluenceBoundaryValues());
  river->SolveSteadyFlow();

  const double yn = NormalDepth(q, ch.width, ch.n, ch.slope);
  ASSERT_LT(yn, endDepth);
  // The standard step reference, cell by cell from the outlet upstream.
  double y = endDepth;
  const float* dep = FcRiver_GetDep(river);
  EXPECT_NEAR(dep[ch.cells - 1], endDepth, 1e-3);
  double prev = endDepth;
  for (int c = ch.cells - 2; c >= 0; --c) {
    y = GvfUpstream(y, ch.dx, q, ch);
    EXPECT_NEAR(dep[c], y, 0.01) << "cell " << c;
    EXPECT_LE(dep[c], prev + 1e-4) << "depth grows downstream on an M1 curve";
    EXPECT_GT(dep[c], yn);
    prev = dep[c];
  }
  const float* qs = FcRiver_GetQ(river);
  for (int c = 0; c < ch.cells; ++c) EXPECT_FLOAT_EQ(qs[c], q);
}

// A weir at cell 5 raised 1 m above the bed, with the levels of its two
// sides set directly; the face discharge follows the weir formula.
TEST(RiverStructures, WeirDischargeFollowsTheFormulaBothWays) {
  const float cf = 1.55f, width = 8.0f;
  struct Case {
    float upDepth, downDepth;  // depths above each side's bed
    double q;                  // expected face discharge
  } cases[] = {
      {2.0f, 0.2f, cf * width * std::pow(2.0 - 1.0, 1.5)},    // complete overflow downstream
      {0.2f, 1.6f, -cf * width * std::pow(1.6 - 1.0, 1.5)},  // complete overflow upstream
      {0.8f, 0.5f, 0.0},                                      // both below the crest
  };
  for (const Case& k : cases) {
    CtrlHolder h;
    Channel ch;
    ch.cells = 12;
    ch.slope = 0.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 2.0f);
    CBCond* handle = nullptr;
    const int id = FcRiver_AddBcondWeir(river, 5, &handle);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    auto& weir = static_cast<CWeir&>(*river->bconds[static_cast<size_t>(id)]);
    ASSERT_EQ(&weir, handle);
    weir.Weir().width = width;
    weir.SetHeight(weir.bedElevation + 1.0f);
    const CellRef up = river->Cell(4), own = river->Cell(5);
    up.unit->SetCellByDepth(up.j, k.upDepth, false);
    own.unit->SetCellByDepth(own.j, k.downDepth, false);
    own.unit->nxt->Q[own.j] = 123.0f;  // what the momentum phase left
    weir.Apply(0);
    weir.Apply(2);
    EXPECT_NEAR(own.unit->nxt->Q[own.j], k.q, 1e-4 * std::fabs(k.q) + 1e-6)
        << k.upDepth << " / " << k.downDepth;
    EXPECT_EQ(weir.flowMode, k.q == 0.0 ? 0 : 1);
  }
}

TEST(RiverStructures, WeirWithCrestAtBedLeavesTheFaceAlone) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 12;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 2.0f);
  const int id = FcRiver_AddBcondWeir(river, 5, nullptr);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  auto& weir = static_cast<CWeir&>(*river->bconds[static_cast<size_t>(id)]);
  EXPECT_EQ(weir.crestElevation, weir.bedElevation);
  const CellRef own = river->Cell(5);
  own.unit->nxt->Q[own.j] = 7.5f;
  weir.Apply(0);
  weir.Apply(2);
  EXPECT_EQ(own.unit->nxt->Q[own.j], 7.5f);
}

TEST(RiverStructures, MovableWeirLowersAtMostItsSpeedAndNeverBelowTheBed) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 12;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 2.0f);
  CBCond* handle = nullptr;
  FcRiver_AddBcondMovableWeir(river, 5, &handle);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  auto& weir = static_cast<CMovableWeir&>(*handle);
  FcRiverBCondMovableWeir_SetUsualHeight(handle, 2.0f);
  FcRiverBCondMovableWeir_SetActionWaterDepth(handle, 0.5f, 1.5f);
  FcRiverBCondMovableWeir_SetSpeed(handle, 0.01f, 0.05f);
  const float bed = weir.bedElevation;
  EXPECT_FLOAT_EQ(FcRiverBCondMovableWeir_GetElevation(handle), bed + 2.0f);
  const CellRef up = river->Cell(4);
  up.unit->SetCellByDepth(up.j, 1.8f, true);  // above the upper action level
  const float dt = river->dt;
  float crest = FcRiverBCondMovableWeir_GetElevation(handle);
  for (int k = 0; k < 100; ++k) {
    weir.Apply(0);
    const float now = FcRiverBCondMovableWeir_GetElevation(handle);
    EXPECT_GE(now, bed);
    EXPECT_GE(now, crest - dt * 0.05f - 1e-5f);
    EXPECT_LE(now, crest);
    crest = now;
  }
  EXPECT_EQ(weir.state, 1);
  EXPECT_FLOAT_EQ(crest, bed);
}

TEST(RiverStructures, MovableWeirStates) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 12;
  ch.slope = 0.0f;
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
  CBCond* handle = nullptr;
  FcRiver_AddBcondMovableWeir(river, 5, &handle);
  FcRiverBCondMovableWeir_SetActionWaterDepth(handle, 0.5f, 1.5f);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  auto& weir = static_cast<CMovableWeir&>(*handle);
  const float bed = weir.bedElevation;
  // Preparing again reset the action levels to the bed.
  EXPECT_EQ(weir.lowerActionLevel, bed);
  EXPECT_EQ(weir.upperActionLevel, bed);
  FcRiverBCondMovableWeir_SetUsualHeight(handle, 2.0f);
  FcRiverBCondMovableWeir_SetActionWaterDepth(handle, 0.5f, 1.5f);
  FcRiverBCondMovableWeir_SetSpeed(handle, 0.01f, 0.05f);
  const float dt = river->dt;
  const CellRef up = river->Cell(4);
  struct Case {
    const char* edge;
    float upDepth, crestBefore;
    int stateBefore, state;
    float crestAfter;
  } cases[] = {
      {"above the upper level: lowering", 1.8f, 2.0f, 3, 1, 2.0f - 0.05f * dt},
      {"below the lower level: raising", 0.2f, 1.0f, 0, 2, 1.0f + 0.01f * dt},
      {"between, crest between: keeps lowering", 1.0f, 1.0f, 1, 1, 1.0f - 0.05f * dt},
      {"between, crest between: keeps raising", 1.0f, 1.0f, 2, 2, 1.0f + 0.01f * dt},
      {"between, crest at the top: raised", 1.0f, 2.0f, 2, 3, 2.0f},
      {"between, crest at the bed: lowered", 1.0f, 0.0f, 1, 0, 0.0f},
  };
  for (const Case& k : cases) {
    up.unit->SetCellByDepth(up.j, k.upDepth, true);
    weir.SetHeight(bed + k.crestBefore);
    weir.state = k.stateBefore;
    weir.Apply(0);
    EXPECT_EQ(weir.state, k.state) << k.edge;
    EXPECT_NEAR(FcRiverBCondMovableWeir_GetElevation(handle), bed + k.crestAfter, 1e-5f) << k.edge;
  }
}

// A river of several units with a varying inflow, a lateral inflow and an
// estuary, run for a while: its state record.
std::vector<uint8_t> RunBusyRiver(int threads, double until, CRiverOneSim** out = nullptr,
                                  Flowcore::CCtrl* ctrl = nullptr) {
  std::vector<uint8_t> bytes;
  tbb::task_arena arena(threads);
  arena.execute([&] {
    Channel ch;
    ch.cells = 300;
    ch.dx = 40.0;
    CRiverOneSim* river = MakeRiver(ctrl, ch, 4.0f);
    const float inflow[] = {0.0f, 5.0f, 600.0f, 40.0f, 1800.0f, 10.0f};
    const float lateral[] = {0.0f, 0.0f, 900.0f, 3.0f};
    const float level[] = {0.0f, BedAt(ch, ch.cells - 1) + 1.5f};
    FcRiver_AddBCondInletQTs(river, 0, inflow, 3);
    FcRiver_AddBCondQaTs(river, 140, lateral, 2);
    FcRiver_AddBCondEstuary(river, ch.cells - 1, level, 1);
    CBCond* weir = nullptr;
    FcRiver_AddBcondMovableWeir(river, 200, &weir);
    FcRiver_Configurate(river);
    FcRiverBCondMovableWeir_SetUsualHeight(weir, 0.5f);
    FcRiverBCondMovableWeir_SetWidth(weir, 10.0f);
    FcCtrl_AdvanceTime(ctrl, until);
    bytes = SaveBytes(river);
    if (out) *out = river;
  });
  return bytes;
}

TEST(RiverStep, ResultsDoNotDependOnTheThreadCount) {
  CtrlHolder a, b;
  const std::vector<uint8_t> one = RunBusyRiver(1, 9000.0, nullptr, a.ctrl);
  const std::vector<uint8_t> four = RunBusyRiver(4, 9000.0, nullptr, b.ctrl);
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(one == four);
  // The run is not trivial: water flows through every unit.
  const float* q = FcRiver_GetQ(static_cast<CRiverOneSim*>(a.ctrl->sims[0]));
  for (int c : {10, 130, 250}) EXPECT_GT(q[c], 1.0f) << "cell " << c;
}

TEST(RiverState, SaveLoadSaveIsByteIdentical) {
  CtrlHolder a, b;
  CRiverOneSim* first = nullptr;
  CRiverOneSim* second = nullptr;
  const std::vector<uint8_t> saved = RunBusyRiver(2, 900.0, &first, a.ctrl);
  RunBusyRiver(2, 0.0, &second, b.ctrl);  // built the same way, not run
  LoadBytes(second, saved);
  EXPECT_EQ(second->GetCurrentTime(), 0.0);
  std::vector<uint8_t> again = SaveBytes(second);
  // Only the saved time differs: loading sets the time to 0.
  ASSERT_EQ(again.size(), saved.size());
  std::vector<uint8_t> expected = saved;
  std::fill(expected.begin() + 1, expected.begin() + 9, uint8_t{0});
  EXPECT_TRUE(again == expected);
}

TEST(RiverState, RecordLayoutOfTwoUnits) {
  CtrlHolder h;
  Channel ch;
  ch.cells = 126;  // two units
  CRiverOneSim* river = MakeRiver(h.ctrl, ch, 4.0f);
  const float level[] = {0.0f, 100.0f};
  FcRiver_AddBCondEstuary(river, ch.cells - 1, level, 1);
  FcRiver_AddBCondSemiperU(river, 0);
  FcRiver_AddBcondWeir(river, 60, nullptr);
  ASSERT_EQ(FcRiver_Configurate(river), 1);
  const std::vector<uint8_t> bytes = SaveBytes(river);
  const size_t rivers = 1 + 8 + 4 + 2 * (1 + 4 + 6 * 512 + 128 + 2 * 512);
  const size_t estuary = 1 + 4;
  const size_t weir = 4 * 36;
  ASSERT_EQ(bytes.size(), rivers + estuary + weir);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[13], 8);
  EXPECT_EQ(bytes[rivers], 1);  // the estuary's receiving side is wet
}

// The water the river's cells hold (m3).
double CellsVolume(CRiverOneSim* river) {
  double v = 0.0;
  for (int c = 0; c < river->CellCount(); ++c) {
    const CellRef x = river->Cell(c);
    v += static_cast<double>(x.unit->cur->A[x.j]) * x.unit->cellLength[x.j];
  }
  return v;
}

// A flat rectangular channel 10 m wide, 20 cells 50 m apart (950 m of cells),
// its bed at 100 m. An estuary raising the level from the bed to 102 m fills
// it to 10 x 2 x 950 m3, all through the toe; one that fills it to 102 m and
// then lowers the level to 100.5 m leaves 10 x 0.5 x 950 m3. A critical
// outlet passes on what the inlet brings less what the channel holds.
TEST(RiverEndVolume, WhatTheEndTakesOutIsWhatTheRiverLost) {
  struct Row {
    const char* edge;
    std::vector<float> toe;  // estuary (time, level) pairs; none: a critical outlet
    float inflow;            // m3/s at the inlet
    double held;             // m3 at the end, by hand (0: not worked out)
  };
  const Row rows[] = {
      {"toe level rising", {0, 100, 1800, 102}, 0, 10.0 * 2.0 * 950},
      {"toe level rising, then falling", {0, 102, 3000, 102, 4800, 100.5}, 0, 10.0 * 0.5 * 950},
      {"critical outlet", {}, 5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edge);
    CtrlHolder h;
    Channel ch;
    ch.slope = row.toe.empty() ? 0.001f : 0.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 2.0f);
    const float in[] = {0.0f, row.inflow};
    FcRiver_AddBCondInletQTs(river, 0, in, 1);
    if (row.toe.empty())
      FcRiver_AddBCondSemiperU(river, ch.cells - 1);
    else
      FcRiver_AddBCondEstuary(river, ch.cells - 1, row.toe.data(), int(row.toe.size() / 2));
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    ASSERT_GT(FcCtrl_AdvanceTime(h.ctrl, 20000.0), 0.0);
    const double held = CellsVolume(river), out = FcRiver_GetOutflowVolume(river);
    const double came = row.inflow * river->GetCurrentTime();
    if (row.held > 0) {
      EXPECT_NEAR(held, row.held, 0.005 * row.held);
    }
    EXPECT_GT(held, 100.0);
    EXPECT_NEAR(held + out, came, 1e-5 * held + 1e-5 * came);
  }
}

}  // namespace
}  // namespace river_physics_test

}  // namespace RiverOne::test
