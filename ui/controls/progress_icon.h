#pragma once
// The waiting pictures of the progress dialogs: a strip of square frames
// (the library's PNG resources 102 and 103) shown one after the other by a
// timer in place of the dialog's icon control.
#include "platform/ui/cursor.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// The first frame's icon, the others kept with it; null when the resource
// is missing or not a strip of square frames.
KELOVIEW_API kwin::HICON LoadProgressIcon(unsigned id, int size);
KELOVIEW_API int ProgressIconFrames(kwin::HICON icon);
KELOVIEW_API void DestroyProgressIcon(kwin::HICON icon);
// Puts an animated picture of the icon's frames in place of the control.
KELOVIEW_API bool SetProgressIcon(kwin::HWND control, kwin::HICON icon);

}  // namespace Kelo
