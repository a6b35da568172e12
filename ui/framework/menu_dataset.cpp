/*
 * Lists a dataset's categories as menu items and maps a chosen command id back to its category.
 * init must come first, as the capacity starts at 0; list_items then rebuilds the entries, and
 * update_menu puts its result in place of the old items. get_message_string and category_id read
 * the entries left by the latest listing, so they need the same firstId and dataset.
 */
#include "ui/framework/menu_dataset.h"

#include <wx/menu.h>

#include <algorithm>

#include "kernel/data/dataset_attributes.h"
#include "kernel/data/dataset_manager.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/kelo_app.h"

namespace Kelo {

namespace {

// The toolkit takes a single & in a label as a mnemonic mark, so "A & B" has to be passed as "A &&
// B". Null text gives an empty string.
CKeloString doubled_ampersands(const char16_t* text) {
  CKeloString out;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p == u'&') out += u'&';
    out += *p;
  }
  return out;
}

}  // namespace

bool CKeloDatasetMenu::init(unsigned capacity) {
  m_capacity = std::min(capacity, max_capacity);
  return true;
}

std::vector<CKeloDatasetMenu::item> CKeloDatasetMenu::list_items(unsigned firstId, const dataset_interface* dataset,
                                                                 const dataset_attributes* attributes,
                                                                 const char16_t* extraText,
                                                                 const CKeloString& noneText) {
  std::vector<item> items;
  m_count = 0;
  if (extraText && m_count < m_capacity) {
    items.push_back({firstId, CKeloString(extraText)});
    m_entries[m_count++] = entry{-1, 0};
  }
  const int categories = dataset ? std::min(dataset->category_count(), int(m_capacity)) : 0;
  for (int i = 0; i < categories && m_count < m_capacity; ++i) {
    if (i == 0 && !m_includeFirst) continue;
    const std::int32_t flags = attributes ? std::int32_t(attributes->get_attributes(data_type(dataset->id()), i)) : 0;
    if (flags & m_excludeMask) continue;
    // Ids follow the count of listed items, not the category number, so they have no gaps and id -
    // firstId indexes m_entries. With firstId 100, an extra item and categories 0 and 1 left out,
    // category 2 gets id 101 and entry 1.
    items.push_back({firstId + m_count, doubled_ampersands(dataset->category_label(i))});
    m_entries[m_count++] = entry{i, flags};
  }
  // The count stays 0, so this item's id maps to category -1 although it is shown.
  if (m_count == 0) items.push_back({firstId, noneText});
  return items;
}

void CKeloDatasetMenu::update_menu(wxMenu* menu, unsigned position, unsigned firstId, const dataset_ptr& dataset,
                                   const char16_t* extraText) {
  if (!menu) return;
  for (unsigned id = firstId; id < firstId + m_capacity; ++id)
    while (menu->FindItem(toolkit_id_of_command(id))) menu->Delete(toolkit_id_of_command(id));
  m_count = 0;
  const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
  const dataset_attributes* attributes = datasets ? &datasets->get_attributes() : nullptr;
  const std::vector<item> items =
      list_items(firstId, dataset.get(), attributes, extraText, keloview_resources().getString(keloview_text::noneText));
  // Taken after the old items are gone: position 10 in a menu with 4 items left becomes 4, the
  // end.
  size_t at = std::min<size_t>(position, menu->GetMenuItemCount());
  for (const item& i : items) menu->Insert(at++, toolkit_id_of_command(i.id), wxString::FromUTF8(to_utf8(i.text)));
}

bool CKeloDatasetMenu::get_message_string(unsigned id, unsigned firstId, const char16_t* pattern, CKeloString& out,
                                          const dataset_ptr& dataset) const {
  // An id below firstId would wrap round in the unsigned subtraction. On a false answer out is
  // left untouched.
  if (!pattern || !*pattern || id < firstId) return false;
  const int category = category_id(id - firstId);
  if (category == 0 && !m_includeFirst) return false;
  // The extra item and ids past the list name no category.
  if (category < 0 || !dataset) return false;
  const char16_t* label = dataset->category_label(category);
  const char16_t* args[] = {label ? label : u""};
  out.Empty();
  AppendFormatString(out, pattern, args, 1);
  return true;
}

}  // namespace Kelo
