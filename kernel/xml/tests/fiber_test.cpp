// Fibers switched to and finished many times on one thread, as the handler
// framework does with one fiber per user command.
#include "kernel/xml/fiber.h"

#include <gtest/gtest.h>

#include <memory>

namespace fiber_test {
namespace {

struct round_trip {
    Kelo::fiber* back = nullptr;
    int depth = 0;
    int reached = 0;
};

// Suspended, then finished for good, deep in its calls.
void wait_and_finish(round_trip& r) {
    ++r.reached;
    Kelo::fiber::switch_to(*r.back);
    Kelo::fiber::finish_and_switch_to(*r.back);
}

// Some frames deep when the fiber waits and when it finishes, as a handler
// is when it waits for a controller and when it ends.
[[gnu::noinline]] int descend(round_trip& r, int depth, void (*bottom)(round_trip&)) {
    if (depth == 0) {
        bottom(r);
        return 0;
    }
    return 1 + descend(r, depth - 1, bottom);
}

void routine(void* parameter) {
    auto& r = *static_cast<round_trip*>(parameter);
    descend(r, r.depth, &wait_and_finish);
}

// The thread sanitizer keeps a stack of the calls of each thread of its own;
// a fiber that finished with frames on it must not leave them there, or some
// thousands of commands later that stack overran.
TEST(Fiber, ManyFibersFinishedOnOneThreadLeaveItsCallsIntact) {
    Kelo::fiber* main_fiber = Kelo::fiber::convert_thread();
    ASSERT_NE(main_fiber, nullptr);
    round_trip r{main_fiber, 100, 0};
    constexpr int fibers = 1000;  // with the frames they finish in, over 64 K calls
    for (int i = 0; i < fibers; ++i) {
        std::unique_ptr<Kelo::fiber> f = Kelo::fiber::create(64 * 1024, &routine, &r);
        ASSERT_NE(f, nullptr);
        Kelo::fiber::switch_to(*f);  // runs to its suspension
        Kelo::fiber::switch_to(*f);  // resumed, it finishes
        ASSERT_EQ(Kelo::fiber::current(), main_fiber);
    }
    EXPECT_EQ(r.reached, fibers);
}

}  // namespace
}  // namespace fiber_test
