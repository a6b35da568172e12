#include "ui/map/index_map_pane.h"

namespace Kelo {

CKeloIndexMapPane::~CKeloIndexMapPane() = default;

}  // namespace Kelo
