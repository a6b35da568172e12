#pragma once
// Window timers: SetTimer makes a window receive WM_TIMER with the timer's
// id every period; a timer set again with the same id is replaced. Time is
// read from a clock that tests replace to drive timers without waiting; a
// toolkit timer wakes the loop when the next one is due.
#include <cstdint>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

class KWIN_API ui_clock {
 public:
  virtual ~ui_clock() = default;
  virtual std::int64_t now_ms() const = 0;
};

// A clock that moves only when told to.
class KWIN_API manual_clock : public ui_clock {
 public:
  std::int64_t now_ms() const override { return m_now; }
  void advance(std::int64_t ms) { m_now += ms; }

 private:
  std::int64_t m_now = 0;
};

// Null restores the steady clock.
KWIN_API void set_ui_clock(const ui_clock* clock);

// The id, or 0 for a window that does not exist or an id of 0.
KWIN_API std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapse_ms);
KWIN_API bool KillTimer(HWND hwnd, std::uintptr_t id);
// Sends WM_TIMER to every window whose timer is due, once each (missed
// periods are not made up); returns how many were sent. Timers of windows
// that died are dropped.
KWIN_API int DispatchDueTimers();

// While one lives, due timers wait (none is sent, the toolkit timer is not
// armed again); they are dispatched once the last one goes. A yield that
// must end (window events handled while the program loads) is otherwise
// kept going by a timer whose handler takes longer than its period.
class KWIN_API timers_held {
 public:
  timers_held();
  ~timers_held();
  timers_held(const timers_held&) = delete;
  timers_held& operator=(const timers_held&) = delete;
};

}  // namespace kwin
