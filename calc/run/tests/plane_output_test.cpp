// Plane unit records: the flag byte of a wet cell, the cell order and the
// signed head of a record, overlay units over wet plane units, and the wet
// units the engine's plane yields with the order of a block's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/sets/plane_output.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace plane_output_test {

using namespace calc_test;

namespace {

struct UnitArrays {
  std::array<float, 1024> depth{}, level{}, u{}, v{};
  std::array<uint8_t, 1024> slope{};
  VelWetUnit Unit(int32_t i0, int32_t j0) const {
    VelWetUnit w;
    w.i0 = i0, w.j0 = j0;
    w.depth = depth.data(), w.level = level.data(), w.u = u.data(), w.v = v.data(), w.slope = slope.data();
    return w;
  }
};

constexpr size_t kDepth = 916, kLevel = 4516, kVelocity = 8116;

TEST(PlaneUnitRecord, FlagByteOfAWetCell) {
  struct Row {
    uint8_t here, east, north;
    float depth;
    uint8_t flags;
  };
  // Bits: 0 east cell's bit 0, 1 own bit 1, 2 own bit 0, 3 north cell's
  // bit 1, 4 wet, 5 own bit 2; bits 6 and 7 of the inputs never pass.
  const Row rows[] = {
      {0x00, 0x00, 0x00, 0.0f, 0x00}, {0x00, 0x01, 0x00, 0.0f, 0x01}, {0x02, 0x00, 0x00, 0.0f, 0x02},
      {0x01, 0x00, 0x00, 0.0f, 0x04}, {0x00, 0x00, 0x02, 0.0f, 0x08}, {0x00, 0x00, 0x00, 0.2f, 0x10},
      {0x04, 0x00, 0x00, 0.0f, 0x20}, {0xFF, 0xFF, 0xFF, 1.0f, 0x3F}, {0x00, 0xFE, 0xFD, 0.0f, 0x00},
      // A dry cell keeps its face bits.
      {0x07, 0x01, 0x02, -0.0f, 0x2F},
  };
  UnitArrays a;
  const size_t k = 32 * 5 + 7;
  for (const Row& r : rows) {
    a.slope[k] = r.here, a.slope[k + 1] = r.east, a.slope[k + 32] = r.north, a.depth[k] = r.depth;
    EXPECT_EQ(VelWetCellFlags(a.Unit(0, 0), k), r.flags) << int(r.here) << " " << int(r.east) << " " << int(r.north);
  }
}

TEST(PlaneUnitRecord, CellsInRowOrderUnderASignedHead) {
  UnitArrays a;
  for (size_t k = 0; k < 1024; ++k) {
    a.depth[k] = float(k), a.level[k] = float(k) + 0.5f, a.u[k] = -float(k), a.v[k] = float(k) * 2;
  }
  std::vector<uint8_t> rec(kVelPlaneUnitRecordSize);
  VelEncodeWetUnit(a.Unit(-31, 59), rec.data());
  EXPECT_EQ(VelBytes::GetI32(&rec[0]), -30);
  EXPECT_EQ(VelBytes::GetI32(&rec[4]), 60);
  EXPECT_EQ(VelBytes::GetI32(&rec[8]), 0);
  EXPECT_EQ(VelBytes::GetI32(&rec[12]), 90);
  for (size_t n : {size_t(0), size_t(29), size_t(30), size_t(451), size_t(899)}) {
    const float k = float(32 * (n / 30 + 1) + n % 30 + 1);
    EXPECT_EQ(VelBytes::GetF32(&rec[kDepth + 4 * n]), k) << n;
    EXPECT_EQ(VelBytes::GetF32(&rec[kLevel + 4 * n]), k + 0.5f) << n;
    EXPECT_EQ(VelBytes::GetF32(&rec[kVelocity + 8 * n]), -k) << n;
    EXPECT_EQ(VelBytes::GetF32(&rec[kVelocity + 8 * n + 4]), 2 * k) << n;
  }
}

TEST(PlaneUnitRecord, OverlayCellsKeepTheOverlayAndTheOthersShowThePlane) {
  UnitArrays plane;
  plane.depth.fill(0.5f), plane.level.fill(3.0f), plane.u.fill(1.0f), plane.v.fill(2.0f);
  const VelWetUnit wet = plane.Unit(29, -1);
  VelOverlayUnit overlay;
  overlay.i0 = 29, overlay.j0 = -1;
  const size_t covered = 32 * 1 + 1, dryCovered = 32 * 1 + 2, open = 32 * 2 + 1;
  overlay.covered[covered] = overlay.covered[dryCovered] = 1;
  overlay.depth[covered] = 0.25f, overlay.level[covered] = 7.0f;
  overlay.level[dryCovered] = 4.0f;  // named by an overlay cell, dry there
  struct Cell {
    size_t n;  // interior cell
    float depth, level, u;
    uint8_t flags;
  };
  for (const bool matched : {true, false}) {
    overlay.matched = matched ? &wet : nullptr;
    std::vector<uint8_t> rec(kVelPlaneUnitRecordSize);
    VelEncodeOverlayUnit(overlay, rec.data());
    const Cell cells[] = {{0, 0.25f, 7.0f, 0, 0x10},
                          {1, 0, 4.0f, 0, 0x00},
                          {30, matched ? 0.5f : 0, matched ? 3.0f : 0, matched ? 1.0f : 0, uint8_t(matched ? 0x10 : 0)}};
    (void)open;
    for (const Cell& c : cells) {
      EXPECT_EQ(rec[16 + c.n], c.flags) << matched << " cell " << c.n;
      EXPECT_EQ(VelBytes::GetF32(&rec[kDepth + 4 * c.n]), c.depth) << matched << " cell " << c.n;
      EXPECT_EQ(VelBytes::GetF32(&rec[kLevel + 4 * c.n]), c.level) << matched << " cell " << c.n;
      EXPECT_EQ(VelBytes::GetF32(&rec[kVelocity + 8 * c.n]), c.u) << matched << " cell " << c.n;
    }
  }
}

TEST(PlaneUnitRecord, UnitOfACellIsAFloorDivision) {
  const std::pair<int32_t, int32_t> rows[] = {{0, 0}, {29, 0}, {30, 1}, {-1, -1}, {-30, -1}, {-31, -2}, {-60, -2}};
  for (const auto& [cell, unit] : rows) EXPECT_EQ(VelUnitOf(cell), unit) << cell;
}

class PlaneOutputTest : public ShellTest {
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

TEST_F(PlaneOutputTest, WetUnitsAndOverlayUnitsInTheOrderOfABlock) {
  // Water in four units; the units of (40, 3) and (-45, -45) and the dry
  // unit (-3, 0) carry overlays.
  FcPlane_SetDepth(plane, -5, -5, 0.3f);
  FcPlane_SetDepth(plane, 40, 3, 0.2f);
  FcPlane_SetDepth(plane, 70, 70, 0.1f);
  FcPlane_SetDepth(plane, -45, -45, 0.4f);
  CVelPlaneOutput output;
  for (const auto& [c, r] : {std::pair{1, 0}, std::pair{-2, -2}, std::pair{-3, 0}}) {
    VelOverlayUnit& unit = output.Overlays()[CVelPlaneOutput::KeyOf(c, r)];
    unit.i0 = 30 * c - 1, unit.j0 = 30 * r - 1;
  }
  // Two wet units of their own and two overlay units that took the others
  // over; the dry overlay unit is not written.
  EXPECT_EQ(output.ComposeOverlay(plane), 4);
  ASSERT_EQ(output.WetUnits().size(), 4u);
  int taken = 0;
  for (const VelWetUnit& w : output.WetUnits()) taken += w.write ? 0 : 1;
  EXPECT_EQ(taken, 2);

  const std::string base = scratch.path("units");
  CVelLogWriter writer;
  ASSERT_TRUE(writer.Open(Kelo::pathname(W(base)), VelLog::RunDescriptor{}, VelLog::kResultSet));
  const int64_t at = writer.BeginBlock();
  VelLog::BlockHeader header;
  header.wetUnits = 4;
  ASSERT_TRUE(writer.WriteBlockHeader(header));
  ASSERT_TRUE(output.WriteRecords(writer));
  ASSERT_TRUE(writer.EndBlock(at));
  ASSERT_TRUE(writer.Close());

  const OracleResult o = RunLogSetOracle(base, false, "units");
  ASSERT_EQ(o.status, 0);
  // Overlay units first, by their keys compared unsigned (unit 1 before
  // unit -2), then the wet units as collected.
  std::vector<std::string> firsts;
  for (int k = 0; k < 4; ++k) firsts.push_back(o["blocks.0.units." + std::to_string(k) + ".i0"]);
  EXPECT_EQ(firsts[0], "30");
  EXPECT_EQ(firsts[1], "-60");
  EXPECT_EQ(o["blocks.0.units.0.depthSum"], "0.20000000298023224");
  EXPECT_EQ(o["blocks.0.units.1.depthSum"], "0.4000000059604645");
  std::sort(firsts.begin() + 2, firsts.end());
  EXPECT_EQ(firsts, (std::vector<std::string>{"30", "-60", "-30", "60"}));
}

}  // namespace

}  // namespace plane_output_test
