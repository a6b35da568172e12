#pragma once
// The layers of the application, read from the sections "layers",
// "datasetLayers" and "symbols" of a layer definition file (the dataset
// description file), and the map from categories of the vector and road
// datasets to the layers that style them.
#include <map>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/layer.h"
#include "kernel/data/metadata.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API layer_manager_impl : public reference_counter_impl<layer_manager_impl> {
 public:
  struct data_key {
    data_type type = 0;
    category_id category = 0;
    friend bool operator<(const data_key& a, const data_key& b) {
      return a.type != b.type ? a.type < b.type : a.category < b.category;
    }
    friend bool operator==(const data_key&, const data_key&) = default;
  };
  static constexpr data_type vector_data_type = 3;
  static constexpr data_type drm_data_type = 4;

  // Edited layers are written to user_folder + "layers/"; the folder ends with a separator.
  explicit layer_manager_impl(const pathname& user_folder);
  virtual ~layer_manager_impl();

  bool load(const dataset_manager_interface& datasets, const pathname& path);
  // Saves every layer; the layers' results are not reported.
  bool save();

  int layer_size() const { return int(m_layers.size()); }
  int find(const char16_t* name) const;
  layer_ptr get_layer(int index) const;
  const char16_t* get_layer_name(int index) const;
  bool get_layer_data(int index, std::vector<layer_entry>& entries) const;
  bool set_layer_data(int index, const std::vector<layer_entry>& entries);
  int get_layer_id(data_type type, category_id category) const;
  layer_ptr get_layer_from_category_id(data_type type, category_id category) const;
  bool find_data_key(const char16_t* layer_name, data_key& key) const;
  bool find_data_key(int index, data_key& key) const;
  static data_type get_data_type(const char16_t* text);

  // The definition file's text, as read through `source`: the entry point for outside bytes.
  bool load_bytes(const dataset_manager_interface& datasets, const data_source_ptr& source, const xbuffer& bytes);

 private:
  std::vector<layer_ptr> m_layers;
  std::map<data_key, int> m_categories;
  pathname m_user_folder;
};

using layer_manager_ptr = intrusive_ptr<layer_manager_impl>;

}  // namespace Kelo
