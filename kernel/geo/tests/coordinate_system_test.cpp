/*
 * Tests which coordinate systems count as valid, how they compare and are named, and how the two
 * converters carry positions between them and GRS80 radians. Converters are built from a kind
 * number and a zone, then checked against direct calls of the projection and datum functions,
 * against known values, or by a round trip. Exact comparisons are used where both sides should do
 * the same arithmetic, and tolerances where rounding or the approximate datum shift enters. The
 * last test reuses one converter, so the order of its init calls matters.
 */
#include "kernel/geo/coordinate_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coordinate_system_test {

namespace {

using namespace Kelo;

constexpr double kDeg = M_PI / 180.0;

// Takes the kind as a plain int so that tests can also build kinds that don't exist, such as 6, 9
// or -1.
CoordinateSystem cs(int type, std::uint32_t zone) { return {static_cast<CoordinateSystemType>(type), zone}; }

// The table probes the limits of each kind: plane systems accept zones 1 to 19 and UTM 1 to 60,
// while geographic kinds accept any zone.
TEST(CoordinateSystem, ValidityAndEquality) {
  struct {
    CoordinateSystem s;
    bool valid;
    const char* edge;
  } cases[] = {
      {cs(0, 7), true, "geographic: the zone is not looked at"},
      {cs(1, 0), true, "Tokyo geographic"},
      {cs(2, 0), false, "plane zone 0"},
      {cs(2, 19), true, "plane zone 19"},
      {cs(3, 20), false, "plane zone 20"},
      {cs(4, 60), true, "UTM 60"},
      {cs(4, 61), false, "UTM 61"},
      {cs(5, 1), true, "UTM south 1"},
      {cs(6, 1), false, "unknown kind"},
      {CoordinateSystem(), false, "default: undefined"},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(c.s), c.valid) << c.edge;

  // Geographic systems ignore the zone in comparisons as well, whereas plane systems with
  // different zones differ.
  EXPECT_EQ(cs(0, 7), cs(0, 0));
  EXPECT_NE(cs(5, 1), cs(4, 1));
  EXPECT_NE(cs(2, 8), cs(2, 9));
  EXPECT_EQ(CoordinateSystem().type, cs_undefined);
  EXPECT_TRUE(cs(1, 0).is_geog());
  EXPECT_TRUE(cs(5, 99).is_proj());  // neither looks at the zone
  EXPECT_FALSE(cs(-1, 0).is_geog() || cs(-1, 0).is_proj());
}

// No resource texts are loaded here, so each text is its own id name.
TEST(CoordinateSystem, Names) {
  struct {
    CoordinateSystem s;
    const char16_t* name;
  } cases[] = {
      {cs(2, 9), u"coordinateSystemProjJprJgd"},
      {cs(0, 0), u"coordinateSystemGeogGrs"},
      {cs(5, 60), u"coordinateSystemProjUtmS"},
      {cs(4, 61), u"coordinateSystemUndefined"},  // invalid zone
      {CoordinateSystem(), u"coordinateSystemUndefined"},
      {cs(9, 1), u"coordinateSystemUndefined"},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.s.name() == CKeloString(c.name)) << c.s.type << "/" << c.s.zone;
}

TEST(CoordinateSystem, GeographicConverters) {
  const CCSToGRSConverter identity(cs(0, 0), false);
  EXPECT_TRUE(identity.is_identity());
  EXPECT_EQ(identity(latlon(35, 135)), latlon(35, 135));

  const CCSToGRSConverter from_degrees(cs(0, 0), true);
  EXPECT_FALSE(from_degrees.is_identity());
  const latlon r = from_degrees(latlon(35, 135));
  // Exact equality holds only if the converter multiplies by this very constant; dividing by
  // 57.29... could differ in the last bit.
  EXPECT_EQ(r.lat, 35 * 0.017453292519943295);
  EXPECT_EQ(r.lon, 135 * 0.017453292519943295);
  EXPECT_EQ(CCSFromGRSConverter(cs(0, 0), true)(r).lon, r.lon * 57.29577951308232);

  // Tokyo degrees in, GRS80 radians out, and back.
  const CCSToGRSConverter tokyo_in(cs(1, 0), true);
  const latlon grs = tokyo_in(latlon(36.0, 139.8));
  // The expected value fixes the order of steps: degrees become radians first, then the datum
  // shift is applied, since its constant terms are in radians.
  EXPECT_EQ(grs, CSpheroid::bsl2grs(latlon(36.0 * 0.017453292519943295, 139.8 * 0.017453292519943295)));
  const latlon tokyo = CCSFromGRSConverter(cs(1, 0), true)(grs);
  // The two linear shifts aren't exact inverses, so the way back is allowed 1e-6 degrees, about
  // 0.1 m.
  EXPECT_NEAR(tokyo.lat, 36.0, 1e-6);
  EXPECT_NEAR(tokyo.lon, 139.8, 1e-6);
  EXPECT_EQ(CCSToGRSConverter(cs(1, 0), false)(latlon(0.6, 2.4)), CSpheroid::bsl2grs(latlon(0.6, 2.4)));
}

TEST(CoordinateSystem, PlaneConverters) {
  const latlon origin(36 * kDeg, (139 + 50.0 / 60) * kDeg);
  const CCSFromGRSConverter to_zone9(cs(2, 9), false);
  const point_2<double> xy = to_zone9.to_point2d(origin);
  // The origin of zone 9 must project to exactly zero, and the inverse below must return the same
  // doubles.
  EXPECT_EQ(xy.x, 0.0);
  EXPECT_EQ(xy.y, 0.0);
  const CCSToGRSConverter from_zone9(cs(2, 9), true);  // the degree flag does not matter here
  EXPECT_EQ(from_zone9(point_2<double>{0.0, 0.0}), origin);

  // The pair carries (northing, easting).
  const latlon p(35.7 * kDeg, 139.6 * kDeg);
  const latlon ne = to_zone9(p);
  const point_2<double> direct = CTmJGD(9u).bl2xy(p);
  EXPECT_EQ(ne.lat, direct.y);
  EXPECT_EQ(ne.lon, direct.x);
  EXPECT_NEAR(from_zone9(ne).distance(p), 0.0, 1e-14);

  // Tokyo zone IX: the datum shift comes first.
  const point_2<double> tky = CCSFromGRSConverter(cs(3, 9), false).to_point2d(origin);
  // Tokyo coordinates of the same place have a latitude about 0.0032 degrees smaller and a
  // longitude about 0.0032 degrees larger. That moves the point some 354 m south and 291 m east of
  // the zone origin.
  EXPECT_NEAR(tky.x, 291.15, 0.005);
  EXPECT_NEAR(tky.y, -354.31, 0.005);
  const latlon back = CCSToGRSConverter(cs(3, 9), false)(tky);
  // 6.4e6 is roughly the earth's radius in metres, turning radians into metres, so the tolerance
  // is 5 cm. For longitude this overstates the ground distance, which makes the check stricter.
  EXPECT_NEAR((back.lat - origin.lat) * 6.4e6, 0.0, 0.05);  // the linear shift is not exactly reversible
  EXPECT_NEAR((back.lon - origin.lon) * 6.4e6, 0.0, 0.05);

  // UTM south adds the false northing.
  const latlon sydney(-33.9 * kDeg, 151.2 * kDeg);
  // South of the equator the northern system yields a negative northing, here near -3.75 million
  // metres; the southern one turns it into about 6.25 million.
  const point_2<double> s = CCSFromGRSConverter(cs(5, 56), false).to_point2d(sydney);
  const point_2<double> n = CCSFromGRSConverter(cs(4, 56), false).to_point2d(sydney);
  EXPECT_DOUBLE_EQ(s.y, n.y + 10000000.0);
  EXPECT_NEAR(CCSToGRSConverter(cs(5, 56), false)(s).distance(sydney), 0.0, 1e-12);
}

// Two cases differ: a converter constructed from an invalid system is the identity, while a failed
// init on a working converter returns false and leaves its earlier setting in force.
TEST(CoordinateSystem, InvalidSystemsLeaveTheConverter) {
  const CCSToGRSConverter bad(cs(4, 0), false);
  EXPECT_TRUE(bad.is_identity());

  CCSToGRSConverter c(cs(2, 9), false);
  // Recorded before the failing calls, which try a zone out of range and two unknown kinds, so
  // that any partial change of state would show in the comparison after them.
  const latlon before = c(latlon(1000.0, 2000.0));
  EXPECT_FALSE(c.init(cs(2, 20), false));
  EXPECT_FALSE(c.init(cs(-1, 0), false));
  EXPECT_FALSE(c.init(cs(17, 1), false));
  EXPECT_EQ(c(latlon(1000.0, 2000.0)), before);  // still zone IX
  // A valid init must still work after failures and fully replace the plane zone.
  EXPECT_TRUE(c.init(cs(0, 0), false));
  EXPECT_TRUE(c.is_identity());
}

}  // namespace

}  // namespace coordinate_system_test
