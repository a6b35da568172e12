// Plane conditions built into the real engine and run for 100 steps: the
// volumes they put on the plane are compared with their series.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calc/conditions/cell_conditions.h"
#include "calc/conditions/embankments.h"
#include "calc/conditions/precip_areas.h"
#include "calc/conditions/project.h"
#include "calc/run/tests/run_fixture.h"
#include "calc/run/tests/ground_fixture.h"

namespace plane_engine_run_test {

namespace {

constexpr double kCell = 10;

// A context over the real engine: UTM, 10 m cells, flat ground at 12.5 m.
class PlaneEngineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const Kelo::latlon origin(0.6, 141.0 * std::numbers::pi / 180);
    sim = std::make_unique<CVelSimulation>(&ground, 0, origin, nullptr, nullptr, nullptr);
    sim->dx = sim->dy = kCell;
    sim->meshSizeX = sim->meshSizeY = kCell;
    sim->planeDtMax = 1.0f;
    ASSERT_TRUE(sim->CreateEngine());
    const Projection::PlanePoint o = sim->Proj().ToXY(origin);
    i0 = int32_t(std::floor(o.x / kCell));
    j0 = int32_t(std::floor(o.y / kCell));
  }

  // A lat/lon line through points given in cells from the base cell (i0, j0).
  Kelo::latlon_line_t Line(std::initializer_list<std::pair<double, double>> cells) const {
    Kelo::latlon_line_t line;
    for (const auto& [ci, cj] : cells) line.push_back(sim->Proj().ToLatLon({(i0 + ci) * kCell, (j0 + cj) * kCell}));
    return line;
  }

  // Runs the conditions' step operations and the engine, one second a step.
  void Run(std::initializer_list<CVelCondition*> conditions, int steps) {
    for (CVelCondition* c : conditions) {
      c->m_active = true;
      c->Appear(*sim);
    }
    for (int k = 0; k < steps; ++k) {
      for (CVelCondition* c : conditions) c->ResetInputs(*sim);
      for (CVelCondition* c : conditions) c->ApplyInputs(*sim, t);
      const double reached = FcCtrl_AdvanceTime(sim->ctrl, t + 1);
      ASSERT_GE(reached, t + 1 - 1e-9);
      t = reached;
    }
  }

  // The volume of water on the cells that the filter accepts (cells counted
  // from the base cell), m3.
  template <class Filter>
  double Volume(Filter inside) const {
    double v = 0;
    const auto& table = CVelSimulation::UnitCellTable();
    for (bool more = FcPlane_SetFirstUnit(sim->plane); more; more = FcPlane_SetNextUnit(sim->plane)) {
      int32_t ui = 0, uj = 0;
      FcPlane_GetIj0(sim->plane, &ui, &uj);
      const float* dep = FcPlane_GetDep(sim->plane);
      for (int k = 0; k < 1024; ++k) {
        if (table[size_t(k)] < 0 || !inside(ui + k % 32 - i0, uj + k / 32 - j0)) continue;
        v += double(std::max(dep[k], 0.0f)) * kCell * kCell;
      }
    }
    return v;
  }
  double Volume() const {
    return Volume([](int32_t, int32_t) { return true; });
  }

  calc_test::FakeGroundSources ground;
  std::unique_ptr<CVelSimulation> sim;
  int32_t i0 = 0, j0 = 0;
  double t = 0;
};

TEST_F(PlaneEngineRun, PrecipitationAreaGivesIntensityTimesAreaTimesTime) {
  CVelPrecip rain(nullptr);
  // 8 x 5 cells; 360 mm/h is 1e-4 m/s.
  rain.m_pts.value = Line({{0.1, 0.1}, {7.9, 0.1}, {7.9, 4.9}, {0.1, 4.9}});
  rain.m_precip.value = {{0, 360}};
  ASSERT_TRUE(rain.Build(*sim));
  Run({&rain}, 100);
  const double expected = 1e-4 * 40 * kCell * kCell * 100;
  EXPECT_NEAR(Volume(), expected, expected * 0.01);
}

TEST_F(PlaneEngineRun, SwampGivesItsIntegratedSeries) {
  CVelSwamp swamp(nullptr);
  swamp.m_pts.value = Line({{0.5, 0.5}, {3.5, 0.5}});
  // 0 to 4 m3/s over 100 s, looked up at the start of each second.
  swamp.m_flowRate.value = {{0, 0}, {100, 4}};
  ASSERT_TRUE(swamp.Build(*sim));
  Run({&swamp}, 100);
  double expected = 0;
  for (int k = 0; k < 100; ++k) expected += 4.0 * k / 100;
  EXPECT_NEAR(Volume(), expected, expected * 0.01);
}

TEST_F(PlaneEngineRun, ColumnSetsTheDepthOfItsCells) {
  CVelColumn column(nullptr);
  column.m_pts.value = Line({{0.1, 0.1}, {2.9, 0.1}, {2.9, 1.9}, {0.1, 1.9}});
  column.m_height.value = 0.5f;
  ASSERT_TRUE(column.Build(*sim));
  Run({&column}, 0);
  const double expected = 0.5 * 6 * kCell * kCell;
  EXPECT_NEAR(Volume([](int32_t i, int32_t j) { return i >= 0 && i < 3 && j >= 0 && j < 2; }), expected, 1e-3);
  Run({}, 100);
  // Spread, not lost.
  EXPECT_NEAR(Volume(), expected, expected * 0.01);
  EXPECT_GT(Volume([](int32_t i, int32_t j) { return !(i >= 0 && i < 3 && j >= 0 && j < 2); }), expected * 0.05);
}

TEST_F(PlaneEngineRun, EmbankmentHoldsWaterAndItsBreakLetsTheSeriesThrough) {
  // A ring around cells (0..5, 0..5), water inside.
  CVelEmbank ring(nullptr);
  ring.m_pts.value = Line({{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}});
  CVelColumn column(nullptr);
  column.m_pts.value = Line({{0.1, 0.1}, {5.9, 0.1}, {5.9, 5.9}, {0.1, 5.9}});
  column.m_height.value = 1.0f;
  // A break on the bottom side, feeding 2 m3/s into the cells outside
  // (right of the ring's anticlockwise direction of travel).
  auto* gap = static_cast<CVelEmbankBreak*>(ring.Breaks().Append(ring.CreateCondition()));
  gap->m_pos0.value = {0, 0.25};
  gap->m_pos1.value = {0, 0.75};
  gap->m_isLeft.value = false;
  gap->m_flowRate.value = {{0, 2}};
  ASSERT_TRUE(ring.Build(*sim));
  ASSERT_FALSE(gap->Cells().empty());
  for (const VelCell& c : gap->Cells()) EXPECT_EQ(c.j, j0 - 1);
  Run({&column, gap}, 100);
  auto inside = [](int32_t i, int32_t j) { return i >= 0 && i < 6 && j >= 0 && j < 6; };
  const double held = 1.0 * 36 * kCell * kCell;
  EXPECT_NEAR(Volume(inside), held, held * 1e-3);
  EXPECT_NEAR(Volume([&](int32_t i, int32_t j) { return !inside(i, j); }), 200, 2);
}

// The project of the load-and-save test, built into the engine and run for
// 100 steps: the water on the plane is the column's plus what the active
// break let in, less what the sewerage line drained.
TEST_F(PlaneEngineRun, ProjectWithOneOfEachTypeRuns100Steps) {
  const std::string text = calc_test::ReadFile(std::string(KELO_TEST_DATA_DIR) + "/plane_conditions_project.xml");
  CVelProject project(nullptr);
  Kelo::dom::document doc = Kelo::dom::document::create();
  ASSERT_TRUE(doc.load_memory(text.data(), text.size()));
  ASSERT_TRUE(project.Load(doc));
  ASSERT_TRUE(project.Prepare(*sim));
  ASSERT_TRUE(project.Build(*sim));
  CVelConditionPtrList conditions;
  project.CollectConditions(conditions);
  // Every condition of the file is in force at the start but the swamp,
  // whose disappearance time lies before it.
  std::vector<CVelCondition*> active;
  for (CVelCondition* c : conditions)
    if (c->m_appearTime.value <= project.m_simTime.value && c->m_disappearTime.value > project.m_simTime.value)
      active.push_back(c);
  ASSERT_EQ(active.size(), conditions.size() - 1);
  for (CVelCondition* c : active) {
    c->m_active = true;
    c->Appear(*sim);
  }
  for (int k = 0; k < 100; ++k) {
    for (CVelCondition* c : active) c->ResetInputs(*sim);
    for (CVelCondition* c : active) c->ApplyInputs(*sim, t);
    t = FcCtrl_AdvanceTime(sim->ctrl, t + 1);
    ASSERT_GE(t, k + 1 - 1e-9);
  }
  const auto* column = dynamic_cast<const CVelColumn*>(project.Folder().FindManager(u"columns")->Children().front());
  VelCellList cells;
  sim->RasterizePolygon(column->m_pts.value, cells);
  double expected = column->m_height.value * double(cells.size()) * kCell * kCell;
  auto* embank = dynamic_cast<CVelEmbank*>(project.Folder().FindManager(u"embanks")->Children().front());
  const auto* gap = static_cast<const CVelEmbankBreak*>(embank->Breaks().front());
  ASSERT_FALSE(gap->Cells().empty());
  for (int k = 0; k < 100; ++k) expected += 5 + 45.0 * k / 600;  // the break's series, 5 to 50 m3/s over 600 s
  EXPECT_NEAR(Volume(), expected, expected * 0.02);
}

}  // namespace

}  // namespace plane_engine_run_test
