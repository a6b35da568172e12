/*
 * Answers altitude queries by forwarding them to an elevation cache, built over either the
 * application's elevation dataset or one the caller passes in.
 */
#include "ui/map/dem_alt_initializer.h"

#include "ui/framework/kelo_app.h"

namespace Kelo {

namespace {
// Null when there is no dataset manager or its dataset does not implement this interface; the
// constructor hands that null on to the cache.
intrusive_ptr<dem_dataset_interface> application_dem() {
  dataset_manager_ptr& datasets = dataset_mgr();
  if (!datasets) return {};
  return intrusive_ptr<dem_dataset_interface>(dynamic_cast<dem_dataset_interface*>(datasets->get_dem_dataset().get()));
}
}  // namespace

CKeloDemAltInitializer::CKeloDemAltInitializer(bool fallback) : m_cache(application_dem(), fallback) {}

CKeloDemAltInitializer::CKeloDemAltInitializer(const intrusive_ptr<dem_dataset_interface>& dem, bool fallback)
    : m_cache(dem, fallback) {}

double CKeloDemAltInitializer::operator()(const latlon& location) const {
  return m_cache.get_elevation_nearest(location, 0, 12);
}

double CKeloDemAltInitializer::operator()(const latlon& location, const dem_pitch_info& pitch) const {
  return m_cache.get_elevation_nearest(location, pitch);
}

}  // namespace Kelo
