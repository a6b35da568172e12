#pragma once
// The library's own style pickers and swatch drawing, installed into the
// controls' hooks when the library loads: list cells then open the colour
// popup and the style panels, and draw their swatches with the style
// drawing of this folder.
#include "ui/controls/style_pick_hook.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Runs the popup of the kind at the request's point, modally.
KELOVIEW_API int RunStylePopup(kwin::CWnd* owner, style_pick_kind kind, style_pick_request& request);
// Puts the library's pickers and swatch drawing into the hooks.
KELOVIEW_API void InstallStylePopups();

}  // namespace Kelo
