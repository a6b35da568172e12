/*
 * Links a structure to the river cells around it. Locate picks two neighbouring cells and a
 * fraction, from which level, discharge and bed are interpolated, while SetRange splits a stretch
 * into cells and weights that spread an exchange discharge and bound the volume integral. The two
 * are independent, but each must succeed before the queries built on it mean anything. Values come
 * from the river's current state at the time of the call.
 */
#include "river_reach_span.h"

#include <algorithm>
#include <cmath>

#include "river_sim.h"

namespace RiverOne {

namespace {

// Per-cell value of the current set at global cell c (0 when the cell has no unit).
template <class F>
double CellValue(const CRiverOneSim& r, int c, F&& get) {
  const CellRef ref = r.Cell(c);
  return ref.unit ? static_cast<double>(get(*ref.unit, ref.j)) : 0.0;
}

}  // namespace

// Spans are held by pointer, so those already handed out stay valid when the list grows.
int CRiverOneSim::CreateReachSpan() {
  reachSpans.push_back(std::make_unique<RiverReachSpan>(this));
  return static_cast<int>(reachSpans.size()) - 1;
}

RiverReachSpan* CRiverOneSim::GetReachSpan(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= reachSpans.size()) return nullptr;
  return reachSpans[static_cast<size_t>(index)].get();
}

// Faces lie midway between cell centres, except that the river ends at its first and last centre.
// Centres at 0, 10 and 30 give faces at 0, 5, 20 and 30.
double RiverReachSpan::LowerFace(int c) const {
  const std::vector<double>& s = river->distances;
  return c <= 0 ? s[0] : (s[c - 1] + s[c]) / 2;
}

double RiverReachSpan::UpperFace(int c) const {
  const std::vector<double>& s = river->distances;
  const int n = river->CellCount();
  return c + 1 < n ? (s[c] + s[c + 1]) / 2 : s[n - 1];
}

// An inner cell c covers c - 0.5 to c + 0.5, and each end cell only half a unit. With centres 0,
// 10 and 30, x = 8 in cell 1 gives 0.5 + 3/15 = 0.7, and x = 25 in cell 2 gives 1.5 + 0.5 * 5/10 =
// 1.75.
double RiverReachSpan::Coordinate(int c, double x) const {
  const int n = river->CellCount();
  double o = c - 0.5, t = 1.0;
  if (c == 0) {
    o = 0.0;
    t = 0.5;
  } else if (c == n - 1) {
    o = n - 1.5;
    t = 0.5;
  }
  const double lo = LowerFace(c), hi = UpperFace(c);
  // A cell of zero width returns its lower coordinate instead of dividing by zero.
  return hi > lo ? o + t * (x - lo) / (hi - lo) : o;
}

bool RiverReachSpan::Locate(double x) {
  const std::vector<double>& s = river->distances;
  const int n = river->CellCount();
  if (n < 2) return false;
  const double xc = std::clamp(x, s[0], s[n - 1]);
  locatedDistance = xc;
  const int d = river->SToI(xc);
  // SToI may return a cell whose centre lies beyond the position; the pair then starts one cell
  // earlier. Between centres 0 and 10, x = 8 gives cells 0 and 1 at fraction 0.8 whichever of the
  // two it returns.
  if (xc < s[d]) {
    lowerCell = d - 1;
    upperCell = d;
  } else {
    lowerCell = d;
    upperCell = d + 1;
  }
  // At the last cell the upper cell is the ghost beyond it, at fraction 0.
  fraction = upperCell < n ? (xc - s[lowerCell]) / (s[upperCell] - s[lowerCell]) : 0.0;
  located_ = true;
  return true;
}

float RiverReachSpan::GetWaterLevel() const {
  auto level = [this](int c) {
    return CellValue(*river, c, [this](const CRiverOneSimUnit& u, int j) {
      // The alternative level is used only if requested and present in the unit; otherwise the
      // computed level serves.
      return useHqLevels && u.alt ? u.alt->level[j] : u.cur->H[j];
    });
  };
  const double lo = level(lowerCell), hi = level(upperCell);
  // A nonzero referenceLevel turns the result into a height above that level.
  return static_cast<float>(lo + fraction * (hi - lo) - referenceLevel);
}

bool RiverReachSpan::IsWet() const {
  auto wet = [this](int c) {
    // A cell without a unit yields 0 and so counts as dry.
    return CellValue(*river, c, [](const CRiverOneSimUnit& u, int j) { return u.cur->W[j]; }) == 1.0;
  };
  return wet(lowerCell) && wet(upperCell);
}

float RiverReachSpan::GetDischarge() const {
  auto q = [this](int c) {
    return CellValue(*river, c, [](const CRiverOneSimUnit& u, int j) { return u.cur->Q[j]; });
  };
  const double lo = q(lowerCell), hi = q(upperCell);
  return static_cast<float>(lo + fraction * (hi - lo));
}

float RiverReachSpan::GetBedLevel() const {
  auto bed = [this](int c) {
    return CellValue(*river, c, [](const CRiverOneSimUnit& u, int j) { return u.bed[j]; });
  };
  const double lo = bed(lowerCell), hi = bed(upperCell);
  return static_cast<float>(lo + fraction * (hi - lo));
}

bool RiverReachSpan::SetRange(double from, double to, double length) {
  // The negated test also rejects a NaN length.
  if (from >= to || !(length > 0.0)) return false;
  const std::vector<double>& s = river->distances;
  const int n = river->CellCount();
  if (n < 2) return false;
  const double start = std::max(from, s[0]);
  const double end = std::min(to, s[n - 1]);
  // Rejects a range that lies wholly outside the river, before any member is changed.
  if (start >= end) return false;
  rangeStart = start;
  rangeEnd = end;
  rangeLength = length;
  const int i0 = river->SToI(start), i1 = river->SToI(end);
  startCoordinate = Coordinate(i0, start);
  endCoordinate = Coordinate(i1, end);
  // For centres 0, 10 and 30, a range of 3 to 25 with length 22 gives weights 2/22, 15/22 and
  // 5/22, which add up to 1. If clamping shortens the range but not `length`, the sum falls below
  // 1 and only part of the discharge is exchanged.
  const double w = 1.0 / length;
  cells.clear();
  weights.clear();
  if (i0 == i1) {
    cells.push_back(i0);
    weights.push_back(static_cast<float>((end - start) * w));
    return true;
  }
  cells.push_back(i0);
  weights.push_back(static_cast<float>((UpperFace(i0) - start) * w));
  for (int k = i0 + 1; k < i1; ++k) {
    cells.push_back(k);
    weights.push_back(static_cast<float>((UpperFace(k) - LowerFace(k)) * w));
  }
  cells.push_back(i1);
  weights.push_back(static_cast<float>((end - LowerFace(i1)) * w));
  return true;
}

void RiverReachSpan::AddExchangeDischarge(float q) const {
  for (size_t k = 0; k < cells.size(); ++k) river->AddExchangeDischarge(cells[k], q * weights[k]);
}

double RiverReachSpan::AreaAt(double x) const {
  const std::vector<double>& s = river->distances;
  const int n = river->CellCount();
  auto area = [this](int c) {
    return CellValue(*river, c, [](const CRiverOneSimUnit& u, int j) { return u.cur->A[j]; });
  };
  int k = static_cast<int>(std::upper_bound(s.begin(), s.end(), x) - s.begin());
  // Keeps both k - 1 and k valid; beyond the end centres the nearest pair is extrapolated.
  k = std::clamp(k, 1, n - 1);
  const double f = s[k] - s[k - 1];
  const double a0 = area(k - 1), a1 = area(k);
  return f > 0.0 ? a0 + (a1 - a0) * (x - s[k - 1]) / f : a0;
}

float RiverReachSpan::GetVolume() const {
  if (cells.empty()) return 0.0f;
  const std::vector<double>& s = river->distances;
  const int n = river->CellCount();
  const int lo = FirstTouchedCell();
  const int hi = LastTouchedCell();
  // A range within one centre interval is a single slice: the area at its middle times its length,
  // exact for an area that varies linearly.
  if (hi <= lo + 1 || lo + 1 >= n || hi - 1 < 0)
    return static_cast<float>(AreaAt((rangeStart + rangeEnd) / 2) * (rangeEnd - rangeStart));
  // The volume is a partial slice up to the first centre, whole intervals between centres, and a
  // partial slice at the end. For 3 to 25 with centres 0, 10 and 30, the slices are 3 to 10 and 10
  // to 25, and the loop adds nothing.
  double v = AreaAt((rangeStart + s[lo + 1]) / 2) * (s[lo + 1] - rangeStart);
  for (int k = lo + 2; k <= hi - 1; ++k) {
    const double a0 = CellValue(*river, k - 1, [](const CRiverOneSimUnit& u, int j) { return u.cur->A[j]; });
    const double a1 = CellValue(*river, k, [](const CRiverOneSimUnit& u, int j) { return u.cur->A[j]; });
    v += (a0 + a1) / 2 * (s[k] - s[k - 1]);
  }
  v += AreaAt((s[hi - 1] + rangeEnd) / 2) * (rangeEnd - s[hi - 1]);
  return static_cast<float>(v);
}

}  // namespace RiverOne
