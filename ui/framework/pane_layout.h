#pragma once
// Kelo::CKeloPaneLayout: the main frame's registries of docking panes and
// output panes, their layout on three sides of the frame, tabs, and what
// closing a pane does. The frame owns one and calls it:
//  - RegisterPane ... EnumOutputPaneUntilSuccess, OnCloseMiniFrame,
//    OnCloseDockingPane, OnPressClosedButton: the frame's operations of the
//    same names forward here;
//  - LayoutSides(): once the modules have made their panes, at the end of
//    the frame's creation (sides 0, 1 and 2 in this order);
//  - BindCloseEvents(manager): once the frame's dock manager exists, so the
//    close buttons of panes and of floating frames reach the rules below.
// A pane's PaneLayoutInfo names its side (0 and 1: columns whose initial
// size is a width; 2: a row whose initial size is a height) and its group;
// the edge a pane sits on is the one it was made for. The frame does not
// own the panes: each unregisters itself before it dies.
#include <functional>
#include <vector>

#include "platform/ui/win_types.h"
#include "ui/controls/kelo_pane.h"
#include "ui/keloview_export.h"

class wxAuiManager;
class wxWindow;

namespace kwin {
class CWnd;
class CDockablePane;
}  // namespace kwin

namespace Kelo {

class KELOVIEW_API CKeloPaneLayout {
 public:
  explicit CKeloPaneLayout(kwin::CWnd& frame);
  ~CKeloPaneLayout();
  CKeloPaneLayout(const CKeloPaneLayout&) = delete;
  CKeloPaneLayout& operator=(const CKeloPaneLayout&) = delete;

  // Registration order; a pane registered twice is listed once.
  void RegisterPane(IKeloPane* pane);
  // Also unregisters the pane as an output pane when it is one.
  void UnregisterPane(IKeloPane* pane);
  const std::vector<IKeloPane*>& GetPanes() const { return m_panes; }

  // Lays out the first and the second group of one side: their panes are
  // undocked, the first of each group is docked (the second group next to
  // the first), the others become its tabs.
  void LayoutSide(int side);
  void LayoutSides();
  // Docks one pane shown after start-up next to its group.
  void LayoutPane(IKeloPane* pane);
  // 0 for any side other than 0, 1 and 2; sizes of 0 or less mean none.
  int GetInitialPaneSize(int side) const;
  void SetInitialPaneSize(int side, int size);

  // Registers and docks an output pane: a tab of the first visible output
  // pane docked at the bottom, else docked on its own. False only when the
  // list cannot grow.
  bool RegisterOutputPane(IKeloOutputPane* pane);
  void UnregisterOutputPane(IKeloOutputPane* pane);
  // Unregisters, hides and posts WM_CLOSE to the pane; false for null.
  bool CloseOutputPane(IKeloOutputPane* pane);
  const std::vector<IKeloOutputPane*>& GetOutputPanes() const { return m_outputPanes; }

  // The callbacks may unregister or close the pane they are given.
  void EnumOutputPane(IKeloEnumOutputPaneListener& listener);
  void EnumOutputPane(const std::function<void(IKeloOutputPane*)>& fn);
  IKeloOutputPane* FindOutputPane(const std::function<IKeloOutputPane*(IKeloOutputPane*)>& fn);
  bool EnumOutputPaneUntilSuccess(const std::function<bool(IKeloOutputPane*)>& fn);

  // The user closes a floating frame: false keeps it open (an output pane
  // inside refused); true after the output panes inside were closed.
  bool OnCloseMiniFrame(wxWindow* miniFrame);
  // The user closes a docked pane (a tabbed pane stands for its active
  // tab): true lets the framework close it as usual; false when an output
  // pane refused or was closed here.
  bool OnCloseDockingPane(kwin::CDockablePane* pane);
  kwin::LRESULT OnPressClosedButton(kwin::CDockablePane* pane) { return OnCloseDockingPane(pane) ? 0 : 1; }

  void BindCloseEvents(wxAuiManager& manager);

 private:
  bool counts(IKeloPane* pane, int side) const;
  void layout_group(IKeloPane* anchor, int value, IKeloPane* neighbour);
  kwin::RECT initial_rect(IKeloPane* pane) const;
  bool is_output(IKeloOutputPane* pane) const;
  void close_output(IKeloOutputPane* pane, bool hide);

  kwin::CWnd& m_frame;
  std::vector<IKeloPane*> m_panes;
  std::vector<IKeloOutputPane*> m_outputPanes;
  int m_initialSize[3] = {0, 0, 0};
};

}  // namespace Kelo
