/*
 * Connects the overview map control to the module's commands and to the 3-D view. A command id is
 * resolved by its name to a projection index or a map mode, and both execution and check marks use
 * that resolution; a choice in the context menu goes through the same handler. The idle update
 * carries the terrain point under the view's centre to the map's cross, and a click notification
 * carries the clicked place back to the view's camera. Projection and mode state lives in the map
 * control and is read afresh when needed.
 */
#include "ui/map/index_map_pane.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <cstring>

#include "draw/gl_view.h"
#include "platform/ui/beep.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/registered_message.h"
#include "platform/ui/window_pos.h"
#include "ui/base/control_ids.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"
#include "ui/map/view_controller.h"
#include "platform/ui/control_codes.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT pane_beep_warning = 0x30;
CKeloIndexMapPane* g_current = nullptr;

// The commands the pane carries besides the fifteen projections.
enum : int { cmd_graticule = 100, cmd_location, cmd_reference, cmd_none = -1 };

// The command of an id, by the name the module gave it.
int command_of(const CKeloModule& module, unsigned id) {
  const KeloCommandInfo* info = module.mgr().FindCommandInfo(id);
  // An id that belongs to another module is refused even if its name matches, so two modules may
  // use the same command names.
  if (!info || info->module != &module || !info->name) return cmd_none;
  const std::u16string name(info->name);
  // The index of the matching name is itself the ProjectionType value: "projMercator" gives 1.
  // Callers tell projections from modes by the range 0 to 14, so the mode constants must stay
  // above it; they start at 100.
  for (int type = 0; type < projection_type_count; ++type)
    if (name == projection_command_name(type)) return type;
  if (name == u"projLatLonLine") return cmd_graticule;
  if (name == u"projLocation") return cmd_location;
  if (name == u"projReference") return cmd_reference;
  return cmd_none;
}

}  // namespace

// State is read from the control at the time of the call, so the list must be built anew for each
// showing. A command the module does not know is left out, but the separator is added regardless.
std::vector<index_map_menu_item> index_map_menu(const CKeloModule& module, const CKeloIndexMapCtrl& ctrl) {
  std::vector<index_map_menu_item> items;
  auto add = [&](const char16_t* name, bool checked, bool enabled, bool radio = false) {
    const KeloCommandInfo* info = module.mgr().FindCommandInfo(&module, name);
    if (!info) return;
    items.push_back({info->id, info->caption.IsEmpty() ? CKeloString(name) : info->caption, checked, enabled, radio});
  };
  for (int type = 0; type < projection_type_count; ++type)
    add(projection_command_name(type), ctrl.get_projection_type() == type, true, true);
  items.push_back({});  // a separator
  add(u"projLatLonLine", ctrl.is_latlon_line_visible(), true);
  add(u"projReference", ctrl.is_reference_mode(), ctrl.is_reference_enabled());
  add(u"projLocation", ctrl.is_location_mode(), true);
  return items;
}

// The cross is shown only if three steps succeed in turn: the view gives its rectangle, the centre
// of it hits terrain, and the control accepts the place. The result reports a change of
// visibility, not of position: a cross that merely moved gives false.
bool index_map_follow_view(CKeloIndexMapCtrl& ctrl, glview* view) {
  const bool before = ctrl.is_location_enabled();
  rect2i r{};
  latlon where;
  bool on = false;
  if (view && view->get_view_rect(r, view3d_active_pane)) {
    const point2i centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    on = view->screen_to_terrain(centre, where, view3d_active_pane) && ctrl.set_location(where);
  }
  ctrl.enable_location(on);
  return on != before;
}

// The two failures differ for the user: a point without a place on the map beeps, while a missing
// view or camera returns false silently.
bool index_map_move_view(const CKeloIndexMapCtrl& ctrl, glview* view, const POINT& point) {
  latlon where;
  if (!ctrl.has_surface() || !ctrl.get_location_from_point(point, where)) {
    MessageBeep(pane_beep_warning);
    return false;
  }
  camera_parameter3d camera;
  camera.fovy = {60.0};
  if (!view || !view->get_camera(camera, view3d_active_pane)) return false;
  // The eye keeps its height over the ball and moves over the place.
  camera.location = latlonalt(where, camera.location.alt);
  view->move_camera(camera, true, 0, 1000, view3d_active_pane, true);
  return true;
}

CKeloIndexMapPane::CKeloIndexMapPane(CKeloModule& module) : CKeloDockablePane(module) { g_current = this; }

CKeloIndexMapPane::~CKeloIndexMapPane() {
  // A pane made later has already taken over the pointer, and the end of an older one must not
  // clear it.
  if (g_current == this) g_current = nullptr;
}

CKeloIndexMapPane* CKeloIndexMapPane::current() { return g_current; }

bool CKeloIndexMapPane::OnCreate() {
  // The creation's result is not looked at: a pane without its map stays.
  map_ctrl().Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, RECT{}, this,
                    static_cast<unsigned>(toolkit_id_of_control(map_ctrl_id())));
  return true;
}

void CKeloIndexMapPane::OnSize(const SIZE& size) {
  // The control may have no window, since OnCreate accepts a failed creation. SWP_NOZORDER makes
  // the empty window handle, which stands for the insertion place, ignored.
  if (map_ctrl().GetSafeHwnd()) SetWindowPos(map_ctrl().GetSafeHwnd(), HWND{}, 0, 0, size.cx, size.cy, SWP_NOZORDER);
}

// The graticule and the two modes are toggles: the new state is the negation of what the control
// reports now. False means that the id is not one of the pane's commands or the code is not 0.
bool CKeloIndexMapPane::OnCmdMsg(unsigned id, int code) {
  if (code != 0) return false;
  CKeloIndexMapCtrl& ctrl = map_ctrl();
  const int command = command_of(module(), id);
  if (command >= 0 && command < projection_type_count) {
    ctrl.set_projection_type(command);
  } else if (command == cmd_graticule) {
    ctrl.show_latlon_line(!ctrl.is_latlon_line_visible());
  } else if (command == cmd_reference) {
    ctrl.set_reference_mode(!ctrl.is_reference_mode());
  } else if (command == cmd_location) {
    ctrl.set_location_mode(!ctrl.is_location_mode());
  } else {
    return false;
  }
  return true;
}

// Must recognise the same commands as OnCmdMsg. Reference is the one command that can be disabled
// here, because the Goode projection has no movable centre.
bool CKeloIndexMapPane::OnUpdateCmdUI(CCmdUI& ui) {
  const CKeloIndexMapCtrl& ctrl = map_ctrl();
  const int command = command_of(module(), ui.m_nID);
  if (command >= 0 && command < projection_type_count) {
    ui.SetCheck(ctrl.get_projection_type() == command);
  } else if (command == cmd_graticule) {
    ui.SetCheck(ctrl.is_latlon_line_visible());
  } else if (command == cmd_reference) {
    ui.Enable(ctrl.is_reference_enabled());
    ui.SetCheck(ctrl.is_reference_mode());
  } else if (command == cmd_location) {
    ui.SetCheck(ctrl.is_location_mode());
  } else {
    return false;
  }
  return true;
}

// An injected source takes precedence over the module's own view. The result may be null; both
// functions that receive it test for that.
glview* CKeloIndexMapPane::view() const {
  return m_viewSource ? m_viewSource() : module_view3d(module()).get();
}

void CKeloIndexMapPane::follow_view() {
  // While the pane is hidden the cross keeps its last place, and the terrain lookup is spared.
  if (!GetWxWindow() || !IsVisible()) return;
  index_map_follow_view(map_ctrl(), view());
}

void CKeloIndexMapPane::show_menu() {
  wxWindow* window = map_ctrl().GetWxWindow();
  if (!window) return;
  wxMenu menu;
  for (const index_map_menu_item& item : index_map_menu(module(), map_ctrl())) {
    if (item.command == 0) {
      menu.AppendSeparator();
      continue;
    }
    const wxString caption = wxString::FromUTF8(to_utf8(item.caption).c_str());
    // The toolkit draws an empty box beside every unchosen check item: one
    // projection of many is a radio item.
    wxMenuItem* added = item.radio ? menu.AppendRadioItem(toolkit_id_of_command(item.command), caption)
                                   : menu.AppendCheckItem(toolkit_id_of_command(item.command), caption);
    // A radio item is unchecked by checking another of its group.
    if (item.checked || !item.radio) added->Check(item.checked);
    added->Enable(item.enabled);
  }
  const int chosen = window->GetPopupMenuSelectionFromUser(menu);
  // This popup call returns the chosen id instead of sending a command event, so the choice is
  // dispatched here, after translation from the toolkit's id back to the command id. Dismissing
  // the menu gives wxID_NONE.
  if (chosen != wxID_NONE) OnCmdMsg(command_of_toolkit_id(chosen), 0);
}

LRESULT CKeloIndexMapPane::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // Code and sender are both checked before the cast below: only the map control's click is
    // known to carry an NMINDEXMAPCLICK, whose first member is the header that lParam points to.
    if (hdr->code == NM_CLICK && map_ctrl().GetSafeHwnd() && hdr->hwndFrom == map_ctrl().GetSafeHwnd()) {
      const auto* click = reinterpret_cast<const NMINDEXMAPCLICK*>(lParam);
      index_map_move_view(map_ctrl(), view(), click->point);
      return 0;
    }
    if (hdr->code == NM_RCLICK && map_ctrl().GetSafeHwnd() && hdr->hwndFrom == map_ctrl().GetSafeHwnd()) {
      show_menu();
      return 0;
    }
  }
  const LRESULT result = CKeloDockablePane::WindowProc(msg, wParam, lParam);
  if (msg == WM_WINDOWPOSCHANGED && lParam) {
    // Shown again: a mode left on from before ends.
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // Runs after the base class has handled the change. The reference and location modes are
    // dropped; projection and graticule stay as chosen.
    if (pos->flags & SWP_SHOWWINDOW) map_ctrl().reset_mode();
  }
  return result;
}

}  // namespace Kelo
