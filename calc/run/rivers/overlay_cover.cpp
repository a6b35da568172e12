// The plane cells a river covers (see overlay_cover.h).
#include "calc/run/rivers/overlay_cover.h"

#include <algorithm>
#include <cmath>

#include "calc/geometry/mesh_cells.h"
#include "calc/geometry/plane_primitives.h"

namespace {

constexpr double kEdgeReach = 1.0;  // plane units around the quadrilateral's edges
// Cells farther from the origin come only from coordinates gone wrong; their
// units could not be numbered.
constexpr int64_t kFarthestCell = int64_t(1) << 30;

bool Finite(const Projection::PlanePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void CoverPair(const VelSectionEnds& a, const VelSectionEnds& b, int32_t k, double dx, double dy,
               const std::function<void(const VelCoverCell&)>& emit) {
  const std::vector<PlanePoint> quad{a.left, a.right, b.right, b.left};
  if (!std::all_of(quad.begin(), quad.end(), Finite)) return;
  const VelBounds box = GetPointsBounds(quad);
  const int32_t i0 = VelFloorIndex(box.minX / dx), i1 = VelFloorIndex(box.maxX / dx);
  const int32_t j0 = VelFloorIndex(box.minY / dy), j1 = VelFloorIndex(box.maxY / dy);
  if (!VelSpanOk(i0, i1) || !VelSpanOk(j0, j1)) return;
  // The margin of one cell reaches the cells whose centre lies within the
  // edge allowance outside the box.
  const int64_t first_i = int64_t(i0) - 1, last_i = int64_t(i1) + 1;
  const int64_t first_j = int64_t(j0) - 1, last_j = int64_t(j1) + 1;
  if ((last_i - first_i + 1) * (last_j - first_j + 1) > kVelMaxCellSpan) return;
  for (int64_t j = first_j; j <= last_j; ++j) {
    if (j < -kFarthestCell || j > kFarthestCell) continue;
    for (int64_t i = first_i; i <= last_i; ++i) {
      if (i < -kFarthestCell || i > kFarthestCell) continue;
      const PlanePoint p{(double(i) + 0.5) * dx, (double(j) + 0.5) * dy};
      const double e = PointToSegmentDistance(a.left, a.right, p);
      const double f = PointToSegmentDistance(b.left, b.right, p);
      bool covered = e <= kEdgeReach || f <= kEdgeReach || PointToSegmentDistance(a.right, b.right, p) <= kEdgeReach ||
                     PointToSegmentDistance(b.left, a.left, p) <= kEdgeReach;
      if (!covered) covered = PointInPolygon(quad, p);
      if (!covered) continue;
      const float w = e + f > 0 ? float(f / (e + f)) : 1.0f;
      emit({int32_t(i), int32_t(j), k, w});
    }
  }
}

}  // namespace

bool VelCoverSections(const std::vector<VelSectionEnds>& sections, double dx, double dy,
                      const std::function<bool()>& keepGoing, const std::function<void(const VelCoverCell&)>& emit) {
  if (!(dx > 0) || !(dy > 0)) return true;
  int32_t k = 0;
  for (size_t e = sections.size(); e-- > 1; ++k) {
    if (keepGoing && !keepGoing()) return false;
    CoverPair(sections[e], sections[e - 1], k, dx, dy, emit);
  }
  return !keepGoing || keepGoing();
}
