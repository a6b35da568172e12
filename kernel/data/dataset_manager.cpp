/*
 * Builds a dataset manager from a description file and looks after its datasets. start creates the
 * datasets and the loader they share; load then reads the file, follows the further files it lists
 * and hands each metadata block to the dataset of its type. After the whole tree is read, missing
 * DEM levels are filled in to match the textures. Dataset ids are positions in m_datasets counted
 * from 1. A failure in any file fails the whole load, and the world then returns no manager.
 */
#include "kernel/data/dataset_manager.h"

#include <algorithm>
#include <string_view>

#include "kernel/data/dem_data.h"
#include "kernel/data/drm_data.h"
#include "kernel/data/landuse_data.h"
#include "kernel/data/metadata.h"
#include "kernel/data/vector_dataset.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/xml/profile_file.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

// Description files are text in this code page.
constexpr int description_code_page = 932;
// Files of 2^31 bytes or more are refused.
constexpr uint64_t max_description_size = uint64_t(1) << 31;

// Links itself into the factory chain when the library loads.
landuse_dataset_factory g_landuse_factory;

}  // namespace

dataset_manager_interface::~dataset_manager_interface() = default;

// ---- factories ----

dataset_factory* dataset_factory::m_root = nullptr;

// Each new factory becomes the head of the list, so the one constructed last is asked first.
dataset_factory::dataset_factory() : m_next(m_root) { m_root = this; }
// A copy is not entered in the list, so root never leads to it.
dataset_factory::dataset_factory(const dataset_factory& other) : m_next(other.m_next) {}
dataset_factory& dataset_factory::operator=(const dataset_factory& other) {
  m_next = other.m_next;
  return *this;
}
dataset_factory::~dataset_factory() {
  // Walks the links themselves rather than the factories, so removing the head needs no special
  // case. A factory that is not in the list changes nothing.
  for (dataset_factory** link = &m_root; *link; link = &(*link)->m_next)
    if (*link == this) {
      *link = m_next;
      break;
    }
}

// ---- world ----

dataset_manager_ptr world::load_dataset(const pathname& path, world_notify_handler* handler) {
  if (!m_initialized) return dataset_manager_ptr();
  dataset_manager_ptr manager(new dataset_mgr_impl(this));
  // start comes before load because blocks can only be added to datasets that exist.
  if (!manager->start()) return dataset_manager_ptr();
  if (!manager->load(path, handler)) return dataset_manager_ptr();
  if (handler) handler->notify(u"", u"", false);
  return manager;
}

// ---- manager ----

dataset_mgr_impl::dataset_mgr_impl(world* owner) : m_world(owner), m_attributes(*this) {}

dataset_mgr_impl::~dataset_mgr_impl() {
  // Tiles hold their datasets: emptying the caches breaks those cycles and
  // takes every tile out of the loader before it stops.
  for (auto& d : m_datasets) d->clear_cache();
  m_loader.stop();
}

bool dataset_mgr_impl::start() {
  if (!m_loader.start()) return false;
  m_dem = new dem_dataset_impl(u"DEM", 1, &m_loader);
  for (const char16_t* level : {u"demLevel1", u"demLevel2", u"demLevel3", u"demLevel4"}) m_dem->ensure_category(level);
  m_texture = new texture_dataset_impl(u"texture", 2, &m_loader);
  m_vector = new vector_dataset_impl(u"vector", 3, &m_loader);
  m_drm = new drm_dataset_impl(u"drm", 4, &m_loader);
  // The order must match the ids 1 to 4 given above, since get_dataset(id) returns the entry at id
  // - 1.
  m_datasets.push_back(m_dem);
  m_datasets.push_back(m_texture);
  m_datasets.push_back(m_vector);
  m_datasets.push_back(m_drm);
  // Factory datasets take the next free id, starting with 5. A factory that returns an empty
  // pointer uses up no id.
  for (dataset_factory* f = dataset_factory::root(); f; f = f->next())
    if (dataset_ptr d = f->create(unsigned(m_datasets.size() + 1), &m_loader)) m_datasets.push_back(d);
  return true;
}

bool dataset_mgr_impl::stop() { return m_loader.stop(); }

bool dataset_mgr_impl::load(const pathname& path, world_notify_handler* handler) {
  if (!load_description(data_source_ptr(), path, handler)) return false;
  // Has to wait until every listed file is read, since the depth depends on all the texture
  // blocks.
  add_dummy_dem_levels();
  return true;
}

bool dataset_mgr_impl::load_description(const data_source_ptr& parent, const pathname& path,
                                        world_notify_handler* handler) {
  pathname name;
  data_source_ptr source = parent ? data_source_factory::create(parent, path, name, nullptr)
                                  : data_source_factory::create(path, name, nullptr);
  if (!source) return false;
  if (handler) {
    CKeloString text = CKeloString(source->location().c_str()) + name.c_str();
    text.Replace(u'\\', u'/');
    handler->notify(nullptr, text.GetString(), false);
  }
  xbuffer bytes;
  if (!source->read(name.c_str(), bytes, data_source_interface::read_use_cache, nullptr)) return false;
  if (bytes.size() >= max_description_size) return false;
  return load_description_bytes(source, name, bytes, handler);
}

bool dataset_mgr_impl::load_description_bytes(const data_source_ptr& source, const pathname& name,
                                              const xbuffer& bytes, world_notify_handler* handler) {
  // A file that lists itself, directly or through others, would recurse
  // without end: one already being loaded fails the load.
  const std::u16string key = std::u16string(source->location().c_str()) + u'\n' + name.c_str();
  // Location and name together identify a file. The guard below takes the key out again on every
  // return, so only nesting is refused: a file may still be listed twice, one after the other.
  if (!m_loading.insert(key).second) return false;
  struct leave {
    std::set<std::u16string>& loading;
    const std::u16string& key;
    ~leave() { loading.erase(key); }
  } leaving{m_loading, key};

  std::u16string text;
  if (!codepage_to_utf16(description_code_page, reinterpret_cast<const char*>(bytes.cdata()), size_t(bytes.size()),
                         text))
    return false;
  profile file;
  file.load(std::move(text));

  // A file takes one of three forms, and the first match decides: a list of further files, a list
  // of blocks, or a single block. A file with both list sections is read only as a list of files.
  if (const profile::section_data* list = file.find_section(u"dataset")) {
    for (const auto& entry : list->entries)
      if (!load_description(source, pathname(entry.first), handler)) return false;
  } else if (const profile::section_data* blocks = file.find_section(u"metadataList")) {
    for (const auto& entry : blocks->entries) {
      metadata_ptr block = metadata_impl::create(*this, source, file, entry.first);
      if (!block) return false;
      dataset_ptr dataset = get_dataset(block->get_data_type());
      if (!dataset) return false;
      dataset->add_metadata(block);
    }
  } else {
    metadata_ptr block = metadata_impl::create(*this, source, file);
    if (!block) return false;
    dataset_ptr dataset = get_dataset(block->get_data_type());
    if (!dataset) return false;
    dataset->add_metadata(block);
  }
  // Attributes come last, because entries for categories not yet known are skipped; any that the
  // blocks or listed files added can now be found.
  return m_attributes.load(file);
}

// Gives every DEM category as many levels as the deepest texture category. With textures down to
// level 5 (count 6) and a DEM category of 4 levels, levels 4 and 5 get a dummy block. In
// dataset_impl a level without a block has no tile map, so put_datum could not store a tile there.
void dataset_mgr_impl::add_dummy_dem_levels() {
  if (!m_dem || !m_texture) return;
  int deepest = 0;
  for (int cat = 0; cat < m_texture->category_count(); ++cat) deepest = std::max(deepest, m_texture->level_count(cat));
  for (int cat = 0; cat < m_dem->category_count(); ++cat)
    for (int k = m_dem->level_count(cat); k < deepest; ++k) {
      METADATA_DATA data;
      data.name = u"dummy";
      data.data_type = 1;
      data.category = cat;
      data.location = u"non-existent";
      data.dirdiv = 1;
      data.level = k;
      data.bounds = {0, 0, 0, 0};
      data.tiles = {int32_t(tile_columns(k)), int32_t(tile_rows(k))};
      data.pixels = {0, 0};
      data.compression = compress_none;
      data.extension = u".dem.gz";
      m_dem->add_metadata(metadata_impl::create(data));
    }
}

// Returns 0 when nothing matches; as ids start at 1, get_dataset(0) then gives an empty pointer.
unsigned dataset_mgr_impl::find_dataset(const char16_t* name) const {
  if (!name || !*name) return 0;
  for (const auto& d : m_datasets)
    if (same_nocase(d->name(), name)) return d->id();
  return 0;
}

dataset_ptr dataset_mgr_impl::get_dataset(int id) const {
  if (id < 1 || size_t(id) > m_datasets.size()) return dataset_ptr();
  return m_datasets[size_t(id) - 1];
}

bool dataset_mgr_impl::purge_dataset(int id, systime time, bool no_wait) {
  dataset_ptr d = get_dataset(id);
  if (!d) return false;
  d->purge(time, no_wait);
  return true;
}

void dataset_mgr_impl::purge_all(systime time, bool no_wait) {
  for (auto& d : m_datasets) d->purge(time, no_wait);
}

}  // namespace Kelo
