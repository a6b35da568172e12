#include "ui/controls/list_helpers.h"

namespace Kelo {

namespace {

int select_by_data(kwin::CItemBox& box, std::uintptr_t data) {
  const int count = box.GetCount();
  for (int i = 0; i < count; ++i)
    if (box.GetItemData(i) == data) return box.SetCurSel(i);
  return -1;
}

}  // namespace

int SelectByItemData(kwin::CComboBox& box, std::uintptr_t data) { return select_by_data(box, data); }
int SelectByItemData(kwin::CListBox& box, std::uintptr_t data) { return select_by_data(box, data); }

}  // namespace Kelo
