/*
 * Groups docked panes in one window that shows a single page above a strip of tabs. The state is
 * m_tabs, hidden tabs included, and m_selected, an index into it or -1. Code that changes them
 * then calls rebuild_strip, which refills the strip, copies the active title to the caption and
 * ends in arrange to place the windows; removing the last tab dissolves the pane instead. A
 * process-wide map tells which tabbed pane holds a pane, and a list of living objects serves
 * callbacks that run later. An object with a window ends through that window's destruction and
 * PostNcDestroy.
 */
#include "platform/ui/tabbed_pane.h"

#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/ui/dock_manager.h"
#include "platform/ui/tab_ctrl.h"
#include "platform/ui/window_class.h"

namespace kwin {

namespace {

// UI thread only; kept for the life of the process (no exit-time teardown).
std::unordered_map<const CBasePane*, CBaseTabbedPane*>& hosts() {
  static auto* map = new std::unordered_map<const CBasePane*, CBaseTabbedPane*>;
  return *map;
}

std::vector<CBaseTabbedPane*>& live() {
  static auto* list = new std::vector<CBaseTabbedPane*>;
  return *list;
}

// Compares addresses only and does not dereference the pointer, so it may be asked about an object
// already deleted.
bool is_live(const CBaseTabbedPane* pane) { return std::find(live().begin(), live().end(), pane) != live().end(); }

// Tab windows whose destruction we already watch.
std::unordered_set<wxWindow*>& watched() {
  static auto* set = new std::unordered_set<wxWindow*>;
  return *set;
}

// Text height plus 12 pixels: a 16 pixel font gives 28. Without a strip it is 0 and the page takes
// the whole client area.
int strip_height(wxWindow* strip) { return strip ? strip->GetCharHeight() + 12 : 0; }

}  // namespace

// Tabs still held lose their map entries here, so HostOf cannot return a deleted object.
CBaseTabbedPane::~CBaseTabbedPane() {
  for (const tab& t : m_tabs) hosts().erase(t.pane);
  std::erase(live(), this);
}

CBaseTabbedPane* CBaseTabbedPane::HostOf(const CBasePane* pane) {
  auto it = hosts().find(pane);
  return it == hosts().end() ? nullptr : it->second;
}

// Only builds the empty host; the given pane is not added here and stays docked until AddTab takes
// it.
CBaseTabbedPane* CBaseTabbedPane::CreateInPlaceOf(CDockablePane& pane) {
  wxWindow* w = pane.GetWxWindow();
  wxWindow* frame = pane.DockFrame();
  wxAuiManager* mgr = pane.DockManager();
  if (!w || !frame || !mgr) return nullptr;
  const wxAuiPaneInfo& placeInfo = mgr->GetPane(w);
  if (!placeInfo.IsOk()) return nullptr;
  // Copied because the reference points into the manager's own pane list, which may change when
  // the new pane is docked.
  const wxAuiPaneInfo place = placeInfo;
  auto* tp = new CBaseTabbedPane;
  const wxSize size = w->GetSize();
  const RECT rect{0, 0, std::max(size.x, 1), std::max(size.y, 1)};
  const HWND h =
      CreateCustomWindow(tp, class_name, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, rect, handle_of(frame), 0);
  // Without a window PostNcDestroy will not run, so the object is deleted directly.
  if (!h) {
    delete tp;
    return nullptr;
  }
  live().push_back(tp);
  wxWindow* tw = window_of(h);
  tw->SetSize(size);
  if (wxWindow* strip = CreateTabControl(tw, 1, RECT{0, 0, size.x, 20}, WS_CHILD | WS_VISIBLE))
    tp->m_strip.UseHandle(handle_of(strip));
  const std::u16string title = pane.GetWindowText();
  tp->SetWindowText(title);
  tp->Dock(tw, title, rect, CBRS_ALIGN_LEFT, AFX_DEFAULT_DOCKING_PANE_STYLE, place.HasGripper(), false);
  // Dock was given the left side as a start; the saved place now overrides it. GetPane returns an
  // entry that is not OK for an unknown window, hence the test.
  wxAuiPaneInfo& info = mgr->GetPane(tw);
  if (info.IsOk()) {
    info.Direction(place.dock_direction)
        .Layer(place.dock_layer)
        .Row(place.dock_row)
        .Position(place.dock_pos)
        .BestSize(place.best_size)
        .CloseButton(place.HasCloseButton())
        .Floatable(place.IsFloatable())
        .Resizable(place.IsResizable())
        .Show(place.IsShown());
    if (place.IsFloating()) info.Float().FloatingPosition(place.floating_pos).FloatingSize(place.floating_size);
  }
  tp->arrange();
  return tp;
}

CDockablePane* CBaseTabbedPane::GetTab(int index) const {
  return index >= 0 && index < GetTabCount() ? m_tabs[static_cast<std::size_t>(index)].pane : nullptr;
}

CDockablePane* CBaseTabbedPane::GetActivePane() const { return GetTab(m_selected); }

bool CBaseTabbedPane::IsTabShown(const CDockablePane* pane) const {
  const int i = index_of(pane);
  return i >= 0 && m_tabs[static_cast<std::size_t>(i)].shown;
}

int CBaseTabbedPane::index_of(const CDockablePane* pane) const {
  for (std::size_t i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i].pane == pane) return static_cast<int>(i);
  return -1;
}

// Tabbed panes do not nest. A pane already here only has its shown state and selection updated,
// and one held by another tabbed pane leaves that one first, which may dissolve it.
bool CBaseTabbedPane::AddTab(CDockablePane* pane, bool show, bool setActive) {
  wxWindow* own = GetWxWindow();
  if (!pane || pane == this || !own || dynamic_cast<CBaseTabbedPane*>(pane)) return false;
  if (index_of(pane) >= 0) return ShowTab(pane, show, setActive);
  wxWindow* w = pane->GetWxWindow();
  if (!w) return false;
  if (CBaseTabbedPane* other = HostOf(pane)) other->RemoveTab(pane, false);
  tab t;
  t.pane = pane;
  t.window = w;
  t.shown = show;
  if (wxAuiManager* mgr = DockManager()) {
    const wxAuiPaneInfo& info = mgr->GetPane(w);
    if (info.IsOk()) {
      // The placement must be copied before DetachPane removes the entry it comes from; RemoveTab
      // uses it to dock the pane again.
      t.placement = info;
      mgr->DetachPane(w);
    }
  }
  w->Reparent(own);
  m_tabs.push_back(t);
  hosts()[pane] = this;
  // One handler per window, however often it moves between tabbed panes. It therefore looks for
  // the current holder when the window dies instead of capturing this one. Destroy events also
  // travel up from child windows, so other senders are ignored.
  if (watched().insert(w).second) {
    w->Bind(wxEVT_DESTROY, [w](wxWindowDestroyEvent& e) {
      e.Skip();
      if (e.GetEventObject() != w) return;
      watched().erase(w);
      for (CBaseTabbedPane* tp : live())
        for (const tab& t : tp->m_tabs)
          if (t.window == w) {
            tp->forget(t.pane);
            return;
          }
    });
  }
  // The new tab is last, so its index is the count minus one. It is also selected without
  // setActive when nothing shown is selected; the test for -1 must come before the indexing.
  if (show && (setActive || m_selected < 0 || !m_tabs[static_cast<std::size_t>(m_selected)].shown))
    m_selected = GetTabCount() - 1;
  rebuild_strip();
  if (show && !IsVisible()) CBasePane::ShowPane(true, true, false);
  if (wxAuiManager* mgr = DockManager()) mgr->Update();
  return true;
}

bool CBaseTabbedPane::RemoveTab(CDockablePane* pane, bool redock) {
  const int i = index_of(pane);
  if (i < 0) return false;
  const tab t = m_tabs[static_cast<std::size_t>(i)];
  m_tabs.erase(m_tabs.begin() + i);
  hosts().erase(pane);
  // Keeps m_selected on the same tab after the erase: with tabs 0, 1, 2 and 2 selected, removing 0
  // makes it 1. If the selected tab itself went, the first shown one takes over.
  if (m_selected == i)
    m_selected = -1;
  else if (m_selected > i)
    --m_selected;
  if (m_selected < 0)
    for (std::size_t k = 0; k < m_tabs.size(); ++k)
      if (m_tabs[k].shown) {
        m_selected = static_cast<int>(k);
        break;
      }
  wxWindow* frame = DockFrame();
  wxAuiManager* mgr = DockManager();
  if (t.window && frame && !frame->IsBeingDeleted()) {
    t.window->Reparent(frame);
    // Without redock the window waits hidden under the frame, as when AddTab moves it to another
    // tabbed pane.
    t.window->Show(redock && t.shown);
    if (redock && mgr) {
      wxAuiPaneInfo info = t.placement;
      // No placement was saved if the manager did not know the window when it became a tab; it
      // then docks at the left under a name made from its address.
      if (!info.IsOk()) info.Name(wxString::Format("tab%p", static_cast<void*>(t.window))).Left();
      info.window = t.window;
      // The saved entry may still name the floating frame the pane had then; it must not be
      // reused.
      info.frame = nullptr;
      info.Show(t.shown);
      mgr->AddPane(t.window, info);
    }
  }
  // No member may be touched after dissolve, since it can delete this object.
  if (m_tabs.empty()) {
    dissolve();
    return true;
  }
  rebuild_strip();
  if (mgr) mgr->Update();
  return true;
}

// A hidden tab keeps its place in m_tabs and only leaves the strip. Hiding the selected tab
// selects the first shown one, not its neighbour: with 0, 1, 2 shown, hiding 2 selects 0.
bool CBaseTabbedPane::ShowTab(CDockablePane* pane, bool show, bool activate) {
  const int i = index_of(pane);
  if (i < 0) return false;
  m_tabs[static_cast<std::size_t>(i)].shown = show;
  if (show && (activate || m_selected < 0 || !m_tabs[static_cast<std::size_t>(m_selected)].shown)) m_selected = i;
  if (!show && m_selected == i) {
    m_selected = -1;
    for (std::size_t k = 0; k < m_tabs.size(); ++k)
      if (m_tabs[k].shown) {
        m_selected = static_cast<int>(k);
        break;
      }
  }
  rebuild_strip();
  const bool any = m_selected >= 0;
  if (any != IsVisible()) CBasePane::ShowPane(any, true, false);
  if (wxAuiManager* mgr = DockManager()) {
    mgr->Update();
    // The tabbed pane's window is activated because the manager knows that one, not the tab's own
    // window.
    if (show && activate)
      if (auto* dm = dynamic_cast<dock_manager*>(mgr)) dm->ActivatePane(GetWxWindow());
  }
  return true;
}

bool CBaseTabbedPane::SelectTab(CDockablePane* pane) {
  const int i = index_of(pane);
  if (i < 0 || !m_tabs[static_cast<std::size_t>(i)].shown) return false;
  select(i);
  return true;
}

void CBaseTabbedPane::select(int index) {
  m_selected = index;
  rebuild_strip();
}

// Hidden tabs are skipped, so strip positions differ from m_tabs indices, and each item carries
// its index as its parameter. With tab 1 of 0, 1, 2 hidden, strip item 1 carries 2. It reads the
// title of each shown pane, so a dying pane must be out of m_tabs before the call.
void CBaseTabbedPane::rebuild_strip() {
  CTabCtrl* strip = &m_strip;
  if (strip->GetWxWindow()) {
    while (strip->GetItemCount() > 0) strip->DeleteItem(0);
    int cur = -1;
    for (std::size_t k = 0; k < m_tabs.size(); ++k) {
      if (!m_tabs[k].shown) continue;
      const int at = strip->InsertItem(strip->GetItemCount(), m_tabs[k].pane->GetWindowText(),
                                       static_cast<LPARAM>(k));
      if (static_cast<int>(k) == m_selected) cur = at;
    }
    strip->SetCurSel(cur);
    strip->GetWxWindow()->Refresh();
  }
  if (wxAuiManager* mgr = DockManager())
    if (CDockablePane* active = GetActivePane()) {
      wxAuiPaneInfo& info = mgr->GetPane(GetWxWindow());
      wxString caption;
      for (char16_t c : active->GetWindowText()) caption += wxUniChar(static_cast<unsigned>(c));
      if (info.IsOk() && info.caption != caption) info.Caption(caption);
    }
  arrange();
}

// With a client area of 300 by 200 and a strip of 28, the page gets 300 by 172 and the strip
// starts at y 172. The page is sized before it is shown, and heights are kept from going negative.
void CBaseTabbedPane::arrange() {
  wxWindow* own = GetWxWindow();
  if (!own) return;
  const wxSize size = own->GetClientSize();
  wxWindow* strip = m_strip.GetWxWindow();
  const int sh = strip_height(strip);
  if (strip) strip->SetSize(0, std::max(size.y - sh, 0), size.x, sh);
  for (std::size_t k = 0; k < m_tabs.size(); ++k) {
    wxWindow* w = m_tabs[k].window;
    if (!w) continue;
    const bool on = static_cast<int>(k) == m_selected && m_tabs[k].shown;
    if (on) w->SetSize(0, 0, size.x, std::max(size.y - sh, 0));
    if (w->IsShown() != on) w->Show(on);
  }
}

// The counterpart of RemoveTab for a window being destroyed: the list and selection are mended the
// same way, but the window is neither reparented nor docked.
void CBaseTabbedPane::forget(const CDockablePane* pane) {
  const int i = index_of(pane);
  if (i < 0) return;
  m_tabs.erase(m_tabs.begin() + i);
  hosts().erase(pane);
  if (m_selected == i)
    m_selected = -1;
  else if (m_selected > i)
    --m_selected;
  if (m_selected < 0)
    for (std::size_t k = 0; k < m_tabs.size(); ++k)
      if (m_tabs[k].shown) {
        m_selected = static_cast<int>(k);
        break;
      }
  // The dying window is our child: the tabbed pane may only go later.
  if (m_tabs.empty() || m_selected < 0) {
    CBaseTabbedPane* self = this;
    // By the time this runs the object may be gone or have gained a tab, so both are checked
    // again.
    wxTheApp->CallAfter([self] {
      if (!is_live(self)) return;
      if (self->m_tabs.empty())
        self->dissolve();
      else if (self->m_selected < 0)
        self->CBasePane::ShowPane(false, false, false);
    });
  }
  rebuild_strip();
}

// Callers must treat the object as gone afterwards. Without a window it is deleted at once;
// otherwise the manager lets go of the window before it is destroyed.
void CBaseTabbedPane::dissolve() {
  wxWindow* own = GetWxWindow();
  if (!own) {
    Undock();
    delete this;
    return;
  }
  if (wxAuiManager* mgr = DockManager()) {
    mgr->DetachPane(own);
    mgr->Update();
  }
  // The window's end reaches PostNcDestroy, which deletes the object.
  own->Destroy();
}

LRESULT CBaseTabbedPane::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: arrange(); return 0;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      CTabCtrl* strip = &m_strip;
      if (hdr && hdr->code == TCN_SELCHANGE && hdr->hwndFrom == strip->GetSafeHwnd()) {
        TCITEM item;
        // The item's parameter, not its strip position, is the index into m_tabs.
        if (strip->GetItem(strip->GetCurSel(), item)) select(static_cast<int>(item.lParam));
        if (auto* dm = dynamic_cast<dock_manager*>(DockManager())) dm->ActivatePane(GetWxWindow());
      }
      return 0;
    }
    default: return CDockablePane::WindowProc(msg, wParam, lParam);
  }
}

void CBaseTabbedPane::PostNcDestroy() {
  Detach();
  // The strip's window is a child and goes with this one, so its handle is dropped before the
  // object is deleted.
  m_strip.UseHandle(HWND{});
  delete this;
}

}  // namespace kwin
