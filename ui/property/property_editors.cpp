#include "ui/property/property_editors.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "platform/ui/font_roles.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/property/property_ctrl.h"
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
