#include "ui/property/property_editors.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "platform/ui/font_roles.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace Kelo {

using namespace kwin;

void SetWindowLogFont(HWND hwnd, const LOGFONTW& font) {
  wxWindow* w = window_of(hwnd);
  if (!w) return;
  const std::u16string face(font.lfFaceName);
  wxFontInfo info(wxSize(0, font.lfHeight < 0 ? -font.lfHeight : font.lfHeight ? font.lfHeight : 12));
  info.FaceName(wxString::FromUTF8(resolve_face(face)));
  if (font.lfWeight >= 600) info.Bold();
  if (font.lfItalic) info.Italic();
  w->SetFont(wxFont(info));
}

void DestroyPropertyEditor(CKeloPropertyCtrl& grid, CWnd* editor) {
  if (!editor) return;
  const HWND h = editor->GetSafeHwnd();
  wxWindow* w = editor->GetWxWindow();
  const bool hadFocus = h && (GetFocus() == h);
  editor->Detach();
  if (hadFocus && grid.GetSafeHwnd()) SetFocus(grid.GetSafeHwnd());
  if (w) {
    w->Hide();
    wxTheApp->ScheduleForDestruction(w);
  }
  wxTheApp->CallAfter([editor] { delete editor; });
}

bool CKeloPropertyEditCtrl::Create(const RECT& rect, HWND parent, UINT id) {
  if (!CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, parent, static_cast<int>(id)))
    return false;
  SetWindowLogFont(GetSafeHwnd(), m_grid->font());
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
        case 0x21:
        case 0x22:
        case VK_UP:
        case VK_DOWN: m_grid->PostMessage(WM_KEYDOWN, wParam, lParam); return 1;
        default: break;
      }
      break;
    case WM_KILLFOCUS: {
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

CKeloPropertyDateTimeCtrl::CKeloPropertyDateTimeCtrl(CKeloPropertyCtrl& grid, CKeloPropertyDateTime& value)
    : m_grid(&grid), m_value(&value) {}

CKeloPropertyDateTimeCtrl::~CKeloPropertyDateTimeCtrl() { *m_alive = false; }

std::u16string CKeloPropertyDateTimeCtrl::get_fmt_string(unsigned format) {
  switch (format) {
    case 0: return u"yyyy/MM/dd HH:mm:ss";
    case 1: return u"yyyy/MM/dd HH:mm";
    case 2: return u"yyyy/MM/dd";
    case 3:
    case 9: return u"HH:mm:ss";
    case 7: return u"yyyy";
    case 8: return u"yyyy/MM";
    default: return u"HH:mm";
  }
}

bool CKeloPropertyDateTimeCtrl::Create(const RECT& rect, HWND parent, UINT id, unsigned format) {
  m_format = format;
  const RECT r{rect.left - 2, rect.top - 2, rect.right, rect.bottom};
  if (!CreateEx(0, u"SysDateTimePick32", u"", WS_CHILD | WS_VISIBLE, r, parent, static_cast<int>(id))) return false;
  SetFormat(get_fmt_string(format));
  SetWindowLogFont(GetSafeHwnd(), m_grid->font());
  wxWindow* w = GetWxWindow();
  // The picker keeps its own keys; these reach the value first.
  std::weak_ptr<bool> alive = m_alive;
  w->Bind(wxEVT_KEY_DOWN, [this, alive](wxKeyEvent& e) {
    const int k = e.GetKeyCode();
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
  if (m_format == 9 || m_format == 10) {
    d.year = 0;
    d.month = d.day = 1;
  }
  out = systime(d);
  return true;
}

bool CKeloPropertyDateTimeCtrl::set_time(systime value) {
  dt d = value.localtime();
  if (m_format == 9 || m_format == 10) {
    d.year = 1900;
    d.month = d.day = 1;
  }
  return SetTime(d);
}

}  // namespace Kelo
