/*
 * Checks the world map projections in both directions, first against the proj command-line tool on
 * grids of positions and then against values worked out by hand. Each comparison case brings a
 * map, the sphere radius that fits its extent, the matching arguments for the tool and a grid. The
 * tool's plane points, not our own, are fed to the inverse, so an error in one direction cannot
 * hide one in the other. Tests that use the tool are skipped when it is not installed. The
 * remaining tests cover poles, antipodes, interruptions, points off the map and heights.
 */
#include "kernel/geo/world_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/geo/tests/oracle.h"

namespace world_projection_test {

namespace {

using namespace Kelo;
using geo_test::fmt;
using geo_test::numbers;
using geo_test::run_tool;

constexpr double kDeg = M_PI / 180.0;

// Latitude comes first here, while the tool reads and writes longitude first. Maps take radians,
// the tool takes degrees.
latlon deg(double lat, double lon) { return {lat * kDeg, lon * kDeg}; }
angle_2<double> rad(double degrees) { return {degrees * kDeg}; }

// Longitude difference brought into (-pi, pi], so that +-180 compare equal.
double lon_diff(double a, double b) { return std::remainder(a - b, 2.0 * M_PI); }

// ---- comparison with the proj tool -------------------------------------------

struct oracle_case {
  const char* name;
  // A factory instead of a finished map: the test parameters are copied by the framework, and a
  // unique_ptr could not be.
  std::function<std::unique_ptr<proj_map>()> make;
  double R;            // the sphere's radius in plane units
  std::string proj;    // the same projection for the proj tool
  // In degrees, with both ends included.
  double lat_lo, lat_hi, lat_step;
  double lon_lo, lon_hi, lon_step;
};

// 17 significant digits are enough to give back the same double, so the tool works with exactly
// our radius. The second number is not used by this format.
std::string R_arg(double R) { return fmt(" +R=%.17g", R, 0.0); }

// Extent half width 1000 for every map; each R follows from it.
constexpr double W = 1000.0, H = 500.0;

std::vector<oracle_case> oracle_cases() {
  // The radius follows from how far each map reaches for R = 1. Cylindrical maps reach pi, so R =
  // 1000 / pi = 318.3; the equal-area azimuthal map reaches 2, so R = 500; Hammer and Mollweide
  // reach 2 * sqrt(2), so R = 353.6. A wrong divisor would show as the same relative error at all
  // points.
  const double s2 = std::sqrt(2.0);
  return {
      {"mercator", [] { return std::make_unique<proj_mercator>(W, 2 * W, rad(20)); }, W / M_PI, "+proj=merc +lon_0=20",
       -80, 80, 16, -179, 179, 22},
      {"miller", [] { return std::make_unique<proj_miller>(W, 2 * W, rad(-30)); }, W / M_PI, "+proj=mill +lon_0=-30",
       -88, 88, 16, -179, 179, 22},
      // centre off the equator, antipode (-30, -140) not on the grid
      {"azeq", [] { return std::make_unique<proj_azeq>(W, W, rad(30), rad(40), angle_2<double>{M_PI}); }, W / M_PI,
       "+proj=aeqd +lat_0=30 +lon_0=40", -80, 80, 20, -170, 170, 34},
      // polar centre: the inverse takes its own longitude rule
      {"azeq north pole", [] { return std::make_unique<proj_azeq>(W, W, rad(90), rad(10), angle_2<double>{M_PI}); },
       W / M_PI, "+proj=aeqd +lat_0=90 +lon_0=10", -80, 80, 20, -170, 170, 34},
      {"azeq south pole", [] { return std::make_unique<proj_azeq>(W, W, rad(-90), rad(0), angle_2<double>{M_PI}); },
       W / M_PI, "+proj=aeqd +lat_0=-90", -80, 80, 20, -170, 170, 34},
      {"aitoff", [] { return std::make_unique<proj_aitoff>(W, H, rad(0)); }, W / M_PI, "+proj=aitoff", -85, 85, 17,
       -175, 175, 25},
      // lon 170 lat -80 is avoided: there the tool's inverse takes a zero
      // denominator for a zero longitude difference
      // the central meridian is kept halved inside
      {"aitoff off centre", [] { return std::make_unique<proj_aitoff>(W, H, rad(100)); }, W / M_PI,
       "+proj=aitoff +lon_0=100", -85, 85, 17, -175, 175, 25},
      {"lambert azea", [] { return std::make_unique<proj_lambert_azea>(W, W, rad(45), rad(-100)); }, W / 2,
       "+proj=laea +lat_0=45 +lon_0=-100", -80, 80, 20, -175, 175, 25},
      {"lambert conic", [] {
         return std::make_unique<proj_lambert_conic>(W, W, rad(45), rad(29), rad(20), rad(135));
       }, 0.35 * W, "+proj=lcc +lat_1=45 +lat_2=29 +lat_0=20 +lon_0=135", -60, 85, 15, -175, 175, 25},
      // southern cone: the apex is the south pole
      {"lambert conic south", [] {
         return std::make_unique<proj_lambert_conic>(W, W, rad(-45), rad(-29), rad(-20), rad(0));
       }, 0.35 * W, "+proj=lcc +lat_1=-45 +lat_2=-29 +lat_0=-20", -85, 60, 15, -175, 175, 25},
      {"hammer", [] { return std::make_unique<proj_hammer>(W, H, rad(0)); }, W / (2 * s2), "+proj=hammer", -85, 85,
       17, -175, 175, 25},
      {"hammer off centre", [] { return std::make_unique<proj_hammer>(W, H, rad(-120)); }, W / (2 * s2),
       "+proj=hammer +lon_0=-120", -85, 85, 17, -175, 175, 25},
      // the tool's pole is approximate; the exact pole is checked below
      {"mollweide", [] { return std::make_unique<proj_mollweide>(W, H, rad(50)); }, W / (2 * s2),
       "+proj=moll +lon_0=50", -88, 88, 16, -179, 179, 22},
      {"sinusoidal", [] { return std::make_unique<proj_sinusoidal>(W, H, rad(-60)); }, W / M_PI,
       "+proj=sinu +lon_0=-60", -85, 85, 17, -179, 179, 22},
      {"eckert iv", [] { return std::make_unique<proj_eckert_iv>(W, H, rad(10)); }, W / 2.653000856354005,
       "+proj=eck4 +lon_0=10", -89, 89, 17.8, -179, 179, 22},
      {"eckert vi", [] { return std::make_unique<proj_eckert_vi>(W, H, rad(0)); }, W / 2.770964967578247,
       "+proj=eck6", -90, 90, 15, -179, 179, 22},
      {"bonne", [] { return std::make_unique<proj_bonne>(W, W, rad(45), rad(15)); }, W / M_PI,
       "+proj=bonne +lat_1=45 +lon_0=15", -85, 85, 17, -170, 170, 34},
      // lobe edges at -100, -40, -20, 80 fall between grid longitudes
      {"goode", [] { return std::make_unique<proj_goode>(W, H); }, W / M_PI, "+proj=igh", -85, 85, 10, -172, 172,
       25},
  };
}

class WorldMapOracle : public ::testing::TestWithParam<oracle_case> {};

TEST_P(WorldMapOracle, ForwardAndInverseMatchProjTool) {
  if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj not installed";
  const oracle_case& c = GetParam();
  const auto map = c.make();
  // Scales with the sphere: for R = 318.3 it is about 3.2e-7 plane units.
  const double tol = 1e-9 * c.R;

  std::vector<latlon> grid;
  std::vector<std::string> lines;
  // The small addition keeps the last row when repeated adding overshoots slightly; steps of 17.8
  // from -89 should still include 89.
  for (double lat = c.lat_lo; lat <= c.lat_hi + 1e-9; lat += c.lat_step)
    for (double lon = c.lon_lo; lon <= c.lon_hi + 1e-9; lon += c.lon_step) {
      grid.push_back(deg(lat, lon));
      lines.push_back(fmt("%.17g %.17g", lon, lat));
    }
  // Without the format option the tool would print rounded plane coordinates, and angles in
  // degrees, minutes and seconds on the way back. The grid tolerance needs full decimals.
  const std::string args = c.proj + R_arg(c.R) + " -f %.17g";
  const std::vector<std::string> fwd = run_tool("proj " + args, lines);
  // Results are matched to grid points by position only, so a missing line would shift all the
  // following ones.
  ASSERT_EQ(fwd.size(), grid.size());

  std::vector<point_2<double>> plane(grid.size());
  std::vector<std::string> inv_lines;
  for (size_t i = 0; i < grid.size(); ++i) {
    const std::vector<double> xy = numbers(fwd[i]);
    ASSERT_EQ(xy.size(), 2u) << fwd[i];
    point_2<double> ours{};
    ASSERT_TRUE(map->bl2xy(grid[i], ours)) << c.name << " at " << lines[i];
    EXPECT_NEAR(ours.x, xy[0], tol) << c.name << " x at " << lines[i];
    EXPECT_NEAR(ours.y, xy[1], tol) << c.name << " y at " << lines[i];
    // Keeps the tool's coordinates for the inverse, so that both inverses start from the same
    // point.
    plane[i] = {xy[0], xy[1]};
    inv_lines.push_back(fmt("%.17g %.17g", xy[0], xy[1]));
  }

  const std::vector<std::string> inv = run_tool("proj -I " + args, inv_lines);
  ASSERT_EQ(inv.size(), grid.size());
  for (size_t i = 0; i < grid.size(); ++i) {
    const std::vector<double> ll = numbers(inv[i]);
    ASSERT_EQ(ll.size(), 2u) << inv[i];
    latlon ours;
    ASSERT_TRUE(map->xy2bl(plane[i], ours)) << c.name << " inverse at " << inv_lines[i];
    // In radians, hence the conversion of the tool's degrees. It corresponds to a few millimetres
    // on the Earth.
    EXPECT_NEAR(ours.lat, ll[1] * kDeg, 1e-9) << c.name << " lat at " << inv_lines[i];
    // the longitude is indeterminate at a pole
    if (std::fabs(ll[1]) < 90.0 - 1e-7) {
      EXPECT_NEAR(lon_diff(ours.lon, ll[0] * kDeg), 0.0, 1e-9) << c.name << " lon at " << inv_lines[i];
    }
  }
}

// Test names may not contain blanks, so "azeq north pole" becomes azeq_north_pole. Names have to
// stay different after this replacement.
INSTANTIATE_TEST_SUITE_P(Maps, WorldMapOracle, ::testing::ValuesIn(oracle_cases()), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (ch == ' ') ch = '_';
  return n;
});

// Wagner IX is Aitoff applied to (7/9 lat, 5/9 lon), stretched by 1.8 and 9/7.
TEST(WagnerIX, ScaledAitoffOfProjTool) {
  if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj not installed";
  const double lambda0 = 25.0;
  const proj_wagner_ix map(W, H, rad(lambda0));
  const double R = W / M_PI, tol = 1e-9 * R;
  std::vector<latlon> grid;
  std::vector<std::string> lines;
  for (double lat = -90; lat <= 90; lat += 15)
    for (double lon = -179; lon <= 179; lon += 22) {
      grid.push_back(deg(lat, lon));
      // The difference is wrapped before it is scaled, since scaling first would land on the wrong
      // side. For longitude -179 it is -204, wrapped 156, and the tool gets 156 * 5 / 9 = 86.7;
      // unwrapped it would get -113.3.
      const double dl = std::remainder(lon - lambda0, 360.0);
      lines.push_back(fmt("%.17g %.17g", dl * 5.0 / 9.0, lat * 7.0 / 9.0));
    }
  const std::string args = "+proj=aitoff" + R_arg(R) + " -f %.17g";
  const auto fwd = run_tool("proj " + args, lines);
  ASSERT_EQ(fwd.size(), grid.size());
  std::vector<point_2<double>> plane;
  for (size_t i = 0; i < grid.size(); ++i) {
    const auto xy = numbers(fwd[i]);
    ASSERT_EQ(xy.size(), 2u);
    point_2<double> ours{};
    ASSERT_TRUE(map.bl2xy(grid[i], ours));
    EXPECT_NEAR(ours.x, xy[0] * 1.8, tol) << lines[i];
    EXPECT_NEAR(ours.y, xy[1] * 9.0 / 7.0, tol) << lines[i];
    // Kept in Wagner's own stretched plane for our inverse; the tool gets the same points with the
    // stretching taken out again.
    plane.push_back({xy[0] * 1.8, xy[1] * 9.0 / 7.0});
  }
  std::vector<std::string> inv_lines;
  for (const auto& xy : plane) inv_lines.push_back(fmt("%.17g %.17g", xy.x / 1.8, xy.y * 7.0 / 9.0));
  const auto inv = run_tool("proj -I " + args, inv_lines);
  ASSERT_EQ(inv.size(), grid.size());
  for (size_t i = 0; i < grid.size(); ++i) {
    const auto ll = numbers(inv[i]);
    ASSERT_EQ(ll.size(), 2u);
    latlon ours;
    ASSERT_TRUE(map.xy2bl(plane[i], ours)) << inv_lines[i];
    EXPECT_NEAR(ours.lat, ll[1] * 9.0 / 7.0 * kDeg, 1e-9);
    // At the poles any longitude is right, so only the latitude is compared there. The grid does
    // include both poles.
    if (std::fabs(grid[i].lat) < M_PI / 2 - 1e-9) {
      // Undoes the scaling and adds the central meridian: 86.7 * 9 / 5 = 156, plus 25 is 181,
      // which lon_diff treats as equal to -179.
      EXPECT_NEAR(lon_diff(ours.lon, (lambda0 + ll[0] * 9.0 / 5.0) * kDeg), 0.0, 1e-9) << inv_lines[i];
    }
  }
}

// ---- behaviour of the individual maps ----------------------------------------------

TEST(WorldProjection, AdjustLambdaWrapsOnlyOutsideThePiRange) {
  struct row {
    double in, out;
  } rows[] = {
      {M_PI, M_PI},                // the edge itself stays
      {-M_PI, -M_PI},
      {1.0, 1.0},
      {M_PI + 0.5, -M_PI + 0.5},
      {-M_PI - 0.5, M_PI - 0.5},
      {5 * M_PI + 0.25, -M_PI + 0.25},  // several turns
  };
  // Whole turns are taken off until the value is in range: 5 pi + 0.25 less 6 pi is -pi + 0.25.
  // Both ends stay as they are, so -pi and pi are not merged into one.
  for (const row& r : rows) EXPECT_NEAR(proj_map::adjust_lambda({r.in}).value, r.out, 1e-12) << r.in;
}

TEST(WorldProjection, InterruptionAtTheOppositeMeridian) {
  struct row {
    double lon1, lon2, lambda0;
    bool interrupted;
  } rows[] = {
      {-170, 170, 0, false},   // taken eastward from -170 through 0
      {170, 190, 0, true},     // crosses 180
      {10, 10, 0, false},      // equal longitudes
      {-10, 30, 0, false},
      {-10, 30, 190, true},    // the opposite meridian of 190 is 10
      {100, 179, -90, false},  // opposite meridian is 90, not passed
      {80, 100, -90, true},
  };
  for (const row& r : rows) {
    // The cut lies opposite the central meridian: 190 + 180 = 370, which is 10, and -90 + 180 =
    // 90. A stretch is interrupted when it passes that meridian on its way east from the first
    // longitude to the second. Latitude plays no part and is 0 throughout.
    const proj_latlon map(180, 90, rad(r.lambda0));
    EXPECT_EQ(map.is_interrupted(deg(0, r.lon1), deg(0, r.lon2)), r.interrupted)
        << r.lon1 << " to " << r.lon2 << " around " << r.lambda0;
  }
}

TEST(WorldProjection, PlateCarreeScalesAxesSeparately) {
  // Half width 180 and half height 90 make a plane unit one degree. Latitude pi / 4 becomes y =
  // 45, longitude pi / 2 becomes x = 90.
  const proj_latlon map(180, 90, rad(0));
  point_2<double> xy{};
  ASSERT_TRUE(map.bl2xy({M_PI / 4, M_PI / 2}, xy));
  EXPECT_DOUBLE_EQ(xy.x, 90);
  EXPECT_DOUBLE_EQ(xy.y, 45);
  latlon p;
  // Points slightly outside are refused in both directions, not pulled back to the edge.
  EXPECT_FALSE(map.xy2bl({180.0001, 0}, p));
  EXPECT_FALSE(map.bl2xy({M_PI / 2 + 1e-9, 0}, xy));
  ASSERT_TRUE(map.xy2bl({-90, -45}, p));
  EXPECT_DOUBLE_EQ(p.lat, -M_PI / 4);
  EXPECT_DOUBLE_EQ(p.lon, -M_PI / 2);
  EXPECT_DOUBLE_EQ(map.calc_height(360), 180);
}

TEST(WorldProjection, MercatorLatitudeLimit) {
  const proj_mercator map(W, W, rad(0));
  point_2<double> xy{};
  EXPECT_FALSE(map.bl2xy({M_PI / 2, 0}, xy));
  EXPECT_FALSE(map.bl2xy({-M_PI / 2, 0}, xy));
  // Positions this close to the pole are still mapped. Here y is about 318.3 * ln(10^10) = 7330,
  // far above the extent of 1000, so the forward direction does not test against the extent.
  EXPECT_TRUE(map.bl2xy({M_PI / 2 - 2e-10, 0}, xy));
  EXPECT_DOUBLE_EQ(map.calc_height(100), 120);
}

TEST(WorldProjection, AzimuthalCentreAndAntipode) {
  const proj_azeq map(W, W, rad(35), rad(139), angle_2<double>{M_PI});
  const double R = W / M_PI;
  // Starts away from zero, so that the zeros below must have been written by the call.
  point_2<double> xy{1, 1};
  ASSERT_TRUE(map.bl2xy(deg(35, 139), xy));
  EXPECT_NEAR(xy.x, 0, 1e-9);
  EXPECT_NEAR(xy.y, 0, 1e-9);
  latlon p;
  ASSERT_TRUE(map.xy2bl({0, 0}, p));
  // Compared exactly: at the centre the inverse has to return the centre itself, since the general
  // formula would divide by a distance of zero.
  EXPECT_EQ(p, deg(35, 139));

  // The point opposite the centre, with the latitude negated and the longitude half a turn away.
  // All directions lead there, so it has no single place on the map and is refused unless the
  // caller asks for clamping.
  const latlon antipode = deg(-35, 139 - 180);
  EXPECT_FALSE(map.bl2xy(antipode, xy));
  ASSERT_TRUE(map.bl2xy(antipode, xy, true));
  // mapped with k = R rather than dividing by sin(pi)
  EXPECT_TRUE(std::isfinite(xy.x) && std::isfinite(xy.y));
  // With k = R the distance from the centre is R times the sine of the angular distance, so it
  // cannot exceed R.
  EXPECT_LE(std::hypot(xy.x, xy.y), R + 1e-9);

  // Beyond c_max: refused, or pulled onto the circle when clamping.
  const proj_azeq local(W, W, rad(0), rad(0), angle_2<double>{M_PI / 2});
  // A distance of 2 R means an angle of 2 radians, more than the limit of pi / 2 = 1.57. With
  // clamping the direction is kept and the angle cut to the limit, which on the equator gives
  // longitude pi / 2.
  EXPECT_FALSE(local.xy2bl({R * 2.0, 0}, p));
  ASSERT_TRUE(local.xy2bl({R * 2.0, 0}, p, true));
  EXPECT_NEAR(p.lat, 0, 1e-12);
  EXPECT_NEAR(p.lon, M_PI / 2, 1e-12);
}

TEST(WorldProjection, PolesOfThePseudocylindricalMaps) {
  struct row {
    const char* name;
    std::shared_ptr<proj_map> map;
    bool maps_pole;
    bool pointed;  // the pole is a point, not a line
  } rows[] = {
      {"mollweide", std::make_shared<proj_mollweide>(W, H, rad(0)), true, true},
      {"eckert vi", std::make_shared<proj_eckert_vi>(W, H, rad(0)), true, false},
      // its Newton step has not settled after 21 steps at the exact pole
      {"eckert iv", std::make_shared<proj_eckert_iv>(W, H, rad(0)), false, false},
  };
  for (const row& r : rows)
    for (double lat : {M_PI / 2, -M_PI / 2}) {
      point_2<double> xy{};
      // The longitude is 1 and not 0, so that x = 0 at a pointed pole shows the meridians really
      // meeting there.
      EXPECT_EQ(r.map->bl2xy({lat, 1.0}, xy), r.maps_pole) << r.name << " " << lat;
      if (r.maps_pole && r.pointed) {
        EXPECT_NEAR(xy.x, 0, 1e-9) << r.name;
      }
    }
}

TEST(WorldProjection, LambertConicApexAndFarPole) {
  const proj_lambert_conic north(W, W, rad(45), rad(29), rad(20), rad(135));
  point_2<double> apex{};
  // The apex is one point for all meridians, so x is 0 in spite of the longitude of 0.3. On the
  // way back that longitude is lost, and the central meridian, 135, is returned in its place.
  ASSERT_TRUE(north.bl2xy({M_PI / 2, 0.3}, apex));
  EXPECT_NEAR(apex.x, 0, 1e-9);
  latlon p;
  ASSERT_TRUE(north.xy2bl(apex, p));
  EXPECT_DOUBLE_EQ(p.lat, M_PI / 2);
  EXPECT_NEAR(p.lon, 135 * kDeg, 1e-15);
  point_2<double> xy{};
  EXPECT_FALSE(north.bl2xy({-M_PI / 2, 0}, xy));  // the far pole is at infinity

  const proj_lambert_conic south(W, W, rad(-45), rad(-29), rad(-20), rad(0));
  // For a southern cone the roles of the poles are exchanged: the south pole is now the apex and
  // can be mapped.
  ASSERT_TRUE(south.bl2xy({-M_PI / 2, 0}, apex));
  ASSERT_TRUE(south.xy2bl(apex, p));
  EXPECT_DOUBLE_EQ(p.lat, -M_PI / 2);

  // equal standard parallels: the tangent cone, still a sound map
  const proj_lambert_conic tangent(W, W, rad(30), rad(30), rad(30), rad(0));
  // With equal parallels the usual cone constant is a quotient of two logarithms that are both
  // zero. The map must take the sine of the parallel instead, here 0.5, or every result would be
  // NaN.
  ASSERT_TRUE(tangent.bl2xy(deg(40, 20), xy));
  ASSERT_TRUE(tangent.xy2bl(xy, p));
  EXPECT_NEAR(p.lat, 40 * kDeg, 1e-12);
  EXPECT_NEAR(p.lon, 20 * kDeg, 1e-12);
}

TEST(WorldProjection, InversesRefusePointsOffTheMap) {
  struct row {
    const char* name;
    std::shared_ptr<proj_map> map;
    point_2<double> xy;
  } rows[] = {
      {"mercator outside extent", std::make_shared<proj_mercator>(W, W, rad(0)), {W + 1, 0}},
      {"miller outside extent", std::make_shared<proj_miller>(W, H, rad(0)), {0, H / 0.8 + 1}},
      {"aitoff beyond ellipse", std::make_shared<proj_aitoff>(W, H, rad(0)), {0.95 * W, 0.4 * H}},
      {"wagner beyond ellipse", std::make_shared<proj_wagner_ix>(W, H, rad(0)), {0.99 * W, 0.6 * H}},
      {"laea beyond rho 2", std::make_shared<proj_lambert_azea>(W, W, rad(0), rad(0)), {W * 1.01, 0}},
      {"hammer beyond ellipse", std::make_shared<proj_hammer>(W, H, rad(0)), {0.99 * W, 0.3 * H}},
      {"mollweide beyond ellipse", std::make_shared<proj_mollweide>(W, H, rad(0)), {0.99 * W, 0.3 * H}},
      {"mollweide above", std::make_shared<proj_mollweide>(W, H, rad(0)), {0, H * 1.01}},
      {"sinusoidal beside", std::make_shared<proj_sinusoidal>(W, H, rad(0)), {0.99 * W, 0.6 * H}},
      {"sinusoidal above", std::make_shared<proj_sinusoidal>(W, H, rad(0)), {0, H * 1.01}},
      {"eckert iv beside", std::make_shared<proj_eckert_iv>(W, H, rad(0)), {1.01 * W, 0}},
      {"eckert vi beside", std::make_shared<proj_eckert_vi>(W, H, rad(0)), {1.01 * W, 0}},
      {"bonne beyond edge", std::make_shared<proj_bonne>(W, W, rad(45), rad(0)), {0, -W * 1.5}},
      {"conic behind the apex", std::make_shared<proj_lambert_conic>(W, W, rad(45), rad(29), rad(20), rad(0)),
       {0.2 * W, 0.95 * W}},
  };
  // Several points lie inside the bounding rectangle but outside the curved outline, so a test of
  // the extent alone would let them through. For Aitoff, 0.95^2 + 0.4^2 = 1.06 is just beyond the
  // ellipse. For the sinusoidal map at 0.6 H, 54 degrees, the half width is only 0.59 W.
  for (const row& r : rows) {
    latlon p;
    EXPECT_FALSE(r.map->xy2bl(r.xy, p)) << r.name << " gave " << p.lat / kDeg << ", " << p.lon / kDeg;
  }
}

TEST(WorldProjection, SinusoidalPoleMapsBackOnlyFromItsOwnPoint) {
  // This constructor takes the radius directly; with R = 1 the extent is pi by pi / 2.
  const proj_sinusoidal map(1.0, rad(40));
  latlon p;
  // At the pole the parallel has shrunk to nothing, so the longitude cannot be computed from x and
  // the central meridian is returned. Any other x at this height, such as 0.1 below, is no point
  // of the map.
  ASSERT_TRUE(map.xy2bl({0, M_PI / 2}, p));
  EXPECT_DOUBLE_EQ(p.lat, M_PI / 2);
  EXPECT_NEAR(p.lon, 40 * kDeg, 1e-15);
  EXPECT_FALSE(map.xy2bl({0.1, M_PI / 2}, p));
  EXPECT_DOUBLE_EQ(map.extent().max.x, M_PI);
  EXPECT_DOUBLE_EQ(map.extent().max.y, M_PI / 2);
}

TEST(Goode, RegionsAndInterruptions) {
  struct row {
    double lat, lon;
    int region;
  } rows[] = {
      {50, 0, 1},
      {-50, -60, 9},
      {50, -40, 0},   // a limit belongs to the western lobe
      {10, -40, 2},
      {-10, -100, 4},
      {-10, -99.9, 5},
      {-60, 80, 10},
      {-60, 80.1, 11},
      {40, 179, 3},   // below the Mollweide band
  };
  // The rows stand on both sides of the limits: -100 still belongs to lobe 4 and -99.9 to lobe 5,
  // 80 to lobe 10 and 80.1 to lobe 11. The region depends on latitude too, since the map changes
  // its formula at about 40.7 degrees.
  for (const row& r : rows) EXPECT_EQ(proj_goode::detect_region(deg(r.lat, r.lon)), r.region) << r.lat << ", " << r.lon;

  const proj_goode map(W, H);
  // Two positions count as interrupted when they fall into different lobes; the second pair lies
  // within one southern lobe and does not.
  EXPECT_TRUE(map.is_interrupted(deg(50, 0), deg(-50, -60)));
  EXPECT_FALSE(map.is_interrupted(deg(-50, -50), deg(-60, -30)));
  EXPECT_TRUE(proj_goode::check_interrupted(deg(-50, -110), 9));
  // On the limit itself a position still counts as part of lobe 9, although detect_region assigns
  // a limit to the western neighbour. This lets a shape be drawn up to the edge of its lobe.
  EXPECT_FALSE(proj_goode::check_interrupted(deg(-50, -100), 9));

  // In the gap between two southern lobes no position maps back.
  const double R = W / M_PI;
  point_2<double> edge{};
  // Used only for its y, the height of latitude -70. There the lobes narrow towards their own
  // central meridians, so a gap opens on both sides of x = R * -100 degrees, and both points
  // tested lie in it.
  ASSERT_TRUE(map.bl2xy(deg(-70, -100), edge));
  latlon p;
  EXPECT_FALSE(map.xy2bl({R * -98 * kDeg, edge.y}, p));
  EXPECT_FALSE(map.xy2bl({R * -102 * kDeg, edge.y}, p));
}

TEST(WorldProjection, HeightsForWidth) {
  EXPECT_DOUBLE_EQ(proj_miller(W, H, rad(0)).calc_height(10), 5);
  EXPECT_DOUBLE_EQ(proj_azeq(W, W, rad(0), rad(0), rad(180)).calc_height(10), 10);
  EXPECT_DOUBLE_EQ(proj_lambert_conic(W, W, rad(45), rad(29), rad(0), rad(0)).calc_height(10), 10);
  EXPECT_DOUBLE_EQ(proj_bonne(W, W, rad(45), rad(0)).calc_height(10), 10);
  EXPECT_DOUBLE_EQ(proj_goode(W, H).calc_height(10), 5);
  // The same radii as in the comparison cases above, 353.6 and 500. A change to how a constructor
  // derives R shows up here even where the tool is not installed.
  EXPECT_DOUBLE_EQ(proj_hammer(W, H, rad(0)).R(), W / (2 * std::sqrt(2.0)));
  EXPECT_DOUBLE_EQ(proj_lambert_azea(W, W, rad(0), rad(0)).R(), W / 2);
}

}  // namespace

}  // namespace world_projection_test
