#pragma once
// Stepping through a time series (a pair table of (time, value) rows).
#include <cstddef>

#include "calc/conditions/value_forms.h"

// A cursor on the rows of a pair table that the condition owns.
struct CVelSeriesReader {
  CVelPairTable* table = nullptr;
  size_t cursor = 0;

  explicit CVelSeriesReader(CVelPairTable& rows) : table(&rows) {}
};

// Sorts the rows by time, keeps the first row of each run of equal times and
// puts the cursor on the first row.
void RewindTimeSeries(CVelSeriesReader& reader);
