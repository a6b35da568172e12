// The slider's track geometry without a window: track and gripper places,
// linear and logarithmic mapping both ways, the room rule, and grippers left
// outside a narrowed track.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/controls/slider_ctrl.h"

namespace slider_geometry_test {

using namespace Kelo;
using kwin::RECT;

namespace {

slider_geometry geo(int width, int height, int min, int max, bool log) {
  slider_geometry g;
  g.client = RECT{0, 0, width, height};
  g.track_min = min;
  g.track_max = max;
  g.log_scale = log;
  return g;
}

}  // namespace

TEST(SliderGeometry, TrackAndRoom) {
  const slider_geometry g = geo(100, 20, 0, 100, false);
  EXPECT_EQ(g.track(), (RECT{5, 8, 95, 12}));
  EXPECT_EQ(g.usable_width(), 88);
  EXPECT_TRUE(g.has_room());
  EXPECT_FALSE(geo(13, 20, 0, 100, false).has_room());
  EXPECT_TRUE(geo(14, 20, 0, 100, false).has_room());
  // Gripper rectangles: 9 x 9, below the track for direction 1, above for 2.
  EXPECT_EQ(g.gripper_rect(0, 1), (RECT{2, 10, 11, 19}));
  EXPECT_EQ(g.gripper_rect(0, 2), (RECT{2, 2, 11, 11}));
  EXPECT_EQ(g.gripper_rect(100, 1), (RECT{90, 10, 99, 19}));
  EXPECT_EQ(g.gripper_rect(50, 1).left, 5 + 44 - 3);
}

TEST(SliderGeometry, ValuesAndPixelsBothWays) {
  struct row {
    bool log;
    int min, max, value;
    double fraction;
  } rows[] = {
      {false, 0, 100, 0, 0.0},
      {false, 0, 100, 25, 0.25},
      {false, -50, 50, 0, 0.5},
      {false, 0, 100, 100, 1.0},
      {true, 10, 1000, 10, 0.0},
      {true, 10, 1000, 1000, 1.0},
      {true, 10, 1000, 20, (std::log10(20.0) - 1) / (std::log10(1000.0) - 1)},  // about 0.15
      {false, 0, 100, 150, 1.0},   // beyond the track: held at the end
      {false, 0, 100, -20, 0.0},
      {true, 10, 1000, -30, 0.0},  // log of a negative number: no NaN
      {true, 10, 1000, 0, 0.0},
  };
  for (const row& r : rows) {
    const slider_geometry g = geo(100, 20, r.min, r.max, r.log);
    EXPECT_NEAR(g.fraction(r.value), r.fraction, 1e-12) << r.value << (r.log ? " log" : "");
    const RECT grip = g.gripper_rect(r.value, 1);
    EXPECT_EQ(grip.left, 5 + static_cast<int>(88 * r.fraction + 0.5) - 3) << r.value;
  }
  EXPECT_NEAR(geo(100, 20, 10, 1000, true).fraction(20), 0.1505, 1e-4);
}

TEST(SliderGeometry, ValueUnderTheMouse) {
  const slider_geometry lin = geo(100, 20, 0, 100, false);
  EXPECT_EQ(lin.value_at(6, 3, 90), 3);    // at the left end: the gripper's minimum
  EXPECT_EQ(lin.value_at(0, 3, 90), 3);
  EXPECT_EQ(lin.value_at(94, 3, 90), 90);  // at the right end: its maximum
  EXPECT_EQ(lin.value_at(50, 0, 100), static_cast<int>(100.0 * 44 / 88 + 0.5));
  EXPECT_EQ(lin.value_at(28, 0, 100), static_cast<int>(100.0 * 22 / 88 + 0.5));
  const slider_geometry log = geo(100, 20, 10, 1000, true);
  const double t = 22.0 / 88;
  EXPECT_EQ(log.value_at(28, 10, 1000), static_cast<int>(10 + std::pow(10.0, (std::log10(1000.0) - 1) * t + 1) - 10 + 0.5));
  // A pixel and back lands on the same pixel.
  for (int x = 7; x < 93; ++x) {
    const int v = log.value_at(x, 10, 1000);
    EXPECT_NEAR(log.gripper_rect(v, 1).left + 3, x - 1, 1) << x;
  }
}

}  // namespace slider_geometry_test
