/*
 * Defines both interfaces' virtual destructors out of line, in the UI library itself.
 */
#include "ui/framework/kml_traverse.h"

namespace Kelo {

IKeloKmlTraverseHandler::~IKeloKmlTraverseHandler() = default;
IKeloKmlTraversable::~IKeloKmlTraversable() = default;

}  // namespace Kelo
