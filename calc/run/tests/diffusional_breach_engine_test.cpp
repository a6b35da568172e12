// A diffusional river with a levee breach on the real engine: once the river
// rises above the breaching level the breach opens and water leaves the
// river for the plane, and the river and the plane together hold what the
// inlet brought in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "calc/conditions/tests/river_fixtures.h"
#include "calc/run/rivers/river_factory.h"
#include "calc/run/rivers/sim_diffusional_river.h"
#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace diffusional_breach_engine_test {

namespace {

constexpr double kCell = 10;

class BreachEngineRun : public calc_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ground.dem = [](const Kelo::latlon&) { return 5.0; };
    const double deg = M_PI / 180;
    sim = std::make_unique<CVelSimulation>(&ground, 0, Kelo::latlon(35.7 * deg, 139.7 * deg), nullptr, nullptr,
                                           nullptr);
    sim->dx = sim->dy = sim->meshSizeX = sim->meshSizeY = kCell;
    ASSERT_TRUE(sim->CreateEngine());
  }
  void TearDown() override {
    sim.reset();
    ShellTest::TearDown();
  }

  double PlaneVolume() const {
    double v = 0;
    const auto& table = CVelSimulation::UnitCellTable();
    for (bool more = FcPlane_SetFirstUnit(sim->plane); more; more = FcPlane_SetNextUnit(sim->plane)) {
      const float* dep = FcPlane_GetDep(sim->plane);
      for (int k = 0; k < 1024; ++k)
        if (table[size_t(k)] >= 0) v += double(std::max(dep[k], 0.0f)) * kCell * kCell;
    }
    return v;
  }
  // Area times length of every cell, a cell reaching half way to its neighbours.
  static double RiverVolume(RiverOne::CRiverOneSim* river) {
    const int n = FcRiver_GetCellNum(river);
    std::vector<double> s(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) s[size_t(i)] = FcRiver_IToS(river, i);
    const float* a = FcRiver_GetA(river);
    double v = 0;
    for (int i = 0; i < n; ++i) {
      const double upper = i + 1 >= n ? s[size_t(i)] : (s[size_t(i)] + s[size_t(i) + 1]) / 2;
      const double lower = i == 0 ? s[0] : (s[size_t(i) - 1] + s[size_t(i)]) / 2;
      v += double(a[i]) * (upper - lower);
    }
    return v;
  }

  calc_test::FakeGroundSources ground;
  std::unique_ptr<CVelSimulation> sim;
};

TEST_F(BreachEngineRun, TheBreachMovesRiverWaterOntoThePlaneAndKeepsTheVolume) {
  auto project = river_test::LoadProject(R"(<diffusionalRivers><diffusionalRiver name="d" riverId="1"
        inflow="2 0 100 7200 100" closeDownstreamToe="True" maxTransverseInterval="50">
      <riverBreaches><riverBreach distance="500" direction="True" wlev="6" length="2 0 20 120 80"
                                  leveeGlev="1 0 5"/></riverBreaches>
    </diffusionalRiver></diffusionalRivers>)");
  auto* river = river_test::Find<CVelDiffusionalRiver>(*project, "d");
  river_fixture::Shape(*sim, *river, 1000, {0, 1000});
  std::unique_ptr<IVelDiffusionalRiverAdapter> made = VelRunRiverFactory().MakeDiffusionalRiver(*river);
  auto* adapter = dynamic_cast<CVelSimDiffusionalRiver*>(made.get());
  ASSERT_NE(adapter, nullptr);
  ASSERT_TRUE(adapter->CreateRiver(*sim));
  sim->rivers.adapters.push_back(std::move(made));
  CTerrainFactory factory;
  std::set<std::pair<int32_t, int32_t>> claimed;
  RiverConnectContext context{*sim, factory, claimed};
  ASSERT_TRUE(adapter->Connect(context));
  ASSERT_EQ(adapter->Breaches().size(), 1u);
  LeveeOne::CBreach* breach = adapter->Breaches()[0].breach;

  RiverOne::CRiverOneSim* r = adapter->EngineRiver();
  const double start = RiverVolume(r) + PlaneVolume();
  double t = 0, opened = -1, dryBefore = 0;
  for (int k = 0; k < 900; ++k) {
    t = FcCtrl_AdvanceTime(sim->ctrl, t + 1);
    if (opened < 0 && FcLeveeOneBreach_GetIsBreachedAndActive(breach)) opened = t;
    if (opened < 0) dryBefore = std::max(dryBefore, PlaneVolume());
  }
  ASSERT_GT(opened, 0) << "the breach never opened; river level " << FcLeveeOneBreach_GetCurrentRiverWlev(breach);
  const double plane = PlaneVolume();
  const double total = RiverVolume(r) + plane;
  // The levees hold until the breach opens; then a good part of the
  // inflow leaves through it.
  EXPECT_EQ(dryBefore, 0);
  EXPECT_GT(plane, 0.2 * 100 * (t - opened)) << "opened at " << opened;
  // 100 m3/s came in; nothing left the river or the plane otherwise.
  EXPECT_NEAR(total - start, 100 * t, 0.005 * 100 * t) << "plane " << plane << ", opened at " << opened;
}

}  // namespace

}  // namespace diffusional_breach_engine_test
