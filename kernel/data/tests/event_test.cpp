// The platform's event: manual and auto reset, timed waits and waits on
// several events.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/foundation/event.h"

namespace event_test {

using platform::event;

TEST(PlatformEvent, ResetModes) {
  event automatic(event::auto_reset);
  EXPECT_FALSE(automatic.wait(0));
  automatic.set();
  automatic.set();  // signals do not add up
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(0));

  event manual(event::manual_reset, true);
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(manual.wait());
  manual.reset();
  EXPECT_FALSE(manual.wait(1));
}

TEST(PlatformEvent, WaitOnSeveral) {
  event a, b(event::manual_reset);
  EXPECT_EQ(event::wait_any({&a, &b}, 0), event::timeout);
  b.set();
  a.set();
  EXPECT_EQ(event::wait_any({&a, &b}), 0);  // the first in list order; consumed
  EXPECT_EQ(event::wait_any({&a, &b}), 1);  // manual: stays signalled
  EXPECT_TRUE(b.is_signalled());
  b.reset();

  // A set from another thread wakes a waiter on several.
  std::thread setter([&] { a.set(); });
  EXPECT_EQ(event::wait_any({&b, &a}), 1);
  setter.join();

  // Threads blocked on one manual event all wake.
  event go(event::manual_reset);
  std::atomic<int> woken{0};
  std::thread t1([&] { woken += go.wait(); }), t2([&] { woken += go.wait(); });
  go.set();
  t1.join();
  t2.join();
  EXPECT_EQ(woken.load(), 2);
}

}  // namespace event_test
