/*
 * Turns the system date-time picker into two controls: an angle input and a labelled date-and-time
 * field. The angle input gives the picker a format of callback fields, then answers its requests
 * for field sizes, texts and keys from m_fields, so the picker's own date is not used. Spin steps
 * are turned into key messages and take the same path as typing. The date-and-time field keeps its
 * value in m_value and passes changes and right-clicks on to its parent.
 */
#include "ui/controls/dms_input_ctrl.h"

#include <algorithm>
#include <climits>

#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"

namespace Kelo {

using namespace kwin;

namespace {

// A resource text; a key without a text reads as empty.
std::u16string resource_text(unsigned id, const char16_t* key) {
  // An empty answer makes the constructor fall back to the default format, and set_sign_chars to
  // the default letters.
  const resource_mgr& mgr = keloview_resources();
  if (!mgr) return {};
  const CKeloString s = mgr.getString(id);
  const std::u16string text(s.GetString(), static_cast<std::size_t>(s.GetLength()));
  return text == key ? std::u16string() : text;
}

// A context in the window's font, for measuring.
void select_window_font(CDC& dc, HWND hwnd) {
  LOGFONTW font;
  dc.SelectFont(GetWindowLogFont(hwnd, font) ? font : uiConfig().UIFont().LogFont());
}

}  // namespace

CKeloDmsInputCtrl::CKeloDmsInputCtrl()
    : CKeloDmsInputCtrl(resource_text(keloview_text::latlonInputFormat, u"latlonInputFormat"),
                        resource_text(keloview_text::latlonInputNSEW, u"latlonInputNSEW")) {}

CKeloDmsInputCtrl::CKeloDmsInputCtrl(const std::u16string& format, const std::u16string& signLetters)
    : m_format(format.empty() ? dms_input_fields::default_format : format) {
  m_fields.set_sign_chars(signLetters);
}

void CKeloDmsInputCtrl::PreSubclassWindow() {
  CDateTimeCtrl::PreSubclassWindow();
  // Runs InitFormat a second time once messages are delivered, measuring with the font the window
  // has by then.
  PostMessage(WM_APP);
  m_fields.set_longitude((GetStyle() & DTS_LONGDATEFORMAT) != 0);
  // The toolkit paints a new dialog before it delivers posted messages: the
  // picker would show its own date until the posted set-up came.
  InitFormat();
}

void CKeloDmsInputCtrl::InitFormat() {
  CDC dc;
  select_window_font(dc, GetSafeHwnd());
  m_pickerFormat = dms_input_fields::picker_format(m_format, [&dc](const std::u16string& t) { return dc.GetTextExtent(t).cx; });
  SetFormat(m_pickerFormat);
}

void CKeloDmsInputCtrl::Repaint() {
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloDmsInputCtrl::SetValue(const angle_2<double>& value) {
  m_fields.set_value(value);
  Repaint();
}

void CKeloDmsInputCtrl::SetValid(bool valid) {
  const bool focused = GetSafeHwnd() && GetFocus() == GetSafeHwnd();
  if (m_fields.set_valid(valid, focused)) Repaint();
}

void CKeloDmsInputCtrl::NotifyChanged() {
  // Off until EnableNotification(true). The record lives on the stack, which is enough because
  // SendMessage returns only after the parent has handled it.
  if (!m_notify) return;
  const HWND parent = GetParent(GetSafeHwnd());
  if (!parent) return;
  NMHDR h{GetSafeHwnd(), static_cast<std::uintptr_t>(GetDlgCtrlID()), DMSN_CHANGED};
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&h));
}

void CKeloDmsInputCtrl::EndInput() {
  m_fields.end_input();
  // Repaints even if nothing was being typed; a field that was typed goes back to its padded
  // width.
  Repaint();
}

void CKeloDmsInputCtrl::OnDeltaPos(int delta) {
  // INT_MIN has no positive counterpart, so std::abs could not take it.
  if (delta == 0 || delta == INT_MIN) return;
  const WPARAM key = delta > 0 ? VK_UP : VK_DOWN;
  for (int i = 0; i < std::abs(delta); ++i) {
    // Posted as key presses so that the picker applies them to its current field and reports them
    // as DTN_WMKEYDOWN; a delta of 3 posts three pairs.
    PostMessage(WM_KEYDOWN, key, 1);
    PostMessage(WM_KEYUP, key, 0x10000001);
  }
}

LRESULT CKeloDmsInputCtrl::OnNotifyReflect(NMHDR* h) {
  switch (h->code) {
    case DTN_FORMATQUERY: {
      auto* q = reinterpret_cast<NMDATETIMEFORMATQUERY*>(h);
      const int f = dms_input_fields::field_of_callback(q->pszFormat ? q->pszFormat : u"");
      CDC dc;
      select_window_font(dc, GetSafeHwnd());
      if (f == dms_input_fields::hemisphere) {
        SIZE widest;
        // All four letters are measured, so the field is equally wide for latitude and longitude.
        for (int i = 0; i < 4; ++i) {
          const SIZE s = dc.GetTextExtent(m_fields.sign_char(i));
          widest.cx = std::max(widest.cx, s.cx);
          widest.cy = std::max(widest.cy, s.cy);
        }
        q->szMax = widest;
      } else if (f != dms_input_fields::none) {
        // As many zeros as the field has digits: "00" for minutes, "000" for degrees.
        q->szMax = dc.GetTextExtent(std::u16string(u"000").substr(0, static_cast<std::size_t>(m_fields.field_limits(f).digits)));
      }
      return 1;
    }
    case DTN_FORMAT: {
      auto* n = reinterpret_cast<NMDATETIMEFORMAT*>(h);
      // Counts the texts the picker asks for; WM_LBUTTONDOWN uses the count to tell whether the
      // fields were drawn again.
      ++m_formatCounter;
      const int f = dms_input_fields::field_of_callback(n->pszFormat ? n->pszFormat : u"");
      const std::u16string text = f == dms_input_fields::none ? std::u16string() : m_fields.field_text(f);
      // One place is kept for the closing zero; a longer text is cut.
      const std::size_t count = std::min(text.size(), std::size(n->szDisplay) - 1);
      std::copy_n(text.data(), count, n->szDisplay);
      n->szDisplay[count] = 0;
      n->pszDisplay = nullptr;
      return 1;
    }
    case DTN_WMKEYDOWN: {
      auto* k = reinterpret_cast<NMDATETIMEWMKEYDOWN*>(h);
      const int f = dms_input_fields::field_of_callback(k->pszFormat ? k->pszFormat : u"");
      if (f == dms_input_fields::none) return 1;
      // The new value is stored before NotifyChanged runs, so a parent that calls GetValue in its
      // handler gets the new angle.
      const dms_input_fields::key_result r = m_fields.key_down(f, k->nVirtKey);
      if (r.repaint) Repaint();
      if (r.notify) NotifyChanged();
      return 1;
    }
    default: return 0;
  }
}

LRESULT CKeloDmsInputCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_APP: InitFormat(); return 0;
    case OCM_NOTIFY: return OnNotifyReflect(reinterpret_cast<NMHDR*>(lParam));
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      // Only the picker's own spin button is taken over; returning here keeps the base class from
      // handling the step as well.
      if (h && h->code == UDN_DELTAPOS && h->idFrom == static_cast<std::uintptr_t>(DTP_SPIN_ID)) {
        OnDeltaPos(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        return 1;
      }
      break;
    }
    case WM_KEYDOWN:
      // These keys move to another field, so the typing ends first; the key then still goes to the
      // picker.
      if (wParam == VK_LEFT || wParam == VK_RIGHT) EndInput();
      break;
    case WM_SETFOCUS: {
      const LRESULT r = CDateTimeCtrl::WindowProc(msg, wParam, lParam);
      // Focus makes an invalid control valid with its fields at their stored values, and the
      // parent hears of that as a change.
      if (m_fields.focus_gained()) NotifyChanged();
      Repaint();
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = CDateTimeCtrl::WindowProc(msg, wParam, lParam);
      EndInput();
      return r;
    }
    case WM_LBUTTONDOWN: {
      // Both are read before the picker handles the click, which may change them. UpdateWindow
      // then forces any pending paint, so that a redraw of the fields shows in the counter and
      // ends the typing.
      const int counter = m_formatCounter;
      const bool typing = m_fields.typed_field() != dms_input_fields::none;
      const LRESULT r = CDateTimeCtrl::WindowProc(msg, wParam, lParam);
      UpdateWindow(GetSafeHwnd());
      if (typing && counter != m_formatCounter) EndInput();
      return r;
    }
    default: break;
  }
  return CDateTimeCtrl::WindowProc(msg, wParam, lParam);
}

void DDX_DMSInput(CDataExchange* dx, UINT id, CKeloDmsInputCtrl& ctrl, angle_2<double>& value) {
  dx->PrepareCtrl(static_cast<int>(id));
  // The data exchange runs more than once for a dialog, but the window may be subclassed only the
  // first time.
  if (!ctrl.GetSafeHwnd()) {
    const HWND h = dx->controls().item(static_cast<int>(id));
    if (h) ctrl.SubclassWindow(h);
  }
  // An angle that goes in and out again comes back rounded to a thousandth of a second.
  if (!dx->m_bSaveAndValidate)
    ctrl.SetValue(value);
  else
    value = ctrl.GetValue();
}

// ---------------------------------------------------------------------------

namespace {

// A sample text for measuring the picker; calc_width and create must share it so that their widths
// agree.
constexpr const char16_t* width_pattern = u"9999/99/99 99:99";

int text_width(CDC& dc, const std::u16string& s) { return s.empty() ? 0 : dc.GetTextExtent(s).cx; }

}  // namespace

CKeloDateTimeCtrl::CKeloDateTimeCtrl() : m_label(CKeloColorStatic::system_color, CKeloColorStatic::system_color, -1) {}

CKeloDateTimeCtrl::~CKeloDateTimeCtrl() = default;

int CKeloDateTimeCtrl::calc_width(const format&, bool withLabel, bool, const std::u16string& label) {
  CDC dc;
  dc.SelectFont(uiConfig().UIFont().LogFont());
  // With a thumb of 17, a pattern of 100 and a label of 40 pixels this gives 125, and 173 with the
  // label.
  int w = GetSystemMetrics(SM_CXHTHUMB) + text_width(dc, width_pattern) + 8;
  if (withLabel && !label.empty()) w += text_width(dc, label) + 8;
  return w;
}

bool CKeloDateTimeCtrl::create(const RECT& rect, HWND parent, UINT id) {
  CDC dc;
  const LOGFONTW& font = uiConfig().UIFont().LogFont();
  dc.SelectFont(font);
  TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  const int fontHeight = tm.tmHeight;
  const std::u16string labelText;  // no text at creation
  const int labelPart = labelText.empty() ? 0 : text_width(dc, labelText) + 8;
  // The label gets what the picker leaves over: of the 173 pixels from calc_width, 125 go to the
  // picker and 48 remain, the label text and its 8 pixels of space.
  const int labelWidth =
      rect.width() - (text_width(dc, width_pattern) + GetSystemMetrics(SM_CXHTHUMB) + labelPart + 8);
  // Centred in the height of rect: for 0 to 24 and a font of 16 the label spans 4 to 20, and the
  // picker, 2 pixels larger on both sides, 2 to 22.
  RECT labelRect{rect.left, (rect.top + rect.bottom - fontHeight) / 2, rect.left + labelWidth, 0};
  labelRect.bottom = labelRect.top + fontHeight;
  if (!m_label.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_CENTER, labelRect, parent, -1))
    return false;
  kwin::SetWindowLogFont(m_label.GetSafeHwnd(), font);
  m_label.set_is_toolbar(true);
  const RECT pickerRect{labelRect.right, labelRect.top - 2, rect.right, labelRect.bottom + 2};
  if (!CreateEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE, pickerRect, parent, static_cast<int>(id)))
    return false;
  SetFormat(display_format);
  SetWindowStyleBits(GetSafeHwnd(), GetStyle(), GetExStyle() & ~WS_EX_CLIENTEDGE);
  // Windows applies a changed border style only after SWP_FRAMECHANGED; the other flags keep
  // position, size and order.
  SetWindowPos(GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  kwin::SetWindowLogFont(GetSafeHwnd(), font);
  SYSTEMTIME t;
  // Starts from the time the picker shows, so that set_datetime compares with what is on screen.
  if (GetTime(t)) m_value = systime(t);
  return true;
}

bool CKeloDateTimeCtrl::set_datetime(const systime& value) {
  const systime old = m_value;
  m_value = value;
  // The picker shows no seconds, so it is set only when the minute changes: 60000 and 119999 are
  // both minute 1, 120000 is minute 2. m_value keeps the exact value either way.
  if (old.value() / 60000 == value.value() / 60000) return true;
  return SetTime(value.localtime());
}

void CKeloDateTimeCtrl::set_label(const std::u16string& text) {
  // Before create there is no label window, and the text is not remembered for later.
  if (m_label.GetSafeHwnd()) m_label.SetWindowText(text);
}

bool CKeloDateTimeCtrl::EnableWindow(bool enable) {
  // The label follows the picker's state, but the answer is the picker's alone.
  if (m_label.GetSafeHwnd()) kwin::EnableWindow(m_label.GetSafeHwnd(), enable);
  return kwin::EnableWindow(GetSafeHwnd(), enable);
}

void CKeloDateTimeCtrl::notify_parent(int code, const systime& value, bool flag) {
  const HWND parent = GetParent(GetSafeHwnd());
  if (!parent) return;
  NMKELODATETIME n;
  n.hdr = {GetSafeHwnd(), static_cast<std::uintptr_t>(GetDlgCtrlID()), static_cast<UINT>(code)};
  n.value = value.value();
  n.flag = flag;
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&n));
}

LRESULT CKeloDateTimeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == OCM_NOTIFY) {
    const auto* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->code == DTN_DATETIMECHANGE) {
      if (!GetParent(GetSafeHwnd())) return 1;
      SYSTEMTIME t;
      // If the time cannot be read, m_value keeps its old value and the parent is still told.
      if (GetTime(t)) m_value = systime(t);
      // Shows the new time before the parent's handler runs, which may take a while.
      UpdateWindow(GetSafeHwnd());
      notify_parent(static_cast<int>(DTN_KELO_CHANGED), m_value, false);
      return 1;
    }
    // Other reflected notifications end here and do not reach the base class.
    return 0;
  }
  // The parent gets a right-click notification in place of the context menu message, which goes no
  // further even without a parent.
  if (msg == WM_CONTEXTMENU) {
    const HWND parent = GetParent(GetSafeHwnd());
    if (!parent) return 1;
    NMHDR h{GetSafeHwnd(), static_cast<std::uintptr_t>(GetDlgCtrlID()), NM_RCLICK};
    kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&h));
    return 1;
  }
  return CDateTimeCtrl::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
