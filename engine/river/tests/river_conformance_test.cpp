// The inlet and critical-outlet phases on a rectangular channel, and the
// river's time-step control at the exact wave-speed bounds: a sub-step
// is accepted while (|u| + sqrt(g D)) dt / lf stays within 0.85, and dt
// doubles only while that ratio stays within a quarter of it.

#include <gtest/gtest.h>

#include <cmath>

#include "river/river_bcond.h"
#include "river_test_util.h"

namespace RiverOne::test {

namespace river_conformance_test {
namespace {

struct CtrlHolder {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  ~CtrlHolder() { FcCtrl_Destroy(ctrl); }
};

// Critical depth of the test channel (10 m wide rectangle) for 20 m3/s.
double CriticalDepth20() { return std::cbrt(20.0 * 20.0 / (kG * 100.0)); }

TEST(RiverInlet, VelocityCappedAtCriticalAndGhostCellAtTheHigherDepth) {
  const double yc = CriticalDepth20();
  const double vc = 20.0 / (10.0 * yc);
  struct Case {
    float depth;  // own cell, both sets
    double velocity;  // at the own face after phases 0 and 2
    double ghostDepth;
    const char* edge;
  } cases[] = {
      {0.2f, vc, yc, "shallow: critical velocity caps q/A, ghost at critical depth"},
      {5.0f, 20.0 / 50.0, 5.0, "deep: q/A, ghost follows the own cell"},
      {0.0f, 0.0, yc, "dry own cell: no velocity"},
  };
  for (const Case& c : cases) {
    CtrlHolder h;
    Channel ch;
    ch.slope = 0.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
    const float inflow[] = {0.0f, 20.0f};
    const int id = FcRiver_AddBCondInletQTs(river, 0, inflow, 1);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    auto& inlet = static_cast<CInletQTs&>(*river->bconds[static_cast<size_t>(id)]);
    const CellRef own = river->Cell(0), ghost = river->Cell(-1);
    own.unit->SetCellByDepth(own.j, c.depth, true);
    own.unit->SetCellByDepth(own.j, c.depth, false);
    inlet.Apply(0);
    EXPECT_NEAR(inlet.criticalDepth, yc, 0.01) << c.edge;
    EXPECT_EQ(own.unit->cur->Q[own.j], 20.0f) << c.edge;
    EXPECT_NEAR(own.unit->cur->U[own.j], c.velocity, 1e-3 * c.velocity + 1e-6) << c.edge;
    inlet.Apply(1);
    EXPECT_NEAR(ghost.unit->nxt->h[ghost.j], c.ghostDepth, 0.01) << c.edge;
    inlet.Apply(2);
    EXPECT_EQ(own.unit->nxt->Q[own.j], 20.0f) << c.edge;
    EXPECT_NEAR(own.unit->nxt->U[own.j], c.velocity, 1e-3 * c.velocity + 1e-6) << c.edge;
  }
}

TEST(RiverCriticalOutlet, OutletCellAtCriticalDepthOnlyWhenUpstreamStandsHigher) {
  const double yc = CriticalDepth20();
  struct Case {
    float upstreamDepth;  // new set of the cell before the outlet
    double outletDepth;
    const char* edge;
  } cases[] = {
      {0.5f, 0.5, "upstream below critical: outlet follows it"},
      {1.5f, yc, "upstream above critical: critical depth"},
  };
  for (const Case& c : cases) {
    CtrlHolder h;
    Channel ch;
    ch.slope = 0.0f;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1.0f);
    const int last = ch.cells - 1;
    const int id = FcRiver_AddBCondSemiperU(river, last);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    auto& outlet = static_cast<CSemiperU&>(*river->bconds[static_cast<size_t>(id)]);
    const CellRef own = river->Cell(last), prev = river->Cell(last - 1), next = river->Cell(last + 1);
    own.unit->cur->Q[own.j] = 20.0f;
    outlet.Apply(0);
    EXPECT_NEAR(outlet.criticalDepth, yc, 0.01) << c.edge;
    prev.unit->SetCellByDepth(prev.j, c.upstreamDepth, false);
    outlet.Apply(1);
    EXPECT_NEAR(own.unit->nxt->h[own.j], c.outletDepth, 0.01) << c.edge;
    own.unit->nxt->Q[own.j] = 7.0f;
    own.unit->nxt->U[own.j] = 1.5f;
    outlet.Apply(2);
    EXPECT_EQ(next.unit->nxt->Q[next.j], 7.0f) << c.edge;
    EXPECT_EQ(next.unit->nxt->U[next.j], 1.5f) << c.edge;
  }
}

TEST(RiverStepBounds, StillWaterAcceptsRejectsAndDoublesAtTheCourantBounds) {
  const double depth = 2.0;
  const double dx = 50.0;
  const double celerity = std::sqrt(kG * depth);  // rectangle: hydraulic depth = depth
  struct Case {
    double courant;  // sqrt(g h) dt / dx of the step tried
    bool accepted;
    double dtFactor;  // dt after the sub-step over dt before
    const char* edge;
  } cases[] = {
      {0.84, true, 1.0, "just within the bound: accepted, kept"},
      {0.86, false, 0.5, "just beyond the bound: rejected, halved"},
      {0.22, true, 1.0, "above a quarter of the bound: kept"},
      {0.20, true, 2.0, "within a quarter of the bound: doubled"},
  };
  for (const Case& c : cases) {
    CtrlHolder h;
    Channel ch;
    ch.slope = 0.0f;
    ch.dx = dx;
    CRiverOneSim* river = MakeRiver(h.ctrl, ch, 1000.0f, 1e-3f);
    // A closed inlet and a closed end keep the water at rest.
    const float noInflow[] = {0.0f, 0.0f, 1e6f, 0.0f};
    ASSERT_GE(FcRiver_AddBCondInletQTs(river, 0, noInflow, 2), 0);
    ASSERT_GE(FcRiver_AddBCondClose(river, ch.cells - 1), 0);
    ASSERT_EQ(FcRiver_Configurate(river), 1);
    for (int cell = 0; cell < river->CellCount(); ++cell) {
      const CellRef r = river->Cell(cell);
      r.unit->SetCellByDepth(r.j, static_cast<float>(depth), true);
    }
    const float dt = static_cast<float>(c.courant * dx / celerity);
    river->SetDt(dt);
    EXPECT_EQ(river->SubStep(), c.accepted) << c.edge;
    EXPECT_EQ(river->dt, static_cast<float>(dt * c.dtFactor)) << c.edge;
    EXPECT_EQ(river->GetCurrentTime(), c.accepted ? static_cast<double>(dt) : 0.0) << c.edge;
  }
}

}  // namespace
}  // namespace river_conformance_test

}  // namespace RiverOne::test
