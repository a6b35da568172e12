/*
 * Builds the profile of a cross section lying between two others, and finds low points in a
 * profile. Interpolate splits both source profiles at their bank points, blends left bank, channel
 * and right bank apart so that bank meets bank, and then thins the joined points. Each part is
 * blended by walking the vertices of both polylines in order of their share of the total length.
 * The walk depends on entries sorted by that share and on the last vertex passed in each polyline.
 */
#include "calc/conditions/transverse_line.h"

#include <algorithm>

#include "calc/geometry/plane_primitives.h"

namespace {

// One stop of the walk: t is the share of the length from 0 to 1, and at least one index is set.
// Both are set once vertices of a and b at the same t have been merged.
struct ProfileEntry {
  double t;
  int64_t ia;  // index in a or -1
  int64_t ib;  // index in b or -1
};

double PolylineLength(const std::vector<VelProfileXY>& p) {
  double len = 0;
  for (size_t k = 1; k < p.size(); ++k) len += PlaneDistance(p[k - 1], p[k]);
  return len;
}

// Adds an entry per vertex of p. Vertices at lengths 0, 4 and 10 of a polyline 10 long get t 0,
// 0.4 and 1.
void AddParameters(const std::vector<VelProfileXY>& p, double total, bool isA, std::vector<ProfileEntry>& out) {
  if (p.empty()) return;
  out.push_back({0.0, isA ? 0 : -1, isA ? -1 : 0});
  // When all points coincide only vertex 0 is entered, which also avoids the division by a zero
  // total below.
  if (total == 0) return;
  double cum = 0;
  for (size_t k = 1; k < p.size(); ++k) {
    cum += PlaneDistance(p[k - 1], p[k]);
    // The end is set to exactly 1, so that the ends of both polylines compare equal and merge.
    const double t = k + 1 == p.size() ? 1.0 : cum / total;
    out.push_back({t, isA ? int64_t(k) : -1, isA ? -1 : int64_t(k)});
  }
}

// The point at parameter t on p, continuing from its point k (parameter tk).
VelProfileXY PointFrom(const std::vector<VelProfileXY>& p, double total, int64_t k, double tk, double t) {
  // The step from t back to a length is measured from vertex k, so k must be the last vertex at or
  // before t. With total 10, tk 0.4 and t 0.5 the point lies 1 beyond p[k].
  const double d = (t - tk) * total;
  if (d == 0 || size_t(k) + 1 >= p.size()) return p[k];
  const double seg = PlaneDistance(p[k], p[k + 1]);
  if (seg < 1e-10) return p[k];
  // Rounding could carry the point slightly past the segment's end; the clamp keeps it on the
  // segment.
  const double f = std::clamp(d / seg, 0.0, 1.0);
  return {p[k].x + f * (p[k + 1].x - p[k].x), p[k].y + f * (p[k + 1].y - p[k].y)};
}

}  // namespace

bool InterpolateProfile(const std::vector<VelProfileXY>& a, const std::vector<float>& roughA,
                        const std::vector<VelProfileXY>& b, const std::vector<float>& roughB, double r,
                        std::vector<VelProfileXY>& out, std::vector<float>& outRough) {
  out.clear();
  outRough.clear();
  if (roughA.size() != a.size() || roughB.size() != b.size()) return false;
  const double la = PolylineLength(a), lb = PolylineLength(b);
  std::vector<ProfileEntry> entries;
  AddParameters(a, la, true, entries);
  AddParameters(b, lb, false, entries);
  // At equal t the entries of a come before those of b, and the stable sort keeps repeated
  // vertices in polyline order, as the merge below needs.
  std::stable_sort(entries.begin(), entries.end(), [](const ProfileEntry& x, const ProfileEntry& y) {
    if (x.t != y.t) return x.t < y.t;
    return x.ia >= 0 && y.ia < 0;
  });
  // Runs of equal t become one entry; a repeated vertex keeps its last index,
  // from which the walk goes on.
  std::vector<ProfileEntry> merged;
  for (const ProfileEntry& e : entries) {
    if (!merged.empty() && merged.back().t == e.t) {
      if (e.ia >= 0) merged.back().ia = e.ia;
      if (e.ib >= 0) merged.back().ib = e.ib;
    } else {
      merged.push_back(e);
    }
  }
  int64_t lastA = -1, lastB = -1;
  double tA = 0, tB = 0;
  for (const ProfileEntry& e : merged) {
    if (e.ia >= 0) lastA = e.ia, tA = e.t;
    if (e.ib >= 0) lastB = e.ib, tB = e.t;
    // Every polyline that has points has an entry at t 0, so a side is missing here only when its
    // polyline is empty. The other side's point then stands in for it.
    const bool hasA = lastA >= 0, hasB = lastB >= 0;
    VelProfileXY pa{}, pb{};
    if (hasA) pa = e.ia >= 0 ? a[e.ia] : PointFrom(a, la, lastA, tA, e.t);
    if (hasB) pb = e.ib >= 0 ? b[e.ib] : PointFrom(b, lb, lastB, tB, e.t);
    if (!hasA) pa = pb;
    if (!hasB) pb = pa;
    out.push_back({(1 - r) * pa.x + r * pb.x, (1 - r) * pa.y + r * pb.y});
    if (e.ia < 0)
      outRough.push_back(roughB[e.ib]);
    else
      outRough.push_back(hasB ? roughB[lastB] : roughA[e.ia]);
  }
  return true;
}

// Blends the half-open ranges [a0, a1) and [b0, b1) and appends the result. Without keepLast the
// final point is left out, since a bank point that closes one part also opens the next. A type
// other than 0 goes to the first point appended.
void CVelTransverseLine::InterpolatePart(const std::vector<VelProfilePoint>& a, size_t a0, size_t a1,
                                         const std::vector<VelProfilePoint>& b, size_t b0, size_t b1, double r,
                                         int32_t type, bool keepLast) {
  std::vector<VelProfileXY> pa, pb, out;
  std::vector<float> ra, rb, rough;
  for (size_t k = a0; k < a1; ++k) pa.push_back({a[k].offset, a[k].elevation}), ra.push_back(a[k].roughness);
  for (size_t k = b0; k < b1; ++k) pb.push_back({b[k].offset, b[k].elevation}), rb.push_back(b[k].roughness);
  InterpolateProfile(pa, ra, pb, rb, r, out, rough);
  const size_t n = keepLast || out.empty() ? out.size() : out.size() - 1;
  const size_t first = m_points.size();
  for (size_t k = 0; k < n; ++k) m_points.push_back({out[k].x, out[k].y, 0, rough[k]});
  if (type != 0 && m_points.size() > first) m_points[first].type = type;
}

// The points are cleared before a and b are read, so neither may be this line. With a at 100, b at
// 200 and this line at 125, r is 0.25; equal distances give r 0.
void CVelTransverseLine::Interpolate(const CVelTransverseLine& a, const CVelTransverseLine& b) {
  const double span = b.m_data.distance - a.m_data.distance;
  const double r = span != 0 ? (m_data.distance - a.m_data.distance) / span : 0.0;
  struct Banks {
    size_t n, leftEnd, channel0, channel1, right0;
  };
  // The first point of each bank type counts. In 6 points with banks at 1 and 4 the parts are [0,
  // 2), [1, 5) and [4, 6), so each bank belongs to both of its neighbours.
  auto banks = [](const std::vector<VelProfilePoint>& p) {
    int64_t il = -1, ir = -1;
    for (size_t k = 0; k < p.size(); ++k) {
      if (il < 0 && p[k].type == 1) il = int64_t(k);
      if (ir < 0 && p[k].type == 2) ir = int64_t(k);
    }
    // A right bank before the left one is taken as no right bank.
    if (ir >= 0 && il >= 0 && ir < il) ir = -1;
    const size_t n = p.size();
    return Banks{n, il < 0 ? 0 : size_t(il) + 1, il < 0 ? 0 : size_t(il), ir < 0 ? n : size_t(ir) + 1,
                 ir < 0 ? n : size_t(ir)};
  };
  const Banks ba = banks(a.m_points), bb = banks(b.m_points);
  m_points.clear();
  InterpolatePart(a.m_points, 0, ba.leftEnd, b.m_points, 0, bb.leftEnd, r, 0, false);
  InterpolatePart(a.m_points, ba.channel0, ba.channel1, b.m_points, bb.channel0, bb.channel1, r, 1, false);
  InterpolatePart(a.m_points, ba.right0, ba.n, b.m_points, bb.right0, bb.n, r, 2, true);
  Simplify();
}

// Drops an inner point that lies within 0.001 of the segment from the last kept point to the next
// one. A change of type or roughness keeps the point, so bank marks are not lost, and both end
// points stay.
void CVelTransverseLine::Simplify() {
  if (m_points.size() < 3) return;
  std::vector<VelProfilePoint> kept{m_points.front()};
  for (size_t k = 1; k + 1 < m_points.size(); ++k) {
    const VelProfilePoint& p = kept.back();
    const VelProfilePoint& q = m_points[k];
    const VelProfilePoint& n = m_points[k + 1];
    const bool same = q.type == p.type && q.roughness == p.roughness;
    if (same && PointToSegmentDistance({p.offset, p.elevation}, {n.offset, n.elevation}, {q.offset, q.elevation}) <
                    0.001)
      continue;
    kept.push_back(q);
  }
  kept.push_back(m_points.back());
  m_points.swap(kept);
}

int64_t CVelTransverseLine::LowestPointIndex(int64_t start) const {
  const int64_t n = int64_t(m_points.size());
  if (start < 0 || start >= n) return -1;
  int64_t best = start;
  // Elevations 3, 1, 1 from start 0 give index 1, because an equal elevation does not replace the
  // best.
  for (int64_t k = start + 1; k < n; ++k)
    if (m_points[k].elevation < m_points[best].elevation) best = k;
  return best;
}
