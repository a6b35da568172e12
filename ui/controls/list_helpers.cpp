/*
 * Gives list, combo and check-list boxes helpers for finding and adding items by their data,
 * repainting rows, showing a colour cell with a drop-down button and fitting column widths. No
 * state is kept between calls: the row whose button is pressed belongs to the caller, which hands
 * it to both the drawing and the click function. Those two share one cell geometry, so a change to
 * the button's place in one needs the same change in the other.
 */
#include "ui/controls/list_helpers.h"

#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"
#include "ui/controls/style_pick_hook.h"

namespace Kelo {

using namespace kwin;

namespace {

// The first match wins when several items carry the same data. Without a match the result is -1
// and the selection stays as it was.
int select_by_data(CItemBox& box, std::uintptr_t data) {
  const int count = box.GetCount();
  for (int i = 0; i < count; ++i)
    if (box.GetItemData(i) == data) return box.SetCurSel(i);
  return -1;
}

int attach_data(CItemBox& box, int index, std::uintptr_t data) {
  // A negative index is the box's error code from adding the string; it goes back unchanged and no
  // data is set.
  if (index < 0) return index;
  return box.SetItemData(index, data) == -1 ? -1 : index;
}

void invalidate_bounds(CListCtrl& list, int item) {
  RECT r;
  if (list.GetItemRect(item, &r, LVIR_BOUNDS)) InvalidateRect(list.GetSafeHwnd(), &r, true);
}

}  // namespace

int SelectByItemData(CComboBox& box, std::uintptr_t data) { return select_by_data(box, data); }
int SelectByItemData(CListBox& box, std::uintptr_t data) { return select_by_data(box, data); }

void InvalidateItemRect(CListCtrl& list, int item) {
  if (item < 0) return;
  invalidate_bounds(list, item);
}

int InvalidateSelectedItemRect(CListCtrl& list, int start) {
  // The search starts after the given item, and -1 starts from the top. Passing each result back
  // in as start walks through the selected rows until -1 comes back.
  const int item = list.GetNextItem(start, LVNI_SELECTED);
  if (item >= 0) invalidate_bounds(list, item);
  return item;
}

int FindItemDataIndex(CListCtrl& list, std::uintptr_t data) {
  const int count = list.GetItemCount();
  for (int i = 0; i < count; ++i)
    if (list.GetItemData(i) == data) return i;
  return -1;
}

int AddStringData(CComboBox& box, const char16_t* text, std::uintptr_t data) {
  // The data goes to the index that AddString reports, since a sorted box may place the string
  // anywhere. Null text is added as an empty string.
  return attach_data(box, box.AddString(text ? text : u""), data);
}
int InsertStringData(CComboBox& box, int index, const char16_t* text, std::uintptr_t data) {
  return attach_data(box, box.InsertString(index, text ? text : u""), data);
}
int AddStringData(CListBox& box, const char16_t* text, std::uintptr_t data) {
  return attach_data(box, box.AddString(text ? text : u""), data);
}
int InsertStringData(CListBox& box, int index, const char16_t* text, std::uintptr_t data) {
  return attach_data(box, box.InsertString(index, text ? text : u""), data);
}

void OnMeasureItem_CheckListBox(CWnd* listBox, MEASUREITEMSTRUCT* mis) {
  if (!listBox || !mis) return;
  wxWindow* w = listBox->GetWxWindow();
  if (!w) return;
  int width = 0, height = 0, descent = 0, leading = 0;
  // The sample has a tall letter and one with a descender. A height of 16 with a leading of 2
  // gives rows of 18.
  w->GetTextExtent(wxString::FromUTF8("Ag"), &width, &height, &descent, &leading);
  mis->itemHeight = static_cast<UINT>(height + leading);
}

void DrawListCtrlColorPicker(NMLVCUSTOMDRAW* cd, CListCtrl& list, const color_4<unsigned char>& colour,
                             int pressedItem) {
  if (!cd || !cd->nmcd.hdc) return;
  const int item = static_cast<int>(cd->nmcd.dwItemSpec);
  RECT cell;
  if (!list.GetSubItemRect(item, cd->iSubItem, LVIR_LABEL, &cell)) return;
  canvas& dc = *cd->nmcd.hdc;
  COLORREF back = GetSysColor(COLOR_WINDOW);
  if (list.GetItemState(item, LVIS_SELECTED))
    back = GetSysColor(GetFocus() == list.GetSafeHwnd() ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  dc.FillSolidRect(cell, back);
  // For a cell from x = 100 to 200, inner runs from 104 to 196, the swatch to 187 and the button
  // from 187 to 196.
  const RECT inner{cell.left + 4, cell.top + 2, cell.right - 4, cell.bottom - 2};
  const RECT swatch{inner.left, inner.top, inner.right - 9, inner.bottom};
  const RECT button{inner.right - 9, inner.top, inner.right, inner.bottom};
  // The whole swatch is filled with the shadow colour first; the smaller fill on top leaves a
  // border one pixel wide. Alpha is not shown.
  dc.FillSolidRect(swatch, GetSysColor(COLOR_BTNSHADOW));
  dc.FillSolidRect(RECT{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1},
                   RGB(colour.red, colour.green, colour.blue));
  dc.FillSolidRect(button, GetSysColor(COLOR_WINDOW));
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (pressedItem == item) dc.Draw3dRect(button, shadow, light);
  else dc.Draw3dRect(button, light, shadow);
  const int cy = (button.top + button.bottom) / 2;
  const COLORREF arrow = GetSysColor(COLOR_BTNTEXT);
  // Three rows, 5, 3 and 1 pixels wide, make a downward arrow centred in the 9-pixel button.
  dc.FillSolidRect(RECT{button.left + 2, cy - 1, button.left + 7, cy}, arrow);
  dc.FillSolidRect(RECT{button.left + 3, cy, button.left + 6, cy + 1}, arrow);
  dc.FillSolidRect(RECT{button.left + 4, cy + 1, button.left + 5, cy + 2}, arrow);
}

bool OnClickedListCtrlColorPicker(NMITEMACTIVATE* click, CListCtrl& list, color_4<unsigned char>& colour,
                                  int* pressedItem, bool alpha) {
  if (!click) return false;
  RECT cell;
  if (!list.GetSubItemRect(click->iItem, click->iSubItem, LVIR_LABEL, &cell)) return false;
  // The button starts at 4 + 9 = 13 pixels from the right edge, and the margin beyond it counts as
  // a hit too: in a cell ending at 200, x from 187 to 199 opens the picker.
  if (click->ptAction.x < cell.right - 13 || click->ptAction.x >= cell.right) return false;
  const HWND hwnd = list.GetSafeHwnd();
  if (pressedItem) {
    *pressedItem = click->iItem;
    InvalidateRect(hwnd, &cell, true);
    // Paints the pressed button at once, before the picker takes over.
    UpdateWindow(hwnd);
  }
  bool changed = false;
  style_pick_request request;
  request.screen = ClientToScreen(hwnd, POINT{cell.left, cell.bottom});
  request.colour = colour;
  request.alpha = alpha;
  // Without alpha the request and the result are both opaque, so a colour stored with alpha 128
  // counts as changed even when the same red, green and blue are chosen.
  if (!alpha) request.colour.alpha = 255;
  if (RunStylePicker(&list, style_pick_kind::colour, request) == IDOK) {
    color_4<unsigned char> chosen = request.colour;
    if (!alpha) chosen.alpha = 255;
    changed = chosen.red != colour.red || chosen.green != colour.green || chosen.blue != colour.blue ||
              chosen.alpha != colour.alpha;
    if (changed) colour = chosen;
  }
  // Runs after OK and cancel alike, so the button never stays pressed.
  if (pressedItem) {
    *pressedItem = -1;
    InvalidateRect(hwnd, &cell, true);
  }
  SetFocus(hwnd);
  return changed;
}

// Cuts only the widest columns, to one common width. For wanted widths 50, 200 and 300 in a room
// of 400, 50 fits its share of 133; the remaining 350 gives two shares of 175, so the result is
// 50, 175, 175. When everything fits, nothing is cut.
std::vector<int> FitColumnWidths(const std::vector<int>& wanted, int room, int least) {
  std::vector<int> sorted = wanted;
  std::sort(sorted.begin(), sorted.end());
  // The common width of the cut columns: the room left by the narrower
  // ones shared by the rest.
  int cap = sorted.empty() ? 0 : sorted.back();
  int narrower = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const int rest = int(sorted.size() - i);
    const int share = (room - narrower) / rest;
    if (sorted[i] > share) {
      cap = share;
      break;
    }
    narrower += sorted[i];
  }
  // The floor wins over the room, so the sum may exceed it. It limits the cutting only: a column
  // that wants less than least keeps its own width.
  cap = std::max(cap, least);
  std::vector<int> widths;
  for (int w : wanted) widths.push_back(std::min(w, cap));
  return widths;
}

void FitListColumns(kwin::CListCtrl& list, int first, int least) {
  // Room around a cell's text, as the list draws it.
  constexpr int cell_padding = 14;
  wxWindow* window = kwin::window_of(list.GetSafeHwnd());
  if (!window) return;
  const auto width_of = [window](const std::u16string& text) { return window->GetTextExtent(kwin::to_wx(text)).x; };
  std::vector<int> wanted;
  kwin::list_column column;
  for (int c = first; c < list.GetColumnCount(); ++c) {
    // Starts from the title, so a list without rows still fits its headings.
    int widest = list.GetColumn(c, column) ? width_of(column.title) : 0;
    for (int row = 0; row < list.GetItemCount(); ++row) widest = std::max(widest, width_of(list.GetItemText(row, c)));
    wanted.push_back(widest + cell_padding);
  }
  // The list's width inside its border, less a vertical scroll bar's.
  const int room = window->GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
  const std::vector<int> widths = FitColumnWidths(wanted, room, least);
  for (std::size_t i = 0; i < widths.size(); ++i) list.SetColumnWidth(first + int(i), widths[i]);
}

}  // namespace Kelo
