#include "calc/geometry/mesh_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "calc/geometry/tests/plane_projection.h"
#include "calc/run/model/simulation.h"

namespace mesh_cells_test {

namespace {

using Cells = VelCellList;

TEST(MeshCells, SegmentSamplesAtWholeCellSteps) {
  // Samples at x = 0.5 .. 3.5 cell widths: the last lies past the end.
  VelCellSet set;
  RasterizeSegment(10, 20, {5, 10}, {32, 10}, set);
  EXPECT_EQ(Cells(set.begin(), set.end()), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  set.clear();
  RasterizeSegment(10, 20, {15, -5}, {15, 65}, set);  // vertical: one cell per row
  EXPECT_EQ(Cells(set.begin(), set.end()), (Cells{{1, -1}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}));
  set.clear();
  RasterizeSegment(10, 20, {15, 7}, {15, 7}, set);  // one point
  EXPECT_TRUE(set.empty());
}

TEST(MeshCells, NegativeIndicesUseFloorDivision) {
  VelCellSet set;
  RasterizeSegment(10, 10, {-25, -3}, {-5, -3}, set);
  EXPECT_EQ(Cells(set.begin(), set.end()), (Cells{{-3, -1}, {-2, -1}, {-1, -1}}));
  EXPECT_EQ(VelFloorIndex(-0.0), 0);
  EXPECT_EQ(VelFloorIndex(-1e-12), -1);
  EXPECT_EQ(VelFloorIndex(NAN), 0);
  EXPECT_EQ(VelFloorIndex(1e300), INT32_MAX);
  EXPECT_EQ(VelFloorIndex(-1e300), INT32_MIN);
  // Spans no mesh could have are ignored instead of walked.
  set.clear();
  RasterizeSegment(1, 1, {0, 0}, {1e300, 1}, set);
  EXPECT_TRUE(set.empty());
  VelCellList cells{{1, 1}};
  TestPlaneProjection proj;
  EXPECT_FALSE(VelMeshGrid(1, 1, proj).RasterizePlanePolygon({{0, 0}, {1e12, 0}, {0, 1e12}}, cells));
  EXPECT_TRUE(cells.empty());
}

// The cell count of a polygon is bounded before its list is built; a thin
// polygon over a large box is counted by its cells, not by its box.
TEST(MeshCells, PolygonCellCountIsBounded) {
  TestPlaneProjection proj;
  const VelMeshGrid grid(1, 1, proj);
  VelCellList cells{{1, 1}};
  VelCellRange range{7, 7, 7, 7};
  // 12,000 x 12,000 = 1.44e8 cells, just above the limit of 2^27.
  EXPECT_FALSE(grid.RasterizePlanePolygon({{0, 0}, {12000, 0}, {12000, 12000}, {0, 12000}}, cells, &range));
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(range, (VelCellRange{7, 7, 7, 7}));
  // A sliver of some 300,000 cells over a box of 9e10.
  const std::vector<PlanePoint> sliver = {{0, 0}, {300000, 300000}, {300000, 300003}};
  ASSERT_TRUE(grid.RasterizePlanePolygon(sliver, cells, &range));
  EXPECT_EQ(range, (VelCellRange{0, 0, 300000, 300003}));
  for (const VelCell& c : cells) ASSERT_TRUE(PointInPolygon(sliver, {c.i + 0.5, c.j + 0.5})) << c.i << " " << c.j;
  EXPECT_GT(cells.size(), 250000u);
  EXPECT_LT(cells.size(), 500000u);
}

TEST(MeshCells, PolylineCellsOnceInColumnOrder) {
  CVelSimulation sim;
  TestPlaneProjection proj;
  sim.dx = sim.dy = 10;
  sim.projection = &proj;
  Cells out{{9, 9}};
  sim.RasterizePolyline(PlaneLine({{12, 12}, {18, 17}}), out);  // both points in one cell
  EXPECT_EQ(out, (Cells{{1, 1}}));
  sim.RasterizePolyline(PlaneLine({{12, 12}}), out);
  EXPECT_TRUE(out.empty());
  // An L: the shared corner cell appears once; order is by column, then row.
  sim.RasterizePolyline(PlaneLine({{5, 25}, {5, 5}, {25, 5}}), out);
  EXPECT_EQ(out, (Cells{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}}));
  Kelo::latlonalt_line_t alt{{25, 5, 100}, {5, 5, -3}, {5, 25, 7}};
  Cells outAlt;
  sim.RasterizePolylineAlt(alt, outAlt);
  EXPECT_EQ(outAlt, out);
}

TEST(MeshCells, ChainTable) {
  struct Case {
    PlanePoint p1, p2;
    std::vector<VelChainCell> chain;
  };
  const Case cases[] = {
      // Four columns, the row rises between the second and third column.
      {{5, 5}, {38, 14}, {{0, 0, 0}, {1, 0, 0.25}, {2, 0, 0.375}, {2, 1, 0.5}, {3, 1, 0.75}}},
      // Along y, downwards: the corner takes the previous column.
      {{5, 35}, {14, 5}, {{0, 3, 0}, {0, 2, 0.25}, {0, 1, 0.375}, {1, 1, 0.5}, {1, 0, 0.75}}},
      // One column: t stays 0.
      {{2, 2}, {7, 3}, {{0, 0, 0}}},
      {{2, 2}, {2, 2}, {}},
  };
  for (const Case& c : cases) {
    std::vector<VelChainCell> chain;
    CollectSegmentCells(c.p1, c.p2, 10, 10, chain);
    ASSERT_EQ(chain.size(), c.chain.size());
    for (size_t k = 0; k < chain.size(); ++k) {
      EXPECT_EQ(chain[k].i, c.chain[k].i) << k;
      EXPECT_EQ(chain[k].j, c.chain[k].j) << k;
      EXPECT_DOUBLE_EQ(chain[k].t, c.chain[k].t) << k;
    }
  }
}

TEST(MeshCells, PointInPolygonEdges) {
  const std::vector<PlanePoint> rect{{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  EXPECT_TRUE(PointInPolygon(rect, {0, 2}));    // left edge
  EXPECT_TRUE(PointInPolygon(rect, {4, 0}));    // lower edge
  EXPECT_FALSE(PointInPolygon(rect, {10, 2}));  // right edge
  EXPECT_FALSE(PointInPolygon(rect, {4, 5}));   // upper edge
  EXPECT_TRUE(PointInPolygon(rect, {9.99, 4.99}));
  EXPECT_FALSE(PointInPolygon(rect, {-0.01, 2}));
  EXPECT_FALSE(PointInPolygon({{0, 0}, {10, 0}}, {1, 0}));
  const VelBounds b = GetPointsBounds(rect);
  EXPECT_EQ(b.maxX, 10);
  EXPECT_EQ(b.maxY, 5);
  const VelBounds none = GetPointsBounds({});
  EXPECT_EQ(none.minX, 0);
  EXPECT_EQ(none.maxY, 0);
}

TEST(MeshCells, PolygonRowsAndTinyPolygon) {
  TestPlaneProjection proj;
  VelMeshGrid grid(10, 10, proj);
  Cells out;
  VelCellRange range{};
  grid.RasterizePolygon(PlaneLine({{1, 1}, {29, 1}, {29, 19}, {1, 19}}), out, &range);
  EXPECT_EQ(out, (Cells{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(range, (VelCellRange{0, 0, 2, 1}));
  // A sliver over cells (4,7)..(5,7) with no centre inside gives (4,7).
  grid.RasterizePolygon(PlaneLine({{41, 71}, {58, 71}, {41, 72}}), out, &range);
  EXPECT_EQ(out, (Cells{{4, 7}}));
  EXPECT_EQ(range, (VelCellRange{4, 7, 5, 7}));
  // West and south of the origin the middle truncates toward zero.
  grid.RasterizePolygon(PlaneLine({{-31, -1}, {-29, -1}, {-31, -2}}), out);
  EXPECT_EQ(out, (Cells{{-3, -1}}));
  range = {7, 7, 7, 7};
  grid.RasterizePolygon(PlaneLine({{1, 1}, {2, 2}}), out, &range);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(range, (VelCellRange{7, 7, 7, 7}));
}

// A star-shaped ring of n vertices around (cx, cy) with random radii.
std::vector<PlanePoint> RandomStar(std::mt19937& rng, int n, double cx, double cy, double r0, double r1) {
  std::uniform_real_distribution<double> radius(r0, r1);
  std::vector<PlanePoint> ring;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    const double r = radius(rng);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

TEST(MeshCells, RowWalkMatchesPointTestPerCell) {
  // Self-crossing rings, vertices on cell centres and horizontal edges
  // included: the row walk must agree with the point test everywhere.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-40, 40);
  TestPlaneProjection proj;
  for (int round = 0; round < 300; ++round) {
    const double dx = round % 3 == 0 ? 1.0 : 0.7, dy = round % 2 ? 1.0 : 1.3;
    VelMeshGrid grid(dx, dy, proj);
    std::vector<PlanePoint> ring;
    const int n = 3 + round % 9;
    for (int k = 0; k < n; ++k) ring.push_back({coord(rng) * 0.5, coord(rng) * 0.5});
    Cells out;
    VelCellRange r{};
    grid.RasterizePlanePolygon(ring, out, &r);
    Cells expected;
    for (int32_t j = r.j0; j <= r.j1; ++j)
      for (int32_t i = r.i0; i <= r.i1; ++i)
        if (PointInPolygon(ring, {(i + 0.5) * dx, (j + 0.5) * dy})) expected.push_back({i, j});
    if (expected.empty()) expected.push_back({(r.i0 + r.i1) / 2, (r.j0 + r.j1) / 2});
    ASSERT_EQ(out, expected) << "round " << round;
  }
}

std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) out = "FAILED:" + out;
  return out;
}

TEST(MeshCells, PolygonCellsMatchGdalRasterize) {
  // Random vertices keep every cell centre off the edges, where the two
  // tools may differ.
  std::mt19937 rng(11);
  const double dx = 2.5, dy = 2.0;
  TestPlaneProjection proj;
  VelMeshGrid grid(dx, dy, proj);
  const std::string dir = ::testing::TempDir();
  for (int round = 0; round < 4; ++round) {
    const auto ring = RandomStar(rng, 12 + 20 * round, -7.3 + round, 3.1, 8.0, 40.0);
    Cells ours;
    VelCellRange r{};
    grid.RasterizePlanePolygon(ring, ours, &r);
    std::ostringstream wkt;
    wkt.precision(17);
    wkt << "id,WKT\n1,\"POLYGON((";
    for (const auto& p : ring) wkt << p.x << ' ' << p.y << ',';
    wkt << ring[0].x << ' ' << ring[0].y << "))\"\n";
    const std::string csv = dir + "geom_poly.csv", tif = dir + "geom_poly.tif", asc = dir + "geom_poly.asc";
    std::ofstream(csv) << wkt.str();
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "gdal_rasterize -q -burn 1 -ot Byte -l geom_poly -te " << r.i0 * dx << ' ' << r.j0 * dy << ' '
        << (r.i1 + 1) * dx << ' ' << (r.j1 + 1) * dy << " -tr " << dx << ' ' << dy << ' ' << csv << ' ' << tif
        << " && gdal_translate -q -of AAIGrid " << tif << ' ' << asc << " 2>/dev/null && cat " << asc;
    const std::string grid_text = RunCommand(cmd.str());
    ASSERT_EQ(grid_text.rfind("FAILED:", 0), std::string::npos) << grid_text;
    // AAIGrid: "key value" header lines, then rows from the top.
    std::istringstream in(grid_text);
    std::string key, value;
    while (in >> key && std::isalpha(static_cast<unsigned char>(key[0]))) in >> value;
    in.seekg(-std::streamoff(key.size()), std::ios::cur);
    Cells theirs;
    const int32_t rows = r.j1 - r.j0 + 1, cols = r.i1 - r.i0 + 1;
    std::vector<std::vector<int>> burn(rows, std::vector<int>(cols));
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t col = 0; col < cols; ++col) in >> burn[row][col];
    ASSERT_TRUE(in) << grid_text;
    for (int32_t j = r.j0; j <= r.j1; ++j)
      for (int32_t i = r.i0; i <= r.i1; ++i)
        if (burn[r.j1 - j][i - r.i0]) theirs.push_back({i, j});
    EXPECT_EQ(ours, theirs) << "round " << round;
    EXPECT_GT(ours.size(), 10u);
  }
}

TEST(MeshCells, PointInPolygonMatchesShapely) {
  std::mt19937 rng(3);
  const auto ring = RandomStar(rng, 25, 0.13, -0.41, 2.0, 9.0);
  std::uniform_real_distribution<double> u(-10, 10);
  std::vector<PlanePoint> points(400);
  for (auto& p : points) p = {u(rng), u(rng)};
  std::ostringstream py;
  py.precision(17);
  py << "from shapely.geometry import Polygon, Point\nring=[";
  for (const auto& p : ring) py << '(' << p.x << ',' << p.y << "),";
  py << "]\npts=[";
  for (const auto& p : points) py << '(' << p.x << ',' << p.y << "),";
  py << "]\npoly=Polygon(ring)\nprint(''.join('1' if poly.contains(Point(p)) else '0' for p in pts))\n";
  const std::string script = ::testing::TempDir() + "geom_pip.py";
  std::ofstream(script) << py.str();
  std::string answer = RunCommand("/usr/bin/python3 " + script + " 2>&1");
  ASSERT_EQ(answer.size(), points.size() + 1) << answer;
  for (size_t k = 0; k < points.size(); ++k)
    EXPECT_EQ(PointInPolygon(ring, points[k]), answer[k] == '1') << k;
}

}  // namespace

}  // namespace mesh_cells_test
