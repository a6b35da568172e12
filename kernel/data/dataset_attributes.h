#pragma once
// Handling hints of dataset categories from the description files' section
// "datasetAttributes": hidden at start, not editable, and vector categories
// that overlay the others instead of replacing them.
#include <cstdint>
#include <map>
#include <utility>

#include "kernel/data/metadata.h"
#include "kernel/data/view3d.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/profile_file.h"

namespace Kelo {

class dataset_manager_interface;

enum dataset_attribute : uint32_t { attribute_invisible = 1, attribute_uneditable = 2, attribute_overlay = 4 };
enum svflags : int { sv_show = 0, sv_hide = 1, sv_toggle = 2 };

class KELOBASE_API dataset_attributes {
 public:
  explicit dataset_attributes(dataset_manager_interface& manager) : m_manager(&manager) {}
  dataset_attributes(const dataset_attributes&) = default;
  dataset_attributes(dataset_attributes&&) = default;

  // Adds the entries of the file's "datasetAttributes" section; always true.
  bool load(const profile& file);
  void modify_attributes(data_type type, category_id category, uint32_t clear, uint32_t set);
  uint32_t get_attributes(data_type type, category_id category) const;
  // Shows, hides or toggles a vector category in a pane; non-overlay
  // categories exclude each other and fall back to category 0. Always true.
  bool show_vector(view3d& view, category_id category, int mode, view3d_pane_id pane, bool redraw) const;

 private:
  dataset_manager_interface* m_manager;
  std::map<std::pair<data_type, category_id>, uint32_t> m_table;
};

}  // namespace Kelo
