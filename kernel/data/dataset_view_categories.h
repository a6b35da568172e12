#pragma once
// The dataset manager as the views see it: texture and vector category names
// and the switching of vector categories through the attribute table.
#include "kernel/data/dataset_manager.h"
#include "kernel/data/view_parameters.h"

namespace Kelo {

class KELOBASE_API dataset_view_categories : public view_category_source {
 public:
  explicit dataset_view_categories(dataset_manager_interface& manager) : m_manager(&manager) {}
  const char16_t* texture_category_name(int index) const override;
  int find_texture_category(const char16_t* name) const override;
  int vector_category_count() const override;
  const char16_t* vector_category_name(int index) const override;
  int find_vector_category(const char16_t* name) const override;
  bool is_vector_category_invisible(int index) const override;
  void show_vector(view3d& view, int index, int mode, view3d_pane_id pane, bool redraw) override;

 private:
  dataset_manager_ptr m_manager;
};

}  // namespace Kelo
