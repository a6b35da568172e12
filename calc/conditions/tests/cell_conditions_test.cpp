// Columns, swamps, sewerage lines and water depths: the engine calls of each
// operation, through the recording table.
#include "calc/conditions/cell_conditions.h"

#include "calc/conditions/precip_areas.h"
#include "calc/conditions/tests/plane_sim_fixture.h"
#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace cell_conditions_test {

using namespace vel_test;

namespace {

using CellConditionTest = PlaneConditionTest;

// A horizontal line through the centres of cells (1, 1) to (4, 1).
const std::string kFourCells = Coords({{15, 15}, {45, 15}});

TEST_F(CellConditionTest, ColumnSetsTheDepthOfItsCellsAtAppear) {
  CVelColumn column(nullptr);
  Load(column, "<column name=\"c\" height=\"1.5\"><pts>" + Coords({{11, 11}, {29, 11}, {29, 29}, {11, 29}}) +
                   "</pts></column>");
  EXPECT_TRUE(column.Build(sim));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(DrawnLines(), 8u);  // the outline of a 2 x 2 block
  column.Appear(sim);
  EXPECT_EQ(Take(), (Calls{"SetDepth 1 1 1.5", "SetDepth 2 1 1.5", "SetDepth 1 2 1.5", "SetDepth 2 2 1.5"}));

  // A polygon inside one cell sets that cell only.
  Load(column, "<column height=\"2\"><pts>" + Coords({{31, 51}, {33, 51}, {32, 53}}) + "</pts></column>");
  column.Appear(sim);
  EXPECT_EQ(Take(), (Calls{"SetDepth 3 5 2"}));
}

class OversizedAreaTest : public calc_test::ShellTest {};

// An area of more cells than a plane can hold (here 20,000 x 20,000) is
// refused before its cells are listed, and the log names it; a thin area over
// a box as large is still walked.
TEST_F(OversizedAreaTest, IsRefusedAndNamedInTheLog) {
  TestPlaneProjection proj;
  CVelSimulation sim;
  sim.projection = &proj;
  sim.dx = sim.dy = 10;
  calc_test::RecordPlaneCalls(sim);
  const Kelo::latlon_line_t huge = PlaneLine({{0, 0}, {200000, 0}, {200000, 200000}, {0, 200000}});
  CVelColumn column(nullptr);
  column.m_name.value = u"everything";
  column.m_pts.value = huge;
  EXPECT_FALSE(column.Build(sim));
  CVelPrecip precip(nullptr);
  precip.m_name.value = u"wide rain";
  precip.m_pts.value = huge;
  EXPECT_FALSE(precip.Build(sim));
  EXPECT_TRUE(calc_test::PlaneLog().calls.empty());
  EXPECT_TRUE(sim.recorder.StepBuffer().lines.empty());
  std::string log = Log();
  EXPECT_NE(log.find("column \"everything\" covers more cells than the plane can hold"), std::string::npos) << log;
  EXPECT_NE(log.find("precip \"wide rain\" covers more cells"), std::string::npos) << log;

  // A sliver along the diagonal of a box of 10^10 cells.
  const Kelo::latlon_line_t sliver = PlaneLine({{0, 0}, {1000000, 1000000}, {1000000, 1000020}});
  VelCellList cells;
  EXPECT_TRUE(sim.RasterizePolygon(sliver, cells));
  EXPECT_GT(cells.size(), 40000u);
  EXPECT_LT(cells.size(), 210000u);
  // The fixed-level boundary's class grid takes the whole box: refused.
  std::vector<int32_t> indexes;
  EXPECT_FALSE(sim.AddFixedWaterLevelLine(sliver, false, false, true, 0, indexes, nullptr, &column));
  log = Log();
  EXPECT_NE(log.find("column \"everything\" covers more cells than the plane can hold (at most 1073741824"),
            std::string::npos)
      << log;
}

TEST_F(CellConditionTest, SwampSharesItsInflowAndResetsEveryStep) {
  CVelSwamp swamp(nullptr);
  Load(swamp, "<swamp name=\"s\" flowRate=\"2 600 2 1200 4\"><pts>" + kFourCells + "</pts></swamp>");
  EXPECT_TRUE(swamp.Build(sim));
  EXPECT_TRUE(Log().empty());
  swamp.Appear(sim);
  const Calls reset = {"SetQaVar 1 1 0", "SetQaVar 2 1 0", "SetQaVar 3 1 0", "SetQaVar 4 1 0"};
  struct Step {
    double t;
    Calls added;
  };
  const Step steps[] = {
      {0, {}},
      {599, {}},
      {600, {"AddQaVar 1 1 0.5", "AddQaVar 2 1 0.5", "AddQaVar 3 1 0.5", "AddQaVar 4 1 0.5"}},
      {900, {"AddQaVar 1 1 0.75", "AddQaVar 2 1 0.75", "AddQaVar 3 1 0.75", "AddQaVar 4 1 0.75"}},
  };
  for (const Step& s : steps) {
    swamp.ResetInputs(sim);
    swamp.ApplyInputs(sim, s.t);
    Calls want = reset;
    want.insert(want.end(), s.added.begin(), s.added.end());
    EXPECT_EQ(Take(), want) << s.t;
  }
  swamp.Disappear(sim);
  swamp.ResetInputs(sim);
  swamp.ApplyInputs(sim, 1000);
  EXPECT_TRUE(Log().empty());
}

TEST_F(CellConditionTest, SewerageDrainsEveryCellAtTheFullRate) {
  CVelSewerage sewer(nullptr);
  // 36 mm/h is 1e-5 m/s; the three-number line carries an altitude.
  Load(sewer, "<sewerage name=\"w\" flowRate=\"3 0 36 600 0 1200 -36\" diameter=\"0.5\"><line>"
              "<coord>15 15 3</coord><coord>15 25 4</coord></line></sewerage>");
  EXPECT_TRUE(sewer.Build(sim));
  EXPECT_EQ(sim.recorder.StepBuffer().lines.front().color, sim.SewerColor());
  sewer.Appear(sim);
  const Calls reset = {"SetQmEnv 1 1 0", "SetQmEnv 2 1 0", "EnableQaEnvMinus 0"};
  struct Step {
    double t;
    Calls added;
  };
  const Step steps[] = {
      {0, {"AddQmEnv 1 1 -9.99999975e-06", "AddQmEnv 2 1 -9.99999975e-06", "EnableQaEnvMinus 1"}},
      {600, {}},   // 0 mm/h: no drainage, the switch stays off
      {1200, {}},  // a negative rate drains nothing
  };
  for (const Step& s : steps) {
    sewer.ResetInputs(sim);
    sewer.ApplyInputs(sim, s.t);
    Calls want = reset;
    want.insert(want.end(), s.added.begin(), s.added.end());
    EXPECT_EQ(Take(), want) << s.t;
  }
  EXPECT_EQ(sewer.GetRange().width(), 10);
}

class WaterDepthTest : public PlaneConditionTest {
 protected:
  WaterDepthTest() {
    // Ground 2.5 m under cells (0..9, 0..9).
    sim.planeLayers[kLayerGroundLevel].push_back(calc_test::FlatLayer(0, 0, 10, 10, 250, 100));
  }
};

TEST_F(WaterDepthTest, FirstSampleGoesTwice) {
  CVelWaterDepth depth(nullptr);
  Load(depth, "<waterDepth name=\"d\" waterDepth=\"1 0 1.5\"><pts>" + Coords({{15, 15}, {25, 15}}) + "</pts></waterDepth>");
  EXPECT_TRUE(depth.Build(sim));
  EXPECT_EQ(DrawnLines(), 6u);
  EXPECT_TRUE(Log().empty());
  depth.Appear(sim);
  EXPECT_EQ(Take(), (Calls{"AddBCondFixedWaterLevel 1 1 2.5 1 1", "AddBCondFixedWaterLevel 2 1 2.5 1 1"}));
  depth.ResetInputs(sim);
  depth.ApplyInputs(sim, 0);
  EXPECT_EQ(Take(), (Calls{"UpdateBCondFixedWaterLevel 0 -1 4 1.5 0 0", "UpdateBCondFixedWaterLevel 0 0 4 1.5 0 0",
                           "UpdateBCondFixedWaterLevel 1 -1 4 1.5 0 0", "UpdateBCondFixedWaterLevel 1 0 4 1.5 0 0"}));
  depth.ApplyInputs(sim, 10);
  EXPECT_TRUE(Log().empty());
}

TEST_F(WaterDepthTest, LaterRowsGoOnceAndDisappearingStopsThem) {
  CVelWaterDepth depth(nullptr);
  Load(depth, "<waterDepth waterDepth=\"3 0 1 600 2 1200 3\"><pts>" + Coords({{15, 15}, {16, 16}}) + "</pts></waterDepth>");
  // Nothing is sent before Appear has added the boundaries.
  depth.ApplyInputs(sim, 0);
  EXPECT_TRUE(Log().empty());
  depth.Appear(sim);
  Take();
  depth.ApplyInputs(sim, 0);
  EXPECT_EQ(Take().size(), 2u);
  depth.ApplyInputs(sim, 100);
  EXPECT_EQ(Take(), (Calls{"UpdateBCondFixedWaterLevel 0 600 4.5 2 0 0"}));
  depth.ApplyInputs(sim, 600);
  EXPECT_TRUE(Log().empty());
  depth.Disappear(sim);
  depth.ApplyInputs(sim, 601);
  EXPECT_TRUE(Log().empty());
}

TEST_F(CellConditionTest, BadInputAddsWhatTheReadersLeave) {
  struct Case {
    const char* what;
    std::string xml;
    size_t adds;  // AddQaVar calls of each step
  };
  // Lines of one point load as empty lists; the pair-table reader stops at a
  // non-finite row and keeps the rows before it; an empty series adds
  // nothing; unsorted and repeated times are sorted and thinned at Appear.
  const Case cases[] = {
      {"one point", "<swamp flowRate=\"1 0 5\"><pts><coord>15 15</coord></pts></swamp>", 0},
      {"no points", "<swamp flowRate=\"1 0 5\"/>", 0},
      {"non-finite row", "<swamp flowRate=\"2 0 5 10 nan\"><pts>" + kFourCells + "</pts></swamp>", 4},
      {"empty series", "<swamp flowRate=\"0\"><pts>" + kFourCells + "</pts></swamp>", 0},
      {"count past the rows", "<swamp flowRate=\"9 0 5\"><pts>" + kFourCells + "</pts></swamp>", 4},
      {"unsorted, repeated", "<swamp flowRate=\"3 10 1 0 5 0 7\"><pts>" + kFourCells + "</pts></swamp>", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVelSwamp swamp(nullptr);
    Load(swamp, c.xml);
    EXPECT_TRUE(swamp.Build(sim));
    swamp.Appear(sim);
    Take();
    for (double t : {0.0, 10.0, 1e9}) {
      swamp.ApplyInputs(sim, t);
      EXPECT_EQ(Take().size(), c.adds) << t;
    }
  }
  // The unsorted series is read as (0, 5), (10, 1).
  CVelSwamp swamp(nullptr);
  Load(swamp, cases[5].xml);
  swamp.Appear(sim);
  EXPECT_EQ(swamp.m_flowRate.value, (CVelPairTable{{0, 5}, {10, 1}}));
}

TEST_F(CellConditionTest, ExchangeOrderAndManagers) {
  CVelSewerage sewer(nullptr);
  Load(sewer, "<sewerage name=\"w\" display3d=\"True\" diameter=\"0.25\"/>");
  EXPECT_EQ(Saved(sewer),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e>\n  <sewerage name=\"w\" appearTime=\"0\" "
            "disappearTime=\"464269071599999\" flowRate=\"0\" valid=\"True\" lineStyle=\"\" display3d=\"True\" "
            "diameter=\"0.25\">\n    <line/>\n  </sewerage>\n</e>\n");
  CVelWaterDepthMgr depths(nullptr);
  EXPECT_EQ(std::u16string(depths.CreateCondition()->ElementName()), u"waterDepth");
  CVelSewerageMgr sewers(nullptr);
  EXPECT_EQ(std::u16string(sewers.CreateCondition()->ElementName()), u"sewerage");
}

}  // namespace

}  // namespace cell_conditions_test
