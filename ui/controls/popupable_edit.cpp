/*
 * Draws a combo-like field and places a real edit window over its value part only while the user
 * edits. Focus or a press on the value starts editing; Enter, Tab or losing the focus stores the
 * text, and Escape drops it. A press on the button asks the parent for a popup instead. Drawing
 * computes the value and button rectangles that hit testing and the editor's placement use, so the
 * control must have been drawn before either works.
 */
#include "ui/controls/popupable_edit.h"

#include <wx/cursor.h>
#include <wx/window.h>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/visual_manager.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr DWORD ES_CENTER_ = 0x1, ES_RIGHT_ = 0x2, ES_AUTOHSCROLL_ = 0x80;

// Right and bottom edges are outside, so the column where the value ends and the button starts
// belongs to the button alone.
bool rect_contains(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

int ui_text_height() {
  CDC dc;
  dc.SelectFont(uiConfig().UIFont().LogFont());
  return dc.GetTextExtent(u"0").cy;
}

}  // namespace

CKeloPopupableEditCtrl::CKeloPopupableEditCtrl() {
  register_class();
  // The keys typed in the editor come through here; the answer tells it whether the key was taken.
  m_editor.on_key = [this](UINT vk) { return PreTranslateMessage(WM_KEYDOWN, vk, 0); };
}

// Removes the editor without EndEdit, so text still being edited is neither stored nor reported.
CKeloPopupableEditCtrl::~CKeloPopupableEditCtrl() { m_editor.destroy(); }

void CKeloPopupableEditCtrl::SetText(const std::u16string& text) {
  SetWindowText(text);
  if (redraw_enabled()) refresh();
}

void CKeloPopupableEditCtrl::EndPopup() {
  if (!m_poppedUp) return;
  m_poppedUp = false;
  m_hover = part_none;
  refresh();
}

void CKeloPopupableEditCtrl::draw_control(CKeloMemDC& dc) const {
  const SIZE c = client_size();
  const RECT box{0, 0, c.cx, c.cy};
  // In a client area of 100 by 22 the button spans 84 to 99 across and 1 to 21 down, and the value
  // gets 0 to 84 at full height. The members are mutable because drawing is const.
  m_buttonRect = RECT{c.cx - 16, 1, c.cx - 1, c.cy - 1};
  m_valueRect = RECT{0, 0, c.cx - 16, c.cy};
  if (flat_state() == 0) m_hover = part_none;
  const bool disabled = GetSafeHwnd() && !IsWindowEnabled();
  const bool editing = m_editor.exists();
  CKeloVisualManager::DrawComboBox(CVisualManager::GetInstance(), dc, box, m_buttonRect, disabled, editing,
                                   m_hover != part_none || editing || m_poppedUp, m_poppedUp, m_hover == part_button,
                                   nullptr);
  dc.SelectFont(uiConfig().UIFont().LogFont());
  const int h = dc.GetTextExtent(u"0").cy;
  RECT r{m_valueRect.left + 3, m_valueRect.top + 2, m_valueRect.right - 2, m_valueRect.bottom - 2};
  if (r.height() > h) r.top += (r.height() - h) / 2;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  // Centring wins when both alignment bits are set.
  if (m_editStyle & ES_CENTER_)
    format |= DT_CENTER;
  else if (m_editStyle & ES_RIGHT_)
    format |= DT_RIGHT;
  dc.DrawText(GetWindowText(), &r, format);
}

bool CKeloPopupableEditCtrl::StartEdit() {
  // The guard is set while EndEdit runs: a focus change caused by removing the editor or by the
  // parent's answer must not open a new one.
  if (m_guard || m_editor.exists() || !GetSafeHwnd()) return false;
  const int h = ui_text_height();
  RECT r{m_valueRect.left + 2, m_valueRect.top + 2, m_valueRect.right - 2, m_valueRect.bottom - 2};
  if (r.height() > h) {
    // With a value rectangle 22 high, r runs from 2 to 20; text 14 high moves the top to 4 and the
    // bottom to 18.
    r.top += (r.height() - h) / 2;
    r.bottom = r.top + h;
  }
  if (!m_editor.CreateEx(0, u"Edit", u"", m_editStyle | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL_, r, GetSafeHwnd(),
                         editor_id))
    return false;
  kwin::SetWindowLogFont(m_editor.GetSafeHwnd(), uiConfig().UIFont().LogFont());
  m_editor.SetWindowText(GetWindowText());
  if (wxWindow* w = m_editor.GetWxWindow()) w->SetFocus();
  return true;
}

void CKeloPopupableEditCtrl::EndEdit(bool cancelled) {
  if (m_guard || !m_editor.exists()) return;
  m_guard = true;
  // The order matters: the text is read before the editor is destroyed, and the parent is told
  // afterwards, so it already finds the new text in GetText. After a cancel it finds the old one.
  if (!cancelled) SetWindowText(m_editor.GetWindowText());
  m_editor.destroy();
  NMKELOPOPUPEDIT rec;
  rec.cancelled = cancelled;
  notify_parent(notify_edit_end, &rec.hdr);
  refresh();
  m_guard = false;
}

bool CKeloPopupableEditCtrl::on_set_focus(HWND) {
  refresh();
  StartEdit();
  return true;
}

bool CKeloPopupableEditCtrl::on_kill_focus(HWND gaining) {
  refresh();
  // StartEdit itself moves the focus to the editor; without this test that would end the editing
  // just begun.
  if (gaining != m_editor.GetSafeHwnd()) EndEdit(false);
  return true;
}

bool CKeloPopupableEditCtrl::on_lbutton_down(std::uint32_t flags, const POINT& p) {
  if (rect_contains(m_buttonRect, p)) {
    NMKELOPOPUPEDIT rec;
    // Only a non-zero answer shows the button as pressed, and it stays so until the parent calls
    // EndPopup.
    if (notify_parent(notify_popup, &rec.hdr) != 0) {
      m_poppedUp = true;
      refresh();
    }
    return true;
  }
  if (StartEdit()) {
    // The caret lands where the user clicked.
    const POINT at = MapWindowPoint(GetSafeHwnd(), m_editor.GetSafeHwnd(), p);
    m_editor.PostMessage(WM_LBUTTONDOWN, flags,
                         MAKELPARAM(static_cast<unsigned>(at.x) & 0xFFFF, static_cast<unsigned>(at.y) & 0xFFFF));
  }
  return true;
}

bool CKeloPopupableEditCtrl::on_mouse_move(std::uint32_t, const POINT& p) {
  // The hover part stays as it is while editing, when the field is drawn highlighted anyway.
  if (m_editor.exists()) return true;
  const int part = rect_contains(m_valueRect, p) ? part_value : rect_contains(m_buttonRect, p) ? part_button : part_none;
  if (part != m_hover) {
    m_hover = part;
    refresh();
  }
  return true;
}

bool CKeloPopupableEditCtrl::on_setcursor(HWND window, UINT hitTest, UINT message) {
  if (window == GetSafeHwnd() && hitTest == HTCLIENT) {
    const POINT p = ScreenToClient(GetSafeHwnd(), GetCursorPos());
    if (rect_contains(m_valueRect, p)) {
      if (wxWindow* w = GetWxWindow()) w->SetCursor(wxCursor(wxCURSOR_IBEAM));
      return true;
    }
    if (wxWindow* w = GetWxWindow()) w->SetCursor(wxNullCursor);
  }
  return CKeloFlatControl<CKeloControlBase>::on_setcursor(window, hitTest, message);
}

bool CKeloPopupableEditCtrl::OnStateChange(std::uint32_t clear, std::uint32_t set) {
  const bool changed = CKeloFlatControl_Base<CKeloControlBase>::OnStateChange(clear, set);
  if (changed && GetSafeHwnd()) refresh(true);
  return changed;
}

bool CKeloPopupableEditCtrl::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_KEYDOWN || !m_editor.exists()) return false;
  switch (wParam) {
    case VK_TAB:
      EndEdit(false);
      // The control gets the Tab after the editor is gone, so it can be handled as a key of the
      // control itself.
      PostMessage(WM_KEYDOWN, VK_TAB, 0);
      return true;
    case VK_RETURN: EndEdit(false); return true;
    case VK_ESCAPE: EndEdit(true); return true;
    default: return false;
  }
}

LRESULT CKeloPopupableEditCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Focus that returns to the control itself leaves the editor open; EndEdit does nothing if the
  // editing is already over.
  if (msg == WM_COMMAND && LOWORD(wParam) == editor_id && HIWORD(wParam) == EN_KILLFOCUS) {
    // Focus went from the editor to somewhere else than this control.
    if (m_editor.exists() && !(wxWindow::FindFocus() == GetWxWindow())) {
      EndEdit(false);
    }
    return 0;
  }
  if (msg == WM_SETTEXT) {
    // The base class handles the new text first, so the redraw shows it.
    const LRESULT r = CKeloFlatControl<CKeloControlBase>::WindowProc(msg, wParam, lParam);
    if (redraw_enabled()) refresh();
    return r;
  }
  return CKeloFlatControl<CKeloControlBase>::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
