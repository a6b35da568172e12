/*
 * Turns a river cross-section given as x, z point pairs into a table of area, width, perimeter and
 * friction by depth, and answers hydraulic queries from that table. Points and roughness go in
 * first; Prepare then tabulates them and sets the state to the lowest row, after which a depth,
 * area or water level can be set. Those setters meet in DeriveState, which caches values read at
 * one table position. Sections can also be cloned, blended between two neighbours, checked as raw
 * points, or driven by a discharge through an Hq record.
 */
#include <algorithm>
#include <cmath>

#include "traverse.h"

namespace RiverOne {

// Bounds both roughness and depth step: 0 becomes 0.001 and 25 becomes 10. The lower bound keeps
// the inverse of the depth step finite.
float ClampSectionParameter(float v) {
  if (v < 0.001f) return 0.001f;
  if (v > 10.0f) return 10.0f;
  return v;
}

std::unique_ptr<CRiverTraverseArbitrary> CRiverTraverseArbitrary::Create(double distance,
                                                                         float roughness,
                                                                         const float* points,
                                                                         int numFloats,
                                                                         float depthStep) {
  auto s = std::make_unique<CRiverTraverseArbitrary>();
  s->SetDistance(distance);
  s->SetRoughness(ClampSectionParameter(roughness));
  s->SetDepthStepClamped(depthStep);
  // An odd trailing float is dropped, so 7 floats give 3 points. A null array or a count of zero
  // or less gives an empty section, which Tabulate turns into its dry two-row table.
  const int count = numFloats > 0 && points ? numFloats / 2 : 0;
  s->points_.assign(points, points + 2 * static_cast<std::size_t>(count));
  s->hasPoints_ = true;
  s->interpolated_ = 0;
  return s;
}

// The step and its inverse must change together, since row depths come from one and row numbers
// from the other. An existing table and rowsToLowerLevee_ keep the old step until they are
// computed again.
void CRiverTraverseArbitrary::SetDepthStepClamped(float step) {
  depthStep_ = ClampSectionParameter(step);
  inverseDepthStep_ = 1.0f / depthStep_;
}

// Value k belongs to the segment from point k to k + 1 of the whole point list, not of the levee
// range. Segments past the end of the values use the single roughness when the table is next
// built.
void CRiverTraverseArbitrary::SetDistributedRoughness(const float* values, int count) {
  hasDistributedRoughness_ = true;
  distributedRoughness_.assign(values, values + std::max(count, 0));
}

int CRiverTraverseArbitrary::SetLeveeHeights(float h1, float h2) {
  leveeHeight1_ = h1;
  leveeHeight2_ = h2;
  lowerLeveeHeight_ = std::min(h1, h2);
  // Whole rows below the lower levee, rounded down: heights 2.0 and 1.5 with a step of 0.5 give
  // floor(1.5 * 2) = 3.
  rowsToLowerLevee_ = ClampToRow(std::floor(lowerLeveeHeight_ * inverseDepthStep_), -kMaxTableRows,
                                 kMaxTableRows);
  return rowsToLowerLevee_;
}

// Rebuilds table_ and, from the same points, the bed elevation and the levee offsets and heights.
// On a false return the table is still readable, but bed and levee heights keep their earlier
// values.
bool CRiverTraverseArbitrary::Tabulate() {
  const int count = static_cast<int>(points_.size() / 2);
  if (leveeIndex1_ < 0 || leveeIndex1_ >= count) leveeIndex1_ = 0;
  if (leveeIndex2_ < 0 || leveeIndex2_ >= count) leveeIndex2_ = count - 1;
  int r1 = leveeIndex1_, r2 = leveeIndex2_;
  if (backwardLevees_) {
    r1 = 0;
    r2 = count - 1;
  }
  if (count < 2 || r2 - r1 < 1) {
    // No measurable shape: a section that holds no water, so every query
    // still has rows to read.
    table_ = std::make_unique<SectionTable>(2, 0.03f);
    table_->SetRow(0, 0, 0, 0, 0, 0, 0);
    table_->SetRow(1, depthStep_, 0, 0, 0, 0, 0);
    table_->SetRoughness(roughness_);
    table_->Finish();
    return false;
  }
  auto z = [&](int k) -> float& { return points_[2 * k + 1]; };
  auto x = [&](int k) { return points_[2 * k]; };

  float zmax = z(r1);
  for (int k = r1; k <= r2; ++k) zmax = std::max(zmax, z(k));

  // Bed search: the bottom of a zero-width slot is raised to its lower
  // neighbour so that the slot does not define the bed.
  int t = r1;
  // Repeats because raising one point can make another slot bottom the lowest. With equal x and
  // heights 3, 1, 2 the middle point goes to 2. The change is made in points_ itself, so the areas
  // computed below see the raised bed too.
  for (;;) {
    t = r1;
    for (int k = r1 + 1; k <= r2; ++k)
      if (z(k) < z(t)) t = k;
    if (!(r1 < t && t < r2)) break;
    if (!(x(t) == x(t - 1) && x(t) == x(t + 1))) break;
    const float lower = std::min(z(t - 1), z(t + 1));
    // Without this exit, a slot bottom level with its lower neighbour would be rewritten with its
    // own value forever.
    if (lower == z(t)) break;
    z(t) = lower;
  }
  bedElevation_ = z(t);

  leveeOffset1_ = x(leveeIndex1_);
  leveeOffset2_ = x(leveeIndex2_);
  leveeSpan_ = static_cast<float>(leveeOffset2_ - leveeOffset1_);
  leveeHeight1_ = z(leveeIndex1_) - bedElevation_;
  leveeHeight2_ = z(leveeIndex2_) - bedElevation_;
  SetLeveeHeights(leveeHeight1_, leveeHeight2_);

  const float span = (zmax - bedElevation_) * inverseDepthStep_;
  // The two extra rows put the last row above the highest point: a height of 1.2 at a step of 0.5
  // gives ceil(2.4) + 2 = 5 rows, up to depth 2.0. A flat section still gets two rows, and the
  // upper limit leaves room for the added two.
  const int n = ClampToRow(std::ceil(span), 0, kMaxTableRows - 2) + 2;
  table_ = std::make_unique<SectionTable>(n, 0.03f);

  const int segs = r2 - r1;
  std::vector<float> dx(segs), dz(segs), rough;
  for (int k = 0; k < segs; ++k) {
    dx[k] = x(r1 + k + 1) - x(r1 + k);
    dz[k] = z(r1 + k + 1) - z(r1 + k);
  }
  if (hasDistributedRoughness_) {
    rough.resize(segs, roughness_);
    for (int k = 0; k < segs; ++k)
      if (r1 + k < static_cast<int>(distributedRoughness_.size()))
        rough[k] = distributedRoughness_[r1 + k];
  }
  const float* pts = points_.data() + 2 * r1;
  for (int j = 0; j < n; ++j) {
    const float depth = static_cast<float>(j) * depthStep_;
    const float level = bedElevation_ + depth;
    const WettedGeometry g = CalcWettedGeometry(level, pts, dx.data(), dz.data(),
                                                hasDistributedRoughness_ ? rough.data() : nullptr,
                                                segs + 1);
    float r = 0.0f, k = 0.0f;
    // A dry row keeps radius and friction at 0, because both formulas would divide by zero.
    if (g.perimeter > 0.0f && g.area > 0.0f) {
      const float nj = hasDistributedRoughness_ ? g.roughness : roughness_;
      r = g.area / g.perimeter;
      // Manning friction as n^2 * g / R^(4/3); times velocity squared it is gravity times the
      // friction slope. Roughness 0.03 at radius 1 gives 0.0009 * kGravity.
      k = nj * nj * kGravity * std::pow(1.0f / r, 4.0f / 3.0f);
    }
    table_->SetRow(j, depth, g.area, g.width, g.perimeter, r, k);
    if (hasDistributedRoughness_) {
      if (j == 0) table_->RowRoughness().assign(n, 0.0f);
      table_->RowRoughness()[j] = ClampSectionParameter(g.roughness);
    }
  }
  table_->SetRoughness(roughness_);
  table_->Finish();
  return true;
}

// A section with points is tabulated again on each call, so changed points or roughness take
// effect here. The result is true even when Tabulate could only build the dry table.
bool CRiverTraverseArbitrary::Prepare() {
  if (hasPoints_ || !table_) Tabulate();
  const SectionTable& t = *table_;
  const int last = t.RowCount() - 1;
  tableFirstDepth_ = t.Depths()[0];
  tableLastDepth_ = t.Depths()[last];
  tableFirstArea_ = t.Areas()[0];
  tableLastArea_ = t.Areas()[last];
  // Interpolate sets the levee heights before the final depth step, so the row count has to be
  // worked out again here.
  SetLeveeHeights(leveeHeight1_, leveeHeight2_);
  SetDepth(tableFirstDepth_);
  prepared_ = 1;
  return true;
}

// The caller must set stateArea_ first, since the hydraulic depth is that area over the width. The
// row stored here is handed to the next lookup.
unsigned char CRiverTraverseArbitrary::DeriveState(const TablePos& pos, float depth) {
  stateRow_ = pos.row;
  stateMode_ = pos.mode;
  stateFraction_ = pos.fraction;
  stateDepth_ = depth;
  stateFriction_ = table_->FrictionAt(pos);

  unsigned char code;
  if (pos.row == 0 && pos.fraction == 0.0f)
    code = 0;
  else
    code = pos.mode == 1 ? 2 : 1;
  // Bit 2 of mode_ switches off the test for the first levee and bit 1 that for the second.
  // Overtopping the first alone gives 6, the second alone 10, and both 6 | 10 = 14.
  if (depth > leveeHeight1_ && !(mode_ & 2)) code = 6;
  if (depth > leveeHeight2_ && !(mode_ & 1)) code = static_cast<unsigned char>((code & ~1) | 10);
  depthCode_ = code;

  stateWidth_ = table_->WidthAt(pos);
  stateHydraulicDepth_ = stateWidth_ > 0.0f ? stateArea_ / stateWidth_ : 0.0f;
  stateCelerity2_ = stateHydraulicDepth_ * kGravity;
  return depthCode_;
}

unsigned char CRiverTraverseArbitrary::SetDepth(float depth) {
  const TablePos pos = table_->FindDepth(depth, stateRow_);
  stateArea_ = table_->AreaAt(pos);
  return DeriveState(pos, depth);
}

// Keeps the requested area as the state instead of reading it back from the table; depth, width
// and friction come from the table position. A negative area counts as empty.
unsigned char CRiverTraverseArbitrary::SetArea(float area) {
  area = std::max(area, 0.0f);
  const TablePos pos = table_->FindArea(area, stateRow_);
  stateArea_ = area;
  return DeriveState(pos, table_->DepthAt(pos));
}

unsigned char CRiverTraverseArbitrary::SetWaterLevel(float level) {
  return SetDepth(std::max(level - bedElevation_, 0.0f));
}

// This and the depth queries below leave the state unchanged. They need a table, so Prepare must
// have run.
float CRiverTraverseArbitrary::GetAreaAtDepth(float depth) const {
  return table_->AreaAt(table_->FindDepth(depth, stateRow_));
}

float CRiverTraverseArbitrary::GetTableDepthAtDepth(float depth) const {
  return table_->DepthAt(table_->FindDepth(depth, stateRow_));
}

float CRiverTraverseArbitrary::GetPerimeterAtDepth(float depth) const {
  return table_->PerimeterAt(table_->FindDepth(depth, stateRow_));
}

float CRiverTraverseArbitrary::GetWidthAtDepth(float depth) const {
  return table_->WidthAt(table_->FindDepth(depth, stateRow_));
}

float CRiverTraverseArbitrary::GetHydraulicDepthAtDepth(float depth) const {
  const TablePos pos = table_->FindDepth(depth, stateRow_);
  const float width = table_->WidthAt(pos);
  return width > 0.0f ? table_->AreaAt(pos) / width : 0.0f;
}

float CRiverTraverseArbitrary::GetCelerityAtDepth(float depth) const {
  return std::sqrt(kGravity * GetHydraulicDepthAtDepth(depth));
}

void CRiverTraverseArbitrary::CopyInto(CRiverTraverseArbitrary& s) const {
  s.bedElevation_ = bedElevation_;
  s.roughness_ = roughness_;
  s.depthStep_ = depthStep_;
  s.inverseDepthStep_ = inverseDepthStep_;
  s.leveeSpan_ = leveeSpan_;
  s.leveeHeight1_ = leveeHeight1_;
  s.leveeHeight2_ = leveeHeight2_;
  s.lowerLeveeHeight_ = lowerLeveeHeight_;
  s.rowsToLowerLevee_ = rowsToLowerLevee_;
  s.interpolated_ = interpolated_;
  s.prepared_ = prepared_;
  s.stateRow_ = stateRow_;
  s.stateMode_ = stateMode_;
  s.stateFraction_ = stateFraction_;
  s.stateArea_ = stateArea_;
  s.stateFriction_ = stateFriction_;
  s.stateDepth_ = stateDepth_;
  s.stateWidth_ = stateWidth_;
  s.stateHydraulicDepth_ = stateHydraulicDepth_;
  s.stateCelerity2_ = stateCelerity2_;
  s.tableFirstDepth_ = tableFirstDepth_;
  s.tableLastDepth_ = tableLastDepth_;
  s.tableFirstArea_ = tableFirstArea_;
  s.tableLastArea_ = tableLastArea_;
  s.mode_ = mode_;
  s.depthCode_ = depthCode_;
  s.distance_ = distance_;
  s.leveeOffset1_ = leveeOffset1_;
  s.leveeOffset2_ = leveeOffset2_;
  s.center_ = center_;
  s.bank1_ = bank1_;
  s.bank2_ = bank2_;
  s.hasPoints_ = hasPoints_;
  s.points_ = points_;
  s.hasDistributedRoughness_ = hasDistributedRoughness_;
  s.distributedRoughness_ = distributedRoughness_;
  s.table_ = table_ ? table_->ShallowCopy() : nullptr;
}

std::unique_ptr<CRiverTraverse> CRiverTraverseArbitrary::Clone() const {
  auto s = std::make_unique<CRiverTraverseArbitrary>();
  CopyInto(*s);
  return s;
}

// x runs from 0 at s0 to 1 at s1: values 2 and 4 at x = 0.25 blend to 2.5. Distance and levee
// offsets are blended in double, the rest in float.
void CRiverTraverseArbitrary::InterpolateScalars(const CRiverTraverse& s0, const CRiverTraverse& s1,
                                                 double x) {
  const float xf = static_cast<float>(x);
  auto blend = [xf](float a, float b) { return a + xf * (b - a); };
  auto blendD = [x](double a, double b) { return a + x * (b - a); };
  SetBedElevation(blend(s0.GetBedElevation(), s1.GetBedElevation()));
  SetRoughness(blend(s0.GetRoughness(), s1.GetRoughness()));
  SetLeveeSpan(blend(s0.GetLeveeSpan(), s1.GetLeveeSpan()));
  SetLeveeHeights(blend(s0.GetLeveeHeight1(), s1.GetLeveeHeight1()),
                  blend(s0.GetLeveeHeight2(), s1.GetLeveeHeight2()));
  SetDistance(blendD(s0.GetDistance(), s1.GetDistance()));
  SetLeveeOffset2(blendD(s0.GetLeveeOffset2(), s1.GetLeveeOffset2()));
  SetLeveeOffset1(blendD(s0.GetLeveeOffset1(), s1.GetLeveeOffset1()));
}

std::unique_ptr<CRiverTraverse> CRiverTraverseArbitrary::Interpolate(const CRiverTraverse& other,
                                                                     double x) const {
  const auto* o = dynamic_cast<const CRiverTraverseArbitrary*>(&other);
  std::unique_ptr<CRiverTraverseArbitrary> s;
  // The cast also accepts derived classes such as the circle, so the type number has to match as
  // well.
  if (other.GetType() == 1 && o && table_ && o->table_) {
    s = std::make_unique<CRiverTraverseArbitrary>();
    s->InterpolateScalars(*this, other, x);
    s->interpolated_ = 1;
    // A bit mask cannot be blended, so the nearer section supplies it, and the other one at
    // exactly 0.5.
    s->mode_ = x >= 0.5 ? o->mode_ : mode_;
    s->SetDepthStepClamped(std::min(depthStep_, o->depthStep_));
    s->table_ = SectionTable::Interpolate(*table_, *o->table_, static_cast<float>(x));
    s->hasDistributedRoughness_ = !s->table_->RowRoughness().empty();
  } else {
    s = std::make_unique<CRiverTraverseArbitrary>();
    CopyInto(*s);
    s->prepared_ = 0;
    s->InterpolateScalars(*this, other, x);
  }
  s->Prepare();
  return s;
}

// Collects error bits rather than stopping at the first, but returns early where later tests would
// read outside the points.
ShapeCheck CRiverTraverseArbitrary::IsValidShape(const float* points, int numFloats, int i1,
                                                 int i2) {
  ShapeCheck r;
  const int n = numFloats / 2;
  auto fail = [&r](int bit) {
    r.errorBits |= bit;
    r.valid = false;
  };
  if (n < 3) fail(kShapeTooFewPoints);
  if (i1 < 0 || i1 >= n) fail(kShapeLeveeIndex1);
  if (i2 <= 0 || i2 >= n) fail(kShapeLeveeIndex2);
  if (i1 >= i2) fail(kShapeLeveeOrder);
  if (i2 - i1 < 2) {
    fail(kShapeLeveeGapTooSmall | kShapeIndexesTooClose);
    return r;
  }
  if (!r.valid || !points) {
    fail(kShapeIndexesTooClose);
    return r;
  }
  auto z = [&](int k) { return points[2 * k + 1]; };
  const float z1 = z(i1), z2 = z(i2);
  float zmin = z(i1);
  // The second levee is left out of the minimum, so if it is the lowest point its depth comes out
  // negative and fails the test below.
  for (int k = i1; k <= i2 - 1; ++k) zmin = std::min(zmin, z(k));
  if (z1 - zmin <= 0.0f) fail(kShapeNoDepthAtLevee);
  if (z2 - zmin <= 0.0f) fail(kShapeNoDepthAtLevee);
  const float h = std::max(z1 - zmin, z2 - zmin);
  if (h < 0.01f)
    fail(kShapeTooShallow);
  else if (h > 100.0f)
    fail(kShapeTooDeep);

  const int segs = i2 - i1;
  std::vector<float> dx(segs), dz(segs);
  for (int k = 0; k < segs; ++k) {
    dx[k] = points[2 * (i1 + k + 1)] - points[2 * (i1 + k)];
    dz[k] = z(i1 + k + 1) - z(i1 + k);
  }
  const float* pts = points + 2 * i1;
  auto wet = [&](float level) {
    return CalcWettedGeometry(level, pts, dx.data(), dz.data(), nullptr, segs + 1);
  };
  const float a = std::max(wet(z1).area, wet(z2).area);
  if (a < 0.01f)
    fail(kShapeAreaTooSmall);
  else if (a > 1000000.0f)
    fail(kShapeAreaTooLargeOrNoWidth);

  const float zmax = std::max(z1, z2);
  // Sweeps the level in hundredths of the depth, ending one step above the higher levee: zmin 0
  // and zmax 5 test 0.05 to 5.05. A level with water area but almost no surface width is rejected,
  // and the first such step is recorded.
  for (int k = 1; k <= 101; ++k) {
    const WettedGeometry g = wet(zmin + static_cast<float>(k) * (zmax - zmin) * 0.01f);
    if (g.area >= 0.01f && g.width < 0.01f) {
      fail(kShapeAreaTooLargeOrNoWidth);
      if (r.badStep == -1) r.badStep = k;
      break;
    }
  }
  return r;
}

void CRiverTraverseArbitrary::SetSideOverFlowCoef(float coefficient, float angle) {
  sideOverflowCoef_ = coefficient;
  sideOverflowAngle_ = angle;
}

float CRiverTraverseArbitrary::IsSideOverFlowThetaMode() const {
  const double theta = sideOverflowAngle_;
  // The upper bound is a right angle in radians and is excluded. A right angle stored as float
  // rounds to just above it and also gives 0.
  return theta >= 0.0 && theta < 1.5707963267948966 ? 1.0f : 0.0f;
}

void CRiverTraverseArbitrary::SetHqTableCoef(float a, float b, float qFrom, float qTo) {
  // A fresh record drops a lookup registered earlier, so RegisterHqTable must be called after
  // this. The coefficient a must not be zero.
  auto hq = std::make_unique<HqRecord>();
  hq->offsetB = b;
  hq->inverseCoef = 1.0f / a;
  hq->dischargeFrom = qFrom;
  hq->dischargeTo = qTo;
  hq_ = std::move(hq);
}

bool CRiverTraverseArbitrary::RegisterHqTable(const float* levels, const float* discharges,
                                              int count) {
  if (!hq_ || count < 1 || !levels || !discharges) return false;
  hq_->discharges.assign(discharges, discharges + count);
  hq_->levels.assign(levels, levels + count);
  hq_->hasLookup = true;
  return true;
}

// Needs ascending discharges. With discharges 0, 10, 20 and levels 1, 2, 4, q = 15 stops at i = 1
// with f = 0.5 and gives 3. Below the first or above the last entry, the end level is returned.
float HqRecord::LookupLevel(float q) const {
  const int n = static_cast<int>(discharges.size());
  int i = 0;
  while (i + 1 < n && q >= discharges[i + 1]) ++i;
  if (i + 1 < n && discharges[i] <= q) {
    const float span = discharges[i + 1] - discharges[i];
    if (span == 0.0f) return levels[i];
    const float f = (q - discharges[i]) / span;
    return levels[i] + f * (levels[i + 1] - levels[i]);
  }
  return levels[i];
}

unsigned char CRiverTraverseArbitrary::ApplyHqTable(float q) {
  if (!hq_) return 0;
  // Both ends of the range are included; outside it the state stays as it was and the caller gets
  // 0.
  if (q < hq_->dischargeFrom || q > hq_->dischargeTo) return 0;
  // Without a lookup, q = a * (level + b)^2 is solved for the level: a = 2, b = 1, q = 18 gives
  // sqrt(9) - 1 = 2. The absolute value keeps the root real for a negative discharge.
  const float level = hq_->hasLookup ? hq_->LookupLevel(q)
                                     : std::sqrt(std::fabs(q) * hq_->inverseCoef) - hq_->offsetB;
  SetWaterLevel(level);
  return 1;
}

}  // namespace RiverOne
