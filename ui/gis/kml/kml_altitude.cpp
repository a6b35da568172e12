/*
 * Turns altitudes into absolute ones with the DEM of one shared dataset manager, whose mutex is
 * held only while the pointer is copied or replaced, not during the lookup.
 */
#include "ui/gis/kml/kml_altitude.h"

#include <mutex>

#include "kernel/data/dem_data.h"
#include "ui/gis/kml/kml_enums.h"

namespace Kelo::KML {
namespace {

std::mutex g_mutex;
dataset_manager_ptr g_manager;

dataset_manager_ptr manager() {
  std::lock_guard lock(g_mutex);
  return g_manager;
}

}  // namespace

void set_elevation_source(const dataset_manager_ptr& m) {
  std::lock_guard lock(g_mutex);
  g_manager = m;
}

double ground_elevation(const latlon& position) {
  dataset_manager_ptr m = manager();
  if (!m) return 0;
  dataset_ptr dataset = m->get_dem_dataset();
  auto* dem = dynamic_cast<dem_dataset_interface*>(dataset.get());
  // A null dataset also ends here, since dynamic_cast of null gives null.
  if (!dem) return 0;
  auto tile = dem->find_datum_at(0, position, 12, nullptr, -1, false);
  if (!tile) return 0;
  const double e = tile->elevation(position);
  return e == dem_no_data ? 0 : e;
}

double effective_altitude(const latlonalt& position, int32_t mode) {
  if (mode == absolute) return position.alt;
  const double ground = ground_elevation(position);
  // With ground at 120 and a stored 30, relativeToGround gives 150 and other non-absolute modes
  // 120.
  return mode == relativeToGround ? ground + position.alt : ground;
}

}  // namespace Kelo::KML
