// Where a balloon goes: its size limits, its place beside the anchor inside
// the work area, its pointer, and what its frame does under the mouse.
#include <gtest/gtest.h>

#include "ui/gis/kml/kml_balloon_layout.h"

namespace balloon_layout_test {

namespace {

using namespace Kelo::balloon;
using kwin::POINT;
using kwin::RECT;
using kwin::SIZE;

TEST(BalloonLayout, SizeStaysWithinItsLimits) {
  EXPECT_EQ(window_size(0, 0), (SIZE{216, 113}));
  EXPECT_EQ(window_size(100, 50), (SIZE{216, 113}));
  EXPECT_EQ(window_size(400, 300), (SIZE{440, 339}));
  EXPECT_EQ(window_size(1000, 5000), (SIZE{1040, 1057}));
}

TEST(BalloonLayout, PlacedBesideTheAnchorInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 1000};
  struct row {
    POINT anchor;
    SIZE size;
    RECT expected;
  } rows[] = {
      // Above when there is room.
      {{640, 500}, {300, 200}, {490, 250, 790, 450}},
      // 10 pixels below the top: to the right.
      {{640, 10}, {300, 200}, {690, 0, 990, 200}},
      // No room above or right: to the left.
      {{1200, 10}, {300, 200}, {850, 0, 1150, 200}},
      // Larger than the work area: cut to it.
      {{640, 500}, {2000, 1500}, {0, 0, 1280, 1000}},
  };
  for (const row& r : rows) {
    const RECT got = place(r.anchor, r.size, work);
    EXPECT_EQ(got.left, r.expected.left);
    EXPECT_EQ(got.top, r.expected.top);
    EXPECT_EQ(got.right, r.expected.right);
    EXPECT_EQ(got.bottom, r.expected.bottom);
  }
  // Below when neither above, right nor left fits.
  const RECT narrow{0, 0, 400, 1000};
  const RECT below = place({200, 20}, {300, 200}, narrow);
  EXPECT_EQ(below.top, 70);
  EXPECT_EQ(below.left, 50);
}

TEST(BalloonLayout, PointerSideAndPoints) {
  const RECT r{1000, 100, 1300, 400};
  std::array<POINT, 3> p;
  // Inside the window grown by 10 pixels: no pointer.
  EXPECT_FALSE(foot_points(r, {995, 405}, p));
  // 300 pixels left of it and 10 below its bottom: on the left, a third down.
  ASSERT_TRUE(foot_points(r, {700, 410}, p));
  EXPECT_EQ(p[0], (POINT{1000, 185}));
  EXPECT_EQ(p[1], (POINT{1000, 215}));
  EXPECT_EQ(p[2], (POINT{700, 410}));
  // Far below: from the bottom edge two thirds across.
  ASSERT_TRUE(foot_points(r, {1200, 700}, p));
  EXPECT_EQ(p[0], (POINT{1185, 399}));
  EXPECT_EQ(p[1], (POINT{1215, 399}));
  // Only 20 pixels beyond: the smaller margin finds the side.
  EXPECT_EQ(choose_foot_side(r, {1320, 200}, 50), side_none);
  EXPECT_EQ(choose_foot_side(r, {1320, 200}, 10), side_right);
  // Equal distances: the later side wins (above over left).
  EXPECT_EQ(choose_foot_side(RECT{0, 0, 90, 90}, {-100, -245}, 10), side_above);
}

TEST(BalloonLayout, FrameHitCodes) {
  const RECT r{100, 100, 400, 300};
  struct row {
    POINT at;
    int code;
  } rows[] = {{{105, 103}, hit_top_left},    {{200, 103}, hit_top},         {{395, 103}, hit_top_right},
              {{105, 297}, hit_bottom_left}, {{200, 297}, hit_bottom},      {{395, 297}, hit_bottom_right},
              {{103, 110}, hit_top_left},    {{103, 200}, hit_left},        {{397, 290}, hit_bottom_right},
              {{397, 200}, hit_right},       {{200, 115}, hit_caption},     {{200, 200}, hit_client},
              {{385, 115}, hit_client}};
  for (const row& r2 : rows) EXPECT_EQ(hit_test(r, r2.at), r2.code) << r2.at.x << "," << r2.at.y;
}

}  // namespace

}  // namespace balloon_layout_test
