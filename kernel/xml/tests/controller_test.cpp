// Message dispatch, undo and redo keys, and the hook chain of a controller.
#include "framework_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelo_test {

namespace controller_test {
namespace {

using namespace Kelo;

// Packs two signed 16-bit values into one lparam, low in bits 0 to 15 and high in bits 16 to 31.
// The cast to 16 unsigned bits stops a negative low from spreading its sign over the high half:
// (-3, 7) gives 0x0007FFFD, not 0xFFFFFFFD.
std::int64_t make_lparam(int low, int high) { return std::int64_t((std::uint32_t(std::uint16_t(high)) << 16) | std::uint16_t(low)); }

// Every operation records its arguments and answers `answer`.
class recording_dispatch : public winmsg_handler {
public:
    std::string last;
    bool answer = true;

protected:
    // Keeps only the latest call, so each row of the test below needs a fresh object; an empty
    // last then means that none of these operations was called.
    bool record(std::string s) {
        last = std::move(s);
        return answer;
    }
    static std::string pt(point2i p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }
    bool OnTimer(std::uint64_t id) override { return record("timer " + std::to_string(id)); }
    bool OnKeyDown(std::uint32_t k, std::uint32_t r, std::uint32_t f) override {
        return record("keydown " + std::to_string(k) + " " + std::to_string(r) + " " + std::to_string(f));
    }
    bool OnChar(std::uint32_t k, std::uint32_t, std::uint32_t) override { return record("char " + std::to_string(k)); }
    bool OnMouseMove(std::uint32_t f, point2i p) override { return record("move " + std::to_string(f) + " " + pt(p)); }
    bool OnRButtonDblClk(std::uint32_t f, point2i p) override { return record("rdbl " + std::to_string(f) + " " + pt(p)); }
    bool OnMouseWheel(std::uint32_t f, std::int16_t d, point2i p) override {
        return record("wheel " + std::to_string(f) + " " + std::to_string(d) + " " + pt(p));
    }
    bool OnCancelMode() override { return record("cancelmode"); }
    bool OnSetCursor(view_window*, std::uint32_t hit, std::uint32_t mouse) override {
        return record("setcursor " + std::to_string(hit) + " " + std::to_string(mouse));
    }
};

TEST(WinmsgHandler, DispatchesMessagesWithTheirArguments) {
    // The calls follow from the packed halves. For the wheel row the high half of wparam, 0xFF88,
    // read as signed 16 bits is 65416 - 65536 = -120, and the low half gives 8. For the key row
    // lparam carries 1 in its low half and 30 in its high half.
    struct row {
        std::uint32_t message;
        std::uint64_t wparam;
        std::int64_t lparam;
        const char* call;     // "" when no operation is called
        std::int64_t result;  // when the operation answers true
    } rows[] = {
        {wm::MOUSEMOVE, 5, make_lparam(-3, 7), "move 5 (-3,7)", 0},                       // signed 16-bit halves
        {wm::RBUTTONDBLCLK, 1, make_lparam(32767, -32768), "rdbl 1 (32767,-32768)", 0},  // extremes
        {wm::MOUSEWHEEL, (0xFF88u << 16) | 8, make_lparam(10, 20), "wheel 8 -120 (10,20)", 0},
        {wm::KEYDOWN, 0x41, make_lparam(1, 30), "keydown 65 1 30", 0},
        {wm::CHAR, 0x61, 0, "char 97", 0},
        {wm::TIMER, information_timer_id, 0, "timer 18446744071562067968", 0},
        {wm::CANCELMODE, 0, 0, "cancelmode", 0},
        {wm::SETCURSOR, 0, make_lparam(1, wm::MOUSEMOVE), "setcursor 1 512", 1},  // the one result of 1
        {0x0400, 0, 0, "", 0},                                                      // unknown message
    };
    // An operation that answers false leaves the message unhandled with result 0, even for
    // SETCURSOR, whose result is 1 when its operation answers true.
    for (bool answer : {true, false}) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.call);
            recording_dispatch d;
            d.answer = answer;
            bool handled = false;
            const std::int64_t result = d.wndproc(r.message, r.wparam, r.lparam, handled);
            EXPECT_EQ(d.last, r.call);
            const bool called = *r.call != 0;
            EXPECT_EQ(handled, called && answer);
            EXPECT_EQ(result, handled ? r.result : 0);
        }
    }
}

// Starts a handler whose body runs a controller, and hands the tests that controller while it
// waits for messages. The controller is a local variable of the handler's body, so it lives only
// until h.run has returned.
class ControllerOnView : public ::testing::Test {
protected:
    ControllerOnView() : view(t), manager(t) {
        // Without a manager the view answers 0 to what it is sent, so the link is made before the
        // start.
        view.manager = &manager;
        manager.initialize(&view);
        manager.start(new script_handler(t, "h", [this](script_handler& h) {
            recording_controller c(t, "c");
            active = &c;
            h.run(c);
        }));
        t.clear();
    }
    ~ControllerOnView() override { manager.terminate(); }

    // Declared first, so that it is destroyed last: the view and the manager hold references to
    // it, and controllers and handlers still write to it when they are destroyed.
    trace t;
    fake_view view;
    recording_manager manager;
    // Set just before the controller runs and not cleared afterwards, so a test may use it only
    // until the controller ends.
    recording_controller* active = nullptr;
};

TEST_F(ControllerOnView, CtrlZUndoesAndCtrlYOrCtrlShiftZRedoes) {
    struct row {
        std::vector<std::uint32_t> keys_down;
        std::uint32_t key;
        const char* call;  // "" when the key is not taken
    } rows[] = {
        {{vk::CONTROL}, vk::Z, "c: undo"},
        {{vk::CONTROL, vk::SHIFT}, vk::Z, "c: redo"},
        {{vk::CONTROL}, vk::Y, "c: redo"},
        {{vk::CONTROL, vk::SHIFT}, vk::Y, "c: redo"},
        {{}, vk::Z, ""},                  // no Ctrl
        {{vk::SHIFT}, vk::Y, ""},         // Shift alone
        {{vk::CONTROL}, 0x41, ""},        // another key
    };
    for (const row& r : rows) {
        view.keys_down = {r.keys_down.begin(), r.keys_down.end()};
        t.clear();
        const auto [result, handled] = view.deliver(wm::KEYDOWN, r.key, 1);
        EXPECT_EQ(handled, *r.call != 0) << r.key;
        EXPECT_EQ(t, *r.call ? trace{r.call} : trace{}) << r.key;
    }
}

class recording_hook : public controller_hook {
public:
    recording_hook(controller* c, bool enabled, trace& t, std::string name, bool takes)
        : controller_hook(c, enabled), m_trace(t), m_name(std::move(name)), m_takes(takes) {}

protected:
    bool OnLButtonDown(std::uint32_t, point2i) override {
        m_trace.push_back(m_name);
        return m_takes;
    }
    void OnUpdateEffect(point2i p) override { m_trace.push_back(m_name + " effect " + std::to_string(p.x)); }

private:
    trace& m_trace;
    std::string m_name;
    bool m_takes;
};

TEST_F(ControllerOnView, HooksSeeMessagesLastConstructedFirst) {
    recording_hook first(active, true, t, "first", false);
    // Would take the click if it were asked, so its absence from the traces shows that a hook that
    // is not enabled is passed over.
    recording_hook disabled(active, false, t, "disabled", true);
    auto second = std::make_unique<recording_hook>(active, true, t, "second", false);
    view.cursor = {42, 0};
    manager.update_effect();
    EXPECT_EQ(t, (trace{"second effect 42", "first effect 42"}));

    // Nobody takes the click: the controller ends on it.
    {
        recording_hook taker(active, true, t, "taker", true);
        t.clear();
        EXPECT_EQ(view.deliver(wm::LBUTTONDOWN), (std::pair<std::int64_t, bool>{0, true}));
        EXPECT_EQ(t, (trace{"taker"}));  // hidden from the later hooks and the controller
    }
    // A hook that died is unlinked: the chain goes on without it.
    second.reset();
    t.clear();
    // The hook named first lets the click through, so it reaches the controller, whose
    // OnLButtonDown calls terminate(false, false).
    view.deliver(wm::LBUTTONDOWN);
    // Ending the controller may add further steps after these two. The assertion stops the test
    // before it indexes past the end of a shorter trace.
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "first");
    EXPECT_EQ(t[1], "c: terminate");
    first.enable(false);  // the controller is gone; the hooks outlive it safely
}

TEST(ControllerHook, OutlivesItsControllerSafely) {
    trace t;
    auto c = std::make_unique<recording_controller>(t, "c");
    recording_hook hook(c.get(), true, t, "hook", true);
    // Left to themselves, the locals would be destroyed hook first. The reset turns that order
    // round, so the hook must answer with null instead of reaching into the dead controller.
    c.reset();
    EXPECT_EQ(hook.hwnd(), nullptr);
    EXPECT_EQ(hook.handler_mgr(), nullptr);
}

}  // namespace
}  // namespace controller_test

}  // namespace kelo_test
