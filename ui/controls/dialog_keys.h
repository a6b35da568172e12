#pragma once
// Small functions dialogs use for keys, focus, default buttons and enabling.
#include <cstddef>

#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Makes button `id` the dialog's default button: the old one loses the
// default look, the new one gains it. False when id is not a button.
KELOVIEW_API bool SetDefaultButton(kwin::HWND dialog, kwin::UINT id);
// Focuses `to`, or else the next (previous) tab stop after `from`, and
// lets the default-button look follow the focus.
KELOVIEW_API void SetNextFocus(kwin::HWND from, kwin::HWND to, bool previous);
// Enables or disables a window; a focused window passes the focus on before
// it is disabled. True when the window was disabled before.
KELOVIEW_API bool enable_window(kwin::HWND hwnd, bool enable);
KELOVIEW_API bool enable_window(kwin::CWnd* wnd, bool enable);
KELOVIEW_API bool enable_control(kwin::CWnd* parent, kwin::UINT id, bool enable);
KELOVIEW_API void enable_controls(kwin::CWnd* parent, const kwin::UINT* ids, std::size_t count, bool enable);
KELOVIEW_API void enable_child_windows(kwin::HWND hwnd, bool enable);
// For a control that takes keys itself: Tab, Enter and Esc do what the
// dialog does with them. True for these three keys.
KELOVIEW_API bool KeloProcessDialogKeys(kwin::CWnd* wnd, kwin::UINT key);

}  // namespace Kelo
