#pragma once
// Kelo::CKeloDatasetMenu: a run of menu items, one per category of a
// dataset, under a block of command ids reserved for it (at most 16). An
// optional extra first item maps to no category (-1); categories whose
// attribute bits meet the exclude mask are not listed, nor category 0
// unless asked. With nothing to list the menu shows the library's "none"
// text. Entries and their ids always stay within the reserved block.
#include <array>
#include <cstdint>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

class wxMenu;

namespace Kelo {

class dataset_attributes;

class KELOVIEW_API CKeloDatasetMenu {
 public:
  static constexpr unsigned max_capacity = 16;
  struct entry {
    std::int32_t category = -1;
    std::int32_t flags = 0;
  };
  // An item to show: its command id and text.
  struct item {
    unsigned id = 0;
    CKeloString text;
  };

  explicit CKeloDatasetMenu(std::int32_t excludeMask = 0, bool includeFirst = false)
      : m_excludeMask(excludeMask), m_includeFirst(includeFirst) {}

  // Reserves that many ids (held at 16).
  bool init(unsigned capacity);
  unsigned capacity() const { return m_capacity; }

  // Recomputes the entries and gives the items to show, in order; the
  // attributes may be null (no flags). noneText shows when nothing is listed.
  std::vector<item> list_items(unsigned firstId, const dataset_interface* dataset, const dataset_attributes* attributes,
                               const char16_t* extraText, const CKeloString& noneText);
  // Replaces the menu's items of the reserved ids by the current list,
  // inserted from position on; the attributes are the application's.
  void update_menu(wxMenu* menu, unsigned position, unsigned firstId, const dataset_ptr& dataset,
                   const char16_t* extraText);

  unsigned nitems() const { return m_count; }
  int category_id(unsigned index) const { return index < m_count ? m_entries[index].category : -1; }
  int category_flags(unsigned index) const { return index < m_count ? m_entries[index].flags : 0; }
  // The pattern with {0} replaced by the label of the item's category.
  bool get_message_string(unsigned id, unsigned firstId, const char16_t* pattern, CKeloString& out,
                          const dataset_ptr& dataset) const;

 private:
  unsigned m_capacity = 0;
  std::array<entry, max_capacity> m_entries{};
  unsigned m_count = 0;
  std::int32_t m_excludeMask;
  bool m_includeFirst;
};

}  // namespace Kelo
