/*
 * Keeps the window timers in one table keyed by window and id, and runs them all from a single
 * one-shot toolkit timer. Setting, killing and dispatching each end in rearm, which aims that
 * timer at the earliest due time. While a timers_held lives, both rearm and dispatch do nothing.
 */
#include "platform/ui/timer.h"

#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/window.h"

namespace kwin {

namespace {

struct steady : ui_clock {
  std::int64_t now_ms() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

struct timer_entry {
  std::int64_t due;
  UINT period;
};

// UI thread only, as the windows are.
struct timer_table {
  const ui_clock* clock = nullptr;
  std::map<std::pair<std::uint32_t, std::uintptr_t>, timer_entry> timers;
  std::unique_ptr<wxTimer> waker;
  int held = 0;
};

timer_table& table() {
  static timer_table* t = new timer_table;
  return *t;
}

std::int64_t now() {
  static const steady s;
  const ui_clock* c = table().clock;
  return (c ? c : &s)->now_ms();
}

class waker_timer : public wxTimer {
 public:
  void Notify() override {
    DispatchDueTimers();
  }
};

// Wakes the loop when the earliest timer is due (on the steady clock; a test
// clock is driven by its test).
void rearm() {
  timer_table& t = table();
  // Without an application object there is no loop to wake; timers then run only when
  // DispatchDueTimers is called.
  if (!wxTheApp || t.held > 0) return;
  if (!t.waker) t.waker = std::make_unique<waker_timer>();
  if (t.timers.empty()) {
    t.waker->Stop();
    return;
  }
  std::int64_t next = INT64_MAX;
  for (const auto& [key, e] : t.timers) next = std::min(next, e.due);
  // The wait is kept within 1 to 1000 ms. A timer due in 5000 ms causes early wakes that may send
  // nothing and arm again; an overdue one waits 1 ms.
  const std::int64_t wait = std::max<std::int64_t>(1, std::min<std::int64_t>(next - now(), 1000));
  t.waker->StartOnce(static_cast<int>(wait));
}

}  // namespace

void set_ui_clock(const ui_clock* clock) { table().clock = clock; }

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapse_ms) {
  // An id of 0 is refused because 0 is the failure result.
  if (!window_of(hwnd) || id == 0) return 0;
  const UINT period = std::max<UINT>(elapse_ms, 10);  // the system's floor
  table().timers[{hwnd.value, id}] = {now() + period, period};
  rearm();
  return id;
}

bool KillTimer(HWND hwnd, std::uintptr_t id) {
  const bool found = table().timers.erase({hwnd.value, id}) > 0;
  rearm();
  return found;
}

int DispatchDueTimers() {
  timer_table& t = table();
  if (t.held > 0) return 0;
  const std::int64_t time = now();
  // Keys are copied rather than iterators, which a handler's KillTimer could invalidate.
  std::vector<std::pair<std::uint32_t, std::uintptr_t>> due;
  for (auto it = t.timers.begin(); it != t.timers.end();) {
    if (!window_of(HWND{it->first.first})) {
      it = t.timers.erase(it);
      continue;
    }
    if (it->second.due <= time) {
      due.push_back(it->first);
      // Counted from now, not from the old due time: due at 100 with period 50 and dispatched at
      // 270, it is sent once and next due at 320. Setting it before sending keeps a nested
      // dispatch from sending it again at once.
      it->second.due = time + it->second.period;
    }
    ++it;
  }
  // Sent after the walk: a procedure may set or kill timers.
  for (const auto& [window, id] : due) SendMessage(HWND{window}, WM_TIMER, id, 0);
  // Comes after the handlers so that timers they set or killed are counted.
  rearm();
  return static_cast<int>(due.size());
}

timers_held::timers_held() {
  timer_table& t = table();
  // Holds nest: the first stops the toolkit timer, and the last to go arms it again.
  if (t.held++ == 0 && t.waker) t.waker->Stop();
}

timers_held::~timers_held() {
  if (--table().held == 0) rearm();
}

}  // namespace kwin
