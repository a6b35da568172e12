#pragma once
// Helpers for list views, combo boxes, list boxes and check-list boxes:
// repainting rows, finding and selecting entries by item data, adding
// strings with item data, measuring check-list items, and colour cells of
// list views (a swatch with a drop-down button that opens the colour
// picker).
#include <cstdint>
#include <vector>

#include "kernel/foundation/value_types.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/list_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Selects the first entry whose item data equals data and returns what the
// selection returned; -1 and no change when no entry carries it.
KELOVIEW_API int SelectByItemData(kwin::CComboBox& box, std::uintptr_t data);
KELOVIEW_API int SelectByItemData(kwin::CListBox& box, std::uintptr_t data);

// Repaints the row's whole bounds; nothing for a negative item.
KELOVIEW_API void InvalidateItemRect(kwin::CListCtrl& list, int item);
// Repaints the next selected row after start (-1: the first); returns it,
// negative when there is none.
KELOVIEW_API int InvalidateSelectedItemRect(kwin::CListCtrl& list, int start);
// The first row whose item data equals data, else -1.
KELOVIEW_API int FindItemDataIndex(kwin::CListCtrl& list, std::uintptr_t data);

// Adds (inserts at index) the text and attaches data; the box's error (-1)
// as it came, -1 when the data could not be attached (the text stays),
// else the index of the entry.
KELOVIEW_API int AddStringData(kwin::CComboBox& box, const char16_t* text, std::uintptr_t data);
KELOVIEW_API int InsertStringData(kwin::CComboBox& box, int index, const char16_t* text, std::uintptr_t data);
KELOVIEW_API int AddStringData(kwin::CListBox& box, const char16_t* text, std::uintptr_t data);
KELOVIEW_API int InsertStringData(kwin::CListBox& box, int index, const char16_t* text, std::uintptr_t data);

// Column widths for a list `room` wide: each column as wide as it wants
// while all fit; otherwise the widest are cut to one common width, never
// below `least`.
KELOVIEW_API std::vector<int> FitColumnWidths(const std::vector<int>& wanted, int room, int least);
// Sizes the columns from `first` on to their titles and texts as far as
// the list's width allows (FitColumnWidths), none below `least`.
KELOVIEW_API void FitListColumns(kwin::CListCtrl& list, int first, int least);

using kwin::MEASUREITEMSTRUCT;
// Item height of a check-list box: its font's text height plus external
// leading; nothing for a null window.
KELOVIEW_API void OnMeasureItem_CheckListBox(kwin::CWnd* listBox, MEASUREITEMSTRUCT* mis);

// Draws one colour cell from the owner's custom-draw handler.
KELOVIEW_API void DrawListCtrlColorPicker(kwin::NMLVCUSTOMDRAW* cd, kwin::CListCtrl& list,
                                          const color_4<unsigned char>& colour, int pressedItem);
// Handles a click on a colour cell from the owner's click handler: opens
// the colour picker (style_pick_hook.h) below the cell; true when the colour
// changed.
KELOVIEW_API bool OnClickedListCtrlColorPicker(kwin::NMITEMACTIVATE* click, kwin::CListCtrl& list,
                                               color_4<unsigned char>& colour, int* pressedItem, bool alpha);

}  // namespace Kelo
