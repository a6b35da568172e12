#pragma once
// Placing, sizing and showing windows by handle, and popup windows of ours:
// a window of a registered class made with WS_POPUP lives in a toolkit popup
// of its own size (never activated, above the others), owned by the top-level
// window of the parent given, and is placed in screen coordinates. A popup
// can let mouse input through to the windows below it.
#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

class wxFont;

class wxWindow;

namespace kwin {

struct LOGFONTW;

constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8, SWP_NOACTIVATE = 0x10,
               SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;
constexpr int SW_HIDE = 0, SW_SHOW = 5, SW_SHOWNA = 8;
// The window at the top of the z-order (SetWindowPos's insert-after).
inline constexpr HWND HWND_TOP{};

constexpr UINT WM_NCHITTEST = 0x0084;
constexpr LRESULT HTTRANSPARENT = -1;

// A window of a registered class inside a new popup owned by the top-level
// window of owner; rect is in screen coordinates. Null without an owner.
KWIN_API wxWindow* CreatePopupHost(wxWindow* owner, const RECT& rect);
// Whether the window lives in a popup of its own.
KWIN_API bool IsPopupWindow(HWND hwnd);
// Mouse input passes through the popup (an empty input shape) or reaches it.
KWIN_API bool SetPopupMouseTransparent(HWND hwnd, bool transparent);
// True when the window is being deleted or its top-level window was
// destroyed and waits for its deletion: it takes no more input, and a hold
// on the mouse taken now (an open popup's) would outlive it on the
// toolkit's capture stack.
KWIN_API bool in_closed_window(const wxWindow* window);

// x, y: in the parent's client coordinates, for popups on the screen. The
// z-order of popups is always the top, and popups are never activated.
// SWP_FRAMECHANGED sends WM_NCPAINT to the window's object.
KWIN_API bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
KWIN_API bool MoveWindow(HWND hwnd, const RECT& rect, bool repaint);
// SW_SHOWNA shows without activating; true when the window was visible.
KWIN_API bool ShowWindow(HWND hwnd, int command);

// Stacks the top-level window of `window` directly below that of `above`
// (both on the screen); false when either is not shown.
KWIN_API bool PlaceBehind(wxWindow* window, wxWindow* above);

// Takes a popup out of its owner's window group, so that a modal dialog's
// hold on that group keeps no pointer events from it (the popup's own
// entries are clicked while the dialog runs); false without a toolkit
// window.
KWIN_API bool FreeFromModalGrab(wxWindow* popup);

// Gives a window a logical font (its face resolved as the canvas does).
KWIN_API bool SetWindowLogFont(HWND hwnd, const LOGFONTW& font);
// The em of a font in pixels: a negative height is the character height
// itself, a positive one the cell (ascent and descent) that the em fills.
KWIN_API int font_em_pixels(const LOGFONTW& font);
// The toolkit's font for a logical font, sized in points at the screen's
// resolution (a size in pixels would be the toolkit's cell height).
KWIN_API wxFont wx_font_of(const LOGFONTW& font);

// A toolkit window of ours with behaviour of its own: what it does with a
// message its object leaves to the system (DefWindowProc comes here).
class KWIN_API own_procedure {
 public:
  virtual ~own_procedure();
  virtual LRESULT default_procedure(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

}  // namespace kwin
