// The three-parameter shift and the plane forms against PROJ, and the plane
// systems the zone and origin constructors make.
#include <gtest/gtest.h>

#include "datum/grid_shift.h"
#include "datum/tky_jgd.h"
#include "datum_test_support.h"

namespace three_parameter_test {

namespace {

using namespace datum_test;
using Kelo::CTmTkyJgd;
using Kelo::latlon;
using Kelo::point_2;

// The kernel's Bessel constants (PROJ's "bessel" preset rounds the inverse
// flattening differently).
const std::string kTokyo = "+proj=longlat +a=6377397.155 +rf=299.152813 +towgs84=-146.414,507.337,680.507";
// The zero towgs84 makes JGD2000 the geocentric reference, so the Tokyo triple is the whole shift
// cs2cs applies between the two strings.
const std::string kJgd = "+proj=longlat +a=6378137 +rf=298.257222101 +towgs84=0,0,0";

// GTEST_SKIP in SetUp keeps the test body from running, so a machine without the tools reports
// these tests as skipped, not failed.
class WithProj : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("cs2cs") || !have_tool("proj")) GTEST_SKIP() << "PROJ's cs2cs and proj (proj-bin) are needed";
  }
};

// Positions in and around Japan and the box corners, degrees.
const std::vector<latlon> kPlaces = {
    degrees(35.68, 139.77), degrees(24.0, 123.0),   degrees(45.5, 145.8), degrees(20.0, 120.0),
    degrees(46.0, 154.0),   degrees(33.59, 130.40), degrees(-33.9, 151.2), degrees(0.0, 0.0),
    degrees(89.5, -45.0),   degrees(43.06, 141.35),
};

// Takes and returns positions in radians, latitude first; PROJ's longlat form is degrees,
// longitude first, so both the order and the unit change on the way in and back. A line that does
// not hold two numbers becomes NaN, which fails every EXPECT_NEAR it reaches.
std::vector<latlon> cs2cs(const std::string& from, const std::string& to, const std::vector<latlon>& in) {
  std::vector<std::string> lines;
  char buf[96];
  for (const latlon& p : in) {
    // 17 significant digits carry a double through text unchanged. The height 0 matches the zero
    // altitude the library gives a position before its own shift.
    std::snprintf(buf, sizeof buf, "%.17g %.17g 0", p.lon / kDeg, p.lat / kDeg);
    lines.push_back(buf);
  }
  std::vector<latlon> out;
  for (const std::string& line : run_tool("cs2cs -f %.15f " + from + " +to " + to, lines)) {
    const std::vector<double> v = numbers(line);
    out.push_back(v.size() >= 2 ? latlon(v[1] * kDeg, v[0] * kDeg) : latlon(NAN, NAN));
  }
  return out;
}

TEST_F(WithProj, ThreeParameterShiftBothWays) {
  const std::vector<latlon> forward = cs2cs(kTokyo, kJgd, kPlaces);
  const std::vector<latlon> inverse = cs2cs(kJgd, kTokyo, kPlaces);
  // The loop indexes both lists by place, so a missing output line has to stop the test here.
  ASSERT_EQ(forward.size(), kPlaces.size());
  ASSERT_EQ(inverse.size(), kPlaces.size());
  for (std::size_t i = 0; i < kPlaces.size(); ++i) {
    latlon jgd, tky;
    Kelo::datum::tky2jgd_three_parameter(kPlaces[i], jgd);
    // 1e-10 radians is about 0.6 mm on the ground: 6,378,137 m * 1e-10.
    EXPECT_NEAR(jgd.lat, forward[i].lat, 1e-10) << i;
    EXPECT_NEAR(jgd.lon, forward[i].lon, 1e-10) << i;
    Kelo::datum::jgd2tky_three_parameter(kPlaces[i], tky);
    EXPECT_NEAR(tky.lat, inverse[i].lat, 1e-10) << i;
    EXPECT_NEAR(tky.lon, inverse[i].lon, 1e-10) << i;
    // Without a grid the exported functions take the same shift.
    latlon none;
    // The flag is false, so only the null grid sends this call to the three-parameter shift. The
    // same function then runs on the same input, which is why the results are compared exactly.
    Kelo::datum::tky2jgd(nullptr, kPlaces[i], none, false);
    EXPECT_EQ(none, jgd);
    Kelo::datum::jgd2tky(nullptr, kPlaces[i], none, false);
    EXPECT_EQ(none, tky);
  }
}

// Scale factor 0.9999 and no false origin, as CTmTkyJgd has them. The text ends in a space so that
// the ellipsoid terms can be appended directly.
std::string tmerc(const latlon& origin, const std::string& ellipsoid) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "+proj=tmerc +lat_0=%.17g +lon_0=%.17g +k=0.9999 +x_0=0 +y_0=0 ", origin.lat / kDeg,
                origin.lon / kDeg);
  return buf + ellipsoid;
}

// The plane counterpart of cs2cs: metres in and out, x first on both sides, so nothing is swapped
// or scaled. Six decimals print micrometres, well below the 1 mm tolerance of the comparison.
std::vector<point_2<double>> cs2cs_plane(const std::string& from, const std::string& to,
                                         const std::vector<point_2<double>>& in) {
  std::vector<std::string> lines;
  char buf[96];
  for (const point_2<double>& p : in) {
    std::snprintf(buf, sizeof buf, "%.17g %.17g 0", p.x, p.y);
    lines.push_back(buf);
  }
  std::vector<point_2<double>> out;
  for (const std::string& line : run_tool("cs2cs -f %.6f " + from + " +to " + to, lines)) {
    const std::vector<double> v = numbers(line);
    out.push_back(v.size() >= 2 ? point_2<double>{v[0], v[1]} : point_2<double>{NAN, NAN});
  }
  return out;
}

// With the flag set the whole plane chain is PROJ's: inverse transverse
// Mercator on one ellipsoid, the geocentric shift, forward on the other.
TEST_F(WithProj, PlaneFormsOfZonesAndOrigins) {
  // The object under test together with the origin that PROJ needs to build the same projection.
  struct Case {
    std::string name;
    CTmTkyJgd tm;
    latlon origin;
  };
  std::vector<Case> cases;
  for (unsigned zone : {1u, 9u, 13u, 19u}) {
    latlon o;
    ASSERT_TRUE(Kelo::CTmJPRCS::GetOrigin(zone, o));
    cases.push_back({"zone " + std::to_string(zone), CTmTkyJgd(zone), o});
  }
  cases.push_back({"origin 35 N 137 E", CTmTkyJgd(degrees(35.0, 137.0)), degrees(35.0, 137.0)});
  // Metres from the origin: the origin itself, then one point in each of the four sign
  // combinations of x and y.
  const std::vector<point_2<double>> points = {
      {0, 0}, {12345.678, -23456.789}, {-50000, 50000}, {80000, 30000}, {-3000, -90000}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.tm) << c.name;
    const std::string tokyo = tmerc(c.origin, "+a=6377397.155 +rf=299.152813 +towgs84=-146.414,507.337,680.507");
    const std::string jgd = tmerc(c.origin, "+a=6378137 +rf=298.257222101 +towgs84=0,0,0");
    const std::vector<point_2<double>> forward = cs2cs_plane(tokyo, jgd, points);
    const std::vector<point_2<double>> inverse = cs2cs_plane(jgd, tokyo, points);
    ASSERT_EQ(forward.size(), points.size());
    ASSERT_EQ(inverse.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      point_2<double> out;
      // True keeps the process grid out of the conversion, so a grid file installed on the machine
      // cannot change the result.
      c.tm.tky2jgd(points[i], out, true);
      EXPECT_NEAR(out.x, forward[i].x, 1e-3) << c.name << " point " << i;
      EXPECT_NEAR(out.y, forward[i].y, 1e-3) << c.name << " point " << i;
      c.tm.jgd2tky(points[i], out, true);
      EXPECT_NEAR(out.x, inverse[i].x, 1e-3) << c.name << " point " << i;
      EXPECT_NEAR(out.y, inverse[i].y, 1e-3) << c.name << " point " << i;
    }
  }
}

TEST(PlaneSystems, ZonesOneToNineteenAndOriginsAreUsable) {
  // The numbers on either side of the valid range 1 to 19, and one far outside it.
  for (unsigned zone : {0u, 20u, 100u}) {
    const CTmTkyJgd tm(zone);
    EXPECT_FALSE(tm) << zone;
    // An empty object converts nothing; the caller sees NaN, not a number.
    point_2<double> out{1, 2};
    tm.tky2jgd({0, 0}, out, true);
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y)) << zone;
    // With false a usable object would ask for the grid; the test for an empty object comes first,
    // so NaN is written without loading it.
    tm.jgd2tky({0, 0}, out, false);
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y)) << zone;
  }
  for (unsigned zone = 1; zone <= 19; ++zone) EXPECT_TRUE(CTmTkyJgd(zone)) << zone;
  // Latitude and longitude zero are a valid origin and must not be taken for an empty object.
  EXPECT_TRUE(CTmTkyJgd(latlon(0, 0)));
  EXPECT_TRUE(CTmTkyJgd(degrees(36, 139.8333)));

  // Copies and moves convert as the original does; a moved-from object too.
  CTmTkyJgd a(9u);
  // Starts empty, so the assignment has to replace an unusable state with a usable one, which the
  // check of b below confirms.
  CTmTkyJgd b(0u);
  b = a;
  CTmTkyJgd c(std::move(a));
  CTmTkyJgd d(1u);
  d = std::move(c);
  point_2<double> from_a, from_c, from_d;
  const point_2<double> p{1000, 2000};
  a.tky2jgd(p, from_a, true);
  c.tky2jgd(p, from_c, true);
  d.tky2jgd(p, from_d, true);
  EXPECT_TRUE(b && c && d);
  EXPECT_EQ(from_a.x, from_c.x);
  EXPECT_EQ(from_a.y, from_d.y);
}

}  // namespace

}  // namespace three_parameter_test
