/*
 * Draws a label, a percentage and a drop-down button, and lets the user change the value by typing
 * in an edit box or dragging a popup slider. The value is a float from 0 to 1, while text and
 * slider count in percent. User changes go through offer(), which asks the parent by WM_NOTIFY and
 * takes back a value the parent may have altered; SetValue changes it without asking. paint_into()
 * computes the rectangles that mouse handling, editor and popup rely on, so these follow the last
 * painting.
 */
#include "ui/controls/ratio_ctrl.h"

#include <wx/cursor.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/controls/visual_manager.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr const char16_t* ratio_class = u"KeloRatioCtrl";
constexpr DWORD ES_AUTOHSCROLL_ = 0x80;
constexpr std::uint32_t digits_and_percent = 0x10080000;

bool inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

using kwin::point_of;

SIZE ui_text_extent(const std::u16string& text) {
  CDC dc;
  dc.SelectFont(uiConfig().UIFont().LogFont());
  return dc.GetTextExtent(text);
}

// The value box inset by 2 (1 more on the left), its top moved down to
// centre a line of the UI font when that fits.
RECT text_rect(const RECT& value, int textHeight) {
  RECT r{value.left + 3, value.top + 2, value.right - 2, value.bottom - 2};
  // A box 20 high with text 12 high leaves r 16 high and room 4, so the top moves down by 2.
  const int room = r.height() - textHeight;
  if (room > 0) r.top += room / 2;
  return r;
}

}  // namespace

float ratio_clamp(float value) {
  if (!(value > 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

std::u16string ratio_text(float value) {
  char buf[32];
  // Rounds to a whole percent: 0.256 reads 26%.
  std::snprintf(buf, sizeof buf, "%.0f%%", static_cast<double>(value) * 100.0);
  std::u16string out;
  for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

float ratio_from_text(const std::u16string& text) {
  // Only the leading number counts: other characters stop it anyway.
  std::string s;
  for (char16_t c : text) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  // strtod stops at the percent sign, so "45%" gives 0.45. Text without a leading number gives 0,
  // and 250 is clamped to 1.
  return ratio_clamp(static_cast<float>(std::strtod(s.c_str(), nullptr) / 100.0));
}

CKeloRatioCtrl::CKeloRatioCtrl() : m_editor(digits_and_percent, 3, 0) {
  // Static, so that the brush lasts as long as the window class registered with it.
  static const CBrush face(GetSysColor(COLOR_BTNFACE));
  KeloRegisterWndClass(ratio_class, face.GetSafeHandle(), IDC_ARROW, 0x400B, GetSysColor(COLOR_BTNFACE));
  // Keys pressed in the editor reach PreTranslateMessage through this callback, and there Tab,
  // Enter and Escape end the edit.
  m_editor.on_key = [this](UINT vk) { return PreTranslateMessage(WM_KEYDOWN, vk, 0); };
  m_popup.SetNotifyMessage(this, popup_message);
}

CKeloRatioCtrl::~CKeloRatioCtrl() {
  // The slider and the editor go before the window they report to.
  m_popup.DestroyPanel();
  m_editor.destroy();
  if (wxWindow* w = GetWxWindow()) {
    Detach();
    w->Destroy();
  }
}

bool CKeloRatioCtrl::Create(const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, ratio_class, u"Ratio", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent,
                  static_cast<int>(id));
}

void CKeloRatioCtrl::repaint() {
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloRatioCtrl::SetValue(float value) {
  value = ratio_clamp(value);
  if (value == m_value) return;
  m_value = value;
  repaint();
}

void CKeloRatioCtrl::SetLabel(const std::u16string& label) {
  m_label = label;
  repaint();
}

int CKeloRatioCtrl::CalcWidth(const std::u16string& label) {
  const int l = label.empty() ? 0 : ui_text_extent(label).cx;
  return l + ui_text_extent(u"9999%").cx + 22;
}

// Returns the value to store and leaves m_value to the caller. An answer of 0 keeps the offered
// value; any other answer takes rec.value. If 0.8 is offered and the parent writes 0.5, a nonzero
// answer yields 0.5 and a zero answer 0.8. With no parent to ask, the value is just clamped.
// SendMessage waits for the answer, so the record can live on the stack.
float CKeloRatioCtrl::offer(float value, bool tracking, bool closing) {
  const HWND parent = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : HWND{};
  if (!parent) return ratio_clamp(value);
  NMKELORATIO rec;
  rec.hdr.hwndFrom = GetSafeHwnd();
  rec.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  rec.hdr.code = notify_code;
  rec.tracking = tracking;
  rec.closing = closing;
  rec.value = value;
  const LRESULT answer =
      kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec));
  return ratio_clamp(answer != 0 ? rec.value : value);
}

void CKeloRatioCtrl::paint_into(canvas& dc, const SIZE& client) {
  const RECT all{0, 0, client.cx, client.cy};
  const bool disabled = GetSafeHwnd() && !IsWindowEnabled();
  dc.FillSolidRect(all, get_iconbar_color());
  dc.SelectFont(uiConfig().UIFont().LogFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  // An empty label takes no width, but its line height is still needed to centre the value, hence
  // the digit.
  const SIZE label = m_label.empty() ? SIZE{0, dc.GetTextExtent(u"0").cy} : dc.GetTextExtent(m_label);
  if (!m_label.empty()) {
    RECT lr{1, (client.cy - label.cy) / 2, 1 + label.cx, (client.cy - label.cy) / 2 + label.cy};
    dc.DrawText(m_label, &lr, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  // With a client area 100 by 22 and a label 30 wide, the box spans 34 to 99, the button 83 to 98
  // and the value 34 to 83.
  const RECT box{label.cx + 4, 0, client.cx - 1, client.cy - 1};
  m_buttonRect = RECT{box.right - 16, box.top + 1, box.right - 1, box.bottom - 1};
  m_valueRect = RECT{box.left, box.top, box.right - 16, box.bottom};
  // Moves outside the window are not reported to on_mouse_move, so a part left highlighted is
  // cleared here once the control is no longer hot.
  if (flat_state() == 0) m_hover = part_none;
  const bool editing = m_editor.exists(), popped = is_popped_up();
  CKeloVisualManager::DrawComboBox(CVisualManager::GetInstance(), dc, box, m_buttonRect, disabled, editing,
                                   m_hover != part_none || editing || popped, popped, m_hover == part_button, nullptr);
  dc.SetTextColor(GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  RECT tr = text_rect(m_valueRect, label.cy);
  dc.DrawText(ratio_text(m_value), &tr, DT_SINGLELINE | DT_NOPREFIX);
}

void CKeloRatioCtrl::StartEdit() {
  // The guard is up while an editor is being taken down; focus returning to this window at that
  // moment would otherwise open a new one through WM_SETFOCUS.
  if (m_guard || m_editor.exists() || !GetSafeHwnd()) return;
  const int h = ui_text_extent(u"0").cy;
  RECT r{m_valueRect.left + 2, m_valueRect.top + 2, m_valueRect.right - 2, m_valueRect.bottom - 2};
  // Shrinks the editor to one line of text centred in the box; a box too low for that is used at
  // its full height.
  if (r.height() > h) {
    r.top += (r.height() - h) / 2;
    r.bottom = r.top + h;
  }
  if (!m_editor.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL_, r, GetSafeHwnd(), editor_id))
    return;
  m_editor.SetDigitLength(3, 0);
  if (wxWindow* w = m_editor.GetWxWindow()) {
    LOGFONTW f = uiConfig().UIFont().LogFont();
    SetWindowLogFont(m_editor.GetSafeHwnd(), f);
    w->SetFocus();
  }
  m_editor.SetWindowText(ratio_text(m_value));
  // Selects the whole text, so typing replaces the old number.
  m_editor.SetSel(0, -1);
  repaint();
}

void CKeloRatioCtrl::EndEdit(bool apply) {
  if (m_guard || !m_editor.exists()) return;
  // Destroying the editor takes its focus away, and the resulting EN_KILLFOCUS would call EndEdit
  // again; the guard turns that call away. It is already up during offer(), because the parent may
  // move the focus while it answers.
  m_guard = true;
  if (apply) {
    const float typed = ratio_from_text(m_editor.GetWindowText());
    if (typed != m_value) m_value = offer(typed, false, false);
  }
  m_editor.destroy();
  m_guard = false;
  repaint();
}

void CKeloRatioCtrl::OpenPopup() {
  if (is_popped_up() || !GetSafeHwnd()) return;
  // Kept for a cancelled popup, because dragging changes m_value as it goes.
  m_savedValue = m_value;
  const RECT r{m_valueRect.left, m_valueRect.bottom, m_valueRect.left + 200, m_valueRect.bottom + 18};
  if (!m_popup.Create(r, GetSafeHwnd())) {
    KeloSysLog(syslog_error, "CKeloRatioCtrl: create slider: %d\n", 0);
    return;
  }
  m_popup.SetRange(0, 100);
  m_popup.SetPos(static_cast<int>(m_value * 100));
  m_popup.SetBackColor(GetSysColor(COLOR_WINDOW));
  const POINT tl = ClientToScreen(GetSafeHwnd(), POINT{m_valueRect.left, m_valueRect.top});
  const POINT br = ClientToScreen(GetSafeHwnd(), POINT{m_buttonRect.right, m_valueRect.bottom});
  m_popup.Popup(RECT{tl.x, tl.y, br.x, br.y});
  repaint();
}

void CKeloRatioCtrl::EndPopup(bool cancelled, bool closing) {
  if (!is_popped_up()) return;
  // Cancelling is offered to the parent as well: it has been told of the values along the way and
  // has to hear of the return to the saved one. The position is read while the panel still exists.
  const float value = cancelled ? m_savedValue : static_cast<float>(m_popup.GetPos()) / 100.0f;
  m_value = offer(value, false, closing);
  m_popup.DestroyPanel();
  m_hover = part_none;
  repaint();
}

void CKeloRatioCtrl::on_lbutton_down(const POINT& p) {
  if (!m_editor.exists() && inside(m_valueRect, p)) {
    StartEdit();
  } else if (inside(m_buttonRect, p)) {
    if (!is_popped_up())
      OpenPopup();
    else
      EndPopup(false, true);
  }
}

void CKeloRatioCtrl::on_mouse_move(const POINT& p) {
  if (m_editor.exists()) return;
  const int part = inside(m_valueRect, p) ? part_value : inside(m_buttonRect, p) ? part_button : part_none;
  if (part != m_hover) {
    m_hover = part;
    repaint();
  }
}

bool CKeloRatioCtrl::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_KEYDOWN || !m_editor.exists()) return false;
  switch (wParam) {
    case VK_TAB:
      EndEdit(true);
      // Posted rather than sent, so the Tab arrives at this window after the editor has gone.
      PostMessage(WM_KEYDOWN, VK_TAB, 0);
      return true;
    case VK_RETURN: EndEdit(true); return true;
    case VK_ESCAPE:
      // Bypasses EndEdit, so the parent is not asked and m_value stays. The guard keeps the loss
      // of focus from applying the typed text after all.
      m_guard = true;
      m_editor.destroy();
      m_guard = false;
      repaint();
      return true;
    default: return false;
  }
}

LRESULT CKeloRatioCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      wxDC* target = paint_dc(GetSafeHwnd());
      wxWindow* w = GetWxWindow();
      if (!target || !w) return 0;
      const wxSize size = w->GetClientSize();
      // Drawing off screen and copying once avoids flicker. The image is at least 1 by 1 even when
      // the window has no area.
      image_canvas off(std::max(size.x, 1), std::max(size.y, 1));
      paint_into(off, SIZE{size.x, size.y});
      window_dc dc(*target);
      dc.BitBlt(0, 0, size.x, size.y, &off, 0, 0, SRCCOPY);
      return 0;
    }
    // Claims the background as erased, since paint_into fills the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      // While the slider is up, Enter and Escape end it.
      if (is_popped_up()) m_popup.PreTranslateMessage(msg, wParam, lParam);
      return 1;
    case WM_LBUTTONUP: return 0;
    case WM_LBUTTONDOWN:
      on_lbutton_down(point_of(lParam));
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(point_of(lParam));
      break;  // then the flat control's hover
    case WM_SETFOCUS: {
      // Gaining the focus is enough to start typing, without a click on the value.
      StartEdit();
      return CKeloFlatControl<CWnd>::WindowProc(msg, wParam, lParam);
    }
    case WM_SETCURSOR:
      // wParam names the window under the pointer and the low word of lParam the hit test, so the
      // cursor is changed just over this control's own client area.
      if (HWND{static_cast<std::uint32_t>(wParam)} == GetSafeHwnd() && LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
        const POINT p = ScreenToClient(GetSafeHwnd(), GetCursorPos());
        if (inside(m_valueRect, p)) {
          if (wxWindow* w = GetWxWindow()) w->SetCursor(wxCursor(wxCURSOR_IBEAM));
          return 1;
        }
        // Takes the I-beam away again outside the value box, then leaves the rest to the base
        // handler.
        if (wxWindow* w = GetWxWindow()) w->SetCursor(wxNullCursor);
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == editor_id && HIWORD(wParam) == EN_KILLFOCUS) {
        // Losing the focus applies the typed text, as Enter does.
        EndEdit(true);
        return 0;
      }
      break;
    case popup_message:
      if (wParam == CKeloPopupSlider::notify_moved) {
        const auto* rec = reinterpret_cast<const NMKELOSLIDER*>(lParam);
        // Slider position 45 becomes 0.45. It is offered with tracking set, which lets the parent
        // tell a value in passing from the final one that EndPopup offers.
        const float v = static_cast<float>(rec->position) / 100.0f;
        m_value = GetSafeHwnd() ? offer(v, true, false) : ratio_clamp(v);
        repaint();
      } else {
        // The low word says whether the popup was cancelled, the high word becomes the closing
        // flag.
        EndPopup(LOWORD(static_cast<std::uintptr_t>(lParam)) != 0, HIWORD(static_cast<std::uintptr_t>(lParam)) != 0);
      }
      return 0;
    default: break;
  }
  return CKeloFlatControl<CWnd>::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
