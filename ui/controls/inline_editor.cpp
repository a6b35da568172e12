/*
 * Offers Tab, Enter and Escape to a handler before the edit sees them, and posts the loss of focus
 * to the parent as a command.
 */
#include "ui/controls/inline_editor.h"

#include <wx/app.h>
#include <wx/window.h>

#include "platform/ui/window_ops.h"

namespace Kelo {

using namespace kwin;

CKeloInlineEditor::~CKeloInlineEditor() { destroy(); }

void CKeloInlineEditor::destroy() {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  // Detaching first makes a second call, such as the destructor's, return early.
  Detach();
  w->Hide();
  if (wxTheApp)
    wxTheApp->ScheduleForDestruction(w);
  else
    w->Destroy();
}

LRESULT CKeloInlineEditor::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) && on_key &&
      on_key(static_cast<UINT>(wParam)))
    return 1;
  if (msg == WM_KILLFOCUS) {
    // The base class finishes its own focus handling before the parent is told.
    const LRESULT r = CKeloEditCtrl::WindowProc(msg, wParam, lParam);
    const HWND parent = GetParent(GetSafeHwnd());
    if (parent)
      kwin::PostMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), EN_KILLFOCUS),
                        static_cast<LPARAM>(GetSafeHwnd().value));
    return r;
  }
  return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
