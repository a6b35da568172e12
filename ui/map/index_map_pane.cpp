#include "ui/map/index_map_pane.h"

namespace Kelo {

CKeloIndexMapCtrl::~CKeloIndexMapCtrl() = default;
CKeloIndexMapPane::~CKeloIndexMapPane() = default;

}  // namespace Kelo
