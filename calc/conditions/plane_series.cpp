// Rate lookup and sample feed of plane conditions (see plane_series.h).
#include "calc/conditions/plane_series.h"

std::optional<float> LookupRate(CVelSeriesReader& reader, double seconds) {
  const CVelPairTable& rows = *reader.table;
  const float t = float(seconds);
  while (reader.cursor < rows.size() && t >= rows[reader.cursor].first) ++reader.cursor;
  // Also covers an empty table, so back() below always has a row.
  if (reader.cursor == 0) return std::nullopt;
  if (reader.cursor == rows.size()) return rows.back().second;
  const CVelTableRow& a = rows[reader.cursor - 1];
  const CVelTableRow& b = rows[reader.cursor];
  // Here a.first <= t < b.first, so the divisor is never 0, even when rows share a time. Rows (0,
  // 10) and (60, 40) give 17.5 at t = 15.
  return b.second + (a.second - b.second) * (t - b.first) / (a.first - b.first);
}

std::optional<CVelTableRow> CVelSampleFeed::Next(CVelSeriesReader& reader, double seconds) {
  const CVelPairTable& rows = *reader.table;
  const float t = float(seconds);
  while (reader.cursor < rows.size() && t > rows[reader.cursor].first) ++reader.cursor;
  if (reader.cursor == rows.size()) return std::nullopt;
  const CVelTableRow& row = rows[reader.cursor];
  // Rows are told apart by time alone, so a second row with the time just sent is not sent.
  if (row.first == lastSent) return std::nullopt;
  lastSent = row.first;
  return row;
}
