#pragma once
// The two ways plane conditions read their series in the time loop: a rate
// looked up afresh every step, and a level handed to the engine as samples,
// each sent once.
#include <cfloat>
#include <optional>

#include "calc/conditions/time_series.h"

// The rate at t (seconds since the start, compared as a float): none before
// the first row, the last value from the last row on, else the linear
// interpolation. The cursor only moves forward.
std::optional<float> LookupRate(CVelSeriesReader& reader, double t);

// The sample the engine must get at t: the first row at or after t, unless
// it is the one sent last; none after the last row.
struct CVelSampleFeed {
  float lastSent = FLT_MAX;
  std::optional<CVelTableRow> Next(CVelSeriesReader& reader, double t);
};
