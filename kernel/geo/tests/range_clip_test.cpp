#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/tests/polygon_oracle.h"

namespace Kelo {
// Reaches the private segment judge of the line class.
class latlon_line_probe {
 public:
  static int judge(const latlon_range& box, const latlon& a, const latlon& b) {
    return latlon_line_t::judge_polygon(box, a, b);
  }
};
}  // namespace Kelo

namespace range_clip_test {
namespace {

using namespace Kelo;

const latlon_range kBox(0, 0, 1, 1);

std::vector<latlon> points_of(const std::vector<latlonedge>& v) { return {v.begin(), v.end()}; }
std::vector<bool> flags_of(const std::vector<latlonedge>& v) {
  std::vector<bool> f;
  for (const latlonedge& e : v) f.push_back(e.edge);
  return f;
}

TEST(TrimPolyline, Pieces) {
  struct {
    latlon_line_t line;
    bool closed;
    std::vector<latlon> points;
    std::vector<bool> flags;
    const char* edge;
  } cases[] = {
      {{{0, 0.2}, {0, 0.5}, {0, 0.8}}, false, {{0, 0.2}, {0, 0.5}, {0, 0.8}}, {true, true, false},
       "along the minimum-latitude boundary: whole"},
      {{{0.5, 0.5}, {0.5, 1.5}, {0.2, 1.5}, {0.2, 0.5}}, false, {{0.5, 0.5}, {0.5, 1}, {0.2, 1}, {0.2, 0.5}},
       {true, false, true, false}, "leaves and re-enters: two pieces"},
      {{{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}}, true, {{0.8, 0.8}, {0.2, 0.2}, {0.2, 0.8}}, {true, true, true},
       "ring inside: V[n-1], V[0], ..., all joined"},
      {{{2, 2}, {3, 3}}, false, {}, {}, "outside"},
      {{{0.5, 0.5}}, false, {}, {}, "one point"},
      {{{0.5, 0.5}, {0.6, 0.6}}, true, {}, {}, "a ring needs three points"},
  };
  for (const auto& c : cases) {
    std::vector<latlonedge> out = {{{9, 9}, true}};
    c.line.trim_polyline(kBox, out, c.closed);
    EXPECT_EQ(points_of(out), c.points) << c.edge;
    EXPECT_EQ(flags_of(out), c.flags) << c.edge;
  }
}

TEST(TrimPolygon, FlagsMarkBoxEdges) {
  struct {
    latlon_line_t ring;
    std::vector<latlon> points;
    std::vector<bool> flags;
    const char* edge;
  } cases[] = {
      {{{-1, -1}, {-1, 2}, {2, 2}, {2, -1}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}, {false, false, false, false},
       "square larger than the box: the box's corners"},
      // Vertex (-0.5, 0.5) lies south of the box: the outline leaves at
      // (0, 0.25) along the box edge and comes back at (0, 0.75).
      {{{0.5, 0.5}, {-0.5, 0.5}, {0.5, 0.9}}, {{0.5, 0.9}, {0.5, 0.5}, {0, 0.5}, {0, 0.7}}, {true, true, false, true},
       "one vertex south of the box"},
      {{{1, 1}, {1, 2}, {2, 2}}, {}, {}, "touching at one corner only"},
      {{{0.5, 0.5}, {0.6, 0.6}}, {}, {}, "two points"},
      {{{2, 2}, {2, 3}, {3, 3}}, {}, {}, "outside"},
  };
  for (const auto& c : cases) {
    std::vector<latlonedge> out = {{{9, 9}, true}};
    c.ring.trim_polygon(kBox, out);
    EXPECT_EQ(points_of(out), c.points) << c.edge;
    EXPECT_EQ(flags_of(out), c.flags) << c.edge;
    // The split and the bare forms give the same points.
    std::vector<latlon> pts = {{9, 9}}, bare = {{9, 9}};
    std::vector<bool> flags;
    c.ring.trim_polygon(kBox, pts, flags);
    c.ring.trim_polygon(kBox, bare);
    EXPECT_EQ(pts, c.points) << c.edge;
    EXPECT_EQ(flags, c.flags) << c.edge;
    EXPECT_EQ(bare, c.points) << c.edge;
  }
}

TEST(TrimPolygon, FlaggedInputKeepsItsFlagsAndAltitudesInterpolate) {
  const latlon_line_t ring = {{-1, -1}, {-1, 2}, {2, 2}, {2, -1}};
  std::vector<latlonedge> first, second;
  ring.trim_polygon(latlon_range(-0.5, -0.5, 1.5, 1.5), first);
  trim_polygon(first.data(), first.size(), kBox, second);
  ASSERT_EQ(second.size(), 4u);
  for (const latlonedge& e : second) EXPECT_FALSE(e.edge);

  const latlonalt tri[] = {{-1, 0.5, 0}, {1, 0.5, 100}, {1, 0.9, 100}};
  std::vector<latlonalt> out;
  trim_polygon(tri, 3, kBox, out);
  ASSERT_FALSE(out.empty());
  bool saw_cut = false;
  for (const latlonalt& p : out)
    if (p.lat == 0.0) {
      EXPECT_NEAR(p.alt, 50.0, 1e-12);  // halfway up from -1 to 1
      saw_cut = true;
    }
  EXPECT_TRUE(saw_cut);
}

#ifdef KELO_HAVE_BOOST_GEOMETRY
TEST(TrimPolygon, ClippedAreaAgreesWithBoostGeometry) {
  namespace bg = geo_test::bg;
  std::mt19937_64 rng(5);
  const latlon c(0.6, 2.3);
  const latlon_range tiles[] = {
      latlon_range(c.lat - 1e-3, c.lon - 1e-3, c.lat + 2e-3, c.lon + 1.5e-3),
      latlon_range(c.lat + 1e-3, c.lon + 1e-3, c.lat + 4e-3, c.lon + 6e-3),
      latlon_range(c.lat - 6e-3, c.lon - 6e-3, c.lat + 6e-3, c.lon + 6e-3),
  };
  for (int r = 0; r < 30; ++r) {
    const latlon_line_t ring = geo_test::star_ring(rng, 10 + r * 11, c, 1e-3, 5e-3, r % 2 == 0);
    for (const latlon_range& box : tiles) {
      std::vector<latlon> out;
      ring.trim_polygon(box, out);
      const double got = latlon_line_t(out.data(), out.data() + out.size()).latlon_area();
      geo_test::bg_multi want;
      bg::intersection(geo_test::to_boost(ring), geo_test::to_boost(box), want);
      EXPECT_TRUE(geo_test::rel_near(got, bg::area(want), 1e-12)) << r << ": " << got << " vs " << bg::area(want);
    }
  }
}
#endif

TEST(JudgePolygon, SegmentAgainstBox) {
  struct {
    latlon a, b;
    int want;
    const char* edge;
  } cases[] = {
      {{0.5, -1}, {0.5, 0}, 2, "from outside onto the western boundary"},
      {{0, 0.2}, {0, 0.8}, 8, "along a boundary line"},
      {{0.5, -1}, {0.5, 2}, 4, "through the box"},
      {{0.2, 0.2}, {0.8, 0.8}, 16, "inside"},
      {{2, 0.2}, {3, 0.8}, 1, "wholly north"},
      {{0.5, 0.5}, {0.5, 0.5}, 0, "a single point"},
      // Starts on the extended western line north of the box, then enters it.
      {{1.5, 0}, {0.5, 0.5}, 4, "starts on an extended boundary line outside, then enters"},
      {{-0.5, 1}, {0.5, 0.5}, 4, "starts on the extended eastern line south of the box"},
      {{1.5, 0}, {1.5, 0.5}, 1, "on an extended line and staying outside"},
  };
  for (const auto& c : cases) EXPECT_EQ(latlon_line_probe::judge(kBox, c.a, c.b), c.want) << c.edge;
}

TEST(BoxQueries, IntersectsAndContains) {
  const latlon_line_t big = {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}};
  const latlon_line_t crossing = {{0.5, -1}, {0.5, 2}, {2, 2}, {2, -1}};
  const latlon_line_t inner = {{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}};
  const latlon_line_t away = {{3, 3}, {3, 4}, {4, 4}};
  // A triangle whose first edge starts on the extended western line north of
  // the box and cuts its north-west corner.
  const latlon_line_t corner = {{1.5, 0}, {0.5, -0.5}, {0.9, -0.5}};
  const latlon_line_t corner_cut = {{1.5, 0}, {0.7, 0.3}, {1.5, -0.5}};
  struct {
    const latlon_line_t& ring;
    bool intersects, contains;
    const char* edge;
  } cases[] = {
      {big, true, true, "box inside a large polygon"},
      {crossing, true, false, "an edge crosses the box"},
      {inner, true, false, "polygon inside the box"},
      {away, false, false, "apart"},
      {corner, false, false, "near the corner, outside"},
      {corner_cut, true, false, "enters from the extended boundary line"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ring.intersects_polygon(kBox), c.intersects) << c.edge;
    EXPECT_EQ(c.ring.contains_polygon(kBox), c.contains) << c.edge;
  }
  bool inside = false;
  EXPECT_TRUE(inner.intersects_polygon(kBox, inside));
  EXPECT_TRUE(inside);
  EXPECT_TRUE(crossing.intersects_polygon(kBox, inside));
  EXPECT_FALSE(inside);
  EXPECT_TRUE(corner_cut.intersects_polyline(kBox));
  EXPECT_FALSE(away.intersects_polyline(kBox));
  EXPECT_TRUE((latlon_line_t{{1.5, 0}, {0.5, 0.5}}.intersects_polyline(kBox)))
      << "a line from the extended western boundary into the box";
  EXPECT_FALSE((latlon_line_t{{0.5, 0.5}}.intersects_polyline(kBox)));
}

}  // namespace

}  // namespace range_clip_test
