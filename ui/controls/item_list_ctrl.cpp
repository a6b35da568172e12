/*
 * Shows the accessor's items as an owner-drawn report list and edits their cells in place. Each
 * row keeps its item pointer as item data, and drawing and editing go through that pointer to the
 * accessor, so the list holds no cell values itself. A click is matched to a cell, the column type
 * picks a text editor, a style panel or a check toggle, and the result is written by the accessor,
 * to all selected rows or to one. The events object is told when an item changed and, after a
 * short delay, when the selection did. At most one text editor is tracked, and clicks and
 * scrolling close it first.
 */
#include "ui/controls/item_list_ctrl.h"

#include <wx/app.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/column_defs.h"
#include "ui/controls/item_list_swatches.h"
#include "ui/controls/sysconf.h"

namespace Kelo {

using namespace kwin;

// ---- accessor defaults ----

const shape_line_style CKeloItemListAccessor::m_emptyLineStyle{0, 0, {0, 0, 0, 0}};
// The style getters return references, so their defaults need objects that outlive the call.
const shape_fill_style CKeloItemListAccessor::m_emptyFillStyle{0, 0, {0, 0, 0, 0}};

void CKeloItemListAccessor::SetupEditCtrl(CKeloEditCtrl&, int) const {}
// A column of this type draws no content and opens nothing when clicked, because both switches on
// the type fall to their default.
KeloItemListColumnType CKeloItemListAccessor::GetColumnType(int) { return KILCT_NONE; }
bool CKeloItemListAccessor::IsEditable(int) const { return false; }
bool CKeloItemListAccessor::IsMultipleEditable(int) const { return false; }
int CKeloItemListAccessor::GetStylePickerMode(int) const { return pick_line_none | pick_color_alpha | pick_color_none; }
unsigned CKeloItemListAccessor::GetAcceptableMarkers(int) const { return ~0u; }
// The maximum below the minimum means no range; BeginEditLabel then creates no spin control.
CValueRange<int> CKeloItemListAccessor::GetSpinRange(int) { return {0, -1}; }
// Null means the column has no text: ApplyEditText refuses to write to it and DrawCell draws
// nothing.
const char16_t* CKeloItemListAccessor::GetText(ItemPtr*, int) const { return nullptr; }
// The setters answer whether the item changed. False here keeps OnItemsModified from being sent
// for a column the accessor does not support.
bool CKeloItemListAccessor::SetText(ItemPtr*, int, const char16_t*) const { return false; }
const shape_line_style& CKeloItemListAccessor::GetLineStyle(ItemPtr*, int) const { return m_emptyLineStyle; }
bool CKeloItemListAccessor::SetLineStyle(ItemPtr*, int, const shape_line_style&) const { return false; }
const shape_fill_style& CKeloItemListAccessor::GetFillStyle(ItemPtr*, int) const { return m_emptyFillStyle; }
bool CKeloItemListAccessor::SetFillStyle(ItemPtr*, int, const shape_fill_style&) const { return false; }
font_type CKeloItemListAccessor::GetFont(ItemPtr*, int) { return 10; }
bool CKeloItemListAccessor::SetFont(ItemPtr*, int, font_type) const { return false; }
bool CKeloItemListAccessor::GetCheck(ItemPtr*, int) const { return false; }
bool CKeloItemListAccessor::SetCheck(ItemPtr*, int, bool) const { return false; }
int CKeloItemListAccessor::GetMarkerType(ItemPtr*, int) { return item_list_no_marker; }
bool CKeloItemListAccessor::SetMarkerType(ItemPtr*, int, int) const { return false; }

namespace {

// Rejects null and the all-ones pointer, so neither is handed to the accessor as an item.
bool valid_item(const void* p) { return p && p != reinterpret_cast<const void*>(~std::uintptr_t{0}); }

// Compares field by field, alpha included, so that a panel closed without a new choice writes
// nothing.
bool differs(const shape_line_style& a, const shape_line_style& b) {
  return a.code1 != b.code1 || a.code2 != b.code2 || a.color.red != b.color.red || a.color.green != b.color.green ||
         a.color.blue != b.color.blue || a.color.alpha != b.color.alpha;
}
bool differs(const shape_fill_style& a, const shape_fill_style& b) {
  return a.code1 != b.code1 || a.code2 != b.code2 || a.color.red != b.color.red || a.color.green != b.color.green ||
         a.color.blue != b.color.blue || a.color.alpha != b.color.alpha;
}

// The 16-bit halves are sign-extended, since a point can lie left of or above the window: 0xFFFB
// becomes -5, not 65531.
POINT lparam_point(LPARAM l) {
  return {static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

}  // namespace

// ---- the text editor ----

CKeloItemListEditCtrl::~CKeloItemListEditCtrl() = default;

// Sends the text to the list once, then gives up the windows and the object. The flag is set
// before anything else because moving the focus can lead here again from within a key press.
// Callers must not count on the object after the current event.
void CKeloItemListEditCtrl::report_and_close() {
  if (m_closed) return;
  m_closed = true;
  const HWND self = GetSafeHwnd();
  const HWND list = GetParent(self);
  // The text is read while the window is still attached; the local string must outlive the
  // notification, which points into it.
  std::u16string text = GetWindowText();
  NMLVDISPINFO info;
  info.hdr.hwndFrom = list;
  info.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  info.hdr.code = LVN_ENDLABELEDITW;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = m_row;
  info.item.iSubItem = m_column;
  // Null text marks a cancelled edit, and the list then leaves the item alone. An empty string is
  // a real value and is applied.
  info.item.pszText = m_escape ? nullptr : text.c_str();
  auto* owner = dynamic_cast<CKeloItemListCtrl*>(object_of(list));
  if (owner) {
    LRESULT r = 0;
    // The list is called directly, so the item is updated before the windows are hidden.
    owner->OnReflectedNotify(&info.hdr, &r);
  }
  // The window goes once its event is over, the object with it.
  wxWindow* w = GetWxWindow();
  wxWindow* spin = m_spin.GetWxWindow();
  // Both objects let go of their windows before these are hidden, so a focus change caused by
  // hiding is not handled here again.
  m_spin.Detach();
  Detach();
  if (spin) {
    spin->Hide();
    wxTheApp->ScheduleForDestruction(spin);
  }
  if (w) {
    w->Hide();
    wxTheApp->ScheduleForDestruction(w);
    // Deletion waits because WindowProc, and CloseEditor in the list, still use this object after
    // the report returns.
    w->CallAfter([this] { delete this; });
  } else {
    delete this;
  }
}

LRESULT CKeloItemListEditCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND list = GetParent(GetSafeHwnd());
  switch (msg) {
    case WM_CHAR:
      if (wParam == 0x1B || wParam == u'\t' || wParam == u'\r') {
        // Set before the focus moves, since the loss of focus may report at once and has to know
        // that the edit was cancelled.
        if (wParam == 0x1B) m_escape = true;
        SetFocus(list);
        report_and_close();
        return 1;
      }
      return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
    case WM_KEYDOWN:
      // Enter, Escape and Delete stay with the editor (never the dialog's).
      if (wParam == VK_ESCAPE || wParam == VK_RETURN || wParam == VK_TAB) {
        if (wParam == VK_ESCAPE) m_escape = true;
        SetFocus(list);
        // The loss of focus reports; when the editor never had the focus
        // (another window is active), report here.
        report_and_close();
        return 1;
      }
      return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
    // Asks for all keys, so that a surrounding dialog does not take Tab, Enter or the arrows for
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KILLFOCUS: {
      const LRESULT r = CKeloEditCtrl::WindowProc(msg, wParam, lParam);
      // For this message wParam names the window that gets the focus. Going to the editor's own
      // spin control is part of the edit and keeps it open.
      const HWND to{static_cast<std::uint32_t>(wParam)};
      if (m_spin.GetSafeHwnd() && to == m_spin.GetSafeHwnd()) return r;
      report_and_close();
      return r;
    }
    default: return CKeloEditCtrl::WindowProc(msg, wParam, lParam);
  }
}

// ---- the list ----

CKeloItemListCtrl::CKeloItemListCtrl(const CKeloItemListAccessor* accessor, IKeloItemListCtrlEvent* events)
    : m_accessor(accessor), m_events(events) {}

CKeloItemListCtrl::~CKeloItemListCtrl() {
  if (m_editor) {
    // An editor still open here is marked as cancelled, so a later report from it carries null
    // text.
    m_editor->SetEscapePressed(true);
    m_editor = nullptr;
  }
}

void CKeloItemListCtrl::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_DOUBLEBUFFER);
  // Several rows can be selected, which ApplyEdit relies on, and rows are drawn by DrawItem rather
  // than by the list.
  SetWindowStyleBits(GetSafeHwnd(), (GetStyle() & ~LVS_SINGLESEL) | LVS_OWNERDRAWFIXED, GetExStyle());
  // The bold font is made once from the list's font, or from a fresh DC's font when the list has
  // none; DrawCell uses it for bold font names.
  if (!m_boldMade) {
    LOGFONTW lf;
    if (const CFont* f = GetFont()) lf = f->LogFont();
    else {
      CDC dc;
      lf = dc.GetCurrentFont();
    }
    lf.lfWeight = 700;
    m_boldFont.CreateFontIndirect(lf);
    m_boldMade = true;
  }
  // The header is a window of its own, so its mouse presses do not reach the list's WindowProc.
  // Subclassing it lets a press there close the editor before a column is resized.
  if (!m_header.GetSafeHwnd()) m_header.SubclassWindow(GetHeaderCtrl());
}

kwin::LRESULT CKeloItemListCtrl::CItemListHeaderCtrl::WindowProc(kwin::UINT msg, kwin::WPARAM wParam,
                                                                 kwin::LPARAM lParam) {
  if (msg == kwin::WM_LBUTTONDOWN && m_list) m_list->CloseEditor();
  return DefaultProc(msg, wParam, lParam);
}

void CKeloItemListCtrl::InitItems(resource_mgr& mgr, UINT id) {
  const CKeloString s = mgr.getString(id);
  // Copied with its length into a string of its own, which stays alive while the definition is
  // parsed.
  const std::u16string text(s.GetString(), static_cast<std::size_t>(s.GetLength()));
  InitItems(text.c_str());
}

void CKeloItemListCtrl::InitItems(const char16_t* definition) {
  wxWindow* w = GetWxWindow();
  // Freezing hides the steps between removing the old columns and inserting the rows; each freeze
  // needs its thaw below.
  if (w) w->Freeze();
  while (GetColumnCount() > 0) DeleteColumn(0);
  if (m_accessor) Kelo::InitListColumns(*this, definition, m_accessor->GetColumnCount(), true, 32, 0);
  InsertItems();
  if (w) {
    w->Thaw();
    w->Refresh();
  }
}

// Rebuilds the rows from the accessor. Null items are skipped without leaving a gap, so a row
// number is not an accessor index: with items A, null, B, the row of B is 1. Use the item data to
// get from a row to its item.
void CKeloItemListCtrl::InsertItems() {
  DeleteAllItems();
  if (!m_accessor) return;
  const int n = m_accessor->GetItemCount();
  int at = 0;
  for (int i = 0; i < n; ++i) {
    ItemPtr* p = m_accessor->GetItemPtr(i);
    if (!p) continue;
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = at++;
    item.lParam = reinterpret_cast<LPARAM>(p);
    InsertItem(item);
  }
}

int CKeloItemListCtrl::CountSelectedItems() const { return static_cast<int>(GetSelectedCount()); }

void CKeloItemListCtrl::ClearSelectedItems(int except) {
  // The search goes on from row i, so clearing that row does not disturb it. The focus mark is
  // cleared along with the selection.
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
    if (i != except) SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

CKeloItemListCtrl::ItemPtr* CKeloItemListCtrl::GetSelectedItemPtr(int row) const {
  auto* p = reinterpret_cast<ItemPtr*>(GetItemData(row));
  return valid_item(p) ? p : nullptr;
}

// Ends an open edit and keeps its text. The member is cleared before the focus moves, so a nested
// call returns at once; the local pointer stays usable because the editor puts off its own
// deletion.
void CKeloItemListCtrl::CloseEditor() {
  if (!m_editor) return;
  CKeloItemListEditCtrl* e = m_editor;
  e->SetEscapePressed(false);
  m_editor = nullptr;
  SetFocus(GetSafeHwnd());
  // The editor's loss of focus reports its text; make sure it does.
  if (e->GetSafeHwnd()) e->WindowProc(WM_KILLFOCUS, static_cast<WPARAM>(GetSafeHwnd().value), 0);
}

void CKeloItemListCtrl::EditorClosed(CKeloItemListEditCtrl* editor) {
  // A late call from an earlier editor must not clear the pointer to a newer one.
  if (m_editor == editor) m_editor = nullptr;
}

// Finds the cell under a point, or -1 when it is outside the rows or right of the last column. The
// outputs are written only on a hit.
int CKeloItemListCtrl::HitTestEx(POINT p, int* column, RECT* cell) const {
  const int count = GetItemCount();
  for (int r = GetTopIndex(); r < count; ++r) {
    RECT b;
    if (!GetItemRect(r, &b, LVIR_BOUNDS)) return -1;
    // Rows are in order from top to bottom, so a point above this one cannot lie in a later row.
    if (p.y < b.top) return -1;
    if (p.y >= b.bottom) continue;
    // The row's left edge moves with horizontal scrolling, so adding up widths from it gives
    // client positions. Widths of 50 and 80 from -20 put column 1 at 30 up to, but not including,
    // 110.
    int x = b.left;
    const int n = GetColumnCount();
    for (int c = 0; c < n; ++c) {
      const int w = GetColumnWidth(c);
      if (p.x >= x && p.x < x + w) {
        if (column) *column = c;
        if (cell) *cell = {x, b.top, x + w, b.bottom};
        return r;
      }
      x += w;
    }
    return -1;
  }
  return -1;
}

// Runs the change on every selected row with a valid item, even after one has answered false, and
// sends a single notification for the whole group.
bool CKeloItemListCtrl::ApplyEdit(const std::function<bool(ItemPtr*)>& change) {
  bool any = false;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
    ItemPtr* p = GetSelectedItemPtr(i);
    if (p && change(p)) any = true;
  }
  InvalidateRect(GetSafeHwnd(), nullptr, true);
  if (any && m_events) m_events->OnItemsModified(static_cast<UINT>(GetDlgCtrlID()), true);
  return any;
}

void CKeloItemListCtrl::ApplyEditText(const char16_t* text, int row, int column) {
  // A negative row stands for the first selected one.
  if (row < 0) row = GetNextItem(-1, LVNI_SELECTED);
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item || !text || !m_accessor) return;
  const char16_t* old = m_accessor->GetText(item, column);
  // Unchanged text is dropped here, so leaving an editor without typing does not report a
  // modification.
  if (!old || std::u16string(old) == text) return;
  const std::u16string value = text;
  // The comparison above looks only at the edited row, but the new text goes to all selected rows
  // when the column allows it.
  if (m_accessor->IsMultipleEditable(column)) {
    ApplyEdit([&](ItemPtr* p) { return m_accessor->SetText(p, column, value.c_str()); });
  } else {
    const bool changed = m_accessor->SetText(item, column, value.c_str());
    InvalidateRect(GetSafeHwnd(), nullptr, true);
    if (changed && m_events) m_events->OnItemsModified(static_cast<UINT>(GetDlgCtrlID()), true);
  }
}

// Scrolls the cell into view, places an edit over it, adds a spin control if the column has a
// range, and fills in the text. Returns null if the row has no valid item, the column is out of
// range or the edit cannot be created.
CKeloItemListEditCtrl* CKeloItemListCtrl::BeginEditLabel(int row, int column, POINT click) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item || !m_accessor || !EnsureVisible(row, false) || column < 0 || column >= GetColumnCount()) return nullptr;
  const CValueRange<int> spin = mutable_accessor().GetSpinRange(column);
  const bool has_spin = spin.maximum >= spin.minimum;
  const int scroll_w = GetSystemMetrics(SM_CXVSCROLL);
  const int min_width = has_spin ? scroll_w + 10 : 10;
  const int width = std::max(min_width, GetColumnWidth(column));
  RECT b;
  GetItemRect(row, &b, LVIR_BOUNDS);
  int x = b.left;
  for (int c = 0; c < column; ++c) x += GetColumnWidth(c);
  const RECT client = GetClientRect();
  if (x < 0) {
    // Scroll takes a distance: with x = -40 the contents move 40 to the right and the cell starts
    // at 0.
    Scroll({x, 0});
    x = 0;
  } else if (x + width > client.right) {
    // In a client 300 wide, a cell at 250 of width 100 scrolls by 50 and ends at the right edge. A
    // cell wider than the client is aligned at its left edge instead, so its start is visible.
    const int by = width > client.width() ? x : x + width - client.right;
    Scroll({by, 0});
    x -= by;
  }
  // Read again because scrolling may have moved the row's rectangle.
  GetItemRect(row, &b, LVIR_BOUNDS);
  CDC dc;
  const int font_h = dc.GetTextExtent(std::u16string(u"Ag")).cy + 4;
  // Centres the edit in the row: a row 20 high at 40 and an edit 16 high give 42.
  const int top = b.top + (b.height() - font_h) / 2;
  list_column col;
  GetColumn(column, col);
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
  if (col.format == LVCFMT_RIGHT) style |= ES_RIGHT;
  else if (col.format == LVCFMT_CENTER) style |= ES_CENTER;
  RECT box{x + 5, top, x + width - 5, top + font_h};
  if (box.right > client.right) {
    box.right = client.right;
    // When clipping leaves too little room, the box grows to the left, but not past the client's
    // left edge.
    if (box.right - box.left < min_width) box.left = std::max(0, client.right - min_width);
  }
  auto* editor = new CKeloItemListEditCtrl(row, column);
  if (!editor->CreateEx(0, u"edit", u"", style, box, GetSafeHwnd(), editor_id)) {
    delete editor;
    return nullptr;
  }
  if (has_spin) {
    const int sw = GetSystemMetrics(SM_CXVSCROLL);
    // The spin control takes the right end of the box but leaves the edit at least 10 pixels. For
    // a box from 100 to 200 and a scroll bar width of 17 it starts at 183, and the edit shrinks to
    // 83.
    const int left = std::max(box.right - sw, box.left + 10);
    const RECT sr{left, box.top - 2, box.right, box.bottom + 1};
    if (editor->Spin().CreateEx(0, u"msctls_updown32", u"", WS_CHILD | WS_VISIBLE, sr, GetSafeHwnd(), spin_id)) {
      editor->Spin().SetBuddy(editor->GetSafeHwnd());
      editor->Spin().SetRange32(spin.minimum, spin.maximum);
      if (wxWindow* ew = editor->GetWxWindow()) ew->SetSize(box.left, box.top, left - box.left, box.bottom - box.top);
    }
  }
  // The accessor adjusts the edit before the text goes in, so its settings are in place when the
  // text arrives.
  m_accessor->SetupEditCtrl(*editor, column);
  // From here on DrawItem leaves this cell blank and CloseEditor can find the editor.
  m_editor = editor;
  const char16_t* text = m_accessor->GetText(item, column);
  editor->SetWindowText(text ? text : u"");
  if (wxWindow* ew = editor->GetWxWindow()) ew->SetFocus();
  // An empty selection at the end puts the caret after the text.
  editor->SetSel(static_cast<int>(editor->GetWindowText().size()), static_cast<int>(editor->GetWindowText().size()));
  (void)click;
  return editor;
}

void CKeloItemListCtrl::OnClickCheckBox(int row, int column) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item) return;
  // The clicked row decides the new value and all selected rows get it, so a mixed selection
  // becomes uniform instead of each row flipping.
  const bool value = !m_accessor->GetCheck(item, column);
  ApplyEdit([&](ItemPtr* p) { return m_accessor->SetCheck(p, column, value); });
}

void CKeloItemListCtrl::OnClickLineStyle(int row, int column, const RECT& cell) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item) return;
  const shape_line_style current = m_accessor->GetLineStyle(item, column);
  const int mode = m_accessor->GetStylePickerMode(column);
  style_pick_request r;
  // The panel opens at the cell's lower left corner, given in screen coordinates.
  r.screen = ClientToScreen(GetSafeHwnd(), POINT{cell.left, cell.bottom});
  r.line = current;
  r.null_line = (mode & CKeloItemListAccessor::pick_line_none) != 0;
  r.alpha = (mode & CKeloItemListAccessor::pick_line_alpha) != 0;
  // The panel stores each accepted choice at once, so its result counts
  // whatever way it closed.
  RunStylePicker(this, style_pick_kind::line, r);
  // The differing style is written to all selected rows, not just to the clicked one.
  if (differs(r.line, current)) ApplyEdit([&](ItemPtr* p) { return m_accessor->SetLineStyle(p, column, r.line); });
}

void CKeloItemListCtrl::OnClickFillStyle(int row, int column, const RECT& cell) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item) return;
  const shape_fill_style current = m_accessor->GetFillStyle(item, column);
  style_pick_request r;
  r.screen = ClientToScreen(GetSafeHwnd(), POINT{cell.left, cell.bottom});
  r.fill = current;
  RunStylePicker(this, style_pick_kind::fill, r);
  if (differs(r.fill, current)) ApplyEdit([&](ItemPtr* p) { return m_accessor->SetFillStyle(p, column, r.fill); });
}

void CKeloItemListCtrl::OnClickColor(int row, int column, const RECT& cell) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item) return;
  const shape_fill_style current = m_accessor->GetFillStyle(item, column);
  const int mode = m_accessor->GetStylePickerMode(column);
  style_pick_request r;
  r.screen = ClientToScreen(GetSafeHwnd(), POINT{cell.left, cell.bottom});
  r.colour = current.color;
  r.no_select_button = (mode & CKeloItemListAccessor::pick_color_none) != 0;
  // A fill with code1 of 1 counts as no colour, but only in a column that offers that choice.
  r.no_selection = r.no_select_button && current.code1 == 1;
  r.alpha = (mode & CKeloItemListAccessor::pick_color_alpha) != 0;
  // Unlike the line and fill panels, this one counts only when it was closed with OK.
  if (RunStylePicker(this, style_pick_kind::colour, r) != IDOK) return;
  const shape_fill_style chosen{r.no_selection ? 1 : 0, 40, r.colour};
  // code2 is left out of the comparison: the chosen style has a fixed one, which alone would make
  // an unchanged colour look new.
  if (chosen.code1 != current.code1 || chosen.color.red != current.color.red ||
      chosen.color.green != current.color.green || chosen.color.blue != current.color.blue ||
      chosen.color.alpha != current.color.alpha)
    ApplyEdit([&](ItemPtr* p) { return m_accessor->SetFillStyle(p, column, chosen); });
}

void CKeloItemListCtrl::OnClickFont(int row, int column, const RECT& cell) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item) return;
  const font_type current = mutable_accessor().GetFont(item, column);
  style_pick_request r;
  r.screen = ClientToScreen(GetSafeHwnd(), POINT{cell.left, cell.bottom});
  r.font = current;
  if (RunStylePicker(this, style_pick_kind::font, r) != IDOK || r.font == current) return;
  ApplyEdit([&](ItemPtr* p) { return m_accessor->SetFont(p, column, r.font); });
}

void CKeloItemListCtrl::OnClickMarker(int row, int column, const RECT& cell) {
  ItemPtr* item = GetSelectedItemPtr(row);
  if (!item) return;
  const int current = mutable_accessor().GetMarkerType(item, column);
  style_pick_request r;
  // Centres the 50 wide panel under the cell without starting left of it: a cell from 100 to 200
  // gives 125, one from 100 to 130 gives 90 and so 100.
  const int left = std::max<int>(cell.left, (cell.left + cell.right - 50) / 2);
  r.screen = ClientToScreen(GetSafeHwnd(), POINT{left, cell.bottom});
  r.width = 50;
  r.markers = m_accessor->GetAcceptableMarkers(column);
  r.marker = current;
  if (RunStylePicker(this, style_pick_kind::marker, r) != IDOK || r.marker == current) return;
  ApplyEdit([&](ItemPtr* p) { return m_accessor->SetMarkerType(p, column, r.marker); });
}

// Decides whether a press selects or edits. The first click on an unselected row only selects it,
// except in a checkbox column; a click on a selected row opens the cell's editor.
void CKeloItemListCtrl::Click(UINT keys, POINT p) {
  // Closing first applies the open edit to the rows selected now, before this click can change the
  // selection.
  CloseEditor();
  int column = -1;
  RECT cell;
  const int row = HitTestEx(p, &column, &cell);
  if ((keys & (MK_SHIFT | MK_CONTROL)) || row < 0 || !m_accessor) {
    DefaultProc(WM_LBUTTONDOWN, keys, MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)));
    return;
  }
  const KeloItemListColumnType kind = mutable_accessor().GetColumnType(column);
  if (GetItemState(row, LVIS_SELECTED)) {
    // With several rows selected, a column that cannot be edited for all of them falls back to
    // plain selection.
    if (!m_accessor->IsEditable(column) || (!m_accessor->IsMultipleEditable(column) && CountSelectedItems() > 1)) {
      DefaultProc(WM_LBUTTONDOWN, keys, MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)));
      return;
    }
  } else {
    DefaultProc(WM_LBUTTONDOWN, keys, MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)));
    if (kind != KILCT_CHECKBOX) return;
  }
  // Reached with the row unselected only if the default handling did not select it; the row is
  // then selected and nothing is toggled.
  if (!GetItemState(row, LVIS_SELECTED)) {
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  switch (kind) {
    case KILCT_TEXT: BeginEditLabel(row, column, p); break;
    case KILCT_LINESTYLE: OnClickLineStyle(row, column, cell); break;
    case KILCT_FILLSTYLE: OnClickFillStyle(row, column, cell); break;
    case KILCT_COLOR: OnClickColor(row, column, cell); break;
    case KILCT_FONT: OnClickFont(row, column, cell); break;
    case KILCT_MARKER: OnClickMarker(row, column, cell); break;
    case KILCT_CHECKBOX:
      // Only a press within 6 pixels of the cell's centre toggles: 114 to 126 for a cell from 100
      // to 140.
      if (std::abs(p.x - (cell.left + cell.right) / 2) <= 6) OnClickCheckBox(row, column);
      break;
    default: break;
  }
}

bool CKeloItemListCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
  if (header->code == LVN_ENDLABELEDITW && header->idFrom == static_cast<std::uintptr_t>(editor_id)) {
    auto* d = reinterpret_cast<NMLVDISPINFO*>(header);
    // The row and column come from the editor, so the edit lands in the cell it was opened for
    // even if m_editor is already cleared.
    if (d->item.pszText) ApplyEditText(d->item.pszText, d->item.iItem, d->item.iSubItem);
    m_editor = nullptr;
    *result = 0;
    return true;
  }
  if (header->code == LVN_ITEMCHANGED && m_events) {
    const auto* n = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only a change of the selected bit counts, not one of focus. The timer gathers the per-row
    // notifications of a range selection into one later event.
    if ((n->uChanged & LVIF_STATE) && ((n->uNewState ^ n->uOldState) & LVIS_SELECTED))
      SetTimer(GetSafeHwnd(), selection_timer, selection_delay_ms);
  }
  return false;
}

LRESULT CKeloItemListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: Click(static_cast<UINT>(wParam), lparam_point(lParam)); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
      CloseEditor();
      return DefaultProc(msg, wParam, lParam);
    case WM_VSCROLL:
      // The spin control sends its steps as scroll messages with its own handle. Treating them as
      // list scrolling would close the editor at the first step.
      if (m_editor && lParam && HWND{static_cast<std::uint32_t>(lParam)} == m_editor->Spin().GetSafeHwnd()) return 0;
      CloseEditor();
      return DefaultProc(msg, wParam, lParam);
    case WM_HSCROLL:
      CloseEditor();
      return DefaultProc(msg, wParam, lParam);
    case WM_TIMER: {
      const LRESULT r = DefaultProc(msg, wParam, lParam);
      if (wParam == selection_timer) {
        // Stopped before the event is sent, so one selection change is reported once and not at
        // every interval.
        KillTimer(GetSafeHwnd(), selection_timer);
        if (m_events) m_events->OnSelectionChanged(static_cast<UINT>(GetDlgCtrlID()));
      }
      return r;
    }
    default: return DefaultProc(msg, wParam, lParam);
  }
}

void CKeloItemListCtrl::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC || !m_accessor) return;
  canvas& dc = *dis->hDC;
  // Paints one row: background first, then the cells from left to right in column order, each
  // clipped to its own rectangle.
  const int row = static_cast<int>(dis->itemID);
  auto* item = reinterpret_cast<ItemPtr*>(dis->itemData);
  const bool selected = GetItemState(row, LVIS_SELECTED) != 0;
  const COLORREF fg = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  const COLORREF bg = selected ? GetSysColor(COLOR_HIGHLIGHT) : KeloGetSysConf().window;
  dc.FillSolidRect(dis->rcItem, bg);
  dc.SetTextColor(fg);
  dc.SetBkMode(TRANSPARENT);
  int x = dis->rcItem.left;
  list_column col;
  for (int c = 0; GetColumn(c, col); ++c) {
    const RECT cell{x, dis->rcItem.top, x + col.width, dis->rcItem.bottom};
    // Advanced before the checks below, so a skipped cell still keeps its place.
    x += col.width;
    if (col.width == 0) continue;
    // The cell under the open editor is painted plain white, so the old text does not show around
    // the smaller edit box.
    if (m_editor && m_editor->Row() == row && m_editor->Column() == c) {
      dc.FillSolidRect(cell, RGB(255, 255, 255));
      continue;
    }
    // A row without a valid item still gets its background, but no cell contents.
    if (!valid_item(item)) continue;
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(cell);
    DrawCell(dc, row, c, cell, item, col.format);
    dc.RestoreDC(saved);
    // Set again so that a swatch's colours cannot carry over into the next cell.
    dc.SetTextColor(fg);
  }
}

void CKeloItemListCtrl::DrawCell(canvas& dc, int, int column, const RECT& cell, ItemPtr* item, int format) {
  const KeloItemListColumnType kind = mutable_accessor().GetColumnType(column);
  const UINT align = format == LVCFMT_RIGHT ? DT_RIGHT : format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  switch (kind) {
    case KILCT_TEXT: {
      const char16_t* text = m_accessor->GetText(item, column);
      // A column of 12 pixels or less has no room between the margins, and its text is skipped.
      RECT t{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
      if (text && t.right > t.left)
        dc.DrawText(std::u16string(text), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
      break;
    }
    case KILCT_FONT: {
      const font_type f = mutable_accessor().GetFont(item, column);
      RECT t{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
      if (t.right <= t.left) break;
      // Saved and selected again below, so the bold font does not stay in the DC after this cell.
      const LOGFONTW saved = dc.GetCurrentFont();
      if (get_shape_font_bold(f) && m_boldMade) dc.SelectObject(&m_boldFont);
      dc.DrawText(get_shape_font_name(f), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
      dc.SelectFont(saved);
      break;
    }
    case KILCT_LINESTYLE: draw_line_style_swatch(dc, cell, m_accessor->GetLineStyle(item, column)); break;
    case KILCT_FILLSTYLE: draw_fill_style_swatch(dc, cell, m_accessor->GetFillStyle(item, column)); break;
    case KILCT_COLOR: draw_color_swatch(dc, cell, m_accessor->GetFillStyle(item, column)); break;
    case KILCT_CHECKBOX: draw_check_swatch(dc, cell, m_accessor->GetCheck(item, column)); break;
    case KILCT_MARKER: draw_marker_swatch(dc, cell, mutable_accessor().GetMarkerType(item, column)); break;
    default: break;
  }
}

}  // namespace Kelo
