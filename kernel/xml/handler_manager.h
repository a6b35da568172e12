#pragma once
// Owns the main fiber of one view's UI thread, runs handlers on their own
// fibers, routes the view's messages to the controller the active handler
// waits on, and keeps guidance, information tip and cursor in step.
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

class controller;
class fiber;
class handler;
class view_window;

// Timer id of the information tip (0x80000000 sign-extended).
constexpr std::uint64_t information_timer_id = 0xFFFFFFFF80000000ull;

class KELOBASE_API handler_manager {
public:
    // Makes the calling thread a fiber (or takes its current fiber) as the
    // main fiber.
    handler_manager();
    // Ends the active handler (its controller interrupted, so its stack
    // unwinds) and frees it with its fiber.
    virtual ~handler_manager();
    handler_manager(const handler_manager&) = delete;
    handler_manager& operator=(const handler_manager&) = delete;

    virtual std::int64_t wndproc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam, bool& handled);
    virtual void update_effect();
    virtual void update_guidance();
    virtual void show_information(const controller* from, const CKeloString& text);
    virtual void show_information(const handler* from, const CKeloString& text);
    virtual void hide_information();

    void initialize(view_window* view) { m_view = view; }
    view_window* hwnd() const { return m_view; }
    handler* active_handler() const { return m_active_handler; }
    controller* active_controller() const { return m_active_controller; }

    // Takes ownership of h in every case: it is deleted when it cannot start.
    bool start(handler* h);
    bool start(controller& c);
    bool terminate_handler();
    bool is_handler_terminatable() const;
    void terminate();
    void terminate_controller();
    void set_information_timeout(std::uint32_t milliseconds);
    void update_cursor() const;

private:
    friend class controller;
    friend class handler;

    bool on_main_fiber() const;
    void switch_to_handler();
    void kill_active_handler();
    void stop_information_timer();

    view_window* m_view = nullptr;
    fiber* m_main_fiber;
    handler* m_active_handler = nullptr;
    controller* m_active_controller = nullptr;
    bool m_terminating = false;
    bool m_information_is_handlers = false;
    bool m_information_timer_running = false;
};

}  // namespace Kelo
