/*
 * Gives the interface's virtual destructor its single out-of-line, defaulted definition.
 */
#include "ui/gis/shape_manager.h"

#include "ui/gis/kml/kml_document.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shp/shp_shape.h"

namespace Kelo {

IKeloShapeManager::~IKeloShapeManager() = default;

}  // namespace Kelo
