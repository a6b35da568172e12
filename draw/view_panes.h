#pragma once
// Pane identifiers the callers of the 3-D view pass.
#include "kernel/data/view3d.h"

namespace Kelo {

inline constexpr view3d_pane_id view3d_active_pane = -2;
inline constexpr view3d_pane_id view3d_wide_map_pane = 4;

}  // namespace Kelo
