/*
 * Keeps one list of docking panes and one of output panes, and places both around the frame.
 * LayoutSides rebuilds the sides in turn: LayoutSide undocks the panes that count there and picks
 * an anchor for each group, then layout_group docks the anchors and tabs other panes onto them.
 * LayoutPane and RegisterOutputPane instead fit a single pane in among those already docked. User
 * closes arrive through the handler from BindCloseEvents, which lets output panes refuse. The
 * loops that move panes or run callbacks walk a copy of the list and recheck membership, since the
 * called code may unregister panes.
 */
#include "ui/framework/pane_layout.h"

#include <wx/aui/framemanager.h>

#include <algorithm>
#include <new>

#include "platform/ui/dockable_pane.h"
#include "platform/ui/tabbed_pane.h"
#include "platform/ui/window.h"

namespace Kelo {

namespace {

// The second group goes to the right of the first in the row (side 2) and below it in the columns
// (sides 0 and 1).
kwin::DWORD neighbour_alignment(int side) { return side == 2 ? kwin::CBRS_ALIGN_RIGHT : kwin::CBRS_ALIGN_BOTTOM; }

kwin::CDockablePane* container_of(IKeloPane* pane) {
  kwin::CDockablePane* dp = pane ? pane->GetPane() : nullptr;
  return dp ? dp->GetContainer() : nullptr;
}

// Compares addresses without looking into the item, so the loops below can ask about a pane that
// may already be gone.
template <class T>
bool listed(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

CKeloPaneLayout::CKeloPaneLayout(kwin::CWnd& frame) : m_frame(frame) {}

CKeloPaneLayout::~CKeloPaneLayout() = default;

void CKeloPaneLayout::RegisterPane(IKeloPane* pane) {
  if (pane && !listed(m_panes, pane)) m_panes.push_back(pane);
}

// Call it while the pane is still whole: the cast below goes by the object's dynamic type, and
// once a derived destructor has finished it no longer finds an interface that the derived class
// added.
void CKeloPaneLayout::UnregisterPane(IKeloPane* pane) {
  if (!pane) return;
  std::erase(m_panes, pane);
  if (auto* output = dynamic_cast<IKeloOutputPane*>(pane)) UnregisterOutputPane(output);
}

int CKeloPaneLayout::GetInitialPaneSize(int side) const { return side >= 0 && side <= 2 ? m_initialSize[side] : 0; }

void CKeloPaneLayout::SetInitialPaneSize(int side, int size) {
  if (side >= 0 && side <= 2) m_initialSize[side] = size;
}

// The group bit is masked off, so panes of both groups count. Visibility is asked of the
// container, which may be showing another tab than this pane.
bool CKeloPaneLayout::counts(IKeloPane* pane, int side) const {
  if (!pane || (pane->LayoutInfo() & PANE_LAYOUT_SIDE_MASK) != side) return false;
  kwin::CDockablePane* container = container_of(pane);
  return container && container->IsVisible() && pane->IsEnabledLayout();
}

// The configured size replaces one dimension and the window's present size supplies the other.
// With size 240 and a window of 300 x 500, sides 0 and 1 give 240 x 500 and side 2 gives 300 x
// 240. An empty rectangle means no preference, which callers turn into a null pointer for
// DockToFrame.
kwin::RECT CKeloPaneLayout::initial_rect(IKeloPane* pane) const {
  const int side = pane->LayoutInfo() & PANE_LAYOUT_SIDE_MASK;
  const int size = GetInitialPaneSize(side);
  kwin::CDockablePane* dp = pane->GetPane();
  if (size <= 0 || !dp) return kwin::RECT{};
  const kwin::RECT r = dp->GetWindowRect();
  return side == 2 ? kwin::RECT{0, 0, r.width(), size} : kwin::RECT{0, 0, size, r.height()};
}

void CKeloPaneLayout::LayoutSides() {
  for (int side = 0; side <= 2; ++side) LayoutSide(side);
}

void CKeloPaneLayout::LayoutSide(int side) {
  IKeloPane* first = nullptr;
  IKeloPane* second = nullptr;
  const std::vector<IKeloPane*> panes = m_panes;
  for (IKeloPane* pane : panes) {
    // Membership comes first: counts() calls into the pane, which an earlier UndockPane may have
    // caused to unregister.
    if (!listed(m_panes, pane) || !counts(pane, side)) continue;
    kwin::CDockablePane* dp = pane->GetPane();
    if (!dp || dp->IsAutoHideMode()) continue;
    dp->UndockPane(true);
    // A reference to the group's slot, so the first pane found in registration order becomes the
    // anchor and later ones leave it alone.
    IKeloPane*& anchor = (pane->LayoutInfo() & PANE_LAYOUT_SECOND_GROUP) ? second : first;
    if (!anchor) anchor = pane;
  }
  layout_group(first, side, nullptr);
  // The first group must be docked by now, as the second docks against its container. Without a
  // first group the neighbour is null and the second goes to the frame itself.
  layout_group(second, side | PANE_LAYOUT_SECOND_GROUP, first);
  // wxAUI moves the windows when Update runs, so one call after both groups applies the side in
  // one go.
  if (wxWindow* w = m_frame.GetWxWindow())
    if (wxAuiManager* mgr = wxAuiManager::GetManager(w)) mgr->Update();
}

// The value is compared with the whole LayoutInfo, side and group bit together, so a call places
// one group. A pane that may not be tabbed and is not the anchor is left where it is.
void CKeloPaneLayout::layout_group(IKeloPane* anchor, int value, IKeloPane* neighbour) {
  if (!anchor || !anchor->GetPane()) return;
  const int side = value & PANE_LAYOUT_SIDE_MASK;
  const std::vector<IKeloPane*> panes = m_panes;
  for (IKeloPane* pane : panes) {
    if (!listed(m_panes, pane) || pane->LayoutInfo() != value || !pane->IsEnabledLayout()) continue;
    kwin::CDockablePane* dp = pane->GetPane();
    if (!dp || !dp->IsVisible()) continue;
    if (pane == anchor) {
      kwin::CDockablePane* to = neighbour ? container_of(neighbour) : nullptr;
      if (to) {
        dp->DockToWindow(to, neighbour_alignment(side));
      } else {
        const kwin::RECT r = initial_rect(pane);
        dp->DockToFrame(r.width() > 0 ? &r : nullptr);
      }
    } else if (pane->IsEnabledAttachToTabWnd()) {
      if (kwin::CDockablePane* to = container_of(anchor)) dp->AttachToTabWnd(to, kwin::DM_SHOW, false);
    }
  }
}

// Tries three places in order: a tab of a pane in the same group, next to the first group if this
// pane belongs to the second, and last the frame edge with the initial size. The scan just asks
// questions of the panes, so it can walk the list itself.
void CKeloPaneLayout::LayoutPane(IKeloPane* pane) {
  kwin::CDockablePane* dp = pane ? pane->GetPane() : nullptr;
  if (!dp) return;
  const int side = pane->LayoutInfo() & PANE_LAYOUT_SIDE_MASK;
  const int group = pane->LayoutInfo() & PANE_LAYOUT_SECOND_GROUP;
  IKeloPane* mate = nullptr;
  IKeloPane* firstGroup = nullptr;
  for (IKeloPane* other : m_panes) {
    if (other == pane || !counts(other, side) || !other->GetPane() || other->GetPane()->IsAutoHideMode()) continue;
    if (!mate && (other->LayoutInfo() & PANE_LAYOUT_SECOND_GROUP) == group) mate = other;
    if (!firstGroup && !(other->LayoutInfo() & PANE_LAYOUT_SECOND_GROUP)) firstGroup = other;
  }
  if (mate && pane->IsEnabledAttachToTabWnd()) {
    dp->AttachToTabWnd(mate->GetPane(), kwin::DM_SHOW, false);
    return;
  }
  if (group && firstGroup) {
    dp->DockToWindow(firstGroup->GetPane(), neighbour_alignment(side));
    return;
  }
  const kwin::RECT r = initial_rect(pane);
  dp->DockToFrame(r.width() > 0 ? &r : nullptr);
}

bool CKeloPaneLayout::is_output(IKeloOutputPane* pane) const { return listed(m_outputPanes, pane); }

bool CKeloPaneLayout::RegisterOutputPane(IKeloOutputPane* pane) {
  if (!pane) return false;
  try {
    // A failed push_back leaves the list as it was, so false means the pane is not registered.
    m_outputPanes.push_back(pane);
  } catch (const std::bad_alloc&) {
    return false;
  }
  kwin::CDockablePane* dp = pane->GetPane();
  // Without a docking window the pane still counts as registered; there is nothing to dock.
  if (!dp) return true;
  dp->EnableDocking(kwin::CBRS_ALIGN_ANY);
  for (IKeloOutputPane* other : m_outputPanes) {
    if (other == pane || !other->GetPane()) continue;
    kwin::CDockablePane* container = other->GetPane()->GetContainer();
    if (container->IsVisible() && container->HasDefaultPaneDivider() &&
        container->GetCurrentAlignment() == kwin::CBRS_ALIGN_BOTTOM) {
      dp->AttachToTabWnd(other->GetPane(), kwin::DM_SHOW, true);
      return true;
    }
  }
  dp->DockToFrame();
  return true;
}

void CKeloPaneLayout::UnregisterOutputPane(IKeloOutputPane* pane) { std::erase(m_outputPanes, pane); }

// Unregistering comes first, so enumerations started by the calls below no longer meet the pane.
// The close itself is posted and handled after the current event, which lets callers finish with
// the pane's window still there.
void CKeloPaneLayout::close_output(IKeloOutputPane* pane, bool hide) {
  std::erase(m_outputPanes, pane);
  kwin::CDockablePane* dp = pane->GetPane();
  if (!dp || !dp->GetWxWindow()) return;
  if (hide) dp->ShowPane(false, false, false);
  dp->PostMessage(kwin::WM_CLOSE);
}

bool CKeloPaneLayout::CloseOutputPane(IKeloOutputPane* pane) {
  if (!pane) return false;
  close_output(pane, true);
  return true;
}

void CKeloPaneLayout::EnumOutputPane(IKeloEnumOutputPaneListener& listener) {
  // Panes registered by a callback during the walk are not visited; those it removes are skipped.
  // The other walks below work the same way.
  const std::vector<IKeloOutputPane*> panes = m_outputPanes;
  for (IKeloOutputPane* pane : panes)
    if (is_output(pane) && !listener(pane)) return;
}

void CKeloPaneLayout::EnumOutputPane(const std::function<void(IKeloOutputPane*)>& fn) {
  if (!fn) return;
  const std::vector<IKeloOutputPane*> panes = m_outputPanes;
  for (IKeloOutputPane* pane : panes)
    if (is_output(pane)) fn(pane);
}

// Returns what the callback returned, which need not be the pane it was given.
IKeloOutputPane* CKeloPaneLayout::FindOutputPane(const std::function<IKeloOutputPane*(IKeloOutputPane*)>& fn) {
  if (!fn) return nullptr;
  const std::vector<IKeloOutputPane*> panes = m_outputPanes;
  for (IKeloOutputPane* pane : panes)
    if (is_output(pane))
      if (IKeloOutputPane* found = fn(pane)) return found;
  return nullptr;
}

bool CKeloPaneLayout::EnumOutputPaneUntilSuccess(const std::function<bool(IKeloOutputPane*)>& fn) {
  if (!fn) return false;
  const std::vector<IKeloOutputPane*> panes = m_outputPanes;
  for (IKeloOutputPane* pane : panes)
    if (is_output(pane) && fn(pane)) return true;
  return false;
}

bool CKeloPaneLayout::OnCloseMiniFrame(wxWindow* miniFrame) {
  if (!miniFrame) return true;
  // Collected beforehand because close_output erases from m_outputPanes, which would upset a loop
  // over that list.
  std::vector<IKeloOutputPane*> inside;
  for (IKeloOutputPane* pane : m_outputPanes)
    if (kwin::CDockablePane* dp = pane->GetPane(); dp && dp->GetParentMiniFrame() == miniFrame)
      inside.push_back(pane);
  // Asking and closing are separate passes: if the third of three panes refuses, the first two
  // have not been closed yet.
  for (IKeloOutputPane* pane : inside)
    if (!pane->QueryClosePane()) return false;
  for (IKeloOutputPane* pane : inside) close_output(pane, false);
  return true;
}

bool CKeloPaneLayout::OnCloseDockingPane(kwin::CDockablePane* pane) {
  // A tab may itself be a tabbed pane, so this goes down until it reaches a plain pane. A tabbed
  // pane without an active tab is left to the framework.
  while (auto* tabbed = dynamic_cast<kwin::CBaseTabbedPane*>(pane)) {
    pane = tabbed->GetActivePane();
    if (!pane) return true;
  }
  if (!pane) return true;
  IKeloOutputPane* output = nullptr;
  for (IKeloOutputPane* o : m_outputPanes)
    if (o->GetPane() == pane) {
      output = o;
      break;
    }
  if (!output) return true;
  if (!output->QueryClosePane()) return false;
  // The pane is hidden now and its WM_CLOSE is on the way, so the result is false to stop the
  // framework from closing it a second time.
  close_output(output, true);
  return false;
}

// The handler holds a pointer to this layout, which therefore has to outlive the manager's close
// events.
void CKeloPaneLayout::BindCloseEvents(wxAuiManager& manager) {
  manager.Bind(wxEVT_AUI_PANE_CLOSE, [this](wxAuiManagerEvent& e) {
    wxAuiPaneInfo* info = e.GetPane();
    auto* pane = info ? dynamic_cast<kwin::CDockablePane*>(kwin::CBasePane::FromWindow(info->window)) : nullptr;
    if (!pane) {
      e.Skip();
      return;
    }
    // A floating frame can hold several panes, so the decision is made for the frame as a whole
    // and not just for the pane in the event.
    if (info->IsFloating()) {
      if (!OnCloseMiniFrame(info->frame)) e.Veto();
      return;
    }
    if (OnPressClosedButton(pane)) {
      e.Veto();
      return;
    }
    // The framework closes an ordinary pane; of a tabbed pane only the
    // active tab.
    if (auto* tabbed = dynamic_cast<kwin::CBaseTabbedPane*>(pane))
      if (kwin::CDockablePane* active = tabbed->GetActivePane()) {
        // Without the veto the whole tabbed pane would close, taking the other tabs with it.
        e.Veto();
        active->ShowPane(false, false, false);
      }
  });
}

}  // namespace Kelo
