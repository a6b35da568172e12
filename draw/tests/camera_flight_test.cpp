// Animated camera moves without GL or clocks.
#include <gtest/gtest.h>

#include <numbers>

#include "draw/gl_camera_flight.h"

namespace camera_flight_test {

namespace {

using namespace Kelo;
using namespace Kelo::draw;

constexpr double deg = std::numbers::pi / 180;

gl_camera looking(double lat, double lon, double range) {
  gl_camera c;
  c.look_from(latlonalt(lat * deg, lon * deg, 0), 60 * deg, 0, range);
  return c;
}

TEST(CameraFlight, GoesFromStartToDestinationEasedAndRisingOnLongMoves) {
  const gl_camera from = looking(35, 139, 5000), to = looking(35, 141, 5000);
  camera_flight f;
  f.start(from, to, 1000);
  ASSERT_TRUE(f.active());
  const gl_camera first = f.at(0);
  EXPECT_NEAR(length(first.eye - from.eye), 0, 1e-3);
  // Eased: a tenth of the time covers less than a tenth of the way.
  const double whole = length(to.target - from.target);
  EXPECT_LT(length(f.at(100).target - from.target), 0.1 * whole);
  // Half way: the target half way along, the eye high above both ends.
  const gl_camera mid = f.at(500);
  EXPECT_NEAR(length(mid.target - from.target), whole / 2, whole * 0.01);
  const double end_height = world_to_geodetic(to.eye).alt;
  EXPECT_GT(world_to_geodetic(mid.eye).alt, end_height + whole * 0.4);
  EXPECT_TRUE(f.active());
  // At and past the end: the destination exactly, and the flight is over.
  const gl_camera last = f.at(1000);
  EXPECT_EQ(length(last.eye - to.eye), 0);
  EXPECT_FALSE(f.active());

  // The short way round the date line.
  camera_flight across;
  across.start(looking(0, 179, 5000), looking(0, -179, 5000), 1000);
  const latlonalt half = world_to_geodetic(across.at(500).target);
  EXPECT_NEAR(std::fabs(half.lon), 180 * deg, 0.01 * deg);

  // No duration: there at once.
  camera_flight now;
  now.start(from, to, 0);
  EXPECT_FALSE(now.active());
  EXPECT_EQ(length(now.at(0).target - to.target), 0);
}

}  // namespace

}  // namespace camera_flight_test
