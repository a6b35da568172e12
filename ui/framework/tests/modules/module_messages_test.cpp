// Module messages: posted from other threads, delivered on the UI thread
// in order, one wake-up per empty-to-non-empty turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <atomic>
#include <thread>

#include "ui/framework/module_message_queue.h"
#include "ui/framework/tests/modules/probe_module.h"

namespace module_messages_test {

using namespace Kelo;
using modules_test::journal;
using modules_test::probe_module;

namespace {

// Runs the toolkit's loop until the condition holds or a second passes.
template <class Pred>
bool pump_until(Pred done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace

TEST(ModuleMessages, ThreeFromAWorkerArriveInOrderAfterOneWakeUp) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module m(u"m", mgr, j);
  std::thread worker([&] {
    for (unsigned i = 1; i <= 3; ++i) EXPECT_TRUE(m.PostModuleMessage(0x500 + i, i, -std::int64_t(i)));
  });
  worker.join();
  EXPECT_EQ(mgr.wake_ups(), 1u);
  EXPECT_TRUE(pump_until([&] { return m.messages.size() == 3; }));
  ASSERT_EQ(m.messages.size(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(m.messages[i].msg, 0x501 + i);
    EXPECT_EQ(m.messages[i].wParam, i + 1);
    EXPECT_EQ(m.messages[i].lParam, -std::int64_t(i + 1));
  }
  // Drained: the next post wakes the loop again.
  EXPECT_TRUE(m.PostModuleMessage(0x600, 0, 0));
  EXPECT_EQ(mgr.wake_ups(), 2u);
  EXPECT_TRUE(pump_until([&] { return m.messages.size() == 4; }));
  EXPECT_FALSE(mgr.PostModuleMessage(nullptr, 1, 0, 0));
}

TEST(ModuleMessages, AHandlerMayPostAgainAndTwoModulesKeepTheirOrder) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module a(u"a", mgr, j), b(u"b", mgr, j);
  int wakes = 0;
  mgr.message_queue().set_wake([&] { ++wakes; });
  a.on_message = [&](unsigned msg) {
    if (msg == 1) a.PostModuleMessage(3, 0, 0);
  };
  a.PostModuleMessage(1, 0, 0);
  b.PostModuleMessage(2, 0, 0);
  EXPECT_EQ(wakes, 1);
  mgr.OnModuleMessage();
  // The message posted while draining came in the same drain.
  ASSERT_EQ(a.messages.size(), 2u);
  EXPECT_EQ(a.messages[1].msg, 3u);
  EXPECT_EQ(b.messages.size(), 1u);
  EXPECT_EQ(wakes, 1);
  mgr.OnModuleMessage();  // a wake-up that finds nothing does nothing
  EXPECT_EQ(a.messages.size(), 2u);
}

TEST(ModuleMessages, ManyWorkersNoneLost) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module m(u"m", mgr, j);
  std::atomic<int> wakes{0};
  mgr.message_queue().set_wake([&] { ++wakes; });
  std::vector<std::thread> workers;
  std::atomic<bool> stop{false};
  std::thread drainer([&] {
    // The UI thread's part, here on a thread of its own for the race.
    while (!stop) mgr.OnModuleMessage();
  });
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      for (unsigned i = 0; i < 500; ++i) m.PostModuleMessage(unsigned(t), i, 0);
    });
  for (auto& w : workers) w.join();
  stop = true;
  drainer.join();
  mgr.OnModuleMessage();
  ASSERT_EQ(m.messages.size(), 2000u);
  // Each thread's messages keep their order.
  std::uint64_t next[4] = {0, 0, 0, 0};
  for (const auto& msg : m.messages) EXPECT_EQ(msg.wParam, next[msg.msg]++);
  EXPECT_GE(wakes.load(), 1);
}

TEST(ModuleMessages, AModuleThatGoesAwayLeavesNoEntry) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module keep(u"keep", mgr, j);
  mgr.message_queue().set_wake([] {});
  {
    probe_module gone(u"gone", mgr, j);
    gone.PostModuleMessage(1, 0, 0);
    keep.PostModuleMessage(2, 0, 0);
  }
  mgr.OnModuleMessage();
  ASSERT_EQ(keep.messages.size(), 1u);
}

}  // namespace module_messages_test
