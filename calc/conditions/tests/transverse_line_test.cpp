/*
 * Checks the default values of a transverse line, the sharing of lines between lists, the search
 * for the lowest point and the blending of two profiles into one. InterpolateProfile is first
 * tried on bare points with separate roughness values. The later tests go through Interpolate,
 * which fills one line from two others by their distances and also has to cope with bank points
 * that are absent or out of order.
 */
#include "calc/conditions/transverse_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace transverse_line_test {

namespace {

CVelTransverseLinePtr Line(double distance, std::vector<VelProfilePoint> points) {
  CVelTransverseLineData d;
  d.distance = distance;
  CVelTransverseLinePtr line(new CVelTransverseLine(d));
  line->Points() = std::move(points);
  return line;
}

TEST(TransverseLine, DefaultsAndSharing) {
  const CVelTransverseLineData d;
  EXPECT_TRUE(std::isnan(d.hqCoefA) && std::isnan(d.dischargeCoefTheta) && std::isnan(d.invDesignedGradient));
  EXPECT_EQ(d.dischargeCoefAlpha, 1.0);
  EXPECT_FLOAT_EQ(VelProfilePoint{}.roughness, 0.03f);
  CVelTransverseLineList list{CVelTransverseLinePtr(new CVelTransverseLine(d))};
  // The temporary pointer that filled the list is gone by now, so the list is the sole holder.
  // Copying the list shares the line rather than cloning it, which raises the count to 2.
  EXPECT_EQ(list[0]->get_ref_count(), 1);
  CVelTransverseLineList copy = list;
  EXPECT_EQ(list[0]->get_ref_count(), 2);
  list.clear();
  EXPECT_EQ(copy[0]->get_ref_count(), 1);
}

// The argument is the index where the search starts. From 0 the elevations are 3, 1, 2, 1 and the
// first of the two equal lows wins, giving 1; from 2 only 2 and 1 remain, giving 3. A start
// outside the points gives -1.
TEST(TransverseLine, LowestPointIndex) {
  const CVelTransverseLinePtr line = Line(0, {{0, 3}, {1, 1}, {2, 2}, {3, 1}});
  EXPECT_EQ(line->LowestPointIndex(0), 1);
  EXPECT_EQ(line->LowestPointIndex(2), 3);
  EXPECT_EQ(line->LowestPointIndex(3), 3);
  EXPECT_EQ(line->LowestPointIndex(4), -1);
  EXPECT_EQ(line->LowestPointIndex(-1), -1);
}

// At ratio 0 the heights are those of the first profile, while the roughness still comes from the
// second. The first profile has no point at 5, so one is added there to match the second. At ratio
// 0.5 the height is halfway between 0 and 5, hence 2.5.
TEST(TransverseLine, ProfileBlendAtRatioZeroTakesRoughnessOfSecond) {
  std::vector<VelProfileXY> out;
  std::vector<float> rough;
  ASSERT_TRUE(InterpolateProfile({{0, 0}, {10, 0}}, {0.03f, 0.03f}, {{0, 5}, {5, 5}, {10, 5}}, {0.05f, 0.06f, 0.07f},
                                 0.0, out, rough));
  ASSERT_EQ(out.size(), 3u);
  for (const auto& p : out) EXPECT_EQ(p.y, 0);
  EXPECT_EQ(out[1].x, 5);
  EXPECT_EQ(rough, (std::vector<float>{0.05f, 0.06f, 0.07f}));
  ASSERT_TRUE(InterpolateProfile({{0, 0}, {10, 0}}, {0.03f, 0.03f}, {{0, 5}, {5, 5}, {10, 5}}, {0.05f, 0.06f, 0.07f},
                                 0.5, out, rough));
  for (const auto& p : out) EXPECT_EQ(p.y, 2.5);
  // The second profile has no points, so there is nothing to blend with and the call reports
  // failure.
  EXPECT_FALSE(InterpolateProfile({{0, 0}}, {}, {}, {}, 0.5, out, rough));
  // Repeated points and a profile of one point: finite results.
  ASSERT_TRUE(InterpolateProfile({{1, 1}, {1, 1}, {2, 0}}, {0.1f, 0.1f, 0.1f}, {{4, 4}}, {0.2f}, 0.5, out, rough));
  for (const auto& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(TransverseLine, IdenticalProfilesInterpolateToTheSameWithoutRedundantPoints) {
  // The third value of a point is its type: 1 marks the left bank and 2 the right bank. Both banks
  // must come through with their types.
  const std::vector<VelProfilePoint> profile{{0, 10}, {5, 5}, {10, 0, 1}, {15, -2}, {20, 0, 2}, {25, 5}, {30, 10}};
  const CVelTransverseLinePtr a = Line(0, profile), b = Line(100, profile);
  CVelTransverseLinePtr mid = Line(40, {});
  mid->Interpolate(*a, *b);
  const auto& p = mid->Points();
  ASSERT_EQ(p.size(), 6u);  // (5, 5) lies on the straight run from (0, 10)
  // (25, 5) is expected to stay, although it too lies on a straight run, from (20, 0) to (30, 10).
  const double offsets[] = {0, 10, 15, 20, 25, 30};
  const int32_t types[] = {0, 1, 0, 2, 0, 0};
  for (size_t k = 0; k < p.size(); ++k) {
    EXPECT_NEAR(p[k].offset, offsets[k], 1e-12) << k;
    EXPECT_EQ(p[k].type, types[k]) << k;
  }
}

TEST(TransverseLine, MissingOrMisorderedBanks) {
  // No right bank: the channel runs to the end, whose last point is left out.
  const CVelTransverseLinePtr a = Line(0, {{0, 5}, {1, 0, 1}, {2, 0}, {3, 5}});
  CVelTransverseLinePtr mid = Line(50, {});
  mid->Interpolate(*a, *Line(100, a->Points()));
  ASSERT_EQ(mid->Points().size(), 3u);
  EXPECT_EQ(mid->Points()[1].type, 1);
  EXPECT_EQ(mid->Points().back().offset, 2);
  // A right bank before the left one counts as none; no NaN reaches a point.
  const CVelTransverseLinePtr odd = Line(0, {{0, 5, 2}, {1, 0, 1}, {2, 0}, {3, 5}});
  mid->Interpolate(*odd, *Line(100, {{0, 4}, {4, 4}}));
  for (const auto& q : mid->Points()) EXPECT_TRUE(std::isfinite(q.offset) && std::isfinite(q.elevation));
  // Equal distances: the first profile, no division by zero.
  CVelTransverseLinePtr same = Line(0, {});
  // All three lines are at distance 0, so the span between the two sources is 0. The elevations
  // must be 1 from the first source, not 3 from the second or a mean of 2.
  same->Interpolate(*Line(0, {{0, 1}, {2, 1}}), *Line(0, {{0, 3}, {2, 3}}));
  for (const auto& q : same->Points()) EXPECT_EQ(q.elevation, 1);
}

}  // namespace

}  // namespace transverse_line_test
