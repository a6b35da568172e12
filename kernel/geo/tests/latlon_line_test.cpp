/*
 * Exercises polylines and rings of latitude/longitude vertices: segment geometry first, then
 * positions on a line, and the measuring, cutting and densifying built on them. A position is a
 * segment index plus a fraction of that segment, and the same vertices serve as an open line or,
 * with a closed flag, as a ring whose last vertex joins the first. Most lengths are plane
 * distances in coordinate units; some tests use a spheroid or a transverse Mercator plane instead.
 * Tables hold the edge cases, each with a text that is printed on failure.
 */
#include "kernel/geo/latlon_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "kernel/geo/plane_segment.h"
#include "kernel/geo/spheroid.h"
#include "kernel/geo/tests/polygon_oracle.h"
#include "kernel/geo/transverse_mercator.h"

namespace latlon_line_test {

namespace {

using namespace Kelo;

// A unit ring without a repeated first vertex; the closing edge from (1, 0) back to (0, 0) is
// implied.
const latlon_line_t kSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Counting only the first end of either segment means that a crossing at a vertex shared by two
// consecutive segments is reported once, by the segment that starts there. Collinear overlap is no
// intersection.
TEST(PlaneSegment, IntersectionCountsFirstEndsOnly) {
  struct {
    latlon p0, p1, q0, q1;
    bool want;
    const char* edge;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true, "proper crossing"},
      {{0, 0}, {2, 2}, {1, 1}, {2, 0}, true, "at Q0"},
      {{1, 1}, {2, 2}, {0, 2}, {2, 0}, true, "at P0"},
      {{0, 0}, {1, 1}, {0, 2}, {1, 1}, false, "at Q1"},
      {{0, 0}, {1, 1}, {2, 0}, {0, 2}, false, "at P1 (the second end)"},
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, false, "collinear overlap"},
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, "parallel"},
  };
  for (const auto& c : cases) {
    latlon x{-9, -9};
    EXPECT_EQ(segment_intersection(c.p0, c.p1, c.q0, c.q1, x), c.want) << c.edge;
    // The expected hits were laid out to fall on (1, 1), so one comparison serves them all; x is
    // not looked at when there is no hit.
    if (c.want) { EXPECT_NEAR(x.distance({1, 1}), 0.0, 1e-15) << c.edge; }
  }
}

TEST(PlaneSegment, DistanceAndNearestPoint) {
  struct {
    latlon q;
    double want;
    latlon foot;
    const char* edge;
  } cases[] = {
      {{1, 0.5}, 1.0, {0, 0.5}, "foot within the segment"},
      {{0, -2}, 2.0, {0, 0}, "beyond the first end"},
      {{3, 4}, std::sqrt(9.0 + 9.0), {0, 1}, "beyond the second end"},
  };
  for (const auto& c : cases) {
    latlon f;
    // Both functions must return the same distance. For the point (3, 4) the foot is held at the
    // end (0, 1), which leaves 3 along either axis and so sqrt(18).
    EXPECT_NEAR(segment_distance({0, 0}, {0, 1}, c.q), c.want, 1e-15) << c.edge;
    EXPECT_NEAR(segment_nearest_point({0, 0}, {0, 1}, c.q, f), c.want, 1e-15) << c.edge;
    EXPECT_NEAR(f.distance(c.foot), 0.0, 1e-15) << c.edge;
  }
}

TEST(LatlonLine, AccessAndPositions) {
  const latlon_line_t tri = {{0, 0}, {0, 2}, {2, 2}};
  // The index wraps round: 3 on three vertices is vertex 0. The same wrap gives position (2, 0.5)
  // its segment from (2, 2) back to (0, 0).
  EXPECT_EQ(tri.at(3), tri[0]);
  const latlon mid = tri[latlon_position(2, 0.5)];  // the closing segment
  EXPECT_EQ(mid, latlon(1, 1));
  EXPECT_EQ(latlon_line_t().end_pos(), latlon_position(0, 0.0));
  EXPECT_EQ(tri.end_pos(), latlon_position(2, 1.0));
  EXPECT_EQ(latlon_line_t().get_bounds(), latlon_range(0, 0, 0, 0));
  EXPECT_EQ(tri.get_bounds(), latlon_range(0, 0, 2, 2));
}

TEST(LatlonLine, SubLine) {
  const latlon_line_t v = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  struct {
    latlon_position from, to;
    bool closed, ok;
    latlon_line_t want;
    const char* edge;
  } cases[] = {
      {{0, 0.5}, {2, 0.5}, false, true, {{0, 0.5}, {0, 1}, {0, 2}, {0, 2.5}}, "forward"},
      {{2, 0.5}, {0, 0.5}, false, true, {{0, 2.5}, {0, 2}, {0, 1}, {0, 0.5}}, "backward"},
      {{1, 0.75}, {1, 0.25}, false, true, {{0, 1.75}, {0, 1.25}}, "same segment, reversed"},
      {{3, 0.0}, {0, 0.0}, false, false, {}, "open line: last index out of range"},
      {{3, 0.5}, {0, 0.5}, true, true, {{0, 1.5}, {0, 0}, {0, 0.5}}, "ring over the closing segment"},
      {{1, 0.5}, {1, 0.25}, true, true, {{0, 1.5}, {0, 2}, {0, 3}, {0, 0}, {0, 1}, {0, 1.25}}, "ring all round"},
      {{4, 0.0}, {0, 0.0}, true, false, {}, "ring: index n"},
  };
  for (const auto& c : cases) {
    // Starts with a vertex in it, so that the failing cases also prove that init empties the line.
    latlon_line_t sub = {{9, 9}};
    // On an open line, a start behind the end walks backward; on a ring the walk goes forward and
    // wraps. From (3, 0.5) to (0, 0.5) it starts halfway between (0, 3) and (0, 0), at 1.5, then
    // passes vertex 0 and ends at 0.5.
    EXPECT_EQ(sub.init(v, c.from, c.to, c.closed), c.ok) << c.edge;
    EXPECT_EQ(sub, c.want) << c.edge;
  }
  latlon_line_t self = v;  // a line may take a part of itself
  ASSERT_TRUE(self.init(self, {0, 0.5}, {1, 0.5}, false));
  EXPECT_EQ(self, (latlon_line_t{{0, 0.5}, {0, 1}, {0, 1.5}}));
}

TEST(LatlonLine, LengthAndArea) {
  EXPECT_EQ((latlon_line_t{{1, 1}}.length()), 0.0);
  // An open length: 3e-3 + 4e-3, without the 5e-3 that would close the triangle.
  EXPECT_NEAR((latlon_line_t{{0, 0}, {0, 3e-3}, {4e-3, 3e-3}}.length()), 7e-3, 1e-18);
  latlon_line_t sq = kSquare;
  EXPECT_EQ(sq.latlon_area(), 1.0);
  std::reverse(sq.begin(), sq.end());
  // The area has no sign, so reversing the ring leaves it at 1. The repeated vertex below adds an
  // edge of zero length and changes nothing either.
  EXPECT_EQ(sq.latlon_area(), 1.0);
  sq.push_back(sq.front());  // first vertex repeated
  EXPECT_EQ(sq.latlon_area(), 1.0);
}

#ifdef KELO_HAVE_BOOST_GEOMETRY
TEST(LatlonLine, AreaAgreesWithBoostGeometry) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 50; ++i) {
    const latlon_line_t ring = geo_test::star_ring(rng, 5 + i * 7, {0.6, 2.3}, 1e-3, 5e-3, i % 2 == 0);
    // Boost's area carries the sign of the ring's direction, which latlon_area does not, hence the
    // fabs.
    const double want = std::fabs(geo_test::bg::area(geo_test::to_boost(ring)));
    EXPECT_TRUE(geo_test::rel_near(ring.latlon_area(), want, 1e-12)) << i;
  }
}
#endif

TEST(LatlonLine, NearestPointPrefersEarlierSegment) {
  const latlon_line_t open = {{0, 0}, {0, 2}, {2, 2}};
  latlon_position pos;
  latlon nearest;
  // Equidistant from segment 0 and segment 1.
  EXPECT_NEAR(open.distance({1, 1}, pos, nearest, false), 1.0, 1e-15);
  EXPECT_EQ(pos.index, 0u);
  EXPECT_EQ(nearest, latlon(0, 1));
  // On the ring the closing segment (index 2) is examined first and wins a tie.
  const latlon_line_t sq = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
  EXPECT_NEAR(sq.distance({1, 0.5}, pos, nearest, true), 0.5, 1e-15);
  // In a ring of four vertices the closing segment is index 3, here the one along longitude 0. For
  // (0.5, 0.5) below, segment 0 is equally near, and the closing segment still wins.
  EXPECT_EQ(pos.index, 3u);
  EXPECT_NEAR(sq.distance({0.5, 0.5}, pos, true), 0.5, 1e-15);
  EXPECT_EQ(pos.index, 3u);
  // A single vertex has no segment: the distance is -1 and the index npos, so callers must test
  // for a negative result before using the position.
  EXPECT_EQ((latlon_line_t{{1, 1}}.distance({0, 0}, pos, true)), -1.0);
  EXPECT_EQ(pos.index, latlon_position::npos);
}

TEST(LatlonLine, LengthBetweenPositions) {
  const latlon_line_t v = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  struct {
    latlon_position from, to;
    bool closed;
    double want;
    const char* edge;
  } cases[] = {
      {{0, 0.5}, {2, 0.5}, false, 2.0, "forward"},
      {{2, 0.5}, {0, 0.5}, false, 2.0, "backward gives the same"},
      {{1, 0.25}, {1, 0.75}, false, 0.5, "same segment"},
      {{3, 0.0}, {1, 0.0}, false, 0.0, "open line, index n - 1"},
      {{1, 0.75}, {1, 0.25}, true, 6.0 - 0.5, "ring: all the way round"},
      {{2, 0.5}, {0, 0.5}, true, 0.5 + 3.0 + 0.5, "ring: over the closing segment"},
  };
  // The ring is 6 long, 3 along the vertices and 3 back. From (2, 0.5) to (0, 0.5) the open line
  // measures 2, the ring 0.5 + 3 + 0.5 = 4. An index out of range gives 0, the same as two equal
  // positions.
  for (const auto& c : cases) EXPECT_NEAR(v.distance(c.from, c.to, c.closed), c.want, 1e-15) << c.edge;
}

TEST(LatlonLine, Advance) {
  const latlon_line_t v = {{0, 0}, {0, 1}, {0, 3}};
  struct {
    latlon_position start;
    double d;
    bool ok;
    latlon_position want;
    const char* edge;
  } cases[] = {
      {{0, 0.5}, 0.25, true, {0, 0.75}, "within the segment"},
      {{0, 0.5}, 1.5, true, {1, 0.5}, "into the next segment"},
      {{0, 0.5}, 0.5, true, {1, 0.0}, "exactly onto an inner vertex moves on"},
      {{1, 0.5}, 1.0, false, {1, 1.0}, "exactly the rest of the last segment"},
      {{0, 0.5}, 10.0, false, {1, 1.0}, "off the end"},
      {{1, 0.5}, -1.0, true, {0, 1.0}, "backward onto an inner vertex"},
      {{1, 0.5}, -2.0, false, {0, 0.0}, "exactly back to the first vertex"},
      {{0, 0.5}, 0.0, true, {0, 0.5}, "no move"},
      {{2, 0.0}, 1.0, false, {2, 0.0}, "index out of range: untouched"},
  };
  for (const auto& c : cases) {
    latlon_position pos = c.start;
    // The segments are 1 and 2 long, so 1.5 from (0, 0.5) uses up 0.5 and then half of segment 1.
    // An inner vertex is written (1, 0.0) when reached forward and (0, 1.0) when reached backward.
    // Reaching or passing an end returns false, with the position held at that end.
    EXPECT_EQ(v.advance(pos, c.d), c.ok) << c.edge;
    EXPECT_EQ(pos.index, c.want.index) << c.edge;
    EXPECT_NEAR(pos.fraction, c.want.fraction, 1e-15) << c.edge;
  }
  latlon_position pos(1, 0.5), out;
  EXPECT_TRUE(v.retreat(pos, 1.0));
  EXPECT_EQ(pos, latlon_position(0, 1.0));
  // Opposite of a point 1.0 ahead is 1.0 behind.
  ASSERT_TRUE(v.get_opposite_pos({1, 0.5}, {1, 1.0}, out));
  EXPECT_EQ(out, latlon_position(0, 1.0));
}

TEST(LatlonLine, AdvanceOnSpheroidMatchesGeodesicLength) {
  const CSpheroid& grs = CSpheroid::GRS80();
  const latlon_line_t v = {{0.6, 2.4}, {0.6001, 2.4}, {0.6001, 2.4002}};
  const double total = v.length(grs);
  latlon_position pos(0, 0.0);
  ASSERT_TRUE(v.advance(pos, total * 0.75, grs));
  // The position started at the first vertex, so the distance from there must equal the length it
  // was moved.
  EXPECT_NEAR(v.distance(pos, grs, false), total * 0.75, 1e-6);
  EXPECT_FALSE(v.advance(pos, total, grs));
  EXPECT_EQ(pos, latlon_position(1, 1.0));
}

TEST(LatlonLine, Split) {
  const latlon_line_t v = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
  latlon_line_t a = {{9, 9}}, b = {{9, 9}};
  EXPECT_FALSE(v.split({0, -1}, a, b)) << "at the first vertex";
  EXPECT_FALSE(v.split({0, 3}, a, b)) << "at the last vertex";
  // A refused split leaves both outputs as they were.
  EXPECT_EQ(a, (latlon_line_t{{9, 9}}));
  // The cut falls where the line is nearest to the point, but both halves receive the point as
  // given: (0.5, 2) replaces vertex (0, 2).
  ASSERT_TRUE(v.split({0.5, 2}, a, b)) << "at inner vertex 2";
  EXPECT_EQ(a, (latlon_line_t{{0, 0}, {0, 1}, {0.5, 2}}));
  EXPECT_EQ(b, (latlon_line_t{{0.5, 2}, {0, 3}}));
  ASSERT_TRUE(v.split({0.1, 1.5}, a, b)) << "within a segment";
  EXPECT_EQ(a, (latlon_line_t{{0, 0}, {0, 1}, {0.1, 1.5}}));
  EXPECT_EQ(b, (latlon_line_t{{0.1, 1.5}, {0, 2}, {0, 3}}));
}

TEST(LatlonLine, Linearize) {
  const latlon_line_t tri = {{0, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(tri.linearize(true, 5.0), tri) << "step larger than every edge";
  const latlon_line_t two = {{0, 0}, {0, 1}};
  const latlon_line_t dense = two.linearize(false, 0.4);
  // A length of 1 at step 0.4 needs ceil(2.5) = 3 equal pieces, thus four points 1/3 apart; the
  // step is an upper limit, not the spacing.
  ASSERT_EQ(dense.size(), 4u);
  EXPECT_NEAR(dense[1].lon, 1.0 / 3, 1e-15);
  EXPECT_EQ(dense[3], latlon(0, 1));
  EXPECT_EQ(tri.linearize(true, 0.5).size(), 2u + 2u + 3u) << "the closing segment too, no repeat";
}

TEST(LatlonLine, LinearizeRefusesUnusableSteps) {
  const latlon_line_t two = {{0, 0}, {0, 1}};
  // The last step is positive, but 1 / 1e-320 overflows to infinity, so no piece count can come
  // from it.
  const double steps[] = {0.0, -0.1, std::nan(""), std::numeric_limits<double>::infinity(), 1e-320};
  for (double step : steps) {
    EXPECT_TRUE(two.linearize(false, step).empty()) << step;
    latlon_line_t out = {{5, 5}};
    latlon_line_t::linearize(out, two[0], two[1], step);
    // The appending form adds nothing for such a step and keeps what the output already held.
    EXPECT_EQ(out.size(), 1u) << step;
  }
}

TEST(LatlonLine, LinearizeInTransverseMercatorPlane) {
  const CTmJGD tm(9u);
  const latlon o = CTmJPRCS::GetOrigin(9u);
  const latlon_line_t v = {o, {o.lat + 1e-4, o.lon + 1e-4}};
  const latlon_line_t dense = v.linearize(tm, false, 100.0);
  const point_2<double> a = tm.bl2xy(v[0]), b = tm.bl2xy(v[1]);
  // The piece count comes from the length in the projected plane, where the new points are evenly
  // spaced, not from the difference in degrees or radians.
  const std::size_t k = static_cast<std::size_t>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 100.0));
  ASSERT_EQ(dense.size(), k + 1);
  EXPECT_EQ(dense.back(), v[1]) << "the last vertex as given";
  EXPECT_NEAR(dense[0].distance(v[0]), 0.0, 1e-14);
  const point_2<double> m = tm.bl2xy(dense[1]);
  EXPECT_NEAR(std::hypot(m.x - a.x, m.y - a.y), std::hypot(b.x - a.x, b.y - a.y) / k, 1e-6);
}

TEST(LatlonAltLine, DistanceUsesLatLonOnly) {
  const latlonalt_line_t v = {{0, 0, 100}, {0, 2, -50}};
  latlon_position pos;
  EXPECT_NEAR(v.distance({1, 1}, pos, false), 1.0, 1e-15);
  EXPECT_EQ(pos, latlon_position(0, 0.5));
  const latloncolor pts[] = {{{0, 0}, 1}, {{0, 2}, 2}, {{2, 2}, 3}};
  const latloncolor_line_t c(pts, pts + 3);
  // The closing segment is the diagonal where latitude equals longitude, 0.5 / sqrt(2) from (1,
  // 0.5). Without it the nearest is segment 0, at distance 1.
  EXPECT_NEAR(c.distance({1, 0.5}, true), 0.5 / std::sqrt(2.0), 1e-15) << "closing segment";
  EXPECT_NEAR(c.distance({1, 0.5}, false), 1.0, 1e-15);
  EXPECT_EQ(latloncolor_line_t(pts, pts + 1).distance({0, 0}, true), -1.0);
}

}  // namespace

}  // namespace latlon_line_test
