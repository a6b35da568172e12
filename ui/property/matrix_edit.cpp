// In-place editing of matrix cells and the toggling of check boxes.
#include <wx/app.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/property/matrix_impl.h"

namespace Kelo {

using namespace kwin;

namespace {

// Runs in-place editing with a single text control laid over the current cell. start_edit creates
// it, its WindowProc turns keys into the edit_ methods, and these close it through end_edit and
// may then move the current cell. Loss of focus comes back as a posted message, after which
// OnKillfocusEdit decides between keeping and dropping the text. m_editGuard makes end_edit do
// nothing while an editor is being opened or closed. Check cells get no editor and change through
// toggle_check.
wxColour wx_colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// Lets go of the window before destroying it. One already detached by end_edit or by the control's
// destructor is left alone.
CKeloMatrixEdit::~CKeloMatrixEdit() {
  if (wxWindow* w = GetWxWindow()) {
    Detach();
    w->Destroy();
  }
}

LRESULT CKeloMatrixEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Claims all keys; otherwise a surrounding dialog would use Tab, Enter and Escape itself and
    // they would not arrive below.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
      const bool plain = !shift && !ctrl;
      switch (wParam) {
        case VK_TAB: m_owner.edit_tab(shift); return 1;
        case VK_RETURN:
        case VK_DOWN:
          // The break leaves only the inner switch, so a key such as Shift+Enter goes on to the
          // base class.
          if (!plain) break;
          m_owner.edit_enter();
          return 1;
        case VK_UP:
          if (!plain) break;
          m_owner.edit_up();
          return 1;
        case VK_ESCAPE: m_owner.edit_escape(); return 1;
        case 0x71:  // F2
          if (!plain) break;
          m_owner.edit_end();
          return 1;
        default: break;
      }
      return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
    }
    case WM_KILLFOCUS:
      // Handled once the focus has settled on its new window.
      m_owner.PostMessage(WM_COMMAND, MAKEWPARAM(CKeloMatrixCtrl::edit_id, CKeloMatrixCtrl::EN_KILLFOCUS),
                          static_cast<LPARAM>(GetSafeHwnd().value));
      return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
    default: return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
  }
}

// The editor's window is the only sign of editing, so the state ends as soon as end_edit detaches
// it.
bool CKeloMatrixCtrl::is_editing() const { return m_edit.GetWxWindow() != nullptr; }

// Returns 1 once an editor is open, and 0 if there is no window, an editor already exists, the
// current cell is invalid or it is a check cell. Mode 1 loads the cell's text; other modes start
// empty so that typing replaces it. The point, in the control's coordinates, places the caret.
int CKeloMatrixCtrl::start_edit(int mode, const POINT* point) {
  matrix_ctrl_impl& m = *m_impl;
  const HWND self = GetSafeHwnd();
  if (!self || is_editing() || !is_cell(m.cur_row, m.cur_col)) return 0;
  const int row = m.cur_row, col = m.cur_col;
  // Scrolling has to happen before the cell's rectangle is read, or the editor would be placed at
  // the old position.
  if (ensurevisible(row, col)) repaint_now();
  if (resolved_cell_type(row, col) == cell_check) return 0;
  // Focus changes during setup must not close a half-built editor. Each way out from here on has
  // to lower the guard again.
  ++m_editGuard;
  m.cell_font.ensure_font();
  CDC measure;
  measure.SelectFont(m.cell_font.font.LogFont());
  TEXTMETRICW tm;
  measure.GetTextMetrics(&tm);
  RECT r;
  if (!get_cell_rect(row, col, r)) r = RECT{};
  // Centres one line of text: a cell 30 high with text 16 high leaves 14, so the top moves down 7
  // and the height becomes 16. A lower cell is filled completely.
  const int d = r.height() - tm.tmHeight;
  if (d > 0) {
    r.top += d / 2;
    r.bottom = r.top + tm.tmHeight;
  }
  r.left += 2;
  r.right -= 3;
  const matrix_cell& cl = *cell(row, col);
  const int a = resolved_align(row, col);
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (a == 3 ? ES_CENTER : a == 4 ? ES_RIGHT : ES_LEFT);
  // The control and both flags of the cell must allow changes. A read-only cell still opens an
  // editor, which shows its text in any mode.
  const bool readOnly = !(is_editable() && !cl.readonly && cl.editable);
  if (readOnly) style |= ES_READONLY;
  if (!m_edit.CreateEx(0, u"edit", u"", style, r, self, edit_id)) {
    --m_editGuard;
    return 0;
  }
  m_edit.SetFlags(static_cast<std::uint32_t>(cl.edit_flags));
  if (cl.limit > 0) m_edit.LimitText(cl.limit);
  // The hook must not resize the grid or delete rows, because cl refers into the cell storage and
  // is read again below.
  on_setup_edit(row, col, m_edit);
  // end_edit writes back to this position rather than to the current cell.
  m_editRow = row;
  m_editCol = col;
  kwin::SetWindowLogFont(m_edit.GetSafeHwnd(), m.cell_font.font.LogFont());
  wxWindow* w = m_edit.GetWxWindow();
  if (w) {
    w->SetBackgroundColour(wx_colour(current_cell_color(true)));
    w->SetForegroundColour(wx_colour(cl.text_color));
    w->SetFocus();
  }
  if (mode == 1 || readOnly) {
    std::u16string out;
    on_before_edit(row, col, cl.text.c_str(), out);
    m_edit.SetWindowText(out);
    auto* t = dynamic_cast<wxTextCtrl*>(w);
    if (point && t) {
      const POINT at = MapWindowPoint(self, m_edit.GetSafeHwnd(), *point);
      long pos = 0;
      if (t->HitTest(wxPoint(at.x, at.y), &pos) != wxTE_HT_UNKNOWN)
        t->SetInsertionPoint(pos);
      else
        t->SetInsertionPointEnd();
    } else {
      const int len = static_cast<int>(out.size());
      m_edit.SetSel(len, len);
      m_edit.SendMessage(EM_SCROLLCARET);
    }
  }
  --m_editGuard;
  return 1;
}

// Returns 0 only when validation refuses the text and the editor stays open. Having nothing to
// close, or being held off by the guard, counts as success.
int CKeloMatrixCtrl::end_edit(bool cancel, bool leaveFocus, bool refocus) {
  if (!is_editing() || m_editGuard != 0) return 1;
  ++m_editGuard;
  // Taken before the window is detached, since the focus test at the end still needs it.
  const HWND editor = m_edit.GetSafeHwnd();
  if (!cancel) {
    const std::u16string text = m_edit.GetWindowText();
    const char16_t* stored = get_text(m_editRow, m_editCol);
    // Unchanged text skips validation and hooks. The comparison is with the stored text, so a
    // different text supplied by on_before_edit counts as a change.
    if (stored && text != stored) {
      if (!on_validate_edit(m_editRow, m_editCol, text.c_str())) {
        if (refocus) kwin::SetFocus(editor);
        --m_editGuard;
        return 0;
      }
      std::u16string out;
      on_after_edit(m_editRow, m_editCol, text.c_str(), out);
      // The cell is looked up only after the hooks have run, as they may have changed the grid.
      if (matrix_cell* c = cell(m_editRow, m_editCol)) c->text = out;
    }
  }
  // The editor may be closing from inside one of its own events: hide it
  // now and delete it once the event is over.
  if (wxWindow* w = m_edit.GetWxWindow()) {
    m_edit.Detach();
    w->Hide();
    wxTheApp->ScheduleForDestruction(w);
  }
  --m_editGuard;
  const HWND self = GetSafeHwnd();
  const HWND f = GetFocus();
  // A normal commit brings the focus back to the control. Otherwise it is fetched only if nobody
  // has it or the closing editor does, so a window the user has moved to keeps it.
  if (!cancel && !leaveFocus)
    kwin::SetFocus(self);
  else if (!f || f == editor)
    kwin::SetFocus(self);
  return 1;
}

void CKeloMatrixCtrl::edit_escape() {
  end_edit(true, false, false);
  repaint();
}

void CKeloMatrixCtrl::edit_enter() {
  // Moves on only if the editor has closed; a refused text keeps both the editor and the current
  // cell.
  if (end_edit(false, false, false)) move_current(1, 0);
  repaint();
}

void CKeloMatrixCtrl::edit_up() {
  if (end_edit(false, false, false)) move_current(-1, 0);
  repaint();
}

void CKeloMatrixCtrl::edit_tab(bool shift) {
  if (end_edit(false, false, false)) move_current(0, shift ? -1 : 1);
  repaint();
}

void CKeloMatrixCtrl::edit_end() {
  end_edit(false, false, false);
  repaint();
}

void CKeloMatrixCtrl::OnKillfocusEdit() {
  // The message was posted, so the editor may already be gone when it arrives.
  if (!is_editing()) return;
  const HWND f = GetFocus();
  const HWND editor = m_edit.GetSafeHwnd();
  if (f == editor) return;  // it came back
  const HWND self = GetSafeHwnd();
  // Focus moving to the matrix itself commits. Elsewhere only a move to the dialog's default
  // button does, so that its action sees the new text; any other target discards the edit.
  if (f == self) {
    end_edit(false, false, false);
  } else {
    const HWND parent = GetParent(self);
    bool toDefault = false;
    if (f && parent && IsDialogWindow(parent)) {
      const LRESULT def = kwin::SendMessage(parent, DM_GETDEFID, 0, 0);
      // DM_GETDEFID answers with DC_HASDEFID in the high word and the button's id in the low word,
      // so both must match.
      toDefault = static_cast<std::uintptr_t>(def) ==
                  ((static_cast<std::uintptr_t>(DC_HASDEFID) << 16) | static_cast<unsigned>(kwin::GetDlgCtrlID(f)));
    }
    if (toDefault)
      end_edit(false, true, false);
    else
      end_edit(true, false, false);
  }
  repaint();
}

void CKeloMatrixCtrl::toggle_check(int row, int col) {
  matrix_cell* c = cell(row, col);
  if (!c || c->readonly) return;
  // Anything other than "true", including an empty cell, becomes "true". The value is stored
  // before the hook runs, so an override can read the new state.
  set_value(row, col, c->text != u"true");
  std::u16string unused;
  // Serves only as a notice of the change: the text passed is empty and the result is ignored.
  on_after_edit(row, col, u"", unused);
  repaint();
}

}  // namespace Kelo
