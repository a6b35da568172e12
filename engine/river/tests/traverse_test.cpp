/*
 * Checks a river cross-section built from arbitrary points: its hydraulic state, levee codes,
 * cloning, interpolation, shape validation, side overflow data and level-discharge relations. A
 * section is created, may be given levee indexes, and is then prepared, which builds a table of
 * areas and widths by depth that the state setters and queries rely on. Expected values come from
 * simple shapes, often a 10 m wide rectangle, so they can be worked out by hand. Some cases go
 * through the FcRiverTraverse_ functions and then read the result back from the same object.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "Flowcore.h"
#include "river/sections/traverse_circle.h"
#include "section_test_util.h"

namespace RiverOne {

namespace traverse_test {
namespace {

using test::Prepared;
using test::Trapezoid;

TEST(Traverse, ConstructionClampsRoughnessAndDepthStep) {
  const std::vector<float> pts = Trapezoid(10, 0, 2);
  struct Case {
    float n, step, wantN, wantStep;
  } cases[] = {
      {0.0001f, 0.0001f, 0.001f, 0.001f},  // below the lower bound
      {50.0f, 20.0f, 10.0f, 10.0f},        // above the upper bound
      {0.035f, 0.05f, 0.035f, 0.05f},
  };
  for (const Case& c : cases) {
    // 9 floats are 4 points.
    auto s = CRiverTraverseArbitrary::Create(12.5, c.n, pts.data(), 9, c.step);
    EXPECT_EQ(s->GetRoughness(), c.wantN);
    EXPECT_EQ(s->GetDepthStep(), c.wantStep);
    // The ninth float has no partner to form a point, so it is dropped and 8 values remain.
    EXPECT_EQ(s->Points().size(), 8u);
    EXPECT_EQ(s->GetDistance(), 12.5);
    EXPECT_FALSE(s->IsPrepared());
  }
}

TEST(Traverse, StateFromDepthAreaAndLevel) {
  auto s = Prepared(Trapezoid(10, 0, 2));
  s->SetBedElevation(100.0f);
  // A prepared section starts empty.
  EXPECT_EQ(s->GetDepthCode(), 0);
  EXPECT_EQ(s->GetArea(), 0.0f);
  EXPECT_EQ(s->GetWidth(), 0.0f);
  // Area and width are both 0 here, so a plain division would give NaN and fail this comparison;
  // the empty section has to answer 0.
  EXPECT_EQ(s->GetHydraulicDepth(), 0.0f);

  EXPECT_EQ(s->SetDepth(0.8f), 1);
  EXPECT_NEAR(s->GetArea(), 8.0f, 1e-4);
  EXPECT_EQ(s->GetWidth(), 10.0f);
  EXPECT_NEAR(s->GetHydraulicDepth(), 0.8f, 1e-5);
  // Squared celerity is gravity times hydraulic depth, which for this rectangle equals the water
  // depth.
  EXPECT_NEAR(s->GetCelerity2(), 0.8f * 9.80665f, 1e-4);
  EXPECT_NEAR(s->GetWaterLevel(), 100.8f, 1e-4);
  // Hydraulic radius: area 10 * 0.8 = 8 over the wetted perimeter, the bed plus two wet walls, 10
  // + 2 * 0.8 = 11.6.
  const double r = 8.0 / 11.6;
  EXPECT_NEAR(s->GetFrictionCoef(), test::kG * 0.03 * 0.03 * std::pow(r, -4.0 / 3.0), 1e-5);

  // The area is kept as given; the depth comes from the table.
  s->SetArea(12.345f);
  // Exact comparison on purpose: an area recomputed from the table depth could differ in the last
  // digits. The depth is 12.345 / 10 = 1.2345.
  EXPECT_EQ(s->GetArea(), 12.345f);
  EXPECT_NEAR(s->GetDepth(), 1.2345f, 1e-4);
  // A negative area is an empty section.
  EXPECT_EQ(s->SetArea(-4.0f), 0);
  EXPECT_EQ(s->GetArea(), 0.0f);
  EXPECT_EQ(s->GetDepth(), 0.0f);
  // Levels below the bed are an empty section.
  s->SetWaterLevel(99.0f);
  EXPECT_EQ(s->GetDepth(), 0.0f);
  s->SetWaterLevel(101.5f);
  EXPECT_NEAR(s->GetDepth(), 1.5f, 1e-4);
  EXPECT_NEAR(s->GetWaterLevelAtDepth(0.5f), 100.5f, 1e-4);
  EXPECT_EQ(s->GetTableDepthAtDepth(-1.0f), 0.0f);  // the first row below the table
  EXPECT_FLOAT_EQ(s->GetTableDepthAtDepth(0.333f), 0.333f);
}

// Left bank 3 m, right bank 2 m above a 10 m wide bed; table top at 3.01 m.
TEST(Traverse, DepthCodesByLeveeAndMode) {
  // Code 0 is empty and 1 is water inside the table with no counted levee overtopped. Otherwise
  // the code is 2, plus 4 for the left levee and 8 for the right, so 3.005 m over both gives 2 + 4
  // + 8 = 14. Mode 1 leaves out the right levee, mode 2 the left and mode 3 both.
  struct Case {
    int mode;
    float depth;
    int code;
    const char* edge;
  } cases[] = {
      {0, 0.0f, 0, "empty"},
      {0, 1.0f, 1, "inside the table"},
      {0, 2.5f, 10, "over the right levee"},
      {0, 3.005f, 14, "over both levees"},
      {0, 5.0f, 14, "above the table and both levees"},
      {1, 2.5f, 1, "right levee ignored"},
      {1, 3.005f, 6, "left levee only"},
      {1, 5.0f, 6, "above the table, left levee"},
      {2, 3.005f, 10, "left levee ignored"},
      {3, 5.0f, 2, "above the table, no levees"},
      {3, 2.5f, 1, "no levees"},
  };
  auto s = Prepared({0, 3, 0, 0, 10, 0, 10, 2});
  ASSERT_NEAR(s->GetLeveeHeight1(), 3.0f, 1e-6);
  ASSERT_NEAR(s->GetLeveeHeight2(), 2.0f, 1e-6);
  // The lower levee is the right one: 2 m at 0.01 m per row is 200 rows.
  EXPECT_EQ(s->GetRowsToLowerLevee(), 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The same section serves all cases, so the mode must be set before the depth: SetDepth works
    // out the code with the mode in force.
    s->SetMode(c.mode);
    EXPECT_EQ(s->SetDepth(c.depth), c.code);
    EXPECT_EQ(s->GetDepthCode(), c.code);
  }
  // Above the table the walls are vertical.
  const SectionTable& t = *s->Table();
  const int top = t.RowCount() - 1;
  // Two metres above the last row, so the extra area is 2 times the top width and the width stays
  // that of the last row.
  s->SetDepth(t.Depths()[top] + 2.0f);
  EXPECT_NEAR(s->GetArea(), t.Areas()[top] + 2.0f * t.Widths()[top], 1e-3);
  EXPECT_EQ(s->GetWidth(), t.Widths()[top]);
}

TEST(Traverse, LeveeDataFromTheLeveePoints) {
  // Five points, levees at 1 and 3; the outer points lie beyond the levees.
  const std::vector<float> pts = {-5, 9, 0, 3, 5, 0, 10, 2, 15, 9};
  auto s = CRiverTraverseArbitrary::Create(0, 0.03f, pts.data(), 10, 0.01f);
  // Set before Prepare, because the levee points decide how high the table reaches.
  s->SetLeveeIndexes(1, 3);
  s->Prepare();
  EXPECT_EQ(s->GetLeveeOffset1(), 0.0);
  EXPECT_EQ(s->GetLeveeOffset2(), 10.0);
  EXPECT_EQ(s->GetLeveeSpan(), 10.0f);
  EXPECT_NEAR(s->GetLeveeHeight1(), 3.0f, 1e-6);
  EXPECT_NEAR(s->GetLeveeHeight2(), 2.0f, 1e-6);
  // Depths 0 to 3.01 m in steps of 0.01 make 302 rows, one step past the 3 m levee.
  EXPECT_EQ(s->Table()->RowCount(), 302);  // up to the higher levee, not the outer points

  // The backward-compatible option tabulates all points, levee data unchanged.
  auto all = CRiverTraverseArbitrary::Create(0, 0.03f, pts.data(), 10, 0.01f);
  all->SetLeveeIndexes(1, 3);
  EXPECT_EQ(FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(all.get(), 1), 1);
  all->Prepare();
  // The outer points are 9 m high, so the rows run from 0 to 9.01 m.
  EXPECT_EQ(all->Table()->RowCount(), 902);
  EXPECT_EQ(all->GetLeveeOffset2(), 10.0);
  // At 5 m the first section has vertical walls 10 m apart above its table, while this one keeps
  // widening towards the outer points and so holds more water.
  EXPECT_GT(all->GetAreaAtDepth(5.0f), s->GetAreaAtDepth(5.0f));

  // Out-of-range levee indexes fall back to the end points.
  auto wide = CRiverTraverseArbitrary::Create(0, 0.03f, pts.data(), 10, 0.01f);
  // With five points the valid indexes are 0 to 4, so -1 becomes 0 and 7 becomes 4.
  wide->SetLeveeIndexes(-1, 7);
  wide->Prepare();
  EXPECT_EQ(wide->GetLeveeIndex1(), 0);
  EXPECT_EQ(wide->GetLeveeIndex2(), 4);
}

TEST(Traverse, CloneSharesShapeButNotOptionalData) {
  auto s = Prepared(Trapezoid(10, 0, 2));
  s->SetLeveeIndexes(0, 3);
  s->SetSideOverFlowCoef(0.7f, 0.3f);
  s->SetHqTableCoef(2, 0.5f, 0, 100);
  s->SetDistance(42.0);
  s->SetCenterPoint(1.0, 2.0);
  s->SetDepth(1.3f);
  // Distance, centre point and current water state carry over to the clone. Levee indexes, side
  // overflow data and the level-discharge relation go back to their defaults.
  auto c = s->Clone();
  auto& ca = static_cast<CRiverTraverseArbitrary&>(*c);
  EXPECT_EQ(ca.GetLeveeIndex1(), -1);
  EXPECT_EQ(ca.GetLeveeIndex2(), -1);
  EXPECT_EQ(c->GetSideOverFlowCoef(), 1.0f);
  EXPECT_FLOAT_EQ(c->GetSideOverFlowTheta(), kPi);
  EXPECT_EQ(c->HasHqTable(), 0);
  EXPECT_EQ(c->GetDistance(), 42.0);
  EXPECT_EQ(c->GetCenterPoint().y, 2.0);
  EXPECT_EQ(c->GetDepth(), 1.3f);
  EXPECT_EQ(c->GetArea(), s->GetArea());
  EXPECT_FALSE(ca.Table()->IsOwner());
  // Equal pointers, not just equal values: both tables use the same rows in memory.
  EXPECT_EQ(ca.Table()->Areas(), s->Table()->Areas());
  // The clone outlives nothing it depends on: destroying the original keeps
  // the shared rows alive.
  s.reset();
  EXPECT_NEAR(c->GetAreaAtDepth(1.0f), 10.0f, 1e-4);
}

TEST(Traverse, InterpolationBetweenTwoArbitrarySections) {
  auto a = Prepared(Trapezoid(10, 0, 2));
  auto b = Prepared(Trapezoid(20, 0, 2), 0.05f);
  a->SetDistance(0.0);
  b->SetDistance(100.0);
  b->SetMode(3);
  a->SetBedElevation(10.0f);
  b->SetBedElevation(8.0f);
  // At a quarter of the way each value is a + 0.25 * (b - a): bed 10 - 0.25 * 2 = 9.5, roughness
  // 0.03 + 0.25 * 0.02 = 0.035, and area at 1 m 10 + 0.25 * 10 = 12.5.
  auto s = a->Interpolate(*b, 0.25);
  auto& sa = static_cast<CRiverTraverseArbitrary&>(*s);
  EXPECT_TRUE(sa.IsInterpolated());
  EXPECT_TRUE(s->IsPrepared());
  EXPECT_EQ(s->GetDistance(), 25.0);
  EXPECT_FLOAT_EQ(s->GetBedElevation(), 9.5f);
  EXPECT_FLOAT_EQ(s->GetRoughness(), 0.035f);
  EXPECT_EQ(s->GetMode(), 0);  // from the nearer section
  EXPECT_NEAR(s->GetAreaAtDepth(1.0f), 12.5f, 1e-3);
  EXPECT_EQ(s->GetDepth(), 0.0f);
  // Halfway neither section is nearer, and the tie goes to the second one.
  EXPECT_EQ(a->Interpolate(*b, 0.5)->GetMode(), 3);
}

TEST(Traverse, ShapeValidation) {
  struct Case {
    const char* edge;
    std::vector<float> pts;
    int i1, i2;
    bool valid;
    // Faults add up instead of stopping at the first: levees 3 and 1 are reported both for their
    // order and for their spacing. A step other than -1 is expected just for the roof case.
    int bits, badStep;
  } cases[] = {
      {"valid trapezoid", Trapezoid(4, 2, 2), 0, 3, true, 0, -1},
      {"two points", {0, 1, 1, 0}, 0, 2, false, 0x4 | 0x80 | 0x2, -1},
      {"levees adjacent", {0, 2, 1, 1, 2, 0, 3, 1, 4, 2}, 0, 1, false, 0x8 | 0x2, -1},
      {"levee order", Trapezoid(4, 2, 2), 3, 1, false, 0x100 | 0x8 | 0x2, -1},
      {"levee 1 out of range", Trapezoid(4, 2, 2), -1, 3, false, 0x40 | 0x2, -1},
      {"levee point at the bottom", {0, 0, 1, 0, 2, 1}, 0, 2, false, 0x20, -1},
      {"too deep", {0, 200, 1, 0, 2, 200}, 0, 2, false, 0x400, -1},
      {"too small", {0, 0.005f, 0.5f, 0, 1, 0.005f}, 0, 2, false, 0x200 | 0x800, -1},
      {"too large", {0, 50, 50000, 0, 100000, 50}, 0, 2, false, 0x1000, -1},
      {"water under a roof", {0, 2, 0, 0, 10, 0, 10, 1, 0, 1, 0, 2}, 0, 5, false, 0x1000, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Neither output is expected to be -7, so a value left unwritten shows up, also for the valid
    // shape.
    int bits = -7, bad = -7;
    const bool ok = FcRiverTraverse_IsValidShape(c.pts.data(), static_cast<int>(c.pts.size()),
                                                 c.i1, c.i2, &bits, &bad);
    EXPECT_EQ(ok, c.valid);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(bad, c.badStep);
  }
}

TEST(Traverse, SideOverflowData) {
  auto s = Prepared(Trapezoid(10, 0, 2));
  EXPECT_EQ(s->GetSideOverFlowCoef(), 1.0f);
  // The mode is 1 for angles from 0 up to but not including a right angle, and 0 for larger or
  // negative ones.
  struct Case {
    float theta, mode;
  } cases[] = {
      {kPi, 0.0f},                 // the default
      {1.5707963267948966f, 0.0f}, // a right angle is not below it
      {-0.0174533f, 0.0f},         // switched off
      {0.0f, 1.0f},
      {1.2f, 1.0f},
  };
  for (const Case& c : cases) {
    s->SetSideOverFlowCoef(0.5f, c.theta);
    EXPECT_EQ(s->IsSideOverFlowThetaMode(), c.mode) << c.theta;
  }
  // This function takes degrees, unlike the method above, which takes radians: 45 becomes
  // 0.7853982.
  FcRiverTraverse_SetSideOverFlowCoef(s.get(), 0.8f, 45.0f);
  EXPECT_EQ(s->GetSideOverFlowCoef(), 0.8f);
  EXPECT_NEAR(s->GetSideOverFlowTheta(), 0.7853982f, 1e-7);
  FcRiverTraverse_SetMode(s.get(), 3);
  EXPECT_EQ(s->GetMode(), 3);
}

TEST(Traverse, HqRelations) {
  const std::vector<float> pts = Trapezoid(10, 0, 10);
  struct Case {
    const char* edge;
    bool table;
    // The range limits the discharge, not the level: 8 is refused for 0 to 5 although its level
    // would be 1.5. Inside the range, a discharge beyond the table's rows takes the nearest end
    // level, so 25 gives 4.
    float from, to, q;
    int applied;
    float level;
  } cases[] = {
      {"formula", false, -FLT_MAX, FLT_MAX, 8.0f, 1, 1.5f},
      {"formula, negative discharge", false, -FLT_MAX, FLT_MAX, -8.0f, 1, 1.5f},
      {"formula, above the range", false, 0, 5, 8.0f, 0, 0.0f},
      {"table between rows", true, 0, 20, 15.0f, 1, 3.0f},
      {"table on a row", true, 0, 20, 10.0f, 1, 2.0f},
      {"table above the last discharge", true, 0, 30, 25.0f, 1, 4.0f},
      {"table below the first discharge", true, -10, 30, -5.0f, 1, 1.0f},
      {"table below the range", true, 0, 20, -1.0f, 0, 0.0f},
  };
  float levels[] = {1, 2, 4};
  float discharges[] = {0, 10, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // A new section for each case starts at level 0, which makes a relation that was not applied
    // visible.
    auto s = Prepared(pts);
    CRiverTraverse* h = s.get();
    EXPECT_EQ(s->HasHqTable(), 0);
    EXPECT_EQ(s->ApplyHqTable(c.q), 0);
    if (c.table) {
      // The coefficients come first, because rows are refused while the section has no relation
      // record.
      FcRiverTraverse_SetHqTableCoef(h, 1, 0, c.from, c.to);
      FcRiverTraverse_RegisterHqTable(h, levels, discharges, 3);
    } else {
      // The formula is q = 2 * (h + 0.5)^2, so 8 gives h = sqrt(8 / 2) - 0.5 = 1.5. The sign of
      // the discharge is ignored.
      FcRiverTraverse_SetHqTableCoef(h, 2, 0.5f, c.from, c.to);
    }
    EXPECT_EQ(s->HasHqTable(), 1);
    EXPECT_EQ(s->ApplyHqTable(c.q), c.applied);
    EXPECT_NEAR(s->GetWaterLevel(), c.level, 1e-5);  // bed at 0, unchanged when not applied
  }
}

TEST(Traverse, HqTableWithoutRecordOrRowsIsRefused) {
  auto s = Prepared(Trapezoid(10, 0, 2));
  float levels[] = {1, 2};
  float discharges[] = {0, 10};
  EXPECT_FALSE(s->RegisterHqTable(levels, discharges, 2));
  FcRiverTraverse_RegisterHqTable(s.get(), levels, discharges, 2);
  EXPECT_EQ(s->HasHqTable(), 0);
  EXPECT_EQ(s->ApplyHqTable(5.0f), 0);

  s->SetHqTableCoef(2, 0.5f, 0, 100);
  // An empty table is refused and must leave the formula in place.
  EXPECT_FALSE(s->RegisterHqTable(levels, discharges, 0));
  s->ApplyHqTable(8.0f);  // still the formula
  EXPECT_NEAR(s->GetWaterLevel(), 1.5f, 1e-5);
  EXPECT_TRUE(s->RegisterHqTable(levels, discharges, 2));
  // Halfway between the rows for 0 and 10, so the level is 1.5; the formula would give about 1.08.
  s->ApplyHqTable(5.0f);
  EXPECT_NEAR(s->GetWaterLevel(), 1.5f, 1e-5);
  // A second formula replaces the table.
  s->SetHqTableCoef(1, 0, 0, 100);
  // sqrt(4 / 1) - 0 = 2, whereas the replaced table would have given 1.4.
  s->ApplyHqTable(4.0f);
  EXPECT_NEAR(s->GetWaterLevel(), 2.0f, 1e-5);
}

TEST(Traverse, SectionWithoutShapeAnswersEmpty) {
  const float one[] = {0, 1};
  auto s = CRiverTraverseArbitrary::Create(0, 0.03f, one, 2, 0.01f);
  // A single point encloses no area, yet Prepare still reports success.
  EXPECT_TRUE(s->Prepare());
  s->SetMode(3);
  // Mode 3 leaves out the levees, so just the code for water above the table remains.
  EXPECT_EQ(s->SetDepth(1.0f), 2);
  EXPECT_EQ(s->GetArea(), 0.0f);
  EXPECT_EQ(s->GetNormalDepth(1.0f, 0.01f), 1.0f);  // falls back to the current depth
}

}  // namespace
}  // namespace traverse_test

}  // namespace RiverOne
