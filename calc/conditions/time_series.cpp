// Stepping through a time series (see time_series.h).
#include "calc/conditions/time_series.h"

#include <algorithm>

void RewindTimeSeries(CVelSeriesReader& reader) {
  reader.cursor = 0;
  if (!reader.table) return;
  CVelPairTable& rows = *reader.table;
  // The sort must be stable and come before the erase, so that of equal times the row first in the
  // table survives: (5,1), (0,2), (5,3) become (0,2), (5,1).
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CVelTableRow& a, const CVelTableRow& b) { return a.first < b.first; });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [](const CVelTableRow& a, const CVelTableRow& b) { return a.first == b.first; }),
             rows.end());
}
