/*
 * Draws the faces of tool-bar buttons and builds the combo-box button from two child windows of
 * the tool bar, a combo box with an edit field over it. CreateCombo makes the combo box first,
 * then asks the virtual CreateEdit for the field. The combo box's own events keep the dropped-down
 * flag current.
 */
#include "platform/ui/toolbar_button.h"

#include <wx/combobox.h>
#include <wx/window.h>

#include "platform/ui/canvas.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"

namespace kwin {

CMFCToolBarButton::CMFCToolBarButton(UINT id, int image, const std::u16string& text)
    : m_nID(id), m_iImage(image), m_strText(text) {}

CMFCToolBarButton::~CMFCToolBarButton() = default;

void CMFCToolBarButton::SetStyle(UINT style) { m_nStyle = style; }

void CMFCToolBarButton::OnDraw(canvas& dc, const RECT& rect, bool highlighted) {
  const bool disabled = (m_nStyle & TBBS_DISABLED) != 0;
  // Pressed or checked wins over highlighted, and a disabled button gets no highlight frame.
  if (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED))
    dc.Draw3dRect(rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  else if (highlighted && !disabled)
    dc.Draw3dRect(rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  if (!m_bText || m_strText.empty()) return;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  RECT r = rect;
  dc.DrawText(m_strText, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

CMFCToolBarComboBoxEdit::~CMFCToolBarComboBoxEdit() {
  // Detached first, so the wrapper no longer refers to the window when it is destroyed.
  if (wxWindow* w = GetWxWindow()) {
    Detach();
    w->Destroy();
  }
}

bool CMFCToolBarComboBoxEdit::PreTranslateMessage(UINT, WPARAM, LPARAM) { return false; }

LRESULT CMFCToolBarComboBoxEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A key that PreTranslateMessage takes ends here with 1 and does not reach CEdit.
  if (msg == WM_KEYDOWN && PreTranslateMessage(msg, wParam, lParam)) return 1;
  return CEdit::WindowProc(msg, wParam, lParam);
}

CMFCToolBarComboBoxButton::~CMFCToolBarComboBoxButton() {
  m_pWndEdit.reset();
  if (wxWindow* w = m_pWndCombo.GetWxWindow()) {
    m_pWndCombo.Detach();
    w->Destroy();
  }
}

bool CMFCToolBarComboBoxButton::CreateCombo(CWnd* parent, const RECT& rect, DWORD style) {
  if (!parent || !m_pWndCombo.CreateEx(0, u"ComboBox", u"", style, rect, parent->GetSafeHwnd(), static_cast<int>(m_nID)))
    return false;
  if (wxWindow* w = m_pWndCombo.GetWxWindow()) {
    w->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
      m_dropped = true;
      e.Skip();
    });
    w->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& e) {
      m_dropped = false;
      e.Skip();
    });
  }
  // A null field does not fail the call: the combo box stays and GetEditCtrl gives null.
  m_pWndEdit.reset(CreateEdit(parent, rect, WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  return true;
}

CMFCToolBarComboBoxEdit* CMFCToolBarComboBoxButton::CreateEdit(CWnd* parent, const RECT& rect, DWORD style) {
  auto edit = std::make_unique<CMFCToolBarComboBoxEdit>();
  if (!parent || !edit->CreateEx(0, u"Edit", u"", style, rect, parent->GetSafeHwnd(), static_cast<int>(m_nID)))
    return nullptr;
  // Ownership passes to the caller; on the failure path above the unique_ptr frees the object.
  return edit.release();
}

}  // namespace kwin
