#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "river/sections/section_table.h"
#include "section_test_util.h"

namespace RiverOne {
namespace section_table_test {
namespace {

using test::Prepared;
using test::Trapezoid;
using test::TrapezoidForm;

WettedGeometry Measure(const std::vector<float>& pts, float level,
                       const std::vector<float>* rough = nullptr) {
  const int n = static_cast<int>(pts.size() / 2);
  std::vector<float> dx(n - 1), dz(n - 1);
  for (int k = 0; k + 1 < n; ++k) {
    dx[k] = pts[2 * k + 2] - pts[2 * k];
    dz[k] = pts[2 * k + 3] - pts[2 * k + 1];
  }
  const float* s = rough ? rough->data() : nullptr;
  return CalcWettedGeometry(level, pts.data(), dx.data(), dz.data(), s, n);
}

// Rectangles, trapezoids and V sections measured at levels between and on
// their vertices against the closed forms.
TEST(WettedGeometry, MatchesClosedForms) {
  struct Case {
    const char* name;
    float b, m, h, depth;
  } cases[] = {
      {"rectangle", 10, 0, 2, 0.73f},
      {"rectangle brim full", 10, 0, 2, 2.0f},  // level on the top vertices
      {"trapezoid", 4, 2, 2, 1.37f},
      {"trapezoid brim full", 4, 2, 2, 2.0f},
      {"V", 0, 0.5f, 2, 1.0f},
      {"V shallow", 0, 3, 1, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrapezoidForm f{c.b, c.m};
    const WettedGeometry g = Measure(Trapezoid(c.b, c.m, c.h), c.depth);
    EXPECT_NEAR(g.area, f.Area(c.depth), 1e-4 * f.Area(c.depth));
    EXPECT_NEAR(g.width, f.Width(c.depth), 1e-5 * f.Width(c.depth));
    EXPECT_NEAR(g.perimeter, f.Perimeter(c.depth), 1e-5 * f.Perimeter(c.depth));
  }
}

TEST(WettedGeometry, DryLevelsAndCompositeRoughness) {
  const std::vector<float> rect = Trapezoid(10, 0, 2);
  // At the bed level nothing is wet (strictly below), and the perimeter of a
  // zero area is dropped.
  const WettedGeometry dry = Measure(rect, 0.0f);
  EXPECT_EQ(dry.area, 0.0f);
  EXPECT_EQ(dry.perimeter, 0.0f);
  EXPECT_FLOAT_EQ(dry.roughness, 0.03f);

  // Walls of n = 0.04 and a floor of n = 0.02, one metre deep:
  // (sum n^1.5 L / P)^(2/3).
  const std::vector<float> rough = {0.04f, 0.02f, 0.04f};
  const WettedGeometry g = Measure(rect, 1.0f, &rough);
  const double expected =
      std::pow((2 * std::pow(0.04, 1.5) * 1.0 + std::pow(0.02, 1.5) * 10.0) / 12.0, 2.0 / 3.0);
  EXPECT_NEAR(g.roughness, expected, 1e-6);
}

// Tabulated rows and the values read between rows and above the table.
TEST(SectionTable, TabulatedShapesAgreeWithClosedForms) {
  struct Case {
    const char* name;
    float b, m, h, depth;
    double tol;  // linear interpolation between rows of a curved area
  } cases[] = {
      {"rectangle on a row", 10, 0, 2, 0.5f, 1e-4},
      {"rectangle between rows", 10, 0, 2, 1.234f, 1e-4},
      {"trapezoid between rows", 4, 2, 2, 1.2345f, 2e-4},
      {"V on row 100", 0, 0.5f, 2, 1.0f, 1e-5},
      {"V between rows", 0, 0.5f, 2, 0.1234f, 2e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Prepared(Trapezoid(c.b, c.m, c.h));
    const TrapezoidForm f{c.b, c.m};
    EXPECT_NEAR(s->GetAreaAtDepth(c.depth), f.Area(c.depth), c.tol * (1 + f.Area(c.depth)));
    EXPECT_NEAR(s->GetWidthAtDepth(c.depth), f.Width(c.depth), c.tol * f.Width(c.depth));
    EXPECT_NEAR(s->GetPerimeterAtDepth(c.depth), f.Perimeter(c.depth),
                c.tol * f.Perimeter(c.depth));
  }
}

TEST(SectionTable, VSectionRowsAndTop) {
  auto s = Prepared({0, 2, 1, 0, 2, 2});
  const SectionTable& t = *s->Table();
  ASSERT_EQ(t.RowCount(), 202);
  // Row 0 is empty in every column.
  EXPECT_EQ(t.Areas()[0], 0.0f);
  EXPECT_EQ(t.Perimeters()[0], 0.0f);
  EXPECT_EQ(t.Radii()[0], 0.0f);
  EXPECT_EQ(t.Frictions()[0], 0.0f);
  EXPECT_NEAR(t.Areas()[100], 0.5f, 1e-5);
  EXPECT_NEAR(t.Widths()[100], 1.0f, 1e-5);
  EXPECT_NEAR(t.Perimeters()[100], 2 * std::sqrt(1.25f), 1e-5);

  // The top row depth itself is already above the table, fraction 0.
  const float top = t.Depths()[201];
  const TablePos p = t.FindDepth(top, 0);
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.fraction, 0.0f);
  EXPECT_EQ(t.AreaAt(p), t.Areas()[201]);
  EXPECT_EQ(t.WidthAt(p), t.Widths()[201]);
  // Vertical walls above: area grows by the top width, width stays.
  EXPECT_NEAR(s->GetAreaAtDepth(top + 1.0f), t.Areas()[201] + t.Widths()[201], 1e-4);
  EXPECT_EQ(s->GetWidthAtDepth(top + 1.0f), t.Widths()[201]);
  // Below the first row.
  EXPECT_EQ(t.FindDepth(-1.0f, 50).mode, -1);
  EXPECT_EQ(t.AreaAt(t.FindDepth(-1.0f, 50)), 0.0f);
}

TEST(SectionTable, AreaSearchInvertsDepthAndExtrapolatesAboveTop) {
  auto s = Prepared(Trapezoid(4, 2, 2));
  const SectionTable& t = *s->Table();
  // Searches from far away rows must land on the same position.
  for (int start : {0, 57, t.RowCount() - 1}) {
    for (float d : {0.003f, 0.5f, 1.777f}) {
      const TablePos p = t.FindArea(s->GetAreaAtDepth(d), start);
      EXPECT_EQ(p.mode, 0);
      EXPECT_NEAR(t.DepthAt(p), d, 1e-4) << "start " << start;
    }
  }
  // Above the top the last area interval is extended; with the last two rows
  // above the highest point that is the vertical-wall rule.
  const float topDepth = t.Depths()[t.RowCount() - 1];
  const float wallArea = t.Areas()[t.RowCount() - 1] + t.Widths()[t.RowCount() - 1] * 0.5f;
  const TablePos up = t.FindArea(wallArea, 0);
  EXPECT_EQ(up.mode, 1);
  EXPECT_NEAR(t.DepthAt(up), topDepth + 0.5f, 1e-3);
}

// The lookups answer from the rows exactly as the columns hold them, also
// for a row written again after the table was finished.
TEST(SectionTable, LookupsFollowTheColumnsAndRowsWrittenLater) {
  SectionTable t(5);
  for (int j = 0; j < 5; ++j)
    t.SetRow(j, 0.5f * j, 3.0f * j * j, 1.0f + j, 2.0f + j, 0.1f * j, 0.02f + 0.01f * j);
  t.Finish();
  const auto expectRows = [&t](const char* when) {
    for (float a : {0.0f, 1.7f, 3.0f, 20.5f, 48.0f, 60.0f}) {
      const TablePos p = t.FindArea(a, 2);
      const TablePos q = t.Index().FindArea(a, 2, 0, t.RowCount() - 1);
      EXPECT_EQ(p.row, q.row) << when << ", area " << a;
      EXPECT_EQ(p.mode, q.mode) << when << ", area " << a;
      EXPECT_EQ(p.fraction, q.fraction) << when << ", area " << a;
      const int r = p.row, r1 = std::min(p.row + 1, t.RowCount() - 1);
      if (p.mode == 0) {
        EXPECT_EQ(t.WidthAt(p), t.Widths()[r] + p.fraction * (t.Widths()[r1] - t.Widths()[r])) << when;
        EXPECT_EQ(t.FrictionAt(p),
                  std::max(t.Frictions()[r] + p.fraction * (t.Frictions()[r1] - t.Frictions()[r]), 0.0f))
            << when;
      }
    }
  };
  expectRows("finished");
  t.SetRow(3, 1.5f, 30.0f, 9.0f, 7.0f, 0.5f, 0.2f);
  expectRows("row 3 written again");
  EXPECT_EQ(t.WidthAt(TablePos{3, 0, 0.0f}), 9.0f);
  EXPECT_EQ(t.FrictionAt(TablePos{3, 0, 0.0f}), 0.2f);
  EXPECT_EQ(t.AreaAt(TablePos{3, 0, 0.0f}), 30.0f);
}

TEST(SectionTable, ZeroWidthSlotIsRaisedBeforeTheBedIsTaken) {
  // A spike down to -1 at offset 1 between two points at the same offset.
  auto s = Prepared({0, 2, 1, 1, 1, -1, 1, 0, 3, 0, 4, 2});
  EXPECT_EQ(s->GetBedElevation(), 0.0f);
  EXPECT_EQ(s->Points()[5], 0.0f);  // the stored point was raised
  EXPECT_NEAR(s->GetAreaAtDepth(0.5f), 1.0625f, 1e-4);  // floor 2 m, right bank 1:2
}

TEST(SectionTable, InterpolatedTableTakesLargerCountAndSmallerStep) {
  auto a = Prepared(Trapezoid(10, 0, 2), 0.03f, 0.01f);  // 202 rows
  auto b = Prepared(Trapezoid(20, 0, 1), 0.03f, 0.02f);  // 52 rows
  auto t = SectionTable::Interpolate(*a->Table(), *b->Table(), 0.5f);
  EXPECT_EQ(t->RowCount(), 202);
  EXPECT_FLOAT_EQ(t->DepthStep(), 0.01f);
  EXPECT_TRUE(t->IsOwner());
  // Blend of 10 y and 20 y; above b's table its walls carry on.
  EXPECT_NEAR(t->AreaAt(t->FindDepth(0.5f, 0)), 7.5f, 1e-3);
  EXPECT_NEAR(t->AreaAt(t->FindDepth(1.5f, 0)), 22.5f, 1e-2);
  EXPECT_NEAR(t->WidthAt(t->FindDepth(0.5f, 0)), 15.0f, 1e-4);

  // A coarse deep V with a fine shallow rectangle: the blend keeps the V's
  // depth range at the finer step instead of walls above the rectangle's top.
  auto deep = Prepared({0, 10, 10, 0, 20, 10}, 0.03f, 0.05f);   // 202 rows to 10.05 m
  auto shallow = Prepared(Trapezoid(20, 0, 2), 0.03f, 0.01f);  // 202 rows to 2.01 m
  auto both = SectionTable::Interpolate(*deep->Table(), *shallow->Table(), 0.5f);
  EXPECT_EQ(both->RowCount(), 1006);
  EXPECT_NEAR(both->AreaAt(both->FindDepth(5.0f, 0)), 0.5f * (25.0f + 100.0f), 1e-2);

  auto view = a->Table()->ShallowCopy();
  EXPECT_FALSE(view->IsOwner());
  EXPECT_EQ(view->Areas(), a->Table()->Areas());
}

TEST(SectionTable, DistributedRoughnessRows) {
  const std::vector<float> pts = Trapezoid(10, 0, 2);
  auto s = CRiverTraverseArbitrary::Create(0.0, 0.04f, pts.data(), 8, 0.01f);
  const float rough[] = {0.04f, 0.02f, 0.04f};
  s->SetDistributedRoughness(rough, 3);
  s->Prepare();
  EXPECT_EQ(s->GetRoughness(), 0.0f);
  const auto& rows = s->Table()->RowRoughness();
  ASSERT_EQ(rows.size(), static_cast<size_t>(s->Table()->RowCount()));
  EXPECT_FLOAT_EQ(rows[0], 0.03f);  // nothing wet on row 0
  const double n100 =
      std::pow((2 * std::pow(0.04, 1.5) + std::pow(0.02, 1.5) * 10.0) / 12.0, 2.0 / 3.0);
  EXPECT_NEAR(rows[100], n100, 1e-5);
  // The friction coefficient of a row uses the composite n: g n^2 R^(-4/3).
  const double r = 10.0 / 12.0;
  EXPECT_NEAR(s->Table()->Frictions()[100], test::kG * n100 * n100 * std::pow(r, -4.0 / 3.0), 1e-5);
}

// A section interpolated between two sections of which one or both have
// distributed roughness carries a blended composite n: its normal depth, and
// so its conveyance, lies between its neighbours' instead of collapsing.
TEST(SectionTable, InterpolatedSectionCarriesDistributedRoughness) {
  const std::vector<float> pts = Trapezoid(10, 1, 3);
  const std::vector<float> smooth = {0.03f, 0.02f, 0.03f};
  const std::vector<float> rough = {0.07f, 0.05f, 0.07f};
  auto make = [&](const std::vector<float>* n, float uniform) {
    auto s = CRiverTraverseArbitrary::Create(0.0, uniform, pts.data(), 8, 0.01f);
    if (n) s->SetDistributedRoughness(n->data(), 3);
    s->Prepare();
    return s;
  };
  struct Case {
    const char* name;
    const std::vector<float>* n0;
    float uniform0;
    const std::vector<float>* n1;
    float uniform1;
  } cases[] = {
      {"both distributed", &smooth, 0.03f, &rough, 0.03f},
      {"distributed, then uniform", &smooth, 0.03f, nullptr, 0.06f},
      {"uniform, then distributed", nullptr, 0.025f, &rough, 0.03f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s0 = make(c.n0, c.uniform0);
    auto s1 = make(c.n1, c.uniform1);
    auto mid = s0->Interpolate(*s1, 0.5);
    ASSERT_TRUE(mid->IsPrepared());
    const float y0 = s0->GetNormalDepth(20.0f, 0.001f);
    const float y1 = s1->GetNormalDepth(20.0f, 0.001f);
    const float ym = mid->GetNormalDepth(20.0f, 0.001f);
    EXPECT_GT(ym, std::min(y0, y1));
    EXPECT_LT(ym, std::max(y0, y1));
    // Above the table the friction still follows the blended n.
    auto& t = static_cast<const CRiverTraverseArbitrary&>(*mid).Table()->RowRoughness();
    ASSERT_FALSE(t.empty());
    EXPECT_GT(t.back(), 0.02f);
  }
}

}  // namespace
}  // namespace section_table_test
}  // namespace RiverOne

namespace RiverOne {
namespace section_table_test {
namespace {

// Elevations no valid shape has must not overflow the row count or crash.
TEST(SectionTable, AbsurdElevationsStayBounded) {
  struct Case {
    const char* edge;
    std::vector<float> pts;
  } cases[] = {
      {"bank at 1e30 m", {0, 1e30f, 1, 0, 2, 2}},
      {"bank not a number", {0, NAN, 1, 0, 2, 2}},
      {"infinite bank", {0, INFINITY, 1, 0, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    auto s = test::Prepared(c.pts, 0.03f, 0.001f);
    EXPECT_GE(s->Table()->RowCount(), 2);
    EXPECT_LE(s->Table()->RowCount(), kMaxTableRows);
    s->SetDepth(1.0f);
    s->SetArea(5.0f);
  }
}

}  // namespace
}  // namespace section_table_test
}  // namespace RiverOne
