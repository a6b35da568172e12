/*
 * Checks plane-segment helpers on hand-worked shapes, then the river functions: finding crossings
 * with a transverse line, generating sections between two given ones, and turning a position on a
 * line into a river distance and back. The line tests run ProjectLine first and pass its points
 * together with the geographic line, so both must keep the same vertices in the same order. Simple
 * cases use the identity projection; the winding river uses UTM with angles in radians. One test
 * runs pyproj through /usr/bin/python3 for its expected lengths.
 */
#include "calc/geometry/river_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "calc/geometry/tests/plane_projection.h"
#include "kernel/geo/spheroid.h"

namespace river_lines_test {

namespace {

// A segment owns its start but not its end, so a line through a vertex shared by two segments is
// counted once. Touching at an end is a miss, touching at both starts a hit.
TEST(PlanePrimitives, HalfOpenCrossings) {
  struct Case {
    PlanePoint p0, p1, q0, q1;
    bool crosses;
    PlanePoint at;
  };
  const Case cases[] = {
      {{0, 0}, {2, 0}, {1, -1}, {1, 1}, true, {1, 0}},
      {{0, 0}, {1, 0}, {1, -1}, {1, 1}, false, {}},  // meets at the end of P
      {{1, -1}, {1, 1}, {0, 0}, {1, 0}, false, {}},  // and the other way round
      {{0, 0}, {1, 0}, {0, 0}, {0, 1}, true, {0, 0}},  // both start there
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {}},   // parallel
      {{0, 0}, {0, 0}, {1, -1}, {1, 1}, false, {}},  // zero length
  };
  for (const Case& c : cases) {
    PlanePoint out{-7, -7};
    EXPECT_EQ(SegmentIntersection(c.p0, c.p1, c.q0, c.q1, out), c.crosses);
    if (c.crosses) {
      EXPECT_NEAR(out.x, c.at.x, 1e-12);
      EXPECT_NEAR(out.y, c.at.y, 1e-12);
    }
  }
}

// The nearest point is clamped to the segment: from (-3, 4) it is the start, at sqrt(9 + 16) = 5.
// A zero-length segment acts as a single point.
TEST(PlanePrimitives, NearestPointsAndPointsAlong) {
  PlanePoint out;
  EXPECT_DOUBLE_EQ(NearestPointOnSegment({0, 0}, {10, 0}, {3, 4}, out), 4);
  EXPECT_DOUBLE_EQ(out.x, 3);
  EXPECT_DOUBLE_EQ(NearestPointOnSegment({0, 0}, {10, 0}, {-3, 4}, out), 5);
  EXPECT_DOUBLE_EQ(out.x, 0);
  EXPECT_DOUBLE_EQ(NearestPointOnSegment({0, 0}, {10, 0}, {13, 4}, out), 5);
  EXPECT_DOUBLE_EQ(out.x, 10);
  EXPECT_DOUBLE_EQ(PointToSegmentDistance({2, 2}, {2, 2}, {5, 6}), 5);
  const std::vector<PlanePoint> line{{0, 0}, {3, 0}, {3, 4}};
  struct Case {
    double length;
    PlanePoint at;
  };
  // The line is 3 + 4 = 7 long. A length of 5 uses up the first segment and goes 2 into the
  // second, giving (3, 2); lengths below 0 or above 7 stop at the first or last vertex.
  for (const Case c : {Case{5, {3, 2}}, Case{0, {0, 0}}, Case{-1, {0, 0}}, Case{3, {3, 0}}, Case{100, {3, 4}}}) {
    PlanePoint p{-1, -1};
    PointAlongPolyline(line, p, c.length);
    EXPECT_DOUBLE_EQ(p.x, c.at.x) << c.length;
    EXPECT_DOUBLE_EQ(p.y, c.at.y) << c.length;
  }
  PlanePoint untouched{-1, -1};
  PointAlongPolyline({}, untouched, 2);
  EXPECT_EQ(untouched.x, -1);
}

Kelo::latlon LL(double x, double y) { return {y, x}; }

TEST(RiverLines, CrossingsOfTransverseLineAndBank) {
  TestPlaneProjection proj;
  // A zigzag crossing y = 0 at x = 8, 6.5, 5, 3.5 and 2 in line order.
  const auto zig = PlaneLine({{9, 1}, {7, -1}, {6, 1}, {4, -1}, {3, 1}, {1, -1}});
  std::vector<PlanePoint> plane;
  ProjectLine(proj, zig, plane);
  VelLineCrossing c;
  // The argument before c picks the crossing: 0 gives the first in line order, -1 the last, and 1
  // gives x = 8 here too. That crossing halves the segment (9, 1) to (7, -1), so the length is
  // half of sqrt(8).
  ASSERT_TRUE(IntersectLineWithPolyline(proj, plane, zig, LL(0, 0), LL(10, 0), 0, c));
  EXPECT_NEAR(c.point.lon, 8, 1e-12);
  EXPECT_NEAR(c.length, std::sqrt(2.0), 1e-12);
  EXPECT_EQ(c.position.index, 0u);
  EXPECT_NEAR(c.position.fraction, 0.5, 1e-12);
  ASSERT_TRUE(IntersectLineWithPolyline(proj, plane, zig, LL(0, 0), LL(10, 0), -1, c));
  EXPECT_NEAR(c.point.lon, 2, 1e-12);
  EXPECT_EQ(c.position.index, 4u);
  ASSERT_TRUE(IntersectLineWithPolyline(proj, plane, zig, LL(0, 0), LL(10, 0), 1, c));
  EXPECT_NEAR(c.point.lon, 8, 1e-12);
  // A first vertex 0.05 from the transverse line is hit there.
  const auto near = PlaneLine({{5, 0.05}, {5, 5}});
  ProjectLine(proj, near, plane);
  // The line starts above the transverse line and moves away, yet counts as a hit at fraction 0,
  // with the point moved onto the transverse line. Starting 0.2 away is a miss, so the tolerance
  // lies between 0.05 and 0.2.
  ASSERT_TRUE(IntersectLineWithPolyline(proj, plane, near, LL(0, 0), LL(10, 0), 0, c));
  EXPECT_NEAR(c.point.lon, 5, 1e-12);
  EXPECT_NEAR(c.point.lat, 0, 1e-12);
  EXPECT_EQ(c.position.fraction, 0);
  const auto far = PlaneLine({{5, 0.2}, {5, 5}});
  ProjectLine(proj, far, plane);
  EXPECT_FALSE(IntersectLineWithPolyline(proj, plane, far, LL(0, 0), LL(10, 0), 0, c));
  const auto single = PlaneLine({{5, -1}});
  ProjectLine(proj, single, plane);
  EXPECT_FALSE(IntersectLineWithPolyline(proj, plane, single, LL(0, 0), LL(10, 0), 0, c));
}

// Sections a and b stand at x = 10 and 50 with distances 100 and 500. Steps of 100 from 200 up to
// 450 give 200, 300 and 400, at shares 0.25, 0.5 and 0.75, hence x = 20, 30 and 40.
TEST(RiverLines, GeneratedSections) {
  TestPlaneProjection proj;
  const auto leftBank = PlaneLine({{0, 10}, {100, 10}});
  const auto rightBank = PlaneLine({{0, 0}, {100, 0}});
  VelSectionRecord a, b;
  a.distance = 100, a.leftEnd = LL(10, 15), a.rightEnd = LL(10, -5);
  b.distance = 500, b.leftEnd = LL(50, 16), b.rightEnd = LL(50, -7);
  std::vector<VelSectionRecord> out;
  ASSERT_EQ(IntersectTransverseLines(proj, leftBank, rightBank, a, b, 200, 450, 100, out), 0);
  // The call also fills in the input sections with the bank length up to their crossing; it equals
  // x because both banks start at x = 0.
  EXPECT_DOUBLE_EQ(a.leftLength, 10);
  EXPECT_DOUBLE_EQ(b.rightLength, 50);
  ASSERT_EQ(out.size(), 3u);
  // The overhang past each bank is interpolated too: at s = 0.5 the left end is 10 + 5.5 and the
  // right end 0 - 6.
  for (size_t k = 0; k < 3; ++k) {
    const double s = 0.25 * (k + 1), x = 10 + 40 * s;
    EXPECT_DOUBLE_EQ(out[k].distance, 200 + 100 * k);
    EXPECT_NEAR(out[k].leftLength, x, 1e-9);
    EXPECT_NEAR(out[k].leftBank.lon, x, 1e-9);
    EXPECT_NEAR(out[k].leftBank.lat, 10, 1e-9);
    EXPECT_NEAR(out[k].leftEnd.lat, 15 + s, 1e-9);    // overhang 5 to 6
    EXPECT_NEAR(out[k].rightEnd.lat, -5 - 2 * s, 1e-9);  // overhang 5 to 7
  }
  out.clear();
  EXPECT_EQ(IntersectTransverseLines(proj, leftBank, rightBank, a, b, 450, 450, 100, out), 0);
  EXPECT_TRUE(out.empty());
  // Misses name the section and the bank.
  VelSectionRecord off = b;
  // At x = 200 the section lies past both banks, and the left bank's code is returned: 5 if it is
  // the second section, 6 if the first.
  off.leftEnd = LL(200, 16), off.rightEnd = LL(200, -7);
  EXPECT_EQ(IntersectTransverseLines(proj, leftBank, rightBank, a, off, 200, 450, 100, out), 5);
  EXPECT_EQ(IntersectTransverseLines(proj, leftBank, rightBank, off, b, 200, 450, 100, out), 6);
  VelSectionRecord shortRight = a;
  // Ending at y = 5, the section still meets the left bank but stops short of the right one: 10 as
  // the first section, 9 as the second.
  shortRight.rightEnd = LL(10, 5);
  EXPECT_EQ(IntersectTransverseLines(proj, leftBank, rightBank, shortRight, b, 200, 450, 100, out), 10);
  EXPECT_EQ(IntersectTransverseLines(proj, leftBank, rightBank, a, shortRight, 200, 450, 100, out), 9);
  EXPECT_TRUE(out.empty());
}

CVelTransverseLinePtr Section(double distance, Kelo::latlon left, Kelo::latlon right) {
  CVelTransverseLineData d;
  d.distance = distance;
  d.left = left;
  d.right = right;
  return CVelTransverseLinePtr(new CVelTransverseLine(d));
}

// A winding river near 35N 139E in UTM, drawn in plane metres.
struct River {
  Projection::CUtm utm{Kelo::latlon(0, 141 * M_PI / 180)};
  Kelo::latlon_line_t centre;
  std::vector<PlanePoint> plane;
  // Ordered by rising distance. Between the first two, 500 in x stands for 600 of distance, so a
  // result taken from line length alone would differ.
  CVelTransverseLineList sections;
  // UTM puts the central meridian at easting 500000, so the drawing starts 180 km west of it.
  PlanePoint at(double x, double y) const { return {500000 - 180000 + x, 3873000 + y}; }
  River() {
    for (const PlanePoint p : {PlanePoint{0, 0}, {400, 150}, {900, 120}, {1500, 600}, {2100, 650}})
      centre.push_back(utm.ToLatLon(at(p.x, p.y)));
    ProjectLine(utm, centre, plane);
    // Cross sections whose distances do not follow the line's own length.
    for (const auto& [x, d] : {std::pair{200.0, 1000.0}, {700.0, 1600.0}, {1300.0, 2500.0}})
      sections.push_back(Section(d, utm.ToLatLon(at(x, 2000)), utm.ToLatLon(at(x, -2000))));
  }
};

TEST(RiverLines, DistanceOfPositionAndBackAgree) {
  River river;
  std::mt19937 rng(9);
  std::uniform_int_distribution<size_t> seg(0, river.centre.size() - 2);
  std::uniform_real_distribution<double> frac(0, 1);
  const Kelo::CSpheroid& grs80 = Kelo::CSpheroid::GRS80();
  for (int round = 0; round < 200; ++round) {
    const Kelo::latlon_position pos(seg(rng), round == 0 ? 0.0 : frac(rng));
    const double d = InterpolateCrossSection(river.sections, river.utm, river.plane, river.centre, 0, pos);
    ASSERT_TRUE(std::isfinite(d));
    Kelo::latlon_position back;
    ASSERT_TRUE(InterpolateCrossSectionsAlongLine(river.sections, river.utm, river.centre, d, 0, back));
    // Compared as ground points, because the end of one segment and the start of the next are the
    // same place under different indices.
    EXPECT_LT(grs80.GeodeticDistance(river.centre[pos], river.centre[back]), 1e-3) << round << " d " << d;
  }
  // Between the first two crossings the distance runs from 1000 to 1600.
  VelLineCrossing c0, c1;
  ASSERT_TRUE(IntersectLineWithPolyline(river.utm, river.plane, river.centre, river.sections[0]->Data().left,
                                        river.sections[0]->Data().right, 0, c0));
  EXPECT_NEAR(InterpolateCrossSection(river.sections, river.utm, river.plane, river.centre, 0, c0.position), 1000,
              1e-6);
  // Before every crossing: the first section's distance less the geodetic offset.
  const double g0 = grs80.GeodeticDistance(river.centre, c0.position, false);
  // The first section crosses about 214 m along the line, so its start gets about 786.
  EXPECT_NEAR(InterpolateCrossSection(river.sections, river.utm, river.plane, river.centre, 0, {0, 0.0}), 1000 - g0,
              1e-6);
  // Beyond the last section the move stops at the line's end.
  Kelo::latlon_position end;
  ASSERT_TRUE(InterpolateCrossSectionsAlongLine(river.sections, river.utm, river.centre, 1e6, 0, end));
  // Five vertices make four segments, so the end is index 3 with fraction 1, not index 4.
  EXPECT_EQ(end.index, river.centre.size() - 2);
  EXPECT_EQ(end.fraction, 1.0);
  (void)c1;
}

// With no sections, the river distance is the geodetic length from the start of the line.
TEST(RiverLines, GeodeticLengthsWithoutSectionsMatchPyproj) {
  River river;
  const CVelTransverseLineList none;
  std::ostringstream py;
  py.precision(17);
  py << "from pyproj import Geod\nimport math\ng=Geod(ellps='GRS80')\npts=[";
  for (const auto& p : river.centre) py << '(' << p.lat << ',' << p.lon << "),";
  // Points are written as latitude, longitude in radians, while Geod.inv takes longitude first and
  // degrees, hence the swapped indices.
  py << "]\ndeg=math.degrees\ntotal=0\nout=[]\n"
        "for a,b in zip(pts,pts[1:]):\n"
        "  total+=g.inv(deg(a[1]),deg(a[0]),deg(b[1]),deg(b[0]))[2]\n  out.append(total)\n"
        "print(' '.join(repr(v) for v in out))\n";
  const std::string script = ::testing::TempDir() + "geom_geod.py";
  std::ofstream(script) << py.str();
  FILE* p = popen(("/usr/bin/python3 " + script).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<double> expected;
  double v;
  while (std::fscanf(p, "%lf", &v) == 1) expected.push_back(v);
  pclose(p);
  // A script that fails leaves too few numbers, and the test stops here.
  ASSERT_EQ(expected.size(), river.centre.size() - 1);
  for (size_t k = 0; k < expected.size(); ++k) {
    const double d = InterpolateCrossSection(none, river.utm, river.plane, river.centre, 0, {k, 1.0});
    EXPECT_NEAR(d, expected[k], 1e-3) << k;
    Kelo::latlon_position back;
    ASSERT_TRUE(InterpolateCrossSectionsAlongLine(none, river.utm, river.centre, expected[k], 0, back));
    EXPECT_LT(Kelo::CSpheroid::GRS80().GeodeticDistance(river.centre[back], river.centre[k + 1]), 1e-3);
  }
  // The last vertex is read as the end of the last segment.
  EXPECT_NEAR(InterpolateCrossSection(none, river.utm, river.plane, river.centre, 0, {river.centre.size() - 1, 0.0}),
              expected.back(), 1e-3);
  Kelo::latlon_position pos;
  // An empty line has no position to give and fails; a single vertex succeeds at index 0.
  EXPECT_FALSE(InterpolateCrossSectionsAlongLine(none, river.utm, Kelo::latlon_line_t{}, 5, 0, pos));
  EXPECT_TRUE(InterpolateCrossSectionsAlongLine(none, river.utm, Kelo::latlon_line_t{river.centre[0]}, 5, 0, pos));
  EXPECT_EQ(pos.index, 0u);
}

// Rounds what it gives back to a grid of 1e-9, as a coarse projection would:
// a crossing just before a vertex then lands on it.
class RoundingProjection : public TestPlaneProjection {
 public:
  Kelo::latlon ToLatLon(const Projection::PlanePoint& p) const override {
    return {std::round(p.y * 1e9) / 1e9, std::round(p.x * 1e9) / 1e9};
  }
};

TEST(RiverLines, CrossingsAtOneRepeatedVertexGiveNoNaN) {
  RoundingProjection proj;
  // The second vertex repeats; one section crosses just before it (and lands
  // on it), the other where the segment after the repeat starts.
  const auto line = PlaneLine({{0, 0}, {0.01, 0}, {0.01, 0}, {0.02, 0}});
  std::vector<PlanePoint> plane;
  ProjectLine(proj, line, plane);
  // The shortfall is under half the rounding step, so this crossing comes back as exactly 0.01.
  const double x1 = 0.01 - 2e-10;
  const CVelTransverseLineList sections{Section(100, LL(x1, 0.001), LL(x1, -0.001)),
                                        Section(200, LL(0.01, 0.001), LL(0.01, -0.001))};
  // The position is on the zero-length segment, between two crossings at one point. Interpolating
  // over that gap would be 0/0; the first section's distance is expected instead.
  const double d = InterpolateCrossSection(sections, proj, plane, line, 0, {1, 0.5});
  EXPECT_EQ(d, 100);
}

}  // namespace

}  // namespace river_lines_test
