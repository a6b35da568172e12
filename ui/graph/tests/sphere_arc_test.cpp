#include "ui/graph/sphere_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace sphere_arc_test {

namespace {

using Kelo::latlon;
using Kelo::point_3;
using P = point_3<double>;
constexpr double R = 6370000.0;
constexpr double deg = std::numbers::pi / 180;
const Kelo::sphere_3<P> earth{{0, 0, 0}, R};

double dot(const P& a, const P& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double dist(const P& a, const P& b) { return std::sqrt(dot({a.x - b.x, a.y - b.y, a.z - b.z}, {a.x - b.x, a.y - b.y, a.z - b.z})); }
latlon ll(double lat_deg, double lon_deg) { return {lat_deg * deg, lon_deg * deg}; }

// Independent great circle: haversine central angle and spherical linear
// interpolation between the unit vectors.
double haversine(const latlon& a, const latlon& b) {
  const double h = std::pow(std::sin((b.lat - a.lat) / 2), 2) +
                   std::cos(a.lat) * std::cos(b.lat) * std::pow(std::sin((b.lon - a.lon) / 2), 2);
  return 2 * std::asin(std::sqrt(h));
}
P unit(const latlon& p) { return {std::cos(p.lat) * std::cos(p.lon), std::cos(p.lat) * std::sin(p.lon), std::sin(p.lat)}; }
P slerp(const latlon& a, const latlon& b, double angle_from_a) {
  const P ua = unit(a), ub = unit(b);
  const double omega = haversine(a, b);
  const double ka = std::sin(omega - angle_from_a) / std::sin(omega), kb = std::sin(angle_from_a) / std::sin(omega);
  return {R * (ka * ua.x + kb * ub.x), R * (ka * ua.y + kb * ub.y), R * (ka * ua.z + kb * ub.z)};
}

struct arc_row {
  const char* name;
  latlon from, to;
  double geodesic_m;  // great-circle distance on this sphere by an outside geodesic tool
};

TEST(SphereArc, PointsFollowTheGreatCircleInOneDegreeSteps) {
  const arc_row rows[] = {
      {"Pacific", ll(35, 139), ll(-33, 151), 7662877.810470},
      {"across the antimeridian", ll(0, 179), ll(0, -179), 222354.946704},
      {"over the north pole", ll(89, 0), ll(89, 180), 222354.946704},
      {"southern antimeridian", ll(-60, -170), ll(-55, 170), 1310901.275139},
      {"westward on the equator", ll(0, 10), ll(0, 0), 1111774.733520},
      {"short", ll(10, 20), ll(10.5, 20.5), 77989.415697},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<P> pts;
    Kelo::sphere_arc_points(earth, row.from, row.to, pts);
    const double omega = haversine(row.from, row.to);
    EXPECT_NEAR(omega * R, row.geodesic_m, 0.01);
    ASSERT_EQ(pts.size(), static_cast<std::size_t>(std::ceil(omega / deg)) + 1);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const P expect = slerp(row.from, row.to, static_cast<double>(i) * deg);
      EXPECT_LT(dist(pts[i], expect), 1e-3) << "point " << i;
    }
    EXPECT_LT(dist(pts.back(), slerp(row.from, row.to, omega)), 1e-3);
    // Chords of one degree fall short of the arc by under 1.3e-5 of it.
    const double len = Kelo::polyline_length(pts);
    EXPECT_LE(len, row.geodesic_m + 1e-3);
    EXPECT_GT(len, row.geodesic_m * (1 - 1.3e-5));
  }
}

TEST(SphereArc, NearPointsAndDegenerateArcs) {
  std::vector<P> pts;
  // 5 m apart: the two end points only.
  Kelo::sphere_arc_points(earth, ll(40, 140), latlon(40 * deg + 5.0 / R, 140 * deg), pts);
  EXPECT_EQ(pts.size(), 2u);
  // 2.5 degrees: 0, 1, 2 degrees, then the end.
  pts.clear();
  Kelo::sphere_arc_points(earth, ll(0, 0), ll(0, 2.5), pts);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_NEAR(std::atan2(pts[2].y, pts[2].x), 2 * deg, 1e-12);
  // Pole to pole: every point stays on one meridian plane through both poles.
  pts.clear();
  Kelo::sphere_arc_points(earth, ll(90, 0), ll(-90, 0), pts);
  // Summed one-degree steps may fall a hair short of 180 and add a point.
  ASSERT_GE(pts.size(), 181u);
  ASSERT_LE(pts.size(), 182u);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i].y, 0, 1e-6) << i;
    const double lat = i + 1 == pts.size() ? -90.0 : 90.0 - static_cast<double>(i);
    EXPECT_NEAR(std::asin(pts[i].z / R), lat * deg, 1e-7) << i;
  }
}

TEST(SphereArc, PointAtDistanceAlongPolyline) {
  const std::vector<P> line{{0, 0, 0}, {3, 4, 0}, {3, 4, 10}};
  struct row {
    double distance;
    P point;
    double beyond;
  } rows[] = {
      {-1, {0, 0, 0}, -1}, {0, {0, 0, 0}, 0}, {2.5, {1.5, 2, 0}, 0}, {5, {3, 4, 0}, 0},
      {7, {3, 4, 2}, 0},   {15, {3, 4, 10}, 0}, {18, {3, 4, 10}, 3},
  };
  for (const auto& r : rows) {
    P out{9, 9, 9};
    EXPECT_DOUBLE_EQ(Kelo::polyline_point_at(line, r.distance, out), r.beyond) << r.distance;
    EXPECT_NEAR(dist(out, r.point), 0, 1e-12) << r.distance;
  }
  EXPECT_DOUBLE_EQ(Kelo::polyline_length(line), 15);
  EXPECT_EQ(Kelo::polyline_length({{1, 1, 1}}), 0);
  P untouched{7, 7, 7};
  EXPECT_EQ(Kelo::polyline_point_at({}, 3, untouched), 3);
  EXPECT_EQ(untouched.x, 7);
}

TEST(SphereArc, PointAtDistanceMatchesGeodesicDirectProblem) {
  // Intermediate points by an outside geodesic tool on this sphere.
  struct row {
    latlon from, to;
    double s;
    latlon expect;
  } rows[] = {
      {ll(35, 139), ll(-33, 151), 1000000, ll(26.14927741950, 140.86511714408)},
      {ll(35, 139), ll(-33, 151), 5000000, ll(-9.38037498141, 146.69297223009)},
      {ll(-60, -170), ll(-55, 170), 1000000, ll(-56.45940366802, 174.23775830292)},
  };
  for (const auto& r : rows) {
    std::vector<P> pts;
    Kelo::sphere_arc_points(earth, r.from, r.to, pts);
    P out{};
    EXPECT_EQ(Kelo::polyline_point_at(pts, r.s, out), 0);
    // Chord points lie below the surface: compare directions. The chord
    // walk runs ahead of the arc by s * 1.3e-5 at most.
    const double k = R / std::sqrt(dot(out, out));
    const P on_sphere{out.x * k, out.y * k, out.z * k};
    EXPECT_LT(dist(on_sphere, Kelo::sphere_position(earth, r.expect)), r.s * 1.3e-5 + 1);
  }
}

TEST(SphereArc, RotationMatrix) {
  const auto id = Kelo::rotation_matrix_3({0, 0, 0}, 1.0);
  EXPECT_EQ(id, (Kelo::rotation_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const double q = std::numbers::pi / 2;
  struct row {
    P axis, in, out;
  } rows[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
      {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{0, 3, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
      {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}},  // a third turn about the diagonal at 120 degrees, see below
  };
  for (std::size_t i = 0; i + 1 < std::size(rows); ++i) {
    const P got = Kelo::rotate(Kelo::rotation_matrix_3(rows[i].axis, q), rows[i].in);
    EXPECT_LT(dist(got, rows[i].out), 1e-12) << i;
  }
  const P got = Kelo::rotate(Kelo::rotation_matrix_3(rows[6].axis, 2 * std::numbers::pi / 3), rows[6].in);
  EXPECT_LT(dist(got, rows[6].out), 1e-12);
}

}  // namespace

}  // namespace sphere_arc_test
