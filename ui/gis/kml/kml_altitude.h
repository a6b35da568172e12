#pragma once
// Absolute altitude of a position under an altitude mode: absolute keeps
// the stored altitude; otherwise the ground elevation there (0 without
// elevation data), plus the stored altitude for relativeToGround.
#include <cstdint>

#include "kernel/data/dataset_manager.h"
#include "kernel/geo/latlon.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

KELOVIEW_API double effective_altitude(const latlonalt& position, int32_t mode);
// The ground elevation at a position: the DEM tile of the elevation source
// at level 12 or the coarsest level below it; 0 where there is none.
KELOVIEW_API double ground_elevation(const latlon& position);
// The dataset manager whose DEM gives ground elevations (the application's).
KELOVIEW_API void set_elevation_source(const dataset_manager_ptr& manager);

}  // namespace Kelo::KML
