#pragma once
// A field's word when it refuses what was typed: a tip under the field that
// says what the field takes. While it shows, the field takes no further
// characters and Enter presses no default button, so that keys typed on
// after a refusal do not make another value of what was meant; an editing
// key (Backspace, Delete, the arrows, Home, End), a click, leaving the field
// or five seconds end it. The tip never takes the focus.
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

// Shows the tip for the field (again: its time starts anew).
KWIN_API void ShowRefusalTip(HWND field, const std::u16string& text);
KWIN_API void HideRefusalTip();
// Whether the tip shows for this field (any field when null).
KWIN_API bool RefusalTipShown(HWND field = HWND{});
// The text shown, empty when no tip shows.
KWIN_API std::u16string RefusalTipText();

}  // namespace kwin
