#pragma once
// Helpers for the items of combo and list boxes.
#include <cstdint>

#include "platform/ui/item_boxes.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Selects the first entry whose item data equals data and returns what the
// selection returned; -1 and no change when no entry carries it.
KELOVIEW_API int SelectByItemData(kwin::CComboBox& box, std::uintptr_t data);
KELOVIEW_API int SelectByItemData(kwin::CListBox& box, std::uintptr_t data);

}  // namespace Kelo
