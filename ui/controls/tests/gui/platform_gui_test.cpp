// The platform windows: handles never reused nor made for a dying window,
// messages sent and posted in order, and timers driven by a test clock
// and held.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <vector>

#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace platform_gui_test {

using namespace kwin;

namespace {

class recorder : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> seen;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM) override {
    seen.emplace_back(msg, w);
    return static_cast<LRESULT>(w) * 2;
  }
};

}  // namespace

TEST(PlatformWindows, HandlesAreNeverReused) {
  auto* first = new wxFrame(nullptr, wxID_ANY, "one");
  const HWND h1 = handle_of(first);
  EXPECT_EQ(window_of(h1), first);
  first->Destroy();
  kv_gui::pump(30);
  EXPECT_EQ(window_of(h1), nullptr);
  auto* second = new wxFrame(nullptr, wxID_ANY, "two");
  const HWND h2 = handle_of(second);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(window_of(h1), nullptr);
  EXPECT_FALSE(PostMessage(h1, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(h1, WM_USER, 0, 0), 0);
  second->Destroy();
  kv_gui::pump(30);
}

// Code that runs while a window is destroyed (a focus change, another
// destroy handler) may ask for its handle: it gets none, and nothing of the
// dead window stays behind for a later window at the same address.
TEST(PlatformWindows, AWindowInItsDestructionGetsNoHandle) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "parent");
  auto* child = new wxWindow(frame, wxID_ANY);
  HWND asked{};
  bool destroyed = false;
  child->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    destroyed = true;
    asked = handle_of(child);
    e.Skip();
  });
  child->Destroy();
  ASSERT_TRUE(destroyed);
  EXPECT_EQ(asked, HWND{});
  EXPECT_EQ(window_of(asked), nullptr);
  frame->Destroy();
  kv_gui::pump(30);
}

TEST(PlatformWindows, SendAnswersAndPostKeepsOrder) {
  wxFrame frame(nullptr, wxID_ANY, "probe");
  recorder r;
  r.Attach(&frame);
  EXPECT_EQ(r.SendMessage(WM_USER, 21), 42);
  for (WPARAM i = 0; i < 5; ++i) EXPECT_TRUE(r.PostMessage(WM_USER + 1, i));
  ASSERT_TRUE(kv_gui::pump_until([&] { return r.seen.size() == 6; }));
  for (WPARAM i = 0; i < 5; ++i) EXPECT_EQ(r.seen[i + 1], (std::pair<UINT, WPARAM>{WM_USER + 1, i}));
  r.Detach();
}

TEST(PlatformWindows, TimersRunOnTheTestClock) {
  kv_gui::clock_scope t;
  manual_clock& clock = t.clock;
  wxFrame frame(nullptr, wxID_ANY, "timers");
  recorder r;
  r.Attach(&frame);
  EXPECT_EQ(SetTimer(r.GetSafeHwnd(), 7, 100), 7u);
  EXPECT_EQ(SetTimer(r.GetSafeHwnd(), 8, 250), 8u);
  EXPECT_EQ(SetTimer(HWND{}, 9, 100), 0u);
  clock.advance(99);
  EXPECT_EQ(DispatchDueTimers(), 0);
  clock.advance(1);
  EXPECT_EQ(DispatchDueTimers(), 1);
  clock.advance(500);  // missed periods are not made up
  EXPECT_EQ(DispatchDueTimers(), 2);
  EXPECT_TRUE(KillTimer(r.GetSafeHwnd(), 7));
  EXPECT_FALSE(KillTimer(r.GetSafeHwnd(), 7));
  clock.advance(1000);
  EXPECT_EQ(DispatchDueTimers(), 1);
  std::vector<WPARAM> ids;
  for (const auto& [msg, w] : r.seen)
    if (msg == WM_TIMER) ids.push_back(w);
  EXPECT_EQ(ids, (std::vector<WPARAM>{7, 7, 8, 8}));
  KillTimer(r.GetSafeHwnd(), 8);
  r.Detach();
}

// Held timers wait, however due, and come once the hold ends.
TEST(PlatformWindows, HeldTimersWaitAndComeAfterwards) {
  kv_gui::clock_scope t;
  manual_clock& clock = t.clock;
  wxFrame frame(nullptr, wxID_ANY, "timers");
  recorder r;
  r.Attach(&frame);
  ASSERT_EQ(SetTimer(r.GetSafeHwnd(), 7, 10), 7u);
  {
    const timers_held outer;
    {
      const timers_held inner;
      clock.advance(50);
      EXPECT_EQ(DispatchDueTimers(), 0);
    }
    EXPECT_EQ(DispatchDueTimers(), 0) << "held while one hold lives";
  }
  EXPECT_EQ(DispatchDueTimers(), 1);
  KillTimer(r.GetSafeHwnd(), 7);
  r.Detach();
}

}  // namespace platform_gui_test
