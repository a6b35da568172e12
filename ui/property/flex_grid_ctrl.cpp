#include "ui/property/flex_grid_cells.h"

namespace Kelo {

void flex_grid_request_redraw(CKeloFlexGridCtrl*) {}

}  // namespace Kelo
