/*
 * Models a circular pipe as a river section, with its table computed from the diameter instead of
 * points. Tabulate also fills two columns over the same rows, conveyance and critical discharge,
 * which the normal and critical depth queries search backwards from discharge to depth. Both
 * searches start at the row of the current state, so Prepare must run first. Prepare keeps an
 * existing table, so a change of diameter or roughness needs the table dropped beforehand.
 */
#include "traverse_circle.h"

#include <algorithm>
#include <cmath>

namespace RiverOne {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Depth of the largest Manning discharge of a full-pipe circle, over D.
constexpr float kMaxDischargeDepth = 0.939409f;

struct ColumnHit {
  int row;
  float fraction;
  bool found;
};

// Bisection over a monotone run lo..hi of a column, starting at row i. Stops
// at the interval holding v, or where it cannot move any further.
ColumnHit SearchColumn(const float* col, float v, int i, int lo, int hi, bool rising) {
  i = std::clamp(i, lo, hi);
  for (int guard = 0; guard < 256; ++guard) {
    const float c0 = col[std::clamp(i, lo, hi)];
    const float c1 = col[std::clamp(i + 1, lo, hi)];
    if (rising ? c0 > v : c0 < v) {
      hi = i;
      int next = (lo + i) / 2;
      if (next == i) next = i - 1;
      if (next < lo) return {i, 0.0f, false};
      i = next;
    } else if (rising ? v >= c1 : v <= c1) {
      lo = i;
      int next = (i + hi) / 2;
      if (next == i) next = i + 1;
      if (next > hi) return {i, 0.0f, false};
      i = next;
    } else {
      return {i, c1 != c0 ? (v - c0) / (c1 - c0) : 0.0f, true};
    }
  }
  return {i, 0.0f, false};
}

}  // namespace

CRiverTraverseCircle::CRiverTraverseCircle() {
  // Both levee bits are set, so DeriveState never reports overtopping for a pipe.
  mode_ = 3;
  hasPoints_ = false;
}

std::unique_ptr<CRiverTraverseCircle> CRiverTraverseCircle::Create(double distance,
                                                                   float roughness,
                                                                   float bedElevation,
                                                                   float diameter) {
  auto c = std::make_unique<CRiverTraverseCircle>();
  c->SetDistance(distance);
  c->SetRoughness(ClampSectionParameter(roughness));
  c->SetBedElevation(bedElevation);
  c->SetDiameter(diameter);
  return c;
}

// Sets the scalar values of the exact circle and leaves table_ alone. The diameter must not be
// zero, since the radius is inverted; a diameter of 2 gives a full area of about 3.1416.
void CRiverTraverseCircle::SetDiameter(float d) {
  diameter_ = d;
  radius_ = d * 0.5f;
  inverseRadius_ = 1.0f / radius_;
  leveeOffset1_ = -radius_;
  leveeOffset2_ = radius_;
  leveeSpan_ = d;
  tableFirstDepth_ = 0.0f;
  tableFirstArea_ = 0.0f;
  tableLastDepth_ = d;
  tableLastArea_ = d * d * 0.7853982f;
  SetLeveeHeights(d, d);
}

bool CRiverTraverseCircle::Tabulate() {
  const float r = radius_, d = diameter_, n = roughness_;
  table_ = std::make_unique<SectionTable>(kRows, 0.03f);
  const float a = d * 0.01f;
  SetDepthStepClamped(a);
  // The slot keeps the angle below a full circle, so the surface width at the crown stays at 0.5 *
  // slotWidth_ * d instead of closing to zero.
  const float slotAngle = slotEnabled_ ? 2.0f * std::asin(0.5f * slotWidth_) : 0.0f;
  const float cap = kTwoPi - slotAngle;
  conveyance_.assign(kRows, 0.0f);
  criticalQ_.assign(kRows, 0.0f);
  for (int i = 0; i < kRows; ++i) {
    const float y = static_cast<float>(i) * depthStep_;
    // Rows at or above the crown would push the cosine past -1, where acos has no result. At y = r
    // the cosine is 0 and the angle pi, which gives half the circle's area and a width of d.
    const float e = std::clamp(1.0f - y * inverseRadius_, -1.0f, 1.0f);
    float theta = 2.0f * std::acos(e);
    if (slotEnabled_) theta = std::min(theta, cap);
    const float th = std::clamp(theta, 0.0f, kTwoPi);
    const float area = (th - std::sin(th)) * r * (r * 0.5f);
    const float perim = th * r;
    const float width = std::max(std::sin(theta / 2.0f), 0.0f) * d;
    float radius = 0.0f, k = 0.0f;
    if (perim > 0.0f) {
      radius = area / perim;
      k = std::pow(radius, -4.0f / 3.0f) * n * (n * kGravity);
    }
    table_->SetRow(i, y, area, width, perim, radius, k);
    conveyance_[i] = std::pow(radius, 2.0f / 3.0f) * area;
    // Discharge at which the Froude number is 1, sqrt(g * A^3 / width). It is set to 0 where the
    // surface has closed, so the column can fall again near the crown.
    criticalQ_[i] = width > 0.0f ? std::sqrt(area * area * (area * kGravity) / width) : 0.0f;
  }
  table_->SetRoughness(n);
  table_->Finish();
  conveyanceIndex_.Build(0.0f, kRows, a, conveyance_.data(), conveyance_.data() + kRows);
  criticalIndex_.Build(0.0f, kRows, a, criticalQ_.data(), criticalQ_.data() + kRows);
  return true;
}

bool CRiverTraverseCircle::Prepare() {
  if (!table_) Tabulate();
  const SectionTable& t = *table_;
  tableFirstDepth_ = t.Depths()[0];
  tableLastDepth_ = t.Depths()[t.RowCount() - 1];
  tableFirstArea_ = t.Areas()[0];
  tableLastArea_ = t.Areas()[t.RowCount() - 1];
  // Comes after Tabulate because the levee row count depends on the depth step set there. It also
  // replaces the table's end values with those of the exact circle.
  SetDiameter(diameter_);
  SetDepth(0.0f);
  prepared_ = 1;
  return true;
}

float CRiverTraverseCircle::GetNormalDepth(float q, float slope) const {
  const float d = diameter_, r = radius_, n = roughness_;
  const float s = std::sqrt(std::min(std::max(slope, 1e-5f), 0.3f));
  float qmax = 0.0f;
  if (std::fabs(slope) > 1e-5f) {
    // Full-pipe maximum without the slot.
    const float e = std::clamp(1.0f - kMaxDischargeDepth * d * inverseRadius_, -1.0f, 1.0f);
    const float th = std::clamp(2.0f * std::acos(e), 0.0f, kTwoPi);
    const float area = (th - std::sin(th)) * r * r / 2.0f;
    const float perim = th * r;
    const float radius = perim > 0.0f ? area / perim : 0.0f;
    qmax = s * std::pow(radius, 2.0f / 3.0f) * area / n;
  }
  // With a slope of almost zero qmax stays 0, so a discharge of zero or more ends here as well. A
  // diameter of 2 then gives 1.878818.
  if (q >= qmax) return kMaxDischargeDepth * d;
  const float k = q * n / s;
  const float a = d * 0.01f;
  const int start = ClampToRow(std::floor(stateDepth_ * inverseDepthStep_), 0, kRows - 1);
  // Manning's formula solved for A * R^(2/3) gives k, the quantity stored in the column. The
  // search ends at row 94 because conveyance peaks at about 0.94 of the diameter and falls above
  // it, while bisection needs a rising run.
  const ColumnHit hit = SearchColumn(conveyance_.data(), k, start, 0, 94, true);
  return static_cast<float>(hit.row) * a + hit.fraction * a;
}

float CRiverTraverseCircle::GetCriticalDepth(float q, float alpha) const {
  const float x = std::sqrt(std::clamp(alpha, 0.1f, 10.0f)) * q;
  const float a = diameter_ * 0.01f;
  const float* col = criticalQ_.data();
  const int l = ClampToRow(std::floor(stateDepth_ * inverseDepthStep_), 0, kRows - 1);
  // Picks the monotone run that holds the current row, so the answer depends on the state. With a
  // breakpoint at row 90, a state in row 40 searches 0..90 and one in row 92 searches from 90 to
  // the last row.
  int runStart = 0, runEnd = kRows - 1;
  for (const int bp : criticalIndex_.breakpoints) {
    if (runStart <= l && l <= bp) {
      runEnd = bp;
      break;
    }
    runStart = bp;
  }
  const bool rising = col[runEnd] > col[runStart];
  const ColumnHit hit = SearchColumn(col, x, l, runStart, runEnd, rising);
  return static_cast<float>(hit.row) * a + hit.fraction * a;
}

float CRiverTraverseCircle::GetCelerityAtDepth(float depth) const {
  // Without a slot a full pipe has no surface width, and the formula below would give a wave speed
  // of 0.
  if (depth >= diameter_) return 10.0f;
  return std::sqrt(kGravity * GetHydraulicDepthAtDepth(depth));
}

void CRiverTraverseCircle::CopyCircleInto(CRiverTraverseCircle& c) const {
  CopyInto(c);
  c.radius_ = radius_;
  c.inverseRadius_ = inverseRadius_;
  c.diameter_ = diameter_;
  c.slotEnabled_ = slotEnabled_;
  c.slotWidth_ = slotWidth_;
  // The lookup columns travel with the clone; their indexes point into the
  // clone's own copies.
  c.conveyance_ = conveyance_;
  c.criticalQ_ = criticalQ_;
  const float a = diameter_ * 0.01f;
  if (!c.conveyance_.empty()) {
    c.conveyanceIndex_.Build(0.0f, kRows, a, c.conveyance_.data(),
                             c.conveyance_.data() + c.conveyance_.size());
    c.criticalIndex_.Build(0.0f, kRows, a, c.criticalQ_.data(),
                           c.criticalQ_.data() + c.criticalQ_.size());
  }
}

std::unique_ptr<CRiverTraverse> CRiverTraverseCircle::Clone() const {
  auto c = std::make_unique<CRiverTraverseCircle>();
  CopyCircleInto(*c);
  return c;
}

std::unique_ptr<CRiverTraverse> CRiverTraverseCircle::Interpolate(const CRiverTraverse& other,
                                                                  double x) const {
  auto c = std::make_unique<CRiverTraverseCircle>();
  CopyCircleInto(*c);
  c->prepared_ = 0;
  c->InterpolateScalars(*this, other, x);
  if (const auto* o = dynamic_cast<const CRiverTraverseCircle*>(&other)) {
    const float xf = static_cast<float>(x);
    // Must follow InterpolateScalars, whose blended levee span, offsets and heights are replaced
    // by those of the new circle. Diameters 1 and 2 at x = 0.25 give 1.25; if the other section is
    // not a circle, this diameter is kept.
    c->SetDiameter(diameter_ + xf * (o->diameter_ - diameter_));
  }
  // Tabulated for its own diameter and roughness.
  c->table_.reset();
  c->Prepare();
  return c;
}

}  // namespace RiverOne
