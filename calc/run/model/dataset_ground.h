#pragma once
// Ground sources over the run's dataset: the DEM tiles of the dataset's DEM
// dataset and the tiles of its "landuse" dataset, read through the kernel's
// elevation and land-use caches. Kept apart from the XML
// headers (the data layer's cannot share a translation unit with them).
#include <memory>

#include "calc/run/model/ground_sources.h"

namespace Kelo {
class dataset_manager_interface;
}

// Null when the dataset has neither a DEM nor a land-use dataset.
std::unique_ptr<IVelGroundSources> VelMakeDatasetGroundSources(Kelo::dataset_manager_interface* dataset);
