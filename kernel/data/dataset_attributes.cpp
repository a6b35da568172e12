/*
 * Reads the handling hints of dataset categories into a table of bits and uses them to switch
 * vector categories in a view. load turns each entry into a dataset id, a category and a set of
 * bits, and merges these through modify_attributes. show_vector later reads the overlay bit to
 * decide whether showing one category hides the others. Datasets and categories must exist before
 * load runs, because entries it cannot match are skipped.
 */
#include "kernel/data/dataset_attributes.h"

#include <string_view>

#include "kernel/data/dataset.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {
bool blank(char16_t c) { return c == u' ' || c == u'\t'; }
}  // namespace

bool dataset_attributes::load(const profile& file) {
  const profile::section_data* s = file.find_section(u"datasetAttributes");
  if (!s) return true;
  for (const auto& [key, value] : s->entries) {
    const std::u16string_view k(key ? key : u"");
    const size_t dot = k.find(u'.');
    // "vector.road" splits into dataset "vector" and category "road". Without a dot the dataset
    // name is empty, no dataset is found and the entry is skipped.
    const std::u16string dataset_name(dot != std::u16string_view::npos && dot > 0 ? k.substr(0, dot) : u"");
    const std::u16string category(dot == std::u16string_view::npos ? k : k.substr(dot + 1));
    const unsigned id = m_manager->find_dataset(dataset_name.c_str());
    dataset_ptr dataset = m_manager->get_dataset(int(id));
    if (!dataset) continue;
    const int cat = dataset->find_category(metadata_impl::translate_category(category.c_str(), category.c_str()));
    if (cat < 0) continue;
    uint32_t bits = 0;
    const std::u16string_view words(value ? value : u"");
    // Words are separated by commas and unknown ones are ignored: "invisible, overlay" gives 1 | 4
    // = 5.
    for (size_t start = 0; start <= words.size();) {
      size_t end = words.find(u',', start);
      if (end == std::u16string_view::npos) end = words.size();
      std::u16string_view word = words.substr(start, end - start);
      while (!word.empty() && blank(word.front())) word.remove_prefix(1);
      while (!word.empty() && blank(word.back())) word.remove_suffix(1);
      if (same_nocase(word, u"invisible"))
        bits |= attribute_invisible;
      else if (same_nocase(word, u"uneditable"))
        bits |= attribute_uneditable;
      else if (same_nocase(word, u"overlay"))
        bits |= attribute_overlay;
      start = end + 1;
    }
    if (bits) modify_attributes(data_type(id), cat, 0, bits);
  }
  return true;
}

void dataset_attributes::modify_attributes(data_type type, category_id category, uint32_t clear, uint32_t set) {
  auto [it, added] = m_table.try_emplace({type, category}, set);
  // Clears before setting, so a bit in both masks ends up set: 5 with clear 4 and set 2 becomes 3.
  if (!added) it->second = set | (it->second & ~clear);
}

uint32_t dataset_attributes::get_attributes(data_type type, category_id category) const {
  auto it = m_table.find({type, category});
  return it == m_table.end() ? 0 : it->second;
}

bool dataset_attributes::show_vector(view3d& view, category_id cat, int mode, view3d_pane_id pane,
                                     bool redraw) const {
  constexpr data_type vector_type = 3;
  // Resolves a toggle first: from here on 0 means show and 1 means hide.
  const int off = mode == sv_toggle ? (view.is_vector_category_shown(cat, pane) ? 1 : 0) : mode;
  const bool overlay = get_attributes(vector_type, cat) & attribute_overlay;
  dataset_ptr vectors = m_manager->get_dataset(vector_type);
  const int n = vectors ? vectors->category_count() : 0;
  // Category -1 stands for all of them: overlays are hidden too, and showing brings back only
  // category 0.
  if (cat == -1) {
    for (int i = 0; i < n; ++i) view.show_vector_category(i, false, pane);
    if (off == 0) view.show_vector_category(0, true, pane);
  } else if (overlay) {
    view.show_vector_category(cat, off == 0, pane);
  } else {
    for (int i = 0; i < n; ++i)
      if (!(get_attributes(vector_type, i) & attribute_overlay)) view.show_vector_category(i, false, pane);
    view.show_vector_category(off == 1 ? 0 : cat, true, pane);
  }
  if (redraw) view.redraw();
  return true;
}

}  // namespace Kelo
