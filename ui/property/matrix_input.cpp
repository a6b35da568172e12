// The matrix control's window: creation, messages, keys, mouse, scrolling,
// column resizing by the user and the column header tooltips.
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/cursor.h"
#include "platform/ui/timer.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/controls/cursors.h"
#include "ui/controls/dialog_keys.h"
#include "ui/property/matrix_impl.h"

namespace Kelo {

using namespace kwin;

namespace {

// The native scroll bar bindings in matrix_layout.cpp send these codes as plain numbers, so both
// places must change together.
constexpr UINT sb_line_up = 0, sb_line_down = 1, sb_page_up = 2, sb_page_down = 3, sb_thumb_track = 5;
constexpr UINT vk_prior = 0x21, vk_next = 0x22, vk_f2 = 0x71;

using kwin::point_of;

void set_toolkit_cursor(HWND hwnd, HICON cursor) {
  wxWindow* w = window_of(hwnd);
  if (!w) return;
  const wxCursor* c = SystemToolkitCursor(cursor);
  if (!c) c = ToolkitCursor(cursor);
  if (c) w->SetCursor(*c);
}

// The bar moved by a scroll code: a line at a time, or half a page.
matrix_scroll_info scrolled(matrix_scroll_info s, UINT code, int track) {
  // A page of 9 moves by 4 lines; a page of 0 or 1 gives 0 and the position stays. The result is
  // not limited here, because set_scroll does that.
  const unsigned half = static_cast<unsigned>(std::max(s.page, 0)) * 5u / 10u;
  switch (code) {
    case sb_line_up: s.pos -= 1; break;
    case sb_line_down: s.pos += 1; break;
    case sb_page_up: s.pos -= static_cast<int>(half); break;
    case sb_page_down: s.pos += static_cast<int>(half); break;
    case sb_thumb_track: s.pos = track; break;
    default: break;
  }
  return s;
}

}  // namespace

bool CKeloMatrixCtrl::Create(const RECT& rect, CWnd* parent, DWORD style, DWORD exStyle) {
  if (!parent) return false;
  if (!CreateEx(exStyle, class_name(), u"", style | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP, rect,
                parent->GetSafeHwnd(), 0))
    return false;
  // Runs once the window exists, since it reads the client size and creates the child scroll bars.
  PreSubclassWindow();
  return true;
}

// Takes over the place of an existing dialog item: its rectangle, then its position in the tab
// order. The placeholder is hidden rather than destroyed, and only after creation succeeded, so a
// failure leaves the dialog as it was.
bool CKeloMatrixCtrl::Create(UINT placeholderId, CWnd* parent, DWORD style, DWORD exStyle) {
  if (!parent) return false;
  const HWND placeholder = parent->GetDlgItem(static_cast<int>(placeholderId));
  wxWindow* p = window_of(placeholder);
  if (!p) return false;
  const wxRect r = p->GetRect();
  if (!Create(RECT{r.x, r.y, r.x + r.width, r.y + r.height}, parent, style, exStyle)) return false;
  if (wxWindow* self = GetWxWindow()) self->MoveAfterInTabOrder(p);
  ShowWindow(placeholder, SW_HIDE);
  return true;
}

void CKeloMatrixCtrl::PreSubclassWindow() {
  CKeloControlBase::PreSubclassWindow();
  SetWindowStyleBits(GetSafeHwnd(), GetStyle() | WS_BORDER, GetExStyle());
  const RECT r = GetClientRect();
  // Starts with the whole client area; make_scroll_bars then takes the bars' strips off it.
  set_client_extent(r.width(), r.height());
  make_scroll_bars();
  m_impl->tooltip_row = m_impl->tooltip_col = -1;
  if (wxWindow* w = GetWxWindow()) w->UnsetToolTip();
}

LRESULT CKeloMatrixCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = CKeloControlBase::WindowProc(msg, wParam, lParam);
      // The upper end is at least 1, so an empty matrix still has a valid range of 1 to 1.
      set_scroll(true, {1, std::max(m_impl->row_count, 1), m_vbar.page, m_impl->top_row});
      set_scroll(false, {1, std::max(m_impl->col_count, 1), m_hbar.page, m_impl->left_col});
      return r;
    }
    case WM_SIZE:
      place_scroll_bars(static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                        static_cast<int>(HIWORD(static_cast<std::uintptr_t>(lParam))));
      return CKeloControlBase::WindowProc(msg, wParam, lParam);
    // Asking for all keys brings Return and the arrows here instead of to the dialog.
    // pre_translate_keydown hands Tab and Escape back.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN: return pre_translate_keydown(static_cast<UINT>(wParam)) ? 1 : 0;
    case WM_CHAR: return pre_translate_char(static_cast<char16_t>(wParam)) ? 1 : 0;
    case WM_HSCROLL: hscroll(LOWORD(wParam), static_cast<int>(HIWORD(wParam))); return 0;
    case WM_VSCROLL: vscroll(LOWORD(wParam), static_cast<int>(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: {
      if (m_dragging) return 0;
      // The high word is signed: 0xFF88 becomes -120, which scrolls down. Each message moves one
      // line whatever the size of the delta.
      const auto delta = static_cast<std::int16_t>(HIWORD(wParam));
      if (delta == 0) return 0;
      vscroll(delta < 0 ? sb_line_down : sb_line_up, 0);
      return 1;
    }
    case WM_LBUTTONDOWN: on_lbutton(point_of(lParam)); return 0;
    case WM_LBUTTONUP:
      if (m_dragging) drag_end(static_cast<int>(wParam), point_of(lParam));
      if (m_widthDragging) width_drag_end(point_of(lParam));
      return 0;
    case WM_LBUTTONDBLCLK: on_dblclk(point_of(lParam)); return 0;
    case WM_MOUSEMOVE: on_mousemove(static_cast<UINT>(wParam), point_of(lParam)); return 0;
    case WM_SETCURSOR:
      if (set_cursor_for_point()) return 1;
      return CKeloControlBase::WindowProc(msg, wParam, lParam);
    case WM_TIMER:
      if (wParam != scroll_timer) return CKeloControlBase::WindowProc(msg, wParam, lParam);
      // Stopping the timer makes it fire once per scroll step. The flag must be cleared before
      // drag_move, which returns at once while it is set. Using the cursor position keeps a mouse
      // held still past the edge scrolling, as each step brings a new target row or column.
      KillTimer(GetSafeHwnd(), scroll_timer);
      m_timerPending = false;
      drag_move(0, get_cursor_pos());
      return 1;
    case WM_CANCELMODE:
      // Both calls do nothing when their kind of drag is not running.
      drag_cancel();
      width_drag_cancel();
      return 0;
    case WM_CAPTURECHANGED:
      if (m_dragging && GetCapture() != GetSafeHwnd()) drag_cancel();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == edit_id && HIWORD(wParam) == EN_KILLFOCUS) {
        OnKillfocusEdit();
        return 0;
      }
      return CKeloControlBase::WindowProc(msg, wParam, lParam);
    default: return CKeloControlBase::WindowProc(msg, wParam, lParam);
  }
}

// Returns true when the key was used up. During a fill drag every key is swallowed, and Escape
// also cancels the drag.
bool CKeloMatrixCtrl::pre_translate_keydown(UINT key) {
  if (m_dragging) {
    if (key == VK_ESCAPE) {
      drag_cancel();
      width_drag_cancel();
    }
    return true;
  }
  const bool ctrl = IsKeyDown(VK_CONTROL);
  const int page = std::max(m_vbar.page, 0);
  switch (key) {
    case VK_RETURN:
    // Return moves down just as the Down key does. With Ctrl held, move_current goes to the last
    // row instead.
    case VK_DOWN: move_current(1, 0, ctrl); return true;
    case VK_UP: move_current(-1, 0, ctrl); return true;
    case VK_LEFT: move_current(0, -1, ctrl); return true;
    case VK_RIGHT: move_current(0, 1, ctrl); return true;
    case vk_prior: move_current(-page, 0, ctrl); return true;
    case vk_next: move_current(page, 0, ctrl); return true;
    case vk_f2: start_edit(1, nullptr); return true;
    case VK_DELETE:
      // The hook gets the first say; only when it returns false does the editor open.
      if (is_editable() && !on_delkey(m_impl->cur_row, m_impl->cur_col)) start_edit(0, nullptr);
      return true;
    case 'C':
      if (!ctrl) return false;
      if (!on_copy()) copy();
      return true;
    case 'V':
      if (!ctrl) return false;
      // The order matters: on_paste runs before m_pasteEnabled is looked at, so a hook can paste
      // even when the built-in paste is off.
      if (is_editable() && !on_paste() && m_pasteEnabled) paste();
      return true;
    case 'Z':
      if (!ctrl) return false;
      if (is_editable()) on_undo(IsKeyDown(VK_SHIFT));
      return true;
    // The control asks for every key; Escape and Tab are still the dialog's
    // (closing it, moving to the next control).
    case VK_ESCAPE:
    case VK_TAB: return KeloProcessDialogKeys(this, key);
    default: return false;
  }
}

bool CKeloMatrixCtrl::pre_translate_char(char16_t c) {
  // Return and Ctrl+C also arrive as characters 13 and 3 after their key message. Swallowing
  // everything below 32 keeps them from opening the editor.
  if (m_dragging || c < 32) return true;
  if (!is_cell(m_impl->cur_row, m_impl->cur_col)) return false;
  const int row = m_impl->cur_row, col = m_impl->cur_col;
  // Space toggles a check cell; in other cells it starts editing like any printable character.
  if (c == u' ' && resolved_cell_type(row, col) == cell_check) {
    toggle_check(row, col);
    return true;
  }
  if (!start_edit(0, nullptr)) return false;
  // The character goes to the editor through its filter.
  if (!m_edit.IsReadOnly() && m_edit.WindowProc(WM_CHAR, c, 1) == 0) m_edit.ReplaceSel(std::u16string(1, c));
  return true;
}

// Ends editing before the cells move under the editor, then takes the focus back. The scroll goes
// ahead whatever end_edit returns.
void CKeloMatrixCtrl::close_edit_for_scroll() {
  if (is_editing()) end_edit(true, false, false);
  if (GetSafeHwnd()) kwin::SetFocus(GetSafeHwnd());
}

void CKeloMatrixCtrl::vscroll(UINT code, int track) {
  close_edit_for_scroll();
  set_scroll(true, scrolled(m_vbar, code, track));
  // Read back from the bar after set_scroll has limited the position, so the first row shown and
  // the bar agree.
  m_impl->top_row = std::max(m_vbar.pos, 1);
  repaint();
}

void CKeloMatrixCtrl::hscroll(UINT code, int track) {
  close_edit_for_scroll();
  set_scroll(false, scrolled(m_hbar, code, track));
  m_impl->left_col = std::max(m_hbar.pos, 1);
  repaint();
}

void CKeloMatrixCtrl::on_lbutton(POINT p) {
  const HWND self = GetSafeHwnd();
  // Must be read before SetFocus below, which takes the focus away from the editor.
  const bool editHadFocus = m_edit.GetSafeHwnd() && GetFocus() == m_edit.GetSafeHwnd();
  if (self) kwin::SetFocus(self);
  const matrix_hittest_info hit = hittest(p);
  switch (hit.kind) {
    case hit_row_header:
    case hit_col_header: end_edit(false, false, editHadFocus); break;
    case hit_cell:
      if (hit.row == m_impl->cur_row && hit.col == m_impl->cur_col) {
        // A click on the cell that is already current opens the editor at the click point. A click
        // on another cell only selects it, and only if end_edit agrees to close the open editor.
        if (!is_editing()) start_edit(1, &p);
      } else if (end_edit(false, false, editHadFocus)) {
        set_pos(hit.row, hit.col);
      }
      break;
    case hit_fill_handle:
      if (end_edit(false, false, editHadFocus)) {
        set_pos(hit.row, hit.col);
        // Follows set_pos, so the source of the fill is also the current cell whose position
        // on_drag_end reports.
        drag_start(hit.row, hit.col);
      }
      break;
    case hit_check:
      if (end_edit(false, false, editHadFocus)) {
        set_pos(hit.row, hit.col);
        toggle_check(hit.row, hit.col);
      }
      break;
    case hit_col_border:
    case hit_row_header_border: {
      const bool allowed = hit.kind == hit_col_border ? m_allowWidthChange : m_allowRowHeaderWidthChange;
      // Column 0 stands for the row header, here and in the other width methods.
      if (allowed && end_edit(false, false, editHadFocus) && !m_widthDragging)
        width_drag_start(hit.kind == hit_col_border ? hit.col : 0, p);
      break;
    }
    case hit_corner: end_edit(false, false, editHadFocus); break;
    default:
      // A click outside all cells moves the position to (0, 0), which is no body cell.
      if (end_edit(false, false, editHadFocus)) set_pos(0, 0);
      break;
  }
}

void CKeloMatrixCtrl::on_dblclk(POINT p) {
  if (!m_allowWidthChange && !m_allowRowHeaderWidthChange) return;
  if (GetSafeHwnd()) kwin::SetFocus(GetSafeHwnd());
  const matrix_hittest_info hit = hittest(p);
  if ((hit.kind == hit_col_border && m_allowWidthChange) ||
      (hit.kind == hit_row_header_border && m_allowRowHeaderWidthChange)) {
    // A double click on a border sizes the column through adjust_column_width, again with 0 for
    // the row header.
    if (end_edit(false, false, false)) adjust_column_width(hit.kind == hit_col_border ? hit.col : 0, 0, 0);
  }
}

void CKeloMatrixCtrl::on_mousemove(UINT flags, POINT p) {
  if (m_dragging) drag_move(static_cast<int>(flags), p);
  if (m_widthDragging) width_drag_move(p);
  // Tooltips follow the mouse only while no window holds the capture, so none changes during a
  // drag.
  if (!GetCapture()) update_tooltip(p);
}

bool CKeloMatrixCtrl::width_drag_start(int col, POINT point) {
  if (m_widthDragging) return false;
  m_widthDragging = true;
  m_widthAnchor = point;
  // The fill drag keeps its source column in this same field, so the two kinds of drag must not
  // run together.
  m_dragSrcCol = col;
  if (GetSafeHwnd()) SetCapture(GetSafeHwnd());
  return true;
}

void CKeloMatrixCtrl::width_drag_move(POINT point) {
  if (!m_widthDragging) return;
  const int col = m_dragSrcCol;
  RECT r;
  if (col > 0) get_cell_rect(0, col, r);
  // Left of the column's own left edge the width stays at the minimum of 2. The anchor moves to
  // that edge, so the column grows again as soon as the mouse comes back.
  if (point.x < r.left) {
    set_width(col, 2);
    m_widthAnchor.x = r.left;
    return;
  }
  const int current = get_width(col);
  // With a width of 80, an anchor at x 200 and the mouse at 230, the new width is 110. The maximum
  // is applied only when growing, so it never gets in the way of shrinking.
  int w = std::max(current + (point.x - m_widthAnchor.x), 2);
  if (w > current) w = std::min(w, get_max_column_width(col));
  set_width(col, w);
  // The anchor follows the column's right edge, not the mouse. After the maximum is reached, the
  // mouse must come back to the edge before the column starts to shrink.
  m_widthAnchor.x = r.left + w;
}

void CKeloMatrixCtrl::width_drag_end(POINT) { width_drag_cancel(); }

// Also ends a normal drag, because the width was applied during each move. Cancelling therefore
// keeps the width reached and does not restore the old one.
bool CKeloMatrixCtrl::width_drag_cancel() {
  if (!m_widthDragging) return false;
  m_widthDragging = false;
  if (GetSafeHwnd() && GetCapture() == GetSafeHwnd()) ReleaseCapture();
  m_dragSrcCol = 0;
  return true;
}

// Returns true whenever the window exists, which stops WM_SETCURSOR from going on to the base
// class. During a drag the cursor is fixed, wherever the mouse is.
bool CKeloMatrixCtrl::set_cursor_for_point() {
  const HWND self = GetSafeHwnd();
  if (!self) return false;
  if (m_dragging) {
    set_toolkit_cursor(self, LoadSPlusCursor());
    return true;
  }
  if (m_widthDragging) {
    set_toolkit_cursor(self, LoadSplitHorz());
    return true;
  }
  const matrix_hittest_info hit = hittest(get_cursor_pos());
  // Checks the same conditions as drag_start, so the fill cursor shows only where a drag can
  // begin.
  if (hit.kind == hit_fill_handle && !get_readonly(hit.row, hit.col) && is_editable()) {
    set_toolkit_cursor(self, LoadSPlusCursor());
  } else if ((hit.kind == hit_col_border && m_allowWidthChange) ||
             (hit.kind == hit_row_header_border && m_allowRowHeaderWidthChange)) {
    set_toolkit_cursor(self, LoadSplitHorz());
  } else {
    set_toolkit_cursor(self, LoadSystemCursor(IDC_ARROW));
  }
  return true;
}

std::u16string CKeloMatrixCtrl::header_tooltip_text(int col) const {
  if (col < 1 || col > m_impl->col_count) return {};
  const char16_t* t = get_text(0, col);
  if (!t || !*t) return {};
  const int textWidth = get_text_extent(t).cx;
  // The tip appears only when the header text is cut off, counting 8 pixels of margin: a text 60
  // wide needs a width of 68, so at 67 the tip is shown.
  return get_width(col) < textWidth + 8 ? std::u16string(t) : std::u16string();
}

int CKeloMatrixCtrl::tooltip_col() const { return m_impl->tooltip_col; }

void CKeloMatrixCtrl::update_tooltip(POINT p) {
  const matrix_hittest_info hit = hittest(p);
  const int row = hit.kind == hit_col_header ? 0 : -1;
  const int col = hit.kind == hit_col_header ? hit.col : -1;
  // Leaves early while the mouse stays on the same header, so the tooltip is not set anew on every
  // move.
  if (row == m_impl->tooltip_row && col == m_impl->tooltip_col) return;
  m_impl->tooltip_row = row;
  m_impl->tooltip_col = col;
  wxWindow* w = GetWxWindow();
  if (!w) return;
  const std::u16string text = col >= 0 ? header_tooltip_text(col) : std::u16string();
  if (text.empty())
    w->UnsetToolTip();
  else
    w->SetToolTip(wxString(reinterpret_cast<const wchar_t*>(std::wstring(text.begin(), text.end()).c_str())));
}

}  // namespace Kelo
