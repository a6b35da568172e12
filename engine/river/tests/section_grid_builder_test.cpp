/*
 * Feeds small hand-made sections and line tables to SectionGridBuilder and compares distances,
 * centres and banks with coordinates that can be worked out on paper. Line rows and sections go in
 * first, in either order; BuildSections then sorts the sections and places them on the map, and
 * RefineToDxMax works on that result. An index into b.sections is therefore the rank by distance,
 * not the order of adding.
 */
#include <gtest/gtest.h>

#include <vector>

#include "river/sections/section_grid_builder.h"
#include "river/sections/traverse_circle.h"

namespace RiverOne {

namespace section_grid_builder_test {
namespace {

using Flowcore::LookupTable3;

// A V section whose levee points lie at offsets -half and +half.
const std::vector<float> kV10 = {-10, 2, 0, 0, 10, 2};

// The builder holds plain pointers to the three tables beside it, so a Grid must stay where it was
// constructed; a side table without rows counts as a missing side line.
struct Grid {
  LookupTable3 main, side2, side1;
  SectionGridBuilder b;
  Grid() {
    b.mainLine = &main;
    b.sideLine2 = &side2;
    b.sideLine1 = &side1;
  }
  // AddTr takes the number of floats, not of points: kV10 is passed as 6 for its three offset and
  // height pairs.
  void Add(double s, const std::vector<float>& pts = kV10) {
    b.AddTr(s, 0.03f, pts.data(), static_cast<int>(pts.size()), 0.01f);
  }
  std::vector<double> Distances() const {
    std::vector<double> d;
    for (const auto& s : b.sections) d.push_back(s->GetDistance());
    return d;
  }
};

void ExpectPoint(const MapPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(SectionGridBuilder, RefinementInsertsSectionsWhereTheGapExceedsDxMax) {
  struct Case {
    const char* edge;
    float dx;
    std::vector<double> expected;
  } cases[] = {
      {"ceil(2.5) = 3 parts", 100, {0, 250.0 / 3, 500.0 / 3, 250, 300}},
      {"gap equal to dx is kept", 125, {0, 125, 250, 300}},
      {"no gap too large", 300, {0, 250, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Grid g;
    g.main.Add(0, 0, 0);
    g.main.Add(400, 400, 0);
    // Given out of order: the refinement must use the sorted neighbours.
    g.Add(250);
    g.Add(0);
    g.Add(300);
    g.b.BuildSections();
    g.b.RefineToDxMax(c.dx);
    const std::vector<double> d = g.Distances();
    ASSERT_EQ(d.size(), c.expected.size());
    for (size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], c.expected[i], 1e-4) << i;
    for (const auto& s : g.b.sections) EXPECT_TRUE(s->IsPrepared());
  }
}

TEST(SectionGridBuilder, MainLineOnlyPlacesBanksAlongTheNormal) {
  Grid g;
  g.main.Add(100, 0, 100);  // rows out of order are sorted
  g.main.Add(0, 0, 0);
  g.Add(50);
  g.Add(-20);  // before the first row
  g.b.BuildSections();
  // Index 1, because the section at -20 sorts ahead of the one at 50.
  const CRiverTraverse& s = *g.b.sections[1];
  ExpectPoint(s.GetCenterPoint(), 0, 50);
  ExpectPoint(s.GetBankPoint1(), -10, 50);
  ExpectPoint(s.GetBankPoint2(), 10, 50);
  // Extended backwards with its banks on the same sides as the others.
  const CRiverTraverse& before = *g.b.sections[0];
  ExpectPoint(before.GetCenterPoint(), 0, -20);
  ExpectPoint(before.GetBankPoint1(), -10, -20);
  ExpectPoint(before.GetBankPoint2(), 10, -20);
}

TEST(SectionGridBuilder, RefinedSectionsTakeBanksFromTheMainLine) {
  Grid g;
  g.main.Add(0, 0, 0);
  g.main.Add(100, 100, 0);  // eastwards: right is south
  g.Add(0);
  g.Add(100, {-20, 2, 0, 0, 20, 2});
  g.b.BuildSections();
  // 100 / 60 rounds up to two parts, hence one new section at 50, whose levee offset is the mean
  // of 10 and 20.
  g.b.RefineToDxMax(60);
  ASSERT_EQ(g.b.sections.size(), 3u);
  const CRiverTraverse& mid = *g.b.sections[1];
  EXPECT_EQ(mid.GetDistance(), 50.0);
  EXPECT_NEAR(mid.GetLeveeOffset2(), 15.0, 1e-9);
  ExpectPoint(mid.GetCenterPoint(), 50, 0);
  ExpectPoint(mid.GetBankPoint2(), 50, -15);
  ExpectPoint(mid.GetBankPoint1(), 50, 15);
}

TEST(SectionGridBuilder, TwoSideLinesWithoutMainLineMakeTheMidline) {
  Grid g;
  g.side1.Add(0, 0, 10);  // left bank, north
  g.side1.Add(100, 100, 10);
  g.side2.Add(0, 0, -10);  // right bank, south, one bend
  g.side2.Add(40, 40, -14);
  g.side2.Add(100, 100, -10);
  g.Add(0);
  g.Add(60);
  g.Add(100);
  g.b.BuildSections();
  // Side rows at the mid-distances 30 and 80, then the midline at every
  // distance of either side line.
  std::vector<double> keys;
  for (const auto& r : g.main.rows) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<double>{0, 30, 40, 80, 100}));
  EXPECT_NEAR(g.main.rows[2].a, 40, 1e-9);
  EXPECT_NEAR(g.main.rows[2].b, -2, 1e-9);
  const CRiverTraverse& s = *g.b.sections[1];
  ExpectPoint(s.GetBankPoint1(), 60, 10);
  // A third of the way from -14 to -10 is -12.67. The V's own offset of 10 from the centre at
  // -1.33 would give -11.33, so the bank must come from the side line.
  ExpectPoint(s.GetBankPoint2(), 60, -14 + 4 * 20.0 / 60);
  ExpectPoint(s.GetCenterPoint(), 60, (10 + (-14 + 4 * 20.0 / 60)) / 2);
}

// The filled side line lies at x = 500, so a bank at x = -10 can only come from the main line.
TEST(SectionGridBuilder, OneEmptySideLineFallsBackToTheMainLine) {
  Grid g;
  g.main.Add(0, 0, 0);
  g.main.Add(100, 0, 100);
  g.side1.Add(0, 500, 500);
  g.side1.Add(100, 500, 600);
  g.Add(50);
  g.b.BuildSections();
  ExpectPoint(g.b.sections[0]->GetBankPoint1(), -10, 50);
  EXPECT_EQ(g.side1.rows.size(), 2u);  // untouched
}

TEST(SectionGridBuilder, SectionConstructors) {
  Grid g;
  const float pts[] = {0, 2, 1, 0, 2, 0, 3, 2};
  // Four points make three segments, so the fourth value belongs to none.
  const float rough[] = {0.05f, 0.02f, 0.05f, 99.0f};
  CRiverTraverseArbitrary* d = g.b.AddTrDistributedRoughness(10, pts, rough, 8, 0, 3, 0.02f);
  CRiverTraverseCircle* c = g.b.AddTrCircle(20, 0.0f, 5.0f, 1.0f);
  ASSERT_EQ(g.b.sections.size(), 2u);
  EXPECT_EQ(d->GetRoughness(), 0.0f);  // distributed
  EXPECT_EQ(d->GetLeveeIndex2(), 3);
  EXPECT_EQ(d->GetDepthStep(), 0.02f);
  EXPECT_EQ(c->GetType(), 2);
  EXPECT_EQ(c->GetBedElevation(), 5.0f);
  EXPECT_EQ(c->GetDistance(), 20.0);
  g.main.Add(0, 0, 0);
  g.main.Add(30, 30, 0);
  g.b.BuildSections();
  g.b.RefineToDxMax(4);  // two sections between an arbitrary and a circle
  EXPECT_EQ(g.b.sections.size(), 4u);
  for (const auto& s : g.b.sections) EXPECT_TRUE(s->IsPrepared());
}

}  // namespace
}  // namespace section_grid_builder_test

}  // namespace RiverOne
