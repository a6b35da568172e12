/*
 * Lets a test drive the handler framework without a real window. Messages go through a fake view
 * to the manager's wndproc, and the controllers and handlers below write what happens to them into
 * one shared list of strings. send_message and deliver call the manager at once, while
 * post_message only queues until the test calls pump. The view reaches a manager only after its
 * manager pointer is set. The objects hold the trace by reference, and some write to it in their
 * destructors, so it must outlive them.
 */
#pragma once
// A fake view, a recording controller and a scripted handler: message
// sequences drive the framework and every step lands in one trace.
#include "kernel/xml/controller.h"
#include "kernel/xml/handler.h"
#include "kernel/xml/handler_manager.h"
#include "kernel/xml/handler_view.h"

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelo_test {

using trace = std::vector<std::string>;

struct message {
    std::uint32_t number;
    std::uint64_t wparam;
    std::int64_t lparam;
};

class fake_view : public Kelo::view_window {
public:
    explicit fake_view(trace& t) : m_trace(t) {}

    Kelo::handler_manager* manager = nullptr;
    std::deque<message> posted;
    std::set<std::uint64_t> timers;
    std::set<std::uint32_t> keys_down;
    bool under_cursor = false;
    Kelo::point2i cursor{0, 0};
    std::int64_t hit_test_code = 1;
    // Every message given to send_message, hit tests included; those that a test delivers or that
    // are posted are not kept here.
    std::vector<message> sent;

    std::int64_t send_message(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
        sent.push_back({m, w, l});
        if (m == Kelo::g_msgTerminateController) m_trace.push_back("view: send terminate");
        // The hit test is answered from the field that a test can set, and never reaches the
        // manager.
        if (m == Kelo::wm::NCHITTEST) return hit_test_code;
        bool handled = false;
        return manager ? manager->wndproc(m, w, l, handled) : 0;
    }
    bool post_message(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
        posted.push_back({m, w, l});
        return true;
    }
    // Timers are only noted and never fire; a test has to deliver the timer message itself.
    // Setting an id twice keeps one entry, and kill_timer answers true only for an id that is set.
    bool set_timer(std::uint64_t id, std::uint32_t) override {
        timers.insert(id);
        return true;
    }
    bool kill_timer(std::uint64_t id) override { return timers.erase(id) > 0; }
    void set_focus() override { m_trace.push_back("view: focus"); }
    Kelo::point2i cursor_client_pos() const override { return cursor; }
    bool is_under_cursor() const override { return under_cursor; }
    bool is_key_down(std::uint32_t key) const override { return keys_down.count(key) > 0; }

    // Delivers the posted messages, as the message loop would.
    void pump() {
        while (!posted.empty()) {
            // Copied and removed before delivery, since handling it may post more messages. Those
            // are delivered too, and pump returns only when the queue is empty.
            const message m = posted.front();
            posted.pop_front();
            deliver(m.number, m.wparam, m.lparam);
        }
    }
    // One message from the window system; returns the result and handled.
    std::pair<std::int64_t, bool> deliver(std::uint32_t m, std::uint64_t w = 0, std::int64_t l = 0) {
        bool handled = false;
        const std::int64_t r = manager ? manager->wndproc(m, w, l, handled) : 0;
        return {r, handled};
    }

private:
    trace& m_trace;
};

// Ends on a left click, cancels on a right click.
class recording_controller : public Kelo::controller {
public:
    recording_controller(trace& t, std::string name) : m_trace(t), m_name(std::move(name)) {}
    ~recording_controller() override { m_trace.push_back(m_name + ": gone"); }

    using Kelo::controller::OnKeyDown;

protected:
    void OnStart() override { m_trace.push_back(m_name + ": start"); }
    void OnPostStart() override { m_trace.push_back(m_name + ": post-start"); }
    void OnTerminate() override {
        m_trace.push_back(m_name + (is_canceled() ? ": terminate canceled" : ": terminate") +
                          (is_interrupted() ? " interrupted" : ""));
    }
    bool OnLButtonDown(std::uint32_t, Kelo::point2i) override { return terminate(false, false); }
    // Ignores the answer of terminate and takes the click anyway, whereas the left click passes
    // that answer on as its own.
    bool OnRButtonDown(std::uint32_t, Kelo::point2i) override {
        terminate(true, false);
        return true;
    }
    bool OnUndo() override {
        m_trace.push_back(m_name + ": undo");
        return true;
    }
    bool OnRedo() override {
        m_trace.push_back(m_name + ": redo");
        return true;
    }

private:
    trace& m_trace;
    std::string m_name;
};

class script_handler : public Kelo::handler {
public:
    using body = std::function<void(script_handler&)>;
    script_handler(trace& t, std::string name, body b) : m_trace(t), m_name(std::move(name)), m_body(std::move(b)) {}
    ~script_handler() override { m_trace.push_back(m_name + ": deleted"); }

    bool allow_terminate = true;
    bool allow_cancel = true;

    bool can_terminate(bool about_to) const override {
        m_trace.push_back(m_name + (about_to ? ": can_terminate(true)" : ": can_terminate(false)"));
        return allow_terminate;
    }
    bool query_cancel_controller() const override { return allow_cancel; }

    // Runs a controller and records how start came back.
    std::string run(Kelo::controller& c) {
        std::string result;
        // Catches handler_exception so that the body can go on after start threw. A body that
        // should be unwound by the exception calls start itself.
        try {
            result = start(c) ? "true" : "false";
        } catch (const Kelo::handler_exception&) {
            result = "throw";
        }
        m_trace.push_back(m_name + ": start -> " + result);
        return result;
    }
    void log(const std::string& s) { m_trace.push_back(m_name + ": " + s); }
    using Kelo::handler::start;

protected:
    // If the body leaves by an exception, the end step is missing from the trace.
    void handler_main() override {
        log("main");
        m_body(*this);
        log("end");
    }

private:
    trace& m_trace;
    std::string m_name;
    body m_body;
};

// A manager that shows its display calls in the trace.
class recording_manager : public Kelo::handler_manager {
public:
    explicit recording_manager(trace& t) : m_trace(t) {}
    bool trace_hide = false;  // off where the tip does not matter
    // The step is written before the base call, which runs whether or not it is traced.
    void hide_information() override {
        if (trace_hide) m_trace.push_back("manager: hide information");
        handler_manager::hide_information();
    }

private:
    trace& m_trace;
};

}  // namespace kelo_test
