/*
 * Checks the conversions between latitude/longitude and vectors from the globe's centre, and the
 * heading and tilt of a view from a point on it. bl2g yields a unit vector with north on z; scaled
 * by a radius and passed to g2bl, it leads back to the starting point. The tests share no state.
 */
#include "kernel/geo/globe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace globe_test {

namespace {

using namespace Kelo;

TEST(Globe, VectorsAndPositions) {
  vector_3<double> v;
  bl2g({0.0, 0.0}, v);
  EXPECT_EQ(v.x, 1.0);
  EXPECT_EQ(v.y, 0.0);
  EXPECT_EQ(v.z, 0.0);
  bl2g({M_PI / 2, 1.234}, v);
  EXPECT_NEAR(v.x, 0.0, 1e-16);
  EXPECT_NEAR(v.y, 0.0, 1e-16);
  EXPECT_EQ(v.z, 1.0);

  latlonalt p;
  g2bl({6370000.0, 0.0, 0.0}, p);
  EXPECT_EQ(p, latlonalt(0.0, 0.0, 0.0));
  // The two inverses differ in altitude only: for a vector of length 6370000, g2bl reports 0 and
  // g2blx the whole length.
  g2blx({6370000.0, 0.0, 0.0}, p);
  EXPECT_EQ(p.alt, 6370000.0);

  // Round trip through a point above the sphere.
  const latlon at(0.6, 2.4);
  bl2g(at, v);
  const double r = kGlobeRadius + 1500.0;
  g2bl({v.x * r, v.y * r, v.z * r}, p);
  EXPECT_NEAR(p.lat, at.lat, 1e-15);
  EXPECT_NEAR(p.lon, at.lon, 1e-15);
  EXPECT_NEAR(p.alt, 1500.0, 1e-8);
}

TEST(Globe, HeadingAndTilt) {
  struct {
    latlon at;
    vector_3<double> view, up;
    double tilt, heading;
    const char* edge;
  } cases[] = {
      {{0, 0}, {-1, 0, 0}, {0, 0, 1}, M_PI / 2, 0.0, "straight down: heading from the up vector (north)"},
      {{M_PI / 2, 0}, {0, 0, -1}, {-1, 0, 0}, M_PI / 2, 0.0, "down at the north pole"},
      {{0, 0}, {0, 1, 0}, {1, 0, 0}, 0.0, 3 * M_PI / 2, "horizontal towards the east"},
      {{0, 0}, {0, -1, 0}, {1, 0, 0}, 0.0, M_PI / 2, "horizontal towards the west"},
      {{0, 0}, {0, 0, 1}, {1, 0, 0}, 0.0, 0.0, "horizontal towards the north"},
      {{0, 0}, {0, 0, -1}, {1, 0, 0}, 0.0, M_PI, "horizontal towards the south"},
      {{0, 0}, {-1, 0, 1}, {1, 0, 0}, M_PI / 4, 0.0, "looking down towards the north"},
      {{0, 0}, {1, 1, 0}, {1, 0, 0}, -M_PI / 4, 3 * M_PI / 2, "looking up towards the east"},
      {{0, M_PI / 2}, {0, 0, -1}, {0, 1, 0}, 0.0, M_PI, "south at longitude 90"},
  };
  for (const auto& c : cases) {
    angle_2<double> tilt{}, heading{};
    // Tilt is positive when looking down, and heading grows anticlockwise from north, so west is
    // pi/2 and east 3pi/2. At (0, 0) the view {-1, 0, 1} points equally inward and north: tilt
    // pi/4, heading 0.
    calc_heading_tilt(c.at, c.view, c.up, tilt, heading);
    EXPECT_NEAR(tilt.value, c.tilt, 1e-12) << c.edge;
    // 0 and 2pi are the same heading.
    const double h = std::fmod(heading.value + 1e-9, 2 * M_PI) - 1e-9;
    EXPECT_NEAR(h, c.heading, 1e-9) << c.edge;
  }
}

}  // namespace

}  // namespace globe_test
