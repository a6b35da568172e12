#include "calc/geometry/mesh_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

VelLineEquation::VelLineEquation(const PlanePoint& p1, const PlanePoint& p2) {
  a = p2.y - p1.y;
  b = p1.x - p2.x;
  c = -a * p1.x - b * p1.y;
  const double len = std::sqrt(a * a + b * b);
  if (len >= 1e-10) {
    a /= len;
    b /= len;
    c /= len;
  }
}

bool VelLineEquation::XMajor() const { return std::fabs(b) > std::fabs(a); }

int32_t VelFloorIndex(double v) {
  if (!std::isfinite(v)) return 0;
  const double f = std::floor(v);
  if (f <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (f >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(f);
}

namespace {

// Number of samples from the first to the last index, both included.
int64_t SampleCount(int32_t first, int32_t last) { return std::llabs(int64_t(last) - int64_t(first)) + 1; }

// Whether the ray from (px, py) towards +x crosses the edge (lower end l,
// upper end u, yl < yu). The same expression serves the point test and the
// row walk so that both agree on every cell.
inline bool EdgeCounts(double px, double py, const PlanePoint& l, const PlanePoint& u, double xMin, double xMax) {
  if (px >= xMax) return false;
  return px < xMin || (px - l.x) * (u.y - l.y) - (py - l.y) * (u.x - l.x) < 0;
}

}  // namespace

void RasterizeSegment(double dx, double dy, const PlanePoint& p1, const PlanePoint& p2, VelCellSet& cells) {
  const VelLineEquation line(p1, p2);
  if (line.Degenerate()) return;
  if (line.XMajor()) {
    const int32_t first = VelFloorIndex(p1.x / dx), last = VelFloorIndex(p2.x / dx);
    if (!VelSpanOk(first, last)) return;
    const int32_t s = first < last ? 1 : -1;
    const int64_t n = SampleCount(first, last);
    for (int64_t k = 0; k < n; ++k) {
      const double x = p1.x + double(k * s) * dx;
      const double y = -(line.a * x + line.c) / line.b;
      cells.insert({int32_t(first + k * s), VelFloorIndex(y / dy)});
    }
  } else {
    const int32_t first = VelFloorIndex(p1.y / dy), last = VelFloorIndex(p2.y / dy);
    if (!VelSpanOk(first, last)) return;
    const int32_t s = first < last ? 1 : -1;
    const int64_t n = SampleCount(first, last);
    for (int64_t k = 0; k < n; ++k) {
      const double y = p1.y + double(k * s) * dy;
      const double x = -(line.b * y + line.c) / line.a;
      cells.insert({VelFloorIndex(x / dx), int32_t(first + k * s)});
    }
  }
}

void CollectSegmentCells(const PlanePoint& p1, const PlanePoint& p2, double dx, double dy,
                         std::vector<VelChainCell>& chain) {
  const VelLineEquation line(p1, p2);
  if (line.Degenerate()) return;
  const bool xMajor = line.XMajor();
  const int32_t first = xMajor ? VelFloorIndex(p1.x / dx) : VelFloorIndex(p1.y / dy);
  const int32_t last = xMajor ? VelFloorIndex(p2.x / dx) : VelFloorIndex(p2.y / dy);
  if (!VelSpanOk(first, last)) return;
  const int32_t s = first < last ? 1 : -1;
  const int64_t n = SampleCount(first, last);
  const double nd = double(n);
  int32_t previous = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int32_t major = int32_t(first + k * s);
    int32_t minor;
    if (xMajor) {
      const double x = p1.x + double(k * s) * dx;
      minor = VelFloorIndex(-(line.a * x + line.c) / line.b / dy);
    } else {
      const double y = p1.y + double(k * s) * dy;
      minor = VelFloorIndex(-(line.b * y + line.c) / line.a / dx);
    }
    const double t = double(k) / nd;
    if (k > 0 && minor != previous) {
      const double tc = t - 1.0 / (2.0 * nd);
      chain.push_back(xMajor ? VelChainCell{major, previous, tc} : VelChainCell{previous, major, tc});
    }
    chain.push_back(xMajor ? VelChainCell{major, minor, t} : VelChainCell{minor, major, t});
    previous = minor;
  }
}

bool PointInPolygon(const std::vector<PlanePoint>& polygon, const PlanePoint& p) {
  const size_t n = polygon.size();
  if (n < 3) return false;
  bool inside = false;
  for (size_t k = 0; k < n; ++k) {
    const PlanePoint& e0 = polygon[k == 0 ? n - 1 : k - 1];
    const PlanePoint& e1 = polygon[k];
    if (e0.y == e1.y) continue;
    const PlanePoint& l = e0.y < e1.y ? e0 : e1;
    const PlanePoint& u = e0.y < e1.y ? e1 : e0;
    if (!(p.y >= l.y && p.y < u.y)) continue;
    if (EdgeCounts(p.x, p.y, l, u, std::min(l.x, u.x), std::max(l.x, u.x))) inside = !inside;
  }
  return inside;
}

VelBounds GetPointsBounds(const std::vector<PlanePoint>& points) {
  VelBounds b;
  if (points.empty()) return b;
  b = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (const PlanePoint& p : points) {
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

std::vector<PlanePoint> VelMeshGrid::Project(const Kelo::latlon_line_t& line) const {
  std::vector<PlanePoint> out;
  out.reserve(line.size());
  for (const Kelo::latlon& p : line) out.push_back(m_projection.ToXY(p));
  return out;
}

void VelMeshGrid::RasterizePlanePoints(const std::vector<PlanePoint>& points, VelCellList& out) const {
  out.clear();
  if (points.size() < 2) return;
  VelCellSet cells;
  for (size_t k = 1; k < points.size(); ++k) ::RasterizeSegment(m_dx, m_dy, points[k - 1], points[k], cells);
  out.assign(cells.begin(), cells.end());
}

void VelMeshGrid::RasterizePolyline(const Kelo::latlon_line_t& line, VelCellList& out) const {
  if (line.size() < 2) {
    out.clear();
    return;
  }
  RasterizePlanePoints(Project(line), out);
}

void VelMeshGrid::RasterizePolylineAlt(const Kelo::latlonalt_line_t& line, VelCellList& out) const {
  std::vector<PlanePoint> points;
  points.reserve(line.size());
  for (const Kelo::latlonalt& p : line) points.push_back(m_projection.ToXY(Kelo::latlon(p.lat, p.lon)));
  RasterizePlanePoints(points, out);
}

bool VelMeshGrid::RasterizePolygon(const Kelo::latlon_line_t& polygon, VelCellList& out, VelCellRange* range) const {
  if (polygon.size() < 3) {
    out.clear();
    return true;
  }
  return RasterizePlanePolygon(Project(polygon), out, range);
}

namespace {
struct PolygonEdge {
  PlanePoint l, u;  // lower and upper end
  double xMin, xMax;
};
}  // namespace

// Row by row, each edge that a row's centre line meets counts for a run of
// columns from the left end up to the column where EdgeCounts turns false
// (it is monotone in x); the cells whose count is odd are inside. This gives
// the cells of PointInPolygon at every centre at the cost of a scanline fill.
// A box of more cells than the limit is walked once without storing cells, to
// know whether the polygon itself stays within it.
bool VelMeshGrid::RasterizePlanePolygon(const std::vector<PlanePoint>& polygon, VelCellList& out,
                                        VelCellRange* range) const {
  out.clear();
  if (polygon.size() < 3) return true;
  const VelBounds b = GetPointsBounds(polygon);
  const VelCellRange r{VelFloorIndex(b.minX / m_dx), VelFloorIndex(b.minY / m_dy), VelFloorIndex(b.maxX / m_dx),
                       VelFloorIndex(b.maxY / m_dy)};
  if (!VelSpanOk(r.i0, r.i1) || !VelSpanOk(r.j0, r.j1)) return false;
  std::vector<PolygonEdge> edges;
  edges.reserve(polygon.size());
  for (size_t k = 0; k < polygon.size(); ++k) {
    const PlanePoint& e0 = polygon[k == 0 ? polygon.size() - 1 : k - 1];
    const PlanePoint& e1 = polygon[k];
    if (e0.y == e1.y) continue;
    PolygonEdge e{e0.y < e1.y ? e0 : e1, e0.y < e1.y ? e1 : e0, std::min(e0.x, e1.x), std::max(e0.x, e1.x)};
    edges.push_back(e);
  }
  std::sort(edges.begin(), edges.end(), [](const PolygonEdge& a, const PolygonEdge& c) { return a.l.y < c.l.y; });

  const int64_t end = int64_t(r.i1) + 1;  // one past the last column
  std::vector<int64_t> stops;
  // Calls run(from, to, j) for each run [from, to) of inside cells of row j,
  // while it returns true.
  auto walk = [&](auto&& run) {
    for (int64_t j = r.j0; j <= r.j1; ++j) {
      const double py = (double(j) + 0.5) * m_dy;
      stops.clear();
      for (const PolygonEdge& e : edges) {
        if (e.l.y > py) break;
        if (!(py < e.u.y)) continue;
        auto counts = [&](int64_t i) { return EdgeCounts((double(i) + 0.5) * m_dx, py, e.l, e.u, e.xMin, e.xMax); };
        // First column where the edge no longer counts, in [i0, end].
        const double xs = e.l.x + (py - e.l.y) * (e.u.x - e.l.x) / (e.u.y - e.l.y);
        int64_t k = int64_t(VelFloorIndex(xs / m_dx - 0.5)) + 1;
        k = std::clamp<int64_t>(k, r.i0, end);
        while (k > r.i0 && !counts(k - 1)) --k;
        while (k < end && counts(k)) ++k;
        stops.push_back(k);
      }
      if (stops.empty()) continue;
      std::sort(stops.begin(), stops.end());
      size_t s = 0;
      int64_t from = r.i0;
      if (stops.size() % 2 == 0) from = stops[s++];
      while (true) {
        const int64_t to = stops[s++];
        if (!run(from, to, j)) return;
        if (s >= stops.size()) break;
        from = stops[s++];
      }
    }
  };

  const int64_t boxCells = (int64_t(r.i1) - r.i0 + 1) * (int64_t(r.j1) - r.j0 + 1);
  if (boxCells > kVelMaxPolygonCells) {
    int64_t total = 0;
    walk([&](int64_t from, int64_t to, int64_t) { return (total += to - from) <= kVelMaxPolygonCells; });
    if (total > kVelMaxPolygonCells) return false;
  }
  walk([&](int64_t from, int64_t to, int64_t j) {
    for (int64_t i = from; i < to; ++i) out.push_back({int32_t(i), int32_t(j)});
    return true;
  });
  if (out.empty()) {
    out.push_back({int32_t((int64_t(r.i0) + r.i1) / 2), int32_t((int64_t(r.j0) + r.j1) / 2)});
  }
  if (range) *range = r;
  return true;
}
