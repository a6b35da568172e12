#include "kernel/geo/spheroid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kernel/geo/tests/oracle.h"

namespace spheroid_test {

namespace {

using namespace Kelo;
using geo_test::fmt;
using geo_test::numbers;
using geo_test::run_tool;

constexpr double kDeg = M_PI / 180.0;
constexpr double kSec = kDeg / 3600.0;

double s_inf() { return std::numeric_limits<double>::infinity(); }

latlon deg(double lat, double lon) { return {lat * kDeg, lon * kDeg}; }

const CSpheroid& grs80 = CSpheroid::GRS80();
const CSpheroid& bessel = CSpheroid::Bessel();

// The GeographicLib form of a spheroid: a and the flattening as a fraction.
std::string ellipsoid_arg(const CSpheroid& s) { return fmt("-e %.17g 1/%.17g", s.a(), s.inverse_flattening()); }

// The constant-initialised spheroids hold the bits the run-time square root gives.
TEST(Spheroid, ConstantRootsMatchTheRunTimeRoot) {
  for (const CSpheroid* s : {&grs80, &bessel}) {
    volatile double e2 = s->e2(), ep2 = s->ep2();
    EXPECT_EQ(s->e(), std::sqrt(e2));
    EXPECT_EQ(s->ep(), std::sqrt(ep2));
  }
  static_assert(constexpr_sqrt(4.0) == 2.0 && constexpr_sqrt(0.25) == 0.5);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-1000, 1000);
  std::vector<double> cases = {1e-310, 5e-324, 1.0 - 1e-16, 4.0 - 4e-16, 4.0 + 8e-16, 2.0, 3.0, 1e308, 0.0,
                               s_inf()};
  for (int i = 0; i < 200000; ++i) cases.push_back(std::ldexp(mantissa(rng), exponent(rng)));
  for (int i = 0; i < 2000; ++i) {
    double y = std::ldexp(mantissa(rng), exponent(rng) / 2);
    cases.push_back(y * y);  // near perfect squares, the hardest to round
    cases.push_back(std::nextafter(y * y, 0.0));
  }
  for (double x : cases) ASSERT_EQ(constexpr_sqrt(x), std::sqrt(x)) << std::hexfloat << x;
  EXPECT_TRUE(std::isnan(constexpr_sqrt(-1.0)));
}

TEST(Spheroid, ConstantsAndDerivedMembers) {
  EXPECT_EQ(grs80.a(), 6378137.0);
  EXPECT_EQ(grs80.inverse_flattening(), 298.257222101);
  EXPECT_EQ(bessel.a(), 6377397.155);
  EXPECT_EQ(bessel.inverse_flattening(), 299.152813);
  EXPECT_NEAR(grs80.arc_coefficient(0), 6367449.145771046, 1e-8);
  EXPECT_NEAR(grs80.arc_coefficient(1), -16038.508741593581, 1e-10);
  for (const CSpheroid* s : {&grs80, &bessel}) {
    EXPECT_DOUBLE_EQ(s->b(), s->a() * (1 - 1 / s->inverse_flattening()));
    EXPECT_DOUBLE_EQ(s->e() * s->e(), s->e2());
    EXPECT_DOUBLE_EQ(s->ep() * s->ep(), s->ep2());
    EXPECT_DOUBLE_EQ(s->ep2(), s->e2() / (1 - s->e2()));
    EXPECT_DOUBLE_EQ(s->c(), s->a() * s->a() / s->b());
    // The series reproduces the quarter meridian from the pole's radius of
    // curvature: S(pi/2) = A0 pi/2, and M at the pole is c.
    EXPECT_DOUBLE_EQ(s->calc_S(M_PI / 2), s->arc_coefficient(0) * M_PI / 2);
    EXPECT_DOUBLE_EQ(s->calc_M(M_PI / 2), s->c());
    EXPECT_DOUBLE_EQ(s->calc_N(0), s->a());
    EXPECT_DOUBLE_EQ(s->calc_R(0.6), std::sqrt(s->calc_M(0.6) * s->calc_N(0.6)));
  }

  const CSpheroid none;
  EXPECT_FALSE(static_cast<bool>(none));
  EXPECT_TRUE(static_cast<bool>(grs80));
  EXPECT_EQ(CSpheroid(6378137.0, 298.257222101), grs80);
  EXPECT_NE(grs80, bessel);
}

// The meridian arc's derivative is the meridian radius of curvature.
TEST(Spheroid, MeridianArcDerivative) {
  for (double phi : {-1.2, -0.3, 0.0, 0.4, 0.61, 1.0, 1.5}) {
    const double h = 1e-5;
    const double slope = (grs80.calc_S(phi + h) - grs80.calc_S(phi - h)) / (2 * h);
    EXPECT_NEAR(slope, grs80.calc_M(phi), 1e-3) << phi;
  }
}

// ---- distances ---------------------------------------------------------------

TEST(Spheroid, WorkedDistances) {
  const latlon base = deg(35, 135);
  struct {
    latlon to;
    double metres;
    double tolerance;  // half a unit of the printed last digit
  } cases[] = {
      {latlon(base.lat + 30 * kSec, base.lon), 924.505, 0.5e-3},   // 30 arc-seconds north
      {latlon(base.lat, base.lon + 45 * kSec), 1141.102, 0.5e-3},  // 45 arc-seconds east
      {deg(40, 140), 709253.73, 0.5e-2},
      {deg(45, 145), 1398408.16, 0.5e-2},
  };
  for (const auto& c : cases) EXPECT_NEAR(grs80.GeodeticDistance(base, c.to), c.metres, c.tolerance);
}

TEST(Spheroid, DistanceEdgeCases) {
  const latlon p = deg(35, 135);
  EXPECT_EQ(grs80.GeodeticDistance(p, p), 0.0);
  EXPECT_EQ(grs80.GeodeticDistance(deg(0, 1), deg(0, 1)), 0.0);
  // Two equator points: the zero latitudes are moved off the equator.
  const double equator = grs80.GeodeticDistance(deg(0, 135), deg(0, 135.01));
  EXPECT_GT(equator, 0.0);
  EXPECT_NEAR(equator, grs80.a() * 0.01 * kDeg, 1e-3);
  // Never negative, whichever way round.
  for (const latlon& q : {deg(34, 134), deg(36, 134), deg(34, 136), deg(-10, 170), deg(35, 135.0000001)}) {
    EXPECT_GE(grs80.GeodeticDistance(p, q), 0.0);
    EXPECT_GE(grs80.GeodeticDistance(q, p), 0.0);
  }
  // More than a quarter circle apart: the supplementary arc. GeodSolve gives
  // 11428840.709 m; the series is good to 1e-4 at that range.
  EXPECT_NEAR(grs80.GeodeticDistance(deg(10, 0), deg(-20, 100)) / 11428840.709, 1.0, 1e-4);
}

// GeographicLib's exact geodesic: Robbins' series stays within a millimetre
// up to 1000 km and within a few millimetres beyond.
TEST(Spheroid, DistancesAgainstGeodSolve) {
  if (!geo_test::have_tool("GeodSolve")) GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
  for (const CSpheroid* s : {&grs80, &bessel}) {
    std::vector<std::pair<latlon, latlon>> lines;
    std::vector<std::string> input;
    int k = 0;
    for (double lat : {21.0, 26.5, 33.0, 36.0, 40.5, 45.0})
      for (double length : {15.0, 800.0, 20000.0, 150000.0, 900000.0, 1500000.0})
        for (double az : {0.0, 37.0, 90.0, 151.0, 200.0, 271.0}) {
          const double lon = 124.0 + (k++ % 30);
          const double dlat = length * std::cos(az * kDeg) / 111000.0;
          const double dlon = length * std::sin(az * kDeg) / (111000.0 * std::cos(lat * kDeg));
          lines.push_back({deg(lat, lon), deg(lat + dlat, lon + dlon)});
          input.push_back(fmt("%.17g %.17g %.17g %.17g", lat, lon, lat + dlat, lon + dlon));
        }
    const std::vector<std::string> out = run_tool("GeodSolve -i -p 9 " + ellipsoid_arg(*s), input);
    ASSERT_EQ(out.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<double> v = numbers(out[i]);
      ASSERT_EQ(v.size(), 3u) << out[i];
      const double exact = v[2];
      const double tolerance = exact < 1e6 ? 1e-3 : 5e-3;
      EXPECT_NEAR(s->GeodeticDistance(lines[i].first, lines[i].second), exact, tolerance) << input[i];
    }
  }
}

// Lines along or next to a meridian, both ways and in both hemispheres, and
// along the equator: the series is far better than a millimetre on these
// short lines, so any digits lost to the near-vertical azimuth would show.
// Heading south the azimuth lies a hair short of pi.
TEST(Spheroid, MeridionalAndEquatorialDistancesAgainstGeodSolve) {
  if (!geo_test::have_tool("GeodSolve")) GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
  std::vector<std::pair<latlon, latlon>> lines;
  std::vector<std::string> input;
  auto add = [&](double lat1, double lon1, double lat2, double lon2) {
    lines.push_back({deg(lat1, lon1), deg(lat2, lon2)});
    input.push_back(fmt("%.17g %.17g %.17g %.17g", lat1, lon1, lat2, lon2));
  };
  for (double lat : {-60.0, -35.0, -0.05, 0.0, 1.0, 35.0, 60.0, 80.0})
    for (double dlat : {-1.0, -0.1, -0.01, -1e-4, 1e-4, 0.01, 0.1, 1.0})
      for (double dlon : {0.0, 1e-9, -1e-8, 1e-7, -1e-6}) add(lat, 135.0, lat + dlat, 135.0 + dlon);
  for (double lon : {-179.5, 0.0, 139.0})
    for (double dlon : {-1.0, -0.01, 1e-4, 0.1}) add(0.0, lon, 0.0, lon + dlon);
  add(35.0, 135.0, 34.9, 135.1);  // generic lines, every quadrant
  add(35.0, 135.0, 35.1, 134.9);
  add(-20.0, 10.0, -22.0, 12.5);
  add(60.0, -3.0, 61.0, -5.0);
  add(36.0, 140.0, 32.0, 131.0);

  const std::vector<std::string> out = run_tool("GeodSolve -i -p 9 " + ellipsoid_arg(grs80), input);
  ASSERT_EQ(out.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<double> v = numbers(out[i]);
    ASSERT_EQ(v.size(), 3u) << out[i];
    const double exact = v[2];
    const double got = grs80.GeodeticDistance(lines[i].first, lines[i].second);
    EXPECT_NEAR(got, exact, 1e-6 + 1e-10 * exact) << input[i];
    EXPECT_NEAR(grs80.GeodeticDistance(lines[i].second, lines[i].first), exact, 1e-6 + 1e-10 * exact)
        << "reversed " << input[i];
  }
}

TEST(Spheroid, LineLengths) {
  const latlon_line_t line{deg(35, 135), deg(35.1, 135), deg(35.1, 135.2), deg(35, 135.3)};
  const double d01 = grs80.GeodeticDistance(line[0], line[1]);
  const double d12 = grs80.GeodeticDistance(line[1], line[2]);
  const double d23 = grs80.GeodeticDistance(line[2], line[3]);
  const double d30 = grs80.GeodeticDistance(line[3], line[0]);
  EXPECT_DOUBLE_EQ(grs80.GeodeticDistance(line), d01 + d12 + d23);
  EXPECT_DOUBLE_EQ(grs80.GeodeticDistance(line.data(), line.size()), d01 + d12 + d23);
  EXPECT_EQ(grs80.GeodeticDistance(latlon_line_t{deg(1, 1)}), 0.0);
  EXPECT_EQ(grs80.GeodeticDistance(line.data(), 0), 0.0);
  EXPECT_DOUBLE_EQ(GRS80::geodetic_distance(line), grs80.GeodeticDistance(line));
  EXPECT_DOUBLE_EQ(BESSEL::geodetic_distance(line), bessel.GeodeticDistance(line));

  const auto mid = [&](std::size_t i, double t) {
    const latlon& a = line[i];
    const latlon& b = line[(i + 1) % line.size()];
    return latlon(a.lat + t * (b.lat - a.lat), a.lon + t * (b.lon - a.lon));
  };
  struct {
    latlon_position from, to;
    bool closed;
    double expected;
    const char* edge;
  } cases[] = {
      {{0, 0.0}, {2, 1.0}, false, d01 + d12 + d23, "whole open line"},
      {{1, 0.25}, {1, 0.75}, false, grs80.GeodeticDistance(mid(1, 0.25), mid(1, 0.75)), "same segment"},
      {{0, 0.5}, {2, 0.5},
       false,
       grs80.GeodeticDistance(mid(0, 0.5), line[1]) + d12 + grs80.GeodeticDistance(line[2], mid(2, 0.5)),
       "forward over a whole segment"},
      {{2, 0.5}, {0, 0.5},
       false,
       grs80.GeodeticDistance(mid(2, 0.5), line[2]) + grs80.GeodeticDistance(line[2], line[1]) +
           grs80.GeodeticDistance(line[1], mid(0, 0.5)),
       "backward walk"},
      {{3, 0.0}, {0, 0.0}, false, 0.0, "open line: index n-1 is out of range"},
      {{0, 0.0}, {3, 0.5}, true, d01 + d12 + d23 + grs80.GeodeticDistance(line[3], mid(3, 0.5)),
       "closing segment"},
      {{1, 0.75}, {1, 0.25},
       true,
       grs80.GeodeticDistance(mid(1, 0.75), line[2]) + d23 + d30 + d01 + grs80.GeodeticDistance(line[1], mid(1, 0.25)),
       "ring: earlier place on the same segment walks all round"},
      {{3, 0.5}, {1, 0.0}, true, grs80.GeodeticDistance(mid(3, 0.5), line[0]) + d01, "ring: over the closing vertex"},
      {{4, 0.0}, {0, 0.0}, true, 0.0, "ring: index n is out of range"},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(grs80.GeodeticDistance(line, c.from, c.to, c.closed), c.expected, 1e-9) << c.edge;
  EXPECT_DOUBLE_EQ(grs80.GeodeticDistance(line, latlon_position(2, 1.0), false), d01 + d12 + d23);
  EXPECT_EQ(grs80.GeodeticDistance(latlon_line_t(), {0, 0.0}, {0, 0.0}, false), 0.0);
  EXPECT_EQ(grs80.GeodeticDistance(latlon_line_t{deg(1, 1)}, {0, 0.0}, {0, 0.0}, true), 0.0);
}

// ---- areas and azimuths ---------------------------------------------------------

// GeographicLib's exact polygon area, read through a local projection with
// k0 0.9996: the figure comes out k0^2 of the exact one, near enough.
TEST(Spheroid, AreaAgainstPlanimeter) {
  if (!geo_test::have_tool("Planimeter")) GTEST_SKIP() << "Planimeter (geographiclib-tools) is not installed";
  const latlon_line_t polygons[] = {
      {deg(35, 139), deg(35, 139.1), deg(35.1, 139.1), deg(35.1, 139)},                   // square, anticlockwise
      {deg(43.2, 141.3), deg(43.5, 141.2), deg(43.4, 141.6)},                             // triangle, clockwise
      {deg(26.1, 127.6), deg(26.3, 127.7), deg(26.5, 127.9), deg(26.2, 128.0), deg(26.0, 127.8)},  // concave
  };
  const double k0 = 0.9996;
  for (const latlon_line_t& polygon : polygons) {
    std::vector<std::string> input;
    for (const latlon& p : polygon) input.push_back(fmt("%.17g %.17g", p.lat / kDeg, p.lon / kDeg));
    const std::vector<std::string> out = run_tool("Planimeter -p 3 " + ellipsoid_arg(grs80), input);
    ASSERT_EQ(out.size(), 1u);
    const std::vector<double> v = numbers(out[0]);
    ASSERT_EQ(v.size(), 3u) << out[0];
    const double exact = std::fabs(v[2]);
    bool distorted = true;
    EXPECT_NEAR(grs80.GeodeticArea(polygon, &distorted) / (exact * k0 * k0), 1.0, 1e-5) << input[0];
    EXPECT_FALSE(distorted);
  }
}

TEST(Spheroid, AreaFlagAndDegenerateRings) {
  const latlon_line_t square{deg(35, 139), deg(35, 139.1), deg(35.1, 139.1), deg(35.1, 139)};
  const latlon_line_t reversed{square[3], square[2], square[1], square[0]};
  const double area = grs80.GeodeticArea(square, nullptr);
  EXPECT_DOUBLE_EQ(grs80.GeodeticArea(reversed, nullptr), area);  // orientation does not matter
  EXPECT_DOUBLE_EQ(GRS80::geodetic_area(square, nullptr), area);

  bool distorted = false;
  // Vertices about 300 km east and west of the centre: scale above 1.0002.
  grs80.GeodeticArea(latlon_line_t{deg(35, 136), deg(35, 142.6), deg(35.1, 142.6), deg(35.1, 136)}, &distorted);
  EXPECT_TRUE(distorted);
  // About 90 km each way: below.
  grs80.GeodeticArea(latlon_line_t{deg(35, 138), deg(35, 140), deg(35.1, 140), deg(35.1, 138)}, &distorted);
  EXPECT_FALSE(distorted);

  distorted = true;
  EXPECT_EQ(grs80.GeodeticArea(latlon_line_t{deg(35, 139), deg(36, 140)}, &distorted), 0.0);
  EXPECT_FALSE(distorted);
}

TEST(Spheroid, AzimuthSimple) {
  struct {
    latlon from, to;
    double expected;
  } cases[] = {
      {deg(35, 135), deg(36, 135), 0.0},       // north
      {deg(35, 135), deg(34, 135), M_PI},      // south
      {deg(0, 0), deg(0, 90), M_PI / 2},       // east is clockwise from north
      {deg(0, 0), deg(0, -90), -M_PI / 2},     // west
      {deg(0, 0), deg(45, 90), M_PI / 4},      // spherical, not the loxodrome
  };
  for (const auto& c : cases) EXPECT_NEAR(CSpheroid::CalcAzimuthSimple(c.from, c.to), c.expected, 1e-15);
}

// ---- earth-centred coordinates ---------------------------------------------------

TEST(Spheroid, EarthCentredAgainstCartConvert) {
  if (!geo_test::have_tool("CartConvert")) GTEST_SKIP() << "CartConvert (geographiclib-tools) is not installed";
  const latlonalt points[] = {
      {35 * kDeg, 135 * kDeg, 0.0},        {36.1 * kDeg, 140.08 * kDeg, 3776.0},
      {0.0, 0.0, 0.0},                     {-33.9 * kDeg, 151.2 * kDeg, -50.0},
      {45 * kDeg, -179.99 * kDeg, 12000},  {89.9999 * kDeg, 10 * kDeg, 100.0},  // next to the polar axis
      {-89.5 * kDeg, -45 * kDeg, 2800.0},  {24.3 * kDeg, 153.98 * kDeg, 1e5},
  };
  for (const CSpheroid* s : {&grs80, &bessel}) {
    std::vector<std::string> input;
    for (const latlonalt& p : points) input.push_back(fmt("%.17g %.17g %.17g", p.lat / kDeg, p.lon / kDeg, p.alt));
    const std::vector<std::string> out = run_tool("CartConvert -p 9 " + ellipsoid_arg(*s), input);
    ASSERT_EQ(out.size(), std::size(points));
    std::vector<std::string> reverse_input;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::vector<double> v = numbers(out[i]);
      ASSERT_EQ(v.size(), 3u) << out[i];
      point_3<double> xyz;
      s->bla2xyz(points[i], xyz);
      EXPECT_NEAR(xyz.x, v[0], 1e-6) << input[i];
      EXPECT_NEAR(xyz.y, v[1], 1e-6) << input[i];
      EXPECT_NEAR(xyz.z, v[2], 1e-6) << input[i];

      latlonalt back;
      s->xyz2bla({v[0], v[1], v[2]}, back);
      EXPECT_NEAR(back.lat * s->a(), points[i].lat * s->a(), 1e-4) << input[i];
      EXPECT_NEAR(back.lon * s->a() * std::cos(points[i].lat), points[i].lon * s->a() * std::cos(points[i].lat), 1e-4)
          << input[i];
      EXPECT_NEAR(back.alt, points[i].alt, 1e-4) << input[i];
    }
  }
}

TEST(Spheroid, EarthCentredAtThePoles) {
  for (const CSpheroid* s : {&grs80, &bessel})
    for (double sign : {1.0, -1.0}) {
      latlonalt p;
      s->xyz2bla({0.0, 0.0, sign * (s->b() + 250.0)}, p);
      EXPECT_NEAR(p.lat, sign * M_PI / 2, 1e-12);
      EXPECT_NEAR(p.alt, 250.0, 1e-6);
    }
  point_3<double> xyz;
  GRS80::bla2xyz({0.0, 0.0, 10.0}, xyz);
  EXPECT_DOUBLE_EQ(xyz.x, grs80.a() + 10.0);
  latlonalt back;
  BESSEL::xyz2bla({bessel.a(), 0.0, 0.0}, back);
  EXPECT_EQ(back.lat, 0.0);
  EXPECT_NEAR(back.alt, 0.0, 1e-9);
}

// ---- Tokyo datum and JGD2000 ------------------------------------------------------

TEST(Spheroid, TokyoDatumShift) {
  // The linear formula in degrees, written out once more.
  const double b = 36.0, l = 139.8333333333333;
  const latlon tokyo = deg(b, l);
  const latlon jgd = CSpheroid::bsl2grs(tokyo);
  EXPECT_NEAR(jgd.lat / kDeg, b - 0.00010695 * b + 0.000017464 * l + 0.0046017, 1e-12);
  EXPECT_NEAR(jgd.lon / kDeg, l - 0.000046038 * b - 0.000083043 * l + 0.010040, 1e-12);
  const latlon there = CSpheroid::grs2bsl(jgd);
  EXPECT_NEAR(there.lat / kDeg, jgd.lat / kDeg + 0.00010696 * jgd.lat / kDeg - 0.000017467 * jgd.lon / kDeg - 0.0046020,
              1e-12);
  // Out and back agrees to better than a few centimetres.
  EXPECT_NEAR((there.lat - tokyo.lat) * grs80.a(), 0.0, 0.05);
  EXPECT_NEAR((there.lon - tokyo.lon) * grs80.a(), 0.0, 0.05);
  // The shift near Tokyo is about +12 arc-seconds in latitude and -12 in longitude.
  EXPECT_NEAR((jgd.lat - tokyo.lat) / kSec, 11.6, 0.5);
  EXPECT_NEAR((jgd.lon - tokyo.lon) / kSec, -11.6, 0.5);

  latlon out;
  CSpheroid::bsl2grs(tokyo, out);
  EXPECT_EQ(out, jgd);
  CSpheroid::grs2bsl(jgd, out);
  EXPECT_EQ(out, there);
}

}  // namespace

}  // namespace spheroid_test
