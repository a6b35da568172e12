// River walls (see river_walls.h).
#include "calc/run/rivers/river_walls.h"

#include <algorithm>
#include <cmath>

std::vector<VelSRange> WallRanges(const std::vector<CVelRiverWall>& rows, int32_t bit) {
  std::vector<VelSRange> ranges;
  for (const CVelRiverWall& row : rows) {
    if (!(row.type & bit)) continue;
    // Negating the distances reverses their order, so the ends swap: a wall from 1000 to 1500
    // becomes the range -1500 to -1000.
    const VelSRange r{-row.kpEnd, -row.kpStart};
    if (!(r.start < r.end)) continue;  // also drops NaN ends
    ranges.push_back(r);
  }
  std::sort(ranges.begin(), ranges.end(), [](const VelSRange& a, const VelSRange& b) { return a.start < b.start; });
  std::vector<VelSRange> merged;
  for (const VelSRange& r : ranges) {
    // Sorting by start means only the last merged range can meet r. Ranges -1500 to -1000 and
    // -1000 to -800 become -1500 to -800; the max keeps the longer end when r lies inside.
    if (!merged.empty() && r.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, r.end);
    else
      merged.push_back(r);
  }
  return merged;
}

namespace {

// A single range must cover the whole section. This suffices because adjoining walls were merged
// beforehand.
bool Spans(const std::vector<VelSRange>& ranges, double h, double u) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const VelSRange& r) { return r.start <= h && u <= r.end; });
}

}  // namespace

std::vector<int32_t> WallSectionModes(const std::vector<double>& s, const std::vector<CVelRiverWall>& rows) {
  const size_t n = s.size();
  std::vector<int32_t> modes(n, 0);
  const std::vector<VelSRange> right = WallRanges(rows, 2);
  const std::vector<VelSRange> left = WallRanges(rows, 1);
  if (n == 0 || (right.empty() && left.empty())) return modes;
  double firstStart = 0, lastEnd = 0;
  if (!right.empty() && !left.empty()) {
    // The lists are sorted and disjoint, so the front holds a side's lowest start and the back its
    // highest end.
    firstStart = std::min(right.front().start, left.front().start);
    lastEnd = std::max(right.back().end, left.back().end);
  } else {
    const std::vector<VelSRange>& only = right.empty() ? left : right;
    firstStart = only.front().start;
    lastEnd = only.back().end;
  }
  for (size_t i = 0; i < n; ++i) {
    // The outermost sections stop at their own S, having no neighbour beyond. With S values 0, 100
    // and 200, the middle section runs from 50 to 150.
    double h = i == 0 ? s[0] : (s[i - 1] + s[i]) / 2;
    double u = (s[i] + s[std::min(i + 1, n - 1)]) / 2;
    // A first section at -1500 with the earliest wall starting at -1499.95 takes the wall's start
    // as its edge; without this the small gap would leave it unspanned.
    if (i == 0 && std::abs(firstStart - h) <= 0.1) h = firstStart;
    if (i == n - 1 && std::abs(lastEnd - u) <= 0.1) u = lastEnd;
    int32_t mode = Spans(right, h, u) ? 1 : 0;
    if (Spans(left, h, u)) mode = mode ? 3 : 2;
    modes[i] = mode;
  }
  return modes;
}

void ApplyRiverWalls(RiverOne::CRiverOneSim* river, const std::vector<CVelRiverWall>& rows, bool allowReverseOverflow) {
  if (rows.empty()) return;
  const int32_t n = FcRiver_GetTrN(river);
  // A negative section count is treated as zero, which also skips the mode loop.
  std::vector<double> s(size_t(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) s[size_t(i)] = FcRiver_IToS(river, i);
  const std::vector<int32_t> modes = WallSectionModes(s, rows);
  for (int32_t i = 0; i < n; ++i)
    if (modes[size_t(i)]) FcRiverTraverse_SetMode(FcRiver_GetTr(river, i), modes[size_t(i)]);
  if (allowReverseOverflow) FcRiver_SetEnableReverseOverflow(river, 1);
  for (const CVelRiverWall& row : rows) {
    if (row.type == 2 || row.type == 3) FcRiver_SetEnableOverflowSection(river, -row.kpEnd, -row.kpStart, 1, 0);
    if (row.type == 1 || row.type == 3) FcRiver_SetEnableOverflowSection(river, -row.kpEnd, -row.kpStart, 0, 0);
  }
}
