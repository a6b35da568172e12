#include "ui/framework/frame_window.h"

#include <wx/menu.h>

#include "platform/ui/cmd_ui.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/window_class.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_check_item.h"

namespace Kelo {

namespace {

wxDEFINE_EVENT(EVT_FRAME_MODULE_WAKE, wxThreadEvent);

// Menus and bars carry the registry's commands shifted into the toolkit's
// range of ids.
unsigned command_of(int id) { return command_of_toolkit_id(id); }

CKeloString from_wx(const wxString& s) {
  std::u16string out;
  for (wxUniChar c : s) {
    const unsigned cp = c.GetValue();
    if (cp >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return CKeloString(out.c_str(), int(out.size()));
}

}  // namespace

kelo_frame_window::kelo_frame_window(CKeloFrameWnd& owner, wxWindow* parent, long style)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(800, 600), style), m_owner(&owner) {
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    // A command may change what the menus list (favourites, recent files).
    m_menusStale = true;
    if (!m_owner || !m_owner->OnCmdMsg(command_of(e.GetId()), CKeloFrameWnd::CN_COMMAND)) e.Skip();
  });
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    if (!route_update_ui(e)) e.Skip();
  });
  Bind(wxEVT_MENU_OPEN, &kelo_frame_window::on_menu_open, this);
  Bind(wxEVT_MENU_CLOSE, &kelo_frame_window::on_menu_close, this);
  Bind(wxEVT_MENU_HIGHLIGHT, &kelo_frame_window::on_menu_highlight, this);
  Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
    if (!m_owner) return;
    std::vector<CKeloString> paths;
    for (int i = 0; i < e.GetNumberOfFiles(); ++i) paths.push_back(from_wx(e.GetFiles()[i]));
    Raise();
    m_owner->OnDropFiles(paths);
  });
  Bind(wxEVT_CLOSE_WINDOW, &kelo_frame_window::on_close, this);
  Bind(wxEVT_QUERY_END_SESSION, &kelo_frame_window::on_query_end_session, this);
  Bind(wxEVT_END_SESSION, [](wxCloseEvent& e) {
    // The session really ends: keep the layer definitions.
    if (layer_manager_ptr& layers = layer_mgr()) layers->save();
    e.Skip();
  });
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    if (m_owner) m_owner->OnIdleUpdateCmdUI();
    if (m_menusStale && m_menuDepth == 0) prepare_menus();
    e.Skip();
  });
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
    if (m_owner) m_owner->OnSysColorChange();
    e.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    if (m_owner) m_owner->OnWindowPosChanged();
    e.Skip();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    if (m_owner) m_owner->OnWindowPosChanged();
    e.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    // The focus goes on to the view.
    CKeloFrameView* view = m_owner ? m_owner->active_view() : nullptr;
    if (view && view->window()) view->window()->SetFocus();
    else e.Skip();
  });
  Bind(EVT_FRAME_MODULE_WAKE, [this](wxThreadEvent&) {
    if (m_owner) kwin::SendMessage(m_owner->GetSafeHwnd(), CKeloFrameWnd::WM_MODULE_MESSAGE, 0, 0);
  });
}

kelo_frame_window::~kelo_frame_window() {
  if (m_owner) m_owner->window_gone();
}

void kelo_frame_window::queue_wake() { wxQueueEvent(this, new wxThreadEvent(EVT_FRAME_MODULE_WAKE)); }

bool kelo_frame_window::Enable(bool enable) {
  const bool changed = wxFrame::Enable(enable);
  if (changed && m_owner) m_owner->OnEnable(enable);
  return changed;
}

// The update handlers of the frame's modules answer for the command of e.
bool kelo_frame_window::route_update_ui(wxUpdateUIEvent& e) {
  if (!m_owner) return false;
  auto* menu = dynamic_cast<wxMenu*>(e.GetEventObject());
  wxMenuItem* item = menu ? menu->FindItem(e.GetId()) : nullptr;
  if (!item || item->IsCheckable()) return ask_handlers(e);
  // The toolkit checks only check items: a plain item's check is shown here
  // (a picture item's in its picture) and kept from the toolkit.
  wxUpdateUIEvent query(e.GetId());
  query.SetEventObject(e.GetEventObject());
  if (!ask_handlers(query)) return false;
  if (query.GetSetEnabled()) e.Enable(query.GetEnabled());
  if (query.GetSetText()) e.SetText(query.GetText());
  if (query.GetSetShown()) e.Show(query.GetShown());
  if (query.GetSetChecked()) show_item_check(*item, query.GetChecked());
  return true;
}

bool kelo_frame_window::ask_handlers(wxUpdateUIEvent& e) {
  kwin::CCmdUI ui(e);
  ui.m_nID = command_of(e.GetId());
  return m_owner && m_owner->OnCmdMsg(ui.m_nID, CKeloFrameWnd::CN_UPDATE_COMMAND_UI, &ui);
}

void kelo_frame_window::on_menu_open(wxMenuEvent& e) {
  if (m_owner) {
    if (m_menuDepth++ == 0) kwin::SendMessage(m_owner->GetSafeHwnd(), kwin::WM_ENTERMENULOOP, 0, 0);
    // The modules' hooks adjust the opening menu itself.
    kwin::CMenu opening(e.GetMenu());
    if (CKeloModuleMgr* modules = m_owner->module_mgr()) modules->OnInitMenuPopup(&opening, 0, 0);
    make_checked_items_checkable(e.GetMenu());
  }
  e.Skip();
}

// The toolkit sizes a drop-down menu for the items it holds before the open
// event, in which the modules' hooks add and remove items: the first Help
// menu kept the height of the help entries the configuration leaves out,
// and the first Favourites menu after favourites were added scrolled. So the
// hooks also run over the menu bar's menus while none is open, after the
// start and after each command, and a menu opens with the items it shows.
void kelo_frame_window::prepare_menus() {
  wxMenuBar* bar = GetMenuBar();
  CKeloModuleMgr* modules = m_owner ? m_owner->module_mgr() : nullptr;
  if (!bar || !modules) return;
  m_menusStale = false;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    kwin::CMenu menu(bar->GetMenu(i));
    modules->OnInitMenuPopup(&menu, 0, 0);
    make_checked_items_checkable(bar->GetMenu(i));
  }
}

// An item whose handler sets a check (on or off) takes the place of an item
// that can show it before its menu opens.
void kelo_frame_window::make_checked_items_checkable(wxMenu* menu) {
  if (!menu) return;
  for (size_t pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
    wxMenuItem* item = menu->FindItemByPosition(pos);
    if (item->IsSeparator() || item->IsSubMenu() || item->IsCheckable()) continue;
    // Asked of the frame, not the menu, so the handler's check is seen.
    wxUpdateUIEvent query(item->GetId());
    query.SetEventObject(this);
    if (!ask_handlers(query) || !query.GetSetChecked()) continue;
    show_item_check(*make_item_checkable(*menu, pos), query.GetChecked());
  }
}

void kelo_frame_window::on_menu_close(wxMenuEvent& e) {
  if (m_owner && m_menuDepth > 0 && --m_menuDepth == 0) {
    kwin::SendMessage(m_owner->GetSafeHwnd(), kwin::WM_EXITMENULOOP, 0, 0);
    m_owner->status().SetMessageText(m_owner->GetMessageString(CKeloFrameWnd::idle_message_id));
  }
  e.Skip();
}

void kelo_frame_window::on_menu_highlight(wxMenuEvent& e) {
  // The command's prompt; leaving the items shows the idle text again.
  if (!m_owner) return e.Skip();
  const int id = e.GetMenuId();
  m_owner->status().SetMessageText(
      m_owner->GetMessageString(id == wxID_NONE || id < 0 ? CKeloFrameWnd::idle_message_id : command_of(id)));
}

void kelo_frame_window::on_close(wxCloseEvent& e) {
  if (m_owner && e.CanVeto() && !m_owner->QueryClose()) {
    e.Veto();
    return;
  }
  Destroy();
}

void kelo_frame_window::on_query_end_session(wxCloseEvent& e) {
  if (m_owner && e.CanVeto() && !m_owner->QueryClose()) {
    e.Veto();
    return;
  }
  e.Skip();
}

}  // namespace Kelo
