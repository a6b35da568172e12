// Characteristic depths of an arbitrary section: normal (Manning), critical,
// conjugate (equal momentum function), and the centroid depth of the flow area.

#include <algorithm>
#include <cmath>

#include "root_solvers.h"
#include "traverse.h"

namespace RiverOne {

RootResult Bisect(const Residual& f, float lo, float hi, float tol) {
  float fl = f(lo), fh = f(hi);
  if (fl * fh > 0.0f && std::fabs(fl) > tol && std::fabs(fh) > tol)
    return std::fabs(fl) >= std::fabs(fh) ? RootResult{1, hi} : RootResult{-1, lo};
  for (int it = 0; it < 100; ++it) {
    if (!std::isfinite(fl) || !std::isfinite(fh)) return {-2, lo};
    if (std::fabs(fl) < tol) return {0, lo};
    if (std::fabs(fh) < tol) return {0, hi};
    const float mid = (lo + hi) * 0.5f;
    if (hi - lo < tol) return {0, mid};
    const float fm = f(mid);
    if (fm * fl >= 0.0f) {
      lo = mid;
      fl = fm;
    } else {
      hi = mid;
      fh = fm;
    }
  }
  return std::fabs(fl) <= std::fabs(fh) ? RootResult{3, lo} : RootResult{3, hi};
}

RootResult Bracket(const Residual& f, float start, float step, float tol) {
  constexpr float kTop = 100.0f;
  float a = start;
  for (;;) {
    if (a + step >= kTop || !(step > 0.0f))
      return std::fabs(f(start)) < std::fabs(f(kTop)) ? RootResult{3, start} : RootResult{3, kTop};
    const RootResult r = Bisect(f, a, a + step, tol);
    if (r.status != 1) return r;
    a += step;
  }
}

float CRiverTraverseArbitrary::CurrentRoughnessAt(const TablePos& pos) const {
  const std::vector<float>& n = table_->RowRoughness();
  if (n.empty()) return roughness_;
  float v;
  if (pos.mode == 0)
    v = n[pos.row] + pos.fraction * (n[pos.row + 1] - n[pos.row]);
  else if (pos.mode == 1)
    v = n[pos.row];
  else
    v = n[0];
  return std::max(v, 0.0f);
}

namespace {

// Fixed-point iteration on the flow area shared by the normal and critical
// depth: `next` gives the new area for a table position, or a negative value
// to give up. Returns the depth of the converged (or best) area.
template <class Next>
float IterateArea(const SectionTable& t, float area, float fallback, int startRow, Next next) {
  int row = startRow;
  float bestChange = INFINITY;
  float bestArea = area;
  for (int it = 0; it < 100; ++it) {
    const TablePos pos = t.FindArea(std::fabs(area), row);
    row = pos.row;
    const float updated = next(pos);
    if (updated < 0.0f) return fallback;
    const float change = std::fabs(updated - area);
    if (change < std::max(1e-4f * area, 1e-4f)) return t.DepthAt(pos);
    if (change <= bestChange) {
      bestChange = change;
      bestArea = updated;
    }
    area = updated;
  }
  return t.DepthAt(t.FindArea(std::fabs(bestArea), row));
}

}  // namespace

float CRiverTraverseArbitrary::GetNormalDepth(float q, float slope) const {
  if (!(q > 0.0f) || slope < 1e-5f) return 0.0f;
  const SectionTable& t = *table_;
  const float start = std::min(tableLastArea_, q);
  const int row = t.FindDepth(stateDepth_, 0).row;
  const float qs = q / std::sqrt(std::min(slope, 0.3f));
  return IterateArea(t, start, stateDepth_, row, [&](const TablePos& pos) {
    const float r = t.RadiusAt(pos);
    if (r <= 0.0f) return -1.0f;
    const float cr = std::cbrt(r);
    return CurrentRoughnessAt(pos) * qs / (cr * cr);
  });
}

float CRiverTraverseArbitrary::GetCriticalDepth(float q, float alpha) const {
  if (!(q > 0.0f)) return 0.0f;
  const SectionTable& t = *table_;
  const float start = t.RowCount() > 1 ? t.Areas()[1] : t.Areas()[0];
  const int row = t.FindDepth(stateDepth_, 0).row;
  const float k = q * q * alpha * 0.10197162f;
  return IterateArea(t, start, stateDepth_, row, [&](const TablePos& pos) {
    if (pos.mode == -1) return -1.0f;
    const float b = t.WidthAt(pos);
    if (b <= 0.0f) return -1.0f;
    return std::cbrt(k * b);
  });
}

// First moment of the flow area about the surface, strip by strip over the
// table rows, divided by the area. The partial strip above the last full row
// is centred half its own height above that row.
float CRiverTraverseArbitrary::GetCentroidDepthAtDepth(float depth) const {
  const SectionTable& t = *table_;
  const float* h = t.Depths();
  const float* A = t.Areas();
  const TablePos pos = t.FindDepth(depth, stateRow_);
  const int i = pos.row;
  const float y = t.DepthAt(pos);
  float s = (y - h[0] * 0.5f) * A[0];
  for (int k = 1; k <= i; ++k) s += (y - (h[k - 1] + h[k]) * 0.5f) * (A[k] - A[k - 1]);
  const float a = t.AreaAt(pos);
  if (pos.fraction != 0.0f) s += (y - (h[i] + pos.fraction * t.DepthStep() * 0.5f)) * (a - A[i]);
  return a > 0.0f ? s / a : y * 0.5f;
}

float CRiverTraverseArbitrary::GetConjugateDepth(float depth, float q, float alpha,
                                                 float beta) const {
  const float a = GetAreaAtDepth(depth);
  const float yc = GetCriticalDepth(q, alpha);
  if (a <= 0.0f) return 0.0f;
  const float bq2 = beta * q * q;
  const float m = kGravity * GetCentroidDepthAtDepth(depth) * a + bq2 / a;
  const Residual f = [this, m, bq2](float z) {
    const float az = GetAreaAtDepth(z);
    if (az <= 0.0f) return 0.0f;
    return m - (bq2 / az + kGravity * az * GetCentroidDepthAtDepth(z));
  };
  const RootResult r = depth > yc ? Bisect(f, 0.01f, yc, 0.001f) : Bracket(f, yc, 0.01f, 0.001f);
  return r.value;
}

}  // namespace RiverOne
