#include "calc/run/dataset_ground.h"

#include <mutex>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"

namespace {

class CDatasetGroundSources : public IVelGroundSources {
 public:
  explicit CDatasetGroundSources(const Kelo::intrusive_ptr<Kelo::dem_dataset_interface>& dem) : m_dem(dem, false) {}

  VelPitchInfo GetPitchInfo(float pitch) const override {
    const Kelo::dem_pitch_info& row = Kelo::dem_cache::get_pitch_info(pitch);
    return {float(row.pitch), int32_t(row.level), int32_t(row.category)};
  }

  bool DemNearest(const Kelo::latlon& p, int32_t category, int32_t level, double& value,
                  bool* water) const override {
    // The terrain analysis asks from its worker threads; the cache keeps the
    // last tile.
    std::lock_guard<std::mutex> guard(m_lock);
    const Kelo::dem_data_ptr tile = m_dem.get(p, Kelo::category_id(category), level);
    if (!tile) return false;
    value = tile->elevation_nearest(p);
    // The tiles carry no inland-water mask that this run reads.
    if (water) *water = false;
    return true;
  }

  // Land use from the dataset is not read: the default rows apply.
  bool Landuse(const Kelo::latlon&, int32_t, int32_t, uint8_t&, int32_t&) const override { return false; }

 private:
  mutable std::mutex m_lock;
  mutable Kelo::dem_cache m_dem;
};

}  // namespace

std::unique_ptr<IVelGroundSources> VelMakeDatasetGroundSources(Kelo::dataset_manager_interface* dataset) {
  if (!dataset) return nullptr;
  const Kelo::dataset_ptr any = dataset->get_dem_dataset();
  auto* dem = dynamic_cast<Kelo::dem_dataset_interface*>(any.get());
  if (!dem) return nullptr;
  return std::make_unique<CDatasetGroundSources>(Kelo::intrusive_ptr<Kelo::dem_dataset_interface>(dem));
}
