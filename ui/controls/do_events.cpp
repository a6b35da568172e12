/*
 * Runs pending events in the middle of long work until none is left, a quit is reported or a step
 * limit is reached. DoEvents loops over PumpOneEvent, which calls the hook when one is set and the
 * toolkit's step otherwise. The quit flag and the set of blocked windows are shared by all
 * callers. A window is in that set only while the call that put it there runs, and an event filter
 * drops its input meanwhile.
 */
#include "ui/controls/do_events.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <atomic>
#include <memory>
#include <set>

#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"

namespace Kelo {

namespace {

std::function<int()>& pump_hook() {
  static std::function<int()> hook;
  return hook;
}

std::atomic<bool> g_quit{false};

// Windows whose input is blocked, with the filter that drops their mouse
// and key events.
class input_blocker : public wxEventFilter {
 public:
  input_blocker() { wxEvtHandler::AddFilter(this); }
  ~input_blocker() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (m_blocked.empty()) return Event_Skip;
    const wxEventType t = event.GetEventType();
    const bool input = t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_UP || t == wxEVT_LEFT_DCLICK ||
                       t == wxEVT_RIGHT_DOWN || t == wxEVT_RIGHT_UP || t == wxEVT_RIGHT_DCLICK ||
                       t == wxEVT_MIDDLE_DOWN || t == wxEVT_MIDDLE_UP || t == wxEVT_MOUSEWHEEL ||
                       t == wxEVT_KEY_DOWN || t == wxEVT_KEY_UP || t == wxEVT_CHAR || t == wxEVT_CHAR_HOOK ||
                       t == wxEVT_BUTTON || t == wxEVT_MOTION;
    if (!input) return Event_Skip;
    // Climbs from the event's window through its parents, so blocking a dialog also blocks the
    // buttons in it. An object that is not a window casts to null and its event passes.
    for (auto* w = dynamic_cast<wxWindow*>(event.GetEventObject()); w; w = w->GetParent())
      if (m_blocked.count(kwin::handle_of(w).value)) return Event_Ignore;
    return Event_Skip;
  }
  std::set<std::uintptr_t> m_blocked;
};

input_blocker& blocker() {
  static input_blocker* b = new input_blocker;  // lives as long as the toolkit's filter list
  return *b;
}

}  // namespace

int ToolkitPumpOneEvent() {
  if (g_quit) return pump_quit;
  if (!wxTheApp) return pump_empty;
  std::unique_ptr<wxEventLoopGuarantor> guarantor;
  // Pending and Dispatch need an active loop. Without one, the guarantor supplies a temporary loop
  // until this function returns.
  if (!wxEventLoopBase::GetActive()) guarantor = std::make_unique<wxEventLoopGuarantor>();
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (loop && loop->Pending()) {
    loop->Dispatch();
    // The handler that just ran may have posted the quit, so the flag is read again.
    return g_quit ? pump_quit : pump_dispatched;
  }
  if (wxTheApp->HasPendingEvents()) {
    wxTheApp->ProcessPendingEvents();
    return g_quit ? pump_quit : pump_dispatched;
  }
  return pump_empty;
}

int PumpOneEvent() {
  const std::function<int()>& hook = pump_hook();
  return hook ? hook() : ToolkitPumpOneEvent();
}

void SetEventPumpHook(std::function<int()> hook) { pump_hook() = std::move(hook); }

void KeloPostQuitMessage() {
  g_quit = true;
  if (wxTheApp && wxTheApp->IsMainLoopRunning()) wxTheApp->ExitMainLoop();
}

bool IsQuitPosted() { return g_quit; }
void ClearQuitMessage() { g_quit = false; }

bool DoEvents() {
  // A source that never runs dry (an idle handler asking for more) must not
  // hold the caller: one pass handles at most this many steps.
  for (int steps = 0; steps < 100000; ++steps) {
    const int r = PumpOneEvent();
    if (r == pump_empty) return true;
    // A hook can report a quit without setting the flag; posting it here makes the request last.
    if (r == pump_quit) {
      KeloPostQuitMessage();
      return false;
    }
  }
  return true;
}

bool DoEventsWithDisableWindow(kwin::HWND window) {
  input_blocker& b = blocker();
  bool blocked_here = false;
  // A nested call that finds the window already blocked leaves blocked_here false, so its return
  // does not lift the outer call's block.
  if (kwin::IsWindow(window) && kwin::IsWindowEnabled(window) && !b.m_blocked.count(window.value)) {
    b.m_blocked.insert(window.value);
    blocked_here = true;
  }
  struct unblock {
    input_blocker& b;
    kwin::HWND w;
    bool on;
    ~unblock() {
      if (on) b.m_blocked.erase(w.value);
    }
  } guard{b, window, blocked_here};
  const bool result = DoEvents();
  // A wait cursor that a dispatched event took away is shown again.
  if (wxTheApp && wxIsBusy()) {
    wxEndBusyCursor();
    wxBeginBusyCursor();
  }
  return result;
}

bool IsInputBlocked(kwin::HWND window) {
  const input_blocker& b = blocker();
  for (wxWindow* w = kwin::window_of(window); w; w = w->GetParent())
    if (b.m_blocked.count(kwin::handle_of(w).value)) return true;
  return false;
}

}  // namespace Kelo
