#pragma once
// Kelo::CKeloIndexMapPane: the floating overview-map pane with its map
// control, whose projections and overlays the UI manager's commands
// ("projLatLon" ... "projReference") choose. It follows the 3-D view (the
// cross marks the place under the view's centre) and a location click on
// the map moves the view there.
#include <functional>
#include <vector>

#include "draw/gl_view.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/window.h"
#include "ui/controls/kelo_pane.h"
#include "ui/keloview_export.h"
#include "ui/map/index_map_ctrl.h"

namespace Kelo {

class KELOVIEW_API CKeloIndexMapPane : public CKeloDockablePane {
 public:
  explicit CKeloIndexMapPane(CKeloModule& module);
  ~CKeloIndexMapPane() override;

  // The pane made last and still alive; null when none.
  static CKeloIndexMapPane* current();

  // The map control's window id, set before the pane is made.
  void set_map_ctrl_id(unsigned id) { m_ctrlId = id; }
  unsigned map_ctrl_id() const { return m_ctrlId; }
  virtual CKeloIndexMapCtrl& map_ctrl() { return m_ctrl; }
  const CKeloIndexMapCtrl& map_ctrl() const { return m_ctrl; }
  // The pane's commands; true when it handled the command.
  virtual bool OnCmdMsg(unsigned id, int code);
  // Check marks and enabling of those commands; true when it answered.
  using CKeloDockablePane::OnUpdateCmdUI;
  virtual bool OnUpdateCmdUI(kwin::CCmdUI& ui);
  // The idle update: the cross follows the centre of the 3-D view.
  virtual void follow_view();
  // Where the pane finds the 3-D view (the module's view window's by
  // default).
  void set_view_source(std::function<glview*()> source) { m_viewSource = std::move(source); }
  glview* view() const;
  // It floats where it was put.
  bool IsEnabledLayout() const override { return false; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  bool OnCreate() override;
  void OnSize(const kwin::SIZE& size) override;

 private:
  // The menu of the projections and the map's modes at the cursor.
  void show_menu();

  unsigned m_ctrlId = 0;
  CKeloIndexMapCtrl m_ctrl;
  std::function<glview*()> m_viewSource;
};

// One entry of the map's context menu: a command of the module (0: a
// separator), its caption and state.
struct index_map_menu_item {
  unsigned command = 0;
  CKeloString caption;
  bool checked = false;
  bool enabled = true;
  // One of a group of which one is chosen (the projections), shown as such.
  bool radio = false;
};
// The fifteen projections, a separator, then the graticule, reference and
// location commands, as the module named them.
KELOVIEW_API std::vector<index_map_menu_item> index_map_menu(const CKeloModule& module, const CKeloIndexMapCtrl& ctrl);

// The cross at the terrain under the view's centre, hidden when the centre
// shows none; true when it appeared or disappeared.
KELOVIEW_API bool index_map_follow_view(CKeloIndexMapCtrl& ctrl, glview* view);
// Moves the view's eye over the map's point, keeping its height; a point off
// the earth (or before the map was drawn) beeps. True when the view moved.
KELOVIEW_API bool index_map_move_view(const CKeloIndexMapCtrl& ctrl, glview* view, const kwin::POINT& point);

}  // namespace Kelo
