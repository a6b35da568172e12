/*
 * Finds, loads, keeps and drops tiles addressed by category, level and (x, y). A lookup tries the
 * cache first and then the metadata blocks that cover the tile; make_tile builds the tile, and the
 * data_loader either queues it (request_datum) or loads it at once (get_datum). Lookups by
 * position work out one tile id per level and go from fine to coarse. add_metadata grows the cache
 * and the metadata table to the same shape, so a level needs a block before its tiles can be
 * cached. Lookups stamp the tiles they hand out, and purge goes by those stamps.
 */
#pragma once
// Tiled datasets: the common interface, the typed lookups every kind shares,
// and dataset_impl, the one template that implements both over a tile cache
// (per category and level, a map from (x, y) to the tile) and a metadata
// table (per category and level, the blocks in the order they were added).
//
// Every operation that reads or changes the tile cache holds the dataset's
// lock for its whole duration, loads on the calling thread included; tiles'
// own loads never take it. The metadata table and the categories are filled
// while the description loads, before tiles are used, and read unlocked.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "kernel/data/datum.h"
#include "kernel/data/loader.h"
#include "kernel/data/metadata.h"
#include "kernel/data/tile_grid.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/systime.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Reference counted, and the tiles hold counted pointers to their dataset. A filled cache
// therefore keeps its dataset alive until the tiles are dropped, so an owner has to call
// clear_cache before letting go.
class KELOBASE_API dataset_interface : public reference_counter_impl<dataset_interface> {
 public:
  virtual ~dataset_interface();
  virtual const char16_t* name() const = 0;
  virtual unsigned id() const = 0;
  // True means the tile is cached or has just been queued, not that it is loaded; find_datum
  // returns it once loading has finished.
  virtual bool request_datum(category_id cat, const datum_id& id) = 0;
  virtual bool remove_datum(category_id cat, const datum_id& id, bool no_wait) = 0;
  virtual void purge(systime time, bool no_wait) = 0;
  virtual int min_level(category_id cat) const = 0;
  // One more than the deepest level that has a block. Empty levels above that one count too:
  // blocks at levels 2 and 5 only give 6.
  virtual int level_count(category_id cat) const = 0;
  virtual int nearest_level(category_id cat, int level) const = 0;
  virtual metadata_ptr find_metadata(category_id cat, const datum_id& id) const = 0;
  virtual metadata_ptr get_metadata(category_id cat, int level, int index) const = 0;
  virtual metadata_ptr find_metadata_by_name(const char16_t* name, category_id cat) const = 0;
  virtual void clear_cache() = 0;
  virtual bool exists(category_id cat, const datum_id& id) const = 0;
  // `found` is written only when the result is true; it is `id` itself when a block covers that
  // tile directly.
  virtual bool find_existing_ancestor(category_id cat, const datum_id& id, datum_id& found) const = 0;
  virtual void add_metadata(const metadata_ptr& block) = 0;
  virtual int find_category(const char16_t* name) const = 0;
  virtual int ensure_category(const char16_t* name) = 0;
  virtual const char16_t* category_name(int index) const = 0;
  virtual const char16_t* category_label(int index) const = 0;
  virtual bool set_category_label(int index, const char16_t* text) = 0;
  virtual int category_count() const = 0;
  virtual const char16_t* acknowledgement(int index) const = 0;
  virtual bool set_acknowledgement(int index, const char16_t* text) = 0;
};

using dataset_ptr = intrusive_ptr<dataset_interface>;

// The typed lookups of a kind whose tiles are Tile.
template <class Tile>
class typed_dataset_interface : public dataset_interface {
 public:
  using tile_type = Tile;
  using tile_ptr = intrusive_ptr<Tile>;
  // The cached tile when it is loaded; never loads.
  virtual tile_ptr find_datum(category_id cat, const datum_id& id) = 0;
  // The tile, loaded on this thread when needed.
  virtual tile_ptr get_datum(category_id cat, const datum_id& id) = 0;
  // The loaded tile covering the position at the finest level from `level`
  // down to `lowest` (negative: min(level, 9)); without `exact`, category 0
  // stands in for a category that has no tile there.
  virtual tile_ptr find_datum_at(category_id cat, const latlon& position, int level, latlon_range* bounds, int lowest,
                                 bool exact) = 0;
  // Like find_datum_at, but only blocks called `name` are used, and category 0 never stands in.
  virtual tile_ptr find_datum_at_by_name(const char16_t* name, category_id cat, const latlon& position, int level,
                                         latlon_range* bounds, int lowest) = 0;
  // A tile loaded now from the block of that name; not cached.
  virtual tile_ptr get_datum_by_name(const char16_t* name, category_id cat, const datum_id& id) = 0;
};

// Stamps handed-out tiles with the current time.
KELOBASE_API systime dataset_clock_now();

// Interface is the typed interface to implement, with overrides matching
// typed_dataset_interface<Tile>. Tile needs a constructor taking the dataset pointer, the id and
// the block, unless a derived class overrides make_tile.
template <class Tile, class Interface>
class dataset_impl : public Interface {
 public:
  using tile_ptr = intrusive_ptr<Tile>;

  // Category 0, "default", exists from the start, and both tables get a slot for it. Lookups in
  // category 0 thus find an empty row, not a missing one, before the first block is added.
  dataset_impl(const char16_t* name, unsigned id, data_loader* loader) : m_name(name), m_id(id), m_loader(loader) {
    m_categories.push_back({CKeloString(u"default"), CKeloString(u"default")});
    m_cache.resize(1);
    m_metadata.resize(1);
  }
  ~dataset_impl() override { clear_cache(); }

  const char16_t* name() const override { return m_name.GetString(); }
  unsigned id() const override { return m_id; }

  // The tile goes into the cache before it is loaded, so a second request for the same id finds
  // the key and returns true without queuing it again. Nothing is cached or queued when no block
  // covers the id.
  bool request_datum(category_id cat, const datum_id& id) override {
    std::lock_guard<std::mutex> lock(m_lock);
    auto* map = tile_map(cat, id.level());
    if (!map) return false;
    if (map->count(key(id))) return true;
    metadata_ptr md = covering_block(cat, id);
    if (!md) return false;
    tile_ptr tile = make_tile(id, md);
    (*map)[key(id)] = tile;
    stamp(tile.get());
    m_loader->request(tile.get());
    return true;
  }

  bool remove_datum(category_id cat, const datum_id& id, bool no_wait) override {
    std::lock_guard<std::mutex> lock(m_lock);
    auto* map = tile_map(cat, id.level());
    if (!map) return false;
    auto it = map->find(key(id));
    if (it == map->end()) return false;
    if (!it->second->is_purgable()) return true;
    // The loader has to give up the tile before the cache does. If it is still loading, the entry
    // stays and the caller gets false, so the call can be repeated later.
    if (m_loader->dequeue(it->second.get(), no_wait) == data_loader::still_loading) return false;
    map->erase(it);
    return true;
  }

  void purge(systime time, bool no_wait) override {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& row : m_cache)
      for (auto& map : row)
        for (auto it = map.begin(); it != map.end();) {
          datum* tile = it->second.get();
          // The order of the tests matters: dequeue comes last, so a tile that stays because it is
          // not purgable or was used recently is not taken off the loader's queue. A stamp equal
          // to `time` counts as recent: with time 100, a tile stamped 100 stays and one stamped 99
          // may go.
          if (!tile->is_purgable() || tile->referred_timestamp().value() >= time.value() ||
              m_loader->dequeue(tile, no_wait) == data_loader::still_loading)
            ++it;
          else
            it = map.erase(it);
        }
  }

  int min_level(category_id cat) const override {
    if (!has_category(cat)) return 0;
    const auto& row = m_metadata[size_t(cat)];
    for (size_t level = 0; level < row.size(); ++level)
      if (!row[level].empty()) return int(level);
    // Reached only when the category has no blocks at all, because add_metadata never leaves the
    // last level of a row empty; the result is then 0.
    return int(row.size());
  }

  int level_count(category_id cat) const override {
    return has_category(cat) ? int(m_metadata[size_t(cat)].size()) : 0;
  }

  // Clamps to the deepest level, then steps towards level 0 until a level has blocks; it never
  // looks deeper than asked. With blocks at levels 2 and 5, level 9 gives 5 and level 4 gives 2.
  // Level 1 gives 0 although level 0 is empty, so a result of 0 does not prove that blocks exist
  // there.
  int nearest_level(category_id cat, int level) const override {
    if (!has_category(cat)) return 0;
    const auto& row = m_metadata[size_t(cat)];
    if (row.empty()) return 0;
    int l = std::min(level, int(row.size()) - 1);
    if (l < 0) return 0;
    for (int steps = l; steps > 0 && row[size_t(l)].empty(); --steps) --l;
    return l;
  }

  metadata_ptr find_metadata(category_id cat, const datum_id& id) const override { return covering_block(cat, id); }

  metadata_ptr get_metadata(category_id cat, int level, int index) const override {
    const auto* blocks = block_list(cat, level);
    if (!blocks || index < 0 || size_t(index) >= blocks->size()) return metadata_ptr();
    return (*blocks)[size_t(index)];
  }

  // Searches from the coarsest level down and, within a level, in the order of adding, so the
  // coarsest block wins when several share the name.
  metadata_ptr find_metadata_by_name(const char16_t* name, category_id cat) const override {
    if (!has_category(cat)) return metadata_ptr();
    for (const auto& blocks : m_metadata[size_t(cat)])
      for (const auto& md : blocks)
        if (md->name() == name) return md;
    return metadata_ptr();
  }

  void clear_cache() override {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& row : m_cache)
      for (auto& map : row) {
        // Each tile leaves the loader before the map releases it. The entries are cleared in a
        // separate step, so the loop does not change the map it walks.
        for (auto& entry : map) m_loader->dequeue(entry.second.get(), false);
        map.clear();
      }
  }

  // Tells whether a block covers the tile; the cache is not consulted, so the tile may never have
  // been loaded.
  bool exists(category_id cat, const datum_id& id) const override { return bool(covering_block(cat, id)); }

  bool find_existing_ancestor(category_id cat, const datum_id& id, datum_id& found) const override {
    datum_id at = id;
    // No level beyond the grid's last has blocks: start the walk there, with
    // the coordinates it would have reached.
    if (at.level() > uint32_t(max_tile_level)) {
      // Each level up halves both coordinates, so going up n levels is a shift by n: three levels
      // too deep, x = 40 becomes 5. Shifting a 32-bit value by 32 or more is undefined in C++, and
      // by then every coordinate would have reached 0 anyway.
      const uint32_t shift = at.level() - uint32_t(max_tile_level);
      at = shift >= 32 ? datum_id(max_tile_level, 0, 0) : datum_id(max_tile_level, at.x() >> shift, at.y() >> shift);
    }
    for (;;) {
      if (exists(cat, at)) {
        found = at;
        return true;
      }
      if (at.level() == 0) return false;
      // The parent tile: level 5, (13, 6) goes to level 4, (6, 3).
      at = datum_id(at.level() - 1, at.x() >> 1, at.y() >> 1);
    }
  }

  // Grows both tables together so that m_cache and m_metadata keep the same categories and levels;
  // get_datum relies on this when it indexes m_metadata after checking only the cache. Blocks are
  // appended, and their order is their priority, since lookups try the first one first. Blocks
  // with a negative category or level are ignored.
  void add_metadata(const metadata_ptr& block) override {
    const category_id cat = block->get_category_id();
    const int level = block->level();
    if (cat < 0 || level < 0) return;
    if (m_metadata.size() <= size_t(cat)) {
      m_metadata.resize(size_t(cat) + 1);
      std::lock_guard<std::mutex> lock(m_lock);
      m_cache.resize(size_t(cat) + 1);
    }
    auto& row = m_metadata[size_t(cat)];
    if (row.size() <= size_t(level)) {
      row.resize(size_t(level) + 1);
      std::lock_guard<std::mutex> lock(m_lock);
      m_cache[size_t(cat)].resize(size_t(level) + 1);
    }
    row[size_t(level)].push_back(block);
  }

  int find_category(const char16_t* name) const override {
    if (!name || !*name) return -1;
    for (size_t i = 0; i < m_categories.size(); ++i)
      if (m_categories[i].first == name) return int(i);
    return -1;
  }

  // Returns the existing index for a known name, so repeated calls add no duplicates. A new
  // category uses its name as its label until set_category_label changes it. Categories are only
  // ever appended, so an index stays valid. Null or empty names give -1.
  int ensure_category(const char16_t* name) override {
    if (!name || !*name) return -1;
    const int found = find_category(name);
    if (found >= 0) return found;
    m_categories.push_back({CKeloString(name), CKeloString(name)});
    return int(m_categories.size()) - 1;
  }

  const char16_t* category_name(int index) const override {
    return index >= 0 && size_t(index) < m_categories.size() ? m_categories[size_t(index)].first.GetString() : nullptr;
  }
  const char16_t* category_label(int index) const override {
    return index >= 0 && size_t(index) < m_categories.size() ? m_categories[size_t(index)].second.GetString()
                                                              : nullptr;
  }
  bool set_category_label(int index, const char16_t* text) override {
    if (index < 0 || size_t(index) >= m_categories.size()) return false;
    // Only the label changes; find_category still goes by the name. Null is stored as an empty
    // label.
    m_categories[size_t(index)].second = text ? text : u"";
    return true;
  }
  int category_count() const override { return int(m_categories.size()); }

  const char16_t* acknowledgement(int index) const override {
    if (index < 0 || size_t(index) >= m_acknowledgements.size() || m_acknowledgements[size_t(index)].IsEmpty())
      return nullptr;
    return m_acknowledgements[size_t(index)].GetString();
  }
  bool set_acknowledgement(int index, const char16_t* text) override {
    if (index < 0) return false;
    // Text at an index past the end grows the list: setting index 4 first makes five entries, and
    // 0 to 3 read back as null. Null or empty text clears an entry but never grows the list.
    if (text && *text) {
      if (m_acknowledgements.size() <= size_t(index)) m_acknowledgements.resize(size_t(index) + 1);
      m_acknowledgements[size_t(index)] = text;
    } else if (size_t(index) < m_acknowledgements.size()) {
      m_acknowledgements[size_t(index)].Empty();
    }
    return true;
  }

  // ---- typed lookups ----

  tile_ptr find_datum(category_id cat, const datum_id& id) override {
    std::lock_guard<std::mutex> lock(m_lock);
    auto* map = tile_map(cat, id.level());
    if (!map) return tile_ptr();
    auto it = map->find(key(id));
    if (it == map->end()) return tile_ptr();
    // Stamped even while the tile is still loading, so a tile that is polled repeatedly counts as
    // in use and purge leaves it alone.
    stamp(it->second.get());
    return it->second->is_initialized() ? it->second : tile_ptr();
  }

  tile_ptr get_datum(category_id cat, const datum_id& id) override {
    std::lock_guard<std::mutex> lock(m_lock);
    auto* map = tile_map(cat, id.level());
    if (!map) return tile_ptr();
    auto it = map->find(key(id));
    if (it != map->end()) {
      tile_ptr tile = it->second;
      stamp(tile.get());
      if (tile->is_initialized()) return tile;
      // The tile is cached but not loaded, for example because it is still queued: load it here
      // instead of waiting for its turn.
      m_loader->load_now(tile.get());
      if (tile->is_initialized()) return tile;
      // Loading failed, so the entry is dropped and the blocks below are tried afresh, which may
      // give the tile from another block.
      map->erase(it);
    }
    // Blocks are tried in the order they were added, and one whose tile fails to load gives way to
    // the next. A tile enters the cache only after it has loaded, so a failure here leaves no
    // entry behind.
    for (const auto& md : m_metadata[size_t(cat)][id.level()]) {
      if (!md->exists(id.x(), id.y())) continue;
      tile_ptr tile = make_tile(id, md);
      m_loader->load_now(tile.get());
      if (!tile->is_initialized()) continue;
      (*map)[key(id)] = tile;
      stamp(tile.get());
      return tile;
    }
    return tile_ptr();
  }

  // Works without the lock because it reads only the metadata table and leaves the cache alone.
  // Each call makes and loads a new tile.
  tile_ptr get_datum_by_name(const char16_t* name, category_id cat, const datum_id& id) override {
    const auto* blocks = block_list(cat, int(id.level()));
    if (!blocks || !name) return tile_ptr();
    for (const auto& md : *blocks) {
      if (md->name() != name || !md->exists(id.x(), id.y())) continue;
      tile_ptr tile = make_tile(id, md);
      m_loader->load_now(tile.get());
      if (!tile->is_initialized()) continue;
      stamp(tile.get());
      return tile;
    }
    return tile_ptr();
  }

  tile_ptr find_datum_at(category_id cat, const latlon& position, int level, latlon_range* bounds, int lowest,
                         bool exact) override {
    return walk_levels(position, level, bounds, lowest, [&](const datum_id& id) {
      tile_ptr tile = this->get_datum(cat, id);
      // Category 0 is tried at each level before the walk goes coarser, so its tile at level 12
      // wins over the requested category's tile at level 11.
      if (!tile && !exact && cat != 0) tile = this->get_datum(0, id);
      return tile;
    });
  }

  tile_ptr find_datum_at_by_name(const char16_t* name, category_id cat, const latlon& position, int level,
                                 latlon_range* bounds, int lowest) override {
    return walk_levels(position, level, bounds, lowest,
                       [&](const datum_id& id) { return this->get_datum_by_name(name, cat, id); });
  }

 protected:
  // Override this to build tiles in another way. It runs with the lock held when called from
  // request_datum and get_datum, so an override must not call methods that take the lock.
  virtual tile_ptr make_tile(const datum_id& id, const metadata_ptr& md) {
    return tile_ptr(new Tile(intrusive_ptr<Interface>(this), id, md));
  }

  // Puts a tile made in memory into the cache, stamped now; false when its
  // category or level has no metadata.
  bool put_datum(category_id cat, const tile_ptr& tile) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto* map = tile_map(cat, tile->id().level());
    if (!map) return false;
    (*map)[key(tile->id())] = tile;
    stamp(tile.get());
    return true;
  }

 private:
  using tile_key = std::pair<uint32_t, uint32_t>;
  static tile_key key(const datum_id& id) { return {id.x(), id.y()}; }
  static void stamp(datum* tile) { tile->update_referred_timestamp(dataset_clock_now()); }

  // Tests the metadata table, not the list of names: a category from ensure_category has no slot
  // here until a block is added to it or to a higher category.
  bool has_category(category_id cat) const { return cat >= 0 && size_t(cat) < m_metadata.size(); }

  const std::vector<metadata_ptr>* block_list(category_id cat, int level) const {
    if (!has_category(cat) || level < 0 || size_t(level) >= m_metadata[size_t(cat)].size()) return nullptr;
    return &m_metadata[size_t(cat)][size_t(level)];
  }

  // Null when the category or level has no slot. Callers must hold m_lock while they use the map.
  std::map<tile_key, tile_ptr>* tile_map(category_id cat, uint32_t level) {
    if (cat < 0 || size_t(cat) >= m_cache.size() || level >= m_cache[size_t(cat)].size()) return nullptr;
    return &m_cache[size_t(cat)][level];
  }

  metadata_ptr covering_block(category_id cat, const datum_id& id) const {
    // Levels past the grid's last become -1, which block_list rejects; this also keeps a huge
    // unsigned level from being converted to int.
    const auto* blocks = block_list(cat, id.level() > uint32_t(max_tile_level) ? -1 : int(id.level()));
    if (!blocks) return metadata_ptr();
    for (const auto& md : *blocks)
      if (md->exists(id.x(), id.y())) return md;
    return metadata_ptr();
  }

  template <class Lookup>
  tile_ptr walk_levels(const latlon& position, int level, latlon_range* bounds, int lowest, Lookup&& lookup) {
    // The default is taken from the level as passed in: level 12 with lowest -1 searches 12 down
    // to 9, within max_tile_level, while level 6 searches only level 6. `bounds` is written only
    // when a tile is found. The lock must not be held here, because the lookup may take it.
    if (lowest < 0) lowest = std::min(level, 9);
    level = std::min(level, max_tile_level);
    for (int l = level; l >= lowest && l >= 0; --l) {
      const tile_position at = tile_of_position(position, l);
      tile_ptr tile = lookup(at.id);
      if (!tile) continue;
      if (bounds) *bounds = quarter_tile_bounds(at.colatitude, at.east, at.id.x(), at.id.y(), at.columns, at.rows);
      return tile;
    }
    return tile_ptr();
  }

  CKeloString m_name;
  unsigned m_id;
  data_loader* m_loader;  // shared, not owned
  // Not recursive: a method that holds it must not call another one that locks.
  std::mutex m_lock;
  // Name first, label second; the position is the category id.
  std::vector<std::pair<CKeloString, CKeloString>> m_categories;
  std::vector<std::vector<std::map<tile_key, tile_ptr>>> m_cache;
  // Indexed by category, then level, with the same shape as m_cache.
  std::vector<std::vector<std::vector<metadata_ptr>>> m_metadata;
  std::vector<CKeloString> m_acknowledgements;
};

}  // namespace Kelo
