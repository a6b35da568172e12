/*
 * Docks pane windows in a frame's wxAuiManager and reports whether they are visible, floating or
 * active. One map, shared by all panes, ties a pane object to its window and frame; Dock fills it,
 * and Undock or the window's destroy event removes the entry. Show and state calls go to the
 * tabbed host when the pane is a tab, else through the record to the manager's wxAuiPaneInfo.
 * CDockablePane makes its own window, while CPaneDialog docks the window of a dialog that keeps
 * owning it.
 */
#include "platform/ui/dockable_pane.h"

#include <wx/aui/framemanager.h>
#include <wx/dc.h>
#include <wx/weakref.h>

#include <unordered_map>

#include "platform/ui/custom_window.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/dialog.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/tabbed_pane.h"
#include "platform/ui/window_class.h"

namespace kwin {

namespace {

// Where each pane object was docked: its window and the frame whose manager
// holds it. UI thread only.
struct pane_record {
  wxWindow* window = nullptr;
  // Becomes null by itself when the frame is destroyed, so a pane that outlives its frame finds no
  // manager instead of a dangling pointer.
  wxWeakRef<wxWindow> frame;
};

std::unordered_map<const CBasePane*, pane_record>& panes() {
  // Never deleted, so panes destroyed during static destruction can still look themselves up.
  static auto* map = new std::unordered_map<const CBasePane*, pane_record>;
  return *map;
}

// The pointer stays valid while other panes are added, but not once this pane's entry is erased.
const pane_record* record_of(const CBasePane* pane) {
  auto it = panes().find(pane);
  return it == panes().end() ? nullptr : &it->second;
}

// The pane object docked with a window, if it still lives.
CBasePane* pane_of(wxWindow* window) {
  for (auto& [pane, rec] : panes())
    if (rec.window == window) return const_cast<CBasePane*>(pane);
  return nullptr;
}

const char g_platform_instance = 0;

void register_pane_class() {
  if (IsRegisteredClass(CDockablePane::class_name)) return;
  WNDCLASSW wc;
  wc.style = CS_DBLCLKS;
  wc.hInstance = &g_platform_instance;
  wc.hCursor = LoadSystemCursor(IDC_ARROW);
  wc.lpszClassName = CDockablePane::class_name;
  AfxRegisterClass(wc);
}

// The first match wins: a style with both the right and top bits docks right, and a style of 0
// docks left.
int dock_direction(DWORD style) {
  if (style & CBRS_ALIGN_RIGHT) return wxAUI_DOCK_RIGHT;
  if (style & CBRS_ALIGN_BOTTOM) return wxAUI_DOCK_BOTTOM;
  if (style & CBRS_ALIGN_TOP) return wxAUI_DOCK_TOP;
  return wxAUI_DOCK_LEFT;
}

}  // namespace

const char16_t* const CDockablePane::class_name = u"KeloDockablePane";

// Without the active-pane flag the manager tracks no active pane, which ActivatePane and IsActive
// depend on.
dock_manager::dock_manager(wxWindow* frame)
    : wxAuiManager(frame, wxAUI_MGR_DEFAULT | wxAUI_MGR_ALLOW_ACTIVE_PANE) {}

// UnInit takes the manager's event handler off the frame, so the frame must still exist at this
// point.
dock_manager::~dock_manager() { UnInit(); }

CBasePane::~CBasePane() {
  // With the record gone first, the destroy event of the window destroyed below finds no pane and
  // does not call PostNcDestroy on an object already in its destructor.
  Undock();
  // A dialog's window belongs to the dialog object.
  if (object_of(m_hWnd) == this) {
    wxWindow* w = GetWxWindow();
    Detach();
    if (w) w->Destroy();
  }
}

CBasePane* CBasePane::FromWindow(wxWindow* window) { return window ? pane_of(window) : nullptr; }

wxWindow* CBasePane::DockFrame() const {
  const pane_record* rec = record_of(this);
  return rec && rec->frame ? rec->frame.get() : nullptr;
}

namespace {
// A tab of a tabbed pane is shown, floats and is active through its host.
CBaseTabbedPane* tab_host(const CBasePane* pane) { return CBaseTabbedPane::HostOf(pane); }
}  // namespace

wxAuiManager* CBasePane::DockManager() const {
  const pane_record* rec = record_of(this);
  if (!rec || !rec->frame) return nullptr;
  return wxAuiManager::GetManager(rec->frame.get());
}

bool CBasePane::Dock(wxWindow* window, const std::u16string& title, const RECT& rect, DWORD style,
                     DWORD controlBarStyle, bool gripper, bool toolBar) {
  if (!window) return false;
  pane_record rec;
  rec.window = window;
  rec.frame = window->GetParent();
  panes()[this] = rec;
  // This handler and the next capture the window and look the pane up when they run, so they do
  // nothing for a pane that is no longer recorded.
  window->Bind(wxEVT_IDLE, [window](wxIdleEvent& e) {
    e.Skip();
    if (CBasePane* pane = pane_of(window)) {
      const pane_record* r = record_of(pane);
      pane->OnUpdateCmdUI(r && r->frame ? object_of(handle_of(r->frame.get())) : nullptr, true);
    }
  });
  window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& e) {
    e.Skip();
    // Destroy events of child windows propagate up to this handler and must not undock the pane.
    if (e.GetEventObject() != window) return;
    CBasePane* pane = pane_of(window);
    if (!pane) return;
    // DockManager needs the record, so the manager lets go of the window before the erase.
    // PostNcDestroy comes last, as an override may delete the pane.
    if (wxAuiManager* mgr = pane->DockManager()) mgr->DetachPane(window);
    panes().erase(pane);
    pane->PostNcDestroy();
  });
  wxAuiManager* mgr = DockManager();
  // Without a manager the record alone counts as docked; ShowPane and IsVisible then act on the
  // window itself.
  if (!mgr) return true;
  // A window its owner docked already keeps its place (the manager would
  // hold it twice).
  if (mgr->GetPane(window).IsOk()) return true;
  wxAuiPaneInfo info;
  wxString caption;
  for (char16_t c : title) caption += wxUniChar(static_cast<unsigned>(c));
  // The handle value keeps the name distinct within the manager, as in pane12 for a handle of 12.
  info.Name(wxString::Format("pane%u", handle_of(window).value)).Caption(caption);
  if (toolBar) {
    info.ToolbarPane().Top();
  } else {
    info.Direction(dock_direction(style)).Gripper(gripper).CloseButton((controlBarStyle & AFX_CBRS_CLOSE) != 0);
    info.Floatable((controlBarStyle & AFX_CBRS_FLOAT) != 0).Resizable((controlBarStyle & AFX_CBRS_RESIZE) != 0);
    if (rect.width() > 0 && rect.height() > 0) info.BestSize(rect.width(), rect.height());
    info.MinSize(40, 40);
  }
  info.Show(window->IsShown());
  mgr->AddPane(window, info);
  mgr->Update();
  return true;
}

bool CBasePane::AddToDock(wxWindow* window, const std::u16string& title, bool toolBar) {
  Attach(window);
  return Dock(window, title, RECT{}, 0, AFX_DEFAULT_DOCKING_PANE_STYLE, false, toolBar);
}

void CBasePane::Undock() {
  if (CBaseTabbedPane* host = tab_host(this)) host->RemoveTab(static_cast<CDockablePane*>(this), false);
  const pane_record* rec = record_of(this);
  if (!rec) return;
  wxWindow* w = rec->window;
  if (wxAuiManager* mgr = DockManager()) {
    mgr->DetachPane(w);
    // A frame being deleted must not be laid out again.
    if (!rec->frame->IsBeingDeleted()) mgr->Update();
  }
  panes().erase(this);
}

void CBasePane::ShowPane(bool show, bool delay, bool activate) {
  if (CBaseTabbedPane* host = tab_host(this)) {
    host->ShowTab(static_cast<CDockablePane*>(this), show, activate);
    return;
  }
  const pane_record* rec = record_of(this);
  wxWindow* w = rec ? rec->window : GetWxWindow();
  if (!w) return;
  wxAuiManager* mgr = DockManager();
  wxAuiPaneInfo* info = mgr ? &mgr->GetPane(w) : nullptr;
  // For a window it does not manage, GetPane returns an invalid entry and not null, hence IsOk;
  // such a window is shown or hidden directly.
  if (!info || !info->IsOk()) {
    w->Show(show);
    return;
  }
  info->Show(show);
  if (!delay) mgr->Update();
  if (show && activate)
    if (auto* dm = dynamic_cast<dock_manager*>(mgr)) dm->ActivatePane(w);
}

bool CBasePane::IsVisible() const {
  if (CBaseTabbedPane* host = tab_host(this)) return host->IsTabShown(static_cast<const CDockablePane*>(this));
  const pane_record* rec = record_of(this);
  wxWindow* w = rec ? rec->window : GetWxWindow();
  if (!w) return false;
  wxAuiManager* mgr = DockManager();
  if (mgr) {
    const wxAuiPaneInfo& info = mgr->GetPane(w);
    // The manager's flag takes precedence over the window's state, so a pane shown with delay
    // counts as visible before the next Update puts it on screen.
    if (info.IsOk()) return info.IsShown();
  }
  return w->IsShown();
}

bool CBasePane::IsFloating() const {
  if (CBaseTabbedPane* host = tab_host(this)) return host->IsFloating();
  const pane_record* rec = record_of(this);
  wxAuiManager* mgr = DockManager();
  if (!rec || !mgr) return false;
  const wxAuiPaneInfo& info = mgr->GetPane(rec->window);
  return info.IsOk() && info.IsFloating();
}

bool CBasePane::IsActive() const {
  if (CBaseTabbedPane* host = tab_host(this)) return host->IsActive() && host->GetActivePane() == this;
  const pane_record* rec = record_of(this);
  wxAuiManager* mgr = DockManager();
  if (!rec || !mgr) return false;
  const wxAuiPaneInfo& info = mgr->GetPane(rec->window);
  return info.IsOk() && info.HasFlag(wxAuiPaneInfo::optionActive);
}

wxWindow* CBasePane::GetParentMiniFrame() const {
  if (CBaseTabbedPane* host = tab_host(this)) return host->GetParentMiniFrame();
  const pane_record* rec = record_of(this);
  wxAuiManager* mgr = DockManager();
  if (!rec || !mgr) return nullptr;
  const wxAuiPaneInfo& info = mgr->GetPane(rec->window);
  return info.IsOk() && info.IsFloating() ? info.frame : nullptr;
}

// Moves the pane to the rectangle's screen position; a rectangle without width or height leaves
// the floating size as it was.
bool CBasePane::FloatPane(const RECT& r) {
  const pane_record* rec = record_of(this);
  wxAuiManager* mgr = DockManager();
  if (!rec || !mgr) return false;
  wxAuiPaneInfo& info = mgr->GetPane(rec->window);
  if (!info.IsOk()) return false;
  info.Float().FloatingPosition(r.left, r.top);
  if (r.width() > 0 && r.height() > 0) info.FloatingSize(r.width(), r.height());
  mgr->Update();
  return true;
}

bool CBasePane::DockPane() {
  const pane_record* rec = record_of(this);
  wxAuiManager* mgr = DockManager();
  if (!rec || !mgr) return false;
  wxAuiPaneInfo& info = mgr->GetPane(rec->window);
  if (!info.IsOk()) return false;
  // Only the floating flag is cleared, so the pane returns to the side and place still stored in
  // info.
  info.Dock();
  mgr->Update();
  return true;
}

bool CDockablePane::Create(const std::u16string& title, CWnd* parent, const RECT& rect, bool hasGripper, UINT id,
                           DWORD style, DWORD, DWORD controlBarStyle) {
  if (!parent || !parent->GetWxWindow()) return false;
  register_pane_class();
  // WS_CAPTION is removed because the manager draws the caption, from the title given to Dock.
  const HWND h = CreateCustomWindow(this, class_name, style & ~WS_CAPTION, 0, rect, parent->GetSafeHwnd(),
                                    static_cast<int>(id));
  if (!h) return false;
  wxWindow* w = window_of(h);
  SetWindowText(title);
  // Turns the toolkit's show events, including those the manager causes, into WM_SHOWWINDOW with 1
  // or 0.
  w->Bind(wxEVT_SHOW, [h](wxShowEvent& e) {
    e.Skip();
    kwin::SendMessage(h, WM_SHOWWINDOW, e.IsShown() ? 1 : 0, 0);
  });
  return Dock(w, title, rect, style, controlBarStyle, hasGripper, false);
}

LRESULT CDockablePane::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETICON: {
      // The sender gets the previous icon back. wParam is not looked at, so large and small icons
      // share one slot.
      const HICON previous = m_icon;
      m_icon = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_PAINT:
      if (wxDC* dc = paint_dc(m_hWnd)) {
        const COLORREF c = GetSysColor(COLOR_BTNFACE);
        dc->SetBackground(wxBrush(wxColour(GetRValue(c), GetGValue(c), GetBValue(c))));
        dc->Clear();
      }
      return 0;
    default: return DefWindowProc(m_hWnd, msg, wParam, lParam);
  }
}

bool CPaneDialog::Create(const std::u16string& title, CWnd* parent, bool hasGripper, CDialog& dialog,
                         const std::uint8_t* templateData, std::size_t templateSize, DWORD style, UINT id,
                         DWORD, DWORD controlBarStyle) {
  if (!parent || !parent->GetWxWindow()) return false;
  if (!dialog.CreateIndirect(templateData, templateSize, parent->GetWxWindow())) return false;
  wxWindow* w = dialog.GetWxWindow();
  // The manager docks child windows, so a template that yields a top-level window is refused and
  // its window destroyed again.
  if (!w || w->IsTopLevel()) {
    dialog.DestroyWindow();
    return false;
  }
  w->SetId(static_cast<int>(id));
  // Set before Dock, which copies the window's visibility into the pane.
  w->Show((style & WS_VISIBLE) != 0);
  // The dialog stays the owner of the window, so the CBasePane destructor undocks it but leaves
  // its destruction to the dialog.
  UseHandle(dialog.GetSafeHwnd());
  dialog.SetWindowText(title);
  const RECT size = dialog.GetClientRect();
  return Dock(w, title, size, style, controlBarStyle, hasGripper, false);
}

}  // namespace kwin
