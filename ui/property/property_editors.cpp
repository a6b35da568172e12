/*
 * Provides the in-place editors a property grid opens over a value, a text box and a date-time
 * picker, and the routine that takes an editor down. Both end an edit through the value's
 * OnDeactivate, passing true only for Escape; on focus loss the picker calls it directly, while
 * the text box reports to the grid. For the duration formats the picker holds a moment counted
 * from a fixed origin, so the hours can pass 23. The picker's notifications ask for the hour
 * field's width and text and bring its keys, and show_hours writes each changed count back.
 */
#include "ui/property/property_editors.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <string>

#include "platform/ui/font_roles.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace Kelo {

using namespace kwin;

void SetWindowLogFont(HWND hwnd, const LOGFONTW& font) { kwin::SetWindowLogFont(hwnd, font); }

// Takes ownership of the editor, so the caller must not use or delete it afterwards; null is
// ignored. The handle, the window and the focus state are read first because Detach cuts the
// object off from its window.
void DestroyPropertyEditor(CKeloPropertyCtrl& grid, CWnd* editor) {
  if (!editor) return;
  const HWND h = editor->GetSafeHwnd();
  wxWindow* w = editor->GetWxWindow();
  const bool hadFocus = h && (GetFocus() == h);
  editor->Detach();
  // Comes after Detach, so the focus loss this causes finds the picker without a handle and its
  // handler does not end the edit a second time.
  if (hadFocus && grid.GetSafeHwnd()) SetFocus(grid.GetSafeHwnd());
  if (w) {
    w->Hide();
    wxTheApp->ScheduleForDestruction(w);
  }
  // Deletion waits for a later turn of the event loop, so that an editor's handler still on the
  // call stack can return before its object goes.
  wxTheApp->CallAfter([editor] { delete editor; });
}

bool CKeloPropertyEditCtrl::Create(const RECT& rect, HWND parent, UINT id) {
  if (!CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, parent, static_cast<int>(id)))
    return false;
  kwin::SetWindowLogFont(GetSafeHwnd(), m_grid->font());
  SetFocus(GetSafeHwnd());
  return true;
}

LRESULT CKeloPropertyEditCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
          m_value->OnDeactivate(*m_grid, wParam == VK_ESCAPE);
          return 1;  // this object may be gone: nothing more here
        // Row and page movement belongs to the grid. The key is posted, not sent, so the grid acts
        // on it only after this handler has returned, even if that ends the edit.
        case 0x21:
        case 0x22:
        case VK_UP:
        case VK_DOWN: m_grid->PostMessage(WM_KEYDOWN, wParam, lParam); return 1;
        default: break;
      }
      break;
    case WM_KILLFOCUS: {
      // The base class runs first and its result is kept, because kill_focus may end this edit;
      // wParam carries the window that gains the focus.
      const LRESULT r = CKeloEditCtrl::WindowProc(msg, wParam, lParam);
      m_grid->kill_focus(HWND{static_cast<std::uint32_t>(wParam)});
      return r;
    }
    default: break;
  }
  return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo

// ---- date-time picker ----------------------------------------------------------------

namespace Kelo {

namespace {

bool is_duration(unsigned format) { return format == 5 || format == 6; }

// The origin of the duration formats' hour count.
systime hour_origin() { return systime(1900, 1, 1, 0, 0, 0, 0, milliseconds(0)); }

// Zero has one digit, 99 two and 100 three; a negative number counts as one.
int decimal_digits(std::int64_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

CKeloPropertyDateTimeCtrl::CKeloPropertyDateTimeCtrl(CKeloPropertyCtrl& grid, CKeloPropertyDateTime& value)
    : m_grid(&grid), m_value(&value) {}

// The event handlers bound in Create hold a weak reference to this flag, as the wx window may
// outlive this object.
CKeloPropertyDateTimeCtrl::~CKeloPropertyDateTimeCtrl() { *m_alive = false; }

// The X in formats 5 and 6 is a callback field: the picker asks its owner for the width and text,
// which WindowProc answers with the hour count.
std::u16string CKeloPropertyDateTimeCtrl::get_fmt_string(unsigned format) {
  switch (format) {
    case 0: return u"yyyy/MM/dd HH:mm:ss";
    case 1: return u"yyyy/MM/dd HH:mm";
    case 2: return u"yyyy/MM/dd";
    case 3:
    case 9: return u"HH:mm:ss";
    case 5: return u"X:mm";
    case 6: return u"X:mm:ss";
    case 7: return u"yyyy";
    case 8: return u"yyyy/MM";
    default: return u"HH:mm";
  }
}

bool CKeloPropertyDateTimeCtrl::Create(const RECT& rect, HWND parent, UINT id, unsigned format) {
  m_format = format;
  // Zero differs from every real digit count, so the first show_hours always sets the format
  // again; -1 switches off the hour handling in WindowProc. It is set before the window exists
  // because messages can arrive during creation.
  m_hourDigits = is_duration(format) ? 0 : -1;
  const RECT r{rect.left - 2, rect.top - 2, rect.right, rect.bottom};
  if (!CreateEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE | DTS_UPDOWN, r, parent, static_cast<int>(id)))
    return false;
  SetFormat(get_fmt_string(format));
  kwin::SetWindowLogFont(GetSafeHwnd(), m_grid->font());
  wxWindow* w = GetWxWindow();
  // The picker keeps its own keys; these reach the value first.
  std::weak_ptr<bool> alive = m_alive;
  w->Bind(wxEVT_KEY_DOWN, [this, alive](wxKeyEvent& e) {
    const int k = e.GetKeyCode();
    // The flag is tested before any member is touched. Other keys are skipped so that the picker
    // handles them; the ending keys are consumed.
    if (alive.expired() || !*alive.lock() || !GetSafeHwnd() ||
        (k != WXK_TAB && k != WXK_RETURN && k != WXK_NUMPAD_ENTER && k != WXK_ESCAPE)) {
      e.Skip();
      return;
    }
    m_value->OnDeactivate(*m_grid, k == WXK_ESCAPE);
  });
  w->Bind(wxEVT_KILL_FOCUS, [this, alive](wxFocusEvent& e) {
    e.Skip();
    if (alive.expired() || !*alive.lock() || !GetSafeHwnd()) return;
    m_value->OnDeactivate(*m_grid, false);
  });
  SetFocus(GetSafeHwnd());
  return true;
}

bool CKeloPropertyDateTimeCtrl::get_time(systime& out) const {
  dt d;
  if (!GetTime(d)) return false;
  if (is_duration(m_format)) {
    // The duration is the distance from the origin: a picker at 1900-01-02 01:30 gives 25 h 30
    // min, or 91800000 ms.
    out = systime(systime(d, milliseconds(0)).value() - hour_origin().value());
    return true;
  }
  // Time-only formats replace whatever date the picker holds with a fixed one, so only the time of
  // day comes from the user.
  if (m_format == 9 || m_format == 10) {
    d.year = 0;
    d.month = d.day = 1;
  }
  out = systime(d);
  return true;
}

bool CKeloPropertyDateTimeCtrl::set_time(systime value) {
  if (is_duration(m_format)) {
    // Negative durations show as zero. For 91800000 ms the split is 25 hours and a remainder of
    // 1800000 ms, which carries the minutes and seconds.
    const std::int64_t ms = std::max<std::int64_t>(value.value(), 0);
    show_hours(ms / 3600000, static_cast<int>(ms % 3600000));
    return true;
  }
  dt d = value.localtime();
  if (m_format == 9 || m_format == 10) {
    d.year = 1900;
    d.month = d.day = 1;
  }
  return SetTime(d);
}

void CKeloPropertyDateTimeCtrl::get_text(systime value, unsigned format, CKeloString& out) {
  out = CKeloPropertyDateTime::FormatText(format, value);
}

std::int64_t CKeloPropertyDateTimeCtrl::to_hours(const SYSTEMTIME& st, int& remainder) {
  const std::int64_t ms = systime(st, milliseconds(0)).value() - hour_origin().value();
  // Times before the origin count down from hour -1.
  std::int64_t hours = ms / 3600000;
  std::int64_t rest = ms % 3600000;
  // Division truncates towards zero, so this turns it into a floor and keeps the remainder within
  // 0 to 3599999. Half an hour before the origin, -1800000 ms, becomes hour -1 with remainder
  // 1800000.
  if (rest < 0) {
    rest += 3600000;
    --hours;
  }
  remainder = static_cast<int>(rest);
  return hours;
}

// The inverse of to_hours: hours and remainder give back the same moment.
void CKeloPropertyDateTimeCtrl::to_system_time(SYSTEMTIME& st, std::int64_t hours, int remainder) {
  st = (hour_origin() + milliseconds(hours * 3600000 + remainder)).universal_time();
}

void CKeloPropertyDateTimeCtrl::show_hours(std::int64_t hours, int remainder) {
  SYSTEMTIME st;
  to_system_time(st, hours, remainder);
  SetTime(st);
  const int digits = decimal_digits(hours < 0 ? 0 : hours);
  // The picker asks for the field's width when the format is set, so going from 99 to 100 hours
  // needs the format again, while 25 to 26 does not.
  if (digits != m_hourDigits) {
    m_hourDigits = digits;
    SetFormat(get_fmt_string(m_format));  // the hour field takes its new width
  }
}

// Works out the new hour count from the key and the time shown, leaving minutes and seconds alone
// through the remainder. False means the key has no meaning for the hour field.
bool CKeloPropertyDateTimeCtrl::hour_field_key(int key, const SYSTEMTIME& st) {
  int remainder = 0;
  const std::int64_t hours = to_hours(st, remainder);
  const int digit = key >= '0' && key <= '9' ? key - '0' : key >= 0x60 && key <= 0x69 ? key - 0x60 : -1;
  std::int64_t next = hours;
  if (digit >= 0) {
    next = typed_hours(hours, digit);
  } else if (key == static_cast<int>(VK_BACK)) {
    // Drops the last digit, 123 to 12, and leaves the typing state as it is: during a typed run, a
    // following 5 gives 125.
    next = hours / 10;
  } else {
    m_typingHours = false;
    switch (key) {
      case VK_END: next = m_maxHours; break;
      case VK_HOME: next = 0; break;
      case VK_UP:
      case 0x6B:  // keypad plus
        if (hours < m_maxHours) next = hours + 1;
        break;
      case VK_DOWN:
      case 0x6D:  // keypad minus
        if (hours > 0) next = hours - 1;
        break;
      default: return false;
    }
  }
  if (next != hours) show_hours(next, remainder);
  return true;
}

// With a maximum of 999, typing 1, 2, 3 gives 1, 12, 123; a further 4 would make 1234, so the
// count restarts at 4, and a 5 after that gives 45.
std::int64_t CKeloPropertyDateTimeCtrl::typed_hours(std::int64_t hours, int digit) {
  // The first digit replaces the hours; the next ones append while the
  // maximum allows, else the digit starts the hours again.
  const std::int64_t appended = m_typingHours ? hours * 10 + digit : digit;
  m_typingHours = true;
  if (appended <= m_maxHours) return appended;
  return std::min<std::int64_t>(digit, m_maxHours);
}

LRESULT CKeloPropertyDateTimeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Enter, Escape and Tab are the editor's own in a dialog too: the
  // dialog's default button would end it with the value not yet applied.
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
  // Typed hours start afresh once another field or window was chosen.
  if (msg == WM_LBUTTONDOWN || msg == WM_KILLFOCUS || (msg == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT)))
    m_typingHours = false;
  if (m_hourDigits >= 0 && msg == OCM_NOTIFY && lParam) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    if (h->code == DTN_FORMATQUERY) {
      auto* q = reinterpret_cast<NMDATETIMEFORMATQUERY*>(lParam);
      int w = 0, ht = 0;
      // The width is measured in zeros for the current digit count, at least one, since the query
      // can come before any hours were shown.
      if (wxWindow* win = GetWxWindow())
        win->GetTextExtent(wxString(static_cast<std::size_t>(std::max(m_hourDigits, 1)), '0'), &w, &ht);
      q->szMax = SIZE{w, ht};
      return 1;
    }
    if (h->code == DTN_FORMAT) {
      auto* f = reinterpret_cast<NMDATETIMEFORMAT*>(lParam);
      int remainder = 0;
      const std::string digits = std::to_string(to_hours(f->st, remainder));
      std::size_t i = 0;
      // Copying stops one short of the buffer's size to leave room for the terminator.
      for (; i < digits.size() && i + 1 < std::size(f->szDisplay); ++i) f->szDisplay[i] = static_cast<char16_t>(digits[i]);
      f->szDisplay[i] = 0;
      f->pszDisplay = nullptr;
      return 1;
    }
    if (h->code == DTN_WMKEYDOWN) {
      const auto* k = reinterpret_cast<NMDATETIMEWMKEYDOWN*>(lParam);
      // During an arrow click the hours are stepped below, once.
      if (!m_spinning) hour_field_key(k->nVirtKey, k->st);
      return 1;
    }
  }
  if (m_hourDigits >= 0 && msg == WM_NOTIFY && lParam) {
    const auto* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->code == UDN_DELTAPOS && h->idFrom == static_cast<std::uintptr_t>(DTP_SPIN_ID)) {
      const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      SYSTEMTIME before, after;
      GetTime(before);
      m_spinning = true;
      const LRESULT r = CDateTimeCtrl::WindowProc(msg, wParam, lParam);
      m_spinning = false;
      GetTime(after);
      // The base class has already made the step. Unchanged minutes and seconds mean the hour
      // field was the one clicked, so the hours are stepped here and held between 0 and the
      // maximum; at 0 a step down stays at 0.
      if (after.minute == before.minute && after.second == before.second) {
        int remainder = 0;
        const std::int64_t hours = to_hours(after, remainder);
        show_hours(std::clamp<std::int64_t>(hours + delta, 0, m_maxHours), remainder);
      }
      return r;
    }
  }
  return CDateTimeCtrl::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
