// Layout operations of docking panes over the toolkit's AUI manager: a
// column side (left, right) stacks panes from top to bottom, a row side
// (top, bottom) from left to right; rows of the same side lie side by side.
#include <wx/aui/framemanager.h>
// after the manager, which declares what the art provider draws
#include <wx/aui/dockart.h>

#include <algorithm>

#include "platform/ui/dockable_pane.h"
#include "platform/ui/tabbed_pane.h"

namespace kwin {

namespace {

wxAuiPaneInfo* info_of(const CBasePane& pane) {
  wxAuiManager* mgr = pane.DockManager();
  wxWindow* w = pane.GetWxWindow();
  if (!mgr || !w) return nullptr;
  wxAuiPaneInfo& info = mgr->GetPane(w);
  return info.IsOk() ? &info : nullptr;
}

bool is_column(int direction) { return direction == wxAUI_DOCK_LEFT || direction == wxAUI_DOCK_RIGHT; }

int direction_of(DWORD alignment) {
  if (alignment & CBRS_ALIGN_RIGHT) return wxAUI_DOCK_RIGHT;
  if (alignment & CBRS_ALIGN_BOTTOM) return wxAUI_DOCK_BOTTOM;
  if (alignment & CBRS_ALIGN_TOP) return wxAUI_DOCK_TOP;
  if (alignment & CBRS_ALIGN_LEFT) return wxAUI_DOCK_LEFT;
  return wxAUI_DOCK_NONE;
}

// The rectangle is the whole pane, its border and gripper included, as the
// dock row or column it opens will be.
void apply_size(wxAuiManager& mgr, wxAuiPaneInfo& info, const RECT* rect) {
  if (!rect || rect->width() <= 0 || rect->height() <= 0) return;
  wxAuiDockArt* art = mgr.GetArtProvider();
  const int border = info.HasBorder() && art ? art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) : 0;
  info.BestSize(std::max(rect->width() - 2 * border, 1), std::max(rect->height() - 2 * border, 1));
}

}  // namespace

CDockablePane* CDockablePane::GetContainer() {
  CBaseTabbedPane* host = CBaseTabbedPane::HostOf(this);
  return host ? host : this;
}

void CDockablePane::UndockPane(bool delay) {
  if (CBaseTabbedPane* host = CBaseTabbedPane::HostOf(this)) host->RemoveTab(this, true);
  m_outOfLayout = true;
  if (!delay)
    if (wxAuiManager* mgr = DockManager()) mgr->Update();
}

bool CDockablePane::DockToFrame(const RECT* rect) {
  if (CBaseTabbedPane* host = CBaseTabbedPane::HostOf(this)) host->RemoveTab(this, true);
  wxAuiPaneInfo* info = info_of(*this);
  if (!info) return false;
  int direction = info->dock_direction;
  if (direction == wxAUI_DOCK_NONE || direction == wxAUI_DOCK_CENTER) direction = wxAUI_DOCK_LEFT;
  // A row of its own inside the rows of that side, never the one it had:
  // a new dock, which takes its size from the pane.
  int row = -1;
  wxAuiPaneInfoArray& all = DockManager()->GetAllPanes();
  for (std::size_t i = 0; i < all.GetCount(); ++i) {
    const wxAuiPaneInfo& p = all.Item(i);
    if (p.IsToolbar() || p.IsFloating() || p.dock_direction != direction || p.dock_layer != 0)
      continue;
    row = std::max(row, p.dock_row);
  }
  info->Dock().Direction(direction).Layer(0).Row(row + 1).Position(0);
  apply_size(*DockManager(), *info, rect);
  m_outOfLayout = false;
  DockManager()->Update();
  return true;
}

bool CDockablePane::DockToWindow(CDockablePane* target, DWORD alignment, const RECT* rect) {
  if (!target || target == this) return false;
  CDockablePane* container = target->GetContainer();
  if (container == this) return false;
  if (CBaseTabbedPane* host = CBaseTabbedPane::HostOf(this)) host->RemoveTab(this, true);
  const wxAuiPaneInfo* to = info_of(*container);
  wxAuiPaneInfo* info = info_of(*this);
  if (!info) return false;
  if (!to || to->IsFloating() || direction_of(alignment) == wxAUI_DOCK_NONE) return DockToFrame(rect);
  const int direction = to->dock_direction, layer = to->dock_layer;
  const int align = direction_of(alignment);
  wxAuiPaneInfoArray& all = DockManager()->GetAllPanes();
  if (is_column(direction) != is_column(align)) {
    // Across the side: beside the target in its row.
    const bool after = align == wxAUI_DOCK_BOTTOM || align == wxAUI_DOCK_RIGHT;
    const int pos = to->dock_pos + (after ? 1 : 0), row = to->dock_row;
    for (std::size_t i = 0; i < all.GetCount(); ++i) {
      wxAuiPaneInfo& p = all.Item(i);
      if (&p != info && !p.IsFloating() && p.dock_direction == direction && p.dock_layer == layer &&
          p.dock_row == row && p.dock_pos >= pos)
        ++p.dock_pos;
    }
    info->Dock().Direction(direction).Layer(layer).Row(row).Position(pos);
  } else {
    // Along the side: a row of its own next to the target's, inside or outside.
    const bool inside = (direction == wxAUI_DOCK_LEFT && align == wxAUI_DOCK_RIGHT) ||
                        (direction == wxAUI_DOCK_RIGHT && align == wxAUI_DOCK_LEFT) ||
                        (direction == wxAUI_DOCK_TOP && align == wxAUI_DOCK_BOTTOM) ||
                        (direction == wxAUI_DOCK_BOTTOM && align == wxAUI_DOCK_TOP);
    const int row = to->dock_row + (inside ? 1 : 0);
    for (std::size_t i = 0; i < all.GetCount(); ++i) {
      wxAuiPaneInfo& p = all.Item(i);
      if (&p != info && !p.IsFloating() && p.dock_direction == direction && p.dock_layer == layer &&
          p.dock_row >= row)
        ++p.dock_row;
    }
    info->Dock().Direction(direction).Layer(layer).Row(row).Position(0);
  }
  apply_size(*DockManager(), *info, rect);
  m_outOfLayout = false;
  DockManager()->Update();
  return true;
}

CBaseTabbedPane* CDockablePane::AttachToTabWnd(CDockablePane* target, AFX_DOCK_METHOD method, bool setActive) {
  if (!target || target == this || !GetWxWindow() || dynamic_cast<CBaseTabbedPane*>(this)) return nullptr;
  CBaseTabbedPane* host = CBaseTabbedPane::HostOf(target);
  if (!host) host = dynamic_cast<CBaseTabbedPane*>(target);
  if (!host) {
    host = CBaseTabbedPane::CreateInPlaceOf(*target);
    if (!host) return nullptr;
    host->AddTab(target, target->IsVisible(), true);
  }
  // Shown unless the pane comes hidden from an unknown source.
  const bool show = method != DM_UNKNOWN || IsVisible();
  if (!host->AddTab(this, show, setActive)) return nullptr;
  m_outOfLayout = false;
  return host;
}

void CDockablePane::EnableDocking(DWORD alignment) {
  CDockablePane* container = GetContainer();
  if (wxAuiManager* mgr = container->DockManager()) {
    wxAuiPaneInfo& info = mgr->GetPane(container->GetWxWindow());
    if (!info.IsOk()) return;
    info.LeftDockable((alignment & CBRS_ALIGN_LEFT) != 0)
        .RightDockable((alignment & CBRS_ALIGN_RIGHT) != 0)
        .TopDockable((alignment & CBRS_ALIGN_TOP) != 0)
        .BottomDockable((alignment & CBRS_ALIGN_BOTTOM) != 0);
  }
}

bool CDockablePane::HasDefaultPaneDivider() const {
  if (CBaseTabbedPane::HostOf(this)) return false;
  const wxAuiPaneInfo* info = info_of(*this);
  return info && info->IsShown() && !info->IsFloating() && info->dock_direction != wxAUI_DOCK_NONE &&
         info->dock_direction != wxAUI_DOCK_CENTER;
}

DWORD CDockablePane::GetCurrentAlignment() const {
  const CBasePane* container = CBaseTabbedPane::HostOf(this);
  const wxAuiPaneInfo* info = info_of(container ? *container : *this);
  if (!info || info->IsFloating()) return 0;
  switch (info->dock_direction) {
    case wxAUI_DOCK_LEFT: return CBRS_ALIGN_LEFT;
    case wxAUI_DOCK_RIGHT: return CBRS_ALIGN_RIGHT;
    case wxAUI_DOCK_TOP: return CBRS_ALIGN_TOP;
    case wxAUI_DOCK_BOTTOM: return CBRS_ALIGN_BOTTOM;
    default: return 0;
  }
}

}  // namespace kwin
