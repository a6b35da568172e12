/*
 * Answers the views' questions about texture and vector categories by asking the manager for the
 * dataset on each call, so no dataset pointer is kept here. When the manager has none of that
 * type, names come back null, searches give -1 and the count is 0. Visibility and display requests
 * go to the manager's attribute table instead.
 */
#include "kernel/data/dataset_view_categories.h"

namespace Kelo {

namespace {
constexpr data_type texture_type = 2;
constexpr data_type vector_type = 3;
}  // namespace

const char16_t* dataset_view_categories::texture_category_name(int index) const {
  dataset_ptr d = m_manager->get_dataset(texture_type);
  return d ? d->category_name(index) : nullptr;
}

int dataset_view_categories::find_texture_category(const char16_t* name) const {
  dataset_ptr d = m_manager->get_dataset(texture_type);
  return d ? d->find_category(name) : -1;
}

int dataset_view_categories::vector_category_count() const {
  dataset_ptr d = m_manager->get_dataset(vector_type);
  return d ? d->category_count() : 0;
}

const char16_t* dataset_view_categories::vector_category_name(int index) const {
  dataset_ptr d = m_manager->get_dataset(vector_type);
  return d ? d->category_name(index) : nullptr;
}

int dataset_view_categories::find_vector_category(const char16_t* name) const {
  dataset_ptr d = m_manager->get_dataset(vector_type);
  return d ? d->find_category(name) : -1;
}

bool dataset_view_categories::is_vector_category_invisible(int index) const {
  // Only the invisible bit decides the result, and no vector dataset has to exist for the question
  // to be asked.
  return m_manager->get_attributes().get_attributes(vector_type, index) & attribute_invisible;
}

void dataset_view_categories::show_vector(view3d& view, int index, int mode, view3d_pane_id pane, bool redraw) {
  m_manager->get_attributes().show_vector(view, index, mode, pane, redraw);
}

}  // namespace Kelo
