#pragma once
// The combo box of our own: a window painted on the canvas with a selection
// field (an edit child for the drop-down kind), a drop button, and a list
// that drops down in a popup. Items hold a text and a pointer-sized datum in
// the toolkit's item container, so CComboBox works on it unchanged.
//
// Messages: the window's object hears WM_PAINT with the canvas in wParam
// (a non-zero answer means it painted; DefWindowProc with the same
// arguments paints the default look, asking for owner-drawn items), mouse,
// key, focus and size messages before the window acts on them (a non-zero
// answer to a key consumes it). Notifications go to the parent as WM_COMMAND
// with the CBN_ codes; the object hears them first as OCM_COMMAND and keeps
// them from the parent by answering non-zero. Owner-drawn kinds ask the
// object for the item height (WM_MEASUREITEM) and for each item (OCM_DRAWITEM,
// then WM_DRAWITEM to the parent when the object answers zero); the
// selection field carries ODS_COMBOBOXEDIT.
//
// Keys: Up and Down (and Home, End, the page keys) move the selection, F4 or
// Alt+Down opens and closes the list; in the open list Enter takes the
// hot item, Escape restores the selection it opened with. A character
// selects the next item starting with it in a drop-down list.
#include <string>

#include "platform/ui/control_codes.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

// The class name to create our combo box with (CreateEx or a template).
inline constexpr char16_t combo_window_class[] = u"KeloComboWindow";

// The window for a style of CBS_ bits; rect's height is that of the open
// list, the box itself is one field high.
KWIN_API wxWindow* CreateComboWindow(wxWindow* parent, int id, const RECT& rect, DWORD style);
// Puts a combo box of ours with the given style in the place of an existing
// combo box (a dialog's item): the same handle, id, place, width, font,
// items, selection, text and enabled state; its list shows up to eight
// rows (SetComboDroppedHeight changes it). False for a window that is no
// combo box.
KWIN_API bool ReplaceWithComboWindow(HWND hwnd, DWORD style);

KWIN_API bool IsComboWindow(HWND hwnd);
// The edit field of a drop-down combo box; null for a drop-down list.
KWIN_API HWND GetComboEdit(HWND combo);
KWIN_API bool GetDroppedState(HWND combo);
// Opens or closes the list as the user would (with the notifications).
KWIN_API void ShowDropDown(HWND combo, bool show);
// The height of the list's rows (index >= 0) or of the selection field (-1).
KWIN_API int GetComboItemHeight(HWND combo, int index);
KWIN_API void SetComboItemHeight(HWND combo, int index, int height);
// The rows the open list shows at most, from the height given at creation.
KWIN_API void SetComboDroppedHeight(HWND combo, int height);
// The width of the drop button the default look draws.
KWIN_API int ComboButtonWidth();

}  // namespace kwin
