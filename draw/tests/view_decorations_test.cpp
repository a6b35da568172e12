// What the view's decorations show, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/view_decorations.h"

namespace view_decorations_test {

namespace {

using namespace Kelo;
using namespace Kelo::draw;

// The tables below give angles in degrees; the functions under test take radians, so each angle is
// multiplied by this.
constexpr double deg = std::numbers::pi / 180;

// The expected lengths are 1, 2 or 5 times a power of ten: at 3.3 m a pixel, 160 pixels span 528
// m, so the bar is 500 m.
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
    // The tolerance scales with the length, so the rows without a bar must give exactly 0.
    EXPECT_NEAR(m, r.metres, r.metres * 1e-12) << r.metres_per_pixel;
    if (r.label) { EXPECT_EQ(scale_bar_label(m), r.label); }
  }
}

// Down to the one-second floor, the rows leave between 4 and 10 spacings across the span: 100 / 10
// = 10, 8 / 2 = 4.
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

TEST(ViewDecorations, GridLinesOverARangeOrOverTheWholeGlobe) {
  // Six degrees each side of Luxembourg at one degree: from the whole
  // degree at or beyond each side, draped.
  const auto lines = grid_lines(ground_range{43.61 * deg, 55.61 * deg, 0.13 * deg, 12.13 * deg}, 1 * deg);
  ASSERT_FALSE(lines.empty());
  int meridians = 0, parallels = 0;
  for (const overlay_item& l : lines) {
    EXPECT_TRUE(l.draped);
    // Nine points make eight steps, enough for one whole cell.
    ASSERT_GE(l.positions.size(), 9u);  // an eighth of the spacing apart
    const bool meridian = l.positions.front().lon == l.positions.back().lon;
    (meridian ? meridians : parallels)++;
    const double v = meridian ? l.positions.front().lon : l.positions.front().lat;
    // The remainder is the signed distance to the nearest whole degree, so 42.9999999999 passes as
    // well as 43.
    EXPECT_NEAR(std::remainder(v / deg, 1.0), 0, 1e-9) << "on whole degrees";
  }
  // Longitudes 0.13 to 12.13 widen to 0 to 13, and latitudes 43.61 to 55.61 to 43 to 56: 14 lines
  // each.
  EXPECT_EQ(meridians, 14);
  EXPECT_EQ(parallels, 14);
  // Ten degrees: the whole globe, no line at the poles, 180 degrees once.
  const auto globe = grid_lines(ground_range{}, 10 * deg);
  // 360 / 10 = 36 meridians, and parallels from -80 to 80 make 17.
  EXPECT_EQ(globe.size(), 36u + 17u);
  for (const overlay_item& l : globe) {
    for (const latlonalt& p : l.positions) EXPECT_LE(std::fabs(p.lat), 90 * deg + 1e-12);
    // The longitudes are compared without wrapping, so a line that jumped from 180 to -180 degrees
    // would fail here.
    for (size_t i = 1; i < l.positions.size(); ++i)
      EXPECT_LE(std::hypot(l.positions[i].lat - l.positions[i - 1].lat, l.positions[i].lon - l.positions[i - 1].lon),
                2 * deg + 1e-9);
  }
}

TEST(ViewDecorations, GridLinesCoverAllTheGroundInView) {
  // Every window point that shows ground lies in a cell of the lines: a
  // meridian and a parallel within one spacing on each side, and the lines
  // long enough to reach it.
  struct row {
    const char* what;
    double lat, lon, range, tilt, heading;  // degrees; metres from the target
    int width, height;
  } rows[] = {
      {"straight down over Luxembourg", 49.61, 6.13, 5000, 90, 0, 800, 600},
      {"a wide pane, beside the cross-section pane", 49.61, 6.13, 5000, 90, 0, 1600, 300},
      {"tilted over Luxembourg to the horizon", 49.61, 6.13, 4000, 12, 30, 800, 600},
      {"across 180 degrees, looking east", -16.5, 179.95, 30000, 45, -90, 800, 600},
      {"the whole globe, a pole in view", 35.68, 139.76, 3.8e7, 90, 0, 800, 600},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    gl_camera c;
    c.look_from(latlonalt(r.lat * deg, r.lon * deg, 0), r.tilt * deg, r.heading * deg, r.range);
    const gl_transform t = c.transform(0, 0, r.width, r.height, 0, 10000);
    vec3 o, d;
    double at = 0;
    t.ray(r.width / 2.0, r.height / 2.0, o, d);
    ASSERT_TRUE(intersect_ellipsoid(o, d, 0, at));
    // The ground width seen through a 60 degree angle at the target's distance, turned into
    // radians by the earth's equatorial radius: 5000 m away gives about 5774 m, or 0.052 degrees.
    const double span = 2 * at * std::tan(30 * deg) / 6378137.0;
    const grid_plan plan = plan_grid({t}, span, latlon(r.lat * deg, r.lon * deg));
    const double s = plan.spacing;
    const auto lines = grid_lines(plan.range, s);
    EXPECT_LE(lines.size(), size_t(grid_most_lines) + 4);
    std::vector<double> meridians, parallels;
    double south = 0, north = 0, west = 0, length = 0;
    for (const overlay_item& l : lines) {
      const latlonalt& a = l.positions.front();
      // Each line overwrites the extent kept from the one before, so the checks below hold the
      // last meridian's and last parallel's ends to stand for their whole set.
      if (a.lon == l.positions.back().lon) {
        meridians.push_back(a.lon);
        south = a.lat;
        north = l.positions.back().lat;
      } else {
        parallels.push_back(a.lat);
        west = a.lon;
        length = 0;
        // Steps are wrapped before they are summed, so a parallel crossing 180 degrees keeps its
        // true length: 179.9 to -179.9 adds 0.2, not -359.8.
        for (size_t i = 1; i < l.positions.size(); ++i)
          length += std::remainder(l.positions[i].lon - l.positions[i - 1].lon, 2 * std::numbers::pi);
      }
    }
    int seen = 0;
    for (int y = 0; y <= r.height; y += 10)
      for (int x = 0; x <= r.width; x += 10) {
        t.ray(x, y, o, d);
        if (!intersect_ellipsoid(o, d, 0, at)) continue;
        ++seen;
        const latlonalt p = world_to_geodetic(o + d * at);
        // Sign 1 looks for a line at or above the value, -1 for one at or below, at most one
        // spacing off. Wrapping lets a meridian at -180 bound a point at 179.95, only 0.05 away.
        const auto near = [s](const std::vector<double>& values, double v, double sign, bool wrap) {
          for (double m : values) {
            const double off = (wrap ? std::remainder(m - v, 2 * std::numbers::pi) : m - v) * sign;
            if (off >= -1e-12 && off <= s * (1 + 1e-9)) return true;
          }
          return false;
        };
        // No parallel is drawn at a pole, so a point within one spacing of it may have none on its
        // far side; the parallel checks are waived there, the meridian ones are not.
        const bool polar = std::fabs(p.lat) > 90 * deg - s;
        ASSERT_TRUE(near(meridians, p.lon, 1, true) && near(meridians, p.lon, -1, true)) << x << "," << y;
        ASSERT_TRUE(polar || (near(parallels, p.lat, 1, false) && near(parallels, p.lat, -1, false))) << x << "," << y;
        ASSERT_TRUE(p.lat >= south - 1e-12 && p.lat <= north + 1e-12) << x << "," << y;
        // Measured from the parallel's middle, so one comparison covers both ends. From 179 with
        // length 2, a point at -179.5 lies 0.5 past the middle, within the half length of 1.
        const double along = std::remainder(p.lon - west - length / 2, 2 * std::numbers::pi);
        ASSERT_TRUE(polar || std::fabs(along) <= length / 2 + 1e-12) << x << "," << y;
      }
    // Rays that miss the globe are skipped, so without this a view of nothing but sky would pass
    // unchecked.
    EXPECT_GT(seen, 0);
  }
}

// Window y grows downwards, so a point above the target has a negative dy and gives 0. Angles grow
// clockwise, and left is -90 rather than 270.
TEST(ViewDecorations, NorthOnTheScreen) {
  struct row {
    double dx, dy, degrees;  // window offset of the point north of the target
  } rows[] = {{0, -10, 0}, {10, 0, 90}, {0, 10, 180}, {-10, 0, -90}, {5, -5, 45}};
  for (const auto& r : rows) EXPECT_NEAR(north_on_screen(100, 100, 100 + r.dx, 100 + r.dy), r.degrees * deg, 1e-12);
}

}  // namespace

}  // namespace view_decorations_test
