#pragma once
// The application's way of asking about a graph axis range: the popup menu
// "graphAxisRange" of the menu configuration and the numeric input dialog.
#include "ui/graph/graph_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

KELOVIEW_API graph_range_prompt& ApplicationGraphRangePrompt();

}  // namespace Kelo
