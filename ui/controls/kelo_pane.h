#pragma once
// Panes of the main frame: the interface by which the frame lays panes out,
// tabs them together, tells one it became active and lists them in the
// tool-bar dialog; the output-pane interface; the docking pane base; and the
// record of the pane last reported active.
#include <string>

#include "platform/ui/dockable_pane.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModule;

// Where the frame lays a pane out: bits 0 and 1 the side (0 and 1 are
// columns, 2 is a row), bit 2 the second group of that side; 0 by default.
using PaneLayoutInfo = int;
constexpr PaneLayoutInfo PANE_LAYOUT_SIDE_MASK = 3, PANE_LAYOUT_SECOND_GROUP = 4;

class KELOVIEW_API IKeloPane {
 public:
  virtual ~IKeloPane();
  virtual PaneLayoutInfo LayoutInfo() { return 0; }
  virtual kwin::CDockablePane* GetPane() = 0;
  virtual bool IsEnabledLayout() const { return true; }
  virtual bool IsEnabledAttachToTabWnd() const { return true; }
  virtual void OnPaneActivate() {}
  virtual bool ShowInToolBarDialog() const { return true; }
};

class KELOVIEW_API IKeloOutputPane {
 public:
  virtual ~IKeloOutputPane();
  virtual kwin::CDockablePane* GetPane() = 0;
  virtual void PostNcDestroy() = 0;
  // May the pane close now? False keeps it open.
  virtual bool QueryClosePane() = 0;
};

// Called with each output pane of the frame; false stops the enumeration.
class KELOVIEW_API IKeloEnumOutputPaneListener {
 public:
  virtual ~IKeloEnumOutputPaneListener();
  virtual bool operator()(IKeloOutputPane* pane) = 0;
};

// Reports a pane's activation: a pane newly active is recorded and, when
// it is an IKeloPane, told once; deactivating the recorded pane clears the
// record.
KELOVIEW_API void KeloUpdateActivePane(kwin::CDockablePane* pane, bool active);
// The pane last reported active; null when none.
KELOVIEW_API kwin::CDockablePane* KeloGetActivePane();
// Clears the record when it names the pane (a pane being destroyed).
KELOVIEW_API void KeloForgetActivePane(const kwin::CDockablePane* pane);

class KELOVIEW_API CKeloDockablePane : public kwin::CDockablePane, public IKeloPane {
 public:
  ~CKeloDockablePane() override;
  CKeloModule& module() const { return m_module; }

  // Takes the next pane id of the module manager, makes the pane in the
  // main frame and registers it there; false when the window was not made.
  bool Create(const wchar_t* title, const kwin::RECT& rect, kwin::DWORD style, kwin::DWORD extraStyle,
              bool hasGripper, kwin::DWORD tabbedStyle, kwin::DWORD controlBarStyle);
  bool Create(const std::u16string& title, const kwin::RECT& rect, kwin::DWORD style = kwin::AFX_DEFAULT_PANE_STYLE,
              kwin::DWORD extraStyle = 0, bool hasGripper = true,
              kwin::DWORD tabbedStyle = kwin::AFX_CBRS_REGULAR_TABS,
              kwin::DWORD controlBarStyle = kwin::AFX_DEFAULT_DOCKING_PANE_STYLE);

  // The pane owns the icon from here on and destroys it with itself (the
  // window only shows it); the previous icon goes back to the caller, null
  // when there was none.
  kwin::HICON SetIcon(kwin::HICON icon);

  kwin::CDockablePane* GetPane() override { return this; }
  void PostNcDestroy() override;
  void OnUpdateCmdUI(kwin::CWnd* frame, bool disableIfNoHandler) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  explicit CKeloDockablePane(CKeloModule& module);
  // Called once the pane window exists; false makes the creation fail.
  virtual bool OnCreate() { return true; }
  // Called after every resize with the new client size.
  virtual void OnSize(const kwin::SIZE& size) { (void)size; }

 private:
  CKeloModule& m_module;
  bool m_registered = false;
  kwin::HICON m_icon = nullptr;
};

}  // namespace Kelo
