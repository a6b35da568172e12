#include "kernel/data/dem_manager.h"

namespace Kelo {

IKeloDemMgr::~IKeloDemMgr() = default;
CKeloStdDemMgr::~CKeloStdDemMgr() = default;

double CKeloStdDemMgr::get_elevation(const latlon& position) {
  const double e = get_elevation_raw(position);
  return e == dem_no_data ? 0.0 : e;
}

double CKeloStdDemMgr::get_elevation_raw(const latlon& position) {
  return m_cache.get_elevation_nearest(position, m_category, m_level);
}

latlon CKeloStdDemMgr::calc_origin(const latlon_range& range) {
  return latlon((range.min.lat + range.max.lat) / 2, (range.min.lon + range.max.lon) / 2);
}

void CKeloStdDemMgr::set_dem_info(int level, category_id category) {
  m_level = level;
  m_category = category;
  m_cache.clear();
}

}  // namespace Kelo
