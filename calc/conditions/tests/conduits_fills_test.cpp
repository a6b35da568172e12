// Fills, tunnels, culverts and pumps: the engine calls of their Build.
#include "calc/conditions/conduits.h"
#include "calc/conditions/fills.h"
#include "calc/conditions/tests/plane_sim_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace conduits_fills_test {

using namespace vel_test;

namespace {

using ConduitTest = PlaneConditionTest;

// Each coord starts with latitude, while the engine calls start with x. So "15 55 8 0" turns up
// below as vertex 55 15 8, with 8 as its height.
std::string FillLine() {
  return "<line><coord>15 15 7 0</coord><coord>15 55 8 0</coord></line>";
}

// The change from wall to raised ground lies exactly at 15: 14.99 still gives a wall. Zero,
// negative and missing widths all count as narrow.
TEST_F(ConduitTest, NarrowFillsAreWallsWideOnesRaiseTheGround) {
  struct Case {
    const char* width;
    bool wall;
  };
  const Case cases[] = {{nullptr, true}, {"-30", true}, {"0", true}, {"14", true}, {"14.99", true}, {"15", false}, {"30", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width ? c.width : "default");
    CVelFill fill(nullptr);
    // A null width leaves the attribute out altogether, which tests the default of CVelFill and
    // not a value read from the file.
    Load(fill, std::string("<fill ") + (c.width ? std::string("lowerWidth=\"") + c.width + "\"" : "") + ">" +
                   FillLine() + "</fill>");
    EXPECT_TRUE(fill.Build(sim));
    const Calls calls = Take();
    // Without this check the loop in the else branch would pass when no call was made at all.
    ASSERT_FALSE(calls.empty());
    if (c.wall) {
      EXPECT_EQ(calls, (Calls{"AddBCondWall 2", " vertex 15 15 7", " vertex 55 15 8"}));
    } else {
      // rfind with position 0 tests the start of the text. The number of calls and the levels are
      // left open here.
      for (const std::string& call : calls) EXPECT_EQ(call.rfind("SetGroundLevel", 0), 0u) << call;
    }
  }
  // A single point neither adds a wall nor changes the ground.
  for (const char* width : {"0", "30"}) {
    CVelFill fill(nullptr);
    fill.m_line.value = {{{15, 15}, 7, 0}};
    // Width 0 takes the single point down the wall branch and 30 down the ground branch. Build
    // succeeds in both without an engine call.
    fill.m_lowerWidth.value = std::atof(width);
    EXPECT_TRUE(fill.Build(sim));
    EXPECT_TRUE(Log().empty());
  }
}

// Five points go in, but only the first, 5 5, and the last, 45 15, reach the engine. The bend
// between them is lost, and the equation mode is set on two indexes for the one tunnel.
TEST_F(ConduitTest, TunnelsJoinTheirEndsOnly) {
  CVelTunnel tunnel(nullptr);
  Load(tunnel, "<tunnel name=\"t\" width=\"2\" height=\"3\"><pts>" +
                   Coords({{5, 5}, {15, 5}, {25, 5}, {35, 5}, {45, 15}}) + "</pts></tunnel>");
  EXPECT_TRUE(tunnel.Build(sim));
  EXPECT_EQ(Take(), (Calls{"AddBCondTunnel 5 5 45 15 2 3", "SetBCondTunnelEquationMode 0 1",
                           "SetBCondTunnelEquationMode 1 1"}));
}

TEST_F(ConduitTest, CulvertModes) {
  struct Case {
    const char* attrs;
    Calls calls;
  };
  // Mode 0 and the unknown mode 7 give the same calls. Diameter 1 has the area pi / 4 = 0.7854,
  // whose square root is the side 0.8862. Diameter 20 has the area 314.159; its side would be
  // 17.7, so the width stops at 10 and the height becomes 314.159 / 10 = 31.4159.
  const Case cases[] = {
      {"mode=\"0\" width=\"2\" height=\"1\"", {"AddBCondTunnel 5 5 45 5 2 1", "SetBCondTunnelEquationMode 0 2", "SetBCondTunnelEquationMode 1 2"}},
      {"mode=\"7\" width=\"2\" height=\"1\"", {"AddBCondTunnel 5 5 45 5 2 1", "SetBCondTunnelEquationMode 0 2", "SetBCondTunnelEquationMode 1 2"}},
      {"mode=\"1\" width=\"2\" height=\"1\" length=\"30\" lossCoef=\"0.5\"",
       {"AddBCondTunnel 5 5 45 5 2 1", "SetBCondTunnelEquationMode 0 5", "SetBCondTunnelEquationMode 1 5",
        "SetBCondTunnelParameterForSiphon 0 30 0 0 0.0140000004 0.5"}},
      // A pipe of diameter 1 keeps its area in a square conduit.
      {"mode=\"2\" diameter=\"1\" length=\"30\"",
       {"AddBCondTunnel 5 5 45 5 0.886226952 0.886226892", "SetBCondTunnelEquationMode 0 4",
        "SetBCondTunnelEquationMode 1 4", "SetBCondTunnelParameterForSiphon 0 30 1 1 0.0140000004 0"}},
      // One of diameter 20 is one cell wide and taller.
      {"mode=\"2\" diameter=\"20\"",
       {"AddBCondTunnel 5 5 45 5 10 31.415926", "SetBCondTunnelEquationMode 0 4", "SetBCondTunnelEquationMode 1 4",
        "SetBCondTunnelParameterForSiphon 0 0 1 20 0.0140000004 0"}},
      // A siphon the plane refuses gets no parameters.
      {"mode=\"1\" width=\"0\" height=\"1\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // The expected texts use indexes 0 and 1, so numbering must start again for every case;
    // otherwise the result would depend on the cases before it.
    calc_test::PlaneLog().nextIndex = 0;
    CVelCulvert culvert(nullptr);
    Load(culvert, std::string("<culvert ") + c.attrs + "><pts>" + Coords({{5, 5}, {45, 5}}) +
                      "</pts></culvert>");
    EXPECT_TRUE(culvert.Build(sim));
    EXPECT_EQ(Take(), c.calls);
  }
}

// Built on ShellTest because the test searches the log's text. Engine calls are therefore recorded
// explicitly and read from PlaneLog().
class RefusedConduitTest : public calc_test::ShellTest {};

TEST_F(RefusedConduitTest, IsNamedInTheLog) {
  TestPlaneProjection proj;
  CVelSimulation sim;
  sim.projection = &proj;
  calc_test::RecordPlaneCalls(sim);
  CVelTunnel tunnel(nullptr);
  tunnel.m_name.value = u"under the road";
  tunnel.m_pts.value = PlaneLine({{5, 5}, {45, 5}});
  // A refused conduit still lets Build return true. False would end the manager's Build pass at
  // this child and leave out the conditions after it.
  EXPECT_TRUE(tunnel.Build(sim));  // width 0
  CVelCulvert culvert(nullptr);
  culvert.m_name.value = u"wide";
  culvert.m_width.value = 60;
  culvert.m_height.value = 1;
  culvert.m_pts.value = PlaneLine({{5, 5}, {45, 5}});
  EXPECT_TRUE(culvert.Build(sim));
  // Neither conduit may leave a trace in the engine; the named message in the log is the only sign
  // of it.
  EXPECT_TRUE(calc_test::PlaneLog().calls.empty());
  const std::string log = Log();
  EXPECT_NE(log.find("tunnel \"under the road\" is left out"), std::string::npos) << log;
  EXPECT_NE(log.find("culvert \"wide\" is left out"), std::string::npos) << log;
}

TEST_F(ConduitTest, PumpPadsItsRowsInTheRunOnly) {
  CVelPump pump(nullptr);
  // The gates are given latitude first, so "15 5" reaches the engine as 5 15. The discharge table
  // starts with its row count, 3, followed by pairs of time and value.
  Load(pump, "<pump name=\"p\" sluiceGate=\"15 5\" overflowGate=\"25 45\" discharge=\"3 0 1 3600 2 7200 0\"/>");
  EXPECT_TRUE(pump.Build(sim));
  // The engine gets a fourth row at 7201, one past the last time in the table.
  EXPECT_EQ(Take(), (Calls{"AddBCondPumpTs 5 15 45 25 4", " row 0 1", " row 3600 2", " row 7200 0", " row 7201 0"}));
  // The saved table stays as loaded.
  EXPECT_EQ(pump.m_discharge.value.size(), 3u);
  EXPECT_NE(Saved(pump).find("discharge=\"3 0 1 3600 2 7200 0\""), std::string::npos);
  const Kelo::latlon_range range = pump.GetRange();
  // The width is the distance in longitude between the gates, 45 - 5 = 40; their latitudes are
  // only 10 apart.
  EXPECT_EQ(range.width(), 40);

  // A pump with no gates and no discharge rows is passed over without an error or an engine call.
  CVelPump empty(nullptr);
  EXPECT_TRUE(empty.Build(sim));
  EXPECT_TRUE(Log().empty());
}

}  // namespace

}  // namespace conduits_fills_test
