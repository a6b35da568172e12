#pragma once
// The least of the main frame that the controls need: the frame holds a
// counted reference to its active 3-D view and, around its menu loops, calls
// the view's drawing switch with false on entering and true on leaving.
// Controls make the same two calls through notify_menu_loop.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/window.h"
#include "ui/keloview_export.h"

class wxWindow;

namespace kwin {
class CBasePane;
class CDockablePane;
class dock_manager;
}

namespace Kelo {

class IKeloPane;
class IKeloOutputPane;
class IKeloEnumOutputPaneListener;
class CKeloPaneLayout;

// The one operation of the drawing library's 3-D view called around menu
// loops: drawing is held while a menu is open.
class KELOVIEW_API active_view3d {
 public:
  virtual ~active_view3d();
  virtual void enable_drawing(bool enable) = 0;
};

class KELOVIEW_API CKeloFrameWnd : public kwin::CWnd {
 public:
  CKeloFrameWnd();
  ~CKeloFrameWnd() override;

  void SetActiveView(std::shared_ptr<active_view3d> view) { m_activeView = std::move(view); }
  std::shared_ptr<active_view3d> GetActiveView() const { return m_activeView; }
  void OnEnterMenuLoop() { notify(false); }
  void OnExitMenuLoop() { notify(true); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  // Docking: the frame's window gets a manager of panes (made once, when
  // the frame has a window); null before. The close buttons of panes then
  // reach the pane layout.
  kwin::dock_manager* EnableDocking();
  kwin::dock_manager* DockManager() const { return m_dockManager.get(); }

  // The registered panes and the tool bars, in registration order. A pane
  // registered twice is listed once. The panes, the output panes and their
  // layout are the pane layout's (pane_layout.h).
  void RegisterPane(IKeloPane* pane);
  void UnregisterPane(IKeloPane* pane);
  const std::vector<IKeloPane*>& GetPanes() const;
  CKeloPaneLayout& PaneLayout() { return *m_paneLayout; }
  void LayoutPane(IKeloPane* pane);
  int GetInitialPaneSize(int side) const;
  void SetInitialPaneSize(int side, int size);
  bool RegisterOutputPane(IKeloOutputPane* pane);
  void UnregisterOutputPane(IKeloOutputPane* pane);
  bool CloseOutputPane(IKeloOutputPane* pane);
  void EnumOutputPane(IKeloEnumOutputPaneListener& listener);
  void EnumOutputPane(const std::function<void(IKeloOutputPane*)>& fn);
  IKeloOutputPane* FindOutputPane(const std::function<IKeloOutputPane*(IKeloOutputPane*)>& fn);
  bool EnumOutputPaneUntilSuccess(const std::function<bool(IKeloOutputPane*)>& fn);
  bool OnCloseMiniFrame(wxWindow* miniFrame);
  bool OnCloseDockingPane(kwin::CDockablePane* pane);
  kwin::LRESULT OnPressClosedButton(kwin::CDockablePane* pane);
  void AddToolBar(kwin::CBasePane* toolBar);
  void RemoveToolBar(kwin::CBasePane* toolBar);
  const std::vector<kwin::CBasePane*>& GetToolBars() const { return m_toolBars; }

 private:
  void notify(bool leaving);
  std::shared_ptr<active_view3d> m_activeView;
  std::unique_ptr<kwin::dock_manager> m_dockManager;
  std::unique_ptr<CKeloPaneLayout> m_paneLayout;
  std::vector<kwin::CBasePane*> m_toolBars;
};

// The application's main frame; null when there is none. The frame
// registers itself while it lives (the first one made).
KELOVIEW_API CKeloFrameWnd* main_frame();
// Calls the main frame's active view with false on entering a menu loop and
// true on leaving it, holding a reference for the call; nothing without a
// frame or view.
KELOVIEW_API void notify_menu_loop(bool leaving);

}  // namespace Kelo
