// Module timers on a frame window: ids from 100 reused once free, owners
// kept apart, pause and restart under the same id, WM_TIMER to the owner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "platform/ui/timer.h"
#include "ui/framework/tests/modules/probe_module.h"
#include "ui/framework/tests/modules/timer_frame.h"

namespace module_timers_test {

using namespace Kelo;
using modules_test::clock_scope;
using modules_test::journal;
using modules_test::probe_module;
using modules_test::timer_frame;
using testing::ElementsAre;

TEST(ModuleTimers, RunOnTheFrameWindowForTheirOwner) {
  clock_scope time;
  auto* top = new wxFrame(nullptr, wxID_ANY, "frame");
  timer_frame frame;
  frame.Attach(top);
  {
    CKeloModuleMgr mgr(&frame);
    frame.mgr = &mgr;
    journal j;
    probe_module a(u"a", mgr, j), b(u"b", mgr, j);
    const std::uint64_t t1 = a.set_timer(50), t2 = a.set_timer(50);
    EXPECT_EQ(t1, 100u);
    EXPECT_EQ(t2, 101u);

    time.clock.advance(50);
    EXPECT_EQ(kwin::DispatchDueTimers(), 2);
    EXPECT_THAT(j.calls, ElementsAre("a.OnTimer", "a.OnTimer"));

    // Another module's id is not touched; the timer runs on.
    EXPECT_FALSE(b.kill_timer(t1));
    EXPECT_FALSE(b.pause_timer(t1));
    EXPECT_FALSE(b.restart_timer(t1, 10));
    EXPECT_TRUE(a.pause_timer(t1));
    j.calls.clear();
    time.clock.advance(50);
    EXPECT_EQ(kwin::DispatchDueTimers(), 1);  // only t2
    EXPECT_TRUE(a.restart_timer(t1, 20));
    EXPECT_TRUE(mgr.find_timer(&a, t1));
    time.clock.advance(20);
    EXPECT_EQ(kwin::DispatchDueTimers(), 1);  // t1 again, same id

    EXPECT_TRUE(a.kill_timer(t1));
    EXPECT_EQ(b.set_timer(10), 100u);  // the freed id comes back
    {
      probe_module c(u"c", mgr, j);
      EXPECT_EQ(c.set_timer(10), 102u);
    }
    // A module that goes away takes only its own ids with it.
    EXPECT_TRUE(mgr.find_timer(&b, 100));
    EXPECT_TRUE(mgr.find_timer(&a, 101));
    EXPECT_EQ(mgr.allocate_timer(&b), 102u);
    frame.mgr = nullptr;
  }
  frame.Detach();
  top->Destroy();
}

}  // namespace module_timers_test
