/*
 * Stores a section's hydraulic properties in evenly spaced depth rows and looks them up in two
 * stages: a Find call turns a depth or an area into a TablePos, and the At functions read a column
 * at that position. Rows go in through SetRow, and Finish must follow before lookups, because it
 * derives the depth step, the area index and the packed rows. Finished tables can be shared as
 * views or blended into a new table. CalcWettedGeometry works without a table and measures a
 * polyline at one water level.
 */
#include "section_table.h"

#include <algorithm>
#include <cmath>

namespace RiverOne {

namespace {

// 1 for rising, -1 for falling, 0 for level, so a flat stretch counts as a direction of its own.
int Direction(float from, float to) { return (to > from) - (to < from); }

}  // namespace

void AreaIndex::Build(float first, int rows, float step, const float* begin, const float* end) {
  firstDepth = first;
  rowCount = rows;
  depthStep = step;
  inverseDepthStep = step != 0.0f ? 1.0f / step : 0.0f;
  // One step above the top row: 4 rows of 0.5 from 0 end at 2.0, while the last row lies at 1.5.
  endDepth = static_cast<float>(rows) * step + first;
  columnBegin = begin;
  columnEnd = end;
  breakpoints.clear();
  const int n = static_cast<int>(end - begin);
  // Areas 0, 1, 3, 3, 5 change direction at rows 2 and 3, where the flat stretch begins and ends;
  // with the closing row the list is 2, 3, 4.
  for (int k = 1; k <= n - 2; ++k) {
    if (Direction(begin[k - 1], begin[k]) != Direction(begin[k], begin[k + 1]))
      breakpoints.push_back(k);
  }
  if (n > 0) breakpoints.push_back(n - 1);
  valid = step > 0.0f && rows > 0 && n > 0;
}

TablePos AreaIndex::FindArea(float a, int start, int firstRow, int lastRow) const {
  return Walk<1>(columnBegin, a, start, firstRow, lastRow);
}

// A step down needs a < col(i) and a step up needs a >= col(i + 1), so the walk cannot turn back
// and ends even on a column that is not monotone; there the start decides which matching interval
// is found. With areas 0, 2, 6 and a = 3 from row 0, it moves to row 1 and returns fraction (3 -
// 2) / 4 = 0.25. A start near the answer keeps it short.
template <int Stride>
TablePos AreaIndex::Walk(const float* column, float a, int start, int firstRow, int lastRow) {
  const auto col = [column](int k) { return column[static_cast<std::ptrdiff_t>(k) * Stride]; };
  int i = std::clamp(start, firstRow, lastRow);
  for (;;) {
    if (i >= lastRow) {
      if (a >= col(lastRow)) {
        i = lastRow;
        float f = 0.0f;
        // Above the table the last interval's increase counts as one step: top areas 6 and 10 with
        // a = 12 give 0.5. A flat last interval leaves 0.
        if (i > firstRow && col(i) != col(i - 1)) f = (a - col(i)) / (col(i) - col(i - 1));
        return {i, 1, f};
      }
      if (i <= firstRow) return {i, -1, 0.0f};
      --i;
      continue;
    }
    if (a < col(i)) {
      if (i <= firstRow) return {i, -1, 0.0f};
      --i;
      continue;
    }
    if (a >= col(i + 1)) {
      ++i;
      continue;
    }
    // Inside (or a NaN, which falls through every comparison).
    const float span = col(i + 1) - col(i);
    // A number that gets here lies below row i + 1 and at or above row i, so the zero-span test
    // matters just for a NaN.
    return {i, 0, span != 0.0f ? (a - col(i)) / span : 0.0f};
  }
}

SectionTable::SectionTable(int rowCount, float roughness)
    : rowCount_(std::max(rowCount, 0)), roughness_(roughness), cols_(std::make_shared<Columns>()) {
  BindColumns();
}

void SectionTable::BindColumns() {
  const Columns& c = *cols_;
  depth_ = c.depth.data();
  area_ = c.area.data();
  width_ = c.width.data();
  perimeter_ = c.perimeter.data();
  radius_ = c.radius.data();
  friction_ = c.friction.data();
  packed_ = c.packed.empty() ? nullptr : c.packed.data();
  index_ = &c.index;
}

// The first call allocates every column with zeros, so rows may come in any order and rows left
// out read as 0. An index out of range still allocates before it is ignored, which Finish uses for
// a table that never got a row.
void SectionTable::SetRow(int j, float depth, float area, float width, float perimeter,
                          float radius, float friction) {
  Columns& c = *cols_;
  if (c.depth.empty()) {
    const auto n = static_cast<std::size_t>(rowCount_);
    for (auto* v : {&c.depth, &c.area, &c.width, &c.perimeter, &c.radius, &c.friction})
      v->assign(n, 0.0f);
    BindColumns();
  }
  if (j < 0 || j >= rowCount_) return;
  c.depth[j] = depth;
  c.area[j] = area;
  c.width[j] = width;
  c.perimeter[j] = perimeter;
  c.radius[j] = radius;
  c.friction[j] = friction;
  // AreaAt, WidthAt and FrictionAt read the packed copy once it exists, so a later change must
  // reach it too. The breakpoints and depth step stay as Finish derived them.
  if (!c.packed.empty()) {
    float* row = c.packed.data() + static_cast<std::size_t>(j) * kPackedStride;
    row[kPackedArea] = area;
    row[kPackedWidth] = width;
    row[kPackedFriction] = friction;
  }
}

void SectionTable::Finish() {
  Columns& c = *cols_;
  if (c.depth.empty()) SetRow(-1, 0, 0, 0, 0, 0, 0);  // allocate zero rows
  // Taken from the first two rows alone; FindDepth and DepthAt compute row depths from it, so the
  // rows must be evenly spaced. A single row gets step 0.
  depthStep_ = rowCount_ >= 2 ? c.depth[1] - c.depth[0] : 0.0f;
  const float first = rowCount_ > 0 ? c.depth[0] : 0.0f;
  c.index.Build(first, rowCount_, depthStep_, c.area.data(), c.area.data() + c.area.size());
  c.packed.assign(c.area.size() * kPackedStride, 0.0f);
  for (std::size_t j = 0; j < c.area.size(); ++j) {
    float* row = c.packed.data() + j * kPackedStride;
    row[kPackedArea] = c.area[j];
    row[kPackedWidth] = c.width[j];
    row[kPackedFriction] = c.friction[j];
  }
  BindColumns();
  finished_ = true;
}

// Row depths are computed, not read from the column. With step 0.5 from 0, d = 1.2 gives row 2 and
// fraction (1.2 - 1.0) / 0.5 = 0.4. A NaN fails both comparisons, walks down and is reported as
// below the table.
TablePos SectionTable::FindDepth(float d, int start) const {
  const float h0 = index_->firstDepth;
  const float dh = depthStep_;
  const int last = rowCount_ - 1;
  auto h = [&](int k) { return static_cast<float>(k) * dh + h0; };
  int i = std::clamp(start, 0, std::max(last, 0));
  for (;;) {
    const float hi = h(i);
    // At the top row this equals hi, so the inside test cannot succeed there and a depth exactly
    // at the top becomes mode 1 with fraction 0.
    const float next = h(std::min(i + 1, last));
    if (hi <= d && d < next) return {i, 0, (d - hi) / dh};
    if (d >= next) {
      if (i >= last) return {last, 1, dh != 0.0f ? (d - h(last)) / dh : 0.0f};
      ++i;
    } else {
      if (i <= 0) return {0, -1, 0.0f};
      --i;
    }
  }
}

TablePos SectionTable::FindArea(float a, int start) const {
  if (packed_ && index_->columnBegin == area_)
    return AreaIndex::Walk<kPackedStride>(packed_ + kPackedArea, a, start, 0, rowCount_ - 1);
  return index_->FindArea(a, start, 0, rowCount_ - 1);
}

namespace {

// Row k of a column, in the packed rows when there are any.
struct ColumnRows {
  const float* base;
  int stride;
  float operator[](int k) const { return base[static_cast<std::ptrdiff_t>(k) * stride]; }
};

}  // namespace

float SectionTable::AreaAt(const TablePos& p) const {
  const ColumnRows A = packed_ ? ColumnRows{packed_ + kPackedArea, kPackedStride} : ColumnRows{area_, 1};
  const ColumnRows B = packed_ ? ColumnRows{packed_ + kPackedWidth, kPackedStride} : ColumnRows{width_, 1};
  const int i = p.row;
  if (p.mode == 0) return p.fraction == 0.0f ? A[i] : A[i] + p.fraction * (A[i + 1] - A[i]);
  // Above the table the section continues with vertical walls: top area 10, width 4, step 0.5 and
  // fraction 2 give 10 + 4 * 0.5 * 2 = 14. Below the first row the fraction is 0, which leaves the
  // first row's area, whereas width, perimeter, radius and friction return 0 there.
  return A[i] + B[i] * depthStep_ * p.fraction;
}

float SectionTable::WidthAt(const TablePos& p) const {
  const ColumnRows B = packed_ ? ColumnRows{packed_ + kPackedWidth, kPackedStride} : ColumnRows{width_, 1};
  if (p.mode == 1) return B[rowCount_ - 1];
  if (p.mode == -1) return 0.0f;
  return B[p.row] + p.fraction * (B[p.row + 1] - B[p.row]);
}

float SectionTable::PerimeterAt(const TablePos& p) const {
  const float* P = perimeter_;
  // The walls above the table add no wetted length, so the perimeter stays at its top value.
  if (p.mode == 1) return P[rowCount_ - 1];
  if (p.mode == -1) return 0.0f;
  return P[p.row] + p.fraction * (P[p.row + 1] - P[p.row]);
}

float SectionTable::RadiusAt(const TablePos& p) const {
  if (p.mode == -1) return 0.0f;
  if (p.mode == 1) {
    // The tabulated radius ends at the top row, so above it the extrapolated area is divided by
    // the fixed top perimeter. The threshold keeps a vanishing perimeter out of the division.
    const float top = perimeter_[rowCount_ - 1];
    if (!(top > 1e-6f)) return 0.0f;
    return std::max(AreaAt(p) / top, 0.0f);
  }
  const float* R = radius_;
  return std::max(R[p.row] + p.fraction * (R[p.row + 1] - R[p.row]), 0.0f);
}

float SectionTable::FrictionAt(const TablePos& p) const {
  if (p.mode == -1) return 0.0f;
  if (p.mode == 1) {
    const float n = !rowRoughness_.empty() ? rowRoughness_[p.row] : roughness_;
    const float r = RadiusAt(p);
    // Manning friction g n^2 R^(-4/3): n = 0.03 and R = 1 give about 0.0088. It is recomputed here
    // because the radius keeps growing above the table.
    return std::max(kGravity * n * n * std::pow(r, -4.0f / 3.0f), 0.0f);
  }
  const ColumnRows K =
      packed_ ? ColumnRows{packed_ + kPackedFriction, kPackedStride} : ColumnRows{friction_, 1};
  return std::max(K[p.row] + p.fraction * (K[p.row + 1] - K[p.row]), 0.0f);
}

// Undoes FindDepth: row 2 with fraction 0.4 and step 0.5 from 0 is 1.2 again. A position below the
// table yields the first row's depth.
float SectionTable::DepthAt(const TablePos& p) const {
  float d = static_cast<float>(p.row) * depthStep_ + index_->firstDepth;
  if (p.fraction != 0.0f) d += p.fraction * depthStep_;
  return d;
}

std::unique_ptr<SectionTable> SectionTable::ShallowCopy() const {
  auto copy = std::make_unique<SectionTable>(rowCount_, roughness_);
  copy->finished_ = finished_;
  copy->depthStep_ = depthStep_;
  copy->cols_ = cols_;
  // The constructor bound the pointers to its own empty block, which the line above released, so
  // they must be bound again. Shared ownership keeps the rows alive if the original table goes
  // first.
  copy->BindColumns();
  copy->owner_ = false;
  return copy;
}

std::unique_ptr<SectionTable> SectionTable::Interpolate(const SectionTable& t0,
                                                        const SectionTable& t1, float x) {
  const float dh = std::min(t0.depthStep_, t1.depthStep_);
  // At the finer step, as many rows as reach the top of the deeper table, so
  // neither section's shape is cut off and replaced by walls.
  auto reach = [dh](const SectionTable& t) {
    if (t.rowCount_ < 1 || !(dh > 0.0f)) return t.rowCount_;
    const double reachDepth = (t.rowCount_ - 1) * static_cast<double>(t.depthStep_);
    // 11 rows of 0.1 reach 1.0, which at dh = 0.05 takes 20 steps and so 21 rows; the small
    // deduction stops a quotient like 20.0001 from adding another.
    const double rows = std::ceil(reachDepth / dh - 1e-3);  // float steps are not exact
    return ClampToRow(rows, 0, kMaxTableRows - 1) + 1;
  };
  const int n = std::max({t0.rowCount_, t1.rowCount_, reach(t0), reach(t1)});
  auto out = std::make_unique<SectionTable>(n, 0.03f);
  const bool distributed = !t0.rowRoughness_.empty() || !t1.rowRoughness_.empty();
  if (distributed) out->rowRoughness_.assign(static_cast<std::size_t>(n), 0.0f);
  TablePos p0, p1;
  auto blend = [x](float a, float b) { return a + x * (b - a); };
  for (int i = 0; i < n; ++i) {
    const float y = static_cast<float>(i) * dh;
    // Starting from the previous row's position keeps each search short, since y only grows. Once
    // y passes the shallower table, its share comes from the extrapolation above its top.
    p0 = t0.FindDepth(y, p0.row);
    p1 = t1.FindDepth(y, p1.row);
    out->SetRow(i, y, blend(t0.AreaAt(p0), t1.AreaAt(p1)), blend(t0.WidthAt(p0), t1.WidthAt(p1)),
                blend(t0.PerimeterAt(p0), t1.PerimeterAt(p1)),
                blend(t0.RadiusAt(p0), t1.RadiusAt(p1)),
                blend(t0.FrictionAt(p0), t1.FrictionAt(p1)));
    // A section with distributed roughness has no single n: its composite n
    // per row is blended like the shape, else the friction above the table
    // and the normal depth would see n = 0.
    if (distributed) out->rowRoughness_[i] = blend(t0.RoughnessAt(p0), t1.RoughnessAt(p1));
  }
  out->Finish();
  return out;
}

float SectionTable::RoughnessAt(const TablePos& p) const {
  if (rowRoughness_.empty()) return roughness_;
  const std::vector<float>& n = rowRoughness_;
  float v;
  // A position on the last row has no row above to blend with and takes that row's n as it is.
  if (p.mode == 0 && p.row + 1 < static_cast<int>(n.size()))
    v = n[p.row] + p.fraction * (n[p.row + 1] - n[p.row]);
  else if (p.mode == 1 || p.mode == 0)
    v = n[std::min<std::size_t>(static_cast<std::size_t>(std::max(p.row, 0)), n.size() - 1)];
  else
    v = n[0];
  return std::max(v, 0.0f);
}

// Adds up the segments one at a time. A point is wet only when strictly below the level, so a
// segment counts as a trapezoid, as a triangle or not at all.
WettedGeometry CalcWettedGeometry(float eta, const float* pts, const float* dx, const float* dz,
                                  const float* s, int count) {
  WettedGeometry g;
  float roughSum = 0.0f;
  for (int k = 0; k + 1 < count; ++k) {
    const float xk = pts[2 * k], zk = pts[2 * k + 1];
    const float xk1 = pts[2 * k + 2], zk1 = pts[2 * k + 3];
    const bool w0 = eta > zk, w1 = eta > zk1;
    float len = 0.0f;
    if (w0 && w1) {
      g.area += ((eta - zk1) + (eta - zk)) * dx[k] * 0.5f;
      g.width += dx[k];
      len = std::sqrt(dx[k] * dx[k] + dz[k] * dz[k]);
    } else if (w0) {
      if (dz[k] > 0.0f) {
        float h, v;
        // When the level meets the upper point, the whole segment is used directly, without
        // rounding from the division.
        if (eta == zk1) {
          h = dx[k];
          v = dz[k];
        } else {
          v = eta - zk;
          // With dx 4, dz 2 and 1 of water above the lower point, h is 2 and the triangle's area
          // 1. A vertical wall has dx 0 and adds length but no width.
          h = dx[k] / dz[k] * v;
        }
        g.area += v * h * 0.5f;
        g.width += h;
        len = std::sqrt(v * v + h * h);
      }
    } else if (w1) {
      if (dz[k] < 0.0f) {
        // Mirror case: falling from elevation 2 to 0 over 4 with level 1, the dry part is 2 and h
        // = 4 - 2 = 2.
        const float h = (xk1 - xk) - dx[k] / dz[k] * (eta - zk);
        const float v = eta - zk1;
        g.area += v * h * 0.5f;
        g.width += h;
        len = std::sqrt(v * v + h * h);
      }
    }
    g.perimeter += len;
    if (s && len != 0.0f) roughSum += std::pow(s[k], 1.5f) * len;
  }
  if (g.area == 0.0f) g.perimeter = 0.0f;
  // Composite n is the length-weighted mean of n^1.5, raised to 2/3: equal lengths of 0.02 and
  // 0.04 give about 0.031. Without segment values a wetted section yields 0 here, and a dry one
  // 0.03.
  g.roughness = g.perimeter > 0.0f ? std::pow(roughSum / g.perimeter, 2.0f / 3.0f) : 0.03f;
  return g;
}

}  // namespace RiverOne
