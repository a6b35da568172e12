// Scripted message sequences against a fake view drive handlers and
// controllers through start, end, cancel, interruption and termination.
#include "framework_fixture.h"
#include "kernel/xml/fiber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace kelo_test {

namespace handler_manager_test {
namespace {

using Kelo::wm::LBUTTONDOWN;
using Kelo::wm::RBUTTONDOWN;

// Wires one manager to one fake view in both directions, so a message delivered to the view can
// reach the manager and the manager can post or send to the view. Both write to the same trace,
// which is what the tests compare, so the order of its entries is part of each expectation.
class Framework : public ::testing::Test {
protected:
    Framework() : view(t), manager(t) {
        view.manager = &manager;
        manager.initialize(&view);
    }
    // The raw pointer goes to manager.start(), which takes ownership whether or not the handler
    // runs: the traces show "deleted" after a normal end and after a refusal alike. A test must
    // not delete it, nor use it once it has ended.
    script_handler* make(const std::string& name, script_handler::body b) {
        return new script_handler(t, name, std::move(b));
    }
    // A handler that runs one controller and then ends.
    script_handler* one_step(const std::string& name) {
        // The name is captured by value because the body runs later, inside start(). The
        // controller is a local of the body, so it lives on the handler's stack and its "gone"
        // entry comes when that stack unwinds, before the handler's "end".
        return make(name, [this, name](script_handler& h) {
            recording_controller c(t, name + ".pick");
            h.run(c);
        });
    }

    // Declaration order matters: the manager is destroyed first, and a handler still waiting then
    // writes its last entries to a trace that is still alive.
    trace t;
    fake_view view;
    recording_manager manager;
};

// Three ways out of the same waiting controller. A left click ends it and the handler's start
// reports true, a right click cancels it and gives false, and the termination message interrupts
// it and gives a throw.
TEST_F(Framework, ControllerEndDecidesWhatStartReturns) {
    struct row {
        const char* name;
        std::uint32_t message;  // 0: the termination message
        trace expected_tail;
    };
    const row rows[] = {
        {"end", LBUTTONDOWN, {"h.pick: terminate", "h: start -> true"}},
        {"cancel", RBUTTONDOWN, {"h.pick: terminate canceled", "h: start -> false"}},
        {"interrupt", 0, {"h.pick: terminate canceled interrupted", "h: start -> throw"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        t.clear();
        ASSERT_TRUE(manager.start(one_step("h")));
        EXPECT_EQ(t, (trace{"h: main", "h.pick: start"}));
        ASSERT_EQ(view.posted.size(), 1u);
        EXPECT_EQ(view.posted.front().number, Kelo::g_msgPostStartController);
        // The controller is still waiting after the pump; the entries of focus and post-start are
        // then cleared so that the comparison below holds just the ending.
        view.pump();  // focus, then the controller's post-start
        ASSERT_NE(manager.active_controller(), nullptr);
        t.clear();
        // A row with message 0 delivers the termination message, whose number is read here at run
        // time. It answers 1 when handled, while the mouse messages answer 0.
        const auto [result, handled] = view.deliver(r.message ? r.message : Kelo::g_msgTerminateController);
        EXPECT_TRUE(handled);
        EXPECT_EQ(result, r.message ? 0 : 1);
        // Whichever way the controller ends, the same three entries follow, since the handler's
        // body returns and unwinds its stack in each case.
        trace expected = r.expected_tail;
        for (const char* s : {"h.pick: gone", "h: end", "h: deleted"}) expected.push_back(s);
        EXPECT_EQ(t, expected);
        EXPECT_EQ(manager.active_handler(), nullptr);
        EXPECT_EQ(manager.active_controller(), nullptr);
    }
}

TEST_F(Framework, PostStartGivesFocusAfterTheStartingMessage) {
    ASSERT_TRUE(manager.start(one_step("h")));
    EXPECT_EQ(t.back(), "h.pick: start");
    view.pump();
    EXPECT_EQ(t, (trace{"h: main", "h.pick: start", "view: focus", "h.pick: post-start"}));
}

// The body has no controller to wait for, so it runs to its end inside start(). That is why the
// locals captured by reference are already set when start() returns.
TEST_F(Framework, HandlerRunsOnItsOwnStack) {
    std::size_t stack = 0;
    Kelo::fiber* main_fiber = Kelo::fiber::current();
    bool on_other_fiber = false;
    ASSERT_TRUE(manager.start(make("h", [&](script_handler& h) {
        stack = h.fiber()->stack_size();
        on_other_fiber = Kelo::fiber::current() != main_fiber;
    })));
    EXPECT_EQ(stack, Kelo::handler_stack_size);
    EXPECT_TRUE(on_other_fiber);
    EXPECT_EQ(manager.active_handler(), nullptr);  // ran to its end and was deleted
}

// The old handler must be completely unwound and deleted before the new one enters main. The
// manager asks it first, then sends the terminate message through the view, and the interrupted
// controller makes the old handler's start throw.
TEST_F(Framework, NewHandlerTerminatesTheWaitingOne) {
    ASSERT_TRUE(manager.start(one_step("old")));
    view.pump();
    t.clear();
    ASSERT_TRUE(manager.start(one_step("new")));
    EXPECT_EQ(t, (trace{"old: can_terminate(true)", "view: send terminate", "old.pick: terminate canceled interrupted",
                        "old: start -> throw", "old.pick: gone", "old: end", "old: deleted", "new: main",
                        "new.pick: start"}));
    EXPECT_NE(manager.active_handler(), nullptr);
}

// A refusal leaves the old handler active, so the pointer kept here stays valid, while the new
// handler is deleted without reaching main.
TEST_F(Framework, RefusingHandlerBlocksTheNewOne) {
    script_handler* old = one_step("old");
    old->allow_terminate = false;
    ASSERT_TRUE(manager.start(old));
    t.clear();
    EXPECT_FALSE(manager.start(one_step("new")));
    EXPECT_EQ(t, (trace{"old: can_terminate(true)", "new: deleted"}));
    EXPECT_EQ(manager.active_handler(), old);
    // The plain query asks can_terminate with false, whereas starting another handler asked with
    // true, so a handler can tell the two apart.
    EXPECT_FALSE(manager.is_handler_terminatable());
    EXPECT_EQ(t.back(), "old: can_terminate(false)");
}

TEST_F(Framework, RefusedCancelKeepsTheControllerAndEndIsOnce) {
    script_handler* h = one_step("h");
    h->allow_cancel = false;
    ASSERT_TRUE(manager.start(h));
    Kelo::controller* c = manager.active_controller();
    ASSERT_NE(c, nullptr);
    t.clear();
    // The first argument asks for a cancel, the second marks an interruption. The refusal returns
    // false before the controller's own terminate callback, hence the empty trace.
    EXPECT_FALSE(c->terminate(true, false));
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(manager.active_controller(), c);

    // Ending it resumes the handler, which deletes the controller with its
    // stack; a second end on a live ended controller is checked below.
    view.deliver(LBUTTONDOWN);
    EXPECT_EQ(t.front(), "h.pick: terminate");
    EXPECT_EQ(manager.active_handler(), nullptr);

    // This controller is a local of the test and was not started, so it outlives its end and can
    // be ended twice. The second call also returns true but must not run the callback again.
    recording_controller again(t, "again");
    t.clear();
    EXPECT_TRUE(again.terminate(false, false));
    EXPECT_TRUE(again.terminate(false, false));
    EXPECT_EQ(t, (trace{"again: terminate"}));
}

// The script's run() records the throw and lets the body go on, which is how the second controller
// is reached at all. Its start throws at once, so no "second: start" appears, and the two locals
// then go in reverse order of construction.
TEST_F(Framework, TerminatedManagerThrowsAtTheNextStart) {
    ASSERT_TRUE(manager.start(make("h", [this](script_handler& h) {
        recording_controller first(t, "first");
        h.run(first);
        recording_controller second(t, "second");
        h.run(second);
    })));
    t.clear();
    manager.terminate();
    EXPECT_EQ(t, (trace{"view: send terminate", "first: terminate canceled interrupted", "h: start -> throw",
                        "h: start -> throw", "second: gone", "first: gone", "h: end", "h: deleted"}) );
}

// The handler resumes as after a normal end, with true, but the controller's terminate callback is
// skipped: the trace has no "h.pick: terminate".
TEST_F(Framework, TerminateControllerResumesWithoutEnding) {
    ASSERT_TRUE(manager.start(one_step("h")));
    t.clear();
    manager.terminate_controller();
    EXPECT_EQ(t, (trace{"h: start -> true", "h.pick: gone", "h: end", "h: deleted"}));
}

// Handlers start from the main fiber and controllers from a handler's fiber; the reverse is
// refused with false. Both flags begin as true, so an assignment that did not happen would fail
// the test too.
TEST_F(Framework, StartsOnTheWrongFiberFail) {
    bool nested_started = true;
    bool controller_on_main = true;
    recording_controller stray(t, "stray");
    ASSERT_TRUE(manager.start(make("h", [&](script_handler&) {
        nested_started = manager.start(one_step("nested"));
    })));
    EXPECT_FALSE(nested_started);
    EXPECT_NE(std::find(t.begin(), t.end(), "nested: deleted"), t.end());
    controller_on_main = manager.start(stray);
    EXPECT_FALSE(controller_on_main);
    EXPECT_FALSE(manager.start(static_cast<Kelo::handler*>(nullptr)));
}

TEST_F(Framework, InformationTipFollowsItsOwner) {
    // A handler's tip is hidden when the handler ends with no tip timer; a
    // controller's tip likewise when the controller ends.
    manager.trace_hide = true;
    ASSERT_TRUE(manager.start(make("h", [this](script_handler& h) {
        recording_controller c(t, "c");
        h.run(c);
        h.show_information(u"done");
    })));
    // This tip belongs to the controller and is hidden before the handler resumes. The body then
    // shows a tip of its own, which accounts for the second hide, after the handler is deleted.
    manager.active_controller()->show_information(u"pick a point");
    t.clear();
    view.deliver(LBUTTONDOWN);
    EXPECT_EQ(t, (trace{"c: terminate", "manager: hide information", "h: start -> true", "c: gone", "h: end",
                        "h: deleted", "manager: hide information"}));

    // With the tip timer running nothing is hidden at the end; the timer
    // message hides it and is handled even when the timer is not running.
    ASSERT_TRUE(manager.start(make("h2", [](script_handler& h) {
        h.show_information(u"tip");
        h.set_information_timeout(500);
    })));
    // The trace was not cleared since the first half, so the two hides counted are the earlier
    // ones and h2 added none. Its timer outlives it in the view.
    EXPECT_EQ(std::count(t.begin(), t.end(), "manager: hide information"), 2);
    EXPECT_EQ(view.timers.count(Kelo::information_timer_id), 1u);
    t.clear();
    EXPECT_EQ(view.deliver(Kelo::wm::TIMER, Kelo::information_timer_id), (std::pair<std::int64_t, bool>{0, true}));
    EXPECT_EQ(t, (trace{"manager: hide information"}));
    EXPECT_EQ(view.timers.count(Kelo::information_timer_id), 0u);
    t.clear();
    EXPECT_EQ(view.deliver(Kelo::wm::TIMER, Kelo::information_timer_id), (std::pair<std::int64_t, bool>{0, true}));
    EXPECT_TRUE(t.empty());
}

TEST_F(Framework, CursorIsRefreshedWhenAHandlerEnds) {
    view.under_cursor = true;
    view.hit_test_code = 12;
    ASSERT_TRUE(manager.start(make("h", [](script_handler&) {})));
    ASSERT_EQ(view.sent.size(), 2u);
    EXPECT_EQ(view.sent[0].number, Kelo::wm::NCHITTEST);
    EXPECT_EQ(view.sent[1].number, Kelo::wm::SETCURSOR);
    EXPECT_EQ(view.sent[1].wparam, reinterpret_cast<std::uint64_t>(&view));
    // The low 16 bits carry the hit-test code the view answered, 12 here, and the high bits carry
    // the mouse message, as in the lParam of WM_SETCURSOR.
    EXPECT_EQ(view.sent[1].lparam, (std::int64_t(Kelo::wm::MOUSEMOVE) << 16) | 12);

    view.under_cursor = false;
    view.sent.clear();
    ASSERT_TRUE(manager.start(make("h2", [](script_handler&) {})));
    EXPECT_TRUE(view.sent.empty());
}

// The exception ends the body without reaching the caller: start() still returns true and the
// handler is deleted, but its "end" entry is missing.
TEST_F(Framework, EscapingExceptionsStayOnTheHandlerFiber) {
    ASSERT_TRUE(manager.start(make("h", [](script_handler&) { throw std::runtime_error("lost"); })));
    EXPECT_EQ(t, (trace{"h: main", "h: deleted"}));
}

// A handler that waits inside a catch block keeps its own exception, even
// when the main fiber resumes it from a catch block of its own.
TEST_F(Framework, ExceptionInFlightTravelsWithItsFiber) {
    std::string rethrown;
    ASSERT_TRUE(manager.start(make("h", [&](script_handler& h) {
        try {
            throw std::runtime_error("handler's");
        } catch (const std::runtime_error&) {
            recording_controller c(t, "c");
            h.run(c);
            try {
                // A bare throw rethrows whatever the runtime holds as the current exception. That
                // state is kept per thread, not per fiber, so switching fibers has to save and
                // restore it.
                throw;
            } catch (const std::exception& e) {
                rethrown = e.what();
            }
        }
    })));
    try {
        throw std::logic_error("main's");
    } catch (const std::logic_error& e) {
        // The handler resumes and finishes inside this catch block, so two caught exceptions are
        // alive on one thread, and each side must find its own afterwards.
        view.deliver(LBUTTONDOWN);
        EXPECT_STREQ(e.what(), "main's");
    }
    EXPECT_EQ(rethrown, "handler's");
    EXPECT_EQ(std::uncaught_exceptions(), 0);
}

// The manager's end interrupts the waiting handler so that its stack
// unwinds, and frees it with its fiber.
TEST(FrameworkTeardown, ManagerEndsAndFreesTheWaitingHandler) {
    trace t;
    fake_view view(t);
    {
        // The inner scope destroys the manager while the view and the trace still exist. As the
        // trace is cleared last, it then holds just what the destructor caused, with no terminate
        // message sent through the view.
        recording_manager manager(t);
        view.manager = &manager;
        manager.initialize(&view);
        ASSERT_TRUE(manager.start(new script_handler(t, "h", [&t](script_handler& h) {
            recording_controller c(t, "c");
            h.run(c);
            recording_controller after(t, "after");
            h.run(after);
        })));
        t.clear();
    }
    EXPECT_EQ(t, (trace{"c: terminate canceled interrupted", "h: start -> throw", "h: start -> throw", "after: gone",
                        "c: gone", "h: end", "h: deleted"}));
}

// Every UI thread gets its own main fiber; handlers of one never run on
// another.
TEST(FrameworkThreads, EachThreadHasItsOwnMainFiber) {
    // Trace, view and manager belong to one thread each, so the two sessions share nothing of the
    // test's own. The posted messages are not pumped, which is why the expected trace has neither
    // focus nor post-start.
    auto session = [](trace& t) {
        fake_view view(t);
        recording_manager manager(t);
        view.manager = &manager;
        manager.initialize(&view);
        manager.start(new script_handler(t, "h", [&t](script_handler& h) {
            recording_controller c(t, "c");
            h.run(c);
        }));
        view.deliver(LBUTTONDOWN);
    };
    trace a, b;
    std::thread first(session, std::ref(a)), second(session, std::ref(b));
    first.join();
    second.join();
    const trace expected{"h: main", "c: start", "c: terminate", "h: start -> true", "c: gone", "h: end", "h: deleted"};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

}  // namespace
}  // namespace handler_manager_test

}  // namespace kelo_test
