/*
 * Fills a combo box with colour tables and paints an entry as a strip of the table's image
 * followed by its name. InitItems keeps the raw address of a table as item data; DrawItem and
 * GetSelectedItem turn that address back into a table, so the table has to outlive its entry.
 * SubclassDlgItem ties the object to a dialog's control, after which WindowProc receives the
 * drawing and measuring messages and hands them to DrawItem and MeasureItem.
 */
#include "ui/graph/color_table_combo.h"

#include "platform/ui/bitmap.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"

namespace Kelo {

using namespace kwin;

void CKeloColorTableComboBox::InitItems(IKeloColorTableDefEnumerator& tables, const CKeloColorTableDefImpl* current) {
  int selected = -1;
  // The reference in def is dropped at the end of each turn, so the stored address stays good only
  // while another owner holds the table.
  while (CKeloColorTableDefPtr def = tables.Next()) {
    const int index = InsertString(-1, std::u16string(def->name.GetString(), size_t(def->name.GetLength())));
    if (index < 0) continue;
    SetItemData(index, reinterpret_cast<std::uintptr_t>(def.get()));
    if (def.get() == current) selected = index;
  }
  // Also reached when current was enumerated but its insertion failed. With three tables listed
  // and current not among them, it becomes entry 3.
  if (selected < 0 && current) {
    selected = InsertString(-1, std::u16string(current->name.GetString(), size_t(current->name.GetLength())));
    if (selected >= 0) SetItemData(selected, reinterpret_cast<std::uintptr_t>(current));
  }
  if (selected >= 0) SetCurSel(selected);
}

void CKeloColorTableComboBox::InitItems(const CKeloColorTableDefMgr& mgr, const CKeloColorTableDefImpl* current) {
  CKeloColorTableDefMgr::CEnumerator tables(mgr);
  InitItems(tables, current);
}

bool CKeloColorTableComboBox::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!h) return false;
  // Both owner-draw bits are cleared before one is set, so a variable-height control ends up with
  // the fixed kind alone.
  const DWORD style = (GetWindowStyle(h) & ~(CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) | CBS_OWNERDRAWFIXED;
  if (!IsComboWindow(h) && !ReplaceWithComboWindow(h, style)) return false;
  if (!SubclassWindow(h)) return false;  // its drawing and measuring reach this object
  MEASUREITEMSTRUCT mis;
  // Has to follow SubclassWindow, because MeasureItem reads the font through this object's window
  // handle. Index -1 then sets the height of the closed box's field, index 0 that of the list's
  // rows.
  MeasureItem(this, &mis);
  SetComboItemHeight(h, -1, static_cast<int>(mis.itemHeight));
  SetComboItemHeight(h, 0, static_cast<int>(mis.itemHeight));
  return true;
}

CKeloColorTableDefPtr CKeloColorTableComboBox::GetSelectedItem() const {
  const int index = GetCurSel();
  if (index < 0) return {};
  const std::uintptr_t data = GetItemData(index);
  // GetItemData answers -1 on failure and 0 stands for no table; neither may become a pointer.
  if (data == 0 || data == static_cast<std::uintptr_t>(-1)) return {};
  return CKeloColorTableDefPtr(reinterpret_cast<CKeloColorTableDefImpl*>(data));
}

void CKeloColorTableComboBox::MeasureItem(CWnd* window, MEASUREITEMSTRUCT* mis) {
  if (!window || !mis) return;
  CDC dc;
  LOGFONTW font;
  if (GetWindowLogFont(window->GetSafeHwnd(), font)) dc.SelectFont(font);
  TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  mis->itemHeight = static_cast<UINT>(tm.tmHeight + 2);
}

void CKeloColorTableComboBox::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->hDC) return;
  const CKeloColorTableDefImpl* def = nullptr;
  if (dis->itemID != static_cast<UINT>(-1)) {
    // A zero in the message makes the box's own item data decide. Item -1 skips this, leaves def
    // null and is painted without an image.
    const std::uintptr_t data = dis->itemData ? dis->itemData : GetItemData(static_cast<int>(dis->itemID));
    if (data != static_cast<std::uintptr_t>(-1)) def = reinterpret_cast<const CKeloColorTableDefImpl*>(data);
  }
  LOGFONTW font;
  canvas& dc = *dis->hDC;
  dc.SaveDC();
  if (GetWindowLogFont(GetSafeHwnd(), font)) dc.SelectFont(font);
  PaintItem(dc, dis->rcItem, def, (dis->itemState & ODS_SELECTED) != 0, (dis->itemState & ODS_DISABLED) != 0,
            (dis->itemState & ODS_FOCUS) != 0);
  dc.RestoreDC(-1);
}

void CKeloColorTableComboBox::PaintItem(canvas& dc, const RECT& item, const CKeloColorTableDefImpl* def,
                                        bool selected, bool disabled, bool focused) {
  const COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                        : disabled ? GetSysColor(COLOR_GRAYTEXT)
                                   : GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW);
  const RECT image_part{item.left, item.top, item.left + image_part_width, item.bottom};
  dc.FillSolidRect(image_part, back);
  if (def && !def->image.empty()) {
    // Two pixels of background frame the image: an entry from (0,0) to (300,18) puts it at (2,2)
    // to (148,16), so 146 by 14.
    const RECT inner{image_part.left + 2, image_part.top + 2, image_part.right - 2, image_part.bottom - 2};
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = def->image.width();
    info.bmiHeader.biHeight = def->image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    if (inner.right > inner.left && inner.bottom > inner.top) {
      const int mode = dc.SetStretchBltMode(HALFTONE);
      dc.StretchDIBits(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, 0, 0,
                       def->image.width(), def->image.height(), def->image.pixels(), &info, DIB_RGB_COLORS, SRCCOPY);
      dc.SetStretchBltMode(mode);
      // The first column alternates by row: with left 2, row 2 starts at column 2 and row 3 at
      // column 3. GetPixel reads what StretchDIBits has just drawn, so the order matters.
      if (disabled) {
        // The halftone brush inverted over the image: every other pixel.
        for (int y = inner.top; y < inner.bottom; ++y)
          for (int x = inner.left + ((y + inner.left) & 1); x < inner.right; x += 2)
            dc.SetPixel(x, y, dc.GetPixel(x, y) ^ 0xFFFFFF);
      }
    }
  }
  const RECT text_part{item.left + image_part_width, item.top, item.right, item.bottom};
  const COLORREF old_text = dc.SetTextColor(text);
  const COLORREF old_back = dc.SetBkColor(back);
  const std::u16string name = def ? std::u16string(def->name.GetString(), size_t(def->name.GetLength())) : u"";
  // ETO_OPAQUE fills text_part with the background colour, so together with the fill of image_part
  // the whole entry is repainted, even without a table.
  dc.ExtTextOut(text_part.left + 2, text_part.top + 1, ETO_OPAQUE, &text_part, name);
  dc.SetTextColor(old_text);
  dc.SetBkColor(old_back);
  if (focused) dc.DrawFocusRect(item);
}

LRESULT CKeloColorTableComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case OCM_DRAWITEM:
      DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return 1;
    case WM_MEASUREITEM:
      MeasureItem(this, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return 1;
    default: return CComboBox::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace Kelo
