// The diffusional river adapter against the recording stand-in: the order in
// which Connect ties the river's parts to the engine, flow-end pumps with and
// without a river to pump into, the counts and the static records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "calc/conditions/tests/river_fixtures.h"
#include "calc/run/rivers/river_factory.h"
#include "calc/run/rivers/sim_diffusional_river.h"
#include "calc/run/tests/engine_fake/recording_river.h"
#include "calc/run/tests/engine_fake/recording_structures.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace diffusional_adapter_calls_test {

using river_fixture::MakeContext;
using river_fixture::Shape;
using river_test::Find;
using river_test::LoadProject;

namespace {

using Calls = std::vector<std::string>;

// Runs river adapters against a recording engine that keeps its calls as text, then checks the
// call order, the adapter's parts, its counts and the bytes it writes. A test loads a project from
// XML, gives each river its sections with Shape, makes the adapter with Build and ties it up with
// Connect, in that order. Build appends the adapter to the context's list, which is where a river
// can find another one to flow into. The recorder is reached through static functions and shared
// by the tests, so SetUp resets it before making a new context.
class DiffusionalAdapterCalls : public calc_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Three separate resets: calls or counters left from an earlier test would otherwise be found
    // by FirstCall or change the counts.
    RecordingEngine::Reset();
    RecordingEngine::ResetRivers();
    RecordingEngine::ResetStructures();
    sim = MakeContext();
    // The handles are only addresses of one-byte members: distinct and not null, but with no
    // engine object behind them, so nothing may dereference them as one.
    sim->ctrl = reinterpret_cast<Flowcore::CCtrl*>(&ctrlMarker);
    sim->plane = reinterpret_cast<FcPlaneHandle*>(&planeMarker);
  }
  void TearDown() override {
    // Cleared first, so that the context's destructor does not get the marker's address as a
    // controller.
    sim->ctrl = nullptr;
    sim.reset();
    ShellTest::TearDown();
  }
  // The river's adapter made by the run's factory, its engine river created
  // and the adapter appended to the context's list; null when that failed.
  CVelSimDiffusionalRiver* Build(CVelDiffusionalRiver& river) {
    // The factory returns the interface; the cast gives the tests the concrete class. On failure
    // the adapter is destroyed here, on success the context's list owns it and the returned
    // pointer lasts only as long as its entry there.
    std::unique_ptr<IVelDiffusionalRiverAdapter> made = VelRunRiverFactory().MakeDiffusionalRiver(river);
    auto* adapter = dynamic_cast<CVelSimDiffusionalRiver*>(made.get());
    if (!adapter || !adapter->CreateRiver(*sim)) return nullptr;
    sim->rivers.adapters.push_back(std::move(made));
    return adapter;
  }
  bool Connect(CVelSimDiffusionalRiver& adapter) {
    RiverConnectContext context{*sim, factory, claimed};
    return adapter.Connect(context);
  }
  // The index of the first call of that name; -1 for none.
  static long FirstCall(const std::string& name) {
    const Calls& calls = RecordingEngine::Get().calls;
    // The opening parenthesis is part of the comparison, so FcPRConn_Configurate does not match a
    // call of FcPRConn_ConfigurateWithLeveeOneSim.
    for (size_t k = 0; k < calls.size(); ++k)
      if (calls[k].compare(0, name.size() + 1, name + "(") == 0) return long(k);
    return -1;
  }

  std::unique_ptr<CVelSimulation> sim;
  CTerrainFactory factory;
  std::set<std::pair<int32_t, int32_t>> claimed;
  char ctrlMarker = 0, planeMarker = 0;
};

TEST_F(DiffusionalAdapterCalls, ConnectTiesThePartsInOrder) {
  auto project = LoadProject(R"(<diffusionalRivers><diffusionalRiver name="d" riverId="4"
        maxTransverseInterval="1000">
      <wallData><wall type="3" kpStart="100" kpEnd="900"/></wallData>
      <riverBreaches><riverBreach distance="600" direction="True"/></riverBreaches>
      <drainagePumps><drainagePump id="9" distance="400" operationMode="3"/></drainagePumps>
      <lateralInflows><lateralInflow distance="300" inflow="1 0 2"/></lateralInflows>
      <movableWeirs><movableWeir id="2" distance="700"/></movableWeirs>
    </diffusionalRiver></diffusionalRivers>)");
  auto* river = Find<CVelDiffusionalRiver>(*project, "d");
  Shape(*sim, *river, 1000, {0, 250, 500, 750, 1000});
  CVelSimDiffusionalRiver* adapter = Build(*river);
  ASSERT_NE(adapter, nullptr);
  // Drops what Build recorded, so the positions below come from Connect alone.
  RecordingEngine::Get().calls.clear();
  // Set before Connect; it comes back as prConnUnits in the counts below.
  RecordingEngine::Rivers().prUnits = 6;
  ASSERT_TRUE(Connect(*adapter));
  // The expected sequence, by the position of each name's first call. Later repeats of a name are
  // not compared.
  const std::vector<long> order = {FirstCall("FcRiverTraverse_SetMode"),        FirstCall("FcRiver_SetEnableOverflowSection"),
                                   FirstCall("FcPRConn_Create"),               FirstCall("FcPRConn_Configurate"),
                                   FirstCall("FcRiver_AddBCondQaTs"),          FirstCall("FcRiver_CreateLeveeOneSim"),
                                   FirstCall("FcPRConn_ConfigurateWithLeveeOneSim"), FirstCall("FcBldgZero_CreateSim"),
                                   FirstCall("FcBPConn_Configurate"),          FirstCall("FcRiver_AddBcondMovableWeir")};
  for (size_t k = 0; k < order.size(); ++k) {
    // Needed besides the order check: if the first name were missing, its -1 would still be
    // smaller than the next position.
    EXPECT_GE(order[k], 0) << k;
    if (k) { EXPECT_GT(order[k], order[k - 1]) << k; }
  }
  // The walls span the sections from 250 to 750: three of the five.
  EXPECT_EQ(std::count_if(RecordingEngine::Get().calls.begin(), RecordingEngine::Get().calls.end(),
                          [](const std::string& c) { return c.rfind("FcRiverTraverse_SetMode(", 0) == 0; }),
            3);
  ASSERT_EQ(adapter->Breaches().size(), 1u);
  ASSERT_EQ(adapter->Pumps().size(), 1u);
  EXPECT_EQ(adapter->Pumps()[0].id, 9);
  ASSERT_EQ(adapter->Weirs().size(), 1u);

  VelRiverOutputCounts counts;
  adapter->CountOutputs(counts);
  EXPECT_EQ(counts.riverSteps, 1);
  EXPECT_EQ(counts.prConnUnits, 6);
  EXPECT_EQ(counts.breaches, 1);
  EXPECT_EQ(counts.pumps, 1);
  EXPECT_EQ(counts.movableWeirs, 1);
  // A river that only serves watershed delineation has no river step.
  river->m_watershedDelineationOnly.value = true;
  VelRiverOutputCounts only;
  adapter->CountOutputs(only);
  EXPECT_EQ(only.riverSteps, 0);
  EXPECT_EQ(only.breaches, 1);
}

// Both rivers are in the project from the start; what differs between the two passes is whether
// the main river has an adapter in the context's list.
TEST_F(DiffusionalAdapterCalls, FlowEndPumpJoinsTheReceivingRiverOrIsLeftOutWithAWarning) {
  auto project = LoadProject(R"(<diffusionalRivers>
      <diffusionalRiver name="main" riverId="1" maxTransverseInterval="0"/>
      <diffusionalRiver name="side" riverId="2" upperRiverId="1" upperRiverDistance="500" maxTransverseInterval="0">
        <drainagePumps><drainagePump id="8" isFlowEnd="True" operationMode="3"/></drainagePumps>
      </diffusionalRiver></diffusionalRivers>)");
  auto* main = Find<CVelDiffusionalRiver>(*project, "main");
  auto* side = Find<CVelDiffusionalRiver>(*project, "side");
  Shape(*sim, *main, 1000, {0, 400, 600, 1000});
  Shape(*sim, *side, 1000, {0, 1000});

  // Without the main river: an open estuary at the end, a warning, no pump.
  CVelSimDiffusionalRiver* alone = Build(*side);
  ASSERT_NE(alone, nullptr);
  // A copy taken before Connect, so the estuary has to come from creating the river.
  const Calls calls = RecordingEngine::Get().calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "FcRiver_AddBCondEstuary(r1,1,[0 -3.40282347e+38],1)"),
            calls.end());
  // A missing receiving river is no error: Connect succeeds and only the pump is dropped.
  ASSERT_TRUE(Connect(*alone));
  EXPECT_TRUE(alone->Pumps().empty());
  EXPECT_EQ(FirstCall("FcRRConn_Create"), -1);
  EXPECT_NE(Log().find("Warning: side: drainage pump 8:"), std::string::npos) << Log();

  // With it: the pump station between the main river's cell nearest to 500
  // (S -500 between -400 and -600 lies halfway: the later cell) and the end.
  sim->rivers.adapters.clear();
  RecordingEngine::ResetRivers();
  // The main river is built first and so becomes r1, the side river r2; the expected calls below
  // rely on this.
  CVelSimDiffusionalRiver* m = Build(*main);
  CVelSimDiffusionalRiver* s = Build(*side);
  ASSERT_TRUE(m && s);
  RecordingEngine::Get().calls.clear();
  ASSERT_TRUE(Connect(*s));
  const long create = FirstCall("FcRRConn_Create");
  // Stops the test when there is no such call: size_t(-1) + 1 wraps to 0 and would compare an
  // unrelated entry.
  ASSERT_GE(create, 0);
  const Calls& after = RecordingEngine::Get().calls;
  EXPECT_EQ(after[size_t(create) + 1], "FcRRConn_SetSims(rrconn0,r1,r2)");
  // 500 is 100 away from both 400 and 600, the cells with index 1 and 2 of 0 to 3, so the tie
  // decides the argument: 2.
  EXPECT_EQ(after[size_t(create) + 2], "FcRRConn_ConnectAsConfluenceWithDrainagePump(rrconn0,2)");
  ASSERT_EQ(s->Pumps().size(), 1u);
  EXPECT_EQ(s->Pumps()[0].id, 8);
  EXPECT_EQ(s->Pumps()[0].storage, nullptr);
  EXPECT_NE(s->Pumps()[0].riverConnection, nullptr);
}

// Both rivers write into one set, one after the other, so the record kinds show the order within a
// river and which records a plain river leaves out.
TEST_F(DiffusionalAdapterCalls, StaticRecordsComeBeforeTheRiversOwn) {
  auto project = LoadProject(R"(<diffusionalRivers><diffusionalRiver name="d" riverId="4" maxTransverseInterval="0">
      <riverBreaches><riverBreach distance="500" direction="False"/></riverBreaches>
      <movableWeirs><movableWeir id="2" distance="700"/><movableWeir id="3" distance="100"/></movableWeirs>
    </diffusionalRiver>
    <diffusionalRiver name="plain" riverId="5" maxTransverseInterval="0"/></diffusionalRivers>)");
  auto* river = Find<CVelDiffusionalRiver>(*project, "d");
  auto* plain = Find<CVelDiffusionalRiver>(*project, "plain");
  Shape(*sim, *river, 1000, {0, 1000});
  Shape(*sim, *plain, 1000, {0, 1000});
  CVelSimDiffusionalRiver* a = Build(*river);
  CVelSimDiffusionalRiver* b = Build(*plain);
  ASSERT_TRUE(a && b);
  RecordingEngine::Rivers().prUnits = 2;
  ASSERT_TRUE(Connect(*a));
  ASSERT_TRUE(Connect(*b));
  const std::string base = scratch.path("set");
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(calc_test::W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
  ASSERT_TRUE(a->WriteGeometry(*sim, writer));
  ASSERT_TRUE(b->WriteGeometry(*sim, writer));
  ASSERT_TRUE(writer.Close());
  const calc_test::OracleResult o = calc_test::RunLogSetOracle(base);
  ASSERT_EQ(o.status, 0);
  std::vector<std::string> kinds;
  for (int k = 0; k < std::stoi(o["records.size"]); ++k) kinds.push_back(o["records." + std::to_string(k) + ".kind"]);
  // A river without breaches, pumps and weirs writes only its cells, banks and units.
  EXPECT_EQ(kinds, (std::vector<std::string>{"15", "16", "1", "12", "9", "1", "12", "9"}));
  EXPECT_EQ(o["records.0.rows.0.distance"], "500.0");
  EXPECT_EQ(o["records.0.rows.0.direction"], "0");
  EXPECT_EQ(o["records.1.rows.size"], "2");
  // Rows keep the project's order, not that of distance: weir 3 at 100 comes after weir 2 at 700.
  EXPECT_EQ(o["records.1.rows.1.weirId"], "3");
  // Records 0 to 4 belong to the first river, two for its breaches and weirs and three of its own,
  // so 5 is the first of the plain river.
  EXPECT_EQ(o["records.5.riverId"], "5");
}

TEST_F(DiffusionalAdapterCalls, StepPartsAndARiverThatOnlyServesDelineation) {
  auto project = LoadProject(R"(<diffusionalRivers><diffusionalRiver name="d" riverId="4" maxTransverseInterval="0">
      <riverBreaches><riverBreach distance="500"/><riverBreach distance="900" direction="True"/></riverBreaches>
      <drainagePumps><drainagePump id="9" distance="400" operationMode="3"/></drainagePumps>
      <movableWeirs><movableWeir id="2" distance="700"/></movableWeirs>
    </diffusionalRiver></diffusionalRivers>)");
  auto* river = Find<CVelDiffusionalRiver>(*project, "d");
  Shape(*sim, *river, 1000, {0, 500, 1000});
  CVelSimDiffusionalRiver* adapter = Build(*river);
  ASSERT_NE(adapter, nullptr);
  ASSERT_TRUE(Connect(*adapter));
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(calc_test::W(scratch.path("set"))), VelLog::RunDescriptor{},
                          VelLog::kResultSet));
  // Bytes each writer adds to the data file.
  auto grows = [&](bool (CVelSimDiffusionalRiver::*write)(CVelLogWriter&)) {
    // Only the position in the data file is measured, and the writer has to report success even
    // when it adds nothing.
    const int64_t before = writer.Data().Pos();
    EXPECT_TRUE((adapter->*write)(writer));
    return writer.Data().Pos() - before;
  };
  // 63 bytes: 12 once and 17 for each of the three sections given to Shape. The breach step below
  // takes 28 for each of two breaches.
  EXPECT_EQ(grows(&CVelSimDiffusionalRiver::WriteStep), 12 + 17 * 3);
  EXPECT_EQ(grows(&CVelSimDiffusionalRiver::WriteBreachStep), 2 * 28);
  EXPECT_EQ(grows(&CVelSimDiffusionalRiver::WritePumpStep), 24);
  EXPECT_EQ(grows(&CVelSimDiffusionalRiver::WriteWeirStep), 4);
  river->m_watershedDelineationOnly.value = true;
  // Writes nothing but still succeeds, in line with CountOutputs, which reports no river step for
  // such a river.
  EXPECT_EQ(grows(&CVelSimDiffusionalRiver::WriteStep), 0);
  ASSERT_TRUE(writer.Close());
}

}  // namespace

}  // namespace diffusional_adapter_calls_test
