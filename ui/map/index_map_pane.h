#pragma once
// Kelo::CKeloIndexMapPane: the floating overview-map pane with its map
// control, whose projections and overlays the UI manager's commands
// ("projLatLon" ... "projReference") choose. Here the operations the UI
// manager calls.
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/window.h"
#include "ui/controls/kelo_pane.h"
#include "ui/map/index_map_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloIndexMapPane : public CKeloDockablePane {
 public:
  ~CKeloIndexMapPane() override;

  // The map control's window id, set before the pane is made.
  void set_map_ctrl_id(unsigned id) { m_ctrlId = id; }
  unsigned map_ctrl_id() const { return m_ctrlId; }
  virtual CKeloIndexMapCtrl& map_ctrl() = 0;
  // The pane's commands; true when it handled the command.
  virtual bool OnCmdMsg(unsigned id, int code) {
    (void)id, (void)code;
    return false;
  }

 protected:
  explicit CKeloIndexMapPane(CKeloModule& module) : CKeloDockablePane(module) {}

 private:
  unsigned m_ctrlId = 0;
};

}  // namespace Kelo
