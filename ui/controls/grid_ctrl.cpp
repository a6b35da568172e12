/*
 * Runs a report list as a grid with one current cell, made up of the list's focused row and
 * m_column, and edits that cell in place. start_edit asks the parent, then lays a text field or a
 * date picker over the cell; end_edit offers the result to the parent, stores it and removes the
 * editor. The editors hand their keys to the edit_ methods and post WM_GRID_EDIT_FOCUS when they
 * lose the focus. m_editRow, m_editColumn and m_editKind describe the open editor and are valid
 * only once start_edit has succeeded. DrawItem paints the rows cell by cell.
 */
#include "ui/controls/grid_ctrl.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>

#include "kernel/foundation/systime.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"

namespace Kelo {

using namespace kwin;

namespace {

// Indexes into m_colors; the order must match the ids array in init_sys_colors.
enum colour_index { c_text, c_window, c_hl_text, c_hl, c_btn_text, c_btn_face, c_btn_shadow, c_grey };

// Reads exactly n decimal digits and refuses a sign, a blank or a string that is too short. On
// failure out may already hold a partial value.
bool digits(const std::u16string& s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    out = out * 10 + (s[i] - u'0');
  }
  return true;
}

bool parse_date_part(const std::u16string& s, std::size_t at, SYSTEMTIME& t) {
  int y = 0, m = 0, d = 0;
  if (!digits(s, at, 4, y) || s[at + 4] != u'/' || !digits(s, at + 5, 2, m) || s[at + 7] != u'/' ||
      !digits(s, at + 8, 2, d))
    return false;
  // February has 29 here; the leap year rule below takes the day away again where needed.
  static const int dim[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > dim[m - 1]) return false;
  // For example 2024/02/29 and 2000/02/29 pass, while 1900/02/29 fails because 1900 divides by 100
  // but not by 400.
  if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
  // t is written only after all checks have passed, so a failed parse leaves it untouched.
  t.year = static_cast<std::int16_t>(y);
  t.month = static_cast<std::int16_t>(m);
  t.day = static_cast<std::int16_t>(d);
  return true;
}

bool parse_time_part(const std::u16string& s, std::size_t at, SYSTEMTIME& t) {
  int h = 0, mi = 0;
  if (!digits(s, at, 2, h) || s[at + 2] != u':' || !digits(s, at + 3, 2, mi) || h > 23 || mi > 59) return false;
  t.hour = static_cast<std::int16_t>(h);
  t.minute = static_cast<std::int16_t>(mi);
  // The text carries no seconds, so they are cleared and do not survive from the value passed in.
  t.second = 0;
  t.millisecond = 0;
  return true;
}

std::u16string trim(const std::u16string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
  return s.substr(a, b - a);
}

// Widens byte by byte, which is right only for ASCII, such as the digits and separators of
// format_grid_date.
std::u16string ascii16(const char* s) {
  std::u16string out;
  while (*s) out.push_back(static_cast<char16_t>(*s++));
  return out;
}

// Keys and focus of the date editor reach the grid before the editor.
class date_editor_hook : public wxEvtHandler {
 public:
  explicit date_editor_hook(CKeloGridCtrl* grid) : m_grid(grid) {
    // Up and Down are not taken here, unlike in the text editor: they are skipped through to the
    // picker. A handled key is not skipped, so the picker does not see it.
    Bind(wxEVT_KEY_DOWN, &date_editor_hook::on_key, this);
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      // Posted and not called directly, so the grid looks at the focus after the change is
      // complete and does not remove the editor inside its own event.
      m_grid->PostMessage(CKeloGridCtrl::WM_GRID_EDIT_FOCUS, 0, 0);
      e.Skip();
    });
  }

 private:
  void on_key(wxKeyEvent& e) {
    const int k = e.GetKeyCode();
    const bool plain = !e.ShiftDown() && !e.ControlDown();
    if (k == WXK_TAB) m_grid->edit_tab(e.ShiftDown());
    else if ((k == WXK_RETURN || k == WXK_NUMPAD_ENTER || k == WXK_F2) && plain) m_grid->edit_enter();
    else if (k == WXK_ESCAPE) m_grid->edit_escape();
    else e.Skip();
  }
  CKeloGridCtrl* m_grid;
};

}  // namespace

// The layout is chosen by the trimmed length alone: 16 characters for date and time, 10 for a
// date, 5 for a time, as in "2024/02/29 08:30". Work is done on a copy, so out keeps its old value
// on failure; start_edit relies on that to fall back to the current time.
bool parse_grid_date(const std::u16string& text, int kind, SYSTEMTIME& out) {
  const std::u16string s = trim(text);
  SYSTEMTIME t = out;
  (void)kind;
  if (s.size() == 16 && s[10] == u' ' && parse_date_part(s, 0, t) && parse_time_part(s, 11, t)) {
    out = t;
    return true;
  }
  if (s.size() == 10 && parse_date_part(s, 0, t)) {
    t.hour = t.minute = t.second = t.millisecond = 0;
    out = t;
    return true;
  }
  if (s.size() == 5 && parse_time_part(s, 0, t)) {
    // A time alone lies on the zero day of the date scale.
    t.year = 1899;
    t.month = 12;
    t.day = 30;
    out = t;
    return true;
  }
  return false;
}

// Writes the same layouts that parse_grid_date reads, so a stored cell can be opened again. A kind
// other than date or time gives both parts.
std::u16string format_grid_date(const SYSTEMTIME& v, int kind) {
  char buf[64];
  if (kind == grid_edit_date) std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", v.year, v.month, v.day);
  else if (kind == grid_edit_time) std::snprintf(buf, sizeof buf, "%02d:%02d", v.hour, v.minute);
  else std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d", v.year, v.month, v.day, v.hour, v.minute);
  return ascii16(buf);
}

CGridEdit::~CGridEdit() = default;

LRESULT CGridEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Asks for all keys, as a dialog would otherwise use Tab, Enter and Escape for itself before
    // they arrive here.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL);
      const bool plain = !shift && !ctrl;
      switch (wParam) {
        case VK_TAB: m_grid->edit_tab(shift); return 1;
        case VK_RETURN:
        case VK_F2:
          // With Shift or Control held the key is left to the edit control.
          if (!plain) break;
          m_grid->edit_enter();
          return 1;
        case VK_ESCAPE: m_grid->edit_escape(); return 1;
        case VK_UP:
          if (!plain) break;
          m_grid->edit_up();
          return 1;
        case VK_DOWN:
          if (!plain) break;
          m_grid->edit_down();
          return 1;
        default: break;
      }
      return CEdit::WindowProc(msg, wParam, lParam);
    }
    case WM_KILLFOCUS:
      m_grid->PostMessage(CKeloGridCtrl::WM_GRID_EDIT_FOCUS, 0, 0);
      return CEdit::WindowProc(msg, wParam, lParam);
    default: return CEdit::WindowProc(msg, wParam, lParam);
  }
}

CGridDateTimeCtrl::~CGridDateTimeCtrl() = default;

LRESULT CGridDateTimeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
  return CDateTimeCtrl::WindowProc(msg, wParam, lParam);
}

CKeloGridCtrl::CKeloGridCtrl() { init_sys_colors(); }

CKeloGridCtrl::~CKeloGridCtrl() {
  // An editor may still be open. The pushed hook is popped and deleted before its window goes, and
  // each wrapper is detached before its window is destroyed.
  if (wxWindow* w = m_date.GetWxWindow()) {
    w->PopEventHandler(true);
    m_date.Detach();
    w->Destroy();
  }
  if (wxWindow* w = m_edit.GetWxWindow()) {
    m_edit.Detach();
    w->Destroy();
  }
}

void CKeloGridCtrl::init_sys_colors() {
  const int ids[8] = {COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT,
                      COLOR_BTNTEXT,    COLOR_BTNFACE, COLOR_BTNSHADOW,    COLOR_GRAYTEXT};
  for (int i = 0; i < 8; ++i) m_colors[i] = GetSysColor(ids[i]);
}

void CKeloGridCtrl::PreSubclassWindow() {
  // Owner drawing sends the rows to DrawItem, and single selection matches the one current row.
  // The plain border replaces the sunken client edge.
  SetWindowStyleBits(GetSafeHwnd(),
                     GetStyle() | WS_CLIPCHILDREN | WS_BORDER | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_REPORT,
                     GetExStyle() & ~WS_EX_CLIENTEDGE);
  CListCtrl::PreSubclassWindow();
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_DOUBLEBUFFER);
}

HWND CKeloGridCtrl::editor_window() const {
  // At most one of the two has a window, because start_edit refuses to run while an editor exists.
  if (m_edit.GetWxWindow()) return m_edit.GetSafeHwnd();
  if (m_date.GetWxWindow()) return m_date.GetSafeHwnd();
  return HWND{};
}

// The current row is the list's focused item, or -1 when there is none.
int CKeloGridCtrl::row() const { return GetNextItem(-1, LVNI_FOCUSED); }

int CKeloGridCtrl::max_column() const {
  // Column 0 always exists; count the others as the list answers them.
  int n = 1;
  list_column c;
  while (GetColumn(n, c)) ++n;
  return GetColumnCount() == 0 ? 0 : n;
}

void CKeloGridCtrl::select_and_notify(int r) {
  // on_change_row is called even if r was already the current row, so its handler must accept
  // repeated calls for the same row.
  if (!SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) return;
  EnsureVisible(r, false);
  on_change_row(r);
}

bool CKeloGridCtrl::select_row(int r) {
  if (r < 0 || r >= GetItemCount()) return false;
  if (!SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) return false;
  EnsureVisible(r, false);
  on_change_row(r);
  return true;
}

void CKeloGridCtrl::invalidate_cell(int r, int c) {
  RECT rect;
  // A negative row, which row() returns without a focused item, is ignored.
  if (r >= 0 && bounds_rect(r, c, rect)) InvalidateRect(GetSafeHwnd(), &rect, true);
}

bool CKeloGridCtrl::select_column(int c) {
  // The label column cannot become current. Callers such as edit_tab and the arrow keys rely on
  // this check to stop at either end: with a label and three columns, 0 and 3 are both refused.
  if (c < (m_hasLabel ? 1 : 0) || c >= max_column()) return false;
  const int old = m_column;
  m_column = c;
  const int r = row();
  // The old and the new cell are both repainted, since the highlight belongs to one cell and not
  // to the whole row.
  invalidate_cell(r, old);
  invalidate_cell(r, c);
  on_change_column(c);
  return true;
}

bool CKeloGridCtrl::select_rowcol(int r, int c) {
  // If the row is refused the column stays as it was, but a refused column does not undo the row.
  if (!select_row(r)) return false;
  return select_column(c);
}

// Appends an empty row and returns its index, or the negative result of the failed insertion.
int CKeloGridCtrl::extend_row() {
  const int at = InsertItem(GetItemCount(), u"");
  if (at < 0) return at;
  const int columns = max_column();
  for (int c = 1; c < columns; ++c) SetItemText(at, c, u"");
  return at;
}

// Moves a row by inserting a copy at to and deleting the original. mask selects what is taken from
// column 0; the texts of the other columns are copied regardless. to is counted with the original
// still in place, and the return value is the row's final index, or -1 if nothing was inserted.
int CKeloGridCtrl::move_rows(int from, int to, UINT mask) {
  if (from == to) return to;
  LVITEM item;
  item.iItem = from;
  // Text is left out of this query, because pszText has no buffer to receive it; it is fetched
  // separately below.
  if (mask & ~LVIF_TEXT) {
    item.mask = mask & ~LVIF_TEXT;
    item.stateMask = ~0u;
    GetItem(item);
  }
  std::u16string text;
  if (mask & LVIF_TEXT) text = GetItemText(from, 0);
  item.mask = mask;
  item.iItem = to;
  // Points into text, which therefore has to stay unchanged until InsertItem has returned.
  item.pszText = text.c_str();
  const int at = InsertItem(item);
  if (at < 0) return -1;
  int source = from;
  // A copy inserted at or above the original pushes it down by one. Moving 5 to 2 makes the source
  // 6.
  if (at <= from) ++source;
  const int columns = max_column();
  for (int c = 1; c < columns; ++c) SetItemText(at, c, GetItemText(source, c));
  DeleteItem(source);
  // Deleting a source above the copy pulls the copy up: moving 2 to 5 inserts at 5 and ends at 4,
  // while moving 5 to 2 ends at 2.
  return source < at ? at - 1 : at;
}

void CKeloGridCtrl::set_auto_sizing(bool on) {
  m_autoSizing = on;
  if (on) do_auto_sizing(GetClientRect().width());
}

void CKeloGridCtrl::set_column_read_only(int c, bool readOnly) {
  if (c < 0) return;
  // Such a column can still be made current, but start_edit refuses it and DrawItem greys its
  // text.
  if (readOnly) m_readOnlyColumns.insert(c);
  else m_readOnlyColumns.erase(c);
}

bool CKeloGridCtrl::is_column_read_only(int c) const { return m_readOnlyColumns.count(c) != 0; }

// Column 0 runs from the row's left bound to the end of its label; the others are placed by adding
// up widths. With a label ending at 100 and columns 1 and 2 being 60 and 40 wide, column 2 spans
// 160 to 200. For a column past the end the result is false although rect has been filled.
bool CKeloGridCtrl::bounds_rect(int r, int c, RECT& rect) const {
  RECT label, bounds;
  if (!GetItemRect(r, &label, LVIR_LABEL) || !GetItemRect(r, &bounds, LVIR_BOUNDS)) return false;
  if (c == 0) {
    rect = label;
    rect.left = bounds.left;
    return true;
  }
  int left = label.right;
  for (int k = 1; k < c; ++k) left += GetColumnWidth(k);
  rect = {left, label.top, left + GetColumnWidth(c), label.bottom};
  return c < max_column();
}

bool CKeloGridCtrl::point_item(POINT p, int& r, int& c) const {
  r = HitTest(p);
  if (r < 0) {
    // The hit test answers for the columns' span only: try the row band.
    const int top = GetHeaderHeight();
    if (p.y < top || GetRowHeight() <= 0) return false;
    // The row is worked out from the height below the header: with the header 20 high, rows of 18
    // and top index 4, y = 60 gives 4 + 40 / 18 = 6.
    r = GetTopIndex() + (p.y - top) / GetRowHeight();
    if (r >= GetItemCount()) return false;
  }
  RECT label;
  if (!GetItemRect(r, &label, LVIR_LABEL)) return false;
  RECT bounds;
  GetItemRect(r, &bounds, LVIR_BOUNDS);
  if (p.x >= bounds.left && p.x < label.right) {
    c = 0;
    return true;
  }
  int x = label.right;
  const int columns = max_column();
  for (int k = 1; k < columns; ++k) {
    const int w = GetColumnWidth(k);
    if (p.x >= x && p.x < x + w) {
      c = k;
      return true;
    }
    x += w;
  }
  // A point to the right of the last column hits no cell, even though its row was found.
  return false;
}

LRESULT CKeloGridCtrl::notify_parent(LV_GRID_DISPINFO& info, UINT code) {
  const HWND parent = GetParent(GetSafeHwnd());
  // Without a parent the result is 0. In start_edit and end_edit 0 means consent, whereas in
  // delete_row it means refusal.
  if (!parent) return 0;
  info.dispinfo.hdr.hwndFrom = GetSafeHwnd();
  info.dispinfo.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  info.dispinfo.hdr.code = code;
  return kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                           reinterpret_cast<LPARAM>(&info.dispinfo.hdr));
}

// Returns 1 when an editor was opened and 0 when the cell cannot be edited, the parent refuses or
// a window cannot be created. withText and click matter only for the text field; the date picker
// takes the cell's value in any case.
int CKeloGridCtrl::start_edit(bool withText, const POINT* click) {
  if (editor_window() || m_readOnly) return 0;
  const int r = row();
  if (r < 0 || (m_column == 0 && m_hasLabel) || is_column_read_only(m_column)) return 0;
  std::u16string text = GetItemText(r, m_column);
  int kind = grid_edit_text;
  if (GetParent(GetSafeHwnd())) {
    LV_GRID_DISPINFO info;
    info.dispinfo.item.mask = 0;
    info.dispinfo.item.iItem = r;
    info.dispinfo.item.iSubItem = m_column;
    info.text = text;
    info.kind = 0;
    // A nonzero answer forbids the edit. Otherwise the parent may have changed the kind and the
    // starting text, and a kind outside the known range becomes plain text.
    if (notify_parent(info, LVN_BEGINLABELEDITW) != 0) return 0;
    kind = info.kind >= grid_edit_text && info.kind <= grid_edit_time ? info.kind : grid_edit_text;
    text = info.text;
  }
  RECT box;
  if (!bounds_rect(r, m_column, box)) return 0;
  // The side inset equals the 6 pixels that DrawItem leaves beside the text, and the last pixel
  // row keeps the grid line visible.
  box.left += 6;
  box.right -= 6;
  box.bottom -= 1;
  m_editKind = kind;
  const HWND self = GetSafeHwnd();
  if (kind != grid_edit_text) {
    if (!m_date.CreateEx(0, u"SysDateTimePick32", u"", WS_CHILD, box, self, date_editor_id)) return 0;
    m_date.SetFormat(kind == grid_edit_datetime ? u"yyyy/MM/dd HH:mm" : kind == grid_edit_date ? u"yyyy/MM/dd" : u"HH:mm");
    if (kind == grid_edit_time && text.empty()) text = u"00:00";
    SYSTEMTIME value = systime::current_time().localtime();
    value.second = value.millisecond = 0;
    // An unreadable or empty cell leaves value alone, so the picker then opens at the current
    // time.
    parse_grid_date(text, kind, value);
    m_date.SetTime(value);
    wxWindow* w = m_date.GetWxWindow();
    // The picker owns the hook from here; it must be popped again before the window is destroyed,
    // as end_edit and the destructor do.
    w->PushEventHandler(new date_editor_hook(this));
    w->Show();
    // Set before the focus moves, as focus events can already lead back into the grid.
    m_editRow = r;
    m_editColumn = m_column;
    w->SetFocus();
    return 1;
  }
  // The editor aligns its text like the column does; column 0 has its format in m_labelFormat.
  const int format = m_column == 0 ? m_labelFormat : [&] {
    list_column c;
    return GetColumn(m_column, c) ? c.format : LVCFMT_LEFT;
  }();
  const DWORD align = format == LVCFMT_RIGHT ? ES_RIGHT : format == LVCFMT_CENTER ? ES_CENTER : ES_LEFT;
  if (!m_edit.CreateEx(0, u"edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, box, self, text_editor_id))
    return 0;
  m_editRow = r;
  m_editColumn = m_column;
  wxWindow* w = m_edit.GetWxWindow();
  w->SetFocus();
  if (withText) {
    m_edit.SetWindowText(text);
    auto* t = dynamic_cast<wxTextCtrl*>(w);
    if (click && t) {
      // The click comes in the grid's client coordinates, but the hit test needs those of the
      // editor.
      const POINT at = MapWindowPoint(self, m_edit.GetSafeHwnd(), *click);
      long pos = 0;
      if (t->HitTest(wxPoint(at.x, at.y), &pos) != wxTE_HT_UNKNOWN) t->SetInsertionPoint(pos);
      else t->SetInsertionPointEnd();
    } else {
      // Opened without a click, the text is selected whole, so typing replaces it.
      m_edit.SetSel(0, -1);
      m_edit.SendMessage(EM_SCROLLCARET);
    }
  }
  return 1;
}

// Closes the editor and returns 1, or returns 0 when the parent refuses and the editor stays open.
// focusElsewhere leaves the focus on the control that has just received it. Without an open editor
// the result is also 1.
int CKeloGridCtrl::end_edit(bool cancel, bool focusElsewhere) {
  const HWND editor = editor_window();
  // The parent's handler may move the focus or send messages that arrive here again; the guard
  // turns such a nested call into a no-op.
  if (!editor || m_endEditGuard) return 1;
  ++m_endEditGuard;
  const bool from_date = m_date.GetWxWindow() != nullptr;
  std::u16string text;
  if (from_date) {
    SYSTEMTIME v;
    if (m_date.GetTime(v)) text = format_grid_date(v, m_editKind);
  } else {
    text = m_edit.GetWindowText();
  }
  // After this the parent is told of the end in any case, but it receives a text pointer only if
  // there is something to store.
  const bool changed = !cancel && text != GetItemText(m_editRow, m_editColumn);
  if (GetParent(GetSafeHwnd())) {
    LV_GRID_DISPINFO info;
    info.dispinfo.item.mask = LVIF_TEXT;
    info.dispinfo.item.iItem = m_editRow;
    info.dispinfo.item.iSubItem = m_editColumn;
    info.text = text;
    info.dispinfo.item.pszText = changed ? info.text.c_str() : nullptr;
    if (notify_parent(info, LVN_ENDLABELEDITW) != 0) {
      // Refused: the guard is released, the focus returns to the editor and the edited cell is
      // made current again.
      --m_endEditGuard;
      if (wxWindow* w = window_of(editor)) w->SetFocus();
      select_and_notify(m_editRow);
      select_column(m_editColumn);
      return 0;
    }
    // The parent may have altered the text or named another row, and both are used from here on.
    text = info.text;
    m_editRow = info.dispinfo.item.iItem;
  }
  if (changed) SetItemText(m_editRow, m_editColumn, text);
  // The editor may be ending from inside one of its own events: hide it now,
  // delete it once the event is over.
  if (wxWindow* w = window_of(editor)) {
    if (from_date) {
      // Removes and deletes the hook first, so that hiding the picker does not report a lost focus
      // through it.
      w->PopEventHandler(true);
      m_date.Detach();
    } else {
      m_edit.Detach();
    }
    w->Hide();
    wxTheApp->ScheduleForDestruction(w);
  }
  --m_endEditGuard;
  const HWND self = GetSafeHwnd();
  if (!cancel && !focusElsewhere) {
    SetFocus(self);
  } else {
    const HWND f = GetFocus();
    // After a cancel the focus is pulled back only if it is nowhere or still on the editor; a
    // control the user has moved to keeps it.
    if (!f || f == editor) SetFocus(self);
  }
  select_and_notify(m_editRow);
  select_column(m_editColumn);
  // Text in the last row adds a fresh empty row below it, so there is a next one to fill in.
  if (!cancel && m_autoExtend && !text.empty() && m_editRow == GetItemCount() - 1) extend_row();
  return 1;
}

void CKeloGridCtrl::edit_up() {
  // Remembered before end_edit, which may replace m_editRow with the parent's answer.
  const int r = m_editRow;
  if (end_edit(false, false) && r > 0) select_and_notify(r - 1);
}

void CKeloGridCtrl::edit_down() {
  const int r = m_editRow;
  // The count is read after end_edit, so a row just added is reachable: in a grid of 3 rows,
  // leaving row 2 with text makes the count 4, and row 3 is selected.
  if (end_edit(false, false) && r + 1 < GetItemCount()) select_and_notify(r + 1);
}

void CKeloGridCtrl::edit_tab(bool backward) {
  // end_edit has already made the edited cell current; at the first or last column select_column
  // refuses the step and the cell stays.
  if (end_edit(false, false)) select_column(m_editColumn + (backward ? -1 : 1));
}

// Decides by where the focus went. The grid itself or the dialog's default button takes the text
// over; any other target cancels the edit.
void CKeloGridCtrl::editor_lost_focus() {
  const HWND editor = editor_window();
  if (!editor) return;
  const HWND f = GetFocus();
  if (f == editor) return;  // it came back
  if (f == GetSafeHwnd()) {
    end_edit(false, false);
    return;
  }
  const HWND parent = GetParent(GetSafeHwnd());
  if (f && parent && IsDialogWindow(parent)) {
    const LRESULT def = kwin::SendMessage(parent, DM_GETDEFID, 0, 0);
    // The low word holds the default button's id only if the high word says so.
    if (HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID &&
        kwin::GetDlgItem(parent, LOWORD(static_cast<std::uintptr_t>(def))) == f) {
      // The focus stays on the button, so the click that moved it there can go on.
      end_edit(false, true);
      return;
    }
  }
  end_edit(true, false);
}

void CKeloGridCtrl::delete_row() {
  if (m_readOnly || !GetParent(GetSafeHwnd())) return;
  const int r = row();
  if (r < 0) return;
  LV_GRID_DISPINFO info;
  info.dispinfo.item.mask = 0;
  info.dispinfo.item.iItem = r;
  info.dispinfo.item.iSubItem = 0;
  info.dispinfo.item.pszText = nullptr;
  // The parent is asked with an end-edit notification whose mask is 0 and whose text is null. Here
  // a nonzero answer permits the deletion, the reverse of its meaning in end_edit.
  if (notify_parent(info, LVN_ENDLABELEDITW) == 0 || !DeleteItem(r)) return;
  // The last row was deleted: the current row moves to a new empty row or to the one above. With
  // neither, no row is selected.
  if (r >= GetItemCount()) {
    if (m_autoExtend) select_and_notify(extend_row());
    else if (r > 0) select_and_notify(r - 1);
  } else {
    select_and_notify(r);
  }
}

// Gives the last column whatever width the others leave. With a width of 300 and columns of 100,
// 80 and 50 it starts at 180 and becomes 120.
void CKeloGridCtrl::do_auto_sizing(int width) {
  if (width == m_lastAutoWidth) return;
  const int n = GetColumnCount();
  if (n == 0) return;
  int sum = 0, last_left = 0;
  for (int c = 0; c < n; ++c) {
    if (c == n - 1) last_left = sum;
    sum += GetColumnWidth(c);
  }
  // Later calls resize only if the columns still add up to the previous width; once the user has
  // changed a column, the layout is left alone.
  if ((m_lastAutoWidth == 0 || sum == m_lastAutoWidth) && last_left < width) SetColumnWidth(n - 1, width - last_left);
  m_lastAutoWidth = width;
}

void CKeloGridCtrl::cell_click(POINT p) {
  SetFocus(GetSafeHwnd());
  int r = -1, c = 0;
  if (!point_item(p, r, c)) return;
  // A click on the cell that is already current opens the editor with the caret at that point;
  // elsewhere it just moves the current cell.
  if (r == row() && c == m_column) {
    start_edit(true, &p);
    return;
  }
  select_and_notify(r);
  select_column(c);
}

bool CKeloGridCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  if (header->code == LVN_ITEMCHANGED) {
    const auto* n = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only the step from unselected to selected counts, so other state changes and the deselected
    // row cause no call.
    if ((n->uChanged & LVIF_STATE) && (n->uNewState & LVIS_SELECTED) && !(n->uOldState & LVIS_SELECTED))
      on_change_row(n->iItem);
  }
  (void)result;
  return false;
}

LRESULT CKeloGridCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The colours are read again at each painting, so a change of the system colours shows without
    // a new grid.
    case WM_PAINT: init_sys_colors(); return DefaultProc(msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      // Each half of lParam is a signed 16-bit coordinate; without the cast 0xFFFF would be read
      // as 65535 and not as -1.
      cell_click({static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)});
      return 0;
    // Swallowed, so the second press of a double click neither moves the cell nor opens an editor.
    case WM_LBUTTONDBLCLK: return 0;
    case WM_CHAR: {
      const auto ch = static_cast<char16_t>(wParam);
      // Control characters (Enter, Escape, Backspace) type nothing into a cell.
      if (ch == u'\t' || ch < 0x20) return 0;
      // Typing opens an empty text field, puts the character in and sets the caret behind it; a
      // date picker does not get the character.
      if (start_edit(false, nullptr) && m_edit.GetWxWindow()) {
        m_edit.SetWindowText(std::u16string(1, ch));
        m_edit.SetSel(1, 1);
      }
      return 1;
    }
    case WM_KEYDOWN: {
      const bool shift = IsKeyDown(VK_SHIFT);
      switch (wParam) {
        case VK_TAB: select_column(m_column + (shift ? -1 : 1)); return 1;
        case VK_LEFT: select_column(m_column - 1); return 1;
        case VK_RIGHT: select_column(m_column + 1); return 1;
        case VK_DELETE: delete_row(); return 1;
        case VK_F2: start_edit(true, nullptr); return 1;
        default: return DefaultProc(msg, wParam, lParam);
      }
    }
    case WM_SIZE: {
      // The list lays itself out for the new size before the last column is fitted to it.
      const LRESULT r = DefaultProc(msg, wParam, lParam);
      if (m_autoSizing) do_auto_sizing(static_cast<std::int16_t>(lParam & 0xFFFF));
      return r;
    }
    // Tab moves between cells, so the dialog must not use it to leave the grid.
    case WM_GETDLGCODE: return DefaultProc(msg, wParam, lParam) | DLGC_WANTTAB;
    case WM_GRID_EDIT_FOCUS: editor_lost_focus(); return 0;
    default: return DefaultProc(msg, wParam, lParam);
  }
}

void CKeloGridCtrl::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC) return;
  canvas& dc = *dis->hDC;
  const int r = static_cast<int>(dis->itemID);
  const HWND self = GetSafeHwnd();
  // Without the focus the highlight disappears, unless the style asks for it to be shown always.
  const bool selected =
      (dis->itemState & ODS_SELECTED) && (GetFocus() == self || (GetStyle() & LVS_SHOWSELALWAYS));
  RECT label;
  if (!GetItemRect(r, &label, LVIR_LABEL)) return;
  const RECT item = dis->rcItem;
  const int columns = max_column();
  // The cell leaves out its last column and row of pixels, which hold the grid lines.
  RECT cell{item.left, item.top, label.right - 1, item.bottom - 1};
  int last_right = cell.right;
  for (int c = 0; c < columns; ++c) {
    if (c > 0) {
      const int w = GetColumnWidth(c);
      // Starts just after the previous line: with the last cell ending at 99 and a width of 50 it
      // spans 100 to 149, and the line is drawn at 149.
      cell = RECT{last_right + 1, item.top, last_right + w, item.bottom - 1};
    }
    last_right = cell.right;
    const bool is_label = c == 0 && m_hasLabel;
    const bool read_only = is_column_read_only(c);
    COLORREF fg, bg;
    if (is_label) {
      fg = m_colors[c_btn_text];
      bg = m_colors[c_btn_face];
    } else if (selected && c == m_column) {
      fg = read_only ? m_colors[c_grey] : m_colors[c_hl_text];
      bg = m_colors[c_hl];
    } else {
      fg = read_only ? m_colors[c_grey] : m_colors[c_text];
      bg = m_colors[c_window];
    }
    const std::u16string text = GetItemText(r, c);
    int format = m_labelFormat;
    if (c > 0) {
      list_column col;
      format = GetColumn(c, col) ? col.format : LVCFMT_LEFT;
    }
    const SIZE ts = dc.GetTextExtent(text);
    const int width = cell.right - cell.left, height = cell.bottom - cell.top;
    int x = cell.left + 6;
    // Text too wide for the cell is drawn from the left whatever the format, so that its beginning
    // stays readable.
    if (!(ts.cx > width - 6 || format == LVCFMT_LEFT)) {
      if (format == LVCFMT_RIGHT) x = cell.right - ts.cx - 6;
      else if (format == LVCFMT_CENTER) x = cell.left + (width - ts.cx) / 2;
    }
    const int y = cell.top + (height - ts.cy + 1) / 2;
    dc.FillSolidRect(cell, bg);
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(cell);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(fg);
    dc.TextOut(x, y, text);
    // Lifts the clip to this cell; the separator lies just outside it and would otherwise be cut
    // off, as would the next cell.
    dc.RestoreDC(saved);
    if (is_label) {
      dc.FillSolidRect(RECT{cell.right - 1, cell.top, cell.right, cell.bottom}, m_colors[c_btn_shadow]);
      dc.FillSolidRect(RECT{cell.right, cell.top, cell.right + 1, cell.bottom + 1}, m_colors[c_window]);
      dc.FillSolidRect(RECT{cell.left, cell.bottom - 1, cell.right, cell.bottom}, m_colors[c_btn_shadow]);
      dc.FillSolidRect(RECT{cell.left, cell.bottom, cell.right, cell.bottom + 1}, m_colors[c_window]);
    } else {
      dc.FillSolidRect(RECT{cell.right, cell.top, cell.right + 1, cell.bottom + 1}, m_colors[c_btn_face]);
    }
  }
  // The bottom line is drawn after the cells, so its colour is what remains on the row's last
  // pixels; m_extendLine carries it past the last column to the client edge.
  const int line_right = m_extendLine ? GetClientRect().right : last_right + 1;
  dc.FillSolidRect(RECT{0, item.bottom - 1, line_right, item.bottom}, m_colors[c_btn_face]);
}

}  // namespace Kelo
