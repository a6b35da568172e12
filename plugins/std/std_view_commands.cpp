// The commands that act on the view's data and panes: the reload, the 3-D
// buildings of the housing map, the moment the view shows, aligning the
// split panes on the active one, and undo and redo of the running tool.
#include <wx/utils.h>

#include "kernel/xml/controller.h"
#include "kernel/xml/handler_manager.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_view_commands.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_cmd_items.h"

namespace std_plugin {

using namespace Kelo;
using kwin::CCmdUI;

namespace {

constexpr view3d_pane_id active_pane = view3d_active_pane;

// The vector dataset's housing map; -1 when there is none.
int housing_category(const CStdModule& m) {
  const dataset_manager_ptr& datasets = m.Datasets();
  const dataset_ptr vectors = datasets ? datasets->get_vector_dataset() : dataset_ptr();
  return vectors ? vectors->find_category(u"housingMap") : -1;
}

// The time the view shows when it is not the clock's.
bool fixed_time(const glview* v, systime& time) {
  bool current = true;
  return v && v->get_global_time(time, current) && !current;
}

// What the running tool undoes and redoes; null when nothing runs.
controller* undo_target(const CStdModule& m) {
  handler_manager* h = m.mgr().handler_mgr();
  return h ? h->active_controller() : nullptr;
}

}  // namespace

namespace view_cmd {

void refresh(CStdModule& m, unsigned) {
  glview* v = m.view();
  if (!v) return;
  wxBusyCursor wait;
  v->reload();
}

void buildings(CStdModule& m, unsigned) {
  glview* v = m.view();
  const int category = housing_category(m);
  if (!v || category < 0) return;
  v->show_building(category, !v->is_building_shown(category, active_pane), active_pane);
}

void update_buildings(CStdModule& m, CCmdUI& ui) {
  glview* v = m.view();
  const int category = housing_category(m);
  const bool known = v && category >= 0;
  ui.SetCheck(known && v->is_building_shown(category, active_pane));
  ui.Enable(known && v->is_vector_category_shown(category, active_pane));
}

void update_global_time(CStdModule& m, CCmdUI& ui) {
  glview* v = m.view();
  systime time;
  bool current = true;
  const bool keeps = v && v->get_global_time(time, current);
  if (keeps)
    if (CKeloFrameWnd* f = m.frame())
      if (auto* item = dynamic_cast<CKeloDateTimeCmdItem*>(f->GetCustomCmdItem(&ui))) item->SetTime(time);
  // Enabled while the view keeps a time, also while it follows the clock:
  // otherwise no moment could ever be chosen in the field.
  ui.Enable(keeps);
}

void set_current_time(CStdModule& m, unsigned) {
  if (glview* v = m.view()) v->reset_global_time();
}

void update_set_current_time(CStdModule& m, CCmdUI& ui) {
  systime time;
  ui.Enable(fixed_time(m.view(), time));
}

void sync_view(CStdModule& m, unsigned) {
  glview* v = m.view();
  camera_parameter3d camera;
  camera.fovy.value = 60;
  if (!v || !v->get_camera(camera, active_pane)) return;
  const view3d_pane_id from = v->active_pane();
  for (int i = 0; i < 4; ++i) {
    const view3d_pane_id pane = view3d::pane_id_from_index(i);
    if (pane != from && v->is_pane_shown(pane)) v->move_camera(camera, false, 0, 0, pane, true);
  }
}

void undo(CStdModule& m, unsigned) {
  if (controller* c = undo_target(m); c && c->CanUndo()) c->OnUndo();
}

void update_undo(CStdModule& m, CCmdUI& ui) {
  const controller* c = undo_target(m);
  ui.Enable(c && c->CanUndo());
}

void redo(CStdModule& m, unsigned) {
  if (controller* c = undo_target(m); c && c->CanRedo()) c->OnRedo();
}

void update_redo(CStdModule& m, CCmdUI& ui) {
  const controller* c = undo_target(m);
  ui.Enable(c && c->CanRedo());
}

}  // namespace view_cmd

// --- The date-time field.

int CStdModule::OnGlobalTimeNotify(const systime& time, bool reset) {
  if (glview* v = view()) {
    if (reset)
      v->reset_global_time();
    else
      v->set_global_time(time);
  }
  return 0;
}

void CStdModule::OnGlobalTimeMenu() {
  const wxPoint at = wxGetMousePosition();
  ShowPopup(u"globalTime", point2i{at.x, at.y});
}

}  // namespace std_plugin
