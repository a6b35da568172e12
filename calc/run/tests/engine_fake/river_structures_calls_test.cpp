// A diffusional river's structures (walls, breaches, pumps, lateral inflows,
// movable weirs) as engine calls and as log records, against the recording
// stand-in for the engine.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/drainage_pumps.h"
#include "calc/run/rivers/river_breaches.h"
#include "calc/run/rivers/river_inflows_weirs.h"
#include "calc/run/rivers/river_structure_records.h"
#include "calc/run/rivers/river_walls.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/tests/engine_fake/recording_structures.h"

namespace river_structures_calls_test {

namespace {

using Calls = std::vector<std::string>;
using RecordingEngine::NamedHandle;
using RecordingEngine::Structures;

// The cast gives only a type. A handle stands for its name, so asking again with the same name
// gives the same pointer. Tests can therefore compare it with a handle that a call under test
// returned, such as "breach1" or "rrconn0".
template <class T>
T* Handle(const char* name) {
  return static_cast<T*>(NamedHandle(name));
}

// Each test gets a new fixture object, so condition starts empty and river is set by SetUp. The
// recorded calls and the structure state are global and outlive a test, which is why SetUp clears
// them.
class StructureCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingEngine::Reset();
    RecordingEngine::ResetStructures();
    // Fetched after ResetStructures, which clears the handle names. A handle taken before the
    // reset could no longer be printed as "river" in the recorded calls.
    river = Handle<RiverOne::CRiverOneSim>("river");
  }
  // Returns the calls recorded since the last Take and empties the list, so each expectation sees
  // only its own step. The numbering of handles goes on: after a Take the next plane connection is
  // bpconn1, not bpconn0.
  Calls Take() {
    Calls calls = RecordingEngine::Get().calls;
    RecordingEngine::Get().calls.clear();
    return calls;
  }
  // A river with the sub-items of the XML text.
  void Load(const std::string& items) {
    // Attributes left out of the text keep the condition's own defaults. Several expectations
    // depend on those, such as a pump discharge of 10 or a weir speed of 0.01, so changing a
    // default changes the expected calls.
    Kelo::dom::document doc = vel_test::Parse("<diffusionalRiver>" + items + "</diffusionalRiver>");
    CVelXmlContext ctx = vel_test::Reading(doc);
    condition.Load(ctx);
  }
  RiverOne::CRiverOneSim* river = nullptr;
  CVelDiffusionalRiver condition{nullptr};
};

// Gives the nested braces of the case tables a row type. A row is {side bits, from, to} with
// distances, where bit 1 is the left bank and bit 2 the right.
std::vector<CVelRiverWall> Walls(std::initializer_list<CVelRiverWall> rows) { return rows; }

// By the expected values, a section is marked only when walls cover its whole stretch, from
// halfway to one neighbour to halfway to the other. The bits change places on the way: a row's
// left bit 1 gives mode 2 and its right bit 2 gives mode 1, while both give 3.
TEST(RiverWallModes, SectionsSpannedByWalls) {
  // Cells at distances 400, 300, 200, 100, 0.
  const std::vector<double> s = {-400, -300, -200, -100, 0};
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<CVelRiverWall> rows;
    std::vector<int32_t> modes;
  };
  // In the gap case the section at 300 needs 250 to 350 and has it. The one at 200 needs 150 to
  // 250 but its wall starts at 160, and the one at 100 needs 50 to 150 but its wall stops at 140.
  // Only index 1 is marked. The end sections reach no further than their own distance, so 0.05
  // still counts as 0 while 0.2 leaves the last section bare.
  const Case cases[] = {
      {"right wall over the middle section", Walls({{2, 100, 300}}), {0, 0, 1, 0, 0}},
      {"left wall", Walls({{1, 100, 300}}), {0, 0, 2, 0, 0}},
      {"both sides by one row", Walls({{3, 50, 350}}), {0, 3, 3, 3, 0}},
      {"right and left rows over different stretches", Walls({{2, 50, 350}, {1, 150, 250}}), {0, 1, 3, 1, 0}},
      {"touching rows merge", Walls({{2, 50, 150}, {2, 150, 350}}), {0, 1, 1, 1, 0}},
      {"overlapping rows merge", Walls({{2, 50, 200}, {2, 120, 350}}), {0, 1, 1, 1, 0}},
      {"a gap leaves the sections across it out", Walls({{2, 50, 140}, {2, 160, 350}}), {0, 1, 0, 0, 0}},
      {"outer edges snap to a wall end within 0.1", Walls({{2, 0.05, 399.95}}), {1, 1, 1, 1, 1}},
      {"not beyond 0.1", Walls({{2, 0.2, 399.8}}), {0, 1, 1, 1, 0}},
      {"an empty range sets nothing", Walls({{3, 200, 200}}), {0, 0, 0, 0, 0}},
      {"a NaN end is ignored", Walls({{3, nan, 300}, {2, 0, nan}}), {0, 0, 0, 0, 0}},
      {"other bits only", Walls({{4, 0, 400}}), {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(WallSectionModes(s, c.rows), c.modes) << c.name;
  EXPECT_EQ(WallSectionModes({}, Walls({{3, 0, 400}})), std::vector<int32_t>{});
  // A single cell has no neighbours to measure halfway to, so its own distance, 10, has to lie
  // within the wall from 5 to 15.
  EXPECT_EQ(WallSectionModes({-10}, Walls({{2, 5, 15}})), std::vector<int32_t>{1});
}

// Section modes come first, then the reverse overflow flag once, then one overflow range per row
// and bank, right (1) before left (0). The cell at 400 has mode 0 and gets no mode call. Distances
// become S by changing sign, which also swaps the ends: 50 to 350 turns into -350 to -50. The text
// is compared exactly, so the negated 0 must print as -0.
TEST_F(StructureCalls, WallsSetModesReverseOverflowAndOverflowRanges) {
  Structures().s = {-400, -300, -200, -100, 0};
  ApplyRiverWalls(river, Walls({{3, 50, 350}, {1, 250, 250}, {2, 0, 100}}), true);
  EXPECT_EQ(Take(), (Calls{
                        "FcRiverTraverse_SetMode(tr1,3)",
                        "FcRiverTraverse_SetMode(tr2,3)",
                        "FcRiverTraverse_SetMode(tr3,3)",
                        "FcRiverTraverse_SetMode(tr4,1)",
                        "FcRiver_SetEnableReverseOverflow(river,1)",
                        "FcRiver_SetEnableOverflowSection(river,-350,-50,1,0)",
                        "FcRiver_SetEnableOverflowSection(river,-350,-50,0,0)",
                        // an empty range: no section mode, but its overflow range
                        "FcRiver_SetEnableOverflowSection(river,-250,-250,0,0)",
                        "FcRiver_SetEnableOverflowSection(river,-100,-0,1,0)",
                    }));
  // Without rows even the reverse overflow flag is not sent, though it is passed as true.
  ApplyRiverWalls(river, {}, true);
  EXPECT_EQ(Take(), Calls{});
}

TEST_F(StructureCalls, BreachesOnOneBankMakeOnlyThatModel) {
  // A series attribute starts with its number of pairs, so "2 0 0 3600 50" is (0, 0) and (3600,
  // 50). The row that is not valid lies between the two good ones to show that it uses up no
  // breach number and makes no model for the other bank.
  Load(R"(<riverBreaches>
    <riverBreach name="a" distance="800" length="2 0 0 3600 50" wlev="12.5" leveeGlev="1 0 13" direction="True"
                 planeGlev="9.5" notOneway="True" reverseBreach="False" dischargeCoefAlpha="0.8" dischargeCoefTheta=""/>
    <riverBreach name="off" distance="500" direction="False" valid="False"/>
    <riverBreach name="b" distance="300" length="" wlev="11" direction="True" dischargeCoefTheta="45"/>
  </riverBreaches>)");
  auto* ctrl = Handle<Flowcore::CCtrl>("ctrl");
  auto* conn = Handle<Flowcore::CPRConn>("prconn");
  // Set before the call because AddBreaches asks for this value right after creating the breach
  // and hands the answer back through the setter. The value is stored by name, so it can be given
  // before breach1 exists. breach0 has no entry and reads 0.
  Structures().values["FcLeveeOneBreach_CalcPwriEqIsConfluenceZone:breach1"] = 1;
  const std::vector<BreachRecord> records = AddBreaches(ctrl, conn, condition.m_riverBreaches);
  // Two flags are passed on reversed: notOneway="True" gives SetOnewayRToP 0, and
  // reverseBreach="False" gives SetBreachingOnewayRToP 1. The plane level is sent only when the
  // row has one, so breach1 has no such call. The model is configured and attached once, after its
  // last breach has been added.
  EXPECT_EQ(Take(), (Calls{
                        "FcRiver_CreateLeveeOneSim(ctrl,prconn,1)",
                        "FcLeveeOneSim_AddBreach(levee0,-800)",
                        "FcLeveeOneBreach_SetPwriEqIsConfluenceZone(breach0,0)",
                        "FcLeveeOneBreach_SetBreachLengthTs(breach0,[0 0 3600 50],2)",
                        "FcLeveeOneBreach_SetBreachingRiverWlev(breach0,12.5)",
                        "FcLeveeOneBreach_SetOnewayRToP(breach0,0)",
                        "FcLeveeOneBreach_SetBreachingOnewayRToP(breach0,1)",
                        // one pair gets a second a second later
                        "FcLeveeOneBreach_SetBreachedLeveeGlevTs(breach0,[0 13 1 13],2)",
                        "FcLeveeOneBreach_SetSideOverFlowCoef(breach0,0.8,-1)",  // no angle
                        "FcLeveeOneBreach_SetPlaneGlev(breach0,9.5)",
                        "FcLeveeOneSim_AddBreach(levee0,-300)",
                        "FcLeveeOneBreach_SetPwriEqIsConfluenceZone(breach1,1)",
                        "FcLeveeOneBreach_SetBreachLengthTs(breach1,[0 0 1 0],2)",  // none: (0, 0)
                        "FcLeveeOneBreach_SetBreachingRiverWlev(breach1,11)",
                        "FcLeveeOneBreach_SetOnewayRToP(breach1,1)",
                        "FcLeveeOneBreach_SetBreachingOnewayRToP(breach1,0)",
                        "FcLeveeOneBreach_SetBreachedLeveeGlevTs(breach1,[0 0 1 0],2)",
                        "FcLeveeOneBreach_SetSideOverFlowCoef(breach1,1,45)",
                        "FcLeveeOneSim_Configurate(levee0)",
                        "FcPRConn_AddLeveeOneSim(prconn,levee0)",
                        "FcPRConn_ConfigurateWithLeveeOneSim(prconn,levee0)",
                    }));
  ASSERT_EQ(records.size(), 2u);
  // The record keeps the distance as entered, 800, although the engine was given S = -800. The
  // static breach rows are later written from this positive value.
  EXPECT_EQ(records[0].distance, 800);
  EXPECT_EQ(records[0].side, 1);
  EXPECT_EQ(records[1].breach, Handle<LeveeOne::CBreach>("breach1"));
  // Without a plane-river connection nothing happens.
  EXPECT_TRUE(AddBreaches(ctrl, nullptr, condition.m_riverBreaches).empty());
  EXPECT_EQ(Take(), Calls{});
}

// A bank's model is created when its first breach turns up, so here the right bank gets levee0 and
// the left levee1. Configuring and attaching does not follow that order: the left model goes first
// even though it was made last.
TEST_F(StructureCalls, BreachesOnBothBanksAttachTheLeftModelFirst) {
  Load(R"(<riverBreaches>
    <riverBreach distance="100" direction="True"/><riverBreach distance="200" direction="False"/>
  </riverBreaches>)");
  AddBreaches(Handle<Flowcore::CCtrl>("ctrl"), Handle<Flowcore::CPRConn>("prconn"), condition.m_riverBreaches);
  Calls attach;
  // Keeps the calls on the models and drops the settings of single breaches.
  // "FcLeveeOneSim_AddBreach(" passes because "Breach" is followed by a bracket there, not by an
  // underscore.
  for (const std::string& call : Take())
    if (call.find("Levee") != std::string::npos && call.find("Breach_") == std::string::npos) attach.push_back(call);
  EXPECT_EQ(attach, (Calls{
                        "FcRiver_CreateLeveeOneSim(ctrl,prconn,1)",
                        "FcLeveeOneSim_AddBreach(levee0,-100)",
                        "FcRiver_CreateLeveeOneSim(ctrl,prconn,0)",
                        "FcLeveeOneSim_AddBreach(levee1,-200)",
                        "FcLeveeOneSim_Configurate(levee1)",
                        "FcPRConn_AddLeveeOneSim(prconn,levee1)",
                        "FcPRConn_ConfigurateWithLeveeOneSim(prconn,levee1)",
                        "FcLeveeOneSim_Configurate(levee0)",
                        "FcPRConn_AddLeveeOneSim(prconn,levee0)",
                        "FcPRConn_ConfigurateWithLeveeOneSim(prconn,levee0)",
                    }));
}

// The mode decides which groups of settings are sent: 0 the pump, 1 the sluice, 2 both with the
// pump first, 3 the weir. Settings outside the mode's groups must not show up, since the whole
// list of calls is compared.
TEST_F(StructureCalls, PumpSettingsFollowTheMode) {
  struct Case {
    const char* attributes;
    Calls calls;
  };
  // A discharge series takes the place of the maximum discharge, so one case never shows both
  // calls. A water level left out is sent as the largest float, or as its negative for the
  // sluice's opening level, so that an unset level is still a valid number. The single open rate
  // pair (0, 1) gets a second pair at time 1.
  const Case cases[] = {
      {R"(operationMode="0" maxDischarge="12.5" highWaterLevel="14")",
       {"FcBldgZeroDrainagePump_SetMode(p,0)", "FcBldgZeroDrainagePump_SetWeirGlevMode(p,2)",
        "FcBldgZeroDrainagePump_SetPumpDischargeMax(p,12.5)",
        "FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(p,3.40282e+38)",
        "FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(p,14)"}},
      {R"(operationMode="0" pumpDischargeTimeseries="2 0 5 3600 10" failWaterLevel="3")",
       {"FcBldgZeroDrainagePump_SetMode(p,0)", "FcBldgZeroDrainagePump_SetWeirGlevMode(p,2)",
        "FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(p,[0 5 3600 10],2)",
        "FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(p,3)",
        "FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(p,3.40282e+38)"}},
      {R"(operationMode="1" sluiceWidth="3" sluiceHeight="2" sluiceGroundLevel="8.5" sluiceFailWaterLevel="7"
          sluiceDischargeLowerBound="0.5" sluicePreventBackflow="False")",
       {"FcBldgZeroDrainagePump_SetMode(p,1)", "FcBldgZeroDrainagePump_SetWeirGlevMode(p,2)",
        "FcBldgZeroDrainagePump_SetSluiceWidth(p,3)", "FcBldgZeroDrainagePump_SetSluiceHeight(p,2)",
        "FcBldgZeroDrainagePump_SetSluiceGroundLevel(p,8.5)",
        "FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(p,7)",
        "FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(p,3.40282e+38)",
        "FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(p,0.5)",
        "FcBldgZeroDrainagePump_SetSluiceEnableOneway(p,0)"}},
      // A flow-end pump in mode 2 gets its rule and sluice levels first.
      {R"(operationMode="2" isFlowEnd="True" operationRule="1" sluiceClosingWaterLevel="12"
          sluiceOpenRateTimeseries="1 0 1")",
       {"FcBldgZeroDrainagePump_SetMode(p,2)", "FcBldgZeroDrainagePump_SetWeirGlevMode(p,2)",
        "FcBldgZeroDrainagePump_SetOperationRule(p,1)",
        "FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel(p,12)",
        "FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel(p,-3.40282e+38)",
        "FcBldgZeroDrainagePump_SetPumpDischargeMax(p,10)",
        "FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(p,3.40282e+38)",
        "FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(p,3.40282e+38)",
        "FcBldgZeroDrainagePump_SetSluiceWidth(p,2)", "FcBldgZeroDrainagePump_SetSluiceHeight(p,3)",
        "FcBldgZeroDrainagePump_SetSluiceGroundLevel(p,0)",
        "FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(p,3.40282e+38)",
        "FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(p,3.40282e+38)",
        "FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(p,0)",
        "FcBldgZeroDrainagePump_SetSluiceEnableOneway(p,1)",
        "FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(p,[0 1 1 1],2)"}},
      {R"(operationMode="3" weirWidth="4" weirGroundLevel="9")",
       {"FcBldgZeroDrainagePump_SetMode(p,3)", "FcBldgZeroDrainagePump_SetWeirGlevMode(p,2)",
        "FcBldgZeroDrainagePump_SetWeirWidth(p,4)", "FcBldgZeroDrainagePump_SetWeirGroundLevel(p,9)"}},
  };
  for (const Case& c : cases) {
    // A new owner for each case, so that its list holds only the pump just read and back() is that
    // pump.
    CVelDiffusionalRiver owner(nullptr);
    Kelo::dom::document doc = vel_test::Parse(std::string("<diffusionalRiver><drainagePumps><drainagePump ") +
                                              c.attributes + "/></drainagePumps></diffusionalRiver>");
    CVelXmlContext ctx = vel_test::Reading(doc);
    owner.Load(ctx);
    // The last argument goes straight into SetWeirGlevMode, which is why every case expects 2
    // there.
    ConfigurePump(Handle<BldgZero::CDrainagePump>("p"), *static_cast<CVelDrainagePump*>(owner.m_drainagePumps.back()),
                  2);
    EXPECT_EQ(Take(), c.calls) << c.attributes;
  }
}

// A rectangle holding the centres of plane cells [i0, i1] x [j0, j1].
Kelo::latlon_line_t Square(const CVelSimulation& sim, double i0, double j0, double i1, double j1) {
  Kelo::latlon_line_t line;
  // Corners are given in cells and lie 0.1 inside the outer cells, so a small error from
  // projecting to latitude and longitude and back cannot move an edge into a neighbouring cell.
  // For i from 10 to 11 the edges are at 10.1 and 11.9, which hold the centres 10.5 and 11.5.
  for (auto [i, j] : {std::pair{i0 + 0.1, j0 + 0.1}, {i1 + 0.9, j0 + 0.1}, {i1 + 0.9, j1 + 0.9}, {i0 + 0.1, j1 + 0.9}})
    line.push_back(sim.Proj().ToLatLon(PlanePoint{i * sim.dx, j * sim.dy}));
  return line;
}

TEST_F(StructureCalls, PlanePumpsClaimTheirCellsFirstComeFirstServed) {
  CVelSimulation sim;
  sim.ctrl = Handle<Flowcore::CCtrl>("ctrl");
  sim.plane = reinterpret_cast<FcPlaneHandle*>(NamedHandle("plane"));
  sim.useDrainageWaterLevelWithHq = true;
  Load(R"(<drainagePumps><drainagePump id="7" distance="250" isLeft="False" operationMode="3"/>
    <drainagePump id="8" distance="150" operationMode="3"/><drainagePump id="9" operationMode="4"/></drainagePumps>)");
  auto pump = [&](size_t k) -> CVelDrainagePump& {
    return *static_cast<CVelDrainagePump*>(*std::next(condition.m_drainagePumps.begin(), long(k)));
  };
  // The first pump covers four cells, (10, 20) to (11, 21). The second covers (11, 21) and (12,
  // 21), so it shares one with the first. The third covers a block of nine that includes all of
  // these.
  pump(0).m_pts.value = Square(sim, 10, 20, 11, 21);
  pump(1).m_pts.value = Square(sim, 11, 21, 12, 21);
  pump(2).m_pts.value = Square(sim, 10, 20, 12, 22);
  // The position is deliberately off the cell's centre: 10.2 and 20.7 must be cut down to cell
  // (10, 20), while rounding would give (10, 21).
  const Kelo::latlon at = sim.Proj().ToLatLon(PlanePoint{10.2 * sim.dx, 20.7 * sim.dy});
  pump(0).m_pumpPos.value = {at.lat, at.lon};
  // The caller owns this set and passes the same one for every pump. With a new set per pump, one
  // plane cell could be drained by two pumps.
  std::set<std::pair<int32_t, int32_t>> claimed;
  const PumpRecord first = AddPlanePump(sim, river, pump(0), claimed);
  const Calls calls = Take();
  // The first 15 calls fix the order: the storage is configured, then its link to the river, and
  // then the plane link is made, with the pump created before its cells. Cells are added with i
  // running fastest.
  const Calls head(calls.begin(), calls.begin() + 15);
  EXPECT_EQ(head, (Calls{
                      "FcBldgZero_CreateSim(ctrl)",
                      "FcBldgZeroSim_SetDt(storage0,1)",
                      "FcBldgZeroSim_AddWaterLevelGauge(storage0)",
                      "FcBldgZeroWaterLevelGauge_Invalidate(storage0.gauge0)",
                      "FcBldgZeroSim_Configurate(storage0)",
                      "FcBRConn_Create(ctrl)",
                      "FcBRConn_SetSims(brconn0,storage0,river)",
                      "FcBRConn_DirectConnect(brconn0,-250,1,0)",
                      "FcBRConn_SetUseMainRiverWaterLevelWithHq(brconn0,1)",
                      "FcBRConn_Configurate(brconn0)",
                      "FcBPConn_Create(ctrl)",
                      "FcBPConn_SetSims(bpconn0,storage0,plane)",
                      "FcBPConn_CreateDrainagePump(bpconn0,0,10,20)",
                      "FcBPConn_AddPlaneCell(bpconn0,10,20)",
                      "FcBPConn_AddPlaneCell(bpconn0,11,20)",
                  }));
  EXPECT_EQ(calls.size(), 15u + 2 + 4 + 1);  // two more cells, the pump settings, configure
  EXPECT_EQ(calls.back(), "FcBPConn_Configurate(bpconn0)");
  EXPECT_EQ(first.id, 7);
  EXPECT_EQ(first.planeGauge, reinterpret_cast<FcPlaneGaugeHandle*>(NamedHandle("bpconn0.plane")));
  EXPECT_EQ(first.storageGauge, Handle<BldgZero::CBldgZeroWaterLevelGauge>("bpconn0.storage"));
  // A plane pump has a storage and two gauges but no river connection. A flow-end pump is the
  // reverse, and the step record reads its values from whichever of the two is there.
  EXPECT_EQ(first.riverConnection, nullptr);
  EXPECT_EQ(claimed.size(), 4u);

  // The second pump's polygon overlaps cell (11, 21): only its new cell is its own.
  AddPlanePump(sim, river, pump(1), claimed);
  Calls cells;
  for (const std::string& call : Take())
    if (call.rfind("FcBPConn_AddPlaneCell", 0) == 0) cells.push_back(call);
  EXPECT_EQ(cells, Calls{"FcBPConn_AddPlaneCell(bpconn1,12,21)"});
  // Mode 4 claims no cells.
  AddPlanePump(sim, river, pump(2), claimed);
  // Four of the nine cells in this polygon are still free, so the missing calls come from the mode
  // and not from cells already taken. The set stays at five.
  for (const std::string& call : Take()) EXPECT_EQ(call.rfind("FcBPConn_AddPlaneCell", 0), std::string::npos) << call;
  EXPECT_EQ(claimed.size(), 5u);
}

// The receiving river is passed first and the pump's own river second, so in the connection's
// getters River0 is the receiving one and River1 its own. The pump comes from the connect call, so
// it can be set up only after that, and this is done before the connection is configured. The weir
// level mode is 0 here.
TEST_F(StructureCalls, FlowEndPumpJoinsTheReceivingRiver) {
  CVelSimulation sim;
  sim.ctrl = Handle<Flowcore::CCtrl>("ctrl");
  Load(R"(<drainagePumps><drainagePump id="4" operationMode="3" isFlowEnd="True"/></drainagePumps>)");
  const PumpRecord r = AddFlowEndPump(sim, Handle<RiverOne::CRiverOneSim>("main"), 6, river,
                                      *static_cast<CVelDrainagePump*>(condition.m_drainagePumps.back()));
  EXPECT_EQ(Take(), (Calls{
                        "FcRRConn_Create(ctrl)",
                        "FcRRConn_SetSims(rrconn0,main,river)",
                        "FcRRConn_ConnectAsConfluenceWithDrainagePump(rrconn0,6)",
                        "FcBldgZeroDrainagePump_SetMode(pump0,3)",
                        "FcBldgZeroDrainagePump_SetWeirGlevMode(pump0,0)",
                        "FcBldgZeroDrainagePump_SetWeirWidth(pump0,2)",
                        "FcBldgZeroDrainagePump_SetWeirGroundLevel(pump0,0)",
                        "FcRRConn_SetUseMainRiverWaterLevelWithHq(rrconn0,0)",
                        "FcRRConn_Configurate(rrconn0)",
                    }));
  EXPECT_EQ(r.id, 4);
  EXPECT_EQ(r.storage, nullptr);
  EXPECT_EQ(r.riverConnection, Handle<Flowcore::CRRConn>("rrconn0"));
}

// A distance turns into S by changing sign and then goes to the nearest cell. 260 is nearest to
// -300, cell 1, and 149 is 49 from -100 but 51 from -200, so cell 3. Places beyond the ends go to
// the end cells: 1800 to cell 0, and -50, which is S = 50, to cell 4.
TEST_F(StructureCalls, InflowsAndWeirsSitOnTheNearestCell) {
  Structures().s = {-400, -300, -200, -100, 0};
  Load(R"(<lateralInflows>
      <lateralInflow distance="260" inflow="2 0 1 7200 3.5"/>
      <lateralInflow distance="250" inflow="1 0 2"/>
      <lateralInflow distance="90" inflow="" valid="False"/>
      <lateralInflow distance="-50" inflow=""/>
    </lateralInflows>
    <movableWeirs>
      <movableWeir id="5" distance="1800" height="2.5" upWeirDepth="1.5" downWeirDepth="0.5" upSpeed="0.02"
                   downSpeed="0.03" width="12"/>
      <movableWeir id="6" distance="149"/>
    </movableWeirs>)");
  VelWaterTally tally;
  AddLateralInflows(river, condition.m_lateralInflows, tally);
  // The tally integrates the valid series as the engine reads them.
  CVelSimulation sim;
  tally.Advance(sim.TallyInputs(), 0, 3600);
  // The first series climbs from 1 to 3.5 in 7200 s and so stands at 2.25 after 3600 s, with a
  // mean of 1.625, which gives 5850. The second holds its single value 2 and gives 7200. The empty
  // series adds nothing, so the total is 13050.
  EXPECT_DOUBLE_EQ(tally.inflow, (1 + 2.25) / 2 * 3600 + 2 * 3600);
  const std::vector<WeirRecord> weirs = AddMovableWeirs(river, condition.m_movableWeirs);
  EXPECT_EQ(Take(), (Calls{
                        "FcRiver_AddBCondQaTs(river,1,[0 1 7200 3.5],2)",
                        "FcRiver_AddBCondQaTs(river,2,[0 2 1 2],2)",  // halfway: the later cell
                        "FcRiver_AddBCondQaTs(river,4,[0 0 1 0],2)",
                        "FcRiver_AddBcondMovableWeir(river,0)",
                        "FcRiverBCondMovableWeir_SetActionWaterDepth(weir0,1.5,0.5)",
                        "FcRiverBCondMovableWeir_SetSpeed(weir0,0.02,0.03)",
                        "FcRiverBCondMovableWeir_SetWidth(weir0,12)",
                        "FcRiverBCondMovableWeir_SetUsualHeight(weir0,2.5)",
                        "FcRiver_AddBcondMovableWeir(river,3)",
                        "FcRiverBCondMovableWeir_SetActionWaterDepth(weir1,0,0)",
                        "FcRiverBCondMovableWeir_SetSpeed(weir1,0.01,0.01)",
                        "FcRiverBCondMovableWeir_SetWidth(weir1,0)",
                        "FcRiverBCondMovableWeir_SetUsualHeight(weir1,0)",
                    }));
  ASSERT_EQ(weirs.size(), 2u);
  EXPECT_EQ(weirs[1].id, 6);
  // The record holds the distance as entered, not that of the cell at 100 where the weir was
  // placed.
  EXPECT_EQ(weirs[1].distance, 149);
  // A weir the engine refuses has no record.
  Structures().refuseWeirs = true;
  EXPECT_TRUE(AddMovableWeirs(river, condition.m_movableWeirs).empty());
}

// Samples must ascend in S. Between two of them latitude and longitude are interpolated linearly:
// S = -200 is halfway from -300 to -100 and gives (0.2, 0.3). Both ends count as on the bank, and
// beyond them nothing is extrapolated.
TEST(BankPlacement, InterpolatesAlongTheBankBySAndRefusesOutside) {
  const std::vector<VelBankSample> bank = {{-300, {0.1, 0.2}}, {-100, {0.3, 0.4}}, {0, {0.5, 0.4}}};
  struct Case {
    double s;
    bool placed;
    double lat, lon;
  };
  const Case cases[] = {{-300, true, 0.1, 0.2}, {-200, true, 0.2, 0.3}, {-100, true, 0.3, 0.4},
                        {-50, true, 0.4, 0.4},  {0, true, 0.5, 0.4},    {-300.5, false, 0, 0},
                        {1, false, 0, 0},       {std::nan(""), false, 0, 0}};
  for (const Case& c : cases) {
    // Starts at (0, 0), and the refused cases expect to find it so afterwards. The breach rows
    // show that same pair when the bank does not reach the breach.
    Kelo::latlon at(0, 0);
    EXPECT_EQ(PlaceOnBank(bank, c.s, at), c.placed) << c.s;
    EXPECT_NEAR(at.lat, c.lat, 1e-12) << c.s;
    EXPECT_NEAR(at.lon, c.lon, 1e-12) << c.s;
  }
  Kelo::latlon at;
  EXPECT_FALSE(PlaceOnBank({}, 0, at));
}

TEST_F(StructureCalls, StaticRecordsOfBreachesPumpsAndWeirs) {
  auto* b0 = Handle<LeveeOne::CBreach>("b0");
  auto* b1 = Handle<LeveeOne::CBreach>("b1");
  Structures().values["FcLeveeOneBreach_GetRiverBedGlev:b0"] = 7.5;
  Structures().values["FcLeveeOneBreach_GetPlaneGlev:b0"] = 9.25;
  const std::vector<BreachRecord> breaches = {{b0, 200, 0}, {b1, 900, 1}};
  const std::vector<VelBankSample> left = {{-300, {0.1, 0.2}}, {-100, {0.3, 0.4}}};
  const std::vector<VelBankSample> right = {{-300, {0.5, 0.6}}, {-100, {0.7, 0.8}}};
  std::vector<uint8_t> bytes;
  AppendBreachRows(42, breaches, left, right, bytes);
  // The river id takes 4 bytes. Each breach then takes 33: latitude, longitude and distance as
  // doubles, bed and plane level as floats, and one byte for the side. Rows are packed without
  // padding, so a new field moves all offsets after it.
  ASSERT_EQ(bytes.size(), 4u + 33 * 2);
  EXPECT_EQ(VelBytes::GetI32(bytes.data()), 42);
  const uint8_t* row = bytes.data() + 4;
  EXPECT_NEAR(VelBytes::GetF64(row), 0.2, 1e-12);  // left bank at distance 200
  EXPECT_NEAR(VelBytes::GetF64(row + 8), 0.3, 1e-12);
  EXPECT_EQ(VelBytes::GetF64(row + 16), 200);
  EXPECT_EQ(VelBytes::GetF32(row + 24), 7.5f);
  EXPECT_EQ(VelBytes::GetF32(row + 28), 9.25f);
  EXPECT_EQ(row[32], 0);
  row += 33;  // the right bank does not reach 900: (0, 0)
  EXPECT_EQ(VelBytes::GetF64(row), 0);
  EXPECT_EQ(VelBytes::GetF64(row + 8), 0);
  EXPECT_EQ(VelBytes::GetF64(row + 16), 900);
  EXPECT_EQ(row[32], 1);

  bytes.clear();
  AppendPumpIds(42, {{7}, {-1}}, bytes);
  // The ids follow the river id as little-endian 32-bit integers, without a count in front. An id
  // of -1 is written like any other and not left out.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{42, 0, 0, 0, 7, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
  bytes.clear();
  // The handle may be null here because the static row needs only the id and the distance. The
  // river id, weir id and distance make 4 + 4 + 8 = 16 bytes.
  AppendWeirRows(3, {{5, nullptr, 1800.5}}, bytes);
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(VelBytes::GetI32(bytes.data() + 4), 5);
  EXPECT_EQ(VelBytes::GetF64(bytes.data() + 8), 1800.5);
}

TEST_F(StructureCalls, StepBlocksOfBreachesPumpsAndWeirs) {
  auto& v = Structures().values;
  auto* open = Handle<LeveeOne::CBreach>("open");
  auto* dry = Handle<LeveeOne::CBreach>("dry");
  auto* shut = Handle<LeveeOne::CBreach>("shut");
  // Both are breached with a length of 35.5 and differ only in discharge, which "dry" lacks and so
  // reads as 0. "shut" is the opposite: it has a length and a discharge but is not breached.
  // Together they show that the length is written only when both conditions hold.
  for (const char* name : {"open", "dry"}) {
    v[std::string("FcLeveeOneBreach_GetIsBreachedAndActive:") + name] = 1;
    v[std::string("FcLeveeOneBreach_GetCurrentBreachLength:") + name] = 35.5;
  }
  v["FcLeveeOneBreach_GetBreachQa:open"] = 12.25;
  v["FcLeveeOneBreach_GetCurrentRiverWlev:open"] = 11;
  v["FcLeveeOneBreach_GetCurrentPlaneWlev:open"] = 9;
  v["FcLeveeOneBreach_GetCurrentBreachedLeveeGlev:open"] = 10;
  v["FcLeveeOneBreach_GetCurrentBreachLength:shut"] = 20;
  v["FcLeveeOneBreach_GetBreachQa:shut"] = 3;
  std::vector<uint8_t> bytes;
  AppendBreachStep({{open}, {dry}, {shut}}, bytes);
  // A step takes 28 bytes per breach: length and discharge as doubles, then river, plane and levee
  // level as floats. A length of -1 marks a breach that is not flowing, but the other fields are
  // still written, so "shut" keeps its discharge of 3 at byte 64.
  ASSERT_EQ(bytes.size(), 3u * 28);
  EXPECT_EQ(VelBytes::GetF64(bytes.data()), 35.5);
  EXPECT_EQ(VelBytes::GetF64(bytes.data() + 8), 12.25);
  EXPECT_EQ(VelBytes::GetF32(bytes.data() + 16), 11);
  EXPECT_EQ(VelBytes::GetF32(bytes.data() + 20), 9);
  EXPECT_EQ(VelBytes::GetF32(bytes.data() + 24), 10);
  EXPECT_EQ(VelBytes::GetF64(bytes.data() + 28), -1.0);  // breached but no discharge
  EXPECT_EQ(VelBytes::GetF64(bytes.data() + 56), -1.0);  // not breached
  EXPECT_EQ(VelBytes::GetF64(bytes.data() + 64), 3);

  PumpRecord plane{1, Handle<BldgZero::CBldgZeroSim>("s"), Handle<BldgZero::CDrainagePump>("p"),
                   reinterpret_cast<FcPlaneGaugeHandle*>(NamedHandle("pg")),
                   Handle<BldgZero::CBldgZeroWaterLevelGauge>("sg"), nullptr};
  // Without a storage this pump's values come from the connection. Its own river, River1, fills
  // the places a plane pump uses for the plane, and the receiving River0 fills those of the
  // storage.
  PumpRecord end{2, nullptr, Handle<BldgZero::CDrainagePump>("q"), nullptr, nullptr, Handle<Flowcore::CRRConn>("rr")};
  v["FcBldgZeroDrainagePump_GetStatus:p"] = 2;
  v["FcBldgZeroSim_GetDischargeIn:s"] = 1.5;
  v["FcPlaneTwoWaterLevelGauge_GetWaterLevel:pg"] = 4;
  v["FcPlaneTwoWaterLevelGauge_GetWaterDepth:pg"] = 0.5;
  v["FcBldgZeroWaterLevelGauge_GetWaterLevel:sg"] = 3;
  v["FcBldgZeroWaterLevelGauge_GetWaterDepth:sg"] = 0.25;
  v["FcBldgZeroDrainagePump_GetStatus:q"] = 1;
  v["FcRRConn_GetCurrentConnQa:rr"] = 6;
  v["FcRRConn_GetRiver1CurrentWaterLevel:rr"] = 7;
  v["FcRRConn_GetRiver1CurrentDepth:rr"] = 0.75;
  v["FcRRConn_GetRiver0CurrentWaterLevel:rr"] = 8;
  v["FcRRConn_GetRiver0CurrentDepth:rr"] = 1.25;
  bytes.clear();
  AppendPumpStep({plane, end}, bytes);
  ASSERT_EQ(bytes.size(), 48u);
  std::vector<float> fields;
  // Each pump has six 4-byte fields: status, discharge, then two pairs of level and depth. The
  // status is an integer, so the floats at index 0 and 6 mean nothing. They are left out of the
  // comparisons below and read as integers instead.
  for (size_t at = 0; at < bytes.size(); at += 4) fields.push_back(VelBytes::GetF32(bytes.data() + at));
  EXPECT_EQ(VelBytes::GetI32(bytes.data()), 2);
  EXPECT_EQ(VelBytes::GetI32(bytes.data() + 24), 1);
  EXPECT_EQ(std::vector<float>(fields.begin() + 1, fields.begin() + 6), (std::vector<float>{1.5, 4, 0.5, 3, 0.25}));
  EXPECT_EQ(std::vector<float>(fields.begin() + 7, fields.end()), (std::vector<float>{6, 7, 0.75, 8, 1.25}));

  v["FcRiverBCondMovableWeir_GetElevation:w"] = 13.5;
  bytes.clear();
  // A weir's step is its elevation alone, without an id. A value can be matched to its weir only
  // by position, so the step must list the weirs in the order of the static rows.
  AppendWeirStep({{5, Handle<RiverOne::CBCond>("w"), 0}}, bytes);
  ASSERT_EQ(bytes.size(), 4u);
  EXPECT_EQ(VelBytes::GetF32(bytes.data()), 13.5f);
}

}  // namespace

}  // namespace river_structures_calls_test
