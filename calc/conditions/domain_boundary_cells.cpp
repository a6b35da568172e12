// Boundary geometry of a nested calculation (see domain_boundary_cells.h).
#include "calc/conditions/domain_boundary_cells.h"

#include <cmath>

namespace {

// Floors v and clamps it two short of each end of int32_t, so that the callers' c - 1 and c + 1
// cannot overflow. The first test is written negated so that NaN, which fails any comparison, also
// lands on INT32_MIN + 2 and never reaches the cast.
int32_t FloorCell(double v) {
  const double f = std::floor(v);
  if (!(f >= double(INT32_MIN) + 2)) return INT32_MIN + 2;
  if (f > double(INT32_MAX) - 2) return INT32_MAX - 2;
  return int32_t(f);
}

}  // namespace

void ComputeStencils(VelBoundaryRecord& rec, double dx, double dy, double sx, double sy) {
  // Everything is measured in plane units from the common origin, at the centre of the record's
  // cell. With dx = 10, sx = 30 and i = 3, cx is 35 and the source cell is 1.
  const double cx = (rec.i + 0.5) * dx, cy = (rec.j + 0.5) * dy;
  rec.f = FloorCell(cx / sx);
  rec.e = FloorCell(cy / sy);
  const bool left = cx < (rec.f + 0.5) * sx;
  const bool below = cy < (rec.e + 0.5) * sy;
  // Source values sit at cell centres, so the lower-left corner is one cell back when the point
  // lies left of or below its own cell's centre. In the example 35 is less than 45, so c becomes 0
  // and fx is (35 - 15) / 30 = 0.67, which keeps the fraction within 0 and 1.
  rec.centre.c = left ? rec.f - 1 : rec.f;
  rec.centre.r = below ? rec.e - 1 : rec.e;
  rec.centre.fx = float((cx - (rec.centre.c + 0.5) * sx) / sx);
  rec.centre.fy = float((cy - (rec.centre.r + 0.5) * sy) / sy);
  const int32_t u = FloorCell(rec.i * dx / sx), v = FloorCell(rec.j * dy / sy);
  rec.u.c = u;
  rec.u.r = below ? v - 1 : v;
  rec.u.fx = float((rec.i * dx - u * sx) / sx);
  rec.u.fy = rec.centre.fy;
  rec.v.c = left ? u - 1 : u;
  rec.v.r = v;
  rec.v.fx = rec.centre.fx;
  rec.v.fy = float((rec.j * dy - v * sy) / sy);
  // No corner counts as usable yet; CornerInterpolate answers 0 for such a mask.
  rec.centre.mask = rec.u.mask = rec.v.mask = 0;
  rec.engineIndex = -1;
}

void BuildBoundaryRecords(const VelCellList& cells, const VelCellRange& range, double dx, double dy, double sx,
                          double sy, std::vector<VelBoundaryRecord>& records, VelBoundaryMask& mask) {
  records.clear();
  // The bounds are widened in 64 bits, so a range near the int32_t limits is caught by the test
  // below instead of wrapping. With i0 = 10 the first column is 7, and the ring cell 9 lies at x =
  // 2.
  const int64_t c0 = int64_t(range.i0) - 3, r0 = int64_t(range.j0) - 3;
  const int64_t c1 = int64_t(range.i1) + 3, r1 = int64_t(range.j1) + 3;
  const int64_t w = c1 - c0, h = r1 - r0;
  mask = VelBoundaryMask{};
  if (cells.empty() || w <= 0 || h <= 0 || c0 < INT32_MIN || c1 > INT32_MAX || r0 < INT32_MIN || r1 > INT32_MAX)
    return;
  mask.i0 = int32_t(c0), mask.j0 = int32_t(r0), mask.i1 = int32_t(c1), mask.j1 = int32_t(r1);
  mask.stride = int32_t(w);
  const size_t n = size_t(w) * size_t(h);
  std::vector<uint8_t> inside(n, 0), ring(n, 0);
  auto at = [w](int64_t x, int64_t y) { return size_t(y * w + x); };
  for (const VelCell& c : cells) {
    const int64_t x = c.i - c0, y = c.j - r0;
    if (x >= 0 && x < w && y >= 0 && y < h) inside[at(x, y)] = 1;
  }
  // The outermost rows and columns are skipped so that the neighbour lookups stay inside the
  // array.
  for (int64_t y = 1; y <= h - 2; ++y)
    for (int64_t x = 1; x <= w - 2; ++x) {
      // A cell joins the ring when it is outside the domain but touches it by an edge or a corner.
      if (inside[at(x, y)]) continue;
      bool near = false;
      for (int64_t oy = -1; oy <= 1 && !near; ++oy)
        for (int64_t ox = -1; ox <= 1 && !near; ++ox) near = inside[at(x + ox, y + oy)] != 0;
      ring[at(x, y)] = near ? 1 : 0;
    }
  for (int64_t y = 1; y <= h - 2; ++y)
    for (int64_t x = 1; x <= w - 2; ++x) {
      uint8_t flags = 0;
      if (ring[at(x, y)]) {
        flags = VelBoundaryRecord::kLevel;
        // The face towards the domain gets no flag; only a ring cell's left or lower face that
        // does not border a domain cell does.
        if (!inside[at(x - 1, y)]) flags |= VelBoundaryRecord::kUFace;
        if (!inside[at(x, y - 1)]) flags |= VelBoundaryRecord::kVFace;
      } else if (!inside[at(x, y)]) {
        // A cell beyond the ring holds no level, but its left or lower face is also the ring
        // cell's right or upper one, so it needs a record for that face.
        if (ring[at(x - 1, y)]) flags |= VelBoundaryRecord::kUFace;
        if (ring[at(x, y - 1)]) flags |= VelBoundaryRecord::kVFace;
      }
      if (!flags) continue;
      VelBoundaryRecord rec;
      rec.i = int32_t(x + c0);
      rec.j = int32_t(y + r0);
      rec.flags = flags;
      ComputeStencils(rec, dx, dy, sx, sy);
      records.push_back(rec);
    }
  mask.bits = Kelo::bitvec(n);
  // Bit k is y * stride + x, the same order as the two arrays.
  for (size_t k = 0; k < n; ++k)
    if (inside[k] || ring[k]) mask.bits.set(k);
}

float CornerInterpolate(float fx, float fy, const float corners[4], uint8_t mask) {
  mask &= 15;
  if (mask == 0) return 0.0f;
  // Works on a copy: the fills below read only the given corners, so one filled value never feeds
  // another.
  float c[4] = {corners[0], corners[1], corners[2], corners[3]};
  if (mask != 15) {
    static constexpr int kEdges[4][2] = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
    static constexpr int kDiagonal[4] = {3, 2, 1, 0};
    constexpr float kDiagonalWeight = 0.70710677f;
    for (int k = 0; k < 4; ++k) {
      if (mask & (1 << k)) continue;
      float sum = 0, weight = 0;
      // With corner 3 missing and the others 1, 2 and 3, the fill is (2 + 3 + 0.7071 * 1) /
      // 2.7071, about 2.11.
      for (int n : kEdges[k])
        if (mask & (1 << n)) sum += corners[n], weight += 1;
      if (mask & (1 << kDiagonal[k])) sum += kDiagonalWeight * corners[kDiagonal[k]], weight += kDiagonalWeight;
      c[k] = weight > 0 ? sum / weight : 0.0f;
    }
  }
  return (fx * c[1] + (1 - fx) * c[0]) * (1 - fy) + ((1 - fx) * c[2] + fx * c[3]) * fy;
}
