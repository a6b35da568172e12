// What the view's decorations show, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/view_decorations.h"

namespace view_decorations_test {

namespace {

using namespace Kelo;
using namespace Kelo::draw;

constexpr double deg = std::numbers::pi / 180;

TEST(ViewDecorations, ScaleBarTakesTheLongestRoundLengthThatFits) {
  struct row {
    double metres_per_pixel, max_pixels, metres;
    const char16_t* label;
  } rows[] = {
      {10, 160, 1000, u"1 km"},      // 1,600 m fit: 1 km
      {3.3, 160, 500, u"500 m"},     // 528 m
      {1, 100, 100, u"100 m"},       // exactly
      {0.01, 160, 1, u"1 m"},        // 1.6 m
      {0.002, 160, 0.2, u"0.2 m"},   // below a metre
      {40000, 160, 5e6, u"5000 km"}, // the whole globe
      {0, 160, 0, nullptr},          // off the globe: no bar
      {-1, 160, 0, nullptr},
  };
  for (const auto& r : rows) {
    const double m = scale_bar_metres(r.metres_per_pixel, r.max_pixels);
    EXPECT_NEAR(m, r.metres, r.metres * 1e-12) << r.metres_per_pixel;
    if (r.label) { EXPECT_EQ(scale_bar_label(m), r.label); }
  }
}

TEST(ViewDecorations, GridSpacingPutsAFewLinesAcrossTheView) {
  struct row {
    double span_degrees, spacing_degrees;
  } rows[] = {
      {180, 30},       {100, 10},           {8, 2},           {4, 1},
      {2, 0.5},        {0.1, 1.0 / 60},     {0.01, 5.0 / 3600}, {1e-6, 1.0 / 3600},  // as fine as a second
  };
  for (const auto& r : rows)
    EXPECT_NEAR(grid_spacing(r.span_degrees * deg), r.spacing_degrees * deg, 1e-12) << r.span_degrees;
}

TEST(ViewDecorations, GridLinesAroundAPositionOrOverTheWholeGlobe) {
  // One degree around Luxembourg: six lines beyond each side of the cell, draped.
  const auto lines = grid_lines(latlon(49.61 * deg, 6.13 * deg), 1 * deg);
  ASSERT_FALSE(lines.empty());
  int meridians = 0, parallels = 0;
  for (const overlay_item& l : lines) {
    EXPECT_TRUE(l.draped);
    ASSERT_GE(l.positions.size(), 9u);  // an eighth of the spacing apart
    const bool meridian = l.positions.front().lon == l.positions.back().lon;
    (meridian ? meridians : parallels)++;
    const double v = meridian ? l.positions.front().lon : l.positions.front().lat;
    EXPECT_NEAR(std::remainder(v / deg, 1.0), 0, 1e-9) << "on whole degrees";
  }
  EXPECT_EQ(meridians, 14);
  EXPECT_EQ(parallels, 14);
  // Ten degrees: the whole globe, no line at the poles, 180 degrees once.
  const auto globe = grid_lines(latlon(0, 0), 10 * deg);
  EXPECT_EQ(globe.size(), 36u + 17u);
  for (const overlay_item& l : globe) {
    for (const latlonalt& p : l.positions) EXPECT_LE(std::fabs(p.lat), 90 * deg + 1e-12);
    for (size_t i = 1; i < l.positions.size(); ++i)
      EXPECT_LE(std::hypot(l.positions[i].lat - l.positions[i - 1].lat, l.positions[i].lon - l.positions[i - 1].lon),
                2 * deg + 1e-9);
  }
}

TEST(ViewDecorations, NorthOnTheScreen) {
  struct row {
    double dx, dy, degrees;  // window offset of the point north of the target
  } rows[] = {{0, -10, 0}, {10, 0, 90}, {0, 10, 180}, {-10, 0, -90}, {5, -5, 45}};
  for (const auto& r : rows) EXPECT_NEAR(north_on_screen(100, 100, 100 + r.dx, 100 + r.dy), r.degrees * deg, 1e-12);
}

}  // namespace

}  // namespace view_decorations_test
