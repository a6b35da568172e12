#include "ui/graph/multi_legend_pane.h"

namespace Kelo {

CKeloLegendConnectorImpl::~CKeloLegendConnectorImpl() = default;
CKeloMultiLegendPane::~CKeloMultiLegendPane() = default;

}  // namespace Kelo
