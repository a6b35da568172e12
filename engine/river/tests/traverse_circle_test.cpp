#include <gtest/gtest.h>

#include <cmath>

#include "Flowcore.h"
#include "river/sections/traverse_circle.h"
#include "section_test_util.h"

namespace RiverOne {

namespace traverse_circle_test {
namespace {

using test::kG;
using test::Root;

// Circle segment of depth y: A = r^2 (theta - sin theta) / 2, P = r theta,
// B = D sin(theta / 2), theta = 2 acos(1 - y / r).
struct Segment {
  double r;
  double Theta(double y) const { return 2 * std::acos(1 - y / r); }
  double Area(double y) const { return r * r * (Theta(y) - std::sin(Theta(y))) / 2; }
  double Perimeter(double y) const { return r * Theta(y); }
  double Width(double y) const { return 2 * r * std::sin(Theta(y) / 2); }
};

std::unique_ptr<CRiverTraverseCircle> Pipe(float d, float n = 0.013f) {
  auto c = CRiverTraverseCircle::Create(0.0, n, 0.0f, d);
  c->Prepare();
  return c;
}

TEST(CircleSection, TableMatchesCircleSegments) {
  auto c = Pipe(2.0f, 0.03f);
  const SectionTable& t = *c->Table();
  ASSERT_EQ(t.RowCount(), 101);
  EXPECT_EQ(c->GetType(), 2);
  // Row 0 is empty, its critical discharge 0.
  EXPECT_EQ(t.Areas()[0], 0.0f);
  EXPECT_EQ(t.Perimeters()[0], 0.0f);
  EXPECT_EQ(t.Widths()[0], 0.0f);
  EXPECT_EQ(t.Frictions()[0], 0.0f);
  EXPECT_EQ(c->CriticalDischargeColumn()[0], 0.0f);

  const Segment seg{1.0};
  for (int row : {1, 10, 37, 50, 90, 99}) {
    SCOPED_TRACE(row);
    const double y = row * 0.02;
    EXPECT_NEAR(t.Depths()[row], y, 1e-6);
    EXPECT_NEAR(t.Areas()[row], seg.Area(y), 2e-5 + 1e-5 * seg.Area(y));
    EXPECT_NEAR(t.Perimeters()[row], seg.Perimeter(y), 1e-5 * seg.Perimeter(y));
    EXPECT_NEAR(t.Widths()[row], seg.Width(y), 1e-5);
  }
  // The crown slot keeps row 100 just short of the full circle and its width
  // at slot width x radius.
  const double cap = 2 * M_PI - 2 * std::asin(0.05);
  EXPECT_NEAR(t.Depths()[100], 2.0f, 1e-6);
  EXPECT_NEAR(t.Areas()[100], (cap - std::sin(cap)) / 2, 1e-5);
  EXPECT_NEAR(t.Widths()[100], 0.1f, 1e-5);
  EXPECT_NEAR(t.Areas()[100], M_PI, 2e-3);
  // Above the pipe it carries on as a vertical slot.
  EXPECT_NEAR(c->GetAreaAtDepth(3.0f), t.Areas()[100] + 0.1f * 1.0f, 1e-4);
}

TEST(CircleSection, DiameterSetsLeveeDataAndTableLimits) {
  auto c = Pipe(1.6f);
  EXPECT_EQ(c->GetLeveeOffset1(), -0.8f);
  EXPECT_EQ(c->GetLeveeOffset2(), 0.8f);
  EXPECT_FLOAT_EQ(c->GetLeveeSpan(), 1.6f);
  EXPECT_FLOAT_EQ(c->GetLeveeHeight1(), 1.6f);
  EXPECT_EQ(c->GetMode(), 3);
  // No levee bits above the crown: mode 3.
  EXPECT_EQ(c->SetDepth(5.0f), 2);
  EXPECT_EQ(c->SetDepth(0.5f), 1);
  EXPECT_EQ(c->GetCelerityAtDepth(1.6f), 10.0f);
  EXPECT_NEAR(c->GetCelerityAtDepth(0.8f),
              std::sqrt(kG * c->GetAreaAtDepth(0.8f) / c->GetWidthAtDepth(0.8f)), 1e-5);
  // The backward-compatible option means nothing to a circle.
  EXPECT_EQ(FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(
                c.get(), 1),
            2);
  EXPECT_EQ(c->GetBackwardCompatibleLeveeIndexes(), 0);
}

// Manning for a part-full pipe, solved in double below the full-flow maximum.
TEST(CircleSection, NormalDepthMatchesManning) {
  const float n = 0.013f;
  for (float d : {0.5f, 2.0f}) {
    auto c = Pipe(d, n);
    const Segment seg{d / 2.0};
    for (double fill : {0.05, 0.3, 0.5, 0.8}) {
      const double y = fill * d;
      const double a = seg.Area(y);
      const float slope = 0.002f;
      const double q = a * std::pow(a / seg.Perimeter(y), 2.0 / 3.0) * std::sqrt(slope) / n;
      SCOPED_TRACE(testing::Message() << "D=" << d << " fill=" << fill);
      EXPECT_NEAR(c->GetNormalDepth(static_cast<float>(q), slope), y, 3e-3 * d);
    }
  }
}

TEST(CircleSection, NormalDepthLimits) {
  auto c = Pipe(2.0f);
  const float cap = 0.939409f * 2.0f;
  for (float q : {0.0f, 0.1f, 100.0f}) EXPECT_EQ(c->GetNormalDepth(q, 1e-6f), cap);  // flat
  // The full-flow maximum, just below and above it.
  const Segment seg{1.0};
  const double a = seg.Area(cap);
  const double qmax = a * std::pow(a / seg.Perimeter(cap), 2.0 / 3.0) * std::sqrt(0.01) / 0.013;
  EXPECT_EQ(c->GetNormalDepth(static_cast<float>(qmax * 1.001), 0.01f), cap);
  const float below = c->GetNormalDepth(static_cast<float>(qmax * 0.999), 0.01f);
  EXPECT_LT(below, 0.94f * 2.0f);
  EXPECT_GT(below, 0.8f * 2.0f);
}

// alpha Q^2 B = g A^3, with alpha limited to [0.1, 10].
TEST(CircleSection, CriticalDepthMatchesFroudeOne) {
  auto c = Pipe(2.0f);
  const Segment seg{1.0};
  struct Case {
    float q, alpha, alphaUsed;
  } cases[] = {
      {0.5f, 1.0f, 1.0f}, {3.0f, 1.0f, 1.0f}, {6.0f, 1.1f, 1.1f},
      {3.0f, 0.0f, 0.1f},   // alpha raised to 0.1
      {1.0f, 20.0f, 10.0f},  // alpha limited to 10
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "Q=" << k.q << " alpha=" << k.alpha);
    const double y = Root(
        [&](double d) {
          return kG * std::pow(seg.Area(d), 3) - k.alphaUsed * k.q * k.q * seg.Width(d);
        },
        1e-6, 1.9);
    EXPECT_NEAR(c->GetCriticalDepth(k.q, k.alpha), y, 6e-3);
  }
}

TEST(CircleSection, CloneCarriesItsLookupColumns) {
  auto c = Pipe(1.2f);
  c->SetDepth(0.4f);
  auto k = c->Clone();
  auto& kc = static_cast<CRiverTraverseCircle&>(*k);
  ASSERT_EQ(kc.ConveyanceColumn().size(), 101u);
  EXPECT_EQ(kc.GetDiameter(), 1.2f);
  EXPECT_EQ(k->GetNormalDepth(0.7f, 0.003f), c->GetNormalDepth(0.7f, 0.003f));
  EXPECT_EQ(k->GetCriticalDepth(0.7f, 1.0f), c->GetCriticalDepth(0.7f, 1.0f));
  c.reset();  // the clone's columns and table rows are its own to keep
  EXPECT_GT(k->GetNormalDepth(0.7f, 0.003f), 0.0f);
  EXPECT_GT(k->GetAreaAtDepth(0.6f), 0.5f);
}

TEST(CircleSection, InterpolatedCircleIsTabulatedForItsDiameter) {
  auto a = Pipe(1.0f);
  auto b = Pipe(2.0f);
  a->SetDistance(0);
  b->SetDistance(10);
  auto s = a->Interpolate(*b, 0.5);
  auto& sc = static_cast<CRiverTraverseCircle&>(*s);
  auto fresh = Pipe(1.5f);
  EXPECT_EQ(s->GetType(), 2);
  EXPECT_EQ(s->GetDistance(), 5.0);
  EXPECT_FLOAT_EQ(sc.GetDiameter(), 1.5f);
  EXPECT_FLOAT_EQ(sc.Table()->Depths()[100], 1.5f);
  EXPECT_EQ(sc.ConveyanceColumn().size(), 101u);
  EXPECT_FLOAT_EQ(s->GetNormalDepth(1.0f, 0.002f), fresh->GetNormalDepth(1.0f, 0.002f));
  EXPECT_FLOAT_EQ(s->GetCriticalDepth(1.0f, 1.0f), fresh->GetCriticalDepth(1.0f, 1.0f));
  EXPECT_FLOAT_EQ(s->GetAreaAtDepth(0.75f), fresh->GetAreaAtDepth(0.75f));
  EXPECT_TRUE(s->IsPrepared());
}

TEST(CircleSection, ArbitraryToCircleInterpolationRetabulatesThePoints) {
  const std::vector<float> pts = test::Trapezoid(10, 0, 2);
  auto a = test::Prepared(pts);
  auto b = Pipe(2.0f);
  a->SetDistance(0);
  b->SetDistance(10);
  auto s = a->Interpolate(*b, 0.5);
  EXPECT_EQ(s->GetType(), 1);
  EXPECT_EQ(s->GetDistance(), 5.0);
  EXPECT_NEAR(s->GetAreaAtDepth(1.0f), 10.0f, 1e-4);  // a's own shape
}

}  // namespace
}  // namespace traverse_circle_test

}  // namespace RiverOne
