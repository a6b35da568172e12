/*
 * Gives the KML traversable interface its virtual destructor.
 */
#include "ui/gis/kml/kml_traverse.h"

namespace Kelo {

IKeloKmlTraversable::~IKeloKmlTraversable() = default;

}  // namespace Kelo
