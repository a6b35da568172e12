// River exports called with cells, points and counts that name nothing.
#include <gtest/gtest.h>

#include <climits>

#include "river/river_assim.h"
#include "river_test_util.h"

namespace RiverOne::test {

namespace river_bad_input_test {
namespace {

// Drives the river exports with cell numbers, point numbers and counts outside their valid range,
// and checks both the refusal value and that the river or assimilation state stays as it was. The
// rig builds a fresh river for each test that uses it and supplies the bad cell numbers. The last
// test differs: missing section data is accepted and still yields a section.
struct RiverRig {
  Flowcore::CCtrl ctrl;
  Channel ch;
  // Members are initialized in declaration order, so ctrl and ch must stay above river, whose
  // initializer uses both.
  CRiverOneSim* river = MakeRiver(&ctrl, ch, 1.0f);
  // -1, one past the last cell, far past it, and the most negative.
  std::vector<int> BadCells() const { return {-1, ch.cells, 1 << 30, INT_MIN}; }
};

TEST(RiverBadInput, BoundaryConditionsOutsideTheCellsAreRefused) {
  RiverRig rig;
  CRiverOneSim* r = rig.river;
  const float pairs[] = {0.0f, 5.0f, 3600.0f, 5.0f};
  using Add = int (*)(CRiverOneSim*, int, const float*);
  // Lambdas without captures convert to plain function pointers, which gives exports with
  // different parameters one signature to loop over. The last two ignore the series.
  const Add adds[] = {
      [](CRiverOneSim* rv, int c, const float* p) { return FcRiver_AddBCondInletQTs(rv, c, p, 2); },
      [](CRiverOneSim* rv, int c, const float* p) { return FcRiver_AddBCondQaTs(rv, c, p, 2); },
      [](CRiverOneSim* rv, int c, const float* p) { return FcRiver_AddBCondEstuary(rv, c, p, 2); },
      [](CRiverOneSim* rv, int c, const float*) { return FcRiver_AddBCondClose(rv, c); },
      [](CRiverOneSim* rv, int c, const float*) { return FcRiver_AddBCondSemiperU(rv, c); },
  };
  using AddStructure = int (*)(CRiverOneSim*, int, CBCond**);
  const AddStructure structures[] = {FcRiver_AddBcondWeir, FcRiver_AddBcondSluice,
                                     FcRiver_AddBcondIntake, FcRiver_AddBcondMovableWeir};
  for (int cell : rig.BadCells()) {
    for (Add add : adds) EXPECT_EQ(add(r, cell, pairs), -1) << cell;
    for (AddStructure add : structures) {
      // Starts as a non-null address that is never dereferenced, so the null check below proves
      // that the refused call itself cleared the output.
      CBCond* out = reinterpret_cast<CBCond*>(&rig);
      EXPECT_EQ(add(r, cell, &out), -1) << cell;
      EXPECT_EQ(out, nullptr) << cell;
    }
    EXPECT_EQ(FcRiver_GetTr(r, cell), nullptr) << cell;
    EXPECT_EQ(FcRiver_IToS(r, cell), 0.0) << cell;
  }
  // Checked once after all 36 refused calls, nine for each of four cells: none may leave an entry
  // behind.
  EXPECT_TRUE(r->bconds.empty());
}

TEST(RiverBadInput, AssimilationPointsThatDoNotExistChangeNothing) {
  RiverRig rig;
  ASSERT_EQ(FcRiver_Configurate(rig.river), 1);
  CAssim* assim = FcRiver_CreateAssim(FcAssimCtrl_Create(&rig.ctrl), rig.river);
  for (int cell : rig.BadCells()) EXPECT_EQ(FcRiverAssim_Register(assim, cell, 7), -1) << cell;
  // Index 0 shows that the refused calls above took no slot. With one point registered, point 1 in
  // the next loop is the first index past the end.
  ASSERT_EQ(FcRiverAssim_Register(assim, 3, 7), 0);
  float levels[] = {0.0f, 1.0f}, discharges[] = {0.0f, 10.0f};
  for (int point : {-1, 1, 1 << 30, INT_MIN}) {
    FcRiverAssim_RegisterHQTable(assim, point, levels, discharges, 2);
    FcRiverAssim_UpdateObservation(assim, point, 1.5f);
  }
  // A point that exists with a count that holds nothing.
  for (int count : {0, -1, INT_MIN}) FcRiverAssim_RegisterHQTable(assim, 0, levels, discharges, count);
  // Still the single valid point, with neither a table nor an observation attached by the calls
  // above.
  ASSERT_EQ(assim->points.size(), 1u);
  EXPECT_EQ(assim->points[0].hq, nullptr);
  EXPECT_FALSE(assim->points[0].observed);
  EXPECT_FALSE(assim->newObservation);
}

// A section without points or roughness values reads neither.
TEST(RiverBadInput, DistributedRoughnessSectionWithoutValues) {
  Flowcore::CCtrl ctrl;
  CRiverOneSim* r = FcRiver_Create(&ctrl);
  const float pts[] = {0.0f, 2.0f, 1.0f, 0.0f};
  const struct {
    const float* points;
    const float* roughness;
    int numFloats;
  } cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, nullptr, 1 << 30},  // a count with no array behind it
      {pts, nullptr, 4},            // points but no roughness
      {pts, nullptr, -1},
  };
  for (const auto& c : cases)
    EXPECT_NE(FcRiver_AddTrDistributedRoughness(r, 0.0, c.points, c.roughness, c.numFloats, 0, 1, 0.02f),
              nullptr);
}

}  // namespace
}  // namespace river_bad_input_test

}  // namespace RiverOne::test
