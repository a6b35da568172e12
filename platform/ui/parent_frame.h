#pragma once
// A one-pixel frame around a toolkit edit, painted by its parent: the
// entry's own frame goes, the entry shrinks by one pixel on each side, and
// whenever the parent paints, the ring around the entry is painted by the
// edit's object: WM_NCPAINT with the canvas in wParam (its origin at the
// ring's top-left corner, clipped to the ring) and the ring's outer
// rectangle in lParam (a RECT*, relative to that corner).
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;
class wxDC;

namespace kwin {

// False for a window that is no single-line edit, or has the frame already.
KWIN_API bool SetParentPaintedFrame(HWND edit);
KWIN_API bool HasParentPaintedFrame(HWND edit);
// Repaints the ring (the frame changed); false without such a frame.
KWIN_API bool RedrawParentPaintedFrame(HWND edit);
// Paints the rings of the framed children of a window on its paint context.
KWIN_API void PaintChildFrames(wxWindow* parent, wxDC& dc);

}  // namespace kwin
