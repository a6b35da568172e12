#pragma once
// The warning sounds (MessageBeep): the toolkit's bell, or a hook that tests
// install to count them.
#include <functional>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

// type: the message box's icon value (0 for the standard warning).
KWIN_API bool MessageBeep(UINT type);
// Replaces the sound; an empty hook restores the bell. Returns the previous hook.
KWIN_API std::function<void(UINT)> set_beep_hook(std::function<void(UINT)> hook);

}  // namespace kwin
