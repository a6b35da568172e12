/*
 * Turns a projected line into the mesh faces it closes and the cells along its left and right,
 * then picks cells from one side between two positions. RasterizeEmbankmentPoints walks each
 * segment node by node with GridWalkLine::Step, starting where the previous segment ended, so the
 * chain of faces has no gaps at the bends. Each side cell carries t, the fraction of the segment
 * at which its stretch begins. RemoveCellsOnBothSides edits those lists across the whole line, and
 * CollectBreakCells reads them through FindSegmentWithSideCells, which steps over segments left
 * without side cells.
 */
#include "calc/geometry/embankment_faces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Nearest integer; an exact half goes down when downOnHalf, else up.
int32_t RoundNode(double v, bool downOnHalf) {
  if (!std::isfinite(v)) return 0;
  const double f = std::floor(v);
  const double frac = v - f;
  // An exact 2.5 gives 2 with downOnHalf and 3 without it.
  if (frac == 0.5) return downOnHalf ? VelFloorIndex(f) : VelFloorIndex(f + 1);
  return VelFloorIndex(std::floor(v + 0.5));
}

void AppendSides(EmbankSegmentFaces& seg, VelCell left, VelCell right, double t) {
  seg.leftCells.push_back({left.i, left.j, t});
  seg.rightCells.push_back({right.i, right.j, t});
}

double Ratio(double num, double den) { return den != 0 ? num / den : 0.0; }

const std::vector<VelChainCell>& Side(const EmbankSegmentFaces& s, bool left) {
  return left ? s.leftCells : s.rightCells;
}

}  // namespace

// Once the major index has reached its end, the remaining steps go along the other axis, with
// their sign taken from the node's position. Until then the walk takes whichever neighbour lies
// nearer the line, and a tie goes to the major axis. From (0, 0) to (4, 2) it visits (1, 0), (1,
// 1), (2, 1), (3, 1), (3, 2) and (4, 2). The caller must rule out a and b both being 0, since norm
// divides.
bool GridWalkLine::Step(VelCell& n) const {
  if (verticalMajor && n.j == ej) {
    if (n.i == ei) return false;
    n.i += n.i < ei ? 1 : -1;
    return true;
  }
  if (!verticalMajor && n.i == ei) {
    if (n.j == ej) return false;
    n.j += n.j < ej ? 1 : -1;
    return true;
  }
  const double norm = std::sqrt(a * a + b * b);
  auto distance = [&](double x, double y) { return std::fabs(a * x + b * y + c) / norm; };
  const double dI = distance(double(n.i) + si, n.j);
  const double dJ = distance(n.i, double(n.j) + sj);
  if (dJ > dI || (dJ == dI && !verticalMajor))
    n.i += si;
  else
    n.j += sj;
  return true;
}

void RasterizeEmbankmentPoints(double dx, double dy, const std::vector<PlanePoint>& points,
                               std::vector<EmbankSegmentFaces>& segments) {
  segments.clear();
  if (points.size() < 2) return;
  segments.resize(points.size() - 1);
  std::vector<PlanePoint> idx;
  idx.reserve(points.size());
  for (const PlanePoint& p : points) idx.push_back({p.x / dx, p.y / dy});

  // A start exactly on a half goes to the node behind the direction of travel: x = 2.5 heading for
  // 6 starts at 2, heading for 0 at 3.
  VelCell node{RoundNode(idx[0].x, idx[1].x > idx[0].x), RoundNode(idx[0].y, idx[1].y > idx[0].y)};
  for (size_t k = 1; k < idx.size(); ++k) {
    const PlanePoint p0 = idx[k - 1], p1 = idx[k];
    const VelLineEquation eq(p0, p1);
    GridWalkLine walk;
    walk.a = eq.a;
    walk.b = eq.b;
    walk.c = eq.c;
    walk.verticalMajor = std::fabs(p0.y - p1.y) > std::fabs(p0.x - p1.x);
    walk.si = p1.x > p0.x ? 1 : -1;
    walk.sj = p1.y > p0.y ? 1 : -1;
    // A half at the end is rounded back towards the current node: 5.5 reached from node 2 ends at
    // 5, from node 8 at 6.
    walk.ei = RoundNode(p1.x, p1.x > node.i);
    walk.ej = RoundNode(p1.y, p1.y > node.j);
    EmbankSegmentFaces& seg = segments[k - 1];
    // A segment that is skipped keeps its empty record, so record k - 1 still belongs to points k
    // - 1 and k.
    if ((walk.a != 0 || walk.b != 0) && VelSpanOk(node.i, walk.ei) && VelSpanOk(node.j, walk.ej)) {
      const VelCell start = node;
      // A walk that keeps to its line reaches the end node well within this;
      // the cap only guards against input that is not a number.
      int64_t budget = 4 * (std::llabs(int64_t(walk.ei) - node.i) + std::llabs(int64_t(walk.ej) - node.j)) + 16;
      VelCell at = node;
      while (budget-- > 0) {
        const VelCell from = at;
        if (!walk.Step(at)) break;
        if (from.i == at.i) {
          // The lower index names the edge, so walking between (3, 4) and (3, 5) gives U face (3,
          // 4) in both directions.
          const int32_t j = std::min(from.j, at.j);
          seg.uFaces.push_back({from.i, j});
          // Only faces along the major axis record side cells, one pair for each major step.
          // Walking up from j = 2 to 6, the face at j = 3 gets t = 0.25.
          if (walk.verticalMajor) {
            const double t = Ratio(double(j) - start.j, double(walk.ej) - start.j);
            if (walk.sj > 0)
              AppendSides(seg, {from.i - 1, j}, {from.i, j}, t);
            else
              AppendSides(seg, {from.i, j}, {from.i - 1, j}, t);
          }
        } else {
          const int32_t i = std::min(from.i, at.i);
          seg.vFaces.push_back({i, from.j});
          if (!walk.verticalMajor) {
            const double t = Ratio(double(i) - start.i, double(walk.ei) - start.i);
            // Towards larger i the left cell is the one above the edge, row from.j, and the right
            // one is below it; the other direction swaps them.
            if (walk.si > 0)
              AppendSides(seg, {i, from.j}, {i, from.j - 1}, t);
            else
              AppendSides(seg, {i, from.j - 1}, {i, from.j}, t);
          }
        }
      }
    }
    node = {walk.ei, walk.ej};
  }
}

void EmbankSegmentFaces::RemoveCellsOnBothSides(std::vector<EmbankSegmentFaces>& segments) {
  // Both sets are gathered over the whole line before anything is erased, so a cell left of one
  // segment and right of another is dropped from both.
  VelCellSet left, right;
  for (const auto& s : segments) {
    for (const auto& c : s.leftCells) left.insert({c.i, c.j});
    for (const auto& c : s.rightCells) right.insert({c.i, c.j});
  }
  VelCellSet both;
  std::set_intersection(left.begin(), left.end(), right.begin(), right.end(), std::inserter(both, both.end()));
  auto clean = [&](std::vector<VelChainCell>& list) {
    std::erase_if(list, [&](const VelChainCell& c) { return both.count({c.i, c.j}) != 0; });
    // The first record left takes over the stretch of those removed before it: if t = 0 goes from
    // 0, 0.25, 0.5, the record at 0.25 now covers [0, 0.5).
    if (!list.empty()) list.front().t = 0;
  };
  for (auto& s : segments) {
    clean(s.leftCells);
    clean(s.rightCells);
  }
}

size_t FindSegmentWithSideCells(const std::vector<EmbankSegmentFaces>& segments, bool left, size_t k, size_t lower) {
  const size_t n = segments.size();
  for (size_t m = k; m < n; ++m)
    if (!Side(segments[m], left).empty()) return m;
  // The segment at lower is still examined, as m - 1 is the index tested; the min keeps that index
  // in range when k is past the end.
  for (size_t m = std::min(k, n); m > lower; --m)
    if (!Side(segments[m - 1], left).empty()) return m - 1;
  return n;
}

void CollectBreakCells(const std::vector<EmbankSegmentFaces>& segments, const Kelo::latlon_position& pos0,
                       const Kelo::latlon_position& pos1, bool left, VelCellList& out) {
  out.clear();
  const size_t n = segments.size();
  if (pos0.index >= n || pos1.index >= n) return;
  VelCellSet cells;
  // Record m of a side list covers [t_m, t_(m+1)), the last up to 1.
  auto take = [&](size_t seg, double from, double to, bool openEnd) {
    const auto& list = Side(segments[seg], left);
    for (size_t m = 0; m < list.size(); ++m) {
      const double t0 = list[m].t, t1 = m + 1 < list.size() ? list[m + 1].t : 1.0;
      // With records at 0, 0.25, 0.5 and 0.75, the span 0.3 to 0.6 takes those at 0.25 and 0.5.
      if (t1 > from && (openEnd ? t0 < 1.0 : t0 < to)) cells.insert({list[m].i, list[m].j});
    }
  };
  const size_t h = FindSegmentWithSideCells(segments, left, pos0.index, 0);
  if (pos0.index == pos1.index) {
    if (h < n) take(h, pos0.fraction, pos1.fraction, false);
  } else {
    // Passing h as the lower bound keeps the end segment from falling before the start segment.
    const size_t e = FindSegmentWithSideCells(segments, left, pos1.index, h < n ? h : 0);
    if (h < n) {
      take(h, pos0.fraction, 1.0, true);
      for (size_t m = h + 1; m < e; ++m)
        for (const auto& c : Side(segments[m], left)) cells.insert({c.i, c.j});
      // When e equals h, the tail of that segment has already been taken up to its end.
      if (e < n && e != h) take(e, 0.0, pos1.fraction, false);
    }
  }
  out.assign(cells.begin(), cells.end());
}
