// The flood overlay of rivers shown on the plane: levels composed from the
// sections' values at every output step, the coverage flags, the ground
// records of the overlay units, and a wet plane unit under an overlay
// written once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/sets/plane_output.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace overlay_compose_test {

using namespace calc_test;

namespace {

constexpr size_t kDepth = 916, kLevel = 4516;

// Ground 5 everywhere, with a sink and a high cell of unit (0, 0), and -3
// in unit (1, 0).
void Ground(int32_t i0, int32_t j0, float* ground) {
  for (int k = 0; k < 1024; ++k) ground[k] = i0 == 29 ? -3.0f : 5.0f;
  if (i0 == -1 && j0 == -1) {
    ground[32 * 4 + 4] = -99999.0f;  // cell (3, 3)
    ground[32 * 5 + 5] = 11.0f;      // cell (4, 4)
  }
}

const VelOverlayUnit& UnitOf(CVelPlaneOutput& out, int32_t i, int32_t j) {
  return out.Overlays()[CVelPlaneOutput::KeyOf(VelUnitOf(i), VelUnitOf(j))];
}
size_t CellOf(const VelOverlayUnit& u, int32_t i, int32_t j) { return size_t((j - u.j0) * 32 + (i - u.i0)); }

TEST(OverlayCompose, LevelsFromTheSectionsHigherWinsOverGround) {
  VelOverlaySource low{{1, 1, 0, 0}, {10, 9, 8, 7}};
  VelOverlaySource high{{0.5f, 0.5f}, {12, 12}};
  VelOverlaySource belowZero{{1, 1}, {-1, -1}};
  CVelPlaneOutput out;
  struct Registration {
    int32_t i, j;
    const VelOverlaySource* source;
    int32_t k;
    float w;
  };
  const Registration cells[] = {
      {1, 1, &low, 0, 0.25f},   // 0.75 x 9 + 0.25 x 10
      {1, 1, &high, 0, 1.0f},   // a second pair over the same cell: 12 wins
      {5, 5, &high, 0, 1.0f},   // the higher first, the lower after: 12 stays
      {5, 5, &low, 0, 1.0f},
      {2, 2, &low, 2, 0.5f},    // both depths 0: left out
      {3, 3, &low, 0, 0.5f},    // a sink never takes water
      {4, 4, &low, 0, 0.5f},    // ground above the level
      {6, 6, &low, 3, 0.5f},    // a pair beyond the sections
      {-5, -5, &low, 2, 0.5f},  // a unit with only a dry cell
      {40, 1, &belowZero, 0, 0.5f},
  };
  for (const Registration& r : cells) out.RegisterOverlayCell(r.i, r.j, r.source, r.k, r.w, &Ground);
  ASSERT_EQ(out.Overlays().size(), 3u);

  struct Expect {
    int32_t i, j;
    float level, depth;
  };
  const Expect wet[] = {{1, 1, 12, 7},  {5, 5, 12, 7},   {2, 2, 0, 0},   {3, 3, 0, 0},
                        {4, 4, 0, 0},   {6, 6, 0, 0},    {-5, -5, 0, 0}, {40, 1, -1, 2}};
  // The units of (0, 0) and (1, 0) have water; that of (-1, -1) none.
  EXPECT_EQ(out.ComposeOverlay(nullptr), 2);
  for (const Expect& e : wet) {
    const VelOverlayUnit& u = UnitOf(out, e.i, e.j);
    EXPECT_EQ(u.level[CellOf(u, e.i, e.j)], e.level) << e.i << "," << e.j;
    EXPECT_EQ(u.depth[CellOf(u, e.i, e.j)], e.depth) << e.i << "," << e.j;
  }
  EXPECT_FALSE(UnitOf(out, -5, -5).needsOutput);

  // The next step: the higher river falls dry, so the lower one shows.
  high.depth = {0, 0};
  EXPECT_EQ(out.ComposeOverlay(nullptr), 2);
  const VelOverlayUnit& u = UnitOf(out, 1, 1);
  EXPECT_EQ(u.level[CellOf(u, 1, 1)], 9.25f);
  EXPECT_EQ(u.depth[CellOf(u, 1, 1)], 4.25f);
  EXPECT_EQ(u.depth[CellOf(u, 5, 5)], 5.0f);

  // Every named cell is marked, dry or not, and only those.
  out.MarkCoverage();
  int marked = 0;
  for (auto& [key, unit] : out.Overlays())
    for (uint8_t c : unit.covered) marked += c;
  EXPECT_EQ(marked, 8);
  EXPECT_EQ(UnitOf(out, 2, 2).covered[CellOf(UnitOf(out, 2, 2), 2, 2)], 1);
}

class OverlayOutputTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ctrl = FcCtrl_Create();
    plane = FcPlane_Create(ctrl);
    FcPlane_SetDxy(plane, 50, 50);
    FcPlane_Configurate(plane);
  }
  void TearDown() override {
    FcCtrl_Destroy(ctrl);
    ShellTest::TearDown();
  }
  Flowcore::CCtrl* ctrl = nullptr;
  FcPlaneHandle* plane = nullptr;
};

TEST_F(OverlayOutputTest, AWetPlaneUnitUnderAnOverlayIsWrittenOnceWithTheGround) {
  // The plane is wet at (10, 10) and (100, 100); the river covers (12, 12)
  // in the first unit and (-7, 3) in a unit the plane does not have.
  FcPlane_SetDepth(plane, 10, 10, 0.3f);
  FcPlane_SetDepth(plane, 100, 100, 0.2f);
  VelOverlaySource river{{1, 1}, {8, 8}};
  CVelPlaneOutput out;
  out.RegisterOverlayCell(12, 12, &river, 0, 0.5f, &Ground);
  out.RegisterOverlayCell(-7, 3, &river, 0, 0.5f, &Ground);
  out.MarkCoverage();
  EXPECT_EQ(out.ComposeOverlay(plane), 3);

  const std::string base = scratch.path("overlay");
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
  ASSERT_TRUE(out.WriteOverlayGround(writer));
  const int64_t at = writer.BeginBlock();
  VelLog::BlockHeader header;
  header.wetUnits = 3;
  ASSERT_TRUE(writer.WriteBlockHeader(header));
  ASSERT_TRUE(out.WriteRecords(writer));
  ASSERT_TRUE(writer.EndBlock(at));
  ASSERT_TRUE(writer.Close());

  const OracleResult o = RunLogSetOracle(base, false, "units");
  ASSERT_EQ(o.status, 0);
  ASSERT_EQ(o["blocks.0.units.size"], "3");
  // Overlay units in key order (unit 0 before unit -1), then the wet unit
  // of its own.
  EXPECT_EQ(o["blocks.0.units.0.i0"], "0");
  EXPECT_EQ(o["blocks.0.units.1.i0"], "-30");
  EXPECT_EQ(o["blocks.0.units.2.i0"], "90");
  // The first carries the plane's wet cell and the river's: 0.3 and 3.
  EXPECT_EQ(o["blocks.0.units.0.wetCells"], "2");
  EXPECT_EQ(o["blocks.0.units.0.maxLevel"], "8.0");
  EXPECT_EQ(o["blocks.0.units.1.wetCells"], "1");
  EXPECT_EQ(o["blocks.0.units.1.depthSum"], "3.0");

  ASSERT_EQ(o["records.size"], "2");
  EXPECT_EQ(o["records.0.kind"], "10");
  EXPECT_EQ(o["records.0.i0"], "0");
  EXPECT_EQ(o["records.0.j0"], "0");
  EXPECT_EQ(o["records.0.groundMin"], "-99999.0");
  EXPECT_EQ(o["records.0.groundMax"], "11.0");
  EXPECT_EQ(o["records.1.i0"], "-30");
  EXPECT_EQ(o["records.1.ground0"], "5.0");
}

}  // namespace

}  // namespace overlay_compose_test
