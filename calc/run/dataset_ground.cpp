/*
 * Answers point queries for terrain height, water and land use from a dataset manager's tiles. The
 * factory looks up both datasets and wraps them in one object, whose queries fetch the tile for a
 * point through a cache and read the value from it. Queries may come from several threads, so each
 * cache has its own lock.
 */
#include "calc/run/dataset_ground.h"

#include <mutex>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/landuse_data.h"

namespace {

// Land-use tiles carry their code system in their level: the 1 km GLCC
// grid down to level 5, the 100 m grid's codes (translated to classes) down
// to level 9, classes themselves in the finer grids.
int32_t LanduseCodeSystem(uint32_t level) {
  if (level <= 5) return 1000;
  if (level <= 9) return 100;
  return 10;
}

class CDatasetGroundSources : public IVelGroundSources {
 public:
  CDatasetGroundSources(const Kelo::intrusive_ptr<Kelo::dem_dataset_interface>& dem,
                        const Kelo::intrusive_ptr<Kelo::landuse_dataset_interface>& landuse)
      : m_dem(dem, false), m_landuse(landuse) {}

  // Takes no lock: the pitch table is reached through the class, not through m_dem.
  VelPitchInfo GetPitchInfo(float pitch) const override {
    const Kelo::dem_pitch_info& row = Kelo::dem_cache::get_pitch_info(pitch);
    return {float(row.pitch), int32_t(row.level), int32_t(row.category)};
  }

  bool DemNearest(const Kelo::latlon& p, int32_t category, int32_t level, double& value,
                  bool* water) const override {
    // The terrain analysis asks from its worker threads; the caches keep
    // the last tile.
    std::lock_guard<std::mutex> guard(m_demLock);
    // The lock stays held until the return, so it covers reading the tile as well as fetching it.
    // Without a tile, value and water keep their old contents.
    const Kelo::dem_data_ptr tile = m_dem.get(p, Kelo::category_id(category), level);
    if (!tile) return false;
    bool flag = false;
    value = tile->elevation_nearest(p, water ? &flag : nullptr);
    if (water) *water = flag;
    return true;
  }

  bool DemInterpolated(const Kelo::latlon& p, int32_t category, int32_t level, double& value) const override {
    std::lock_guard<std::mutex> guard(m_demLock);
    const Kelo::dem_data_ptr tile = m_dem.get(p, Kelo::category_id(category), level);
    if (!tile) return false;
    value = tile->elevation(p);
    return true;
  }

  bool Landuse(const Kelo::latlon& p, int32_t category, int32_t level, uint8_t& value,
               int32_t& codeSystem) const override {
    std::lock_guard<std::mutex> guard(m_landuseLock);
    const Kelo::landuse_data_ptr tile = m_landuse.get(p, Kelo::category_id(category), level, 5);
    if (!tile) return false;
    value = tile->value(p);
    // The level comes from the tile received, not from the request, so the code system fits the
    // value; a tile at level 7 gives 100.
    codeSystem = LanduseCodeSystem(tile->id().level());
    return true;
  }

 private:
  // Mutable because the const queries lock and use the caches. With two locks, height and land-use
  // queries do not wait for each other.
  mutable std::mutex m_demLock, m_landuseLock;
  mutable Kelo::dem_cache m_dem;
  mutable Kelo::landuse_cache m_landuse;
};

}  // namespace

std::unique_ptr<IVelGroundSources> VelMakeDatasetGroundSources(Kelo::dataset_manager_interface* dataset) {
  if (!dataset) return nullptr;
  const Kelo::dataset_ptr anyDem = dataset->get_dem_dataset();
  // The cast gives null if the dataset is absent or of another type.
  Kelo::intrusive_ptr<Kelo::dem_dataset_interface> dem(dynamic_cast<Kelo::dem_dataset_interface*>(anyDem.get()));
  const Kelo::dataset_ptr anyLanduse = dataset->get_dataset(int(dataset->find_dataset(u"landuse")));
  Kelo::intrusive_ptr<Kelo::landuse_dataset_interface> landuse(
      dynamic_cast<Kelo::landuse_dataset_interface*>(anyLanduse.get()));
  // One of the two datasets is enough; null is returned when both are missing.
  if (!dem && !landuse) return nullptr;
  return std::make_unique<CDatasetGroundSources>(dem, landuse);
}
