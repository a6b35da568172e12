// The river adapters over the real engine: a straight river passes its
// steady inflow to its end, its cell, bank and step records read back by the
// independent Python reader of log sets, the set-up digest, and cross
// sections the engine cannot take, and the river named when it fails.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "calc/run/model/engine_callbacks.h"
#include "calc/run/rivers/sim_base_river.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace river_adapter_test {

using river_fixture::MakeContext;
using river_fixture::Shape;
using river_fixture::TestRiver;

namespace {

class RiverAdapter : public calc_test::ShellTest {
 protected:
  void SetUp() override {
    calc_test::ShellTest::SetUp();
    NewSimulation();
  }
  void NewSimulation() {
    sim = MakeContext();
    sim->ctrl = FcCtrl_Create();
    FcCtrl_SetDrawHandlers(nullptr);
    FcCtrl_SetPrintLogCallback(&VelEnginePrintLog);  // as the run sets it
    sim->enablePRConn = false;
  }
  // Builds the river and connects every built river.
  TestRiver* Build(CVelFallingRiver& river) {
    auto adapter = std::make_unique<TestRiver>(river);
    if (!adapter->CreateRiver(*sim)) return nullptr;
    TestRiver* raw = adapter.get();
    sim->rivers.adapters.push_back(std::move(adapter));
    return raw;
  }
  bool Connect() {
    CTerrainFactory factory;
    return VelConnectRivers(*sim, factory);
  }
  VelLog::RunDescriptor Run() const {
    VelLog::RunDescriptor run;
    run.meshSize = 50;
    run.terrainResolX = run.terrainResolY = 50;
    run.logInterval = 60;
    return run;
  }

  calc_test::ScratchFolder folder;
  std::unique_ptr<CVelSimulation> sim;
};

// Sections every 500 m over 2 km with the bed falling 1 m per km.
void Sloped(const CVelSimulation& sim, CVelFallingRiver& river) {
  Shape(sim, river, 2000, {0, 500, 1000, 1500, 2000});
  for (const CVelTransverseLinePtr& line : river.m_transverseLines)
    line->Points() = river_fixture::Profile(-0.001 * line->Data().distance);
  river.m_maxTransverseInterval.value = 100;
}

TEST_F(RiverAdapter, AStraightRiverPassesItsSteadyInflowToItsEnd) {
  CVelFallingRiver river(nullptr);
  Sloped(*sim, river);
  river.m_inflow.value = {{0, 10}, {1e7f, 10}};
  TestRiver* adapter = Build(river);
  ASSERT_TRUE(adapter);
  ASSERT_TRUE(Connect());
  RiverOne::CRiverOneSim* r = adapter->EngineRiver();
  ASSERT_EQ(FcRiver_GetCellNum(r), 21);
  // Cells by ascending S: the inlet (distance 0) is the last cell.
  EXPECT_DOUBLE_EQ(FcRiver_IToS(r, 0), -2000);
  EXPECT_DOUBLE_EQ(FcRiver_IToS(r, 20), 0);
  for (double t = 600; t <= 4 * 3600; t += 600) ASSERT_GE(FcCtrl_AdvanceTime(sim->ctrl, t), 0) << t;
  const float* q = FcRiver_GetQ(r);
  for (int i = 0; i < 21; ++i) {
    ASSERT_TRUE(std::isfinite(q[i])) << i;
    EXPECT_NEAR(std::fabs(q[i]), 10.0, 0.3) << "cell " << i;
  }
}

TEST_F(RiverAdapter, CellAndBankRecordsPairEachCellWithItsOwnSection) {
  CVelFallingRiver river(nullptr);
  Sloped(*sim, river);
  river.m_riverId.value = 42;
  // The far end's section has no bank marks: no bank elevations, the
  // lowest point of the whole section as its channel bed.
  std::vector<VelProfilePoint> plain = river_fixture::Profile(-2);
  for (VelProfilePoint& p : plain) p.type = 0;
  plain[0].elevation = 3;
  river.m_transverseLines.back()->Points() = plain;
  TestRiver* adapter = Build(river);
  ASSERT_TRUE(adapter);

  const std::string base = folder.path("river");
  {
    CVelLogWriter writer;
    ASSERT_TRUE(writer.Open(Kelo::pathname(Kelo::from_utf8(base)), Run(), VelLog::kResultSet));
    sim->logWriter = &writer;
    ASSERT_TRUE(Connect());
    VelLog::BlockHeader header;
    header.riverSteps = 1;
    const int64_t at = writer.BeginBlock();
    ASSERT_TRUE(writer.WriteBlockHeader(header));
    ASSERT_TRUE(adapter->WriteStep(writer));
    ASSERT_TRUE(writer.EndBlock(at));
    sim->logWriter = nullptr;
    ASSERT_TRUE(writer.Close());
  }
  const calc_test::OracleResult set = calc_test::RunLogSetOracle(base, false, "rivers");
  ASSERT_EQ(set.status, 0);
  // Kinds 1 and 12 only: no plane-river connection, no kind 9.
  ASSERT_EQ(set["records.size"], "2");
  EXPECT_EQ(set["records.0.kind"], "1");
  EXPECT_EQ(set["records.0.riverId"], "42");
  EXPECT_EQ(set["records.0.cells.size"], "21");
  for (int i = 0; i < 21; ++i) {
    const std::string row = "records.0.cells." + std::to_string(i) + ".";
    const double s = std::stod(set[row + "s"]);
    EXPECT_DOUBLE_EQ(s, -2000 + 100.0 * i) << i;
    if (i == 0) {
      EXPECT_EQ(std::stod(set[row + "leftBank"]), DBL_MAX);
      EXPECT_EQ(std::stod(set[row + "rightBank"]), DBL_MAX);
      EXPECT_DOUBLE_EQ(std::stod(set[row + "channelBed"]), 2.5);
      EXPECT_DOUBLE_EQ(std::stod(set[row + "lowest"]), 2.5);
      continue;
    }
    if (i < 5) continue;  // blends of the plain section
    // The row's section lies at distance -S: its banks are 10 m above a bed
    // that falls 1 m per km (interpolated sections keep the line).
    EXPECT_NEAR(std::stod(set[row + "leftBank"]), 10 + 0.001 * s, 1e-6) << i;
    EXPECT_NEAR(std::stod(set[row + "rightBank"]), 10 + 0.001 * s, 1e-6) << i;
    EXPECT_NEAR(std::stod(set[row + "channelBed"]), 4.5 + 0.001 * s, 1e-6) << i;
    // The left crossing lies on the west bank at northing -S.
    const Kelo::latlon left(std::stod(set[row + "leftLat"]), std::stod(set[row + "leftLon"]));
    const Kelo::latlon expected = river_fixture::At(*sim, -20, -s);
    EXPECT_NEAR(sim->Proj().ToXY(left).y, sim->Proj().ToXY(expected).y, 0.5) << i;
    EXPECT_NEAR(sim->Proj().ToXY(left).x, sim->Proj().ToXY(expected).x, 0.01) << i;
  }
  EXPECT_EQ(set["records.1.kind"], "12");
  EXPECT_EQ(set["records.1.left.size"], "3");
  EXPECT_EQ(set["records.1.right.size"], "3");
  EXPECT_LT(std::stod(set["records.1.left.0.0"]), std::stod(set["records.1.left.1.0"]));
  EXPECT_LT(std::stod(set["records.1.right.1.0"]), std::stod(set["records.1.right.2.0"]));

  // The step: the engine's state of every cell, depth codes in two bits.
  EXPECT_EQ(set["blocks.size"], "1");
  EXPECT_EQ(set["blocks.0.rivers.size"], "1");
  EXPECT_EQ(set["blocks.0.rivers.0.riverId"], "42");
  EXPECT_EQ(set["blocks.0.rivers.0.depth.size"], "21");
  for (int i = 0; i < 21; ++i)
    EXPECT_LE(std::stoi(set["blocks.0.rivers.0.depthCode." + std::to_string(i)]), 3);
}

TEST_F(RiverAdapter, SetupDigestCoversCellsAndSections) {
  CVelFallingRiver river(nullptr);
  Shape(*sim, river, 1000, {0, 500});
  river.m_maxTransverseInterval.value = 1000;
  TestRiver* adapter = Build(river);
  ASSERT_TRUE(adapter);
  Kelo::MD5_CTX md5;
  Kelo::MD5Init(&md5);
  // Cell count, 24 bytes per cell, 20 per profile point and 16 per section.
  EXPECT_EQ(adapter->HashSetup(md5), 4u + 24 * 2 + 20 * 12 + 16 * 2);
  unsigned char first[16], second[16];
  Kelo::MD5Final(first, &md5);
  river.m_transverseLines[0]->Points()[3].roughness = 0.04f;
  Kelo::MD5Init(&md5);
  adapter->HashSetup(md5);
  Kelo::MD5Final(second, &md5);
  EXPECT_NE(std::string(first, first + 16), std::string(second, second + 16));
}

TEST_F(RiverAdapter, SectionsTheEngineCannotTakeFailWithoutACrash) {
  // Two sections at one distance, and a rating whose rows are out of order
  // and repeat a level: the engine takes both as they are, and the river
  // runs with finite values.
  CVelFallingRiver river(nullptr);
  Shape(*sim, river, 1000, {0, 500, 500, 1000});
  river.m_maxTransverseInterval.value = 1000;
  CVelTransverseLineData& d = river.m_transverseLines[1]->Data();
  d.useHQTable = true;
  d.hqTable = {{6, 20}, {5, 10}, {5, 12}, {7, 40}};
  river.m_inflow.value = {{0, 5}, {1e7f, 5}};
  TestRiver* adapter = Build(river);
  ASSERT_TRUE(adapter);
  ASSERT_TRUE(Connect());
  EXPECT_EQ(FcRiver_GetCellNum(adapter->EngineRiver()), 4);
  for (double t = 600; t <= 3600; t += 600) FcCtrl_AdvanceTime(sim->ctrl, t);
  const int n = FcRiver_GetCellNum(adapter->EngineRiver());
  const float* level = FcRiver_GetWlev(adapter->EngineRiver());
  for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isfinite(level[i])) << i;
}

TEST_F(RiverAdapter, ARiverThatFailsItsStepIsNamedInTheLog) {
  struct Case {
    const char* what;
    float dtMax, dtMin;
    const char* named;
  };
  const Case cases[] = {
      {"no usable time step", 0.0f, 1e-6f, "The river \"Upper reach\" (river id 12) cannot be set up"},
      {"a minimum no step can keep", 16.0f, 15.0f, "River time step below its minimum, riverId=12,"},
  };
  for (const Case& c : cases) {
    NewSimulation();
    sim->riverDtMax = c.dtMax;
    sim->riverDtMin = c.dtMin;
    CVelFallingRiver river(nullptr);
    Sloped(*sim, river);
    river.m_name.value = u"Upper reach";
    river.m_riverId.value = 12;
    river.m_inflow.value = {{0, 500}, {1e7f, 500}};
    ASSERT_TRUE(Build(river)) << c.what;
    ASSERT_TRUE(Connect()) << c.what;
    EXPECT_LT(FcCtrl_AdvanceTime(sim->ctrl, 600), 0) << c.what;
    const std::string log = Log();
    EXPECT_NE(log.find(c.named), std::string::npos) << c.what << "\n" << log;
  }
}

}  // namespace

}  // namespace river_adapter_test
