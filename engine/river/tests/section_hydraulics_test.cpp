/*
 * Compares the depths that tabulated sections return with references computed in double from
 * closed forms. The same b and m go two ways: through Trapezoid and Prepared into the section
 * under test, and into TrapezoidForm, whose flow equation Root solves by bisection. Other cases
 * use worked values or the Belanger formula, and the last test calls the float solvers Bisect and
 * Bracket directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "river/sections/root_solvers.h"
#include "section_test_util.h"

namespace RiverOne {

namespace section_hydraulics_test {
namespace {

using test::kG;
using test::Prepared;
using test::Root;
using test::Trapezoid;
using test::TrapezoidForm;

// h is the bank height and also the upper end of the reference search, so it must exceed every
// expected depth; the V at Q = 40 and S = 1e-4 already needs about 7.8 m.
struct Channel {
  const char* name;
  float b, m, h;
};

const Channel kChannels[] = {
    {"rectangle 10 m", 10, 0, 10},
    {"trapezoid 4 m, 1:2", 4, 2, 10},
    {"V 1:1", 0, 1, 10},
};

// Manning: Q = A R^(2/3) sqrt(S) / n, solved in double for the reference.
TEST(SectionHydraulics, NormalDepthMatchesManning) {
  const float n = 0.03f;
  for (const Channel& c : kChannels) {
    auto s = Prepared(Trapezoid(c.b, c.m, c.h), n);
    const TrapezoidForm f{c.b, c.m};
    // These slopes stay between the 1e-5 and 0.3 limits checked in the next test, where plain
    // Manning holds.
    for (float slope : {1e-4f, 1e-3f, 0.05f}) {
      for (float q : {0.5f, 10.0f, 40.0f}) {
        SCOPED_TRACE(testing::Message() << c.name << " S=" << slope << " Q=" << q);
        const double y = Root(
            [&](double d) {
              return f.Area(d) * std::pow(f.Area(d) / f.Perimeter(d), 2.0 / 3.0) *
                         std::sqrt(slope) / n -
                     q;
            },
            1e-6, c.h);
        EXPECT_NEAR(s->GetNormalDepth(q, slope), y, 1e-3 * y + 1e-4);
      }
    }
  }
}

// A depth of 0 stands both for no flow and for a bed that is too flat, so a caller cannot tell the
// two apart by the result.
TEST(SectionHydraulics, NormalAndCriticalDepthLimits) {
  auto s = Prepared(Trapezoid(10, 0, 2));
  EXPECT_EQ(s->GetNormalDepth(5.0f, 0.5f), s->GetNormalDepth(5.0f, 0.3f));  // slope capped at 0.3
  EXPECT_EQ(s->GetNormalDepth(0.0f, 1e-3f), 0.0f);
  EXPECT_EQ(s->GetNormalDepth(5.0f, 5e-6f), 0.0f);  // flatter than 1e-5
  EXPECT_EQ(s->GetCriticalDepth(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(s->GetCriticalDepth(-3.0f, 1.0f), 0.0f);
}

// Critical flow: alpha Q^2 B = g A^3.
TEST(SectionHydraulics, CriticalDepthMatchesFroudeOne) {
  {
    SCOPED_TRACE("rectangle 10 m wide, Q = 10");
    auto s = Prepared(Trapezoid(10, 0, 2));
    // One m2/s per metre of width gives (1 / 9.80665)^(1/3) = 0.4672.
    EXPECT_NEAR(s->GetCriticalDepth(10.0f, 1.0f), 0.4672f, 1e-4);
  }
  for (const Channel& c : kChannels) {
    auto s = Prepared(Trapezoid(c.b, c.m, c.h));
    const TrapezoidForm f{c.b, c.m};
    for (float q : {1.0f, 25.0f}) {
      for (float alpha : {1.0f, 1.2f}) {
        SCOPED_TRACE(testing::Message() << c.name << " Q=" << q << " alpha=" << alpha);
        // The search starts just above 0 because a V has neither area nor width there: the
        // residual would be 0 instead of negative, and Root would then close in on the bed.
        const double y = Root(
            [&](double d) { return kG * std::pow(f.Area(d), 3) - alpha * q * q * f.Width(d); },
            1e-6, c.h);
        EXPECT_NEAR(s->GetCriticalDepth(q, alpha), y, 1e-3 * y);
      }
    }
  }
}

// The centroid is measured down from the water surface, hence a third of the depth for the V. Rows
// are 0.01 m apart, so 0.505 falls between two rows.
TEST(SectionHydraulics, CentroidDepth) {
  struct Case {
    const char* name;
    float b, m, depth;
    double expected;
  } cases[] = {
      {"rectangle on a row", 10, 0, 0.5f, 0.25},
      {"rectangle between rows", 10, 0, 0.505f, 0.2525},
      {"rectangle inside the first row interval", 10, 0, 0.005f, 0.0025},
      {"rectangle above the table", 10, 0, 3.0f, 1.5},
      {"V on a row: a third of the depth", 0, 1, 0.6f, 0.2},
      {"trapezoid: (b/2 + m y/3) y^2 / A", 4, 2, 1.0f, (2.0 + 2.0 / 3.0) / 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Prepared(Trapezoid(c.b, c.m, 2));
    EXPECT_NEAR(s->GetCentroidDepthAtDepth(c.depth), c.expected, 1e-5 + 1e-4 * c.expected);
  }
}

// Belanger for a rectangle: y2 / y1 = (sqrt(1 + 8 Fr1^2) - 1) / 2, both ways.
TEST(SectionHydraulics, ConjugateDepthMatchesBelanger) {
  auto s = Prepared(Trapezoid(10, 0, 4));
  const double q = 10.0, b = 10.0;
  // Critical depth is 0.467 m here, so the first three depths jump up and the last two go down.
  // For y1 = 0.2, Fr^2 is 12.75 and y2 is 0.915.
  for (double y1 : {0.15, 0.2, 0.3, 0.9, 1.5}) {
    SCOPED_TRACE(testing::Message() << "y1=" << y1);
    const double fr2 = std::pow(q / (b * y1), 2) / (kG * y1);
    const double y2 = y1 * 0.5 * (std::sqrt(1 + 8 * fr2) - 1);
    EXPECT_NEAR(s->GetConjugateDepth(static_cast<float>(y1), 10.0f, 1.0f, 1.0f), y2, 2e-3);
  }
  EXPECT_EQ(s->GetConjugateDepth(0.0f, 10.0f, 1.0f, 1.0f), 0.0f);  // no area at y
}

TEST(SectionHydraulics, CelerityAndHydraulicDepth) {
  auto s = Prepared(Trapezoid(4, 2, 2));
  const TrapezoidForm f{4, 2};
  const double d = 1.0;
  EXPECT_NEAR(s->GetHydraulicDepthAtDepth(1.0f), f.Area(d) / f.Width(d), 1e-5);
  EXPECT_NEAR(s->GetCelerityAtDepth(1.0f), std::sqrt(kG * f.Area(d) / f.Width(d)), 1e-5);
  EXPECT_EQ(s->GetHydraulicDepthAtDepth(0.0f), 0.0f);  // no width on the bed row
}

TEST(RootSolvers, StatusesOfBisectAndBracket) {
  // Without a sign change the solver returns the end with the smaller residual: on [0, 1] that is
  // 1 with status 1, on [3, 4] it is 3 with status -1.
  const Residual line = [](float z) { return z - 2.5f; };
  struct Case {
    const char* name;
    RootResult r;
    int status;
    float value, tol;
  } cases[] = {
      {"root inside", Bisect(line, 0, 4, 1e-4f), 0, 2.5f, 1e-3f},
      {"no sign change, shrinking upward", Bisect(line, 0, 1, 1e-4f), 1, 1.0f, 0},
      {"no sign change, shrinking downward", Bisect(line, 3, 4, 1e-4f), -1, 3.0f, 0},
      {"bracket stepping up", Bracket(line, 0.3f, 0.5f, 1e-4f), 0, 2.5f, 1e-3f},
      {"bracket without root below 100", Bracket([](float) { return 1.0f; }, 0, 10, 1e-3f), 3,
       100.0f, 0},
      {"residual not finite", Bisect([](float) { return NAN; }, 0, 1, 1e-3f), -2, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.r.status, c.status);
    EXPECT_NEAR(c.r.value, c.value, c.tol);
  }
}

}  // namespace
}  // namespace section_hydraulics_test

}  // namespace RiverOne
