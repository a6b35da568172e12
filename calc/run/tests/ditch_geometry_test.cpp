// The ditch's plain geometry: the line densified in three dimensions with
// its distances (GeodSolve as the oracle of the lengths), the rectangle
// section and the cells of the terminal units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/conditions/projection.h"
#include "calc/run/rivers/ditch_geometry.h"
#include "kernel/geo/tests/oracle.h"

namespace ditch_geometry_test {

namespace {

constexpr double kDeg = M_PI / 180.0;
const Kelo::latlon kOrigin(35.0 * kDeg, 135.0 * kDeg);

// A point e metres east and n metres north of the origin's plane position.
Kelo::latlonalt At(const Projection::IProjection& p, double e, double n, double z) {
  return Kelo::latlonalt(p.ToLatLon({e, n}), z);
}

TEST(DitchLine, SegmentsLongerThanTheIntervalGetEvenlySpacedPoints) {
  const Projection::CUtm utm(kOrigin);
  const Projection::PlanePoint o = utm.ToXY(kOrigin);
  struct Row {
    double length, interval;
    std::vector<double> inner;  // expected distances of the inserted points
  };
  const Row rows[] = {
      {250, 100, {83.333, 166.667}},
      {99.99, 100, {}},
      {100.5, 100, {50.25}},
      {250, 0, {}},
      {250, -5, {}},
      {299.9, 100, {99.967, 199.933}},
  };
  // Plane units per geodetic metre here (the UTM scale).
  const double scale = 1000 / Kelo::GRS80::geodetic_distance(At(utm, o.x, o.y, 0), At(utm, o.x + 600, o.y + 800, 0));
  for (const Row& r : rows) {
    const double plane = r.length * scale;
    const Kelo::latlonalt_line_t line{At(utm, o.x, o.y, 3), At(utm, o.x + plane * 0.6, o.y + plane * 0.8, 3)};
    VelDitchLine d;
    ASSERT_TRUE(VelDensifyDitchLine(line, r.interval, utm, d));
    ASSERT_EQ(d.points.size(), r.inner.size() + 2) << r.length << " / " << r.interval;
    ASSERT_EQ(d.distances.size(), d.points.size());
    EXPECT_EQ(d.points.front(), line.front());
    EXPECT_EQ(d.points.back(), line.back());
    // The steps are taken in the plane, so the points lie off by the scale.
    for (size_t k = 0; k < r.inner.size(); ++k) {
      EXPECT_NEAR(d.distances[k + 1], r.inner[k], 0.1) << r.length << " point " << k;
      EXPECT_DOUBLE_EQ(d.points[k + 1].alt, 3.0);
    }
    ASSERT_EQ(d.gridPoints.size(), 2u);
    EXPECT_EQ(d.gridPoints[0].s, 0.0);
    EXPECT_NEAR(d.gridPoints[1].s, -d.distances.back(), 1e-6);
  }
}

TEST(DitchLine, InsertedPointsFollowTheSlope) {
  const Projection::CUtm utm(kOrigin);
  const Projection::PlanePoint o = utm.ToXY(kOrigin);
  // 3 parts along a 3-D direction: the elevation falls by a third at each.
  const Kelo::latlonalt_line_t line{At(utm, o.x, o.y, 12), At(utm, o.x + 250, o.y, 2)};
  VelDitchLine d;
  ASSERT_TRUE(VelDensifyDitchLine(line, 100, utm, d));
  ASSERT_EQ(d.points.size(), 4u);
  const double length = Kelo::GRS80::geodetic_distance(line[0], line[1]);
  const double slope = 10.0 / std::hypot(250.0, 10.0);
  EXPECT_NEAR(d.points[1].alt, 12 - slope * length / 3, 1e-9);
  EXPECT_NEAR(d.points[2].alt, 12 - slope * 2 * length / 3, 1e-9);
  const Projection::PlanePoint p1 = utm.ToXY(d.points[1]);
  EXPECT_NEAR(p1.x - o.x, 250.0 / std::hypot(250.0, 10.0) * length / 3, 1e-6);
  EXPECT_NEAR(p1.y - o.y, 0, 1e-6);
}

TEST(DitchLine, DistancesAgreeWithGeodSolve) {
  if (!geo_test::have_tool("GeodSolve")) GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
  const Projection::CUtm utm(kOrigin);
  const Projection::PlanePoint o = utm.ToXY(kOrigin);
  const Kelo::latlonalt_line_t line{At(utm, o.x, o.y, 5), At(utm, o.x + 180, o.y + 410, 4),
                                    At(utm, o.x + 900, o.y + 420, 1), At(utm, o.x + 905, o.y + 421, 1)};
  VelDitchLine d;
  ASSERT_TRUE(VelDensifyDitchLine(line, 150, utm, d));
  std::vector<std::string> input;
  for (size_t k = 1; k < d.points.size(); ++k)
    input.push_back(geo_test::fmt("%.17g %.17g %.17g %.17g", d.points[k - 1].lat / kDeg, d.points[k - 1].lon / kDeg,
                                  d.points[k].lat / kDeg, d.points[k].lon / kDeg));
  const std::vector<std::string> out = geo_test::run_tool("GeodSolve -i -p 9", input);
  ASSERT_EQ(out.size(), input.size());
  double sum = 0;
  for (size_t k = 1; k < d.points.size(); ++k) {
    const std::vector<double> v = geo_test::numbers(out[k - 1]);
    ASSERT_EQ(v.size(), 3u) << out[k - 1];
    sum += v[2];
    EXPECT_NEAR(d.distances[k], sum, 1e-3) << "point " << k;
  }
  // Each segment's grid point carries minus the geodetic length so far.
  const std::vector<std::string> own = geo_test::run_tool(
      "GeodSolve -i -p 9", {geo_test::fmt("%.17g %.17g %.17g %.17g", line[0].lat / kDeg, line[0].lon / kDeg,
                                          line[1].lat / kDeg, line[1].lon / kDeg)});
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NEAR(d.gridPoints[1].s, -geo_test::numbers(own[0])[2], 1e-3);
  ASSERT_EQ(d.gridPoints.size(), line.size());
  EXPECT_NEAR(d.gridPoints.back().s, -d.distances.back(), 1e-6);
}

TEST(DitchLine, RepeatedPointsAddNothingAndStayFinite) {
  const Projection::CUtm utm(kOrigin);
  const Projection::PlanePoint o = utm.ToXY(kOrigin);
  const Kelo::latlonalt_line_t line{At(utm, o.x, o.y, 5), At(utm, o.x, o.y, 5), At(utm, o.x + 9.5, o.y, 4)};
  VelDitchLine d;
  ASSERT_TRUE(VelDensifyDitchLine(line, 2, utm, d));
  ASSERT_EQ(d.points.size(), 7u);
  EXPECT_EQ(d.distances[1], 0.0);
  for (size_t k = 0; k < d.points.size(); ++k) {
    EXPECT_TRUE(std::isfinite(d.points[k].lat) && std::isfinite(d.points[k].lon) && std::isfinite(d.points[k].alt));
    EXPECT_TRUE(std::isfinite(d.distances[k]));
  }
  ASSERT_TRUE(VelDensifyDitchLine({}, 1, utm, d));
  EXPECT_TRUE(d.points.empty());
  // A point gone wrong or an interval far below the segment's length is
  // refused rather than walked.
  EXPECT_FALSE(VelDensifyDitchLine({line[0], At(utm, o.x + 1e9, o.y, 4)}, 1, utm, d));
  EXPECT_FALSE(VelDensifyDitchLine({line[0], line[2]}, 1e-6, utm, d));
}

TEST(DitchSections, RectangleFromTheTopEdgeDownAndAcross) {
  const std::array<float, 8> expected{-1.5f, 5, -1.5f, 4.2f, 1.5f, 4.2f, 1.5f, 5};
  EXPECT_EQ(VelDitchRectangle(3, 0.8, 5), expected);
}

TEST(DitchTerminalUnit, TargetCellLiesBeyondTheEndAwayFromItsNeighbour) {
  struct Row {
    Projection::PlanePoint end, neighbour;
    VelTerminalCell cell;
  };
  // Cells of 10 x 20.
  const Row rows[] = {
      {{23, 30}, {5, 31}, {2, 1, 3, 1, false}},    // east; nearer the centre row than the centre column
      {{23, 30}, {45, 28}, {2, 1, 1, 1, false}},   // west
      {{25, 36}, {24, 10}, {2, 1, 2, 2, true}},    // north; nearer the centre column
      {{25, 36}, {26, 56}, {2, 1, 2, 0, true}},    // south
      {{25, 35}, {20, 30}, {2, 1, 3, 1, true}},     // a diagonal goes along x
      {{-5, -5}, {-5, 10}, {-1, -1, -1, -2, true}},  // negative cells floor
  };
  for (const Row& r : rows)
    EXPECT_EQ(VelTerminalCellOf(r.end, r.neighbour, 10, 20), r.cell) << r.end.x << "," << r.end.y;
}

}  // namespace

}  // namespace ditch_geometry_test
