/*
 * Spreads a fill line over the mesh as cells with heights. RasterizeFill projects the points, lays
 * a band under each segment, then adds wedges at bends where the major axis changes. All of them
 * write into one height map whose first entry for a cell wins, so earlier segments prevail over
 * later ones and wedges only reach cells that no band has taken.
 */
#include "calc/geometry/fill_band.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void RasterizeFillSegment(double dx, double dy, const VelFillPlanePoint& p1, const VelFillPlanePoint& p2, double w,
                          VelFillHeightMap& map) {
  const VelLineEquation line(PlanePoint{p1.x, p1.y}, PlanePoint{p2.x, p2.y});
  if (line.Degenerate()) return;
  const bool xMajor = line.XMajor();
  const double cell = xMajor ? dy : dx;  // across the band
  // This rounds w / cell to the nearest whole number: with cells of 10, w = 34 gives 3 and w = 35
  // gives 4.
  int64_t n = int64_t(std::floor((cell / 2 + w) / cell));
  if (!(n >= 2)) n = 2;
  n = std::min<int64_t>(n, 1 << 16);  // a band wider than this is input gone wrong
  const double s1 = xMajor ? p1.x : p1.y, s2 = xMajor ? p2.x : p2.y;
  const int32_t first = VelFloorIndex(s1 / (xMajor ? dx : dy)), last = VelFloorIndex(s2 / (xMajor ? dx : dy));
  if (!VelSpanOk(first, last)) return;
  const int32_t step = first < last ? 1 : -1;
  const int64_t count = std::llabs(int64_t(last) - first) + 1;
  for (int64_t k = 0; k < count; ++k) {
    const int32_t major = int32_t(first + k * step);
    const double s = s1 + double(k * step) * (xMajor ? dx : dy);
    const double z = p1.z + (p2.z - p1.z) * (s - s1) / (s2 - s1);
    const int32_t centre = xMajor ? VelFloorIndex(-(line.a * s + line.c) / line.b / dy)
                                  : VelFloorIndex(-(line.b * s + line.c) / line.a / dx);
    // With centre 7, n = 3 covers 6 to 8 and n = 4 covers 5 to 8, so an even band has its extra
    // cell on the low side.
    const int64_t low = int64_t(centre) - n / 2;
    for (int64_t m = 0; m < n; ++m) {
      const int32_t minor = int32_t(std::clamp<int64_t>(low + m, INT32_MIN, INT32_MAX));
      map.emplace(xMajor ? VelCell{major, minor} : VelCell{minor, major}, z);
    }
  }
}

void FillBendWedge(double dx, double dy, const VelFillPlanePoint& p0, const VelFillPlanePoint& p1,
                   const VelFillPlanePoint& p2, int32_t h, VelFillHeightMap& map) {
  const bool firstX = VelLineEquation({p0.x, p0.y}, {p1.x, p1.y}).XMajor();
  const bool secondX = VelLineEquation({p1.x, p1.y}, {p2.x, p2.y}).XMajor();
  if (firstX == secondX) return;
  int32_t si, sj;
  // The wedge continues the first segment's direction and runs against the second's, which is the
  // outer side: going towards +x and then +y, it lies at larger i and smaller j.
  if (firstX) {
    si = p1.x > p0.x ? 1 : -1;
    sj = p2.y > p1.y ? -1 : 1;
  } else {
    sj = p1.y > p0.y ? 1 : -1;
    si = p2.x > p1.x ? -1 : 1;
  }
  const int64_t ci = VelFloorIndex(p1.x / dx), cj = VelFloorIndex(p1.y / dy);
  // The cells form a triangle diagonal to the corner cell: h = 4 gives rows of 3, 2 and 1.
  for (int64_t m = 1; m <= int64_t(h) - 1; ++m)
    for (int64_t k = 1; k <= int64_t(h) - m; ++k)
      map.emplace(VelCell{int32_t(std::clamp<int64_t>(ci + m * si, INT32_MIN, INT32_MAX)),
                          int32_t(std::clamp<int64_t>(cj + k * sj, INT32_MIN, INT32_MAX))},
                  p1.z);
}

void RasterizeFill(const VelMeshGrid& grid, const std::vector<VelFillPoint>& points, double w,
                   std::vector<VelFillCell>& out) {
  const double dx = grid.Dx(), dy = grid.Dy();
  std::vector<VelFillPlanePoint> plane;
  plane.reserve(points.size());
  for (const VelFillPoint& p : points) {
    const PlanePoint xy = grid.ToXY(Kelo::latlon(p.lat, p.lon));
    // The half-cell shift makes the later floor round to the nearest index: with dx = 10, x = 16
    // becomes 21 and falls in 2.
    const VelFillPlanePoint q{xy.x + dx / 2, xy.y + dy / 2, p.z};
    // A repeated point would give a segment without direction; the first one's height is kept.
    if (!plane.empty() && plane.back().x == q.x && plane.back().y == q.y) continue;
    plane.push_back(q);
  }
  if (plane.size() < 2) return;
  VelFillHeightMap map;
  for (size_t k = 1; k < plane.size(); ++k) RasterizeFillSegment(dx, dy, plane[k - 1], plane[k], w, map);
  // The smaller cell size sets the half width: w = 70 on 10 by 20 cells gives 3.5, cut to 3.
  const double cells = std::floor(w / std::min(dx, dy)) * 0.5;
  const int32_t h = std::isfinite(cells) ? int32_t(std::clamp(cells, -1.0, double(1 << 12))) : 0;
  if (h > 1)
    for (size_t k = 1; k + 1 < plane.size(); ++k) FillBendWedge(dx, dy, plane[k - 1], plane[k], plane[k + 1], h, map);
  out.clear();
  out.reserve(map.size());
  for (const auto& [cell, z] : map) out.push_back({cell.i, cell.j, z});
}
