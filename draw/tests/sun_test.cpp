// The sun's direction against almanac moments: the equinox and solstices
// of 2024 give the subsolar latitude, and noons shifted by the equation of
// time give its longitude.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/gl_sun.h"

namespace sun_test {

namespace {

using namespace Kelo;

TEST(Sun, SubsolarPointAtAlmanacMoments) {
  struct row {
    const char* what;
    int64_t unix_seconds;
    double lat, lon;  // degrees; NAN: not checked
  } rows[] = {
      {"March equinox 2024-03-20 03:06", 1710903960, 0.0, NAN},
      {"June solstice 2024-06-20 20:51", 1718916660, 23.44, NAN},
      {"December solstice 2024-12-21 09:20", 1734772800, -23.44, NAN},
      // Noon at Greenwich is 1.5 minutes early: the sun stands 0.4° east.
      {"2024-06-20 12:00", 1718884800, 23.43, 0.37},
      // 1.9 minutes late six hours on: 90.5° west.
      {"2024-12-21 18:00", 1734804000, -23.44, -90.48},
      // Early November's sun runs 16.4 minutes ahead of the clock: 4.1° west.
      {"2024-11-03 12:00", 1730635200, NAN, -4.1},
  };
  for (const row& r : rows) {
    const draw::vec3 s = draw::sun_direction(systime(systime::unix_epoch + r.unix_seconds * 1000));
    EXPECT_NEAR(draw::length(s), 1.0, 1e-12) << r.what;
    if (!std::isnan(r.lat)) { EXPECT_NEAR(std::asin(s.z) * 180 / std::numbers::pi, r.lat, 0.15) << r.what; }
    if (!std::isnan(r.lon)) { EXPECT_NEAR(std::atan2(s.y, s.x) * 180 / std::numbers::pi, r.lon, 0.2) << r.what; }
  }
}

}  // namespace

}  // namespace sun_test
