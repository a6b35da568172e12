/*
 * Checks the transverse Mercator classes in three ways: against printed worked examples, against
 * PROJ's proj command, and against the rules they keep for zones, copying, scale factors and
 * splitting. Angles are written in degrees, turned into radians by deg(), and passed to bl2xy for
 * plane metres; xy2bl makes the way back. The PROJ comparisons send a grid of points to the
 * external tool as text and match its output lines to the points by index, so order and count must
 * agree. They use a fixture that skips them where the tool is absent, while the other tests need
 * nothing outside the library.
 */
#include "kernel/geo/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel/geo/tests/oracle.h"

namespace transverse_mercator_test {

namespace {

using namespace Kelo;
using geo_test::fmt;
using geo_test::numbers;
using geo_test::run_tool;

constexpr double kDeg = M_PI / 180.0;
constexpr double kEarth = 6378137.0;  // metres per radian, near enough for angular tolerances

latlon deg(double lat, double lon) { return {lat * kDeg, lon * kDeg}; }

// ---- the worked examples as printed ----------------------------------------

TEST(TransverseMercator, Zone9WorkedExample) {
  const CTmJGD tm(9u);
  const latlon p = deg(36.0 + 6.0 / 60, 140.0 + 5.0 / 60);
  point_2<double> xy;
  double convergence = 0;
  tm.bl2xy(p, xy, &convergence);
  // x runs east and y north. The tolerance is half a unit in the fourth decimal, so the result
  // must round to the printed figure.
  EXPECT_NEAR(xy.x, 22510.2007, 0.5e-4);
  EXPECT_NEAR(xy.y, 11123.8185, 0.5e-4);
  EXPECT_NEAR(convergence, 0.0025708649, 0.5e-10);

  latlon back;
  double back_convergence = 0;
  tm.xy2bl(xy, back, &back_convergence);
  // 1e-14 radian is under a tenth of a micrometre on the ground, so the round trip is held far
  // tighter than the printed example.
  EXPECT_NEAR(back.lat, p.lat, 1e-14);
  EXPECT_NEAR(back.lon, p.lon, 1e-14);
  EXPECT_NEAR(back_convergence, convergence, 1e-9);  // the inverse series agrees
}

TEST(TransverseMercator, Utm54WorkedExample) {
  const latlon p = deg(35, 141);
  const point_2<double> north = CTmUTM(54u, false).bl2xy(p);
  // Zone 54 has its central meridian at 54 * 6 - 183 = 141 degrees, the longitude of p, so x is
  // the bare false easting and can be compared exactly.
  EXPECT_EQ(north.x, 500000.0);
  EXPECT_NEAR(north.y, 3873043.0644, 0.5e-4);
  const point_2<double> south = CTmUTM(54u, true).bl2xy(p);
  EXPECT_EQ(south.x, 500000.0);
  EXPECT_DOUBLE_EQ(south.y, north.y + 10000000.0);
}

// Every zone's origin maps to its offset exactly, and back.
TEST(TransverseMercator, OriginsMapToOffsetExactly) {
  // Storing by value slices each temporary down to CTransverseMercator, so what the projection
  // needs, its spheroid included, must survive in the base after the derived object is gone.
  std::vector<CTransverseMercator> all;
  for (unsigned z = 1; z <= 19; ++z) {
    all.push_back(CTmJGD(z));
    all.push_back(CTmTKY(z));
  }
  for (unsigned z = 1; z <= 60; ++z) {
    all.push_back(CTmUTM(z, false));
    all.push_back(CTmUTM(z, true));
  }
  for (const CTransverseMercator& tm : all) {
    ASSERT_NE(tm.Spheroid(), nullptr);
    const point_2<double> xy = tm.bl2xy(tm.Origin());
    EXPECT_EQ(xy.x, tm.Offset().x);
    EXPECT_EQ(xy.y, tm.Offset().y);
    const latlon back = tm.xy2bl(xy);
    EXPECT_EQ(back, tm.Origin());
  }
}

// ---- PROJ as the oracle ------------------------------------------------------

struct OracleZone {
  std::string name;
  // Held as the base class, so plane zones and UTM zones go through the same check.
  CTransverseMercator tm;
  std::string proj;  // the same projection in PROJ's terms
};

// Forward and inverse within 1 mm of PROJ over a grid covering the zone.
void check_against_proj(const OracleZone& zone, double lat_span, double lon_span) {
  const latlon o = zone.tm.Origin();
  // UTM origins lie on the equator, so their grid is centred on 35 degrees instead, on the
  // southern side when the offset has a positive northing. With a span of 10, UTM 54S is tested
  // from 45 S to 25 S; a plane zone stays centred on its own origin.
  const double lat0 = o.lat == 0.0 ? 35.0 * kDeg * (zone.tm.Offset().y > 0 ? -1 : 1) : o.lat;
  std::vector<latlon> points;
  std::vector<std::string> lines;
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j) {
      // Nine steps each way give 81 points. The product is already a double when it is divided by
      // 4, so the steps are fractional: a span of 3 degrees moves by 0.75.
      const latlon p(lat0 + lat_span * kDeg * i / 4, o.lon + lon_span * kDeg * j / 4);
      points.push_back(p);
      // proj reads longitude before latitude, in degrees, the reverse of the latlon order.
      lines.push_back(fmt("%.15g %.15g", p.lon / kDeg, p.lat / kDeg));
    }
  const std::vector<std::string> out = run_tool("proj -f %.6f " + zone.proj, lines);
  // The loop below pairs output with points by index, so a missing or extra line must stop here. A
  // failed ASSERT leaves just this helper; the calling test goes on to its next zone.
  ASSERT_EQ(out.size(), points.size()) << zone.name;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::vector<double> v = numbers(out[i]);
    ASSERT_EQ(v.size(), 2u) << zone.name << ": " << out[i];
    const point_2<double> expected{v[0], v[1]};
    const point_2<double> xy = zone.tm.bl2xy(points[i]);
    EXPECT_NEAR(xy.x, expected.x, 1e-3) << zone.name << " point " << i;
    EXPECT_NEAR(xy.y, expected.y, 1e-3) << zone.name << " point " << i;
    // The inverse starts from PROJ's coordinates, not from xy, so an error in the forward series
    // cannot be cancelled by a matching one in the inverse.
    const latlon back = zone.tm.xy2bl(expected);
    EXPECT_NEAR((back.lat - points[i].lat) * kEarth, 0.0, 1e-3) << zone.name << " point " << i;
    // A radian of longitude shrinks with the cosine of the latitude, so the difference is scaled
    // to metres along the parallel before the 1 mm limit applies.
    EXPECT_NEAR((back.lon - points[i].lon) * kEarth * std::cos(points[i].lat), 0.0, 1e-3)
        << zone.name << " point " << i;
  }
}

class ProjOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so a machine without the tool
    // reports skipped tests, not failed ones.
    if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj (proj-bin) is not installed";
  }
};

// Builds the PROJ definition of a plane zone with scale 0.9999 and no offsets. Seventeen
// significant digits carry the origin's doubles through text without loss, and the trailing space
// separates the ellipsoid terms.
std::string tmerc(const latlon& o, const char* ellipsoid) {
  return fmt("+proj=tmerc +lat_0=%.17g +lon_0=%.17g +k=0.9999 +x_0=0 +y_0=0 ", o.lat / kDeg, o.lon / kDeg) +
         ellipsoid;
}

// The 19 plane zones span about 1.5 degrees each way from their origins.
TEST_F(ProjOracle, PlaneZonesJgd2000) {
  for (unsigned z = 1; z <= 19; ++z) {
    const CTmJGD tm(z);
    check_against_proj({"JGD zone " + std::to_string(z), tm, tmerc(tm.Origin(), "+a=6378137 +rf=298.257222101")},
                       1.5, 1.5);
  }
}

TEST_F(ProjOracle, PlaneZonesTokyo) {
  // The Tokyo-datum spheroid's own inverse flattening, not PROJ's preset.
  for (unsigned z = 1; z <= 19; ++z) {
    const CTmTKY tm(z);
    check_against_proj({"TKY zone " + std::to_string(z), tm, tmerc(tm.Origin(), "+a=6377397.155 +rf=299.152813")},
                       1.5, 1.5);
  }
}

// UTM zones over Japan, 3 degrees each side of the central meridian, both
// hemispheres (the southern grid mirrored to 35 S).
TEST_F(ProjOracle, UtmZones51To56) {
  for (unsigned z = 51; z <= 56; ++z) {
    for (bool south : {false, true}) {
      const std::string name = "UTM " + std::to_string(z) + (south ? "S" : "N");
      const std::string proj = "+proj=utm +zone=" + std::to_string(z) + (south ? " +south" : "") + " +ellps=GRS80";
      check_against_proj({name, CTmUTM(z, south), proj}, 10.0, 3.0);
    }
  }
}

// ---- zones and empty projections ---------------------------------------------

TEST(TransverseMercator, NearestZone) {
  struct {
    double lon_deg;
    unsigned zone;
  } cases[] = {
      {141.0, 54}, {179.9, 60}, {-180.0, 1}, {180.0, 1}, {-0.5, 30}, {0.0, 31}, {5.9, 31}, {-177.0, 1}, {540.0, 1},
  };
  // The cases fit floor((lon + 180) / 6) + 1 after wrapping: 141 gives 53.5, so zone 54. A
  // boundary belongs to the zone on its east, so 0.0 falls in 31 while -0.5 falls in 30. Both 180
  // and 540 wrap to -180 and land in zone 1.
  for (const auto& c : cases) {
    EXPECT_EQ(CTmUTM::NearestZone(deg(35, c.lon_deg)), c.zone) << c.lon_deg;
    EXPECT_EQ(CTmUTM::NearestOrigin(deg(35, c.lon_deg)), CTmUTM::GetOrigin(c.zone)) << c.lon_deg;
  }
  EXPECT_NEAR(CTmUTM::GetOrigin(54u).lon, 141.0 * kDeg, 1e-15);
}

TEST(TransverseMercator, InvalidZonesGiveEmptyProjections) {
  EXPECT_EQ(CTmUTM(0u, false).Spheroid(), nullptr);
  EXPECT_EQ(CTmUTM(61u, true).Spheroid(), nullptr);
  EXPECT_EQ(CTmJGD(20u).Spheroid(), nullptr);
  EXPECT_EQ(CTmTKY(0u).Spheroid(), nullptr);
  EXPECT_EQ(CTmJPRCS(CSpheroid::Bessel(), 20u).Spheroid(), nullptr);

  // Starts away from zero so that the reset to (0, 0) on a rejected zone can be seen.
  latlon o(1.0, 1.0);
  EXPECT_FALSE(CTmUTM::GetOrigin(61u, o));
  EXPECT_EQ(o, latlon(0.0, 0.0));
  EXPECT_FALSE(CTmJPRCS::GetOrigin(0u, o));

  // A failed Init leaves the projection as it was.
  CTmJGD tm(9u);
  const CTransverseMercator before = tm;
  EXPECT_FALSE(tm.Init(20u));
  EXPECT_TRUE(tm == before);
}

TEST(TransverseMercator, EqualityAndUsability) {
  // Equality goes by the projection's parameters, not its class: a zone built through CTmJPRCS
  // with the same spheroid compares equal.
  EXPECT_TRUE(CTmJGD(9u) == CTmJPRCS(CSpheroid::GRS80(), 9u));
  EXPECT_FALSE(CTmJGD(9u) == CTmTKY(9u));  // other spheroid
  EXPECT_FALSE(CTmJGD(9u) == CTmJGD(8u));
  EXPECT_TRUE(CTransverseMercator() == CTmJGD(20u));  // both empty

  // != with a spheroid: exactly one of the two usable.
  EXPECT_TRUE(CTransverseMercator() != CSpheroid::GRS80());
  // Both sides are usable here, so the result is false although GRS80 and Bessel differ; this
  // operator does not compare the spheroids' values.
  EXPECT_FALSE(CTmJGD(9u) != CSpheroid::Bessel());
  EXPECT_FALSE(CTransverseMercator() != CSpheroid());
  EXPECT_TRUE(CTmJGD(9u) != CSpheroid());
}

TEST(TransverseMercator, GenericOwnsItsSpheroid) {
  const CSpheroid custom(6378388.0, 297.0);
  CTmGeneric copy;
  {
    // The original dies at the end of this block. Had the assignment copied its spheroid pointer
    // as it stood, copy would be left pointing into a destroyed object.
    const CTmGeneric original(custom, deg(36, 140), 0.9999, {100.0, 200.0});
    copy = original;
  }
  ASSERT_NE(copy.Spheroid(), nullptr);
  EXPECT_EQ(*copy.Spheroid(), custom);
  const CTmGeneric second(copy);
  EXPECT_NE(second.Spheroid(), copy.Spheroid());  // each points at its own member
  EXPECT_TRUE(second == copy);
  const point_2<double> xy = second.bl2xy(deg(36, 140));
  EXPECT_EQ(xy.x, 100.0);
  EXPECT_EQ(xy.y, 200.0);

  // Assigning an empty projection must clear the pointer too, not aim it at the object's own
  // member.
  copy = CTmGeneric();
  EXPECT_EQ(copy.Spheroid(), nullptr);
}

// ---- front ends ----------------------------------------------------------------

TEST(TransverseMercator, FrontEndsMatchTheClasses) {
  const latlon p = deg(35.5, 139.5);
  point_2<double> xy;
  latlon back;

  ASSERT_TRUE(JGD::bl2xy(9u, p, xy));
  const point_2<double> jgd = CTmJGD(9u).bl2xy(p);
  EXPECT_EQ(xy.x, jgd.x);
  EXPECT_EQ(xy.y, jgd.y);
  ASSERT_TRUE(JGD::xy2bl(9u, xy, back));
  EXPECT_EQ(back, CTmJGD(9u).xy2bl(xy));

  ASSERT_TRUE(TKY::bl2xy(9u, p, xy));
  const point_2<double> tky = CTmTKY(9u).bl2xy(p);
  EXPECT_EQ(xy.x, tky.x);
  EXPECT_EQ(xy.y, tky.y);

  // UTM front end: no hemisphere, the south gets negative northings.
  ASSERT_TRUE(UTM::bl2xy(54u, deg(-35, 141), xy));
  // CTmUTM with the southern flag would add 10,000,000 to this northing; the front end leaves it
  // negative.
  EXPECT_NEAR(xy.y, -3873043.0644, 0.5e-4);

  point_2<double> untouched{7.0, 8.0};
  EXPECT_FALSE(JGD::bl2xy(20u, p, untouched));
  EXPECT_FALSE(UTM::bl2xy(0u, p, untouched));
  EXPECT_EQ(untouched.x, 7.0);
  EXPECT_EQ(untouched.y, 8.0);

  const latlon_line_t line{deg(35, 139), deg(35.2, 139.9), deg(36, 140)};
  // The leftover point shows that the vector forms replace the output's contents: three points
  // come back, not four.
  std::vector<point_2<double>> pts{{1, 1}};
  ASSERT_TRUE(JGD::bl2xy(9u, line, pts));
  ASSERT_EQ(pts.size(), 3u);
  latlon_line_t round;
  ASSERT_TRUE(JGD::xy2bl(9u, pts, round));
  ASSERT_EQ(round.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(round[i].distance(line[i]), 0.0, 1e-14);
  EXPECT_FALSE(JGD::xy2bl(20u, pts, round));
}

// ---- scale factors, rectangles and splitting ------------------------------------

TEST(TransverseMercator, ScaleFactor) {
  const CTmUTM tm(54u, false);
  const angle_2<double> lat{35 * kDeg};
  EXPECT_EQ(tm.CalcScaleFactor({500000.0, 3.8e6}, lat), 0.9996);  // on the central meridian
  EXPECT_EQ(tm.CalcScaleFactor({600000.0, 3.8e6}, lat), tm.CalcScaleFactor({400000.0, 3.8e6}, lat));

  // The point farthest from the central meridian sits in the middle of the list, so taking the
  // first or last entry would not pass.
  const std::vector<point_2<double>> xy{{500000, 0}, {700000, 0}, {600000, 0}};
  const latlon_line_t bl{deg(35, 141), deg(35, 143), deg(35, 142)};
  EXPECT_EQ(tm.CalcMaxScaleFactor(xy, bl), tm.CalcScaleFactor(xy[1], {bl[1].lat}));
  EXPECT_EQ(tm.CalcMaxScaleFactor({}, bl), 0.0);
}

// Point scale factor and meridian convergence from PROJ's verbose report.
TEST_F(ProjOracle, ScaleFactorAndConvergence) {
  const struct {
    CTransverseMercator tm;
    std::string proj;
  } zones[] = {
      {CTmJGD(9u), tmerc(CTmJGD(9u).Origin(), "+a=6378137 +rf=298.257222101")},
      {CTmUTM(54u, false), "+proj=utm +zone=54 +ellps=GRS80"},
  };
  for (const auto& zone : zones) {
    std::vector<latlon> points;
    std::vector<std::string> lines;
    // Offsets on both sides of the central meridian make the convergence take both signs, so a
    // sign convention different from PROJ's would show.
    for (double dlat : {-1.5, 0.5, 1.5})
      for (double dlon : {-2.5, -1.0, 0.3, 2.0}) {
        const latlon p(36 * kDeg + dlat * kDeg, zone.tm.Origin().lon + dlon * kDeg);
        points.push_back(p);
        lines.push_back(fmt("%.15g %.15g", p.lon / kDeg, p.lat / kDeg));
      }
    std::vector<double> scales, convergences;
    for (const std::string& l : run_tool("proj -V " + zone.proj, lines)) {
      // rfind with position 0 tests for a prefix. Each matching line of the report adds one value,
      // and the size checks below confirm one per point before they are paired by index.
      if (l.rfind("Parallel scale (k)", 0) == 0) scales.push_back(std::stod(l.substr(l.find(':') + 1)));
      if (l.rfind("Convergence", 0) == 0) convergences.push_back(std::stod(l.substr(l.find('[') + 1)) * kDeg);
    }
    ASSERT_EQ(scales.size(), points.size());
    ASSERT_EQ(convergences.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      point_2<double> xy;
      double convergence = 0;
      zone.tm.bl2xy(points[i], xy, &convergence);
      EXPECT_NEAR(zone.tm.CalcScaleFactor(xy, {points[i].lat}), scales[i], 2e-8) << lines[i];
      EXPECT_NEAR(convergence, convergences[i], 1e-9) << lines[i];
      latlon back;
      double back_convergence = 0;
      zone.tm.xy2bl(xy, back, &back_convergence);
      EXPECT_NEAR(back_convergence, convergences[i], 1e-9) << lines[i];
    }
  }
}

TEST(TransverseMercator, CheckValid) {
  const CTmJGD tm(9u);
  latlon corners[4];
  struct {
    rect_2<double> rect;
    bool valid;
    const char* edge;
  } cases[] = {
      {{{-10000, -20000}, {30000, 40000}}, true, "an ordinary rectangle"},
      {{{10, 0}, {0, 10}}, false, "minimum x above maximum x"},
      {{{0, 10}, {10, 0}}, false, "minimum y above maximum y"},
      {{{-3.0e6, 0}, {3.0e6, 1000}}, false, "corner scale factor above 1.1"},
      // Beyond a pole the longitudes of a rectangle with width swap round and
      // fail the order test; on the central meridian only the latitude tells.
      {{{0, 0}, {0, 7.0e6}}, false, "corner beyond the north pole"},
      {{{0, -15.0e6}, {0, 0}}, false, "corner beyond the south pole"},
      {{{0, 0}, {0, 5.0e6}}, true, "zero width, short of the pole"},
  };
  // Zone 9's origin at 36 N is about 6.0e6 m from the north pole and 14.0e6 m from the south pole,
  // so 7.0e6 and -15.0e6 overshoot while 5.0e6 does not. At 3,000 km east or west the scale is
  // roughly 1 + x²/2R², about 1.11, just over the limit.
  for (const auto& c : cases) EXPECT_EQ(tm.CheckValid(c.rect, corners), c.valid) << c.edge;

  // The loop reused corners for other rectangles, so they are filled again before being compared.
  ASSERT_TRUE(tm.CheckValid(cases[0].rect, corners));
  latlon expected[4];
  tm.xy2bl(cases[0].rect, expected);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(corners[i], expected[i]) << "corner " << i;
  // Corners run anticlockwise from the lower left: 0 to 1 goes east along the bottom, 1 to 2 north
  // up the right side.
  EXPECT_LT(corners[0].lon, corners[1].lon);
  EXPECT_LT(corners[1].lat, corners[2].lat);
}

TEST(TransverseMercator, SplitSegments) {
  const CTmJGD tm(9u);
  struct {
    double length;
    bool first;
    std::vector<double> along;  // expected plane positions of the points
  } cases[] = {
      {45000, true, {0, 15000, 30000, 45000}},
      {45000, false, {15000, 30000, 45000}},
      {20000, true, {0, 20000}},  // exactly the limit: not divided
      {20000, false, {20000}},
      {40000.5, true, {0, 40000.5 / 3, 2 * 40000.5 / 3, 40000.5}},
  };
  // A segment is cut into the fewest equal parts of at most 20,000 m: 45,000 gives three of
  // 15,000, and 40,000.5 needs three because two would be just over the limit.
  for (const auto& c : cases) {
    latlon_line_t line{deg(1, 1)};  // points are appended after what is there
    const point_2<double> from{1000, -5000};
    // A unit vector (0.36 + 0.64 = 1), so the positions in along are true distances on a slanted
    // segment.
    const point_2<double> dir{0.6, 0.8};
    tm.split(line, from, {from.x + dir.x * c.length, from.y + dir.y * c.length}, c.first);
    ASSERT_EQ(line.size(), c.along.size() + 1) << c.length;
    for (std::size_t i = 0; i < c.along.size(); ++i) {
      // Points are spaced evenly in the plane and then projected back, not interpolated in
      // latitude and longitude.
      const latlon expected = tm.xy2bl(point_2<double>{from.x + dir.x * c.along[i], from.y + dir.y * c.along[i]});
      EXPECT_NEAR(line[i + 1].distance(expected), 0.0, 1e-15) << c.length << " point " << i;
    }
  }
  EXPECT_EQ(tm.split({0, 0}, {45000, 0}).size(), 4u);
}

TEST(TransverseMercator, SplitRectangleIsARingFromCorner3) {
  const CTmJGD tm(9u);
  const rect_2<double> small{{0, 0}, {10000, 5000}};
  latlon c[4];
  tm.xy2bl(small, c);
  const latlon_line_t ring = tm.split(small);
  // The ring is not closed: corner 3 comes last and is not repeated at the start.
  ASSERT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring[0], c[0]);
  EXPECT_EQ(ring[1], c[1]);
  EXPECT_EQ(ring[2], c[2]);
  EXPECT_EQ(ring[3], c[3]);

  // Long left edge (corner 3 to 0): the ring starts after corner 3 on it.
  const rect_2<double> tall{{0, 0}, {10000, 50000}};
  tm.xy2bl(tall, c);
  const latlon_line_t outline = tm.split(tall);
  // Sides are walked 3-0, 0-1, 1-2, 2-3, each adding its points without its start. The 50,000 m
  // sides are cut in three and add 3 points each, the 10,000 m sides add 1, which puts corners 0,
  // 1, 2 and 3 at indices 2, 3, 6 and 7.
  ASSERT_EQ(outline.size(), 3u + 1 + 3 + 1);
  EXPECT_NEAR(outline[0].distance(tm.xy2bl(point_2<double>{0, 50000.0 * 2 / 3})), 0.0, 1e-15);
  EXPECT_EQ(outline[2], c[0]);
  EXPECT_EQ(outline[3], c[1]);
  EXPECT_EQ(outline[6], c[2]);
  EXPECT_EQ(outline.back(), c[3]);

  // Unlike split, which appends, the rectangle form of xy2bl replaces what the line held, so the
  // size is 4 and not 5.
  latlon_line_t four{deg(1, 1)};
  tm.xy2bl(tall, four);
  EXPECT_EQ(four.size(), 4u);
}

}  // namespace

}  // namespace transverse_mercator_test
