#pragma once
// The attribute table of a Shapefile layer as CSV: a line of the field
// names, then one line per record with its trimmed values, in the code
// page the table came in; when some text has no form there (a character
// that was unreadable in the table, say), in UTF-8 with a mark, so no
// character is lost. The file is written beside the target under a temporary name
// and replaces the target only when every write and the close succeeded; on
// failure the writer's error is shown and the target stays as it was.
#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"

namespace Kelo::SHP {

class Shape;

KELOVIEW_API bool export_attribute_csv(const Shape& layer, const pathname& target);

}  // namespace Kelo::SHP
