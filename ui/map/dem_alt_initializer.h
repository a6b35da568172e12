#pragma once
// Kelo::CKeloDemAltInitializer: the terrain altitude of a location from the
// elevation data, for new 3-D vertices; -99999 where no tile covers it.
#include "kernel/data/dem_data.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloDemAltInitializer {
 public:
  // Over the application's elevation dataset; fallback lets missing tiles
  // be answered from coarser categories.
  explicit CKeloDemAltInitializer(bool fallback = false);
  CKeloDemAltInitializer(const intrusive_ptr<dem_dataset_interface>& dem, bool fallback);

  double operator()(const latlon& location) const;
  double operator()(const latlon& location, const dem_pitch_info& pitch) const;

 private:
  mutable dem_cache m_cache;
};

}  // namespace Kelo
