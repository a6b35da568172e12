#pragma once
// Tool-bar buttons as the class library models them: a command id, a text,
// style bits (TBBS_*) and an image number, drawn by the button itself onto
// the tool bar's canvas; and the combo-box button, whose combo box and edit
// field are windows of the tool bar. The frame's tool bars host them.
#include <memory>
#include <string>

#include "platform/ui/item_boxes.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/window.h"

namespace kwin {

class canvas;

constexpr UINT TBBS_CHECKED = 0x400, TBBS_PRESSED = 0x200, TBBS_DISABLED = 0x40000;

class KWIN_API CMFCToolBarButton {
 public:
  CMFCToolBarButton() = default;
  CMFCToolBarButton(UINT id, int image, const std::u16string& text = {});
  virtual ~CMFCToolBarButton();

  // The face: the text (grey while TBBS_DISABLED) and the pressed or
  // checked frame.
  virtual void OnDraw(canvas& dc, const RECT& rect, bool highlighted);
  virtual void SetStyle(UINT style);
  UINT GetStyle() const { return m_nStyle; }

  UINT m_nID = 0;
  UINT m_nStyle = 0;
  int m_iImage = -1;
  bool m_bText = false;
  bool m_bImage = true;
  std::u16string m_strText;
};

class KWIN_API CMFCToolBarComboBoxEdit : public CEdit {
 public:
  virtual ~CMFCToolBarComboBoxEdit();
  // Keys before the edit sees them; true when taken.
  virtual bool PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class KWIN_API CMFCToolBarComboBoxButton : public CMFCToolBarButton {
 public:
  CMFCToolBarComboBoxButton() = default;
  CMFCToolBarComboBoxButton(UINT id, int image) : CMFCToolBarButton(id, image) {}
  ~CMFCToolBarComboBoxButton() override;

  // Makes the combo box in the tool bar's window, and its edit field over
  // it through CreateEdit.
  bool CreateCombo(CWnd* parent, const RECT& rect, DWORD style);
  CComboBox* GetComboBox() { return m_pWndCombo.GetSafeHwnd() ? &m_pWndCombo : nullptr; }
  CMFCToolBarComboBoxEdit* GetEditCtrl() { return m_pWndEdit.get(); }
  // Whether the combo box's list is dropped down now.
  bool IsDroppedDown() const { return m_dropped; }
  // The edit field over the combo box (the caller owns it); null when it
  // cannot be made.
  virtual CMFCToolBarComboBoxEdit* CreateEdit(CWnd* parent, const RECT& rect, DWORD style);

 private:
  CComboBox m_pWndCombo;
  std::unique_ptr<CMFCToolBarComboBoxEdit> m_pWndEdit;
  bool m_dropped = false;
};

}  // namespace kwin
