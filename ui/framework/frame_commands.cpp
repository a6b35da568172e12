// The main frame's command side: routing of commands and of their items'
// state requests, the status-bar prompts of commands, popup menus, and the
// menu bar and tool bars made from the menu configuration.
#include <wx/frame.h>
#include <wx/menu.h>

#include "platform/ui/cmd_ui.h"
#include "platform/ui/dock_manager.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_mgr.h"

namespace Kelo {

bool CKeloFrameWnd::OnCmdMsg(unsigned id, int code, kwin::CCmdUI* ui) {
  const bool update = code == CN_UPDATE_COMMAND_UI;
  bool handled = m_view && m_view->OnCmdMsg(id, code);
  if (!handled && m_modules) handled = update ? ui && m_modules->OnUpdateCmdUI(*ui) : m_modules->OnCmdMsg(id, code);
  // An inhibited command is disabled on menus and tool bars, whatever its
  // handlers said; other bars keep their own state.
  if (update && ui && m_modules && m_modules->IsCommandInhibited(id) && (!ui->m_pOther || ui->OtherIsToolBar())) {
    ui->Enable(false);
    return true;
  }
  return handled;
}

CKeloString CKeloFrameWnd::GetMessageString(unsigned id) const {
  if (id >= command_registry::first_command_id && m_modules) {
    if (const KeloCommandInfo* info = m_modules->FindCommandInfo(id)) {
      if (!info->guidanceText.IsEmpty()) return info->guidanceText;
      CKeloString text;
      if (info->module && info->module->GetMessageString(id, text) && !text.IsEmpty()) {
        const int eol = text.Find(u'\n');
        return eol < 0 ? text : text.Left(eol);
      }
    }
  }
  if (id == idle_message_id) return m_status.idle_text();
  return CKeloString();
}

bool CKeloFrameWnd::ShowPopupMenu(const CKeloMenu& menu, int x, int y, bool rightAlign, bool topmost) {
  (void)topmost;
  wxFrame* window = frame_window();
  if (!menu || !window) return false;
  // The toolkit runs the menu to its end; its commands come to the frame.
  return show_popup_menu(*window, menu, x, y, rightAlign);
}

bool CKeloFrameWnd::update_toolbar_image(kwin::CCmdUI* ui, unsigned imageCommand) {
  wxUpdateUIEvent* event = ui ? ui->event() : nullptr;
  return event && m_toolbarMgr->UpdateToolBarImage(*event, imageCommand);
}

CKeloCustomCmdItem* CKeloFrameWnd::GetCustomCmdItem(kwin::CCmdUI* ui) const {
  wxUpdateUIEvent* event = ui ? ui->event() : nullptr;
  return event ? m_toolbarMgr->GetCustomCmdItem(*event) : nullptr;
}

bool CKeloFrameWnd::load_menubar(const char16_t* name) {
  CKeloApp& app = KeloApp();
  const xml::CConfiguration& menus = app.menuConfig();
  // No menu bar in the configuration: nothing to make.
  if (!menus || !menus.selectNode(u"menuBar")) return true;
  wxFrame* window = frame_window();
  if (!m_modules || !window) return false;
  CKeloMenuBar* bar = load_menu_bar(*m_modules, menus, app.globalRes(), name);
  if (!bar) return false;
  wxMenuBar* previous = window->GetMenuBar();
  window->SetMenuBar(bar);
  if (previous && previous != bar) delete previous;
  m_menuBar = bar;
  return true;
}

bool CKeloFrameWnd::load_toolbars() {
  wxFrame* window = frame_window();
  kwin::dock_manager* docks = DockManager();
  if (!m_modules || !window || !docks) return false;
  CKeloApp& app = KeloApp();
  if (!m_toolbarMgr->load_toolbars(*window, *docks, *m_modules, app.menuConfig(), app.globalRes())) return false;
  // During the creation the frame lays the bars out once it knows its size.
  if (m_created) layout_bars();
  return true;
}

}  // namespace Kelo
