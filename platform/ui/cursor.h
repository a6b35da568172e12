#pragma once
// Cursors from a module's pictures: a cursor handle stands for a PNG
// resource (type "CURSORPNG") with its hot spot; the toolkit's cursor is
// made from it when a window first shows it, so handles can be handed out
// before the toolkit runs. Handles live as long as the process.
#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

class wxCursor;

namespace kwin {

using HCURSOR = const void*;
using HICON = HCURSOR;

inline constexpr const char* RT_CURSOR_PICTURE = "CURSORPNG";

// Null when the module has no such picture or it does not decode.
KWIN_API HCURSOR LoadCursorPicture(const void* module, unsigned id, POINT hotSpot);
KWIN_API unsigned CursorResourceId(HCURSOR cursor);
KWIN_API POINT CursorHotSpot(HCURSOR cursor);
KWIN_API SIZE CursorSize(HCURSOR cursor);
// The toolkit's cursor (made on first use); null for a null handle.
KWIN_API const wxCursor* ToolkitCursor(HCURSOR cursor);

}  // namespace kwin
