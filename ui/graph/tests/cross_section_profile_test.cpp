/*
 * Checks how a map line becomes a terrain profile and how the graph axes are set up for it. The
 * distance checks use lines along the equator, where ellipsoid distance is simply the equatorial
 * radius times the longitude in radians, so expected values can be worked out by hand. A fake
 * terrain source returns heights proportional to longitude and records the settings that sampling
 * pushes into it. Two lengths run through the tests: sample steps are counted on a sphere
 * (arc_length), while reported distances are scaled to the ellipsoid (geodetic_length). Pitches
 * are passed as table indexes, where 5 is a 100 m step and 7 is 25 m.
 */
#include "ui/graph/cross_section_profile.h"

#include "ui/graph/graph_container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cross_section_profile_test {

namespace {

using Kelo::cross_section_profile;
using Kelo::latlon;
using Kelo::latlon_line_t;

// Metres of ellipsoid distance per radian of longitude on the equator, so a length in metres
// divided by this is a longitude.
constexpr double kGrs80A = 6378137.0;

// Terrain along the equator that rises 1 m in 100 m of ellipsoid distance
// east of longitude 0; remembers the level and category it was switched to.
struct sloped_dem : Kelo::IKeloDemMgr {
  // Both start at values the test does not expect (13 and 1), so a sampling run that never calls
  // set_dem_info fails the check.
  int level = -1;
  Kelo::category_id category = 99;
  double get_elevation(const latlon& p) override { return 0.01 * kGrs80A * p.lon; }
  double get_elevation_raw(const latlon& p) override { return get_elevation(p); }
  bool contains(const latlon&) override { return true; }
  latlon calc_origin(const Kelo::latlon_range&) override { return {}; }
  void set_dem_info(int l, Kelo::category_id c) override {
    level = l;
    category = c;
  }
  double get_precision() override { return -1; }
};

// Vertices are latitude then longitude, both in radians.
latlon_line_t equator_line(double metres) {
  latlon_line_t line;
  line.push_back({0, 0});
  line.push_back({0, metres / kGrs80A});
  return line;
}

TEST(CrossSectionProfile, SlopedTerrainGivesExactProfile) {
  const cross_section_profile profile(equator_line(100003.0));
  EXPECT_NEAR(profile.geodetic_length(), 100003.0, 1e-3);
  // The sphere length differs from the geodetic one, so the number of 25 m steps has to be
  // computed from this value and not from 100003.
  const double C = profile.arc_length();
  sloped_dem dem;
  const auto samples = profile.sample(dem, 7);
  EXPECT_EQ(dem.level, 13);
  EXPECT_EQ(dem.category, 1u);
  // Every 25 m of the sphere line while below its length, then the end.
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(std::ceil(C / 25)) + 1);
  // Below zero, so that the first sample, at distance 0, passes the strictly increasing check.
  double previous = -1;
  for (const auto& s : samples) {
    EXPECT_NEAR(s.elevation, 0.01 * s.distance, 0.01) << s.distance;
    EXPECT_GT(s.distance, previous);
    EXPECT_NEAR(s.position.lat, 0, 1e-12);
    previous = s.distance;
  }
  EXPECT_DOUBLE_EQ(samples.back().distance, profile.geodetic_length());
  EXPECT_NEAR(samples.back().elevation, 1000.03, 1e-6);
}

TEST(CrossSectionProfile, CancelKeepsSamplesAndEndPoint) {
  const cross_section_profile profile(equator_line(10000));
  sloped_dem dem;
  std::size_t calls = 0;
  // The callback gets the number of samples taken so far and stops the run by returning false. It
  // stops at 4, and the end point is still added, which makes 5.
  const auto samples = profile.sample(dem, 5, [&](std::size_t taken) {
    EXPECT_EQ(taken, ++calls);
    return taken < 4;
  });
  ASSERT_EQ(samples.size(), 5u);
  // The fourth sample lies 3 * 100 m along the sphere, and its reported distance is that 300
  // scaled by geodetic over sphere length.
  EXPECT_DOUBLE_EQ(samples[3].distance, 300 * profile.geodetic_length() / profile.arc_length());
  EXPECT_DOUBLE_EQ(samples.back().distance, profile.geodetic_length());
}

// A line along the equator whose sphere length is the given one.
latlon_line_t sphere_line(double metres) {
  const double R = Kelo::cross_section_sphere().radius;
  latlon_line_t line;
  line.push_back({0, 0});
  if (metres <= 200000) {
    // A chord of length d spans the angle 2 * asin(d / 2R), so the straight distance between the
    // two vertices is exactly the requested one.
    line.push_back({0, 2 * std::asin(metres / (2 * R))});  // one chord
  } else {
    // Two-radian legs around and around the equator, the last one shorter.
    double done = 0, lon = 0;
    while (done < metres) {
      // Legs stay below half a turn (pi), so the short way between two vertices is always the
      // eastward one.
      const double leg = std::min(2.0, (metres - done) / R);
      lon += leg;
      done += leg * R;
      line.push_back({0, std::remainder(lon, 2 * std::numbers::pi)});
    }
  }
  return line;
}

// Samples where the provider has no data are marked so.
TEST(CrossSectionProfile, SamplesWithoutGroundAreMarked) {
  // Only the raw query reports missing data; get_elevation keeps its slope everywhere. The ground
  // mark must therefore come from get_elevation_raw.
  struct half_dem : sloped_dem {
    double get_elevation_raw(const latlon& p) override {
      return kGrs80A * p.lon < 1500 ? Kelo::dem_no_data : get_elevation(p);
    }
  } dem;
  const cross_section_profile profile(equator_line(3000));
  const auto samples = profile.sample(dem, 5);
  ASSERT_GT(samples.size(), 20u);
  for (const auto& s : samples) EXPECT_EQ(s.ground, s.distance >= 1500 + 1e-6) << s.distance;
}

TEST(CrossSectionProfile, PitchChoiceAndSampleLimit) {
  struct row {
    double metres, precision;
    int current, index, allowed;
  } rows[] = {
      {100000.001, -1, 6, 6, 7},  // 100000 / 10 is not under the limit: 25 m is the finest
      {100000.001, 30, 2, 6, 7},  // a 30 m model starts at 50 m
      {1000, -1, 10, 10, 10},
      {600000, -1, 6, 5, 5},  // the current choice drops to what the limit allows
      {100000, 0.5, 6, 10, 10},
      {60000000, -1, 3, 0, 0},  // no pitch keeps it under the limit
  };
  for (const row& r : rows) {
    const cross_section_profile profile(sphere_line(r.metres));
    const auto choice = profile.choose_pitch(r.precision, r.current);
    EXPECT_EQ(choice.index, r.index) << r.metres << " " << r.precision;
    EXPECT_EQ(choice.allowed, r.allowed) << r.metres << " " << r.precision;
    const double pitch = Kelo::cross_section_pitches()[choice.allowed].metres;
    if (choice.allowed == profile.limit_pitch_index()) {
      EXPECT_LT(profile.arc_length() / pitch, Kelo::cross_section_sample_limit);
    }
  }
}

TEST(CrossSectionProfile, DegenerateLinesAndClicks) {
  sloped_dem dem;
  latlon_line_t one;
  one.push_back({0.1, 0.2});
  const cross_section_profile single(one);
  EXPECT_TRUE(single.arc_points().empty());
  EXPECT_TRUE(single.sample(dem, 6).empty());
  EXPECT_EQ(single.marker_at(5, 1).x, 0);

  latlon_line_t same;
  same.push_back({0.1, 0.2});
  same.push_back({0.1, 0.2});
  const cross_section_profile zero(same);
  const auto samples = zero.sample(dem, 10);
  // Two equal vertices still form a line of length zero, which gives one sample, whereas a single
  // vertex gives none.
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].distance, 0);
  EXPECT_EQ(zero.marker_at(3, 1).x, 0);

  const cross_section_profile line(equator_line(20000));
  // Axis units per metre. marker_at takes its position in axis units, so 5 means 5000 m here, and
  // positions outside 0 to 20 are clamped to the ends.
  const double km = 0.001;
  EXPECT_EQ(line.marker_at(-4, km).x, 0);
  EXPECT_EQ(line.marker_at(-4, km).position.lon, 0);
  const auto end = line.marker_at(35, km);
  EXPECT_NEAR(end.x, 20, 1e-6);
  EXPECT_NEAR(end.position.lon, 20000 / kGrs80A, 1e-12);
  const auto mid = line.marker_at(5, km);
  EXPECT_NEAR(mid.x, 5, 1e-9);
  EXPECT_NEAR(mid.position.lon * kGrs80A, 5000, 0.01);
}

TEST(CrossSectionProfile, ShortSegmentsKeepTheirVertices) {
  latlon_line_t line;
  for (int i = 0; i < 3; ++i) line.push_back({0.5, 0.5 + i * 1e-6});  // about 4 m apart
  const cross_section_profile profile(line);
  // Each of the two segments contributes both its ends, so the shared middle vertex appears twice
  // with the same x.
  ASSERT_EQ(profile.arc_points().size(), 4u);
  EXPECT_EQ(profile.arc_points()[1].x, profile.arc_points()[2].x);
}

TEST(CrossSectionProfile, AxisRangesAndUnits) {
  struct row {
    double min, max;
    bool full;
  } rows[] = {{10, 110, false}, {10, 110, true}, {-50, -5, false}, {-20, 300, false}, {7, 7, false}};
  for (const row& r : rows) {
    const auto range = Kelo::elevation_axis_range(r.min, r.max, r.full);
    EXPECT_LE(range.min, r.min - 1) << r.min << " " << r.max;
    EXPECT_GE(range.max, r.max + 1) << r.min << " " << r.max;
    EXPECT_GT(range.pitch, 0);
    // Unless the full range is asked for, an axis with only non-negative heights starts at 0, and
    // one with only negative heights ends at 0.
    if (!r.full && r.min >= 0) { EXPECT_EQ(range.min, 0); }
    if (!r.full && r.max < 0) { EXPECT_EQ(range.max, 0); }
  }
  EXPECT_EQ(Kelo::distance_unit_for_step(1000).factor, 0.001);
  EXPECT_EQ(std::u16string(Kelo::distance_unit_for_step(500).unit), u"m");
}

TEST(CrossSectionProfile, AxesOnTheGraph) {
  Kelo::graph_data_container box;
  Kelo::gobject_axis x = box.create_x_axis(), y = box.create_y_axis();
  struct row {
    double D;
    int mode;
    const char16_t* unit;
    double factor;
  } rows[] = {{100003, 0, u"km", 0.001}, {100003, 1, u"km", 0.001}, {800, 0, u"m", 1}, {0, 0, u"m", 1}};
  for (const row& r : rows) {
    // A leftover origin, so that the later check for 0 proves the setup resets it.
    x.set_origin(5);
    EXPECT_EQ(Kelo::setup_distance_axis(x, r.D, r.mode, 400, u"Distance"), r.factor) << r.D;
    EXPECT_EQ(x.impl()->m_unit, r.unit);
    EXPECT_EQ(x.get_origin(), 0);
    EXPECT_EQ(x.get_range_mode(), r.mode == 1 ? Kelo::gobject_axis::range_fixed_scale
                                              : Kelo::gobject_axis::range_follow_plot);
    double range = 0, pitch = 0;
    x.get_range(range, pitch);
    if (r.mode == 0) {
      EXPECT_GE(range, r.D * r.factor) << r.D;
      EXPECT_GT(pitch, 0);
    } else {
      EXPECT_EQ(x.impl()->m_scroll_max, r.D * r.factor);
      EXPECT_EQ(x.impl()->m_scale_pixels, 400);
    }
  }
  Kelo::gobject_graph terrain = box.create_graph(x, y);
  terrain.push_back({0, 120});
  terrain.push_back({1, 480});
  Kelo::fit_elevation_axis(y, terrain, false);
  double range = 0, pitch = 0;
  y.get_range(range, pitch);
  EXPECT_EQ(y.get_origin(), 0);
  // The terrain spans 480 - 120 = 360, and 18 is 5% of that; one more unit gives the least
  // headroom, 499.
  EXPECT_GE(range, 480 + 18 + 1);
}

}  // namespace

}  // namespace cross_section_profile_test
