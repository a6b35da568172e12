/*
 * Turns key-value tables into the two forms the engine takes, filling in rows where a table is
 * empty or too short.
 */
#include "calc/run/rivers/series_helpers.h"

size_t MakeSeriesArrays(const CVelPairTable& rows, std::vector<float>& keys, std::vector<float>& values, bool pad) {
  keys.clear();
  values.clear();
  for (size_t k = 0; k < rows.size(); ++k) {
    // Only neighbours are compared; the first row of equal keys wins.
    if (k > 0 && rows[k].first == rows[k - 1].first) continue;
    keys.push_back(rows[k].first);
    values.push_back(rows[k].second);
  }
  if (keys.empty()) {
    keys.push_back(0);
    values.push_back(0);
  }
  if (pad && keys.size() == 1) {
    keys.push_back(keys[0] + 1);
    values.push_back(values[0]);
  }
  return keys.size();
}

void MakeSeriesPairs(const CVelPairTable& rows, CVelPairTable& out) {
  out = rows;
  if (out.empty()) out.push_back({0, 0});
  // Three rows ending in (20, 5) gain (21, 5).
  if (out.size() % 2) out.push_back({out.back().first + 1, out.back().second});
}
