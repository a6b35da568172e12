#include <gtest/gtest.h>

#include "calc/geometry/embankment_faces.h"
#include "calc/geometry/fill_band.h"
#include "calc/geometry/tests/plane_projection.h"
#include "calc/run/model/simulation.h"

namespace embankment_fill_test {

namespace {

using Cells = VelCellList;
using Segments = std::vector<EmbankSegmentFaces>;

Cells CellsOf(const std::vector<VelChainCell>& chain) {
  Cells out;
  for (const auto& c : chain) out.push_back({c.i, c.j});
  return out;
}
std::vector<double> TsOf(const std::vector<VelChainCell>& chain) {
  std::vector<double> out;
  for (const auto& c : chain) out.push_back(c.t);
  return out;
}

struct Sim {
  TestPlaneProjection proj;
  CVelSimulation sim;
  explicit Sim(double d) {
    sim.dx = sim.dy = d;
    sim.projection = &proj;
  }
};

TEST(Embankment, VerticalLineAlongGridLine) {
  Sim s(10);
  Segments segs;
  s.sim.RasterizeEmbankment(PlaneLine({{20, 2}, {20, 38}}), segs);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].uFaces, (Cells{{2, 0}, {2, 1}, {2, 2}, {2, 3}}));
  EXPECT_TRUE(segs[0].vFaces.empty());
  EXPECT_EQ(CellsOf(segs[0].leftCells), (Cells{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
  EXPECT_EQ(CellsOf(segs[0].rightCells), (Cells{{2, 0}, {2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(TsOf(segs[0].leftCells), (std::vector<double>{0, 0.25, 0.5, 0.75}));
  // Walked downwards the sides swap and t still runs from the start.
  s.sim.RasterizeEmbankment(PlaneLine({{20, 38}, {20, 2}}), segs);
  EXPECT_EQ(segs[0].uFaces, (Cells{{2, 3}, {2, 2}, {2, 1}, {2, 0}}));
  EXPECT_EQ(CellsOf(segs[0].leftCells), (Cells{{2, 3}, {2, 2}, {2, 1}, {2, 0}}));
  EXPECT_EQ(TsOf(segs[0].rightCells), (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

TEST(Embankment, DiagonalStaircaseStepsAlongMajorAxisOnTies) {
  Segments segs;
  RasterizeEmbankmentPoints(1, 1, {{0, 0}, {3, 3}}, segs);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].vFaces, (Cells{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(segs[0].uFaces, (Cells{{1, 0}, {2, 1}, {3, 2}}));
  EXPECT_EQ(CellsOf(segs[0].leftCells), (Cells{{0, 0}, {1, 1}, {2, 2}}));
  EXPECT_EQ(CellsOf(segs[0].rightCells), (Cells{{0, -1}, {1, 0}, {2, 1}}));
  EXPECT_EQ(TsOf(segs[0].leftCells), (std::vector<double>{0, 1.0 / 3, 2.0 / 3}));
  // Vertical-major at 60 degrees: ties (none here) aside, j steps dominate.
  RasterizeEmbankmentPoints(1, 1, {{0, 0}, {1, 3}}, segs);
  EXPECT_EQ(segs[0].uFaces.size(), 3u);
  EXPECT_EQ(segs[0].vFaces.size(), 1u);
}

TEST(Embankment, HalvesAndEmptySegments) {
  Segments segs;
  // Start x = 2.5 rising rounds down to node 2; the end 2.6 rounds up to 3.
  RasterizeEmbankmentPoints(1, 1, {{2.5, 0.2}, {2.6, 0.3}, {7.2, 0.1}}, segs);
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].vFaces, (Cells{{2, 0}}));
  EXPECT_EQ(segs[1].vFaces, (Cells{{3, 0}, {4, 0}, {5, 0}, {6, 0}}));
  // An end node equal to the start node gives no face.
  RasterizeEmbankmentPoints(1, 1, {{2.2, 0.2}, {2.4, 0.3}}, segs);
  EXPECT_TRUE(segs[0].uFaces.empty() && segs[0].vFaces.empty() && segs[0].leftCells.empty());
  RasterizeEmbankmentPoints(1, 1, {{2.5, 0.2}}, segs);
  EXPECT_TRUE(segs.empty());
  RasterizeEmbankmentPoints(1, 1, {{2.5, 0.2}, {2.5, 0.2}}, segs);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_TRUE(segs[0].uFaces.empty());
  RasterizeEmbankmentPoints(1, 1, {{NAN, 0.2}, {1e300, -1e300}}, segs);  // no hang, no crash, no faces
  EXPECT_TRUE(segs[0].uFaces.empty() && segs[0].vFaces.empty());
  EXPECT_EQ(segs.size(), 1u);
}

TEST(Embankment, DoublingBackLosesTwoSidedCells) {
  Segments segs;
  RasterizeEmbankmentPoints(1, 1, {{0.1, 2}, {3.1, 2}, {0.1, 2}}, segs);
  EXPECT_EQ(CellsOf(segs[0].leftCells), (Cells{{0, 2}, {1, 2}, {2, 2}}));
  EmbankSegmentFaces::RemoveCellsOnBothSides(segs);
  for (const auto& s : segs) {
    EXPECT_TRUE(s.leftCells.empty());
    EXPECT_TRUE(s.rightCells.empty());
    EXPECT_EQ(s.vFaces.size(), 3u);
  }
  // A partial overlap keeps the rest, and each list restarts at t = 0.
  RasterizeEmbankmentPoints(1, 1, {{0.1, 2}, {4.1, 2}, {2.1, 2}}, segs);
  EmbankSegmentFaces::RemoveCellsOnBothSides(segs);
  EXPECT_EQ(CellsOf(segs[0].leftCells), (Cells{{0, 2}, {1, 2}}));
  EXPECT_EQ(CellsOf(segs[0].rightCells), (Cells{{0, 1}, {1, 1}}));
  EXPECT_TRUE(segs[1].leftCells.empty());
  EXPECT_EQ(segs[0].leftCells[0].t, 0);
}

TEST(Embankment, BreakCells) {
  // Segment 0 vertical over rows 0..3 (left cells column 1), segment 1 with
  // no side cells, segment 2 along row 4 to the right (left cells row 4).
  Segments segs;
  RasterizeEmbankmentPoints(1, 1, {{2, 0.2}, {2, 3.8}, {2.2, 4.1}, {6.2, 4.1}}, segs);
  ASSERT_EQ(segs.size(), 3u);
  ASSERT_TRUE(segs[1].leftCells.empty());
  EXPECT_EQ(CellsOf(segs[2].leftCells), (Cells{{2, 4}, {3, 4}, {4, 4}, {5, 4}}));
  struct Case {
    Kelo::latlon_position p0, p1;
    bool left;
    Cells cells;
  };
  const Case cases[] = {
      {{0, 0.3}, {0, 0.6}, true, {{1, 1}, {1, 2}}},
      {{0, 0.3}, {0, 0.6}, false, {{2, 1}, {2, 2}}},
      {{0, 0.0}, {0, 0.0}, true, {}},
      // On the segment without cells: taken on the next one that has some.
      {{1, 0.2}, {1, 0.6}, true, {{2, 4}, {3, 4}, {4, 4}}},
      // Across segments: the tail of the first, all between, the head of the last.
      {{0, 0.6}, {2, 0.3}, true, {{1, 2}, {1, 3}, {2, 4}, {3, 4}}},
      {{0, 0.6}, {5, 0.3}, true, {}},
      {{3, 0.0}, {3, 0.3}, true, {}},
  };
  for (const Case& c : cases) {
    Cells out{{99, 99}};
    CollectBreakCells(segs, c.p0, c.p1, c.left, out);
    EXPECT_EQ(out, c.cells) << c.p0.index << ' ' << c.p0.fraction << ' ' << c.p1.index << ' ' << c.p1.fraction;
  }
  EXPECT_EQ(FindSegmentWithSideCells(segs, true, 1, 0), 2u);
  // With nothing upwards the search goes down, no lower than the limit.
  Segments tail(segs.begin(), segs.begin() + 2);
  EXPECT_EQ(FindSegmentWithSideCells(tail, true, 1, 0), 0u);
  EXPECT_EQ(FindSegmentWithSideCells(tail, true, 1, 1), 2u);
}

TEST(Fill, BandWidths) {
  struct Case {
    double w;
    size_t rows;
  };
  for (const Case c : {Case{1.2, 2}, Case{3, 3}, Case{0, 2}, Case{5.4, 5}}) {
    VelFillHeightMap map;
    RasterizeFillSegment(1, 1, {0.5, 3.5, 10}, {4.5, 3.5, 20}, c.w, map);
    EXPECT_EQ(map.size(), 5 * c.rows) << c.w;
    // Heights follow the line: column 2 is half way.
    for (const auto& [cell, z] : map) EXPECT_DOUBLE_EQ(z, 10 + 2.5 * cell.i) << c.w;
  }
  VelFillHeightMap map;
  RasterizeFillSegment(1, 1, {3.5, 0.5, 1}, {3.5, 2.5, 3}, 3, map);  // y-major
  std::vector<VelCell> cells;
  for (const auto& kv : map) cells.push_back(kv.first);
  EXPECT_EQ(cells, (Cells{{2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 1}, {4, 2}}));
  map.clear();
  RasterizeFillSegment(1, 1, {3.5, 0.5, 1}, {3.5, 0.5, 3}, 3, map);
  EXPECT_TRUE(map.empty());
}

TEST(Fill, WedgeOnOuterSideOfBend) {
  VelFillHeightMap map;
  // East then north: the wedge lies east and south of the bend cell (5, 5).
  FillBendWedge(1, 1, {0.5, 5.5, 1}, {5.5, 5.5, 7}, {5.5, 9.5, 1}, 4, map);
  EXPECT_EQ(map.size(), 6u);  // (h - 1) * h / 2
  for (const auto& [cell, z] : map) {
    EXPECT_GT(cell.i, 5);
    EXPECT_LT(cell.j, 5);
    EXPECT_EQ(z, 7);
  }
  EXPECT_TRUE(map.count({6, 2}) && map.count({8, 4}) && !map.count({8, 3}));
  map.clear();
  FillBendWedge(1, 1, {0.5, 5.5, 1}, {5.5, 5.5, 7}, {9.5, 6.5, 1}, 4, map);  // no change of axis
  EXPECT_TRUE(map.empty());
}

TEST(Fill, WholeFill) {
  Sim s(1);
  auto pt = [](double x, double y, double z) { return VelFillPoint{y, x, z, 0}; };
  std::vector<VelFillCell> out{{1, 1, 1}};
  // All points in one place: the list stays as it was.
  s.sim.RasterizeFill({pt(2, 2, 1), pt(2, 2, 5)}, 3, out);
  EXPECT_EQ(out, (std::vector<VelFillCell>{{1, 1, 1}}));
  // A bend with half width 1 adds no wedge; half width 2 adds one cell.
  s.sim.RasterizeFill({pt(0, 5, 1), pt(5, 5, 1), pt(5, 9, 1)}, 3, out);
  const size_t narrow = out.size();
  s.sim.RasterizeFill({pt(0, 5, 1), pt(5, 5, 1), pt(5, 9, 1)}, 4.5, out);
  EXPECT_GT(out.size(), narrow);
  EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const VelFillCell& a, const VelFillCell& b) {
    return VelCell{a.i, a.j} < VelCell{b.i, b.j};
  }));
  // Shifted by half a cell: the point (0.6, 0.6) lands in cell (1, 1).
  s.sim.RasterizeFill({pt(0.6, 0.6, 2), pt(3.6, 0.6, 2)}, 0, out);
  EXPECT_EQ(out.front().i, 1);
  EXPECT_EQ(out.front().j, 0);
  EXPECT_EQ(out.size(), 8u);
}

}  // namespace

}  // namespace embankment_fill_test
