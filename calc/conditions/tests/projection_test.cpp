// The mesh projections, against PROJ's UTM and pyproj's GRS80 geodesics.
#include "calc/conditions/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kernel/geo/tests/oracle.h"

namespace projection_test {

using Kelo::latlon;
using Projection::PlanePoint;

namespace {

constexpr double kDeg = std::numbers::pi / 180;
const char* kPython = "/usr/bin/python3";

// The exit status of a bare import tells whether the module can be used, so the test that needs it
// can skip instead of failing.
bool HavePyproj() {
  return kelo_test::run_tool(std::string(kPython) + " -c 'import pyproj'").status == 0;
}

TEST(MeshProjection, UtmBothWaysAgreesWithProj) {
  if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj (proj-bin) is not installed";
  struct Case { unsigned zone; double lat, lon; };
  // Besides points in Japan the cases include one close to the equator, one near Greenwich and one
  // in zone 1 with a western longitude, where sign or offset mistakes would show.
  const Case cases[] = {{54, 35.681, 139.767}, {54, 43.06, 141.35}, {53, 34.69, 135.5}, {52, 26.2, 127.68},
                        {54, 0.5, 138.1},     {31, 51.5, 0.1},     {1, 60, -178.5}};
  for (const Case& c : cases) {
    Projection::CUtm utm(Kelo::CTmUTM::GetOrigin(c.zone));
    PlanePoint xy = utm.ToXY(latlon(c.lat * kDeg, c.lon * kDeg));
    // proj takes degrees with the longitude first, whereas latlon takes radians with the latitude
    // first.
    auto out = geo_test::run_tool("proj -f %.6f +proj=utm +zone=" + std::to_string(c.zone) + " +ellps=GRS80",
                                  {geo_test::fmt("%.12f %.12f", c.lon, c.lat)});
    ASSERT_EQ(out.size(), 1u);
    auto v = geo_test::numbers(out[0]);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(xy.x, v[0], 0.001) << c.zone << " " << c.lat << " " << c.lon;
    EXPECT_NEAR(xy.y, v[1], 0.001) << c.zone << " " << c.lat << " " << c.lon;

    // The inverse starts from the x and y computed here, not from proj's own, so an error of the
    // forward step does not enter this comparison.
    auto inv = geo_test::run_tool("proj -I -f %.12f +proj=utm +zone=" + std::to_string(c.zone) + " +ellps=GRS80",
                                  {geo_test::fmt("%.6f %.6f", xy.x, xy.y)});
    auto w = geo_test::numbers(inv.at(0));
    latlon back = utm.ToLatLon(xy);
    // 1e-8 degrees is about a millimetre on the ground, in line with the 0.001 m allowed for the
    // forward step.
    EXPECT_NEAR(back.lon / kDeg, w.at(0), 1e-8);
    EXPECT_NEAR(back.lat / kDeg, w.at(1), 1e-8);
  }
}

TEST(MeshProjection, UtmPlaneSizesAreMetresAndLongSegmentsAreSplit) {
  Projection::CUtm utm(Kelo::CTmUTM::GetOrigin(54));
  EXPECT_EQ(utm.GetType(), 0);
  EXPECT_TRUE(utm.IsValid());
  PlanePoint s = utm.ToPlaneSize({50, 25});
  EXPECT_EQ(s.x, 50);
  EXPECT_EQ(s.y, 25);
  EXPECT_EQ(utm.GetOrigin(), latlon(0, 141 * kDeg));

  Kelo::latlon_line_t line;
  // The flag asks for the start point too: one start plus three piece ends makes four points, and
  // line[1] lies at 400000 + 15000 = 415000.
  utm.AppendSegment(line, {400000, 3900000}, {400000 + 45000, 3900000}, true);
  ASSERT_EQ(line.size(), 4u);  // three pieces of 15000 m
  PlanePoint mid = utm.ToXY(line[1]);
  EXPECT_NEAR(mid.x, 415000, 1e-3);
  // Without the flag just the end is added, so segments that follow one another do not repeat
  // their shared point.
  utm.AppendSegment(line, {0, 0}, {100, 0}, false);
  EXPECT_EQ(line.size(), 5u);
}

TEST(MeshProjection, NearestZoneOfTheRangeCentre) {
  // The usual zone formula in Python as the oracle.
  const double lons[] = {139.7, 141.0, -0.1, 0.0, 179.99, -180.0, -179.9, 359.0, 6.0, -6.0};
  std::string args;
  for (double lon : lons) args += " " + std::to_string(lon);
  // The remainder wraps longitudes past 180: for 359, floor(539 / 6) = 89, 89 % 60 = 29, zone 30,
  // the same as for -1. A longitude on a zone edge goes to the eastern zone: 6.0 gives floor(186 /
  // 6) + 1 = 32.
  auto r = kelo_test::run_tool(std::string(kPython) +
                               " -c 'import sys,math\nfor a in sys.argv[1:]: print(int(math.floor((float(a)+180)/6))%60+1)'" + args);
  ASSERT_EQ(r.status, 0) << r.output;
  auto zones = geo_test::numbers(r.output);
  ASSERT_EQ(zones.size(), std::size(lons));
  for (size_t i = 0; i < std::size(lons); ++i) {
    // A narrow range, 0.001 degrees to each side, whose centre is the longitude under test.
    Kelo::latlon_range range(latlon(35 * kDeg, (lons[i] - 0.001) * kDeg), latlon(36 * kDeg, (lons[i] + 0.001) * kDeg));
    auto p = Projection::Create(0, 0, false, 0, range);
    EXPECT_EQ(p->GetType(), 0);
    EXPECT_NEAR(p->GetOrigin().lon / kDeg, zones[i] * 6 - 183, 1e-9) << lons[i];
  }
}

TEST(MeshProjection, ChoiceFollowsCoordModeZoneAndRange) {
  Kelo::latlon_range tokyo(latlon(35.5 * kDeg, 139.6 * kDeg), latlon(35.8 * kDeg, 139.8 * kDeg));
  EXPECT_NEAR(Projection::Create(0, 0, true, 54, tokyo)->GetOrigin().lon / kDeg, 141, 1e-12);
  EXPECT_NEAR(Projection::Create(0, 0, true, 52, tokyo)->GetOrigin().lon / kDeg, 129, 1e-12);
  // With the flag false the 52 is ignored and the range decides, so the result is zone 54's
  // meridian, 141, and not 129.
  EXPECT_NEAR(Projection::Create(0, 0, false, 52, tokyo)->GetOrigin().lon / kDeg, 141, 1e-12);
  EXPECT_NEAR(Projection::Create(0, 0, true, 0, tokyo)->GetOrigin().lon / kDeg, 141, 1e-12);
  EXPECT_NEAR(Projection::Create(0, 0, true, 61, tokyo)->GetOrigin().lon / kDeg, 141, 1e-12);
  auto grid = Projection::Create(1, 35, true, 54, tokyo);
  EXPECT_EQ(grid->GetType(), 1);
  // The centre latitude goes in as degrees and comes out in radians; the zone and the range passed
  // along have no effect in this mode.
  EXPECT_EQ(grid->GetOrigin(), latlon(35 * 0.017453292519943295, 0));
}

TEST(MeshProjection, LatLonGridFactorsAgreeWithPyprojGeodesics) {
  if (!HavePyproj()) GTEST_SKIP() << "python3-pyproj is not installed";
  const double lats[] = {35, 0, -33.9, 43.06, 60};
  std::string script =
      "import sys\nfrom pyproj import Geod\ng=Geod(ellps=\"GRS80\")\n"
      "for a in sys.argv[1:]:\n lat=float(a)\n"
      " print(\"%.9f %.9f\" % (g.inv(0,lat,0,lat+30/3600)[2], g.inv(0,lat,45/3600,lat)[2]))\n";
  std::string cmd = std::string(kPython) + " -c '" + script + "'";
  for (double lat : lats) cmd += " " + std::to_string(lat);
  auto r = kelo_test::run_tool(cmd);
  ASSERT_EQ(r.status, 0) << r.output;
  auto v = geo_test::numbers(r.output);
  ASSERT_EQ(v.size(), 2 * std::size(lats));
  for (size_t i = 0; i < std::size(lats); ++i) {
    // Passing the latitude through to_string and back gives the same six-decimal number that the
    // Python script received.
    Projection::CLatLon grid(latlon(std::stod(std::to_string(lats[i])) * 0.017453292519943295, 0));
    // The script prints the northward length before the eastward one, two numbers for each
    // latitude.
    const double north = v[2 * i], east = v[2 * i + 1];
    // One grid square (1000) is 45 arc-seconds east by 30 north.
    PlanePoint square = grid.ToPlaneSize({1000, 1000});
    EXPECT_NEAR(square.x, east, 1e-6) << lats[i];
    EXPECT_NEAR(square.y, north, 1e-6) << lats[i];
    PlanePoint half = grid.ToPlaneSize({500, 500});
    EXPECT_NEAR(half.x, east / 2, 1e-6);
    // A point 30 arc-seconds north of the origin lies that far up the y axis.
    PlanePoint up = grid.ToXY(latlon(grid.GetOrigin().lat + 0.0001454441043328608, 0));
    EXPECT_NEAR(up.y, north, 1e-6);
    EXPECT_EQ(grid.ToXY(grid.GetOrigin()).x, 0);
    EXPECT_EQ(grid.ToXY(grid.GetOrigin()).y, 0);
  }
}

TEST(MeshProjection, LatLonGridRoundTripsAndAppendsPlainPoints) {
  Projection::CLatLon grid(latlon(35 * kDeg, 0));
  EXPECT_EQ(grid.GetType(), 1);
  EXPECT_TRUE(grid.IsValid());
  latlon p(35.2 * kDeg, 139.7 * kDeg);
  latlon back = grid.ToLatLon(grid.ToXY(p));
  EXPECT_NEAR(back.lat, p.lat, 1e-15);
  EXPECT_NEAR(back.lon, p.lon, 1e-14);
  Kelo::latlon_line_t line;
  // This grid does not split a long segment: 100000 units with the start give two points, and the
  // next call adds one more, three in all.
  grid.AppendSegment(line, {0, 0}, {100000, 0}, true);
  grid.AppendSegment(line, {100000, 0}, {100000, 5}, false);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0], grid.GetOrigin());
  // Exact equality holds because an appended point goes through the same conversion as ToLatLon.
  EXPECT_EQ(line[2], grid.ToLatLon({100000, 5}));
}

}  // namespace

}  // namespace projection_test
