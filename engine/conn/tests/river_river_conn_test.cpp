// River-river connection: confluences in the steady-flow order, refused
// cycles, diversion ranges and their reach limit, the pump station's
// limits, and the discharges and volumes the units report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "conn/river_river_conn.h"
#include "river/river_bcond.h"
#include "river/river_reach_span.h"
#include "river/river_steady_start.h"
#include "river/tests/river_test_util.h"

namespace Flowcore {

namespace river_river_conn_test {
namespace {

using RiverOne::CellRef;
using RiverOne::CRiverOneSim;
using RiverOne::test::Channel;
using RiverOne::test::MakeRiver;

struct Ctrl {
  CCtrl* ctrl = FcCtrl_Create();
  ~Ctrl() { FcCtrl_Destroy(ctrl); }
  // A configured 20-cell river (cells every 50 m) with an inlet of q.
  CRiverOneSim* River(float q, int cells = 20) {
    Channel ch;
    ch.cells = cells;
    CRiverOneSim* r = MakeRiver(ctrl, ch, 1.0f);
    const float in[] = {0.0f, q};
    FcRiver_AddBCondInletQTs(r, 0, in, 1);
    EXPECT_EQ(FcRiver_Configurate(r), 1);
    return r;
  }
  CRRConn* Confluence(CRiverOneSim* main, CRiverOneSim* trib, int mainCell) {
    CRRConn* c = FcRRConn_Create(ctrl);
    FcRRConn_SetSims(c, main, trib);
    EXPECT_TRUE(FcRRConn_Connect(c, mainCell));
    FcRRConn_Configurate(c);
    return c;
  }
};

std::vector<std::string>* gLog = nullptr;
void CaptureLog(unsigned, const char* fmt, ...) {
  if (!gLog) return;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  gLog->push_back(buf);
}

struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    gLog = &lines;
    FcCtrl_SetPrintLogCallback(&CaptureLog);
  }
  ~LogCapture() {
    FcCtrl_SetPrintLogCallback(nullptr);
    gLog = nullptr;
  }
};

void SetCell(CRiverOneSim* r, int c, float area, float level, float depth, uint8_t wet) {
  const CellRef x = r->Cell(c);
  RiverOne::AtSlot(x, [&](RiverOne::CRiverOneSimUnit& u, int j) {
    u.cur->A[j] = area;
    u.cur->H[j] = level;
    u.cur->h[j] = depth;
    u.cur->W[j] = wet;
  });
}

float Exchange(CRiverOneSim* r, int c) {
  const CellRef x = r->Cell(c);
  return x.unit->exchange[x.j];
}

float ExchangeSum(CRiverOneSim* r) {
  float s = 0.0f;
  for (int c = 0; c < r->CellCount(); ++c) s += Exchange(r, c);
  return s;
}

TEST(RiverRiverSteady, ChainIsWeightedFedDownstreamAndSolvedUpstream) {
  Ctrl k;
  CRiverOneSim* a = k.River(7.0f);
  CRiverOneSim* b = k.River(11.0f);
  CRiverOneSim* c = k.River(13.0f);
  const float sea[] = {0.0f, 101.0f};
  FcRiver_AddBCondEstuary(c, 19, sea, 1);
  k.Confluence(b, a, 2);  // a joins b
  k.Confluence(c, b, 2);  // b joins c

  std::vector<int> w;
  const auto order = RiverOne::OrderRiversForSteadyFlow({a, b, c}, CollectSteadyConfluences(k.ctrl), &w);
  EXPECT_EQ(w, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(order, (std::vector<CRiverOneSim*>{a, b, c}));

  FcCtrl_InitByRiverSteadyFlow(k.ctrl);
  // Inflow pass a, b, c: b receives a's outflow, c receives b's (a's included).
  EXPECT_FLOAT_EQ(FcRiver_GetQ(b)[19], 18.0f);
  EXPECT_FLOAT_EQ(FcRiver_GetQ(c)[19], 31.0f);
  // Once solved, the confluences hand the water over: the lateral inflows
  // that stood in for them give nothing more.
  for (CRiverOneSim* r : {b, c}) {
    ASSERT_EQ(r->bconds.back()->GetKind(), RiverOne::kBcLateral);
    r->bconds.back()->series.Update(600.0f);
    EXPECT_FLOAT_EQ(r->bconds.back()->series.Value(), 0.0f);
  }
  // Solve pass c, b, a: each tributary was solved against the level its
  // receiving river had already reached at the confluence.
  const float cAt2 = FcRiver_GetWlev(c)[2];
  const float bAt2 = FcRiver_GetWlev(b)[2];
  EXPECT_FLOAT_EQ(FcRiver_GetWlev(b)[19], cAt2);
  EXPECT_FLOAT_EQ(FcRiver_GetWlev(a)[19], bAt2);
  EXPECT_GT(cAt2, 99.9f);
}

TEST(RiverRiverSteady, CycleOfConfluencesIsRefusedAtConfiguration) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> links;  // (tributary, main), configured in order
    std::vector<bool> accepted;
  } cases[] = {
      {"two rivers joining each other", {{0, 1}, {1, 0}}, {true, false}},
      {"a river joining itself", {{0, 0}}, {false}},
      {"a loop through three rivers", {{0, 1}, {1, 2}, {2, 0}}, {true, true, false}},
      {"a tributary joining two mains is no cycle", {{0, 1}, {0, 2}, {1, 2}}, {true, true, true}},
  };
  for (const Case& t : cases) {
    Ctrl k;
    LogCapture log;
    std::vector<CRiverOneSim*> r{k.River(1.0f), k.River(1.0f), k.River(1.0f)};
    std::vector<size_t> before;
    for (CRiverOneSim* x : r) before.push_back(x->bconds.size());
    std::vector<CRRConn*> conns;
    for (auto [trib, main] : t.links) conns.push_back(k.Confluence(r[main], r[trib], 5));
    for (size_t i = 0; i < conns.size(); ++i) {
      EXPECT_EQ(conns[i]->unit->state == CRRConnUnit::kConfigured, t.accepted[i]) << t.name << " link " << i;
      if (!t.accepted[i]) {
        EXPECT_EQ(conns[i]->unit->boundaryIndex, -1) << t.name;
      }
    }
    const size_t refused = std::count(t.accepted.begin(), t.accepted.end(), false);
    EXPECT_EQ(CollectSteadyConfluences(k.ctrl).size(), t.links.size() - refused) << t.name;
    EXPECT_EQ(log.lines.size(), refused) << t.name;
    if (refused) {
      EXPECT_NE(log.lines[0].find("cycle"), std::string::npos) << t.name;
    }
    // The start finishes and refused links exchange nothing.
    FcCtrl_InitByRiverSteadyFlow(k.ctrl);
    for (size_t i = 0; i < conns.size(); ++i)
      if (!t.accepted[i]) {
        const float before0 = ExchangeSum(r[t.links[i].second]);
        conns[i]->Apply();
        EXPECT_EQ(ExchangeSum(r[t.links[i].second]), before0) << t.name;
      }
  }
}

TEST(RiverRiverConfluence, DeliveredDischargeReachesTheMainRiverAndIsReported) {
  Ctrl k;
  CRiverOneSim* main = k.River(5.0f);
  CRiverOneSim* trib = k.River(2.0f);
  CRRConn* c = k.Confluence(main, trib, 6);
  ASSERT_EQ(c->unit->GetKind(), 35);
  auto* b = static_cast<RiverOne::CConfluence*>(trib->bconds[static_cast<size_t>(c->unit->boundaryIndex)].get());
  ASSERT_EQ(b->GetKind(), RiverOne::kBcConfluence);
  EXPECT_EQ(b->cell, 19);
  SetCell(main, 6, 20.0f, 101.7f, 2.0f, 1);
  // The tributary's end gave up 7 m3 over the 2 s step.
  b->outVolume = 7.0;
  c->AdvanceTo(2.0);
  c->Apply();
  EXPECT_FLOAT_EQ(b->targetLevel, 101.7f);
  EXPECT_FLOAT_EQ(b->receivingDepth, 2.0f);
  EXPECT_EQ(b->receivingWet, 1);
  // No more can flow back than the main cell holds over the main river's step.
  EXPECT_FLOAT_EQ(b->qMin, -20.0f * 50.0f / 1.0f);
  EXPECT_FLOAT_EQ(main->Cell(6).unit->exchangeHeld[main->Cell(6).j], 7.0f);
  EXPECT_DOUBLE_EQ(main->HeldVolume(), 7.0);
  EXPECT_FLOAT_EQ(FcRRConn_GetCurrentConnQa(c), 3.5f);
  EXPECT_FLOAT_EQ(FcRRConn_GetRiver0CurrentWaterLevel(c), 101.7f);
  // Handed once: a step in which the end gave up nothing hands nothing.
  c->AdvanceTo(6.0);
  c->Apply();
  EXPECT_DOUBLE_EQ(main->HeldVolume(), 7.0);
  EXPECT_DOUBLE_EQ(c->unit->volume, 7.0);
  EXPECT_FLOAT_EQ(FcRRConn_GetCurrentConnQa(c), 0.0f);

  // With alternate (HQ) outputs in the main river's unit, the level and depth
  // come from them unless the switch is off.
  const CellRef m = main->Cell(6);
  m.unit->alt = std::make_unique<RiverOne::RiverAltOutputs>();
  m.unit->alt->level[m.j] = 102.3f;
  m.unit->alt->depth[m.j] = 2.6f;
  c->Apply();
  EXPECT_FLOAT_EQ(FcRRConn_GetRiver0CurrentWaterLevel(c), 102.3f);
  EXPECT_FLOAT_EQ(FcRRConn_GetRiver0CurrentDepth(c), 2.6f);
  EXPECT_FLOAT_EQ(b->targetLevel, 102.3f);
  EXPECT_EQ(b->receivingWet, 1) << "wetness always from the current flags";
  FcRRConn_SetUseMainRiverWaterLevelWithHq(c, false);
  c->Apply();
  EXPECT_FLOAT_EQ(FcRRConn_GetRiver0CurrentWaterLevel(c), 101.7f);
  EXPECT_FLOAT_EQ(b->targetLevel, 101.7f);
}

double RiverVolume(CRiverOneSim* r) {
  double v = 0.0;
  for (int c = 0; c < r->CellCount(); ++c) {
    const CellRef x = r->Cell(c);
    v += static_cast<double>(x.unit->cur->A[x.j]) * x.unit->cellLength[x.j];
  }
  return v;
}

TEST(RiverRiverConfluence, MainRiverReceivesTheVolumeTheUnitReports) {
  Ctrl k;
  CRiverOneSim* main = k.River(0.0f);
  CRiverOneSim* trib = k.River(0.0f);
  FcRiver_AddBCondClose(main, 19);
  for (int c = 0; c < 20; ++c) {
    const CellRef m = main->Cell(c), t = trib->Cell(c);
    m.unit->SetCellByDepth(m.j, 0.5f, true);
    t.unit->SetCellByDepth(t.j, 1.5f, true);
  }
  CRRConn* c = k.Confluence(main, trib, 10);
  const double before = RiverVolume(main), total = before + RiverVolume(trib);
  ASSERT_GT(FcCtrl_AdvanceTime(k.ctrl, 60.0), 0.0);
  // The unit's volume sums what it handed over; the main river has taken
  // it in but for the last hand-over, which its next step takes.
  EXPECT_GT(c->unit->volume, 100.0) << "water must have crossed";
  EXPECT_NEAR(RiverVolume(main) + main->HeldVolume() - before, c->unit->volume, 1e-4 * c->unit->volume);
  // What the tributary lost, its last cell held at the main river's level
  // included, the main river got.
  EXPECT_NEAR(RiverVolume(main) + main->HeldVolume() + RiverVolume(trib), total, 1e-5 * total);
}

// Two rivers of 20 and 10 m3/s fill from empty, the tributary joining half
// way down a main river that ends at a critical outlet: at every step what
// the two hold and what left through the outlet add up to what came in.
TEST(RiverRiverConfluence, TheJoinedRiversKeepTheirWater) {
  Ctrl k;
  CRiverOneSim* main = k.River(20.0f);
  FcRiver_AddBCondSemiperU(main, 19);
  CRiverOneSim* trib = k.River(10.0f);
  k.Confluence(main, trib, 10);
  for (double t : {60.0, 300.0, 1200.0}) {
    ASSERT_GT(FcCtrl_AdvanceTime(k.ctrl, t), 0.0);
    // The inlets took their discharge over each river's own steps.
    const double in = 20.0 * main->GetCurrentTime() + 10.0 * trib->GetCurrentTime();
    const double held = RiverVolume(main) + main->HeldVolume() + RiverVolume(trib);
    EXPECT_NEAR(held + main->OutflowVolume(), in, 1e-5 * in) << "at " << t << " s";
  }
  EXPECT_GT(main->OutflowVolume(), 0.0) << "water must have left";
}

TEST(RiverRiverDiversion, RangeIsShiftedIntoTheRiverAndTheMainCellRounded) {
  struct Case {
    const char* name;
    int cells;  // every 50 m
    double ref, from, to;
    double start, end;
    int mainCell;
  } cases[] = {
      {"range beyond the last cell keeps its length", 4, 140, 120, 180, 90, 150, 3},
      {"range before the first cell keeps its length", 4, 0, -20, 10, 0, 30, 0},
      {"reference half way between cells 4 and 5 rounds up", 20, 225, 200, 260, 200, 260, 5},
      {"reference just below half way rounds down", 20, 224.5, 200, 260, 200, 260, 4},
      {"reference beyond the river is clamped", 20, 5000, 200, 260, 200, 260, 19},
  };
  for (const Case& t : cases) {
    Ctrl k;
    CRiverOneSim* main = k.River(5.0f, t.cells);
    CRiverOneSim* second = k.River(0.0f);
    CRRConn* c = FcRRConn_Create(k.ctrl);
    FcRRConn_SetSims(c, main, second);
    BldgZero::CWeir* w = nullptr;
    EXPECT_TRUE(FcRRConn_ConnectAsDiversionWithWeir(c, t.ref, t.from, t.to, false, &w)) << t.name;
    ASSERT_NE(w, nullptr);
    auto* u = static_cast<CRRConnUnitDiversion*>(c->unit.get());
    EXPECT_EQ(u->GetKind(), 36);
    EXPECT_DOUBLE_EQ(u->span->rangeStart, t.start) << t.name;
    EXPECT_DOUBLE_EQ(u->span->rangeEnd, t.end) << t.name;
    EXPECT_EQ(u->mainCell, t.mainCell) << t.name;
    EXPECT_EQ(u->secondCell, 0);
  }
}

TEST(RiverRiverDiversion, RefusedConnectFreesItsStructureAndKeepsThePreviousUnit) {
  Ctrl k;
  CRiverOneSim* main = k.River(5.0f);
  CRiverOneSim* second = k.River(0.0f);
  Channel one;
  one.cells = 1;
  CRiverOneSim* lone = MakeRiver(k.ctrl, one, 1.0f);  // a single cell cannot be located on
  CRRConn* c = FcRRConn_Create(k.ctrl);
  FcRRConn_SetSims(c, main, second);
  BldgZero::CIntake* in = nullptr;
  ASSERT_TRUE(FcRRConn_ConnectAsDiversionWithIntake(c, 100, 50, 150, false, &in));
  const CRRConnUnit* kept = c->unit.get();
  const size_t spans = main->reachSpans.size();

  BldgZero::CSluice* s = reinterpret_cast<BldgZero::CSluice*>(1);
  EXPECT_FALSE(FcRRConn_ConnectAsDiversionWithSluice(c, 100, 150, 150, false, &s));
  EXPECT_EQ(s, nullptr);
  BldgZero::CWeir* w = reinterpret_cast<BldgZero::CWeir*>(1);
  EXPECT_FALSE(FcRRConn_ConnectAsDiversionWithWeir(c, 100, 200, 100, false, &w));
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(c->unit.get(), kept);
  EXPECT_EQ(main->reachSpans.size(), spans);

  CRRConn* d = FcRRConn_Create(k.ctrl);
  FcRRConn_SetSims(d, lone, second);
  EXPECT_FALSE(FcRRConn_ConnectAsDiversionWithWeir(d, 0, 0, 10, false, &w));
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(d->unit, nullptr);
  // The rest of the set-up and the steps pass over the missing unit.
  FcRRConn_SetUseMainRiverWaterLevelWithHq(d, true);
  FcRRConn_Configurate(d);
  d->AdvanceTo(1.0);
  d->Apply();
  EXPECT_EQ(FcRRConn_GetCurrentConnQa(d), 0.0f);
  EXPECT_EQ(FcRRConn_GetRiver1CurrentWaterLevel(d), 0.0f);
}

TEST(RiverRiverDiversion, PassesNoMoreThanTheReachHoldsAndReportsIt) {
  Ctrl k;
  CRiverOneSim* main = k.River(5.0f);
  CRiverOneSim* second = k.River(0.0f);
  for (int c = 0; c < 20; ++c) SetCell(main, c, 2.0f, 100.5f, 0.5f, 1);
  CRRConn* c = FcRRConn_Create(k.ctrl);
  FcRRConn_SetSims(c, main, second);
  BldgZero::CIntake* in = nullptr;
  ASSERT_TRUE(FcRRConn_ConnectAsDiversionWithIntake(c, 500, 400, 600, false, &in));
  FcBldgZeroIntake_SetFixedQuantity(in, 1000.0f);
  FcRRConn_SetUseMainRiverWaterLevelWithHq(c, false);
  FcRRConn_Configurate(c);
  c->AdvanceTo(10.0);
  c->Apply();
  // The reach of 200 m holds 400 m3: 40 m3/s over 10 s.
  EXPECT_FLOAT_EQ(Exchange(second, 0), 40.0f);
  EXPECT_NEAR(ExchangeSum(main), -40.0f, 1e-4f);
  EXPECT_FLOAT_EQ(FcRRConn_GetCurrentConnQa(c), -40.0f);
  c->AdvanceTo(12.0);
  EXPECT_DOUBLE_EQ(c->unit->volume, -80.0);
  // A smaller demand passes whole.
  FcBldgZeroIntake_SetFixedQuantity(in, 3.0f);
  main->FinishStep();
  second->FinishStep();
  c->Apply();
  EXPECT_FLOAT_EQ(Exchange(second, 0), 3.0f);
  EXPECT_FLOAT_EQ(FcRRConn_GetRiver0CurrentWaterLevel(c), 100.5f);
}

// A pump station at the end of a second river delivering into main cell 6.
struct PumpStation {
  Ctrl k;
  CRiverOneSim* main = k.River(5.0f);
  CRiverOneSim* second = k.River(0.0f);
  CRRConn* conn = FcRRConn_Create(k.ctrl);
  BldgZero::CDrainagePump* pump = nullptr;
  explicit PumpStation(CRiverOneSim* mainRiver = reinterpret_cast<CRiverOneSim*>(1)) {
    FcRRConn_SetSims(conn, mainRiver == reinterpret_cast<CRiverOneSim*>(1) ? main : mainRiver, second);
    EXPECT_TRUE(FcRRConn_ConnectAsConfluenceWithDrainagePump(conn, 6, &pump));
    FcBldgZeroDrainagePump_SetPumpDischargeMax(pump, 5.0f);
    FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(pump, 1e9f);
    FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(pump, 1e9f);
    FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(pump, 1e9f);
  }
};

TEST(RiverRiverPumpStation, PumpsNoMoreThanTheCellHolds) {
  struct Case {
    const char* name;
    float area;  // of the second river's last cell (25 m long)
    float expected;
    int status;
  } cases[] = {
      {"cell holding 2 m3 over 1 s", 0.08f, 2.0f, 3},
      {"cell holding more than the pump's 5 m3/s", 1.0f, 5.0f, 3},
      {"empty cell", 0.0f, 0.0f, 8},
  };
  for (const Case& t : cases) {
    PumpStation p;
    FcRRConn_Configurate(p.conn);
    ASSERT_EQ(p.conn->unit->state, CRRConnUnit::kConfigured);
    SetCell(p.main, 6, 20.0f, 102.0f, 2.0f, 1);
    SetCell(p.second, 19, t.area, 99.06f, 0.01f, t.area > 0.0f);
    p.conn->AdvanceTo(1.0);
    p.conn->Apply();
    EXPECT_NEAR(FcRRConn_GetCurrentConnQa(p.conn), t.expected, 1e-6f) << t.name;
    EXPECT_EQ(FcBldgZeroDrainagePump_GetStatus(p.pump), t.status) << t.name;
    EXPECT_NEAR(Exchange(p.second, 19), -t.expected, 1e-6f) << t.name;
    EXPECT_NEAR(Exchange(p.main, 6), t.expected, 1e-6f) << t.name;
    auto* b = static_cast<RiverOne::CConfluence*>(p.second->bconds.back().get());
    EXPECT_EQ(b->type, 3);
    EXPECT_FLOAT_EQ(b->targetLevel, 102.0f) << t.name;
    EXPECT_EQ(b->forcedQ, 0.0f);
  }
}

TEST(RiverRiverPumpStation, WithoutAMainRiverTheSluiceDeliversIntoTheEstuary) {
  PumpStation p(nullptr);
  const float sea[] = {0.0f, 99.0f};
  FcRiver_AddBCondEstuary(p.second, 19, sea, 1);
  FcBldgZeroDrainagePump_SetMode(p.pump, 2);  // rule 0: sluice when the sea stands lower
  FcBldgZeroDrainagePump_SetSluiceWidth(p.pump, 5.0f);
  FcBldgZeroDrainagePump_SetSluiceHeight(p.pump, 3.0f);
  FcBldgZeroDrainagePump_SetSluiceGroundLevel(p.pump, 98.0f);
  FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(p.pump, 1e9f);
  FcRRConn_Configurate(p.conn);
  ASSERT_EQ(p.conn->unit->state, CRRConnUnit::kConfigured);
  SetCell(p.second, 19, 15.0f, 100.55f, 1.5f, 1);
  p.conn->AdvanceTo(1.0);
  p.conn->Apply();
  auto* b = static_cast<RiverOne::CConfluence*>(p.second->bconds[static_cast<size_t>(p.conn->unit->boundaryIndex)].get());
  ASSERT_EQ(b->GetKind(), RiverOne::kBcEstuary);
  EXPECT_EQ(b->type, 3);
  const float q = FcRRConn_GetCurrentConnQa(p.conn);
  EXPECT_GT(q, 0.0f) << "status " << FcBldgZeroDrainagePump_GetStatus(p.pump);
  EXPECT_FLOAT_EQ(b->forcedQ, q);
  EXPECT_FLOAT_EQ(b->forcedU, q / 15.0f);
  EXPECT_EQ(ExchangeSum(p.second), 0.0f);
  EXPECT_EQ(ExchangeSum(p.main), 0.0f);
}

TEST(RiverRiverPumpStation, WithoutMainRiverOrEstuaryIsRefused) {
  LogCapture log;
  PumpStation p(nullptr);
  FcRRConn_Configurate(p.conn);
  EXPECT_EQ(p.conn->unit->state, CRRConnUnit::kRefused);
  EXPECT_EQ(log.lines.size(), 1u);
  p.conn->AdvanceTo(1.0);
  p.conn->Apply();
  EXPECT_EQ(FcRRConn_GetCurrentConnQa(p.conn), 0.0f);
}

}  // namespace
}  // namespace river_river_conn_test

}  // namespace Flowcore
