#include "kernel/geo/polygon_combiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

#include "kernel/geo/tests/polygon_oracle.h"

namespace polygon_combiner_test {

namespace {

using namespace Kelo;

// Counter-clockwise on the map (east right, north up).
latlon_line_t square(double lat, double lon, double size) {
  return {{lat, lon}, {lat, lon + size}, {lat + size, lon + size}, {lat + size, lon}};
}

std::size_t count_of(const latlon_line_t& ring, const latlon& p) {
  return static_cast<std::size_t>(std::count(ring.begin(), ring.end(), p));
}

TEST(PolygonCombiner, SharedEdgesCancel) {
  struct {
    std::vector<latlon_line_t> polygons;
    std::size_t rings, points;
    double area;
    const char* edge;
  } cases[] = {
      {{square(0, 0, 1), square(0, 1, 1)}, 1, 6, 2.0, "a whole shared edge; its ends stay"},
      {{square(0, 0, 2), square(2, 0, 1)}, 1, 7, 5.0, "part of an edge shared"},
      {{square(0, 0, 1), square(0, 1, 1), square(1, 0, 1), square(1, 1, 1)}, 1, 8, 4.0, "a 2 x 2 block"},
      {{square(0, 0, 1), square(5, 5, 1)}, 2, 8, 2.0, "apart: two rings"},
      {{square(0, 0, 2), {{0, 2}, {0.5, 3}, {1, 2}}}, 1, 6, 4.5, "triangle on part of an edge, sharing a corner"},
  };
  for (const auto& c : cases) {
    latlon_polygon_combiner combiner;
    for (const latlon_line_t& p : c.polygons) combiner.add(p);
    std::list<latlon_line_t> out = {square(9, 9, 9)};
    ASSERT_TRUE(combiner.get_result(out)) << c.edge;
    EXPECT_EQ(out.size(), c.rings) << c.edge;
    std::size_t points = 0;
    double area = 0.0;
    for (const latlon_line_t& r : out) {
      points += r.size();
      area += r.latlon_area();
    }
    EXPECT_EQ(points, c.points) << c.edge;
    EXPECT_NEAR(area, c.area, 1e-12) << c.edge;
  }
}

TEST(PolygonCombiner, CornerTouchTracedAsOneRing) {
  latlon_polygon_combiner combiner;
  combiner.add(square(0, 0, 1));
  combiner.add(square(1, 1, 1));
  std::list<latlon_line_t> out;
  ASSERT_TRUE(combiner.get_result(out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front().size(), 8u);
  EXPECT_EQ(count_of(out.front(), {1, 1}), 2u) << "the common corner is passed twice";
}

TEST(PolygonCombiner, ThinningAndSingleRing) {
  latlon_polygon_combiner combiner;
  // (0, 0.5) lies on the line between its neighbours and goes.
  combiner.add({{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 0.5}});
  std::list<latlon_line_t> out;
  ASSERT_TRUE(combiner.get_result(out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front(), square(0, 0, 1)) << "starts at its smallest point";

  latlon_polygon_combiner flat;
  flat.add({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(flat.edge_count(), 0u);
  EXPECT_FALSE(flat.get_result(out));
  EXPECT_TRUE(out.empty());
}

TEST(PolygonCombiner, ToleranceJoinsNearPoints) {
  latlon_polygon_combiner combiner(1e-10);
  combiner.add(square(0, 0, 1));
  latlon_line_t right = square(0, 1, 1);
  right[0] = {1e-11, 1 + 1e-11};
  right[3] = {1 - 1e-11, 1 - 1e-11};
  combiner.add(right);
  std::list<latlon_line_t> out;
  ASSERT_TRUE(combiner.get_result(out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.front().size(), 6u);
}

TEST(PolygonCombiner, TrianglesOfARingUniteIntoTheRing) {
  // The triangles of a ring meet exactly along shared edges: their union is
  // the ring again, with the same vertices and area.
  std::mt19937_64 rng(23);
  for (int r = 0; r < 10; ++r) {
    const latlon_line_t ring = geo_test::star_ring(rng, 6 + r * 9, {0.6, 2.3}, 1e-3, 5e-3);
    std::vector<triangle_index> tris;
    ASSERT_TRUE(ring.triangulation(sign_negative, tris));
    latlon_polygon_combiner combiner;
    for (const triangle_index& t : tris) combiner.add({ring[t.first], ring[t.second], ring[t.third]});
    std::list<latlon_line_t> out;
    ASSERT_TRUE(combiner.get_result(out)) << r;
    ASSERT_EQ(out.size(), 1u) << r;
    EXPECT_EQ(out.front().size(), ring.size()) << r;
    EXPECT_TRUE(geo_test::rel_near(out.front().latlon_area(), ring.latlon_area(), 1e-12)) << r;
  }
}

}  // namespace

}  // namespace polygon_combiner_test
