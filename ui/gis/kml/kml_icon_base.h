#pragma once
// The base address of the public KML icon set that files commonly refer to;
// icons below it have known hot spots. One setting, shared with the icon
// dialog.
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

KELOVIEW_API CKeloString icon_base_url();
KELOVIEW_API void set_icon_base_url(const CKeloString& url);

}  // namespace Kelo::KML
