#pragma once
// The window manager's functions on handles: parents, focus, enabling, the
// dialog manager's tab order and default-button styles, coordinates, the
// monitors' work areas and the foreground. Each works on any window of this
// program and does nothing (or answers false / null) for a dead handle.
#include <cstdint>
#include <vector>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

struct LOGFONTW;

KWIN_API bool IsWindow(HWND hwnd);
// Null for a top-level window.
KWIN_API HWND GetParent(HWND hwnd);
// A window that lives inside another (not a top-level window).
KWIN_API bool IsChildWindow(HWND hwnd);
// Dialog windows have the dialog class (atom 0x8002).
KWIN_API bool IsDialogWindow(HWND hwnd);
KWIN_API std::vector<HWND> GetChildWindows(HWND hwnd);
KWIN_API HWND GetDlgItem(HWND dialog, int id);

KWIN_API HWND SetFocus(HWND hwnd);  // the previous focus; a null handle clears it
KWIN_API bool IsWindowEnabled(HWND hwnd);
KWIN_API bool IsWindowVisible(HWND hwnd);
// True when the window was disabled before.
KWIN_API bool EnableWindow(HWND hwnd, bool enable);

// The dialog code of a control (DLGC_*): buttons by kind, with the push
// buttons' default look from their style; our own windows answer
// WM_GETDLGCODE themselves.
KWIN_API UINT GetDlgCode(HWND hwnd);
// Sets a button's kind bits (BS_PUSHBUTTON, BS_DEFPUSHBUTTON) and its look;
// the button's object hears WM_STYLECHANGING first and may rewrite them.
KWIN_API void SetButtonStyle(HWND hwnd, DWORD kind, bool redraw);
// The next (previous) visible, enabled tab stop after ctl among the
// dialog's children, wrapping; from the start when ctl is null; ctl itself
// when it is the only one; null when there is none.
KWIN_API HWND GetNextDlgTabItem(HWND dialog, HWND ctl, bool previous);
// The next (previous) control of ctl's group among the dialog's children,
// wrapping within the group (from a WS_GROUP control to the one before the
// next); invisible and disabled controls are skipped. ctl when it is alone.
KWIN_API HWND GetNextDlgGroupItem(HWND dialog, HWND ctl, bool previous);
// True while the key is down (VK_SHIFT, VK_CONTROL).
KWIN_API bool IsKeyDown(UINT vk);

// Coordinates.
KWIN_API POINT ClientToScreen(HWND hwnd, POINT p);
KWIN_API POINT ScreenToClient(HWND hwnd, POINT p);
KWIN_API POINT MapWindowPoint(HWND from, HWND to, POINT p);

// The work area of the monitor nearest to a point, a rectangle or a window.
KWIN_API bool MonitorWorkArea(POINT p, RECT& out);
KWIN_API bool MonitorWorkArea(const RECT& r, RECT& out);
KWIN_API bool MonitorWorkArea(HWND hwnd, RECT& out);
// Raises the window's top-level window above the others and activates it.
KWIN_API void BringToForeground(HWND hwnd);

// The font a window reports for itself, as a logical font.
KWIN_API bool GetWindowLogFont(HWND hwnd, LOGFONTW& out);

}  // namespace kwin
