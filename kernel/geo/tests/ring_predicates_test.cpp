#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/tests/polygon_oracle.h"

namespace ring_predicates_test {

namespace {

using namespace Kelo;

const latlon_line_t kSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

TEST(RingPredicates, OrientationAndConvexity) {
  struct {
    latlon_line_t ring;
    sign_type orientation, convex;
    const char* edge;
  } cases[] = {
      {{{0, 0}, {0, 1}, {1, 1}}, sign_negative, sign_positive, "counter-clockwise on the map"},
      {{{1, 1}, {0, 1}, {0, 0}}, sign_positive, sign_negative, "clockwise"},
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, sign_zero, sign_zero, "all on one line"},
      {{{0, 0}, {1, 1}}, sign_zero, sign_zero, "two vertices"},
      {{{0, 0}, {0, 2}, {1, 1}, {2, 2}, {2, 0}}, sign_negative, sign_zero, "notched, not convex"},
      {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 0}}, sign_negative, sign_positive, "a flat corner is skipped"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ring.orientation(), c.orientation) << c.edge;
    EXPECT_EQ(c.ring.is_convex(), c.convex) << c.edge;
  }
  latlon_line_t tri = {{0, 0}, {0, 1}, {1, 1}};
  tri.normalize_cw();
  EXPECT_EQ(tri, (latlon_line_t{{1, 1}, {0, 1}, {0, 0}}));
  EXPECT_EQ(tri.orientation(), sign_positive);
  tri.normalize_cw();
  EXPECT_EQ(tri.orientation(), sign_positive) << "already clockwise: untouched";
  tri.normalize_ccw();
  EXPECT_EQ(tri.orientation(), sign_negative);
}

TEST(RingPredicates, ContainsEdgeRules) {
  // South and west edges are inside, north and east ones outside.
  struct {
    latlon p;
    bool want;
    const char* edge;
  } cases[] = {
      {{0.5, 0.5}, true, "centre"},
      {{0.0, 0.5}, true, "southern edge"},
      {{1.0, 0.5}, false, "northern edge"},
      {{0.5, 0.0}, true, "western edge"},
      {{0.5, 1.0}, false, "eastern edge"},
      {{0.0, 0.0}, true, "south-west corner"},
      {{1.0, 1.0}, false, "north-east corner"},
      {{-0.5, 0.5}, false, "south of the square"},
      {{0.5, 1.5}, false, "east of the square"},
  };
  latlon_line_t reversed = kSquare;
  std::reverse(reversed.begin(), reversed.end());
  for (const auto& c : cases) {
    EXPECT_EQ(kSquare.contains(c.p), c.want) << c.edge;
    EXPECT_EQ(reversed.contains(c.p), c.want) << c.edge << " (other direction)";
  }
  EXPECT_FALSE((latlon_line_t{{0, 0}, {1, 1}}.contains({0.5, 0.5}))) << "two vertices";
  const latlonalt_line_t alt = {{0, 0, 5}, {0, 1, 5}, {1, 1, 5}, {1, 0, 5}};
  EXPECT_TRUE(alt.contains({0, 0.5}));
  EXPECT_FALSE(alt.contains({1, 0.5}));
  EXPECT_EQ(alt.orientation(), kSquare.orientation());
}

#ifdef KELO_HAVE_BOOST_GEOMETRY
TEST(RingPredicates, ContainsAgreesWithBoostGeometryAwayFromEdges) {
  namespace bg = geo_test::bg;
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-6e-3, 6e-3);
  for (int r = 0; r < 20; ++r) {
    const latlon_line_t ring = geo_test::star_ring(rng, 8 + r * 5, {0.6, 2.3}, 1e-3, 5e-3, r % 2 == 0);
    const geo_test::bg_polygon poly = geo_test::to_boost(ring);
    for (int i = 0; i < 200; ++i) {
      const latlon p(0.6 + u(rng), 2.3 + u(rng));
      const geo_test::bg_point bp(p.lat, p.lon);
      if (bg::distance(bp, poly.outer()) < 1e-12) continue;  // on an edge either answer is allowed
      EXPECT_EQ(ring.contains(p), bg::within(bp, poly)) << r << ' ' << i;
    }
  }
}
#endif

TEST(RingPredicates, SimpleAndDuplicated) {
  struct {
    latlon_line_t ring;
    bool simple, duplicated;
    const char* edge;
  } cases[] = {
      {{{0, 0}, {0, 1}, {1, 1}}, true, false, "triangle"},
      {{{0, 0}, {1, 1}, {2, 2}}, true, false, "flat triangle"},
      {{{0, 0}, {1, 1}, {0, 1}, {1, 0}}, false, false, "bow-tie"},
      {{{0, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}}, false, true, "repeated vertex"},
      {{{0, 0}, {0, 1}}, false, false, "two vertices"},
      {{{0, 0}, {0, 3}, {3, 3}, {3, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}}, true, false, "concave U"},
      {{{0, 0}, {0, 3}, {3, 3}, {3, 0}, {2, 0}, {2, 4}, {1, 4}, {1, 0}}, false, false, "open edges cross"},
      {{{0, 0}, {1, -1}, {1, 2}, {3, 1}}, false, false, "closing edge crosses"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ring.is_simple(), c.simple) << c.edge;
    EXPECT_EQ(c.ring.is_points_duplicated(), c.duplicated) << c.edge;
  }
}

TEST(RingPredicates, IntersectionModes) {
  const latlon_line_t sq = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  latlon out{9, 9};
  // From south to north through the square: crosses lat 0 and lat 2.
  ASSERT_TRUE(sq.intersection({-1, 1}, {3, 1}, out, sign_negative, true));
  EXPECT_EQ(out, latlon(0, 1)) << "nearest to the start";
  ASSERT_TRUE(sq.intersection({-1, 1}, {3, 1}, out, sign_positive, true));
  EXPECT_EQ(out, latlon(2, 1)) << "nearest to the end";
  ASSERT_TRUE(sq.intersection({-1, 1}, {3, 1}, out, sign_zero, true));
  EXPECT_EQ(out, latlon(0, 1)) << "first visited: segment 0 before segment 2";
  ASSERT_TRUE(sq.intersection({1, -1}, {1, 3}, out, sign_zero, true));
  EXPECT_EQ(out, latlon(1, 0)) << "the closing segment is visited first";
  out = {9, 9};
  EXPECT_FALSE(sq.intersection({1, -1}, {1, 3}, out, sign_zero, false) && out == latlon(1, 0));
  EXPECT_FALSE(sq.intersection({5, 5}, {6, 6}, out, sign_zero, true));
}

TEST(RingPredicates, CheckPolygonWhileDrawing) {
  // Drawn so far (0,0) -> (2,0) -> (2,2): A = (2,0), L = (2,2).
  const latlon_line_t drawn = {{0, 0}, {2, 0}, {2, 2}};
  struct {
    latlon p;
    double tol;
    bool want;
    const char* edge;
  } cases[] = {
      {{0, 2}, 0.1, true, "ordinary next vertex"},
      {{2, 3}, 0.1, true, "continues the last edge beyond L"},
      {{2, 1}, 0.1, false, "between A and L"},
      {{2, -1}, 0.1, false, "on the line behind A"},
      {{2, 2}, 0.1, true, "equal to L"},
      {{2, 0}, 0.1, false, "equal to A"},
      {{0, 0}, 0.1, false, "equal to the first vertex"},
      {{1, 0}, 0.1, false, "on an earlier edge"},
      {{1, 0.05}, 0.1, false, "closer than the tolerance to an earlier edge"},
      {{1, 0.05}, 0.01, true, "farther than the tolerance"},
      {{1, -1}, 0.1, false, "new edge crosses an earlier edge"},
  };
  for (const auto& c : cases) EXPECT_EQ(drawn.check_polygon(c.p, c.tol), c.want) << c.edge;
  EXPECT_TRUE((latlon_line_t{{0, 0}}.check_polygon({0, 0}, 1.0))) << "fewer than 2 vertices";
}

TEST(RingPredicates, CheckPolygonFull) {
  EXPECT_TRUE((latlon_line_t{{0, 0}, {0, 2}, {2, 3}, {2, 0}}.check_polygon_full(1e-6)));
  EXPECT_FALSE((latlon_line_t{{0, 0}, {1, 1}, {0, 1}, {1, 0}}.check_polygon_full(1e-6))) << "bow-tie";
  EXPECT_FALSE((latlon_line_t{{0, 0}, {0, 1}}.check_polygon())) << "no closing edge to judge";
  EXPECT_FALSE((latlon_line_t{{0, 0}, {1, -1}, {1, 2}, {3, 1}}.check_polygon()))
      << "closing edge crosses an edge";
}

}  // namespace

}  // namespace ring_predicates_test
