// The river's time-step control at the exact wave-speed bounds: a sub-step
// is accepted while (|u| + sqrt(g D)) dt / lf stays within 0.85, and dt
// doubles only while that ratio stays within a quarter of it.

#include <gtest/gtest.h>

#include <cmath>

#include "river_test_util.h"

namespace RiverOne::test {
namespace {

struct CtrlHolder {
  Flowcore::CCtrl* ctrl = FcCtrl_Create();
  ~CtrlHolder() { FcCtrl_Destroy(ctrl); }
};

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
}  // namespace RiverOne::test
