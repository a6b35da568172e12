#pragma once
// Where the UI manager gets its legend pane and overview-map pane from. The
// legend subsystem sets its pane here when it loads; until then the factory
// makes an empty stand-in. The overview map is the map tools' own pane
// unless one is set. UI thread only.
#include <functional>
#include <memory>

#include "ui/graph/multi_legend_pane.h"
#include "ui/keloview_export.h"
#include "ui/map/index_map_pane.h"

namespace Kelo {

struct KELOVIEW_API shared_pane_factory {
  std::function<std::unique_ptr<CKeloMultiLegendPane>(CKeloModule&)> legend_pane;
  std::function<std::unique_ptr<CKeloIndexMapPane>(CKeloModule&)> index_map_pane;
};

// The process-wide factory; empty members make the defaults.
KELOVIEW_API shared_pane_factory& shared_panes();
KELOVIEW_API std::unique_ptr<CKeloMultiLegendPane> make_legend_pane(CKeloModule& owner);
KELOVIEW_API std::unique_ptr<CKeloIndexMapPane> make_index_map_pane(CKeloModule& owner);

}  // namespace Kelo
