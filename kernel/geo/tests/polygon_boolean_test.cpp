/*
 * Runs polygon clipping, merging and splitting on small shapes with known results and, where
 * Boost.Geometry is available, on random rings compared with that library. The polygon is the
 * object a method is called on, the other ring or line is an argument, and the pieces come back in
 * lists owned by the caller. The orientation argument works together with the direction of the
 * rings: for the anticlockwise rings used here sign_negative selects the inside. Random tests use
 * fixed seeds and compare areas or lengths rather than vertices, since these do not depend on
 * where a ring starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/tests/polygon_oracle.h"

namespace polygon_boolean_test {

namespace {

using namespace Kelo;

// Counter-clockwise on the map (east right, north up).
latlon_line_t square(double lat0, double lon0, double lat1, double lon1) {
  // The order is south-west, south-east, north-east, north-west, which is anticlockwise only while
  // lat0 < lat1 and lon0 < lon1.
  return {{lat0, lon0}, {lat0, lon1}, {lat1, lon1}, {lat1, lon0}};
}

double total_area(const std::list<latlon_line_t>& rings) {
  double a = 0.0;
  // Areas have no sign, so a ring that stands for a hole is added, not subtracted.
  for (const latlon_line_t& r : rings) a += r.latlon_area();
  return a;
}

bool same_ring(latlon_line_t a, latlon_line_t b) {
  if (a.size() != b.size()) return false;
  auto it = std::find(b.begin(), b.end(), a.front());
  if (it == b.end()) return false;
  // The starting vertex of an output ring is arbitrary, so b, a copy, is turned to begin where a
  // begins. The direction must still match, and coordinates are compared exactly.
  std::rotate(b.begin(), it, b.end());
  return a == b;
}

TEST(PolygonBoolean, OverlappingSquares) {
  const latlon_line_t a = square(0, 0, 2, 2), b = square(1, 1, 3, 3);
  std::list<latlon_line_t> out;
  ASSERT_TRUE(a.clip_polygon(b, out, sign_negative));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(same_ring(out.front(), square(1, 1, 2, 2)));
  ASSERT_TRUE(a.merge_polygon(b, out, sign_negative));
  ASSERT_EQ(out.size(), 1u);
  // Each square keeps three corners outside the other, and the two crossings make eight. The area
  // is 4 + 4 - 1 = 7.
  EXPECT_EQ(out.front().size(), 8u);
  EXPECT_DOUBLE_EQ(out.front().latlon_area(), 7.0);
  std::list<latlon_line_t> clipped, merged;
  ASSERT_TRUE(a.clip_merge_polygon(b, clipped, merged, sign_negative));
  EXPECT_DOUBLE_EQ(total_area(clipped), 1.0);
  EXPECT_DOUBLE_EQ(total_area(merged), 7.0);
}

TEST(PolygonBoolean, NoCrossingDecidedByContainment) {
  const latlon_line_t outer = square(0, 0, 4, 4), inner = square(1, 1, 2, 2), apart = square(6, 6, 7, 7);
  struct {
    const latlon_line_t& subject;
    const latlon_line_t& other;
    sign_type orientation;
    std::vector<latlon_line_t> clipped, merged;
    const char* edge;
  } cases[] = {
      {outer, inner, sign_negative, {inner}, {outer}, "inner square as the other"},
      {inner, outer, sign_negative, {inner}, {outer}, "inner square as the subject"},
      {outer, inner, sign_positive, {}, {}, "the other orientation outputs nothing"},
      {outer, apart, sign_negative, {}, {outer, apart}, "disjoint: both, the subject first"},
      {outer, outer, sign_negative, {outer}, {outer}, "identical: every edge overlaps"},
  };
  for (const auto& c : cases) {
    // clip and merge start with an unrelated ring, which must be gone afterwards: results replace
    // the content of the list.
    std::list<latlon_line_t> clip = {apart}, merge = {apart}, both_c, both_m;
    EXPECT_TRUE(c.subject.clip_polygon(c.other, clip, c.orientation)) << c.edge;
    EXPECT_EQ(std::vector<latlon_line_t>(clip.begin(), clip.end()), c.clipped) << c.edge;
    EXPECT_TRUE(c.subject.merge_polygon(c.other, merge, c.orientation)) << c.edge;
    if (c.orientation == sign_negative) {
      // Whole lists are compared, so the order of the rings and their first vertices count as
      // well.
      EXPECT_EQ(std::vector<latlon_line_t>(merge.begin(), merge.end()), c.merged) << c.edge;
    }
    EXPECT_TRUE(c.subject.clip_merge_polygon(c.other, both_c, both_m, c.orientation)) << c.edge;
    EXPECT_EQ(std::vector<latlon_line_t>(both_c.begin(), both_c.end()), c.clipped) << c.edge;
    EXPECT_EQ(std::vector<latlon_line_t>(both_m.begin(), both_m.end()), c.merged) << c.edge;
  }
  std::list<latlon_line_t> out = {outer};
  // A polygon needs three vertices; two are refused, and the output is emptied even so.
  EXPECT_FALSE(outer.clip_polygon(latlon_line_t{{0, 0}, {1, 1}}, out, sign_negative)) << "too few vertices";
  EXPECT_TRUE(out.empty());
}

TEST(PolygonBoolean, TouchingBoundaries) {
  struct {
    latlon_line_t subject, other;
    std::size_t clipped_rings;
    double clipped_area, merged_area;
    const char* edge;
  } cases[] = {
      {square(0, 0, 4, 4), square(0, 1, 1, 2), 1, 1.0, 16.0, "inner square on the outer's southern edge"},
      {square(0, 1, 1, 2), square(0, 0, 4, 4), 1, 1.0, 16.0, "the same with the roles exchanged"},
      {square(0, 0, 4, 4), {{0, 2}, {1, 3}, {1, 1}}, 1, 1.0, 16.0, "inner triangle touching with a vertex"},
      {square(0, 0, 1, 1), square(0, 1, 1, 2), 0, 0.0, 2.0, "neighbours sharing an edge"},
      {square(0, 0, 2, 2), square(0, 0, 1, 1), 1, 1.0, 4.0, "inner square in a shared corner"},
      {square(0, 0, 2, 2), {{1, -1}, {2, 1}, {3, -1}}, 1, 0.25, 5.75, "a vertex exactly on an edge"},
  };
  for (const auto& c : cases) {
    std::list<latlon_line_t> clipped, merged;
    // In the last row the triangle's tip lies on the northern edge. Its lower side enters at (1.5,
    // 0), cutting off a triangle of 0.5 by 1, so 0.25 is shared and 4 + 2 - 0.25 = 5.75 merged.
    // Neighbours that share only an edge must give no clipped ring at all, not one of zero area.
    ASSERT_TRUE(c.subject.clip_merge_polygon(c.other, clipped, merged, sign_negative)) << c.edge;
    EXPECT_EQ(clipped.size(), c.clipped_rings) << c.edge;
    EXPECT_NEAR(total_area(clipped), c.clipped_area, 1e-12) << c.edge;
    EXPECT_NEAR(total_area(merged), c.merged_area, 1e-12) << c.edge;
  }
}

#ifdef KELO_HAVE_BOOST_GEOMETRY
TEST(PolygonBoolean, AreasAgreeWithBoostGeometry) {
  namespace bg = geo_test::bg;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> shift(-4e-3, 4e-3);
  int compared = 0;
  for (int r = 0; r < 40; ++r) {
    const latlon c(0.6, 2.3);
    // The vertex counts run through cycles of 9 and 7, so that the 40 rounds pair up different
    // sizes: 5 to 29 here, 4 to 28 for b.
    const latlon_line_t a = geo_test::star_ring(rng, 5 + r % 9 * 3, c, 1e-3, 5e-3);
    const latlon_line_t b = geo_test::star_ring(rng, 4 + r % 7 * 4, {c.lat + shift(rng), c.lon + shift(rng)}, 1e-3,
                                                5e-3);
    geo_test::bg_multi want_i, want_u;
    bg::intersection(geo_test::to_boost(a), geo_test::to_boost(b), want_i);
    bg::union_(geo_test::to_boost(a), geo_test::to_boost(b), want_u);
    std::list<latlon_line_t> clipped, merged;
    ASSERT_TRUE(a.clip_merge_polygon(b, clipped, merged, sign_negative));
    // Holes in the union come out as rings of their own; Boost subtracts them.
    double holes = 0.0;
    for (const auto& p : want_u)
      for (const auto& h : p.inners()) holes += std::fabs(bg::area(h));
    EXPECT_TRUE(geo_test::rel_near(total_area(clipped), bg::area(want_i), 1e-12))
        << r << ": " << total_area(clipped) << " vs " << bg::area(want_i);
    // Our sum is outer + holes and Boost's is outer - holes, hence twice the holes: with outer 10
    // and a hole of 1, 11 - 2 = 9.
    EXPECT_TRUE(geo_test::rel_near(total_area(merged) - 2 * holes, bg::area(want_u), 1e-12))
        << r << ": " << total_area(merged) << " vs " << bg::area(want_u);
    std::list<latlon_line_t> single;
    // Clipping alone must find the same area as the combined call.
    ASSERT_TRUE(a.clip_polygon(b, single, sign_negative));
    EXPECT_TRUE(geo_test::rel_near(total_area(single), bg::area(want_i), 1e-12)) << r;
    ++compared;
  }
  EXPECT_EQ(compared, 40);
}
#endif

TEST(PolygonBoolean, ClipPolyline) {
  const latlon_line_t sq = square(0, 0, 2, 2);
  // The same square clockwise; together with sign_positive it selects the pieces outside the
  // polygon.
  latlon_line_t cw = sq;
  std::reverse(cw.begin(), cw.end());
  struct {
    const latlon_line_t& polygon;
    latlon_line_t line;
    sign_type orientation;
    std::vector<latlon_line_t> want;
    const char* edge;
  } cases[] = {
      {sq, {{1, -1}, {1, 3}}, sign_negative, {{{1, 0}, {1, 2}}}, "crossing: the inside piece"},
      {cw, {{1, -1}, {1, 3}}, sign_positive, {{{1, -1}, {1, 0}}, {{1, 2}, {1, 3}}}, "clockwise: the outside pieces"},
      {sq, {{0.5, 0.5}, {1.5, 1.5}}, sign_negative, {{{0.5, 0.5}, {1.5, 1.5}}}, "wholly inside: whole"},
      {sq, {{0, 0.5}, {0, 1.5}}, sign_negative, {{{0, 0.5}, {0, 1.5}}}, "along the boundary: whole"},
      {sq, {{5, 5}, {6, 6}}, sign_negative, {}, "outside"},
  };
  for (const auto& c : cases) {
    std::list<latlon_line_t> out;
    // A line that misses the polygon is a success with no pieces; false is for input that cannot
    // be used, such as the single point below. Parts along the boundary count as inside.
    EXPECT_TRUE(c.polygon.clip_polyline(c.line, out, c.orientation)) << c.edge;
    EXPECT_EQ(std::vector<latlon_line_t>(out.begin(), out.end()), c.want) << c.edge;
  }
  std::list<latlon_line_t> out;
  EXPECT_FALSE(sq.clip_polyline(latlon_line_t{{1, 1}}, out, sign_negative)) << "one point";
}

#ifdef KELO_HAVE_BOOST_GEOMETRY
TEST(PolygonBoolean, ClippedPolylineLengthAgreesWithBoostGeometry) {
  namespace bg = geo_test::bg;
  using bg_line = bg::model::linestring<geo_test::bg_point>;
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> u(-6e-3, 6e-3);
  const latlon c(0.6, 2.3);
  for (int r = 0; r < 30; ++r) {
    const latlon_line_t ring = geo_test::star_ring(rng, 7 + r * 3, c, 2e-3, 5e-3);
    latlon_line_t line;
    bg_line bl;
    for (int k = 0; k < 6; ++k) {
      line.emplace_back(c.lat + u(rng), c.lon + u(rng));
      bl.emplace_back(line.back().lat, line.back().lon);
    }
    std::list<latlon_line_t> out;
    ASSERT_TRUE(ring.clip_polyline(line, out, sign_negative)) << r;
    double got = 0.0;
    // Lengths are summed over the pieces, so their order and division need not match Boost's.
    for (const latlon_line_t& piece : out) got += piece.length();
    bg::model::multi_linestring<bg_line> want;
    bg::intersection(bl, geo_test::to_boost(ring), want);
    EXPECT_TRUE(geo_test::rel_near(got, bg::length(want), 1e-12)) << r << ": " << got << " vs " << bg::length(want);
  }
}
#endif

TEST(PolygonBoolean, SplitPolygon) {
  const latlon_line_t sq = square(0, 0, 2, 2);
  struct {
    latlon_line_t line;
    bool ok;
    std::size_t parts;
    const char* edge;
  } cases[] = {
      {{{1, -1}, {1, 3}}, true, 2, "straight across"},
      {{{1, -1}, {1, 1}}, false, 0, "enters and stops inside"},
      {{{0.5, -1}, {0.5, 3}, {1.5, 3}, {1.5, -1}}, true, 3, "in, out, in, out"},
      {{{5, 5}, {6, 6}}, false, 0, "apart"},
      {{{-1, 1}, {1, 1}, {1, 3}}, true, 2, "a bent cut: a square and an L"},
  };
  for (const auto& c : cases) {
    std::list<latlon_line_t> out;
    // A split needs the line to pass right through. One that ends inside or misses the square
    // returns false and leaves no parts, not the whole polygon.
    EXPECT_EQ(sq.split_polygon(c.line, out), c.ok) << c.edge;
    EXPECT_EQ(out.size(), c.parts) << c.edge;
    // The parts must cover the square without gap or overlap. The bent cut enters at (0, 1), turns
    // at (1, 1) and leaves at (1, 2): a square of 1 and an L of 3.
    if (c.ok) { EXPECT_NEAR(total_area(out), 4.0, 1e-12) << c.edge; }
    // Parts keep the direction of the source, so they can be passed on to further operations with
    // the same orientation argument.
    for (const latlon_line_t& part : out) EXPECT_EQ(part.orientation(), sq.orientation()) << c.edge;
  }
}

}  // namespace

}  // namespace polygon_boolean_test
