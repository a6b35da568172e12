// Segment clipping, segment distance and line equations as data tables,
// degenerate segments included.
#include "ui/graph/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Kelo {

namespace plane_geometry_test {
namespace {

const rect_2<double> unit{{0, 0}, {1, 1}};

TEST(PlaneGeometry, ClipSegmentToRectangle) {
  struct row {
    plane_segment in;
    bool kept;
    plane_segment out;
  };
  const row rows[] = {
      {{{-1, 0.5}, {2, 0.5}}, true, {{0, 0.5}, {1, 0.5}}},        // crosses left and right
      {{{2, 0.5}, {-1, 0.5}}, true, {{1, 0.5}, {0, 0.5}}},        // the same, reversed
      {{{-1, 0}, {0, 0}}, false, {}},                             // touches the corner from outside
      {{{0.5, -1}, {0.5, 2}}, true, {{0.5, 0}, {0.5, 1}}},        // crosses bottom and top
      {{{0.2, 0.2}, {0.8, 0.8}}, true, {{0.2, 0.2}, {0.8, 0.8}}}, // inside
      {{{-1, -1}, {2, 2}}, true, {{0, 0}, {1, 1}}},               // diagonal through two corners
      {{{2, 2}, {3, 3}}, false, {}},                              // wholly outside
      {{{0, 0.5}, {-1, 0.5}}, false, {}},                         // on the left edge, leaving
      {{{1, 0.5}, {2, 0.5}}, false, {}},                          // on the right edge, leaving
      {{{0.5, 0.5}, {0.5, 0.5}}, true, {{0.5, 0.5}, {0.5, 0.5}}}, // a point inside
      {{{-1, 2}, {2, -1}}, true, {{0, 1}, {1, 0}}},               // corner to corner
  };
  for (const row& r : rows) {
    plane_segment s = r.in;
    SCOPED_TRACE(testing::Message() << r.in.min.x << "," << r.in.min.y << " - " << r.in.max.x << "," << r.in.max.y);
    ASSERT_EQ(clip_segment(s, unit), r.kept);
    if (!r.kept) continue;
    EXPECT_NEAR(s.min.x, r.out.min.x, 1e-12);
    EXPECT_NEAR(s.min.y, r.out.min.y, 1e-12);
    EXPECT_NEAR(s.max.x, r.out.max.x, 1e-12);
    EXPECT_NEAR(s.max.y, r.out.max.y, 1e-12);
  }
}

TEST(PlaneGeometry, SegmentDistance) {
  struct row {
    plane_segment s;
    point_2<double> p;
    double distance;
  };
  const row rows[] = {
      {{{0, 0}, {1, 0}}, {0.5, 1}, 1},              // over the middle
      {{{0, 0}, {1, 0}}, {2, 0}, 1},                // beyond the end: nearer end point
      {{{0, 0}, {1, 0}}, {1, 3}, 3},                // over the end point itself
      {{{0, 0}, {1, 0}}, {0, -2}, 2},               // under the start point
      {{{0, 0}, {1, 0}}, {-3, 4}, 5},               // before the start
      {{{0, 0}, {3, 4}}, {4, -3}, 5},               // slanted, perpendicular from the start
      {{{1, 1}, {1, 1}}, {4, 5}, 5},                // no length: distance to the point
      {{{0, 0}, {0, 2}}, {1, 1}, 1},                // vertical
      {{{0, 0}, {1, 0}}, {0.25, 0}, 0},             // on the segment
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.p.x << "," << r.p.y);
    EXPECT_NEAR(segment_distance(r.s, r.p), r.distance, 1e-12);
  }
}

TEST(PlaneGeometry, SegmentNearestPoint) {
  struct row {
    const char* what;
    point_2<double> p, a, b;
    double distance;
    point_2<double> nearest;
  };
  const row rows[] = {
      {"foot inside", {0.5, 1}, {0, 0}, {1, 0}, 1, {0.5, 0}},
      {"beyond the end", {3, 4}, {0, 0}, {1, 0}, std::sqrt(20.0), {1, 0}},
      {"before the start", {-3, 4}, {0, 0}, {1, 0}, 5, {0, 0}},
      {"foot on the start", {0, 2}, {0, 0}, {1, 0}, 2, {0, 0}},
      {"foot on the end: an end point", {1, 2}, {0, 0}, {1, 0}, 2, {1, 0}},
      {"slanted", {0, 2}, {0, 0}, {2, 2}, std::sqrt(2.0), {1, 1}},
      {"no length, equally far: the second end", {0.5e-11, 1}, {0, 0}, {1e-11, 0}, std::hypot(0.5e-11, 1),
       {1e-11, 0}},
      {"a point segment", {3, 4}, {0, 0}, {0, 0}, 5, {0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    point_2<double> nearest{-9, -9};
    EXPECT_NEAR(segment_nearest_point(r.p, r.a, r.b, nearest), r.distance, 1e-12);
    EXPECT_NEAR(nearest.x, r.nearest.x, 1e-12);
    EXPECT_NEAR(nearest.y, r.nearest.y, 1e-12);
    // The distance agrees with segment_distance.
    EXPECT_NEAR(segment_distance({r.a, r.b}, r.p), r.distance, 1e-9);
  }
}

TEST(PlaneGeometry, LineEquations) {
  struct row {
    const char* what;
    plane_line line;
    plane_line expected;
  };
  const double h = std::sqrt(0.5);
  const row rows[] = {
      {"x = 0 through two points", plane_line_through({0, 0}, {0, 2}), {1, 0, 0}},
      {"equal points", plane_line_through({3, 4}, {3, 4}), {0, 0, 0}},
      {"diagonal", plane_line_through({0, 0}, {1, 1}), {h, -h, 0}},
      {"y = 2 along x", plane_line_along({1, 0}, {0, 2}), {0, 1, -2}},
      {"scaled direction", plane_line_along({0, 5}, {3, 0}), {-1, 0, 3}},
      {"no direction", plane_line_along({0, 0}, {3, 4}), {0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_NEAR(r.line.first, r.expected.first, 1e-12);
    EXPECT_NEAR(r.line.second, r.expected.second, 1e-12);
    EXPECT_NEAR(r.line.third, r.expected.third, 1e-12);
  }
}

TEST(PlaneGeometry, PerpendicularFootByIntersection) {
  // The foot of (1, 3) on the line through (0, 0) and (2, 2) is (2, 2).
  const plane_line l1 = plane_line_through({0, 0}, {2, 2});
  const plane_line l2 = plane_line_along({l1.first, l1.second}, {1, 3});
  point_2<double> foot{};
  ASSERT_TRUE(line_intersection(l1, l2, foot));
  EXPECT_NEAR(foot.x, 2, 1e-12);
  EXPECT_NEAR(foot.y, 2, 1e-12);
  EXPECT_FALSE(line_intersection(l1, plane_line_through({0, 1}, {1, 2}), foot));  // parallel
}

}  // namespace
}  // namespace plane_geometry_test

}  // namespace Kelo
