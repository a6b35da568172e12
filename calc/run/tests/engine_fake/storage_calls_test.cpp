// Detention basins and river dams joined to their rivers, against the
// recording stand-in for the engine: the calls of each case, the storages
// that stay listed, their records and their values in the step blocks (read
// back by the independent log-set reader).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "calc/conditions/storages.h"
#include "calc/conditions/tests/river_fixtures.h"
#include "calc/run/rivers/storage_links.h"
#include "calc/run/tests/engine_fake/recording_river.h"
#include "calc/run/tests/engine_fake/recording_structures.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/river_fixture.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

namespace storage_calls_test {
namespace {

using Calls = std::vector<std::string>;
using river_test::Find;

// Factor from degrees to radians. The coordinates in the test document and the points of the cross
// sections are both multiplied by it.
constexpr double kDeg = M_PI / 180;

// Takes latitude and longitude pairs in degrees and writes them in radians, latitude first. With
// 17 significant digits a double keeps its value on the way through the text.
std::string Coords(const std::vector<std::pair<double, double>>& degrees) {
  std::ostringstream s;
  s.precision(17);
  for (auto [lat, lon] : degrees) s << "<coord>" << lat * kDeg << " " << lon * kDeg << "</coord>";
  return s.str();
}

// The figures as the stand-in prints them.
std::string G(double v) {
  // The %g format keeps six significant digits, so 3.320391543 becomes 3.32039 and differences
  // beyond the sixth digit don't show in a comparison.
  char text[64];
  snprintf(text, sizeof text, "%g", v);
  return text;
}
// Narrows to float before printing. Widths and coefficients are compared this way, while the
// positions of a stretch go through G as doubles.
std::string F(double v) { return G(float(v)); }

// River "a" runs north-east with both banks; river "b" has its bank drawn
// southwards while its cross sections count northwards; "plain" is an
// ordinary river that takes id 5 before the diffusional "shadowed".
const std::string kRivers =
    "<rivers><river name=\"plain\" riverId=\"5\"/></rivers><diffusionalRivers>"
    "<diffusionalRiver name=\"shadowed\" riverId=\"5\"><leftLine>" +
    Coords({{35.70, 139.699}, {35.711, 139.719}}) +
    "</leftLine><deversoirs><deversoir id=\"1\" pos0=\"0 0.1\" pos1=\"0 0.9\"/></deversoirs></diffusionalRiver>"
    "<diffusionalRiver name=\"a\" riverId=\"7\"><centerLine>" +
    Coords({{35.70, 139.70}, {35.71, 139.72}, {35.73, 139.73}}) + "</centerLine><leftLine>" +
    Coords({{35.70, 139.699}, {35.711, 139.719}, {35.731, 139.729}}) + "</leftLine><rightLine>" +
    Coords({{35.70, 139.701}, {35.709, 139.721}, {35.729, 139.731}}) +
    "</rightLine><deversoirs>"
    "<deversoir id=\"1\" pos0=\"0 0.25\" pos1=\"0 0.75\" glev=\"3.5\" coefSideFlowRate=\"0.8\"/>"
    "<deversoir id=\"2\" operationMode=\"1\" isLeft=\"False\" pos0=\"1 0.5\" pos1=\"1 0.1\" sluiceHeight=\"2\" "
    "glev=\"4\" priorityThanPrConn=\"False\"/>"
    "<deversoir id=\"3\" operationMode=\"7\" pos0=\"0 0.1\" pos1=\"1 0.2\"/>"
    "<deversoir id=\"4\" valid=\"False\" pos0=\"0 0\" pos1=\"0 0.5\"/>"
    "<deversoir id=\"5\" pos0=\"0 0.5\" pos1=\"0 0.5\"/>"
    "</deversoirs></diffusionalRiver>"
    "<diffusionalRiver name=\"b\" riverId=\"8\"><centerLine>" +
    Coords({{35.72, 139.70}, {35.70, 139.70}}) + "</centerLine><leftLine>" + Coords({{35.72, 139.70}, {35.70, 139.70}}) +
    "</leftLine><deversoirs><deversoir id=\"1\" pos0=\"0 0.3\" pos1=\"0 0.6\" glev=\"2\"/></deversoirs>"
    "</diffusionalRiver>"
    "<diffusionalRiver name=\"unbuilt\" riverId=\"9\"><leftLine>" + Coords({{35.70, 139.699}, {35.711, 139.719}}) +
    "</leftLine><deversoirs><deversoir id=\"1\" pos0=\"0 0.1\" pos1=\"0 0.9\"/></deversoirs></diffusionalRiver>"
    "</diffusionalRivers>";

// The text in more goes into the tag unchanged, so callers pass whole attributes such as
// valid="False" with their quotes.
std::string Link(int river, int deversoir, const std::string& more = "") {
  return "<detentionBasinLink riverId=\"" + std::to_string(river) + "\" deversoirId=\"" + std::to_string(deversoir) +
         "\" " + more + "/>";
}
// A link without isUpper="True" releases from the dam into the river; with it, the dam takes water
// from the river.
std::string DamLink(int river, const std::string& more = "") {
  return "<riverDamLink riverId=\"" + std::to_string(river) + "\" " + more + "/>";
}
// Links may be empty, which gives a basin with an empty link list, as basin 13 has below.
std::string Basin(const std::string& attributes, const std::string& links) {
  return "<detentionBasin " + attributes + "><detentionBasinLinks>" + links +
         "</detentionBasinLinks></detentionBasin>";
}
std::string Dam(const std::string& attributes, const std::string& links) {
  return "<riverDam " + attributes + "><riverDamLinks>" + links + "</riverDamLinks></riverDam>";
}

// Shared set-up for the storage tests. Load builds the conditions and the river list, a test then
// calls VelWriteBasins or VelWriteStorages on sim, and Take returns the recorded calls for
// comparison with lists put together by Storage, Unit and Width.
class StorageCallsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RecordingEngine::Reset();
    RecordingEngine::ResetRivers();
    // Every river of the stand-in has these cells.
    RecordingEngine::Structures().s = {-300, -200, -100, 0};
    // The handle's name is what the recorded calls print, hence "ctrl" in the expected
    // FcBldgZero_CreateSim(ctrl).
    sim.ctrl = static_cast<Flowcore::CCtrl*>(RecordingEngine::NamedHandle("ctrl"));
  }

  // Loads the rivers with the basins and dams, builds these, and gives the
  // rivers their adapters: plain, shadowed, a (with a plane-river
  // connection), b, and unbuilt without an engine river.
  void Load(const std::string& basins, const std::string& dams) {
    // Assigning project gives up the one loaded before. A test that loads repeatedly therefore
    // clears sim.basins and sim.storages first, since their records point to conditions.
    project = river_test::LoadProject(kRivers + "<detentionBasins>" + basins + "</detentionBasins><riverDams>" + dams +
                                      "</riverDams>");
    // The sections of b are added in code. Its distances grow by 2000 from latitude 35.705 to
    // 35.715, that is northwards, while its left bank is drawn from 35.72 down to 35.70. A
    // deversoir's first end therefore gets the larger distance.
    auto* b = Find<CVelDiffusionalRiver>(*project, "b");
    auto section = [&](double distance, double lat) {
      CVelTransverseLineData data;
      data.distance = distance;
      data.left = Kelo::latlon(lat * kDeg, 139.699 * kDeg);
      data.right = Kelo::latlon(lat * kDeg, 139.701 * kDeg);
      b->m_transverseLines.push_back(CVelTransverseLinePtr(new CVelTransverseLine(data), true));
    };
    section(1000, 35.705);
    section(3000, 35.715);
    // The conditions are built before a writer sees them. ASSERT_TRUE needs a function that
    // returns void, so Load passes its results on in members.
    for (const char* folder : {"detentionBasins", "riverDams"})
      for (CVelCondition* c : project->Folder().FindManager(Kelo::from_utf8(folder).GetString())->Children())
        ASSERT_TRUE(c->Build(sim));
    // Named handles let the expected calls refer to a river by a fixed text, such as riverA in
    // FcBRConn_SetSims.
    auto river = [](const char* name) {
      return static_cast<RiverOne::CRiverOneSim*>(RecordingEngine::NamedHandle(name));
    };
    planeA = static_cast<Flowcore::CPRConn*>(RecordingEngine::NamedHandle("prA"));
    // The order matters: plain stands before shadowed and both have id 5, so a link to river 5
    // meets the ordinary river and isn't joined, although shadowed has a deversoir 1. Only a has a
    // plane connection, so the priority calls can appear for a alone.
    rivers = {{Find(*project, "plain"), river("riverPlain"), nullptr},
              {Find(*project, "shadowed"), river("riverShadowed"), nullptr},
              {Find(*project, "a"), river("riverA"), planeA},
              {Find(*project, "b"), river("riverB"), nullptr},
              {Find(*project, "unbuilt"), nullptr, nullptr}};
    // Drops whatever was recorded while loading, so that a following Take starts with the calls of
    // the writer under test.
    RecordingEngine::Get().calls.clear();
  }

  // The distances of a deversoir's ends as its bank gives them.
  std::pair<double, double> Ends(const char* river, int id) {
    // The ends come from the condition's own GetBankPosition. The tests thus check how the ends
    // are used in the engine calls, and not the bank geometry itself.
    for (CVelCondition* c : Find<CVelDiffusionalRiver>(*project, river)->m_deversoirs) {
      auto* d = static_cast<CVelDeversoir*>(c);
      std::pair<double, double> ends;
      if (d->m_id.value == id && d->GetBankPosition(sim, ends)) return ends;
    }
    // A failure recorded here doesn't stop the test; the caller goes on with both ends at zero.
    ADD_FAILURE() << "no deversoir " << id << " on " << river;
    return {};
  }
  // A unit's structure call with its stretch from the ends (in order).
  static std::string Unit(const char* call, const char* q, std::pair<double, double> e, int right) {
    // The engine call takes negated distances: the middle, then the two ends in rising order. Ends
    // of 300 and 100 give -200, -300 and -100, and the same result comes out when they are
    // swapped, as they are on river b. The argument right is 1 for the right bank and 0 for the
    // left.
    const double e0 = std::min(e.first, e.second), e1 = std::max(e.first, e.second);
    return std::string(call) + "(" + q + "," + G(-(e0 + e1) / 2) + "," + G(-e1) + "," + G(-e0) + "," +
           std::to_string(right) + ",0)";
  }
  // The absolute difference keeps the width positive when the first end has the larger distance:
  // 300 and 100 give 200.
  static std::string Width(const char* call, const char* w, std::pair<double, double> e) {
    return std::string(call) + "(" + w + "," + F(std::fabs(e.second - e.first)) + ")";
  }
  // The eight calls that make one storage, in their fixed order. InitialVolumeFromTheLevelTable
  // picks out the table at index 3 and the volume at index 6, so a change of order here has to be
  // carried over there. The maximum volume is the largest float, so the table's last volume isn't
  // passed as a limit.
  static Calls Storage(const char* s, const std::string& table, const std::string& ground,
                       const std::string& volume) {
    const std::string g = std::string(s) + ".gauge0";
    return {"FcBldgZero_CreateSim(ctrl)",
            "FcBldgZeroSim_SetDt(" + std::string(s) + ",1)",
            "FcBldgZeroSim_AddWaterLevelGauge(" + std::string(s) + ")",
            "FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(" + g + "," + table + ")",
            "FcBldgZeroWaterLevelGauge_SetMaxWaterVolume(" + g + ",3.40282e+38)",
            "FcBldgZeroWaterLevelGauge_SetGroundLevel(" + g + "," + ground + ")",
            "FcBldgZeroSim_SetWaterVolume(" + std::string(s) + "," + volume + ")",
            "FcBldgZeroSim_Configurate(" + std::string(s) + ")"};
  }
  // Returns the calls since the last clearing and empties the record, so a second Take shows only
  // what came in between.
  Calls Take() {
    Calls calls = RecordingEngine::Get().calls;
    RecordingEngine::Get().calls.clear();
    return calls;
  }
  // Keeps the order of the list, so the comparisons check order as well as membership. It reads
  // through the condition pointers and needs the project to be alive.
  std::vector<int32_t> Ids(const std::vector<VelStorageRecord>& list) {
    std::vector<int32_t> ids;
    for (const VelStorageRecord& r : list) ids.push_back(r.condition->m_id.value);
    return ids;
  }

  // Declared before sim and rivers, so it is destroyed after them; the conditions they point to
  // belong to this project.
  std::unique_ptr<CVelProject> project;
  CVelSimulation sim;
  // One entry per river: its condition, its engine river and its plane connection, where the last
  // two may be null.
  std::vector<VelStorageRiver> rivers;
  Flowcore::CPRConn* planeA = nullptr;
};

// Appends b to a copy of a. Both operands are standard library types, so argument-dependent lookup
// wouldn't find this operator; it has to stay in a namespace that encloses the tests.
Calls operator+(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Basin 11 gets one connection per usable river, in the order in which its links first name them:
// b before a, although a comes first in the river list. Each usable deversoir becomes a unit of
// its river's connection, and links that can't be used are passed over without failing the call.
TEST_F(StorageCallsTest, BasinsJoinDeversoirsRiverByRiverInLinkOrder) {
  Load(Basin("id=\"11\" HVTable=\"3 0 0 2 100 4 500\" initialWaterLevel=\"3\" minWaterLevel=\"-1\" maxWaterLevel=\"4\"",
             Link(8, 1) + Link(7, 1) + Link(7, 2) + Link(7, 3) +
                 Link(7, 4) +                              // deversoir not valid
                 Link(7, 5) +                              // no width: warned about
                 Link(9, 1) + Link(7, 99) + Link(42, 1) +  // not built, no deversoir, no river
                 Link(7, 1, "valid=\"False\"") +
                 Link(5, 1)) +  // the ordinary river comes first
           // Only rivers it cannot use: dropped, nothing made.
           Basin("id=\"12\"", Link(5, 1) + Link(42, 1) + Link(9, 1)) + Basin("id=\"13\"", ""),
       "");
  // Shows up as the final 1 in FcBRConn_SetUseMainRiverWaterLevelWithHq on both connections.
  sim.useDrainageWaterLevelWithHq = true;
  const auto b1 = Ends("b", 1), a1 = Ends("a", 1), a2 = Ends("a", 2), a3 = Ends("a", 3);
  // b's bank runs against its distances, so its first end lies further down.
  EXPECT_GT(b1.first, b1.second + 500);
  ASSERT_TRUE(VelWriteBasins(sim, rivers));

  // The four leading coefficients are the same for both sluices. The fifth is added at each call
  // and is 1 here, since deversoirs 2 and 3 give no coefSideFlowRate; deversoir 1 of a gives 0.8,
  // which ends its weir call.
  const std::string sluiceCoef =
      F(1.55) + "," + F(3.320391543) + "," + F(2.257866249) + "," + F(3.497479092) + ",";
  // The storage is configured before a connection is made, and each connection is configured after
  // its last unit. The initial level 3 lies halfway between 2 and 4, so the volume is halfway
  // between 100 and 500, which is 300. The ground level -1 is the basin's minWaterLevel. Priority
  // calls go to unit0 and unit2 but not to unit1, whose deversoir has priorityThanPrConn="False".
  const Calls expected =
      Storage("storage0", "[0:0 100:2 500:4]", "-1", "300") +
      Calls{"FcBRConn_Create(ctrl)", "FcBRConn_SetSims(brconn0,storage0,riverB)",
            Unit("FcBRConn_CreateWeir", "brconn0", b1, 0), Width("FcBldgZeroWeir_SetWidth", "weir0", b1),
            "FcBldgZeroWeir_SetGroundLevel(weir0,2)", "FcBldgZeroWeir_SetCoef(weir0," + F(1.55) + "," + F(4.03) + ",1)",
            "FcBRConn_SetUseMainRiverWaterLevelWithHq(brconn0,1)", "FcBRConn_Configurate(brconn0)",
            "FcBRConn_Create(ctrl)", "FcBRConn_SetSims(brconn1,storage0,riverA)",
            Unit("FcBRConn_CreateWeir", "brconn1", a1, 0), Width("FcBldgZeroWeir_SetWidth", "weir1", a1),
            "FcBldgZeroWeir_SetGroundLevel(weir1,3.5)",
            "FcBldgZeroWeir_SetCoef(weir1," + F(1.55) + "," + F(4.03) + "," + F(0.8) + ")",
            "FcBRConnUnit_SetPriorityThanPRConn(brconn1.unit0,prA)",
            // Mode 1: a sluice, on the right bank, not before the plane.
            Unit("FcBRConn_CreateSluice", "brconn1", a2, 1), Width("FcBldgZeroSluice_SetWidth", "sluice0", a2),
            "FcBldgZeroSluice_SetHeight(sluice0,2)", "FcBldgZeroSluice_SetGroundLevel(sluice0,4)",
            "FcBldgZeroSluice_SetCoef(sluice0," + sluiceCoef + "1)",
            // Mode 7: a sluice too.
            Unit("FcBRConn_CreateSluice", "brconn1", a3, 0), Width("FcBldgZeroSluice_SetWidth", "sluice1", a3),
            "FcBldgZeroSluice_SetHeight(sluice1,3)", "FcBldgZeroSluice_SetGroundLevel(sluice1,0)",
            "FcBldgZeroSluice_SetCoef(sluice1," + sluiceCoef + "1)",
            "FcBRConnUnit_SetPriorityThanPRConn(brconn1.unit2,prA)",
            "FcBRConn_SetUseMainRiverWaterLevelWithHq(brconn1,1)", "FcBRConn_Configurate(brconn1)"};
  // Comparing the whole list also proves that basins 12 and 13 and the unusable links caused no
  // engine call.
  EXPECT_EQ(Take(), expected);
  EXPECT_EQ(Ids(sim.basins), std::vector<int32_t>{11});
  // The record keeps both handles, because the discharges are read from the storage but level and
  // depth from its gauge.
  EXPECT_NE(sim.basins[0].storage, nullptr);
  EXPECT_NE(sim.basins[0].gauge, nullptr);
  EXPECT_NE(Log().find("The deversoir 5 of the river \"a\" has no width and is left out"), std::string::npos)
      << Log();
}

// With an empty river list even a dam isn't made. This differs from a list that merely lacks the
// linked river, where dam 24 of the next test is still kept.
TEST_F(StorageCallsTest, WithoutRiversNoStorageIsJoined) {
  Load(Basin("id=\"11\"", Link(7, 1)), Dam("id=\"21\"", DamLink(7)));
  ASSERT_TRUE(VelWriteBasins(sim, {}));
  ASSERT_TRUE(VelWriteStorages(sim, {}));
  EXPECT_TRUE(sim.basins.empty());
  EXPECT_TRUE(sim.storages.empty());
  EXPECT_EQ(Take(), Calls{});
}

// Dam 21 has one link that takes water in and three that release it, one for each way of giving
// the outflow. The other dams show the rule for staying listed: a valid link is enough, even if
// its river can't be found, whereas a dam with no valid link is dropped.
TEST_F(StorageCallsTest, DamsTakeInAndReleaseThroughIntakes) {
  Load("", Dam("id=\"21\" HVTable=\"1 10 1000\" maxWaterLevel=\"12\" initialWaterLevel=\"10.5\"",
                DamLink(7, "isUpper=\"True\" HQTable=\"2 0 0 1 1\"") +
                    DamLink(8, "dischargeMode=\"1\" QinQoutTable=\"2 0 0 10 8\"") +
                    DamLink(8, "dischargeMode=\"2\" timeQoutTable=\"1 3600 5\"") +
                    DamLink(8, "dischargeMode=\"7\" HQTable=\"2 10 0 12 50\" QinQoutTable=\"2 0 0 10 8\"") +
                    DamLink(42) + DamLink(9) +  // no river, not built
                    DamLink(7, "valid=\"False\" isUpper=\"True\"")) +
                Dam("id=\"22\"", "") +                                   // no link: dropped
                Dam("id=\"23\"", DamLink(7, "valid=\"False\"")) +       // no valid link: dropped
                Dam("id=\"24\" HVTable=\"2 0 0 10 1000\"", DamLink(42)));  // kept without connection
  ASSERT_TRUE(VelWriteStorages(sim, rivers));
  // Builds the calls of one releasing connection; only the rule call differs between the modes.
  // The intake covers the first two cells, -300 and -200, and the dam's maxWaterLevel of 12 is
  // passed as the exceptional level.
  auto release = [](const char* q, const char* intake, const std::string& rule) {
    return Calls{"FcBRConn_Create(ctrl)",
                 std::string("FcBRConn_SetSims(") + q + ",storage0,riverB)",
                 std::string("FcBRConn_CreateIntake(") + q + ",-300,-300,-200,1,0)",
                 std::string("FcBRConnUnit_SetRiverIsLower(") + q + ".unit0,1)",
                 rule,
                 std::string("FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation(") + intake + ",12)",
                 std::string("FcBRConn_SetUseMainRiverWaterLevelWithHq(") + q + ",0)",
                 std::string("FcBRConn_Configurate(") + q + ")"};
  };
  // A table of one row gets a second point one step further on with the same value: level 10 with
  // volume 1000 is followed by level 11, and time 3600 by 3601. The initial level 10.5 lies above
  // the single row and so gives 1000. Unlike for basins, the priority over the plane is set on the
  // whole connection, after it has been configured. Mode 7 follows the HQTable although a
  // QinQoutTable is given too.
  const Calls expected =
      Storage("storage0", "[1000:10 1000:11]", "0", "1000") +
      // Into the dam over the river's last two cells, all of its flow.
      Calls{"FcBRConn_Create(ctrl)", "FcBRConn_SetSims(brconn0,storage0,riverA)",
            "FcBRConn_CreateIntake(brconn0,-100,-100,0,1,0)", "FcBldgZeroIntake_SetFixedRate(intake0,1)",
            "FcBRConn_SetUseMainRiverWaterLevelWithHq(brconn0,0)", "FcBRConn_Configurate(brconn0)",
            "FcBRConn_SetPriorityThanPRConn(brconn0,prA)"} +
      // Out of the dam into the river's head by the mode's table; two links
      // to one river give two connections.
      release("brconn1", "intake1", "FcBldgZeroIntake_SetFunctionOfUpperDischarge(intake1,[0:0 10:8])") +
      release("brconn2", "intake2", "FcBldgZeroIntake_SetFunctionOfTime(intake2,[3600:5 3601:5])") +
      release("brconn3", "intake3", "FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(intake3,[10:0 12:50])") +
      Storage("storage1", "[0:0 1000:10]", "0", "0");
  EXPECT_EQ(Take(), expected);
  // Dam 24 stays although it has no connection, while 22 and 23 are gone from the list.
  EXPECT_EQ(Ids(sim.storages), (std::vector<int32_t>{21, 24}));
}

// An intake stretches over two cells, so a river with a single cell gets no connection at all. The
// dam itself is still made and listed.
TEST_F(StorageCallsTest, ARiverOfOneCellTakesNoIntake) {
  // Replaces the four cells from SetUp; it has to happen before the writer reads them.
  RecordingEngine::Structures().s = {0};
  Load("", Dam("id=\"21\"", DamLink(7)));
  ASSERT_TRUE(VelWriteStorages(sim, rivers));
  EXPECT_EQ(Take(), Storage("storage0", "[0:0 0:1]", "0", "0"));
  EXPECT_EQ(Ids(sim.storages), std::vector<int32_t>{21});
}

// Checks the path that a run takes: VelStorageRivers turns the run's adapters into the river list,
// and WriteStorages joins the dam to the engine river found there. It works on its own context
// instead of the fixture's sim.
TEST_F(StorageCallsTest, TheRunsRiverAdaptersShowTheirEngineRivers) {
  std::unique_ptr<CVelSimulation> ctx = river_fixture::MakeContext();
  ctx->ctrl = static_cast<Flowcore::CCtrl*>(RecordingEngine::NamedHandle("ctrl"));
  auto p = river_test::LoadProject("<rivers><river name=\"f\" riverId=\"3\"/></rivers><riverDams>" +
                                   Dam("id=\"21\"", DamLink(3, "isUpper=\"True\"")) + "</riverDams>");
  auto* f = Find<CVelFallingRiver>(*p, "f");
  river_fixture::Shape(*ctx, *f, 1000, {0, 500, 1000});
  auto adapter = std::make_unique<river_fixture::TestRiver>(*f);
  ASSERT_TRUE(adapter->CreateRiver(*ctx));
  // The engine river exists once CreateRiver has succeeded. The pointer is fetched before the
  // adapter is moved into the context, because the local adapter is null afterwards.
  RiverOne::CRiverOneSim* engineRiver = adapter->EngineRiver();
  ASSERT_NE(engineRiver, nullptr);
  ctx->rivers.adapters.push_back(std::move(adapter));
  river_test::AdapterLog log;
  ctx->rivers.adapters.push_back(std::make_unique<river_test::FakeAdapter>(log, "other"));
  for (CVelCondition* c : p->Folder().FindManager(u"riverDams")->Children()) ASSERT_TRUE(c->Build(*ctx));

  // The result has one entry per adapter in the same order, and an adapter of another kind still
  // takes a place, with a null condition.
  const std::vector<VelStorageRiver> found = VelStorageRivers(*ctx);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].condition, f);
  EXPECT_EQ(found[0].river, engineRiver);
  EXPECT_EQ(found[0].planeConnection, nullptr);  // not connected yet
  EXPECT_EQ(found[1].condition, nullptr);        // not a river adapter of the run

  // Creating the river may have left calls behind; they would otherwise mix with those of
  // WriteStorages.
  RecordingEngine::Get().calls.clear();
  ASSERT_TRUE(ctx->WriteStorages());
  EXPECT_EQ(Ids(ctx->storages), std::vector<int32_t>{21});
  const Calls calls = Take();
  // The river was made by the adapter and not under a name chosen here, so its printed name is
  // looked up from the handle.
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "FcBRConn_SetSims(brconn0,storage0," + RecordingEngine::HandleName(engineRiver) + ")"),
            calls.end());
}

// Runs each table through the writer and reads two of the recorded calls: the table as the engine
// gets it and the starting volume.
TEST_F(StorageCallsTest, InitialVolumeFromTheLevelTable) {
  struct Case {
    const char* table;
    const char* level;
    bool basin;
    const char* engineTable;
    const char* volume;
  };
  // A table starts with its number of rows, followed by level and volume pairs, whereas the
  // engine's table prints volume before level. At level 1, between 0 with volume 0 and 2 with
  // volume 100, the volume is 50. In the last two cases level 2.000001 prints as 2 for lack of
  // digits, and 2.0000005 is halfway between volumes 100 and 300, which gives the dam 200.
  const Case cases[] = {
      {"0", "0", false, "[0:0 0:1]", "0"},
      {"1 2 50", "0", false, "[50:2 50:3]", "50"},
      {"3 0 0 2 100 4 500", "-1", false, "[0:0 100:2 500:4]", "0"},     // below: the first volume
      {"3 0 0 2 100 4 500", "4", false, "[0:0 100:2 500:4]", "500"},    // at the last level
      {"3 0 0 2 100 4 500", "9", false, "[0:0 100:2 500:4]", "500"},    // above
      {"3 0 0 2 100 4 500", "2", false, "[0:0 100:2 500:4]", "100"},    // at a level: its volume
      {"3 0 0 2 100 4 500", "1", true, "[0:0 100:2 500:4]", "50"},
      {"3 0 0 2 100 4 500", "3", true, "[0:0 100:2 500:4]", "300"},
      // A step of the table: a basin keeps the lower volume, a dam
      // interpolates across it.
      {"3 0 0 2 100 2.000001 300", "2.0000005", true, "[0:0 100:2 300:2]", "100"},
      {"3 0 0 2 100 2.000001 300", "2.0000005", false, "[0:0 100:2 300:2]", "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " at " + c.level + (c.basin ? " (basin)" : " (dam)"));
    // Restarts the numbering of handles, so that the storage of each case is storage0 again. The
    // cells and the control handle are set anew after it.
    RecordingEngine::ResetStructures();
    RecordingEngine::Structures().s = {-300, -200, -100, 0};
    sim.ctrl = static_cast<Flowcore::CCtrl*>(RecordingEngine::NamedHandle("ctrl"));
    sim.basins.clear();
    sim.storages.clear();
    const std::string attributes = "id=\"1\" HVTable=\"" + std::string(c.table) + "\" initialWaterLevel=\"" + c.level + "\"";
    if (c.basin) {
      // The basin needs a usable link, since it would be dropped without one. The dam below is
      // kept even with a link to the missing river 42, and so makes no connection calls.
      Load(Basin(attributes, Link(7, 1)), "");
      ASSERT_TRUE(VelWriteBasins(sim, rivers));
    } else {
      Load("", Dam(attributes, DamLink(42)));
      ASSERT_TRUE(VelWriteStorages(sim, rivers));
    }
    const Calls calls = Take();
    // At least eight and not exactly eight, because a basin's connection calls follow those of its
    // storage. It also guards the fixed indexes below.
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ(calls[3],
              "FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(storage0.gauge0," + std::string(c.engineTable) + ")");
    EXPECT_EQ(calls[6], "FcBldgZeroSim_SetWaterVolume(storage0," + std::string(c.volume) + ")");
  }
}

// Writes a real result set and reads it back. One block is written before there are storages and
// two after, so the block layout is checked both without and with values.
TEST_F(StorageCallsTest, RecordsAndStepValuesInTheResultSet) {
  CVelLogWriter writer;
  const std::string base = scratch.path("storages");
  int err = 0;
  ASSERT_TRUE(writer.Create(Kelo::pathname(W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet, err));
  // Set before the basins and dams are written, since their records are expected in this set.
  sim.logWriter = &writer;
  ASSERT_TRUE(sim.WriteStepOutputs(0, 1));  // no storages yet
  Load(Basin("id=\"11\" HVTable=\"3 0 0 2 100 4 500\" initialWaterLevel=\"3\" minWaterLevel=\"-1\" maxWaterLevel=\"4\"",
             Link(7, 1)) +
           Basin("id=\"12\"", Link(42, 1)),
       Dam("id=\"21\" HVTable=\"2 0 0 10 1000\" maxWaterLevel=\"12\" initialWaterLevel=\"5\"", DamLink(7)) +
           Dam("id=\"22\"", "") + Dam("id=\"24\" HVTable=\"2 0 0 10 1000\" minWaterLevel=\"1\"", DamLink(42)));
  // Basins go first. This fixes the storage numbers used below and puts the basin record ahead of
  // the dam record; basin 12 and dam 22 are dropped and take no number.
  ASSERT_TRUE(VelWriteBasins(sim, rivers));
  ASSERT_TRUE(VelWriteStorages(sim, rivers));
  // What the stand-in's getters answer: storage0 is the basin, storage1
  // and storage2 the dams.
  auto& v = RecordingEngine::Structures().values;
  // Each storage gets its own figures, so a mix-up would show. For k = 1 they are inflow 2,
  // outflow 0.5, level 9.5 and depth 1.5. Halves and quarters are exact in binary and read back
  // without rounding.
  for (int k = 0; k < 3; ++k) {
    const std::string s = "storage" + std::to_string(k);
    v["FcBldgZeroSim_GetDischargeIn:" + s] = k + 1;
    v["FcBldgZeroSim_GetDischargeOut:" + s] = (k + 1) / 4.0;
    v["FcBldgZeroWaterLevelGauge_GetWaterLevel:" + s + ".gauge0"] = 10 * k - 0.5;
    v["FcBldgZeroWaterLevelGauge_GetWaterDepth:" + s + ".gauge0"] = 0.5 + k;
  }
  ASSERT_TRUE(sim.WriteStepOutputs(60, 2));
  ASSERT_TRUE(sim.WriteStepOutputs(120, 3));
  // The set is closed before the reader opens it.
  ASSERT_TRUE(writer.Close());

  const OracleResult set = RunLogSetOracle(base, false, "storages");
  ASSERT_EQ(set.status, 0);
  // Kind 8 then kind 7, one row per joined storage.
  EXPECT_EQ(set["records.size"], "2");
  EXPECT_EQ(set["records.0.kind"], "8");
  EXPECT_EQ(set["records.0.rows.size"], "1");
  EXPECT_EQ(set["records.0.rows.0.id"], "11");
  EXPECT_EQ(set["records.0.rows.0.zero"], "0.0");
  // From minWaterLevel -1 to maxWaterLevel 4 is a range of 5.
  EXPECT_EQ(set["records.0.rows.0.levelRange"], "5.0");
  EXPECT_EQ(set["records.1.kind"], "7");
  EXPECT_EQ(set["records.1.rows.size"], "2");
  EXPECT_EQ(set["records.1.rows.0.id"], "21");
  // The table ends at level 10 with volume 1000. Its last slope of 100 per unit of level is
  // carried on to 12, giving 1200, whereas an initial volume stops at the last row.
  EXPECT_EQ(set["records.1.rows.0.capacity"], "1200.0");  // the table read at 12 m
  EXPECT_EQ(set["records.1.rows.1.id"], "24");
  EXPECT_EQ(set["records.1.rows.1.capacity"], "1500.0");

  EXPECT_EQ(set["blocks.size"], "3");
  // The first block was written before the storages were joined, so both counts are zero.
  EXPECT_EQ(set["blocks.0.basins"], "0");
  EXPECT_EQ(set["blocks.0.storages"], "0");
  for (const char* b : {"blocks.1", "blocks.2"}) {
    const std::string p = b;
    EXPECT_EQ(set[p + ".basins"], "1");
    EXPECT_EQ(set[p + ".storages"], "2");
    EXPECT_EQ(set[p + ".storages2"], "2");
    EXPECT_EQ(set[p + ".basinValues.0.depth"], "0.5");
    EXPECT_EQ(set[p + ".basinValues.0.level"], "-0.5");
    // Matches the volume at the initial level 3; the figures set above contain none for volume.
    // Likewise dam 21 shows 500 for its initial level 5, and not the 950 that its table would give
    // at the reported level 9.5.
    EXPECT_EQ(set[p + ".basinValues.0.volume"], "300.0");
    EXPECT_EQ(set[p + ".basinValues.0.qIn"], "1.0");
    EXPECT_EQ(set[p + ".basinValues.0.qOut"], "0.25");
    EXPECT_EQ(set[p + ".storageValues.0.volume"], "500.0");
    EXPECT_EQ(set[p + ".storageValues.0.level"], "9.5");
    EXPECT_EQ(set[p + ".storageValues.0.qIn"], "2.0");
    EXPECT_EQ(set[p + ".storageValues.0.qOut"], "0.5");
    // Dam 24 sets no initial level and starts with volume 0.
    EXPECT_EQ(set[p + ".storageValues.1.volume"], "0.0");
    EXPECT_EQ(set[p + ".storageValues.1.level"], "19.5");
    EXPECT_EQ(set[p + ".storageValues.1.qIn"], "3.0");
    EXPECT_EQ(set[p + ".storageValues.1.qOut"], "0.75");
  }
}

}  // namespace
}  // namespace storage_calls_test

}  // namespace calc_test
