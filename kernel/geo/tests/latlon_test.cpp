/*
 * Pins down the basic coordinate types: points with and without altitude, boxes of minimum and
 * maximum corners, and positions given by a segment index and a fraction. The tests go from
 * normalizing, arithmetic and rounding of single values to containment, intersection and union of
 * boxes, then to the ordering of positions and the memory layout. Exact comparison is used where
 * the result must be the same double, a tolerance where pi is involved. Much of the table data
 * sits on edges, where open, closed and half-open rules give different answers.
 */
#include "kernel/geo/latlon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <numbers>

#include "kernel/geo/spheroid.h"

namespace latlon_test {

namespace {

using namespace Kelo;

using std::numbers::pi;

TEST(Latlon, NormalizePi) {
  struct {
    double lat, lon, want_lat, want_lon;
    const char* edge;
  } cases[] = {
      {0.5, -pi, 0.5, pi, "-pi becomes pi"},
      {0.5, 3 * pi, 0.5, pi, "3pi"},
      {0.5, -3 * pi / 2, 0.5, pi / 2, "-3pi/2"},
      {0.5, pi, 0.5, pi, "pi stays"},
      {0.5, 1.0, 0.5, 1.0, "in range: untouched"},
      {2.0, 0.0, pi / 2, 0.0, "latitude clamps to pi/2"},
      {-2.0, 0.0, -pi / 2, 0.0, "latitude clamps to -pi/2"},
      {std::nan(""), 0.0, -pi / 2, 0.0, "NaN latitude becomes -pi/2"},
  };
  for (const auto& c : cases) {
    latlon p(c.lat, c.lon);
    // Longitude goes into (-pi, pi] by whole turns, while latitude is clamped and never wraps:
    // -3pi/2 + 2pi = pi/2, but latitude 2.0 becomes pi/2.
    p.normalize_pi();
    EXPECT_EQ(p.lat, c.want_lat) << c.edge;
    EXPECT_NEAR(p.lon, c.want_lon, 1e-15) << c.edge;
    // Checked without tolerance, as a longitude just outside the interval could still pass the
    // comparison above.
    EXPECT_GT(p.lon, -pi) << c.edge;
    EXPECT_LE(p.lon, pi) << c.edge;
  }
}

TEST(Latlon, Normalize2Pi) {
  struct {
    double lon, want;
    const char* edge;
  } cases[] = {
      {-pi / 2, 3 * pi / 2, "-pi/2"},
      {2 * pi, 0.0, "2pi becomes 0"},
      {7 * pi, pi, "7pi"},
      {1.0, 1.0, "in range"},
  };
  for (const auto& c : cases) {
    latlon p(2.0, c.lon);
    // Here the interval is [0, 2pi), closed at the lower end, so 2pi itself becomes 0, and 7pi
    // loses three turns to give pi. Latitude 2.0 is clamped as in normalize_pi.
    p.normalize_2pi();
    EXPECT_EQ(p.lat, pi / 2) << c.edge;
    EXPECT_NEAR(p.lon, c.want, 1e-15) << c.edge;
  }
  latlon nan_lat(std::nan(""), 0.0);
  EXPECT_EQ(nan_lat.normalize_2pi().lat, -pi / 2);
}

TEST(Latlon, ArithmeticAndOrder) {
  const latlon a(0.25, 1.0), b(0.25, 2.0), c(0.5, 0.0);
  EXPECT_TRUE(a < b);  // same latitude: longitude decides
  EXPECT_TRUE(b < c);  // latitude first
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE(a >= a);
  EXPECT_FALSE(a < a);
  EXPECT_EQ(a + c, latlon(0.75, 1.0));
  EXPECT_EQ(b - a, latlon(0.0, 1.0));
  EXPECT_EQ(a * 2.0, latlon(0.5, 2.0));
  EXPECT_EQ(latlon(0.3, 0.9) / 3.0, latlon(0.3 * (1.0 / 3.0), 0.9 * (1.0 / 3.0)));  // times the reciprocal
  EXPECT_EQ(-a, latlon(-0.25, -1.0));
  EXPECT_EQ(latlon(3.0, 4.0).length(), 5.0);
  EXPECT_EQ(latlon(1.0, 1.0).distance(latlon(4.0, 5.0)), 5.0);
  EXPECT_DOUBLE_EQ(a.distance(c, CSpheroid::GRS80()), CSpheroid::GRS80().GeodeticDistance(a, c));

  latlonalt p(0.1, 0.2, 30.0);
  p += latlonalt(0.1, 0.1, 10.0);
  // The sums are spelled out because 0.2 + 0.1 is not the double 0.3; the same additions round the
  // same way.
  EXPECT_EQ(p, latlonalt(0.1 + 0.1, 0.2 + 0.1, 40.0));
  EXPECT_EQ(p * 0.5, latlonalt(p.lat * 0.5, p.lon * 0.5, 20.0));
  EXPECT_NE(p, latlonalt(p.lat, p.lon, 40.5));
  EXPECT_EQ(latlonalt().alt, 0.0);
}

TEST(Latlon, Canonicalize) {
  // In doubles this is 0.30000000000000004. Canonicalizing keeps 15 significant digits, which
  // brings it back to the double nearest 0.3, so values that differ only by rounding noise compare
  // equal.
  double v = 0.1 + 0.2;
  ASSERT_NE(v, 0.3);
  latlon p(v, -v);
  p.canonicalize();
  EXPECT_EQ(p.lat, 0.3);
  EXPECT_EQ(p.lon, -0.3);

  latlonalt q(v, 1.0, 1234.5678901234567);
  q.canonicalize();
  EXPECT_EQ(q.lat, 0.3);
  // Significant digits are counted, not decimals: four before the point leave eleven after it.
  EXPECT_EQ(q.alt, 1234.56789012346);

  latlon_position pos(4, v);
  pos.canonicalize();
  EXPECT_EQ(pos.fraction, 0.3);
  EXPECT_EQ(pos.index, 4u);

  EXPECT_EQ(canonical_double(1e-300 / 3), 3.33333333333333e-301);
  EXPECT_TRUE(std::isinf(canonical_double(std::numeric_limits<double>::infinity())));
}

TEST(LatlonRange, ContainmentEdges) {
  const latlon_range r(0.0, 0.0, 1.0, 2.0);
  struct {
    latlon p;
    bool half_open, closed, open;
    const char* edge;
  } cases[] = {
      {{0.0, 1.0}, true, true, false, "on the minimum latitude"},
      {{1.0, 1.0}, false, true, false, "on the maximum latitude"},
      {{0.5, 0.0}, true, true, false, "on the minimum longitude"},
      {{0.5, 2.0}, false, true, false, "on the maximum longitude"},
      {{0.5, 1.0}, true, true, true, "inside"},
      {{1.5, 1.0}, false, false, false, "outside"},
  };
  for (const auto& c : cases) {
    // contains takes the minimum edges and leaves out the maximum ones, so a point on the border
    // of two adjoining boxes belongs to just one. contains_close takes both edges, contains_open
    // neither.
    EXPECT_EQ(r.contains(c.p), c.half_open) << c.edge;
    EXPECT_EQ(r.contains_close(c.p), c.closed) << c.edge;
    EXPECT_EQ(r.contains_open(c.p), c.open) << c.edge;
  }
  EXPECT_TRUE(r.contains({1.05, 2.05}, 0.1));
  EXPECT_FALSE(r.contains({1.1, 1.0}, 0.1));  // still half-open on the grown box
  // Each coordinate is compared with the edge values on its own: longitude 2 matches although
  // latitude 5 is far outside.
  EXPECT_TRUE(r.on_edge({5.0, 2.0}));         // the point need not lie inside
  EXPECT_FALSE(r.on_edge({0.5, 1.0}));
  EXPECT_EQ(r.clamp({-1.0, 3.0}), latlon(0.0, 2.0));
}

TEST(LatlonRange, Intersections) {
  const latlon_range a(0.0, 0.0, 1.0, 1.0);
  const latlon_range touching(1.0, 0.0, 2.0, 1.0);  // shares an edge only
  const latlon_range apart(1.5, 0.0, 2.0, 1.0);     // 0.5 above
  EXPECT_FALSE(a.intersects(touching));
  EXPECT_FALSE(a.intersects_open(touching));
  EXPECT_TRUE(a.intersects_close(touching));
  EXPECT_TRUE(a.intersects(latlon_range(0.5, 0.5, 3.0, 3.0)));
  EXPECT_FALSE(a.intersects_close(apart));
  // Both boxes grow by the margin: 1 + 0.25 meets 1.5 - 0.25 at 1.25. With 0.24 they end at 1.24
  // and 1.26 and stay apart.
  EXPECT_TRUE(a.intersects_close(apart, 0.25));  // up to twice the margin apart
  EXPECT_FALSE(a.intersects_close(apart, 0.24));

  latlon_range both = a & latlon_range(0.5, 0.5, 3.0, 3.0);
  EXPECT_EQ(both, latlon_range(0.5, 0.5, 1.0, 1.0));
  // The intersection takes the larger minimum and the smaller maximum, here latitude 1.5 to 1.0,
  // so boxes that are apart show up as an invalid range.
  EXPECT_FALSE((a & apart).is_valid());
}

TEST(LatlonRange, ConstructionAndValidity) {
  // No points give the zero box, which counts as null and empty yet valid; it differs from an
  // invalidated range, whose maximum is below its minimum.
  const latlon_range none(static_cast<const latlon*>(nullptr), 0);
  EXPECT_TRUE(none.is_null());
  EXPECT_TRUE(none.is_valid());
  EXPECT_TRUE(none.empty());

  const latlon pts[] = {{0.3, -0.1}, {0.1, 0.4}, {0.2, 0.0}};
  const latlon_range box(pts, 3);
  EXPECT_EQ(box, latlon_range(0.1, -0.1, 0.3, 0.4));
  // Width is the extent in longitude, -0.1 to 0.4, and height the one in latitude.
  EXPECT_DOUBLE_EQ(box.width(), 0.5);
  EXPECT_DOUBLE_EQ(box.height(), 0.2);
  EXPECT_EQ(box.center(), latlon((0.1 + 0.3) * 0.5, (-0.1 + 0.4) * 0.5));
  // Built from a centre and half extents, latitude first: 1 ± 0.5 and 2 ± 0.25.
  EXPECT_EQ(latlon_range(latlon(1.0, 2.0), 0.5, 0.25), latlon_range(0.5, 1.75, 1.5, 2.25));
  EXPECT_EQ(latlon_range(angle_2<double>{1}, angle_2<double>{2}, angle_2<double>{3}, angle_2<double>{4}),
            latlon_range(1, 2, 3, 4));

  latlon_range r;
  r.invalidate();
  EXPECT_FALSE(r.is_valid());
  EXPECT_EQ(r, latlon_range(0, 0, -1, -1));
  latlon_range swapped(1.0, 2.0, 0.0, 0.0);
  // normalize works in place, axis by axis; the inflate below starts from the ordered box.
  EXPECT_EQ(swapped.normalize(), latlon_range(0, 0, 1, 2));
  EXPECT_EQ(swapped.inflate(0.5, 1.0), latlon_range(-0.5, -1, 1.5, 3));
}

TEST(LatlonRange, UnionsAndUpdates) {
  latlon_range invalid;
  invalid.invalidate();

  // | takes plain numbers, even from an invalid range.
  latlon_range r(0.5, 0.5, 1.0, 1.0);
  // The invalid range is (0, 0, -1, -1): its minimum 0 pulls the box down, while its maximum -1
  // loses to 1. Use update_range where invalid ranges must not count.
  r |= invalid;
  EXPECT_EQ(r.min.lat, 0.0);
  EXPECT_EQ(r.max.lat, 1.0);
  EXPECT_EQ(latlon_range(0, 0, 1, 1) | latlon(2.0, -1.0), latlon_range(0, -1, 2, 1));

  // update_range (p): an invalidated range becomes the point box.
  latlon_range u = invalid;
  u.update_range(latlon(0.2, 0.3));
  EXPECT_EQ(u, latlon_range(0.2, 0.3, 0.2, 0.3));
  u.update_range(latlon(0.4, 0.1));
  EXPECT_EQ(u, latlon_range(0.2, 0.1, 0.4, 0.3));

  // update_range (r, keep_null).
  const latlon_range zero(0, 0, 0, 0);
  latlon_range v(0.5, 0.5, 1.0, 1.0);
  // With keep_null false the zero range means "no data" and is skipped; with true it is a real
  // point at the origin and stretches the box to it.
  v.update_range(zero, false);
  EXPECT_EQ(v, latlon_range(0.5, 0.5, 1.0, 1.0));
  v.update_range(zero, true);
  EXPECT_EQ(v, latlon_range(0.0, 0.0, 1.0, 1.0));
  v.update_range(invalid, true);  // an invalid argument is ignored
  EXPECT_EQ(v, latlon_range(0.0, 0.0, 1.0, 1.0));
  latlon_range w = invalid;
  w.update_range(latlon_range(2, 2, 3, 3), false);
  EXPECT_EQ(w, latlon_range(2, 2, 3, 3));  // an invalid range becomes a copy

  // update_range (fresh, base, p1, p2), base aliasing the range itself.
  latlon_range x(0, 0, 1, 1);
  // With fresh false the result is the base box stretched to both points; with true, as below, the
  // base is ignored and only the points count.
  x.update_range(false, x, latlon(2, 3), latlon(1.5, -1));
  EXPECT_EQ(x, latlon_range(0, -1, 2, 3));
  x.update_range(true, x, latlon(2, 3), latlon(1.5, -1));
  EXPECT_EQ(x, latlon_range(1.5, -1, 2, 3));
}

TEST(LatlonPosition, InitAndOrder) {
  const latlon a(0.0, 0.0), b(0.1, 0.4);
  struct {
    latlon p;
    double fraction;
    const char* edge;
  } cases[] = {
      {{0.05, 0.1}, 0.25, "longitude is the longer axis"},
      {{0.1, 0.8}, 1.0, "beyond b"},
      {{0.0, -0.1}, 0.0, "before a"},
  };
  for (const auto& c : cases) {
    // Only the axis on which a and b lie further apart is used: the point is at 0.1 / 0.4 = 0.25
    // in longitude, although its latitude is halfway. The result is held within 0 and 1.
    const latlon_position pos(3, a, b, c.p);
    EXPECT_EQ(pos.index, 3u) << c.edge;
    EXPECT_DOUBLE_EQ(pos.fraction, c.fraction) << c.edge;
  }
  const latlon_position same(3, a, a, latlon(1.0, 1.0));
  EXPECT_EQ(same.index, 3u);
  EXPECT_EQ(same.fraction, 0.0);  // a = b
  EXPECT_DOUBLE_EQ(latlon_position(1, a, b, a.distance(b) / 2).fraction, 0.5);
  EXPECT_EQ(latlon_position(1, a, a, 0.3).fraction, 0.0);
  latlon_position t;
  t.init(2, 0.0, 5.0);
  EXPECT_EQ(t.fraction, 0.0);  // zero total
  // The arguments are index, total length and length covered, so 1 of 4 is 0.25; a zero total
  // gives 0 instead of a division.
  t.init(2, 4.0, 1.0);
  EXPECT_EQ(t.fraction, 0.25);

  const latlon_position none;
  EXPECT_EQ(none.index, std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(none.fraction, 0.0);

  // Equal positions: == only; the four orderings all answer false.
  const latlon_position p(2, 0.5), q(2, 0.5);
  EXPECT_TRUE(p == q);
  EXPECT_FALSE(p < q);
  // Code that needs "at or before" must therefore test == as well.
  EXPECT_FALSE(p <= q);
  EXPECT_FALSE(p > q);
  EXPECT_FALSE(p >= q);
  EXPECT_TRUE(latlon_position(1, 0.9) < latlon_position(2, 0.1));
  EXPECT_TRUE(latlon_position(2, 0.2) >= latlon_position(2, 0.1));

  latlon_position cleared(5, 0.7);
  // Only the index is reset, so validity has to be judged by npos, not by the fraction.
  cleared.clear();
  EXPECT_EQ(cleared.index, latlon_position::npos);
  EXPECT_EQ(cleared.fraction, 0.7);
}

// Member order and widths cross the library boundary.
TEST(Latlon, Layout) {
  static_assert(sizeof(latlon) == 2 * sizeof(double));
  static_assert(sizeof(latlonalt) == 3 * sizeof(double));
  static_assert(sizeof(latlon_range) == 4 * sizeof(double));
  static_assert(std::is_standard_layout_v<latlon> && std::is_standard_layout_v<latlon_range>);
  static_assert(offsetof(latlon, lat) == 0 && offsetof(latlon, lon) == sizeof(double));
  static_assert(offsetof(latlon_range, max) == 2 * sizeof(double));
  // Equality also rules out padding between or after the two members.
  static_assert(sizeof(latlon_position) == sizeof(std::size_t) + sizeof(double));
}

}  // namespace

}  // namespace latlon_test
