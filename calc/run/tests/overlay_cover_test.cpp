// The cells a river shown on the plane covers between neighbouring sections,
// against Boost.Geometry's point-in-polygon and point-to-segment distances.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/run/rivers/overlay_cover.h"
#include "kernel/geo/tests/boost_geometry.h"

namespace overlay_cover_test {

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;  // counter-clockwise, open
using BSegment = bg::model::segment<BPoint>;

BPoint B(const Projection::PlanePoint& p) { return {p.x, p.y}; }

std::vector<VelCoverCell> Cover(const std::vector<VelSectionEnds>& sections, double dx, double dy) {
  std::vector<VelCoverCell> cells;
  EXPECT_TRUE(VelCoverSections(sections, dx, dy, {}, [&](const VelCoverCell& c) { cells.push_back(c); }));
  return cells;
}

// What the oracle expects of pair (a, b): covered cells with their weights.
std::map<std::pair<int32_t, int32_t>, float> Expected(const VelSectionEnds& a, const VelSectionEnds& b, double dx,
                                                      double dy) {
  BPolygon quad;
  for (const auto& p : {a.left, a.right, b.right, b.left}) quad.outer().push_back(B(p));
  bg::correct(quad);
  const BSegment sa(B(a.left), B(a.right)), sb(B(b.left), B(b.right));
  const BSegment edges[] = {sa, BSegment(B(a.right), B(b.right)), sb, BSegment(B(b.left), B(a.left))};
  std::map<std::pair<int32_t, int32_t>, float> out;
  for (int32_t j = -40; j < 80; ++j)
    for (int32_t i = -40; i < 80; ++i) {
      const BPoint p((i + 0.5) * dx, (j + 0.5) * dy);
      bool covered = bg::within(p, quad);
      for (const BSegment& e : edges) covered = covered || bg::distance(p, e) <= 1.0;
      if (!covered) continue;
      const double e = bg::distance(p, sa), f = bg::distance(p, sb);
      out[{i, j}] = e + f > 0 ? float(f / (e + f)) : 1.0f;
    }
  return out;
}

TEST(OverlayCover, CellsAndWeightsAgreeWithBoostGeometry) {
  struct Row {
    const char* name;
    VelSectionEnds a, b;
    double dx, dy;
  };
  const Row rows[] = {
      {"square-ish reach", {{3.3, 7.1}, {41.7, 9.9}}, {{1.2, 58.3}, {44.1, 61.7}}, 5, 5},
      {"narrow skewed reach", {{-31.4, -12.2}, {-20.6, -3.1}}, {{17.9, -47.3}, {28.3, -39.8}}, 4, 6},
      {"bend, sections not parallel", {{10.3, 10.7}, {50.2, 12.9}}, {{30.1, 70.4}, {72.6, 33.3}}, 7.5, 7.5},
      {"thinner than a cell", {{0.13, 0.21}, {60.37, 0.43}}, {{0.11, 2.27}, {60.41, 2.19}}, 10, 10},
      {"anisotropic cells", {{2.2, 3.3}, {2.9, 80.1}}, {{51.7, 4.4}, {50.6, 79.3}}, 3, 11},
  };
  for (const Row& r : rows) {
    const std::vector<VelCoverCell> cells = Cover({r.b, r.a}, r.dx, r.dy);
    const auto expected = Expected(r.a, r.b, r.dx, r.dy);
    std::map<std::pair<int32_t, int32_t>, float> got;
    for (const VelCoverCell& c : cells) {
      EXPECT_EQ(c.k, 0) << r.name;
      EXPECT_TRUE(got.emplace(std::pair{c.i, c.j}, c.w).second) << r.name << ": cell " << c.i << "," << c.j << " twice";
    }
    ASSERT_EQ(got.size(), expected.size()) << r.name;
    for (const auto& [cell, w] : expected) {
      const auto it = got.find(cell);
      ASSERT_NE(it, got.end()) << r.name << ": cell " << cell.first << "," << cell.second << " missing";
      EXPECT_NEAR(it->second, w, 1e-5) << r.name << ": cell " << cell.first << "," << cell.second;
    }
  }
}

TEST(OverlayCover, PairsCountFromTheLastSection) {
  // Three sections along y; pair 0 lies between the last two.
  const std::vector<VelSectionEnds> sections{
      {{0, 0}, {20, 0}}, {{0, 40}, {20, 40}}, {{0, 100}, {20, 100}}};
  std::map<int32_t, std::pair<double, double>> span;  // k -> lowest, highest cell row
  for (const VelCoverCell& c : Cover(sections, 10, 10)) {
    auto [it, added] = span.try_emplace(c.k, std::pair{c.j, c.j});
    it->second.first = std::min<double>(it->second.first, c.j);
    it->second.second = std::max<double>(it->second.second, c.j);
    // Near section n - 1 - k the weight tends to 1.
    if (c.k == 0 && c.j == 9) {
      EXPECT_GT(c.w, 0.9f);
    }
    if (c.k == 0 && c.j == 4) {
      EXPECT_LT(c.w, 0.1f);
    }
  }
  ASSERT_EQ(span.size(), 2u);
  EXPECT_EQ(span[0], std::pair(4.0, 9.0));
  EXPECT_EQ(span[1], std::pair(0.0, 3.0));
}

TEST(OverlayCover, DegenerateQuadrilateralsGiveFiniteWeights) {
  struct Row {
    const char* name;
    VelSectionEnds a, b;
  };
  const Row rows[] = {
      // Transverse lines that cross: a bow tie.
      {"crossing lines", {{0, 0}, {40, 40}}, {{0, 40}, {40, 0}}},
      // The same line twice: E + F is 0 on it.
      {"coinciding lines", {{0, 7.5}, {40, 7.5}}, {{0, 7.5}, {40, 7.5}}},
      // West and south of the origin.
      {"negative cells", {{-95, -95}, {-35, -95}}, {{-95, -45}, {-35, -45}}},
  };
  for (const Row& r : rows) {
    const std::vector<VelCoverCell> cells = Cover({r.b, r.a}, 5, 5);
    EXPECT_FALSE(cells.empty()) << r.name;
    for (const VelCoverCell& c : cells) {
      EXPECT_TRUE(c.w >= 0 && c.w <= 1) << r.name << ": " << c.w;
      if (std::string(r.name) == "negative cells") {
        EXPECT_TRUE(c.i < 0 && c.j < 0) << c.i << "," << c.j;
      }
      // On the line itself both distances are 0: the weight is 1.
      if (std::string(r.name) == "coinciding lines") {
        EXPECT_EQ(c.w, 1.0f);
      }
    }
  }
  // The bow tie covers its two triangles by the even-odd rule, not the gap
  // between them.
  bool centreLeft = false, gap = false;
  for (const VelCoverCell& c : Cover({{{0, 40}, {40, 0}}, {{0, 0}, {40, 40}}}, 5, 5)) {
    centreLeft = centreLeft || (c.i == 1 && c.j == 4);
    gap = gap || (c.i == 4 && c.j == 1);
  }
  EXPECT_TRUE(centreLeft);
  EXPECT_FALSE(gap);
  // A section with a point gone wrong covers nothing.
  EXPECT_TRUE(Cover({{{0, 0}, {NAN, 0}}, {{0, 10}, {10, 10}}}, 5, 5).empty());
  EXPECT_TRUE(Cover({{{0, 0}, {1e300, 0}}, {{0, 10}, {10, 10}}}, 5, 5).empty());
}

TEST(OverlayCover, StopsWhenTheRunIsCleared) {
  const std::vector<VelSectionEnds> sections{{{0, 0}, {20, 0}}, {{0, 40}, {20, 40}}, {{0, 100}, {20, 100}}};
  int asked = 0, emitted = 0;
  const auto count = [&](const VelCoverCell&) { ++emitted; };
  EXPECT_FALSE(VelCoverSections(sections, 10, 10, [&] { return ++asked < 2; }, count));
  EXPECT_EQ(asked, 2);
  EXPECT_GT(emitted, 0);
  emitted = 0;
  EXPECT_FALSE(VelCoverSections(sections, 10, 10, [] { return false; }, count));
  EXPECT_EQ(emitted, 0);
}

}  // namespace

}  // namespace overlay_cover_test
