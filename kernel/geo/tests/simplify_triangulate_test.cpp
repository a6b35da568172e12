#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/tests/polygon_oracle.h"

namespace simplify_triangulate_test {

namespace {

using namespace Kelo;

// Twice the signed area on the map; positive when counter-clockwise.
double map_ccw_area2(const latlon& a, const latlon& b, const latlon& c) {
  return (b.lon - a.lon) * (c.lat - a.lat) - (c.lon - a.lon) * (b.lat - a.lat);
}

double triangles_area(const latlon_line_t& v, const std::vector<triangle_index>& t, bool* all_ccw = nullptr) {
  double sum = 0.0;
  if (all_ccw) *all_ccw = true;
  for (const triangle_index& k : t) {
    const double a2 = map_ccw_area2(v[k.first], v[k.second], v[k.third]);
    if (all_ccw && a2 < 0.0) *all_ccw = false;
    sum += 0.5 * a2;
  }
  return sum;
}

TEST(Simplify, OpenLines) {
  latlon_line_t straight;
  for (int i = 0; i < 100; ++i) straight.emplace_back(1e-4 * i, 2e-4 * i);
  // Axis-parallel zigzag: a staircase of 1e-3 steps.
  const latlon_line_t stairs = {{0, 0}, {0, 1e-3}, {1e-3, 1e-3}, {1e-3, 2e-3}, {2e-3, 2e-3}};
  struct {
    const latlon_line_t& line;
    double tol, keep;
    std::size_t want;
    const char* edge;
  } cases[] = {
      {straight, 1e-9, -1, 2, "straight, not axis-parallel: the two ends"},
      {straight, -1, -1, 100, "negative tolerance keeps every point"},
      {stairs, 1.0, -1, 2, "huge tolerance: the two ends"},
      {stairs, 1.0, 0, 5, "keep_length 0 protects every axis-parallel edge"},
      {stairs, 1.0, 2e-3, 2, "edges not longer than keep_length are not protected"},
      {stairs, 1e-4, -1, 5, "tolerance below the steps keeps the corners"},
  };
  for (const auto& c : cases) {
    latlon_line_t out = {{9, 9}};
    c.line.simplify(out, c.tol, c.keep);
    EXPECT_EQ(out.size(), c.want) << c.edge;
    EXPECT_EQ(out.front(), c.line.front()) << c.edge;
    EXPECT_EQ(out.back(), c.line.back()) << c.edge;
  }
  latlon_line_t out;
  const latlon_line_t two = {{0, 0}, {1, 1}};
  two.simplify(out, 1.0, -1);
  EXPECT_EQ(out, two);
}

TEST(Simplify, ClosedSquareKeepsFarthestCorner) {
  const latlon_line_t square = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  latlon_line_t out;
  square.simplify_polygon(out, 0.8, -1);
  EXPECT_EQ(out, (latlon_line_t{{0, 0}, {1, 1}, {0, 0}})) << "corners within 0.8 of the chords drop";
  square.simplify_polygon(out, 0.5, -1);
  EXPECT_EQ(out, square) << "corners 0.707 from the chords stay";
}

TEST(Simplify, AltitudeReduction) {
  latlonalt_line_t flat, bump;
  for (int i = 0; i < 20; ++i) {
    const double wiggle = (i % 2) * 3e-6;
    flat.emplace_back(1e-3 * i, 1e-3 * i + wiggle, 10.0);
    bump.emplace_back(1e-3 * i, 1e-3 * i, i == 10 ? 500.0 : 0.0);
  }
  latlonalt_line_t a, b;
  flat.simplify(a, 1e-6, true, -1);
  flat.simplify(b, 1e-6, false, -1);
  EXPECT_EQ(a, b) << "constant altitude: as the plane reduction";
  // 500 m is 7.8e-5 rad of altitude: only the three-dimensional reduction sees it.
  bump.simplify(a, 5e-5, true, -1);
  bump.simplify(b, 5e-5, false, -1);
  // The spike and the feet either side of it: 0, 9, 10, 11, 19.
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[2].alt, 500.0);
  EXPECT_EQ(b.size(), 2u);
}

TEST(Triangulation, ConvexAndOrientation) {
  latlon_line_t convex;
  for (int k = 0; k < 12; ++k) convex.emplace_back(std::sin(k * M_PI / 6), std::cos(k * M_PI / 6));
  ASSERT_EQ(convex.orientation(), sign_negative);
  std::vector<triangle_index> t;
  EXPECT_TRUE(convex.triangulation(sign_negative, t));
  EXPECT_EQ(t.size(), 10u);
  EXPECT_NEAR(triangles_area(convex, t), convex.latlon_area(), 1e-14);
  EXPECT_FALSE(convex.triangulation(sign_positive, t)) << "wrong orientation argument";
  std::vector<triangle_index> untouched = {{7, 8, 9}};
  EXPECT_FALSE((latlon_line_t{{0, 0}, {1, 1}}.triangulation(sign_negative, untouched)));
  EXPECT_EQ(untouched.size(), 1u);
}

TEST(Triangulation, ReflexAndCollinearCorners) {
  // A square with a notch cut into its northern side.
  const latlon_line_t notched = {{0, 0}, {0, 3}, {3, 3}, {3, 2}, {1, 1.5}, {3, 1}, {3, 0}};
  ASSERT_EQ(notched.orientation(), sign_negative);
  std::vector<triangle_index> t;
  ASSERT_TRUE(notched.triangulation(sign_negative, t));
  bool all_ccw = false;
  EXPECT_NEAR(triangles_area(notched, t, &all_ccw), notched.latlon_area(), 1e-14) << "nothing covers the notch";
  EXPECT_TRUE(all_ccw);
  // Three consecutive collinear vertices give a flat triangle.
  const latlon_line_t flat = {{0, 0}, {0, 1}, {0, 2}, {1, 1}};
  ASSERT_TRUE(flat.triangulation(sign_negative, t));
  EXPECT_EQ(t.size(), 2u);
  bool has_flat = false;
  for (const triangle_index& k : t) has_flat |= map_ccw_area2(flat[k.first], flat[k.second], flat[k.third]) == 0.0;
  EXPECT_TRUE(has_flat);
}

TEST(Triangulation, StarRingsCoverTheirArea) {
  std::mt19937_64 rng(3);
  for (int r = 0; r < 20; ++r) {
    const latlon_line_t ring = geo_test::star_ring(rng, 6 + r * 13, {0.6, 2.3}, 1e-3, 5e-3, r % 2 == 0);
    std::vector<triangle_index> t;
    ASSERT_TRUE(ring.triangulation(ring.orientation(), t)) << r;
    EXPECT_EQ(t.size(), ring.size() - 2) << r;
    bool all_ccw = false;
    const double got = std::fabs(triangles_area(ring, t, &all_ccw));
    EXPECT_TRUE(geo_test::rel_near(got, ring.latlon_area(), 1e-12)) << r;
    EXPECT_TRUE(all_ccw || r % 2 == 1) << r;
  }
}

TEST(Triangulation, ClippedRingSplitsAlongTheBox) {
  // Two lobes joined along the southern box boundary: vertex 3 lies on the
  // boundary edge from vertex 0 to vertex 1.
  const latlon_range box(0, 0, 1, 1);
  const latlon_line_t lobes = {{0, 0}, {0, 1}, {0.5, 0.8}, {0, 0.6}, {0.5, 0.2}};
  std::vector<triangle_index> t = {{9, 9, 9}};
  lobes.triangulation(sign_negative, box, t);
  ASSERT_EQ(t.size(), 2u);
  std::set<std::set<std::size_t>> got;
  for (const triangle_index& k : t) got.insert({k.first, k.second, k.third});
  EXPECT_EQ(got, (std::set<std::set<std::size_t>>{{3, 4, 0}, {1, 2, 3}}));
  // Not on the box boundary: no split; plain ear clipping, whose failure
  // leaves nothing behind.
  std::vector<triangle_index> plain;
  const bool plain_ok = lobes.triangulation(sign_negative, plain);
  lobes.triangulation(sign_negative, latlon_range(-1, -1, 2, 2), t);
  EXPECT_EQ(t.size(), plain_ok ? plain.size() : 0u);
  // Fewer than three vertices leave the output untouched.
  t = {{9, 9, 9}};
  latlon_line_t{{0, 0}, {0, 1}}.triangulation(sign_negative, box, t);
  EXPECT_EQ(t.size(), 1u);
}

}  // namespace

}  // namespace simplify_triangulate_test
