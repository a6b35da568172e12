#pragma once
// Kelo::CKeloFrameWnd: the main window of every GUI program on the library.
// It holds the view, the status bar with its progress bar, the menu bar,
// the tool bars and the registered panes, and hands commands, timers,
// dropped files, registered window messages and the module queue's wake-up
// to the module manager, which offers them to the modules in load order.
//
// The object is a window object of the platform layer (its messages,
// timers and posted calls arrive through WindowProc); LoadFrame makes the
// toolkit frame behind it. A frame made without a module manager is the
// least frame controls and their tests use: it keeps the active view, the
// dock manager and the pane and tool-bar lists, and routes nothing.
//
// Around its menu loops the frame calls the active view's drawing switch
// with false on entering and true on leaving; controls make the same two
// calls through notify_menu_loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/window.h"
#include "ui/framework/frame_status.h"
#include "ui/framework/frame_title.h"
#include "ui/keloview_export.h"

class wxWindow;
class wxFrame;
class wxMenu;
class wxUpdateUIEvent;

namespace kwin {
class CBasePane;
class CCmdUI;
class CDockablePane;
class dock_manager;
}  // namespace kwin

namespace Kelo {

class CKeloCustomCmdItem;
class CKeloCustomToolBarMgr;
class CKeloFrameView;
class CKeloMenu;
class CKeloMenuBar;
class CKeloModule;
class CKeloView;
class CKeloModuleMgr;
class IKeloPane;
class IKeloOutputPane;
class IKeloEnumOutputPaneListener;
class CKeloPaneLayout;
class handler_manager;
class view3d;

// The operations of the drawing library's 3-D view the frame calls:
// drawing is held while a menu is open, and idle time is handed on.
class KELOVIEW_API active_view3d {
 public:
  virtual ~active_view3d();
  virtual void enable_drawing(bool enable) = 0;
  virtual void on_idle() {}
};

class KELOVIEW_API CKeloFrameWnd : public kwin::CWnd {
 public:
  // Window ids of the frame's parts: the classic ones less 0x9000, as the
  // toolkit takes ids below 32767 only (pane ids count up from 0x6000).
  static constexpr int view_id = 0x5900, status_bar_id = 0x5801, menu_bar_id = 0x5806;
  // The message the module manager's queue wakes the frame with.
  static constexpr kwin::UINT WM_MODULE_MESSAGE = 0x800A;
  // Command routing codes: a command, and a request of its item's state.
  static constexpr int CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1;

  CKeloFrameWnd();
  // Registers the frame with the manager (its frame, and the view's
  // handler manager once the view exists).
  explicit CKeloFrameWnd(CKeloModuleMgr& modules);
  ~CKeloFrameWnd() override;

  // --- Creation.
  // Makes the window: the view, the status bar, the modules' windows and
  // menu bar; then the shortcut keys and the command line. False when the
  // view, the status bar or a module failed, or the modules refused the
  // command line: the program ends.
  virtual bool LoadFrame(kwin::DWORD style = 0, wxFrame* parent = nullptr);
  // The menu bar under the named node of the menu configuration; true and
  // nothing made when the configuration has no menu bar. Replaces the
  // frame's menu bar.
  virtual bool load_menubar(const char16_t* name);
  // The tool bars of the menu configuration's "toolBars" section; false
  // when it has none. Made during the window's creation, they are laid out
  // with it; made later, at once.
  virtual bool load_toolbars();
  CKeloCustomToolBarMgr& toolbars() { return *m_toolbarMgr; }
  const CKeloCustomToolBarMgr& toolbars() const { return *m_toolbarMgr; }
  // The menu bar load_menubar made; null before (or without one).
  CKeloMenuBar* menu_bar() const { return m_menuBar; }
  // In a state request of a tool-bar button: shows the image of another
  // command on it; false when the request is not of one of the frame's bars.
  bool update_toolbar_image(kwin::CCmdUI* ui, unsigned imageCommand);
  // In a state request: the hosted control item being asked, or null.
  CKeloCustomCmdItem* GetCustomCmdItem(kwin::CCmdUI* ui) const;
  // The view made in the window's creation; set before LoadFrame (the 3-D
  // view window, CKeloView, otherwise).
  void SetView(std::unique_ptr<CKeloFrameView> view);
  CKeloFrameView* active_view() const { return m_view.get(); }
  // The 3-D view window when the view is one (the frame's own), else null.
  CKeloView* view_window() const;
  view3d* active_view_object() const;
  handler_manager* handler_mgr() const;
  CKeloModuleMgr* module_mgr() const { return m_modules; }
  // The module manager going before the frame: the frame no longer names it.
  void forget_module_mgr() { m_modules = nullptr; }
  wxFrame* frame_window() const;

  void SetActiveView(std::shared_ptr<active_view3d> view) { m_activeView = std::move(view); }
  std::shared_ptr<active_view3d> GetActiveView() const { return m_activeView; }
  void OnEnterMenuLoop() { notify(false); }
  void OnExitMenuLoop() { notify(true); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  // --- Commands.
  // The view, then the modules in load order. For a state request (code
  // CN_UPDATE_COMMAND_UI with `ui`), a module that inhibits the command
  // disables its menu item or tool-bar button whatever else answered.
  virtual bool OnCmdMsg(unsigned id, int code, kwin::CCmdUI* ui = nullptr);
  // The status-bar prompt of a command: the registration's guidance text,
  // else the first line of its module's text; the idle text for the idle
  // id; empty when there is none.
  static constexpr unsigned idle_message_id = 57345;
  virtual CKeloString GetMessageString(unsigned id) const;
  // Shows a popup menu at a screen position, owned by the frame; its
  // commands come to the frame. False without a menu or window. Right
  // alignment and staying on top are left to the toolkit.
  bool ShowPopupMenu(const CKeloMenu& menu, int x, int y, bool rightAlign = false, bool topmost = false);
  bool register_message_notify(CKeloModule* module, unsigned msg);

  // --- Title.
  void SetWindowTitle(const CKeloString& title);
  void SetDocumentName(const CKeloString& name) { m_title.set_document(name); }
  void UpdateModifiedMark(bool modified) { m_title.set_modified(modified); }
  void ShowDocumentTitle(bool show) { m_title.show_document(show); }
  bool IsDocumentTitleVisible() const { return m_title.document_visible(); }
  const frame_title& title() const { return m_title; }
  virtual void OnUpdateFrameTitle(bool addToTitle);

  // --- Status bar.
  frame_status& status() { return m_status; }
  const frame_status& status() const { return m_status; }
  bool ProgressBegin(const CKeloString& text, int range) { return m_status.ProgressBegin(text, range); }
  bool ProgressEnd() { return m_status.ProgressEnd(); }
  bool ProgressSetPos(int pos) { return m_status.ProgressSetPos(pos); }
  bool ProgressSetRange(int range) { return m_status.ProgressSetRange(range); }
  void UpdateIdleMessage() { m_status.UpdateIdleMessage(); }

  // --- Focus: the window that has the focus now (or the one given) hands
  // it to the view at the next idle update, if it still has it then.
  void DelayFocusView(kwin::HWND window) { m_delayedFocus = window; }
  void DelayFocusView();

  // --- Idle, timers, dropped files, closing.
  virtual void OnIdleUpdateCmdUI();
  void OnTimer(std::uint64_t id);
  void OnDropFiles(std::vector<CKeloString>& paths);
  // The modules' OnPreCommand, then OnQueryTerminate; false: do not close.
  bool QueryClose();
  void OnEnable(bool enable);
  void OnSysColorChange();
  void OnWindowPosChanged();
  // The window is being destroyed: the modules' destruction, then the
  // layer definitions are saved.
  virtual void OnDestroy();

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
  // The bars added here, then those of the menu configuration, in order.
  std::vector<kwin::CBasePane*> GetToolBars() const;

 protected:
  // The window's creation after the toolkit frame exists: -1 fails it.
  virtual int OnCreate();
  // The program's arguments without its path; the toolkit's by default.
  virtual std::vector<CKeloString> CommandLineArgs() const;

 private:
  friend class kelo_frame_window;
  void notify(bool leaving);
  // The tool bars in rows for the frame's width, then the panes' sides.
  void layout_bars();
  void bind_module_queue();
  void unbind_module_queue();
  // The toolkit frame died (closed or destroyed from outside).
  void window_gone();

  CKeloModuleMgr* m_modules = nullptr;
  std::unique_ptr<CKeloFrameView> m_view;
  std::shared_ptr<active_view3d> m_activeView;
  std::unique_ptr<kwin::dock_manager> m_dockManager;
  std::unique_ptr<CKeloPaneLayout> m_paneLayout;
  std::unique_ptr<CKeloCustomToolBarMgr> m_toolbarMgr;
  CKeloMenuBar* m_menuBar = nullptr;
  std::vector<kwin::CBasePane*> m_toolBars;
  frame_status m_status;
  frame_title m_title;
  kwin::HWND m_delayedFocus;
  std::function<void()> m_queueWake;
  bool m_destroyed = false;
  bool m_ownsWindow = false;
  bool m_created = false;
};

// The application's main frame; null when there is none. The frame
// registers itself while it lives (the first one made).
KELOVIEW_API CKeloFrameWnd* main_frame();
// Calls the main frame's active view with false on entering a menu loop and
// true on leaving it, holding a reference for the call; nothing without a
// frame or view.
KELOVIEW_API void notify_menu_loop(bool leaving);

}  // namespace Kelo
