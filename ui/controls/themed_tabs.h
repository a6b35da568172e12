#pragma once
// Kelo::CKeloThemedTabCtrl: a tab control whose pages can share its themed
// background and whose tabs can be reordered by dragging (the parent is
// asked with a swap notification and moves the items itself);
// Kelo::CKeloThemedTabDialog: the base of the page dialogs on such a tab
// control.
#include "platform/ui/gdi_objects.h"
#include "platform/ui/tab_ctrl.h"
#include "ui/controls/kelo_dialog.h"

namespace Kelo {

// The swap notification's code and record (WM_NOTIFY to the parent).
constexpr kwin::UINT TCN_KELO_SWAPTAB = 1000;
struct NMKELOSWAPTAB {
  kwin::NMHDR hdr;
  int from = -1;
  int to = -1;
};

// Whether the system draws with visual styles; never here, so tab pages
// keep the dialog colours.
KELOVIEW_API bool IsAppThemed();

class KELOVIEW_API CKeloThemedTabCtrl : public kwin::CTabCtrl {
 public:
  CKeloThemedTabCtrl();
  ~CKeloThemedTabCtrl() override;

  // The pattern brush of the control's picture; null when none was made.
  const kwin::CBrush* GetBrush() const { return m_brushMade ? &m_brush : nullptr; }
  void EnableDrag(bool enable) { m_dragEnabled = enable; }
  bool IsDragging() const { return m_dragging; }
  int DraggedTab() const { return m_draggedTab; }
  // Binds the dialog's tab control; its messages come here.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void PreSubclassWindow() override;
  void UpdateBackgroundBrush();
  bool notifySwapTab(int from, int to) const;
  bool checkInner(int index, const kwin::POINT& pt) const;

 private:
  void OnLButtonDown(kwin::POINT pt);
  void OnMouseMove(kwin::POINT pt);
  void StopDragging();

  bool m_dragEnabled = false;
  bool m_dragging = false;
  bool m_inside = false;
  int m_draggedTab = -1;
  // A press on the selected tab becomes a drag once the pointer moves far
  // enough with the button held (the system's drag detection).
  bool m_pending = false;
  kwin::POINT m_pressPoint;
  kwin::CBrush m_brush;
  bool m_brushMade = false;
};

class KELOVIEW_API CKeloThemedTabDialog : public CKeloDialog {
 public:
  CKeloThemedTabDialog(CKeloThemedTabCtrl& tabs, const char16_t* templateName, wxWindow* parent, bool layout);
  CKeloThemedTabDialog(CKeloThemedTabCtrl& tabs, unsigned templateId, wxWindow* parent, bool layout);
  CKeloThemedTabDialog(CKeloThemedTabCtrl& tabs, bool layout);
  void EnableCtlColorSelf(bool enable) { m_colorSelf = enable; }
  CKeloThemedTabCtrl& TabCtrl() const { return m_tabs; }

  // The brush for a control's background (kind: 1 edit, 6 static, 4 the
  // dialog itself) with its origin lined up with the tab's picture; null
  // for the normal dialog colours.
  const kwin::CBrush* OnCtlColor(kwin::HWND control, int kind, kwin::POINT* brushOrigin) const;

 private:
  CKeloThemedTabCtrl& m_tabs;
  bool m_colorSelf = false;
};

}  // namespace Kelo
