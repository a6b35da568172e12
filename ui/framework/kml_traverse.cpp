#include "ui/framework/kml_traverse.h"

#include "ui/gis/kml/kml_document.h"

namespace Kelo {

IKeloKmlTraverseHandler::~IKeloKmlTraverseHandler() = default;
IKeloKmlTraversable::~IKeloKmlTraversable() = default;

}  // namespace Kelo
