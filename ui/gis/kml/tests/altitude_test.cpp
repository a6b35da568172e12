// Absolute altitudes over the elevation source's DEM tiles.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "kernel/data/tests/dataset_fixtures.h"
#include "kernel/data/tests/one_tile_dem.h"
#include "kernel/foundation/tests/scope_end.h"
#include "ui/gis/kml/kml_altitude.h"
#include "ui/gis/kml/kml_enums.h"

namespace altitude_test {

namespace {

using namespace Kelo;

// Positions are held in radians, so the test's degrees are multiplied by this.
constexpr double deg = std::numbers::pi / 180;

// One tile over [10, 12] x [20, 22] degrees, 300 m everywhere; the searches
// are counted.
struct one_tile_dataset : kelo_test::one_tile_dem {
  // The height function ignores both of its arguments, which makes the tile flat.
  explicit one_tile_dataset(loader* l) : one_tile_dem(l, 5, [](int, int) { return 300.0; }) {}
};

TEST(Altitude, GroundElevationComesFromTheDemAtLevel12) {
  loader tiles;
  intrusive_ptr<one_tile_dataset> dem(new one_tile_dataset(&tiles));
  kelo_test::one_dataset_manager datasets(dem, kelo_test::one_dataset_manager::serves::dem);
  KML::set_elevation_source(dataset_manager_ptr(&datasets));
  // The source refers to a manager on this stack frame. Declared after it, this guard runs before
  // the manager is destroyed, even when the ASSERT below leaves the test early.
  kelo_test::at_scope_end no_source([] { KML::set_elevation_source({}); });
  const latlonalt inside(11 * deg, 21 * deg, 25);
  EXPECT_NEAR(KML::effective_altitude(inside, KML::clampToGround), 300, 1e-9);
  // The ground's 300 plus the point's own 25; clampToGround above ignores the 25.
  EXPECT_NEAR(KML::effective_altitude(inside, KML::relativeToGround), 325, 1e-9);
  EXPECT_EQ(KML::effective_altitude(inside, KML::absolute), 25);
  // ASSERT rather than EXPECT, because the lines below index into the searches.
  ASSERT_EQ(dem->searches.size(), 2u);  // absolute asks nothing
  EXPECT_EQ(dem->searches[0].cat, 0);
  EXPECT_EQ(dem->searches[0].level, 12);
  EXPECT_FALSE(dem->searches[0].exact);
  // No tile there: the ground is at 0.
  const latlonalt outside(0, 0, 25);
  EXPECT_EQ(KML::effective_altitude(outside, KML::relativeToGround), 25);
  EXPECT_EQ(KML::effective_altitude(outside, KML::clampToGround), 0);
  KML::set_elevation_source({});
  // The same point gave 300 before, so the elevation came from the source and was not kept after
  // its removal.
  EXPECT_EQ(KML::effective_altitude(inside, KML::clampToGround), 0);
}

}  // namespace

}  // namespace altitude_test
