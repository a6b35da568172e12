/*
 * Reads a layer definition profile into an ordered list of layers and a map from dataset category
 * to layer position, and answers lookups by position, name or category. load fetches the bytes
 * through a data source and passes both to load_bytes, which takes the "layers" section first
 * because the other two sections refer to layers by name through find. The category map holds
 * positions in m_layers, so a layer may be replaced in place, but removing or reordering layers
 * would make the map point at the wrong ones.
 */
#include "kernel/data/layer_manager.h"

#include <map>
#include <string>
#include <string_view>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "kernel/xml/profile_file.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

// Definition files of 2^31 bytes or more are refused.
constexpr uint64_t max_definition_size = uint64_t(1) << 31;

}  // namespace

layer_manager_impl::layer_manager_impl(const pathname& user_folder) : m_user_folder(user_folder) {}

layer_manager_impl::~layer_manager_impl() = default;

// Null and unrecognised text both count as vector; only "drm", in upper or lower case, selects the
// road type.
data_type layer_manager_impl::get_data_type(const char16_t* text) {
  return text && same_nocase(text, u"drm") ? drm_data_type : vector_data_type;
}

bool layer_manager_impl::load(const dataset_manager_interface& datasets, const pathname& path) {
  pathname name;
  data_source_ptr source = data_source_factory::create(path, name, nullptr);
  if (!source) return false;
  xbuffer bytes;
  if (!source->read(name.c_str(), bytes, data_source_interface::read_use_cache, nullptr)) return false;
  // The same source is handed on because the layer and symbol paths in the definition are read
  // through it as well.
  return load_bytes(datasets, source, bytes);
}

// One layer that does not load makes the whole call fail, and the layers added before it stay in
// the list. Without a "layers" section the call fails too, while "datasetLayers" and "symbols" are
// optional.
bool layer_manager_impl::load_bytes(const dataset_manager_interface& datasets, const data_source_ptr& source,
                                    const xbuffer& bytes) {
  if (bytes.size() >= max_definition_size) return false;
  std::u16string text;
  if (!codepage_to_utf16(get_content_code_page(), reinterpret_cast<const char*>(bytes.cdata()),
                         size_t(bytes.size()), text))
    return false;
  profile file;
  file.load(std::move(text));
  const profile::section_data* layers = file.find_section(u"layers");
  if (!layers) return false;
  // A layer file named again is not read again: its layers share one entry
  // table (10,001 entries each), so a short definition file listing one file
  // thousands of times costs no more than the file once.
  std::map<std::u16string, layer_ptr> read_before;
  for (const auto& [key, value] : layers->entries) {
    if (!key) continue;
    const std::u16string path = value ? value : u"";
    layer_ptr layer;
    if (auto same = read_before.find(path); same != read_before.end()) {
      layer = same->second->shared_copy(key);
    } else {
      layer = layer_ptr(new layer_impl);
      if (!layer->load(source, pathname(path.c_str()), key, m_user_folder)) return false;
      read_before.emplace(path, layer);
    }
    // A repeated layer name takes over the old position, so positions already stored in
    // m_categories stay valid: A, B, A leaves the second A at 0 and B at 1.
    const int at = find(key);
    if (at >= 0)
      m_layers[size_t(at)] = layer;
    else
      m_layers.push_back(layer);
  }

  const dataset_ptr vector = datasets.get_vector_dataset();
  const dataset_ptr road = datasets.get_drm_dataset();
  if (const profile::section_data* mapped = file.find_section(u"datasetLayers")) {
    for (const auto& [key, value] : mapped->entries) {
      if (!key || !value) continue;
      const std::u16string_view whole(key);
      // The key splits at the first dot: "drm.a.b" gives kind "drm" and category "a.b". With no
      // dot, or with a leading one, the kind is empty and the vector dataset is used.
      const size_t dot = whole.find(u'.');
      std::u16string kind, category;
      if (dot == std::u16string_view::npos) {
        category = whole;
      } else {
        if (dot > 0) kind = whole.substr(0, dot);
        category = whole.substr(dot + 1);
      }
      const char16_t* translated = metadata_impl::translate_category(category.c_str(), category.c_str());
      const bool is_road = same_nocase(kind, u"drm");
      const dataset_ptr& dataset = is_road ? road : vector;
      if (!dataset) continue;
      const int found = dataset->find_category(translated);
      const int layer = find(value);
      // Entries naming an unknown category or layer are skipped without failing the load; a later
      // entry for the same category replaces the earlier one.
      if (found == -1 || layer < 0) continue;
      m_categories[{is_road ? drm_data_type : vector_data_type, found}] = layer;
    }
  }
  if (const profile::section_data* symbols = file.find_section(u"symbols")) {
    for (const auto& [key, value] : symbols->entries) {
      if (!key || !value) continue;
      const int layer = find(key);
      if (layer >= 0) m_layers[size_t(layer)]->load_symbol(source, pathname(value));
    }
  }
  return true;
}

bool layer_manager_impl::save() {
  for (const layer_ptr& layer : m_layers) layer->save(m_user_folder);
  return true;
}

int layer_manager_impl::find(const char16_t* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_layers.size(); ++i)
    if (m_layers[i]->name() == name) return int(i);
  return -1;
}

layer_ptr layer_manager_impl::get_layer(int index) const {
  return index >= 0 && size_t(index) < m_layers.size() ? m_layers[size_t(index)] : layer_ptr();
}

const char16_t* layer_manager_impl::get_layer_name(int index) const {
  return index >= 0 && size_t(index) < m_layers.size() ? m_layers[size_t(index)]->name().GetString() : u"";
}

bool layer_manager_impl::get_layer_data(int index, std::vector<layer_entry>& entries) const {
  layer_ptr layer = get_layer(index);
  return layer && layer->get_layer_data(entries);
}

bool layer_manager_impl::set_layer_data(int index, const std::vector<layer_entry>& entries) {
  layer_ptr layer = get_layer(index);
  return layer && layer->set_layer_data(entries);
}

int layer_manager_impl::get_layer_id(data_type type, category_id category) const {
  auto it = m_categories.find({type, category});
  return it == m_categories.end() ? -1 : it->second;
}

// An unmapped category gives -1, which get_layer turns into a null pointer.
layer_ptr layer_manager_impl::get_layer_from_category_id(data_type type, category_id category) const {
  return get_layer(get_layer_id(type, category));
}

bool layer_manager_impl::find_data_key(const char16_t* layer_name, data_key& key) const {
  const int index = find(layer_name);
  return index >= 0 && find_data_key(index, key);
}

// Several categories may share one layer; the first in data_key order is returned, so a vector
// category (3) comes before a road category (4), and within a type the lowest category wins.
bool layer_manager_impl::find_data_key(int index, data_key& key) const {
  if (index < 0 || size_t(index) >= m_layers.size()) return false;
  for (const auto& [k, layer] : m_categories)
    if (layer == index) {
      key = k;
      return true;
    }
  return false;
}

}  // namespace Kelo
