// Filled polygons without GL: cut into triangles with their holes, and
// split so draped fills follow the ground.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/gl_fill.h"

namespace gl_fill_test {

namespace {

using namespace Kelo;
using ring = std::vector<latlonalt>;

// Adds up triangle sizes in the plane of lon and lat. The absolute value makes winding irrelevant
// and lets overlapping triangles inflate the sum instead of cancelling, so an overlap shows up as
// a wrong area.
double area(const std::vector<latlonalt>& triangles) {
  double sum = 0;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const latlonalt &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
    sum += std::fabs((b.lon - a.lon) * (c.lat - a.lat) - (c.lon - a.lon) * (b.lat - a.lat)) / 2;
  }
  return sum;
}

// Corners run counterclockwise from the south-west, so 1 and 2 are the eastern pair, which the
// slope test raises.
ring square(double x0, double y0, double size, double alt = 0) {
  return {latlonalt(y0, x0, alt), latlonalt(y0, x0 + size, alt), latlonalt(y0 + size, x0 + size, alt),
          latlonalt(y0 + size, x0, alt)};
}

TEST(PolygonFill, TrianglesCoverThePolygonLessItsHoles) {
  struct row {
    const char* what;
    ring outer;
    std::vector<ring> holes;
    double expected;
  };
  // Nested holes alternate: 1 - 0.36 + 0.04 = 0.68. The L is 2 x 1 plus 1 x 1. A NaN vertex let
  // through would turn the area into NaN and fail the near check.
  const row rows[] = {
      {"square", square(0, 0, 1), {}, 1.0},
      {"square with a hole", square(0, 0, 1), {square(0.25, 0.25, 0.5)}, 0.75},
      {"hole in a hole filled again", square(0, 0, 1), {square(0.2, 0.2, 0.6), square(0.4, 0.4, 0.2)}, 0.68},
      {"concave L", {latlonalt(0, 0, 0), latlonalt(0, 2, 0), latlonalt(1, 2, 0), latlonalt(1, 1, 0),
                     latlonalt(2, 1, 0), latlonalt(2, 0, 0)}, {}, 3.0},
      {"clockwise square", {latlonalt(0, 0, 0), latlonalt(1, 0, 0), latlonalt(1, 1, 0), latlonalt(0, 1, 0)}, {}, 1.0},
      {"two points", {latlonalt(0, 0, 0), latlonalt(1, 1, 0)}, {}, 0.0},
      {"a point not a number", {latlonalt(0, 0, 0), latlonalt(NAN, 1, 0), latlonalt(1, 1, 0)}, {}, 0.0},
  };
  for (const row& r : rows) {
    const auto t = draw::triangulate_polygon(r.outer, r.holes);
    EXPECT_EQ(t.size() % 3, 0u) << r.what;
    EXPECT_NEAR(area(t), r.expected, 1e-9) << r.what;
  }
}

TEST(PolygonFill, AltitudesFollowTheRingsAndSplitsKeepTheArea) {
  ring slope = square(0, 0, 1);
  slope[1].alt = slope[2].alt = 100;  // rises eastwards
  const auto t = draw::triangulate_polygon(slope, {});
  const auto fine = draw::subdivide_triangles(t, 0.1);
  EXPECT_NEAR(area(fine), 1.0, 1e-9);
  EXPECT_GE(fine.size(), 3u * 2 * 64);
  // Altitude is linear in longitude, so a vertex that a split puts at lon 0.25 has to come out at
  // 25.
  for (const latlonalt& p : fine) EXPECT_NEAR(p.alt, 100 * p.lon, 1e-6);
  for (size_t i = 0; i < fine.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      // The modulo closes the triangle with its third edge. An edge is measured by the larger of
      // its lat and lon spans, so a 0.1 by 0.1 diagonal passes.
      const latlonalt &a = fine[i + size_t(k)], &b = fine[i + size_t((k + 1) % 3)];
      EXPECT_LE(std::max(std::fabs(a.lat - b.lat), std::fabs(a.lon - b.lon)), 0.1 + 1e-12);
    }
  // The cap holds: no endless splitting of a large polygon.
  EXPECT_LE(draw::subdivide_triangles(t, 1e-9, 5000).size() / 3, 5000u);
  // A limit of 0 turns splitting off.
  EXPECT_EQ(draw::subdivide_triangles(t, 0).size(), t.size());
}

}  // namespace

}  // namespace gl_fill_test
