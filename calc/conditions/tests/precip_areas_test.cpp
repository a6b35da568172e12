// Precipitation areas: rain on the cells of the polygon, or the area as a
// precipitation handler with its rate and the two flags of the context.
#include "calc/conditions/precip_areas.h"

#include "calc/conditions/tests/plane_sim_fixture.h"

namespace precip_areas_test {

using namespace vel_test;

namespace {

using PrecipAreaTest = PlaneConditionTest;

// Cells (1, 1) and (2, 1).
const std::string kArea = "<pts>" + Coords({{11, 11}, {29, 11}, {29, 19}, {11, 19}}) + "</pts>";

TEST_F(PrecipAreaTest, CellModeSetsThePrecipitationOfItsCells) {
  CVelPrecip area(nullptr);
  Load(area, "<precip name=\"r\" precip=\"2 600 10 1200 20\">" + kArea + "</precip>");
  EXPECT_TRUE(area.Prepare(sim));
  EXPECT_TRUE(sim.precipHandlers.empty());
  EXPECT_TRUE(area.Build(sim));
  EXPECT_EQ(DrawnLines(), 6u);
  area.Appear(sim);
  area.ResetInputs(sim);
  // Before the first row the cells keep what they had.
  area.ApplyInputs(sim, 0);
  EXPECT_TRUE(Log().empty());
  area.ApplyInputs(sim, 900);
  EXPECT_EQ(Take(), (Calls{"SetPrecip 1 1 15", "SetPrecip 2 1 15"}));
  area.Disappear(sim);
  EXPECT_EQ(Take(), (Calls{"SetPrecip 1 1 0", "SetPrecip 2 1 0"}));
  area.ApplyInputs(sim, 1200);
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(sim.precipUpdated);
}

TEST_F(PrecipAreaTest, HandlerModePassesOnlyRealChanges) {
  CVelPrecip area(nullptr);
  Load(area, "<precip watershedDelineation=\"True\" precip=\"4 100 10 200 10.005 300 10.02 400 0\">" + kArea +
                 "</precip>");
  ASSERT_TRUE(area.Prepare(sim));
  ASSERT_EQ(sim.precipHandlers, (std::vector<IVelPrecipHandler*>{&area}));
  EXPECT_TRUE(area.Build(sim));
  EXPECT_EQ(DrawnLines(), 0u);
  sim.gaugesChanged = false;
  area.Appear(sim);
  EXPECT_TRUE(sim.gaugesChanged);
  struct Step {
    double t;
    float rate;
    bool updated;
  };
  const Step steps[] = {
      {0, 0, false},        // before the first row: 0, no change
      {100, 10, true},      // 10
      {200, 10, false},     // 10.005: under 0.01 mm/h
      {300, 10.02f, true},  // 10.02
      {350, 5.01f, true},
      {400, 0, true},  // down to 0 at once
      {500, 0, false},
  };
  for (const Step& s : steps) {
    sim.precipUpdated = false;
    area.ApplyInputs(sim, s.t);
    EXPECT_FLOAT_EQ(area.GetRate(0), s.rate) << s.t;
    EXPECT_EQ(sim.precipUpdated, s.updated) << s.t;
  }
  EXPECT_TRUE(Log().empty());

  // Disappearing with a rate sets both flags; without one, neither.
  area.ApplyInputs(sim, 350);  // the cursor stays at the end: the last value, 0
  EXPECT_EQ(area.GetRate(0), 0);
  sim.precipUpdated = sim.gaugesChanged = false;
  area.Disappear(sim);
  EXPECT_FALSE(sim.precipUpdated || sim.gaugesChanged);
}

TEST_F(PrecipAreaTest, HandlerAnswersForItsPolygon) {
  CVelPrecip area(nullptr);
  Load(area, "<precip watershedDelineation=\"True\">" + kArea + "</precip>");
  EXPECT_EQ(area.Contains({15, 20}), 0);   // (x 20, y 15)
  EXPECT_EQ(area.Contains({15, 40}), -1);
  for (const Kelo::latlon& p : {Kelo::latlon(11, 20), Kelo::latlon(19, 20), Kelo::latlon(15, 11)})
    EXPECT_EQ(area.Contains(p), area.m_pts.value.contains(p) ? 0 : -1);
  EXPECT_EQ(area.GetRateTime(12.5), 12.5);
  struct Sink : IVelAreaSink {
    size_t bytes = 0;
    const Kelo::latlon* first = nullptr;
    void OnArea(const Kelo::latlon* p, size_t n) override {
      first = p;
      bytes = n;
    }
  } sink;
  area.EnumerateArea(sink);
  EXPECT_EQ(sink.bytes, 64u);
  EXPECT_EQ(sink.first, area.m_pts.value.data());
  // The handler is in force only while active; the condition's validity is
  // its own.
  EXPECT_FALSE(area.IsActive());
  EXPECT_TRUE(static_cast<CVelCondition&>(area).IsValid());
}

TEST_F(PrecipAreaTest, ManagerTellsWhetherDelineationIsUsed) {
  struct Case {
    std::string children;
    bool uses;
  };
  const Case cases[] = {
      {"", false},
      {"<precip/>", false},
      {"<precip watershedDelineation=\"True\" valid=\"False\"/>", false},
      {"<precip/><precip watershedDelineation=\"True\"/>", true},
  };
  for (const Case& c : cases) {
    CVelPrecipMgr mgr(nullptr);
    Load(mgr, "<precips>" + c.children + "</precips>");
    EXPECT_EQ(mgr.UsesWatershedDelineation(), c.uses) << c.children;
  }
}

}  // namespace

}  // namespace precip_areas_test
