// The river adapters' engine calls, against the recording stand-in for the
// engine: the sections a river gets (densified, sorted), their ratings, the
// inlet and the downstream boundary, the confluence and diversion, the
// plane-river connection and the drains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "calc/conditions/tests/river_fixtures.h"
#include "calc/geometry/river_lines.h"
#include "calc/run/rivers/sim_base_river.h"
#include "calc/run/tests/cache_fixture.h"
#include "calc/run/tests/engine_fake/recording_river.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace river_calls_test {

using river_fixture::MakeContext;
using river_fixture::Shape;
using river_fixture::TestRiver;

namespace {

// Calls whose name starts with the prefix, the name and "(" left out.
std::vector<std::string> CallsOf(const std::string& name) {
  std::vector<std::string> out;
  for (const std::string& call : RecordingEngine::Get().calls)
    if (call.compare(0, name.size() + 1, name + "(") == 0) out.push_back(call.substr(name.size() + 1, call.size() - name.size() - 2));
  return out;
}

// The S of every section handed to the engine, in call order.
std::vector<double> SectionS() {
  std::vector<double> out;
  for (const std::string& args : CallsOf("FcRiver_AddTrDistributedRoughness"))
    out.push_back(std::stod(args.substr(args.find(',') + 1)));
  return out;
}

class RiverCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sim) sim->ctrl = nullptr;
    sim.reset();
    RecordingEngine::Reset();
    RecordingEngine::ResetRivers();
    sim = MakeContext();
    sim->ctrl = reinterpret_cast<Flowcore::CCtrl*>(&ctrlMarker);
    sim->plane = reinterpret_cast<FcPlaneHandle*>(&planeMarker);
  }
  // A falling river of the given sections; its adapter, or null when
  // CreateRiver failed.
  TestRiver* Build(CVelFallingRiver& river) {
    auto adapter = std::make_unique<TestRiver>(river);
    if (!adapter->CreateRiver(*sim)) return nullptr;
    TestRiver* raw = adapter.get();
    sim->rivers.adapters.push_back(std::move(adapter));
    return raw;
  }

  std::unique_ptr<CVelSimulation> sim;
  char ctrlMarker = 0, planeMarker = 0;
};

TEST_F(RiverCalls, SectionsAreDensifiedBetweenStoredNeighboursAndSortedByDistance) {
  struct Case {
    std::vector<double> distances;
    double interval;
    std::vector<double> s;  // the sections' S in the engine's calls
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {{0, 450}, 200, {0, -150, -300, -450}},         // step 150
      {{0, 400}, 200, {0, -200, -400}},               // step 200; +400 is not below 300
      {{0, 450}, 450, {0, -450}},                     // no gap wider than the interval
      {{0, 450}, 0, {0, -450}},                       // 0 and below never interpolate
      {{0, 450}, -5, {0, -450}},
      {{0, 450}, nan, {0, -450}},                     // nor does a spacing that is no number
      {{100, 0, 900}, 200, {-0.0, -100, -180, -360, -540, -720, -900}},  // only 0 -> 900 increases
      {{0, 300, 300, 500}, 1000, {0, -300, -300, -500}},                  // equal distances keep both
  };
  for (const Case& c : cases) {
    SetUp();
    CVelFallingRiver river(nullptr);
    Shape(*sim, river, 1000, c.distances);
    river.m_maxTransverseInterval.value = c.interval;
    Build(river);
    const std::vector<double> s = SectionS();
    ASSERT_EQ(s.size(), c.s.size()) << c.interval;
    for (size_t k = 0; k < s.size(); ++k) EXPECT_NEAR(s[k], c.s[k], 1e-6) << c.interval << " section " << k;
  }
}

TEST_F(RiverCalls, CreateRiverCallsInOrder) {
  CVelFallingRiver river(nullptr);
  Shape(*sim, river, 1000, {0, 500});
  river.m_riverId.value = 7;
  river.m_maxTransverseInterval.value = 1000;
  river.m_depthValidMin.value = 0.02f;
  river.m_inflow.value = {{0, 5}};
  river.m_steadyFlowAlpha.value = 0.5f;
  sim->traverseParam = 0.25f;
  ASSERT_TRUE(Build(river));
  std::vector<std::string> names;
  for (const std::string& call : RecordingEngine::Get().calls) {
    const std::string name = call.substr(0, call.find('('));
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "FcRiver_Create", "FcRiver_SetRiverId", "FcRiver_SetDtRange", "FcRiver_SetDxMax",
                       "FcRiver_SetDepthValidMin", "FcRiver_SetAreaValidMin",
                       "FcRiver_EnableBackwardCompatiblemUseHq", "FcRiver_AddSideLg",
                       "FcRiver_AddTrDistributedRoughness", "FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes",
                       "FcRiverTraverse_SetSideOverFlowCoef", "FcRiver_AddSideLg",
                       "FcRiver_AddTrDistributedRoughness", "FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes",
                       "FcRiverTraverse_SetSideOverFlowCoef", "FcRiver_FinishLgTr", "FcRiver_SetSteadyFlowAlpha",
                       "FcRiver_SetSteadyFlowBeta", "FcRiver_AddBCondInletQTs", "FcRiver_AddBCondSemiperU",
                       "FcRiver_Configurate"}));
  EXPECT_EQ(CallsOf("FcRiver_SetRiverId"), (std::vector<std::string>{"r1,7"}));
  EXPECT_EQ(CallsOf("FcRiver_SetDtRange"), (std::vector<std::string>{"r1,16,9.99999997e-07"}));
  EXPECT_EQ(CallsOf("FcRiver_SetDxMax"), (std::vector<std::string>{"r1,3.40282347e+38"}));
  EXPECT_EQ(CallsOf("FcRiver_SetDepthValidMin"), (std::vector<std::string>{"r1,0.0199999996"}));
  // Three bank points per side first (left side 0, then right side 1), then
  // per section its right and left crossings.
  const std::vector<std::string> sides = CallsOf("FcRiver_AddSideLg");
  ASSERT_EQ(sides.size(), 10u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(sides[k].substr(0, 5), "r1,0,");
  for (size_t k = 3; k < 6; ++k) EXPECT_EQ(sides[k].substr(0, 5), "r1,1,");
  EXPECT_EQ(sides[6].substr(0, 8), "r1,1,-0,");
  EXPECT_EQ(sides[7].substr(0, 8), "r1,0,-0,");
  EXPECT_EQ(sides[8].substr(0, 10), "r1,1,-500,");
  // The bank points' S: minus their distance, -10 before the first section.
  // (The plane is the context's transverse Mercator, which shrinks lengths
  // by up to 0.04 %.)
  EXPECT_NEAR(std::stod(sides[0].substr(5)), 10, 0.01);
  EXPECT_NEAR(std::stod(sides[2].substr(5)), -1010, 0.5);
  // The profile as (offset, elevation) floats, the roughness per point, the
  // bank indexes and the context's section parameter.
  EXPECT_EQ(CallsOf("FcRiver_AddTrDistributedRoughness")[0],
            "r1,-0,[0 12 20 10 30 5 50 4.5 60 10 80 12],"
            "[0.0299999993 0.0299999993 0.0350000001 0.0350000001 0.0299999993 0.0299999993],1,4,0.25");
  EXPECT_EQ(CallsOf("FcRiverTraverse_SetSideOverFlowCoef")[0], "t1,1,-1");
  EXPECT_EQ(CallsOf("FcRiver_AddBCondInletQTs"), (std::vector<std::string>{"r1,0,[0 5 1 5],2"}));
  EXPECT_EQ(CallsOf("FcRiver_AddBCondSemiperU"), (std::vector<std::string>{"r1,1"}));
}

TEST_F(RiverCalls, InletSeriesAndDownstreamBoundary) {
  struct Case {
    CVelPairTable inflow;
    bool close;
    CVelPairTable toe;
    std::string inlet, boundary;
  };
  const Case cases[] = {
      {{}, false, {}, "r1,0,[0 0 1 0],2", "FcRiver_AddBCondSemiperU(r1,1)"},
      {{{10, 2}, {20, 3}}, false, {{0, 1.5f}}, "r1,0,[10 2 20 3],2", "FcRiver_AddBCondEstuary(r1,1,[0 1.5],1)"},
      {{{10, 2}, {20, 3}, {30, 4}}, true, {{0, 1.5f}}, "r1,0,[10 2 20 3 30 4 31 4],4", "FcRiver_AddBCondClose(r1,1)"},
  };
  for (const Case& c : cases) {
    SetUp();
    CVelFallingRiver river(nullptr);
    Shape(*sim, river, 1000, {0, 500});
    river.m_maxTransverseInterval.value = 1000;
    river.m_inflow.value = c.inflow;
    river.m_closeDownstreamToe.value = c.close;
    river.m_downstreamToeWaterLevel.value = c.toe;
    ASSERT_TRUE(Build(river));
    EXPECT_EQ(CallsOf("FcRiver_AddBCondInletQTs"), (std::vector<std::string>{c.inlet}));
    std::string boundary;
    for (const std::string& call : RecordingEngine::Get().calls)
      if (call.rfind("FcRiver_AddBCond", 0) == 0 && call.rfind("FcRiver_AddBCondInletQTs", 0) != 0) boundary += call;
    EXPECT_EQ(boundary, c.boundary);
  }
}

TEST_F(RiverCalls, RatingOfEachSection) {
  struct Case {
    bool useTable;
    std::vector<Kelo::point_2<float>> table;
    double a, b, limit, upper;
    bool backward;
    std::string coef, table_call;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      // The table's first and last discharges bound it; a repeated level keeps its first row.
      {true, {{1, 0}, {2, 10}, {2, 12}, {3, 30}}, nan, nan, nan, nan, false, "t1,1,0,0,30",
       "t1,[1 2 3],[0 10 30],3"},
      // One row is no table: the coefficients hold, limits unset.
      {true, {{1, 0}}, 2, 0.5, nan, nan, false, "t1,2,0.5,-3.40282347e+38,3.40282347e+38", ""},
      {false, {{1, 0}, {2, 5}}, 2, 0.5, nan, 100, true, "t1,2,0.5,0,100", ""},
      {false, {}, 2, 0.5, 3, nan, true, "t1,2,0.5,3,3.40282347e+38", ""},
      {false, {}, 2, nan, 3, 4, false, "", ""},  // both coefficients or none
  };
  for (const Case& c : cases) {
    SetUp();
    CVelFallingRiver river(nullptr);
    Shape(*sim, river, 1000, {0, 500});
    CVelTransverseLineData& d = river.m_transverseLines[0]->Data();
    d.useHQTable = c.useTable;
    d.hqTable = c.table;
    d.hqCoefA = c.a;
    d.hqCoefB = c.b;
    d.hqLimitQ = c.limit;
    d.hqUpperLimitQ = c.upper;
    d.dischargeCoefTheta = 30;
    d.dischargeCoefAlpha = 0.8;
    sim->enableBackwardCompatibleUseHq = c.backward;
    ASSERT_TRUE(Build(river));
    std::vector<std::string> coef, table;
    for (const std::string& call : CallsOf("FcRiverTraverse_SetHqTableCoef"))
      if (call.rfind("t1,", 0) == 0) coef.push_back(call);
    for (const std::string& call : CallsOf("FcRiverTraverse_RegisterHqTable"))
      if (call.rfind("t1,", 0) == 0) table.push_back(call);
    EXPECT_EQ(coef, c.coef.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.coef});
    EXPECT_EQ(table, c.table_call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.table_call});
    EXPECT_EQ(CallsOf("FcRiverTraverse_SetSideOverFlowCoef")[0], "t1,0.800000012,30");
  }
}

TEST_F(RiverCalls, BadSectionsStopTheRiver) {
  // A section that misses a bank line, one of two points, and two sections
  // that cannot become cells; each names the river and the section.
  calc_test::ScratchFolder folder;
  cache_test::LogToFile log(folder.root());
  CVelFallingRiver missLeft(nullptr);
  missLeft.m_name.value = u"Tama";
  Shape(*sim, missLeft, 1000, {0, 500});
  missLeft.m_transverseLines[1]->Data().left = river_fixture::At(*sim, 0, 500);  // starts inside the banks
  EXPECT_FALSE(Build(missLeft));
  EXPECT_NE(log.Text().find("Tama: s1: " + Kelo::to_utf8(VelMessageText(VelMsg::notIntersectWithLeftLine))),
            std::string::npos)
      << log.Text();

  SetUp();
  CVelFallingRiver missRight(nullptr);
  Shape(*sim, missRight, 1000, {0, 500});
  missRight.m_transverseLines[0]->Data().right = river_fixture::At(*sim, 10, 0);
  EXPECT_FALSE(Build(missRight));
  EXPECT_TRUE(CallsOf("FcRiver_AddTrDistributedRoughness").empty());

  SetUp();
  CVelFallingRiver twoPoints(nullptr);
  Shape(*sim, twoPoints, 1000, {0, 500});
  twoPoints.m_name.value = u"Ara";
  twoPoints.m_transverseLines[1]->Points().resize(2);
  EXPECT_FALSE(Build(twoPoints));
  EXPECT_TRUE(CallsOf("FcRiver_FinishLgTr").empty());
  EXPECT_NE(log.Text().find("Ara: s1: a cross section needs at least 3 points"), std::string::npos);

  SetUp();
  CVelFallingRiver one(nullptr);
  Shape(*sim, one, 1000, {0});
  EXPECT_FALSE(Build(one));
  EXPECT_TRUE(RecordingEngine::Get().calls.empty());

  // A spacing so small it would add billions of sections.
  SetUp();
  CVelFallingRiver tiny(nullptr);
  Shape(*sim, tiny, 1000, {0, 500});
  tiny.m_maxTransverseInterval.value = 1e-9;
  EXPECT_FALSE(Build(tiny));
  EXPECT_NE(log.Text().find("would add more than"), std::string::npos);

  // The engine making more cells than sections.
  SetUp();
  RecordingEngine::Rivers().extraCells = 1;
  CVelFallingRiver extra(nullptr);
  Shape(*sim, extra, 1000, {0, 500});
  EXPECT_FALSE(Build(extra));
  EXPECT_TRUE(CallsOf("FcRiver_Configurate").empty());
  EXPECT_NE(log.Text().find(Kelo::to_utf8(VelMessageText(VelMsg::riverCellCountMismatch, u"5", u"4"))),
            std::string::npos)
      << log.Text();
}

TEST_F(RiverCalls, BankPointsTakeTheDistancesOfTheCrossSectionRule) {
  // Sections out of order, bank vertices before, between, on and after the
  // crossings: every bank point's S is minus the distance the geometry's
  // cross-section rule gives that vertex.
  CVelFallingRiver river(nullptr);
  Shape(*sim, river, 1000, {500, 0, 250, 1000});
  river.m_maxTransverseInterval.value = 1000;
  using river_fixture::At;
  river.m_leftLine.value = {At(*sim, -20, -30), At(*sim, -21, 100), At(*sim, -20, 250), At(*sim, -22, 600),
                            At(*sim, -20, 1040)};
  river.m_rightLine.value = {At(*sim, 20, -5), At(*sim, 20, 250), At(*sim, 19, 990), At(*sim, 20, 1003)};
  river.Refresh();
  TestRiver* adapter = Build(river);
  ASSERT_TRUE(adapter);
  const Projection::CUtm local(river.GetRange().center());
  for (int side = 0; side < 2; ++side) {
    const Kelo::latlon_line_t& line = side == 0 ? river.m_leftLine.value : river.m_rightLine.value;
    std::vector<PlanePoint> plane;
    ProjectLine(local, line, plane);
    std::vector<double> expected;
    for (size_t i = 0; i < line.size(); ++i)
      expected.push_back(-InterpolateCrossSection(river.m_transverseLines, local, plane, line, side + 1, {i, 0.0}));
    std::sort(expected.begin(), expected.end());
    const std::vector<BankPoint>& banks = adapter->Banks()[size_t(side)];
    ASSERT_EQ(banks.size(), expected.size());
    for (size_t i = 0; i < banks.size(); ++i) EXPECT_EQ(banks[i].s, expected[i]) << side << " " << i;
  }
}

// The engine river of S values for the receiving-cell rule.
RiverOne::CRiverOneSim* FakeRiverWith(const std::vector<double>& s) {
  RiverOne::CRiverOneSim* r = FcRiver_Create(nullptr);
  for (double v : s) RecordingEngine::RiverOf(r)->pending.push_back(v);
  FcRiver_FinishLgTr(r);
  return r;
}

TEST(ReceivingCell, NearestCellWithTiesToTheLaterCell) {
  RecordingEngine::ResetRivers();
  RiverOne::CRiverOneSim* r = FakeRiverWith({-300, -200, -100, 0});
  const struct {
    double a;
    int32_t cell;
  } cases[] = {{-1000, 0}, {-300, 0}, {-260, 0}, {-250, 1}, {-240, 1}, {-150, 2}, {-160, 1},
               {-100, 2},  {-1, 3},   {0, 3},    {50, 3}};
  for (const auto& c : cases) EXPECT_EQ(VelNearestRiverCell(r, c.a), c.cell) << c.a;
}

}  // namespace

}  // namespace river_calls_test
