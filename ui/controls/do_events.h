#pragma once
// Message pumps for long operations that run on the UI thread: DoEvents
// dispatches the pending toolkit events until none is left and answers false
// when the application was asked to quit (the request stays posted, so the
// main loop still sees it). DoEventsWithDisableWindow does the same while a
// window takes no input, blocked by a flag of ours rather than by disabling
// it: the window hears no enable message and keeps the focus.
#include <functional>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Results of one pump step.
enum pump_result : int { pump_empty = 0, pump_dispatched = 1, pump_quit = -1 };

// Dispatches one batch of pending events; pump_empty when nothing waited.
KELOVIEW_API int PumpOneEvent();
// The toolkit's pump step, which a hook may wrap.
KELOVIEW_API int ToolkitPumpOneEvent();
// Replaces the pump step (tests count or script it); an empty function
// restores the toolkit's.
KELOVIEW_API void SetEventPumpHook(std::function<int()> hook);

// Asks the application to quit: the main loop ends once control returns to
// it, and every pump from now on reports the request.
KELOVIEW_API void KeloPostQuitMessage();
KELOVIEW_API bool IsQuitPosted();
// Forgets a quit request (a program that runs again, tests).
KELOVIEW_API void ClearQuitMessage();

KELOVIEW_API bool DoEvents();
KELOVIEW_API bool DoEventsWithDisableWindow(kwin::HWND window);
// Whether input to the window (or a window inside it) is blocked now.
KELOVIEW_API bool IsInputBlocked(kwin::HWND window);

}  // namespace Kelo
