#include "kernel/data/dem_manager.h"

#include <algorithm>

namespace Kelo {

IKeloDemMgr::~IKeloDemMgr() = default;
CKeloStdDemMgr::~CKeloStdDemMgr() = default;

double CKeloStdDemMgr::get_elevation(const latlon& position) {
  const double e = get_elevation_raw(position);
  return e == dem_no_data ? 0.0 : e;
}

double CKeloStdDemMgr::get_elevation_raw(const latlon& position) {
  const double e = m_cache.get_elevation_nearest(position, m_category, m_level);
  return e != dem_no_data ? e : coarser_elevation(position);
}

double CKeloStdDemMgr::coarser_elevation(const latlon& p) {
  // The cache searched the levels from the chosen one down to 9 (or the
  // chosen one alone below that); a dataset whose finest tiles are coarser
  // is drawn from those, and so is read from them.
  const int start = std::min(m_level, 9) - 1;
  if (start < 0 || !m_dataset) return dem_no_data;
  const auto inside = [&](const latlon_range& b) {
    return p.lat >= b.min.lat && p.lat < b.max.lat && p.lon >= b.min.lon && p.lon < b.max.lon;
  };
  if (!m_coarse || !inside(m_coarse_bounds)) {
    latlon_range bounds;
    dem_data_ptr tile = m_dataset->find_datum_at(m_category, p, start, &bounds, 0, false);
    if (!tile) return dem_no_data;
    m_coarse = tile;
    m_coarse_bounds = bounds;
  }
  // Its samples lie further apart than the pitch asked for: between them
  // the height is interpolated, as the view's ground is drawn.
  return m_coarse->elevation(p);
}

latlon CKeloStdDemMgr::calc_origin(const latlon_range& range) {
  return latlon((range.min.lat + range.max.lat) / 2, (range.min.lon + range.max.lon) / 2);
}

void CKeloStdDemMgr::set_dem_info(int level, category_id category) {
  m_level = level;
  m_category = category;
  m_cache.clear();
  m_coarse = dem_data_ptr();
}

}  // namespace Kelo
