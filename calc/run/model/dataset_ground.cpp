#include "calc/run/model/dataset_ground.h"

#include <algorithm>
#include <mutex>

#include "calc/run/services/calc_log.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/metadata.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/landuse_data.h"
#include "kernel/data/tile_grid.h"
#include "kernel/foundation/log_echo.h"

namespace {

// Land-use tiles carry their code system in their level: the 1 km GLCC
// grid down to level 5, the 100 m grid's codes (translated to classes) down
// to level 9, classes themselves in the finer grids.
int32_t LanduseCodeSystem(uint32_t level) {
  if (level <= 5) return 1000;
  if (level <= 9) return 100;
  return 10;
}

// The account's key of a lookup: the tile of the asked level holding p.
VelTileRead Asked(uint8_t kind, const Kelo::latlon& p, int32_t category, int32_t level) {
  VelTileRead r;
  r.kind = kind;
  r.category = category;
  r.level = std::clamp<int32_t>(level, 0, Kelo::max_tile_level);
  const Kelo::datum_id id = Kelo::tile_of_position(p, r.level).id;
  r.x = id.x();
  r.y = id.y();
  return r;
}

void Answered(VelTileRead& r, const Kelo::dem_data_ptr& tile) {
  if (!tile) return;
  r.present = true;
  const Kelo::datum_id id = tile->id();
  VelTileDigest(id.level(), id.x(), id.y(), {{tile->buffer().cdata(), tile->buffer().size()}}, r.digest);
}

void Answered(VelTileRead& r, const Kelo::landuse_data_ptr& tile) {
  if (!tile) return;
  r.present = true;
  const Kelo::datum_id id = tile->id();
  const Kelo::landuse_header* h = tile->header();
  VelTileDigest(id.level(), id.x(), id.y(), {{h, sizeof *h}, {tile->data(), uint64_t(h->rows) * h->columns}},
                r.digest);
}

// The point at the middle of an account's tile, where it was asked.
Kelo::latlon MiddleOf(const VelTileRead& r) {
  const Kelo::latlon_range b = Kelo::tile_bounds(Kelo::datum_id(uint32_t(r.level), r.x, r.y));
  return Kelo::latlon((b.min.lat + b.max.lat) / 2, (b.min.lon + b.max.lon) / 2);
}

class CDatasetGroundSources : public IVelGroundSources {
 public:
  CDatasetGroundSources(const Kelo::intrusive_ptr<Kelo::dem_dataset_interface>& dem,
                        const Kelo::intrusive_ptr<Kelo::landuse_dataset_interface>& landuse)
      : m_dem(dem, false), m_landuse(landuse), m_demSet(dem), m_landuseSet(landuse), m_hasDem(bool(dem)),
        m_hasLanduse(bool(landuse)) {}

  VelPitchInfo GetPitchInfo(float pitch) const override {
    const Kelo::dem_pitch_info& row = Kelo::dem_cache::get_pitch_info(pitch);
    return {float(row.pitch), int32_t(row.level), int32_t(row.category)};
  }

  bool DemNearest(const Kelo::latlon& p, int32_t category, int32_t level, double& value,
                  bool* water) const override {
    // The terrain analysis asks from its worker threads; the caches keep
    // the last tile.
    std::lock_guard<std::mutex> guard(m_demLock);
    const Kelo::dem_data_ptr tile = Dem(p, category, level);
    if (!tile) return false;
    bool flag = false;
    value = tile->elevation_nearest(p, water ? &flag : nullptr);
    if (water) *water = flag;
    return true;
  }

  bool DemInterpolated(const Kelo::latlon& p, int32_t category, int32_t level, double& value) const override {
    std::lock_guard<std::mutex> guard(m_demLock);
    const Kelo::dem_data_ptr tile = Dem(p, category, level);
    if (!tile) return false;
    value = tile->elevation(p);
    return true;
  }

  bool Landuse(const Kelo::latlon& p, int32_t category, int32_t level, uint8_t& value,
               int32_t& codeSystem) const override {
    return LanduseAnswer(p, category, level, false, value, codeSystem);
  }

  void LanduseMissing(const Kelo::latlon* points, size_t n, int32_t category, int32_t level,
                      bool* missing) const override {
    // The lookup the cache makes when it answers afresh, from the asked
    // level down: the tiles it tries are those holding the point's tile of
    // the asked level (the grid halves its tiles from level to level), so
    // points on one tile of that level share the answer.
    Kelo::log_echo_off quiet;
    const int32_t asked = std::clamp<int32_t>(level, 0, Kelo::max_tile_level);
    bool known = false;
    Kelo::datum_id lastTile;
    bool lastMissing = true;
    if (!m_landuseSet) {
      std::fill_n(missing, n, true);
      return;
    }
    for (size_t k = 0; k < n; ++k) {
      const Kelo::datum_id tile = Kelo::tile_of_position(points[k], asked).id;
      if (!known || tile != lastTile) {
        lastMissing = !m_landuseSet->find_datum_at(Kelo::category_id(category), points[k], level, nullptr, 5, false);
        lastTile = tile;
        known = true;
      }
      missing[k] = lastMissing;
    }
  }

  bool LanduseKnownMissing(const Kelo::latlon& p, int32_t category, int32_t level, uint8_t& value,
                           int32_t& codeSystem) const override {
    return LanduseAnswer(p, category, level, true, value, codeSystem);
  }

  const CVelTilesRead* TilesRead() const override { return &m_read; }

  VelTileRead AskAgain(const VelTileRead& asked) const override {
    VelTileRead now = asked;
    now.present = false;
    std::fill(std::begin(now.digest), std::end(now.digest), uint8_t(0));
    const Kelo::latlon p = MiddleOf(asked);
    if (asked.kind == VelTileRead::kDem) {
      std::lock_guard<std::mutex> guard(m_demLock);
      Kelo::log_echo_off quiet;
      Answered(now, m_dem.get(p, Kelo::category_id(asked.category), asked.level));
    } else {
      std::lock_guard<std::mutex> guard(m_landuseLock);
      Kelo::log_echo_off quiet;
      const Kelo::landuse_data_ptr tile = m_landuse.get(p, Kelo::category_id(asked.category), asked.level, 5);
      m_landuseKept = m_landuseKept || tile;
      Answered(now, tile);
    }
    return now;
  }

 private:
  // The lookups under their locks, with the account kept. The loader's line
  // for each failed load stays out of the console: the run names a missing
  // tile once.
  Kelo::dem_data_ptr Dem(const Kelo::latlon& p, int32_t category, int32_t level) const {
    Kelo::log_echo_off quiet;
    Kelo::dem_data_ptr tile = m_dem.get(p, Kelo::category_id(category), level);
    if (m_hasDem) Note(VelTileRead::kDem, p, category, level, tile, m_lastDem);
    return tile;
  }

  // The land-use answer at a point, under the cache's lock.
  bool LanduseAnswer(const Kelo::latlon& p, int32_t category, int32_t level, bool missingAfresh, uint8_t& value,
                     int32_t& codeSystem) const {
    std::lock_guard<std::mutex> guard(m_landuseLock);
    const Kelo::landuse_data_ptr tile = Landuse(p, category, level, missingAfresh);
    if (!tile) return false;
    value = tile->value(p);
    codeSystem = LanduseCodeSystem(tile->id().level());
    return true;
  }

  // A point known to have no tile afresh has none from the cache either
  // while the cache keeps no tile (it keeps the last one found, and only
  // then answers without asking afresh).
  Kelo::landuse_data_ptr Landuse(const Kelo::latlon& p, int32_t category, int32_t level, bool missingAfresh) const {
    Kelo::log_echo_off quiet;
    Kelo::landuse_data_ptr tile;
    if (!missingAfresh || m_landuseKept) tile = m_landuse.get(p, Kelo::category_id(category), level, 5);
    m_landuseKept = m_landuseKept || tile;
    if (m_hasLanduse) Note(VelTileRead::kLanduse, p, category, level, tile, m_lastLanduse);
    return tile;
  }

  // The tile last noted, so that lookups on the same tile cost no more.
  struct LastAsked {
    bool valid = false;
    int32_t category = 0, level = 0;
    Kelo::latlon_range bounds;
  };

  template <class Tile>
  void Note(uint8_t kind, const Kelo::latlon& p, int32_t category, int32_t level, const Tile& tile,
            LastAsked& last) const {
    if (last.valid && last.category == category && last.level == level && p.lat >= last.bounds.min.lat &&
        p.lat < last.bounds.max.lat && p.lon >= last.bounds.min.lon && p.lon < last.bounds.max.lon)
      return;
    VelTileRead read = Asked(kind, p, category, level);
    last = {true, category, level, Kelo::tile_bounds(Kelo::datum_id(uint32_t(read.level), read.x, read.y))};
    if (m_read.Has(read)) return;
    Answered(read, tile);
    if (!read.present) read.unreadFile = ListedFile(kind, read);
    m_read.Note(read);
  }

  // The file a tile the dataset lists is read from; empty for a tile it
  // does not list (a place outside its ground).
  CKeloString ListedFile(uint8_t kind, const VelTileRead& r) const {
    const Kelo::datum_id id(uint32_t(r.level), r.x, r.y);
    const Kelo::dataset_interface* set =
        kind == VelTileRead::kDem ? static_cast<const Kelo::dataset_interface*>(m_demSet.get()) : m_landuseSet.get();
    if (!set) return CKeloString();
    Kelo::metadata_ptr md = set->find_metadata(Kelo::category_id(r.category), id);
    if (!md && r.category != 0) md = set->find_metadata(0, id);
    if (!md) return CKeloString();
    Kelo::pathname file = md->location();
    file.append_sepchar_gracefully();
    file.append(Kelo::tile_file_name(id, md->dirdiv(), md->extension().GetString()).GetString());
    return VelShownPath(file);
  }

  mutable std::mutex m_demLock, m_landuseLock;
  mutable Kelo::dem_cache m_dem;
  mutable Kelo::landuse_cache m_landuse;
  mutable CVelTilesRead m_read;
  mutable LastAsked m_lastDem, m_lastLanduse;
  // Whether the land-use cache has found a tile, which it then keeps.
  mutable bool m_landuseKept = false;
  const Kelo::intrusive_ptr<Kelo::dem_dataset_interface> m_demSet;
  const Kelo::intrusive_ptr<Kelo::landuse_dataset_interface> m_landuseSet;
  // Without a dataset of a kind every lookup of it answers nothing, whatever
  // the tiles: nothing to account for.
  const bool m_hasDem, m_hasLanduse;
};

}  // namespace

std::unique_ptr<IVelGroundSources> VelMakeDatasetGroundSources(Kelo::dataset_manager_interface* dataset) {
  if (!dataset) return nullptr;
  const Kelo::dataset_ptr anyDem = dataset->get_dem_dataset();
  Kelo::intrusive_ptr<Kelo::dem_dataset_interface> dem(dynamic_cast<Kelo::dem_dataset_interface*>(anyDem.get()));
  const Kelo::dataset_ptr anyLanduse = dataset->get_dataset(int(dataset->find_dataset(u"landuse")));
  Kelo::intrusive_ptr<Kelo::landuse_dataset_interface> landuse(
      dynamic_cast<Kelo::landuse_dataset_interface*>(anyLanduse.get()));
  if (!dem && !landuse) return nullptr;
  return std::make_unique<CDatasetGroundSources>(dem, landuse);
}
