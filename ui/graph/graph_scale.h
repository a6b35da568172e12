#pragma once
// Round axis ranges: a minimum, a maximum and a tick pitch on round values
// for numeric and logarithmic axes, and on whole clock steps counted from
// local midnight for time axes.
#include "kernel/foundation/systime.h"
#include "ui/graph/graph_objects.h"
#include "ui/keloview_export.h"

namespace Kelo {

// False, with {0, 1, 1}, when max is not above min or a value is not a number.
KELOVIEW_API bool normalize_scale(graph_range& out, double min, double max, int divisions, bool log);
// Values in units of ms_per_unit milliseconds after base; false (out
// unchanged) when the step cannot be chosen.
KELOVIEW_API bool normalize_scale_time(graph_range& out, const systime& base, double min, double max,
                                       double ms_per_unit, int divisions);

}  // namespace Kelo
