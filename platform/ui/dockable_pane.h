#pragma once
// Docking panes: windows managed by the toolkit's AUI manager of the frame
// they are made in. CBasePane is any managed window (a pane or a tool bar);
// CDockablePane makes a window of ours and docks it; CPaneDialog docks a
// dialog made from a child template. The AUI manager tells which pane is
// active (its caption is drawn lit); at idle time each pane hears
// OnUpdateCmdUI, as the class library's panes do.
#include <cstdint>
#include <string>

#include "platform/ui/cursor.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxAuiManager;
class wxWindow;

namespace kwin {

class CDialog;
class CBaseTabbedPane;

// How a pane came to be docked; the layout code docks with DM_SHOW.
enum AFX_DOCK_METHOD { DM_UNKNOWN, DM_MOUSE, DM_DBL_CLICK, DM_SHOW, DM_RECT, DM_STANDARD };

// Pane styles of the class library: side to dock on and the caption buttons.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
                CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000, CBRS_LEFT = CBRS_ALIGN_LEFT | 0x0400,
                CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | 0x0200, CBRS_FLOAT_MULTI = 0x0040,
                CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD AFX_CBRS_FLOAT = 0x1, AFX_CBRS_AUTOHIDE = 0x2, AFX_CBRS_RESIZE = 0x4, AFX_CBRS_CLOSE = 0x8,
                AFX_DEFAULT_DOCKING_PANE_STYLE = AFX_CBRS_FLOAT | AFX_CBRS_CLOSE | AFX_CBRS_RESIZE | AFX_CBRS_AUTOHIDE;
constexpr DWORD AFX_CBRS_REGULAR_TABS = 0x1;
constexpr DWORD AFX_DEFAULT_PANE_STYLE = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_LEFT |
                                         CBRS_HIDE_INPLACE | WS_CAPTION;
constexpr UINT WM_SETICON = 0x0080, WM_SHOWWINDOW = 0x0018;
constexpr WPARAM ICON_SMALL = 0;

class KWIN_API CBasePane : public CWnd {
 public:
  CBasePane() = default;
  // Takes the window out of the manager and destroys it.
  ~CBasePane() override;

  // Shows or hides the pane; without delay the frame is laid out at once.
  void ShowPane(bool show, bool delay, bool activate);
  bool IsVisible() const;
  bool IsFloating() const;
  // The flag by which the manager draws the pane's caption lit.
  bool IsActive() const;
  // The floating frame holding the pane; null while docked.
  wxWindow* GetParentMiniFrame() const;
  bool FloatPane(const RECT& screenRect);
  bool DockPane();
  // The manager of the frame the pane lives in; null for a plain window.
  wxAuiManager* DockManager() const;

  // Docks an existing window (a tool bar) under a title; a window the
  // frame's manager holds already stays where it is.
  bool AddToDock(wxWindow* window, const std::u16string& title, bool toolBar);
  // The pane object docked with a window; null for any other window.
  static CBasePane* FromWindow(wxWindow* window);
  // The frame window the pane was made in; null once it is gone.
  wxWindow* DockFrame() const;

  // Called at idle time while the window lives.
  virtual void OnUpdateCmdUI(CWnd* frame, bool disableIfNoHandler) {
    (void)frame;
    (void)disableIfNoHandler;
  }
  // Called once the pane's window is destroyed.
  virtual void PostNcDestroy() {}

 protected:
  bool Dock(wxWindow* window, const std::u16string& title, const RECT& rect, DWORD style, DWORD controlBarStyle,
            bool gripper, bool toolBar);
  void Undock();
};

class KWIN_API CDockablePane : public CBasePane {
 public:
  CDockablePane() = default;
  // Makes the pane's window (WM_CREATE reaches WindowProc) as a child of
  // the frame and docks it; false when the window was not made.
  bool Create(const std::u16string& title, CWnd* parent, const RECT& rect, bool hasGripper, UINT id, DWORD style,
              DWORD tabbedStyle = AFX_CBRS_REGULAR_TABS, DWORD controlBarStyle = AFX_DEFAULT_DOCKING_PANE_STYLE);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HICON GetIcon() const { return m_icon; }

  // Layout (pane_docking.cpp). The toolkit's manager has no auto-hide mode.
  bool IsAutoHideMode() const { return false; }
  // Takes the pane out of the layout: out of its tabbed pane when it is a
  // tab; a docked pane keeps its place until it is docked again. Without
  // delay the frame is laid out at once.
  void UndockPane(bool delay = false);
  // Docks the pane next to the target's container: below it or above it
  // (CBRS_ALIGN_BOTTOM, CBRS_ALIGN_TOP) in a column, right or left of it in
  // a row; a rectangle gives the pane's size.
  bool DockToWindow(CDockablePane* target, DWORD alignment, const RECT* rect = nullptr);
  // Docks the pane at the frame on its side, in a row of its own; a
  // rectangle gives its size.
  bool DockToFrame(const RECT* rect = nullptr);
  // Puts the pane as a tab into the target's tabbed pane, making one in the
  // target's place when the target is no tab yet; the tabbed pane, or null
  // when the pane cannot be attached (no window, the pane itself).
  CBaseTabbedPane* AttachToTabWnd(CDockablePane* target, AFX_DOCK_METHOD method, bool setActive = true);
  // The sides the user may dock the pane on (CBRS_ALIGN_*).
  void EnableDocking(DWORD alignment);
  // The tabbed pane holding the pane as a tab, else the pane itself.
  CDockablePane* GetContainer();
  // Docked in the frame, not floating and not a tab: the pane sits beside
  // a divider of the frame's layout.
  bool HasDefaultPaneDivider() const;
  // The side the pane (or its tabbed pane) is docked on (CBRS_ALIGN_*);
  // 0 while floating or not docked.
  DWORD GetCurrentAlignment() const;

  static const char16_t* const class_name;

 private:
  HICON m_icon = nullptr;
  bool m_outOfLayout = false;  // undocked for a layout, not docked again yet
};

// A pane whose window is a dialog made from a child template (WS_CHILD).
class KWIN_API CPaneDialog : public CDockablePane {
 public:
  // The dialog object receives the window's messages; the pane refers to
  // the same window.
  bool Create(const std::u16string& title, CWnd* parent, bool hasGripper, CDialog& dialog,
              const std::uint8_t* templateData, std::size_t templateSize, DWORD style, UINT id,
              DWORD tabbedStyle = AFX_CBRS_REGULAR_TABS, DWORD controlBarStyle = AFX_DEFAULT_DOCKING_PANE_STYLE);
};

}  // namespace kwin
