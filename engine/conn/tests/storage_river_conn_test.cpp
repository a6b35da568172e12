// Storage-river connection: structure exchange and its sign, the caps on
// what the storage can give and hold, units without a valid range, the
// direct link, and volume conservation through the controller.

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <vector>

#include "conn/pr_conn.h"
#include "conn/storage_river_conn.h"
#include "core/bldgzero_sim.h"
#include "river/river_reach_span.h"
#include "river/tests/river_test_util.h"

namespace Flowcore {
namespace storage_river_conn_test {
namespace {

using RiverOne::CellRef;
using RiverOne::CRiverOneSim;
using RiverOne::test::Channel;
using RiverOne::test::MakeRiver;

void Flood(CRiverOneSim* river, float depth) {
  for (int c = 0; c < river->CellCount(); ++c) {
    const CellRef r = river->Cell(c);
    r.unit->SetCellByDepth(r.j, depth, true);
  }
}

float Exchange(CRiverOneSim* river, int c) {
  const CellRef r = river->Cell(c);
  return r.unit->exchange[r.j];
}

float ExchangeSum(CRiverOneSim* river) {
  float s = 0.0f;
  for (int c = 0; c < river->CellCount(); ++c) s += Exchange(river, c);
  return s;
}

double RiverVolume(CRiverOneSim* river) {
  double v = 0.0;
  for (int c = 0; c < river->CellCount(); ++c) {
    const CellRef r = river->Cell(c);
    v += static_cast<double>(r.unit->cur->A[r.j]) * r.unit->cellLength[r.j];
  }
  return v;
}

// A 20-cell river (cells every 50 m, bed from 100 down to 99.05, closed at
// both ends) and a prismatic storage of 1000 m2 with its bottom at 90.
struct Coupling {
  CCtrl* ctrl = FcCtrl_Create();
  CRiverOneSim* river;
  BldgZero::CBldgZeroSim* storage;
  CBRConn* conn;

  explicit Coupling(int cells = 20, float storageVolume = 5000.0f, int hasCeiling = 0, float top = 200.0f) {
    Channel ch;
    ch.cells = cells;
    river = MakeRiver(ctrl, ch, 1.0f);
    const float noInflow[] = {0.0f, 0.0f};
    FcRiver_AddBCondInletQTs(river, 0, noInflow, 1);
    FcRiver_AddBCondClose(river, ch.cells - 1);
    EXPECT_EQ(FcRiver_Configurate(river), 1);
    storage = FcBldgZero_CreateSim(ctrl);
    FcBldgZeroSim_SetDt(storage, 1.0f);
    FcBldgZeroSim_SetHasCeil(storage, hasCeiling);
    BldgZero::CBldgZeroWaterLevelGauge* g =
        FcBldgZeroSim_GetWaterLevelGauge(storage, FcBldgZeroSim_AddWaterLevelGauge(storage));
    FcBldgZeroWaterLevelGauge_SetGroundLevel(g, 90.0f);
    FcBldgZeroWaterLevelGauge_SetBottomArea(g, 1000.0f);
    FcBldgZeroWaterLevelGauge_SetGroundLevelTop(g, top);
    FcBldgZeroSim_SetWaterVolume(storage, storageVolume);
    FcBldgZeroSim_Configurate(storage);
    FcBldgZeroSim_SetWaterVolume(storage, storageVolume);
    conn = FcBRConn_Create(ctrl);
    FcBRConn_SetSims(conn, storage, river);
  }
  ~Coupling() { FcCtrl_Destroy(ctrl); }
  BldgZero::CBldgZeroWaterLevelGauge* Gauge() const { return storage->gauges[0].get(); }

  // A weir at 500 m drawing on [400, 600].
  CBRConnUnit* Weir(float crest, float width = 5.0f) {
    int index = -1;
    BldgZero::CWeir* w = FcBRConn_CreateWeir(conn, 500.0, 400.0, 600.0, 1, 0, &index);
    FcBldgZeroWeir_SetWidth(w, width);
    FcBldgZeroWeir_SetGroundLevel(w, crest);
    return FcBRConn_GetUnit(conn, index);
  }
  // One connection step of dt seconds outside the controller.
  void Step(double dt) {
    conn->AdvanceTo(conn->previousTime + dt);
    conn->Apply();
  }
};

TEST(StorageRiverConn, WeirTakesRiverWaterIntoTheStorageSpreadOverTheStretch) {
  Coupling k;  // storage level 95, river about 101.5
  CBRConnUnit* u = k.Weir(96.0f);
  Flood(k.river, 2.0f);
  FcBRConn_Configurate(k.conn);
  k.Step(1.0);
  const float q = u->exchangeDischarge;
  ASSERT_GT(q, 0.0f);
  EXPECT_FLOAT_EQ(k.Gauge()->exchangeDischarge, q);
  EXPECT_NEAR(ExchangeSum(k.river), -q, 1e-5f * q);
  // Cells 8 .. 12 share the 200 m stretch: 25, 50, 50, 50, 25 m.
  EXPECT_FLOAT_EQ(Exchange(k.river, 8), -q * 0.125f);
  EXPECT_FLOAT_EQ(Exchange(k.river, 10), -q * 0.25f);
  EXPECT_FLOAT_EQ(Exchange(k.river, 7), 0.0f);
  EXPECT_FLOAT_EQ(Exchange(k.river, 13), 0.0f);
}

TEST(StorageRiverConn, StorageGivesAtMostWhatItHoldsAndTakesAtMostWhatFits) {
  struct Case {
    const char* name;
    float volume;     // storage volume (level = 90 + volume / 1000)
    int hasCeiling;
    float top;        // ceiling elevation
    float riverDepth;
    float cap;        // expected limit over a 10 s interval; 0 = none
    bool outflow;
  } cases[] = {
      {"storage of 100 m3 high above the river gives 10 m3/s over 10 s", 100.0f, 0, 200.0f, 0.5f, -10.0f, true},
      {"storage with room for 50 m3 takes at most 5 m3/s over 10 s", 4950.0f, 1, 95.0f, 2.0f, 5.0f, false},
      {"a storage without a ceiling takes what the weir passes", 4950.0f, 0, 95.0f, 2.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    Coupling k(20, c.volume, c.hasCeiling, c.top);
    // For outflow the storage must stand above the river: a tiny storage
    // area puts 100 m3 far up.
    if (c.outflow) {
      FcBldgZeroWaterLevelGauge_SetBottomArea(k.Gauge(), 0.5f);
      FcBldgZeroSim_SetWaterVolume(k.storage, c.volume);
      k.Gauge()->wet = 1;
    }
    CBRConnUnit* u = k.Weir(95.0f, 50.0f);
    Flood(k.river, c.riverDepth);
    FcBRConn_Configurate(k.conn);
    k.Step(10.0);
    const float q = u->exchangeDischarge;
    if (c.cap < 0.0f) {
      EXPECT_FLOAT_EQ(q, c.cap) << c.name;
    } else if (c.cap > 0.0f) {
      EXPECT_FLOAT_EQ(q, c.cap) << c.name;
    } else {
      EXPECT_GT(q, 5.0f) << c.name;
    }
    EXPECT_NEAR(ExchangeSum(k.river), -q, 1e-5f * std::fabs(q)) << c.name;
  }
}

TEST(StorageRiverConn, UnitWithoutValidRangeExchangesNothing) {
  struct Case {
    const char* name;
    double x, from, to;
  } cases[] = {
      {"range reversed", 500, 600, 400},
      {"empty range", 500, 500, 500},
      {"position at the end of the range", 600, 400, 600},
      {"position before the range", 300, 400, 600},
      {"range beyond the river", 2000, 1500, 2500},
  };
  for (const Case& c : cases) {
    Coupling k;
    BldgZero::CWeir* w = FcBRConn_CreateWeir(k.conn, c.x, c.from, c.to, 1, 0, nullptr);
    FcBldgZeroWeir_SetWidth(w, 5.0f);
    FcBldgZeroWeir_SetGroundLevel(w, 96.0f);
    Flood(k.river, 2.0f);
    FcBRConn_Configurate(k.conn);
    k.Step(1.0);
    EXPECT_EQ(k.conn->units[0]->exchangeDischarge, 0.0f) << c.name;
    EXPECT_EQ(k.Gauge()->exchangeDischarge, 0.0f) << c.name;
    EXPECT_EQ(ExchangeSum(k.river), 0.0f) << c.name;
  }
}

TEST(StorageRiverConn, GaugeChoiceAndIndexOut) {
  Coupling k;
  const int second = FcBldgZeroSim_AddWaterLevelGauge(k.storage);
  int index = -1;
  FcBRConn_CreateIntake(k.conn, 500, 400, 600, 3, second, &index);
  FcBRConn_CreateSluice(k.conn, 500, 400, 600, 3, 7, &index);  // no gauge 7: the first one
  EXPECT_EQ(index, 1);
  EXPECT_EQ(FcBRConn_GetUnitNum(k.conn), 2);
  EXPECT_EQ(FcBRConn_GetUnit(k.conn, 0)->storageGauge, k.storage->gauges[1].get());
  EXPECT_EQ(FcBRConn_GetUnit(k.conn, 1)->storageGauge, k.storage->gauges[0].get());
  EXPECT_EQ(FcBRConn_GetUnit(k.conn, 1)->flag, 3);
  EXPECT_EQ(FcBRConn_GetUnit(k.conn, 2), nullptr);
  EXPECT_EQ(FcBRConn_GetUnit(k.conn, -1), nullptr);
  EXPECT_EQ(k.conn->GetKind(), 24);
  EXPECT_EQ(k.conn->GetSim0Id(), k.storage->GetId());
  EXPECT_EQ(k.conn->GetSim1Id(), k.river->GetId());
}

TEST(StorageRiverConn, IntakeWithTheRiverLowerTakesAShareOfTheStorageInflow) {
  Coupling k;
  int index = -1;
  BldgZero::CIntake* in = FcBRConn_CreateIntake(k.conn, 500, 400, 600, 1, 0, &index);
  FcBldgZeroIntake_SetFixedRate(in, 0.5f);
  FcBRConnUnit_SetRiverIsLower(FcBRConn_GetUnit(k.conn, index), 1);
  Flood(k.river, 1.0f);
  FcBRConn_Configurate(k.conn);
  k.storage->reportedInflow = 4.0f;
  k.Step(1.0);
  EXPECT_FLOAT_EQ(FcBRConn_GetUnit(k.conn, index)->exchangeDischarge, -2.0f);
  EXPECT_NEAR(ExchangeSum(k.river), 2.0f, 1e-5f);
}

TEST(StorageRiverConn, DirectLinkPassesTheStorageInflowToTheRiver) {
  Coupling k;
  Flood(k.river, 1.0f);
  FcBRConn_DirectConnect(k.conn, 75.0, 1, 0);  // between cells 1 and 2
  EXPECT_FLOAT_EQ(k.Gauge()->groundLevel, 100.0f - 0.075f);
  FcBRConn_Configurate(k.conn);
  k.storage->reportedInflow = 3.0f;
  k.Step(1.0);
  EXPECT_FLOAT_EQ(k.Gauge()->exchangeDischarge, -3.0f);
  EXPECT_NEAR(ExchangeSum(k.river), 3.0f, 1e-5f);
  EXPECT_NEAR(k.Gauge()->waterLevel, 100.925f, 1e-3f);
  EXPECT_EQ(k.Gauge()->wet, 1);
}

// Runs a weir exchange through the controller; returns the river levels and
// the storage volume at the end, and checks that no water is lost.
std::vector<float> RunWeirExchange(int cells) {
  Coupling k(cells);
  k.Weir(96.0f, 5.0f);
  Flood(k.river, 2.0f);
  FcBRConn_Configurate(k.conn);
  const double before = RiverVolume(k.river) + k.storage->waterVolume;
  EXPECT_GT(FcCtrl_AdvanceTime(k.ctrl, 120.0), 0.0);
  const double after = RiverVolume(k.river) + k.storage->waterVolume;
  EXPECT_GT(k.storage->waterVolume, 5000.0 + 100.0) << "water must have crossed the weir";
  EXPECT_NEAR(after, before, 1e-5 * before);
  std::vector<float> out(FcRiver_GetWlev(k.river), FcRiver_GetWlev(k.river) + cells);
  out.push_back(static_cast<float>(k.storage->waterVolume));
  return out;
}

TEST(StorageRiverConn, StoragePlusRiverVolumeIsConservedAcrossAWeir) { RunWeirExchange(20); }

// A storage whose own step (4 s) is longer than the river's runs ahead of the
// controller and waits; the weir's exchange while it waits still reaches it.
TEST(StorageRiverConn, StorageAheadOfTheControllerConservesVolume) {
  Coupling k;
  FcBldgZeroSim_SetDt(k.storage, 4.0f);
  k.Weir(96.0f, 5.0f);
  Flood(k.river, 2.0f);
  FcBRConn_Configurate(k.conn);
  const double before = RiverVolume(k.river) + k.storage->waterVolume;
  bool waited = false;
  double t = 0.0;
  while (t < 120.0) {
    t = FcCtrl_AdvanceTime(k.ctrl, t + 1.0);
    ASSERT_GT(t, 0.0);
    waited = waited || k.storage->currentTime > t;
  }
  ASSERT_TRUE(waited);
  ASSERT_EQ(k.storage->currentTime, FcCtrl_GetCurrentTime(k.ctrl)) << "compare where the storage is not ahead";
  // What the weir passed after the storage's last own step reaches it with
  // its next one.
  const double after = RiverVolume(k.river) + k.storage->waterVolume + k.storage->heldVolume;
  EXPECT_GT(k.storage->waterVolume, 5000.0 + 100.0) << "water must have crossed the weir";
  EXPECT_NEAR(after, before, 1e-6 * before);
}

TEST(StorageRiverConn, ResultsDoNotDependOnTheThreadCount) {
  std::vector<float> one, many;
  {
    tbb::global_control c(tbb::global_control::max_allowed_parallelism, 1);
    one = RunWeirExchange(400);
  }
  {
    tbb::global_control c(tbb::global_control::max_allowed_parallelism, 4);
    many = RunWeirExchange(400);
  }
  EXPECT_EQ(one, many);
}

}  // namespace
}  // namespace storage_river_conn_test
}  // namespace Flowcore

namespace Flowcore {
namespace storage_river_conn_test {
namespace {

// Plane-river units on both banks of every river cell.
std::unique_ptr<CPRConn> BankUnits(int cells) {
  auto pr = std::make_unique<CPRConn>();
  for (int c = 0; c < cells; ++c) {
    for (uint8_t right = 0; right < 2; ++right) {
      auto u = std::make_unique<CPRConnUnit>();
      u->riverCell = c;
      u->isRight = right;
      pr->units.push_back(std::move(u));
    }
  }
  return pr;
}

std::vector<int> EnabledCells(const CPRConn& pr) {
  std::vector<int> cells;
  for (const auto& u : pr.units)
    if (u->enabled && u->isRight) cells.push_back(u->riverCell);
  return cells;
}

TEST(StorageRiverConn, PrecedenceSwitchesOffPlaneRiverUnitsAlongTheStretch) {
  Coupling c;
  CBRConnUnit* weir = c.Weir(99.0f);  // draws on [400, 600] m: cells 8 to 12
  int index = -1;
  FcBRConn_CreateWeir(c.conn, 100.0, 600.0, 400.0, 1, 0, &index);  // reversed range: never applied
  CBRConnUnit* outside = FcBRConn_GetUnit(c.conn, index);
  ASSERT_NE(weir, nullptr);
  ASSERT_NE(outside, nullptr);

  auto one = BankUnits(20);
  FcBRConnUnit_SetPriorityThanPRConn(outside, one.get());
  EXPECT_EQ(EnabledCells(*one).size(), 20u);  // a unit without a stretch leaves every plane unit on

  auto all = BankUnits(20);
  FcBRConn_SetPriorityThanPRConn(c.conn, all.get());
  EXPECT_EQ(weir->span->FirstTouchedCell(), 8);
  EXPECT_EQ(weir->span->LastTouchedCell(), 12);
  std::vector<int> expected;
  for (int cell = 0; cell < 20; ++cell)
    if (cell < 8 || cell > 12) expected.push_back(cell);
  EXPECT_EQ(EnabledCells(*all), expected);
  for (const auto& u : all->units)  // both banks alike
    EXPECT_EQ(u->enabled, u->riverCell < 8 || u->riverCell > 12 ? 1 : 0);

  FcBRConn_SetPriorityThanPRConn(c.conn, nullptr);  // no plane-river connection: nothing to do
}

}  // namespace
}  // namespace storage_river_conn_test
}  // namespace Flowcore
