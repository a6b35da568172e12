// A diffusional river's drain cells along its banks, the assimilation of its
// gauges and its catchment inflow, against the recording stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/diffusional_river_links.h"
#include "calc/run/tests/engine_fake/recording_structures.h"

namespace diffusional_links_calls_test {

namespace {

using Calls = std::vector<std::string>;
using RecordingEngine::NamedHandle;
using RecordingEngine::Structures;

// The tests compare the recorder's text log, in which a handle shows under the name it was made
// with, such as "river" or "ctrl". Both logs are emptied before the handles are made, so no call
// or structure from an earlier test leaks in.
class RiverLinkCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingEngine::Reset();
    RecordingEngine::ResetStructures();
    river = static_cast<RiverOne::CRiverOneSim*>(NamedHandle("river"));
    sim.ctrl = static_cast<Flowcore::CCtrl*>(NamedHandle("ctrl"));
    sim.channelNet = static_cast<ChannelNet::CChannelNetSim*>(NamedHandle("net"));
  }
  // Copies the calls and then clears them, so the next expectation sees only what was called after
  // this point.
  Calls Take() {
    Calls calls = RecordingEngine::Get().calls;
    RecordingEngine::Get().calls.clear();
    return calls;
  }
  // Goes through the condition's own XML reader, so the tests also cover how attributes and rows
  // turn into members.
  void Load(CVelDiffusionalRiver& condition, const std::string& attributes, const std::string& items) {
    Kelo::dom::document doc = vel_test::Parse("<diffusionalRiver " + attributes + ">" + items + "</diffusionalRiver>");
    CVelXmlContext ctx = vel_test::Reading(doc);
    condition.Load(ctx);
  }
  // The code under test projects these points back to the plane, which is why coordinates are
  // compared with a tolerance.
  Kelo::latlon At(double x, double y) const { return sim.Proj().ToLatLon(PlanePoint{x, y}); }

  CVelSimulation sim;
  RiverOne::CRiverOneSim* river = nullptr;
};

TEST_F(RiverLinkCalls, DrainCellsFollowTheLeftThenTheRightBank) {
  sim.terrainDx = sim.terrainDy = 10;
  // Left bank along y = 5 and right bank along y = 45, 30 m long, over
  // distances 100 to 160.
  const std::vector<VelBankCrossing> sections = {{100, At(5, 5), At(5, 45)}, {160, At(35, 5), At(35, 45)}};
  const std::vector<VelBankDrainCell> cells = BankLineDrainCells(sim, sections);
  // The list must split evenly, because its first half is taken as the left bank and its second as
  // the right.
  ASSERT_EQ(cells.size() % 2, 0u);
  ASSERT_GE(cells.size(), 6u);
  const size_t half = cells.size() / 2;
  for (size_t k = 0; k < cells.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(cells[k].y, k < half ? 5 : 45, 1e-6);
    // The index restarts with the right bank, so x runs 5, 15, 25 and so on along each bank.
    EXPECT_NEAR(cells[k].x, 5 + 10 * double(k % half), 1e-6);  // terrain cell centres, in order
    EXPECT_GE(cells[k].distance, 100);
    EXPECT_LE(cells[k].distance, 160);
    // The first cell of each bank is skipped: at the change of bank the distance drops back to the
    // start.
    if (k % half) {
      EXPECT_GT(cells[k].distance, cells[k - 1].distance);
    }
  }
  EXPECT_EQ(cells[0].distance, 100);
  // One section gives no segment.
  EXPECT_TRUE(BankLineDrainCells(sim, {sections[0]}).empty());
}

TEST_F(RiverLinkCalls, GaugesRegisterOnTheirCellsWithTheirRatingTables) {
  // A cell's S is minus its distance, rising from -400 at cell 0 to 0 at cell 4. Distance 290
  // becomes -290, nearest to -300, so cell 1 with bed 4; distance -20 becomes 20, nearest to 0, so
  // cell 4.
  Structures().s = {-400, -300, -200, -100, 0};
  Structures().bed = {5, 4, 3, 2, 1};
  CVelDiffusionalRiver condition(nullptr);
  // A table starts with its row count, then level and discharge pairs: the first reads as 10:0,
  // 10:50 and 12:100.
  Load(condition, "", R"(<waterGauges>
      <waterGauge name="a" distance="290" HQTable="3 10 0 10 50 12 100"/>
      <waterGauge name="off" distance="100" valid="False"/>
      <waterGauge name="b" distance="-20" HQTable="1 9 5"/>
      <waterGauge name="c" distance="150"/>
    </waterGauges>)");
  IVelRiverAdapter* adapter = reinterpret_cast<IVelRiverAdapter*>(NamedHandle("adapter"));
  // The second argument of each table call counts registered gauges, not list positions, so "b"
  // has table index 1 although "off" stands before it.
  RiverOne::CAssim* assim = SetupRiverAssimilation(sim, river, condition, adapter);
  EXPECT_EQ(assim, static_cast<RiverOne::CAssim*>(NamedHandle("assim0")));
  EXPECT_EQ(Take(), (Calls{
                        "FcAssimCtrl_Create(ctrl)",
                        "FcRiver_CreateAssim(assimctrl0,river)",
                        "FcRiverAssim_Register(assim0,1,2)",
                        // a level that repeats keeps its first row
                        "FcRiverAssim_RegisterHQTable(assim0,0,[10:0 12:100],2)",
                        "FcRiverAssim_FinishRegister(assim0)",
                        "FcRiverAssim_Register(assim0,4,2)",
                        // one row gets a second one level higher
                        "FcRiverAssim_RegisterHQTable(assim0,1,[9:5 10:5],2)",
                        "FcRiverAssim_FinishRegister(assim0)",
                        "FcRiverAssim_Register(assim0,3,2)",  // halfway: the later cell
                        "FcRiverAssim_FinishRegister(assim0)",
                    }));
  // Here k is the position in the condition, where the invalid gauge still counts: gauge(3) is
  // "c", whose point index is 2.
  auto gauge = [&](size_t k) { return static_cast<CVelWaterGauge*>(*std::next(condition.m_waterGauges.begin(), long(k))); };
  EXPECT_EQ(gauge(0)->Adapter(), adapter);
  EXPECT_EQ(gauge(0)->PointIndex(), 0);
  EXPECT_EQ(gauge(0)->BedElevation(), 4);
  EXPECT_EQ(gauge(1)->Adapter(), nullptr);
  EXPECT_EQ(gauge(2)->BedElevation(), 1);
  EXPECT_EQ(gauge(3)->PointIndex(), 2);
  EXPECT_EQ(gauge(3)->BedElevation(), 2);

  // A second river shares the controller.
  SetupRiverAssimilation(sim, river, condition, adapter);
  // With the controller already there, the first call is the river's own assimilation and no
  // second controller is created.
  EXPECT_EQ(Take().front(), "FcRiver_CreateAssim(assimctrl0,river)");

  // Nothing for a river that only serves watershed delineation, that has no
  // valid gauge or no cells.
  condition.m_watershedDelineationOnly.value = true;
  EXPECT_EQ(SetupRiverAssimilation(sim, river, condition, adapter), nullptr);
  CVelDiffusionalRiver none(nullptr);
  Load(none, "", R"(<waterGauges><waterGauge valid="False"/></waterGauges>)");
  EXPECT_EQ(SetupRiverAssimilation(sim, river, none, adapter), nullptr);
  // Switched back so that the missing cells are the sole reason for the next refusal.
  condition.m_watershedDelineationOnly.value = false;
  Structures().s.clear();
  EXPECT_EQ(SetupRiverAssimilation(sim, river, condition, adapter), nullptr);
  // Each refusal happens before the first engine call.
  EXPECT_EQ(Take(), Calls{});
}

TEST_F(RiverLinkCalls, DrainsCoveredByAConditionalInflowRowBecomeCatchmentUnits) {
  // Drain distances are negated too: 300 becomes -300, nearest to -400, hence cell 2. The tie at
  // -1500 goes to the lower cell 0, whereas a gauge's tie goes to the later cell.
  Structures().s = {-2000, -1000, -400, 0};
  CVelDiffusionalRiver condition(nullptr);
  // The rows overlap from 900 to 1000. Precipitation is divided by 3,600,000, as from millimetres
  // per hour to metres per second: 36 gives 1e-05.
  Load(condition, R"(conditionalInflow="True")", R"(<conditionalInflowData>
      <data precip="36" rate="0.4" kpStart="0" kpEnd="1000" catchment="true" channel="false"/>
      <data precip="72" rate="0.7" kpStart="900" kpEnd="2000" catchment="false" channel="true"/>
    </conditionalInflowData>)");
  std::vector<VelCatchmentDrain> drains = {{300, 15, 25}, {950, 35, 25}, {1500, 45, 25}, {2500, 55, 25}};
  Structures().missingUnits = {1};
  Flowcore::CCaRConn* q = ConnectRiverCatchments(sim, river, condition, drains);
  EXPECT_EQ(q, static_cast<Flowcore::CCaRConn*>(NamedHandle("carconn0")));
  EXPECT_EQ(Take(), (Calls{
                        "FcCaRConn_Create(ctrl)",
                        "FcCaRConn_SetSims(carconn0,river,net)",
                        "FcCaRConn_Connect(carconn0,15,25,2,1e-05,0.4,1,0)",
                        "FcCaRConn_Connect(carconn0,35,25,1,1e-05,0.4,1,0)",  // the first row that covers it
                        "FcCaRConn_Connect(carconn0,45,25,0,2e-05,0.7,0,1)",  // halfway: the lower cell
                        "FcCaRConn_Configurate(carconn0)",
                    }));
  // Units are numbered in the order they are connected. The drain at 2500 lies beyond both rows,
  // makes no call and keeps -1.
  EXPECT_EQ(drains[0].unit, 0);
  EXPECT_EQ(drains[2].unit, 2);
  EXPECT_EQ(drains[3].unit, -1);
  // Units 0 and 2 are drawn; unit 1 went away in the engine.
  const std::vector<VelDrawPoint>& points = sim.recorder.StepBuffer().points;
  // The second point is therefore unit 2 at x = 45, not the drain at x = 35.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].color, (VelColor{0, 128, 0, 255}));
  const PlanePoint p = sim.Proj().ToXY(points[1].p);
  EXPECT_NEAR(p.x, 45, 1e-3);

  // No connection without the switch, the rows, the drains or for a river
  // that only serves watershed delineation.
  std::vector<VelCatchmentDrain> none;
  EXPECT_EQ(ConnectRiverCatchments(sim, river, condition, none), nullptr);
  condition.m_watershedDelineationOnly.value = true;
  EXPECT_EQ(ConnectRiverCatchments(sim, river, condition, drains), nullptr);
  // Restored so that the next refusal can come only from the switch.
  condition.m_watershedDelineationOnly.value = false;
  condition.m_conditionalInflow.value = false;
  EXPECT_EQ(ConnectRiverCatchments(sim, river, condition, drains), nullptr);
  EXPECT_EQ(Take(), Calls{});
}

}  // namespace

}  // namespace diffusional_links_calls_test
