#pragma once
// Helpers of the GUI tests: the test program's module (its dialog templates
// come from guitest.dialogs.xml), the library's texts, pumping the event
// loop until a condition holds, and the test clock.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/ui/timer.h"

namespace kv_gui {

const void* test_module();
// Loads the library's English texts from the source tree once; false when
// they do not load.
bool load_library_texts();

// Processes pending and idle events until done() or the time runs out.
inline bool pump_until(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(2);
  }
  return true;
}

inline void pump(int ms = 50) {
  pump_until([] { return false; }, ms);
}

// Pumps events until what was posted to the window so far has run (its
// posted calls run in order): a check for what a posted message would
// change is then made after it. False when there is no window, or the
// calls did not run within 3 s.
inline bool posted_handled(wxWindow* w) {
  if (!w) return false;
  const auto done = std::make_shared<bool>(false);
  w->CallAfter([done] { *done = true; });
  return pump_until([done] { return *done; });
}

// The timers run on a test clock while this lives; the steady clock is put
// back however the case ends (a failed ASSERT returns at once, and a later
// case would read a clock that is gone).
struct clock_scope {
  kwin::manual_clock clock;
  clock_scope() { kwin::set_ui_clock(&clock); }
  ~clock_scope() { kwin::set_ui_clock(nullptr); }
  clock_scope(const clock_scope&) = delete;
  clock_scope& operator=(const clock_scope&) = delete;
  // Moves the clock on and sends the timers then due.
  void advance(int ms) {
    clock.advance(ms);
    kwin::DispatchDueTimers();
  }
};

}  // namespace kv_gui
