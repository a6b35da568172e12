// The zones offered for data of a known extent: plane zones whose bounds
// meet the data and UTM strips around it, nearest origin first, checked
// against the kernel's zone origins for data around Tokyo, Sapporo and Naha.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kernel/geo/transverse_mercator.h"
#include "ui/controls/coordinate_zones.h"
#include "ui/controls/plane_zone_bounds.h"

namespace coordinate_zones_test {

using namespace Kelo;

namespace {

constexpr double deg = std::numbers::pi / 180.0;

latlon_range around(double lat, double lon, double half = 0.05) {
  return latlon_range((lat - half) * deg, (lon - half) * deg, (lat + half) * deg, (lon + half) * deg);
}

std::vector<int> zones_of(const std::vector<zone_offset>& list) {
  std::vector<int> out;
  for (const zone_offset& z : list) out.push_back(z.zone);
  return out;
}

}  // namespace

TEST(CoordinateZones, PlaneZoneBoundsTable) {
  EXPECT_NEAR(plane_zone_bounds(1).min.lat, 27.0 * deg, 1e-15);
  EXPECT_NEAR(plane_zone_bounds(13).max.lon, 149.0 * deg, 1e-15);
  EXPECT_NEAR(plane_zone_bounds(19).min.lon, 153.1 * deg, 1e-15);
  EXPECT_FALSE(plane_zone_bounds(0).is_valid());
  EXPECT_FALSE(plane_zone_bounds(20).is_valid());
}

TEST(CoordinateZones, PlaneZonesNearestFirst) {
  struct place {
    const char* name;
    double lat, lon;
    std::vector<int> expected;
  };
  const place places[] = {
      {"Tokyo", 35.68, 139.69, {9, 8}},
      {"Sapporo", 43.06, 141.35, {12, 11}},
      {"Naha", 26.21, 127.68, {15}},
  };
  for (const place& p : places) {
    const latlon_range data = around(p.lat, p.lon);
    int zone = 1;
    std::vector<zone_offset> list;
    ASSERT_TRUE(valid_plane_zones(data, {}, false, zone, list)) << p.name;
    EXPECT_EQ(zones_of(list), p.expected) << p.name;
    EXPECT_EQ(zone, p.expected.front()) << p.name;
    for (const zone_offset& z : list) {
      const latlon o = CTmJPRCS::GetOrigin(static_cast<unsigned>(z.zone));
      EXPECT_DOUBLE_EQ(z.dlat, o.lat - data.center().lat);
      EXPECT_DOUBLE_EQ(z.dlon, o.lon - data.center().lon);
    }
  }
  // In zone order, the zone untouched, when the type already is a plane zone.
  int zone = 8;
  std::vector<zone_offset> list;
  ASSERT_TRUE(valid_plane_zones(around(35.68, 139.69), {}, true, zone, list));
  EXPECT_EQ(zones_of(list), (std::vector<int>{8, 9}));
  EXPECT_EQ(zone, 8);
  // A zone accepted from the data's own projection stays offered far away.
  ASSERT_TRUE(valid_plane_zones(around(26.21, 127.68), {13}, false, zone, list));
  EXPECT_EQ(zones_of(list), (std::vector<int>{15, 13}));
  // Nothing meets data in the Atlantic: false; no range: true and empty.
  EXPECT_FALSE(valid_plane_zones(around(30.0, -40.0), {}, false, zone, list));
  EXPECT_TRUE(list.empty());
  latlon_range none;
  none.invalidate();
  zone = 4;
  EXPECT_TRUE(valid_plane_zones(none, {}, false, zone, list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(zone, 4);
}

TEST(CoordinateZones, UtmStripsByLongitudeThenNumber) {
  int zone = 1;
  std::vector<zone_offset> list;
  // 137.9 to 140 degrees east reaches into the strip of zone 53.
  const latlon_range data(35.0 * deg, 137.9 * deg, 36.0 * deg, 140.0 * deg);
  ASSERT_TRUE(valid_utm_zones(data, {}, false, zone, list));
  EXPECT_EQ(zones_of(list), (std::vector<int>{54, 53}));
  EXPECT_EQ(zone, 54);
  // Centred on the boundary of 30 and 31 (Greenwich): equal distances, the
  // lower number first.
  const latlon_range boundary(35.0 * deg, -1.0 * deg, 36.0 * deg, 1.0 * deg);
  ASSERT_TRUE(valid_utm_zones(boundary, {}, false, zone, list));
  EXPECT_EQ(zones_of(list), (std::vector<int>{30, 31}));
  for (const zone_offset& z : list) EXPECT_DOUBLE_EQ(z.dlat, -35.5 * deg) << "origins on the equator";
  // Beyond 84 degrees north no strip holds the data, unless accepted.
  const latlon_range arctic(85.0 * deg, 10.0 * deg, 86.0 * deg, 11.0 * deg);
  EXPECT_FALSE(valid_utm_zones(arctic, {}, false, zone, list));
  ASSERT_TRUE(valid_utm_zones(arctic, {32}, false, zone, list));
  EXPECT_EQ(zones_of(list), (std::vector<int>{32}));
}

TEST(CoordinateZones, OrderIsLongitudeFirstNotDistance) {
  std::vector<zone_offset> zones = {{1, 0.0, 0.30}, {2, 0.9, 0.10}, {3, 0.5, -0.10}, {4, 0.5, 0.10}, {5, -0.5, 0.10}};
  sort_zones(zones);
  EXPECT_EQ(zones_of(zones), (std::vector<int>{3, 4, 5, 2, 1})) << "|dlon| first, then |dlat|, then the number";
}

}  // namespace coordinate_zones_test
