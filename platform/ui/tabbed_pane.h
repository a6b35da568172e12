#pragma once
// A docked pane that holds other panes as tabs: their windows become its
// children, the selected one fills it above a strip of tabs at its bottom.
// Tabbed panes are made by CDockablePane::AttachToTabWnd in the place of the
// pane they join; one dissolves when its last tab leaves, and the object
// goes with its window.
#include <vector>

#include <wx/aui/framemanager.h>

#include "platform/ui/dockable_pane.h"
#include "platform/ui/tab_ctrl.h"

namespace kwin {

class KWIN_API CBaseTabbedPane : public CDockablePane {
 public:
  ~CBaseTabbedPane() override;

  // The tabbed pane holding a pane as a tab; null when it is none.
  static CBaseTabbedPane* HostOf(const CBasePane* pane);
  // Makes a tabbed pane in the place of a docked pane (its side, row,
  // position, size and floating state); null when the pane has no window
  // or frame.
  static CBaseTabbedPane* CreateInPlaceOf(CDockablePane& pane);

  // The tabs in order, shown or hidden.
  int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
  CDockablePane* GetTab(int index) const;
  // The pane of the selected tab; null when no tab is shown.
  CDockablePane* GetActivePane() const;
  bool IsTabShown(const CDockablePane* pane) const;

  // The pane's window moves into this pane; a shown tab made active is
  // selected (the first shown tab always is).
  bool AddTab(CDockablePane* pane, bool show, bool setActive);
  // The pane's window goes back to the frame; with redock the pane is
  // docked again where it was before it became a tab. The tabbed pane
  // dissolves when no tab is left.
  bool RemoveTab(CDockablePane* pane, bool redock);
  // Shows or hides one tab; the tabbed pane hides with its last shown tab
  // and shows again with its first.
  bool ShowTab(CDockablePane* pane, bool show, bool activate);
  bool SelectTab(CDockablePane* pane);

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  CBaseTabbedPane() = default;
  struct tab {
    CDockablePane* pane = nullptr;
    wxWindow* window = nullptr;
    bool shown = true;
    wxAuiPaneInfo placement;  // where the pane was docked before
  };
  int index_of(const CDockablePane* pane) const;
  void rebuild_strip();
  void arrange();
  void select(int index);
  void forget(const CDockablePane* pane);
  void dissolve();

  std::vector<tab> m_tabs;
  int m_selected = -1;
  CTabCtrl m_strip;
};

}  // namespace kwin
