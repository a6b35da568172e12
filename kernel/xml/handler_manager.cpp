/*
 * Passes control between the main fiber and the fiber of the active handler. start(handler*)
 * switches to the handler; when the handler calls start(controller&), that registers the
 * controller and switches back, so the main fiber goes on feeding messages to it through wndproc.
 * terminate_controller resumes the handler, whose start call then returns or throws. Once
 * handler_main has ended, switch_to_handler deletes the handler. on_main_fiber guards these
 * switches, since each is meant for one side only.
 */
#include "kernel/xml/handler_manager.h"

#include "kernel/xml/controller.h"
#include "kernel/xml/fiber.h"
#include "kernel/xml/handler.h"
#include "kernel/xml/handler_view.h"

namespace Kelo {

view_window::~view_window() = default;

handler_manager::handler_manager() : m_main_fiber(fiber::convert_thread()) {}

handler_manager::~handler_manager() {
    // The view may already be gone: nothing below may reach it.
    m_view = nullptr;
    // With this set, a handler that catches the exception and calls start again gets another
    // handler_exception instead of a new wait.
    m_terminating = true;
    if (m_active_handler && on_main_fiber()) kill_active_handler();
    if (m_active_handler && on_main_fiber()) {
        // Still waiting (it cannot be resumed): free it without unwinding.
        delete m_active_handler;
        m_active_handler = nullptr;
    }
}

bool handler_manager::on_main_fiber() const { return fiber::current() == m_main_fiber; }

std::int64_t handler_manager::wndproc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam,
                                      bool& handled) {
    // Consumed here even when the timer is no longer marked as running, so a tick that arrives
    // late does not reach the controller.
    if (message == wm::TIMER && wparam == information_timer_id) {
        if (m_information_timer_running) hide_information();
        handled = true;
        return 0;
    }
    if (m_active_controller) return m_active_controller->wndproc(message, wparam, lparam, handled);
    return 0;
}

void handler_manager::update_effect() {
    if (m_active_controller) m_active_controller->update_effect();
}

void handler_manager::update_guidance() {}

void handler_manager::stop_information_timer() {
    if (!m_information_timer_running) return;
    if (m_view) m_view->kill_timer(information_timer_id);
    m_information_timer_running = false;
}

// Stopping the timer keeps an earlier timeout from hiding the new tip, so a timeout for this tip
// has to be set after the tip is shown.
void handler_manager::show_information(const controller*, const CKeloString&) {
    m_information_is_handlers = false;
    stop_information_timer();
}

void handler_manager::show_information(const handler*, const CKeloString&) {
    m_information_is_handlers = true;
    stop_information_timer();
}

void handler_manager::hide_information() { stop_information_timer(); }

void handler_manager::set_information_timeout(std::uint32_t milliseconds) {
    if (!m_view) return;
    m_view->set_timer(information_timer_id, milliseconds);
    m_information_timer_running = true;
}

bool handler_manager::start(handler* h) {
    if (!h) return false;
    // The order of the tests matters: terminate_handler may run the old handler to its end, and
    // only then is h given a fiber.
    if (!on_main_fiber() || !terminate_handler() || !h->initialize(this, m_main_fiber)) {
        delete h;
        return false;
    }
    m_active_handler = h;
    update_guidance();
    switch_to_handler();
    return true;
}

void handler_manager::switch_to_handler() {
    handler* h = m_active_handler;
    if (!h || !h->m_fiber) return;
    fiber::switch_to(*h->m_fiber);
    // Control comes back either because the handler waits in start or because handler_entry has
    // finished. Only in the second case has its fiber been left for good, so that its stack can be
    // freed.
    if (!h->is_terminated()) return;  // it waits on a controller
    delete h;
    m_active_handler = nullptr;
    update_guidance();
    if (m_information_is_handlers && !m_information_timer_running) hide_information();
    update_cursor();
}

bool handler_manager::start(controller& c) {
    if (m_terminating) throw handler_exception();
    if (on_main_fiber()) return false;
    m_active_controller = &c;
    update_guidance();
    c.m_manager = this;
    c.m_canceled = false;
    c.m_interrupted = false;
    c.OnStart();
    // Posted, not sent: a sent message would be handled at once on the handler's fiber, while this
    // one waits until the switch below has the main fiber running again.
    if (m_view) m_view->post_message(g_msgPostStartController, 0, 0);
    fiber::switch_to(*m_main_fiber);

    m_active_controller = nullptr;
    update_guidance();
    if (!m_information_is_handlers && !m_information_timer_running) hide_information();
    // Tested before m_canceled, so a controller that was both interrupted and canceled throws
    // rather than returning false.
    if (c.m_interrupted) throw handler_exception();
    return !c.m_canceled;
}

bool handler_manager::terminate_handler() {
    if (!m_active_handler) return true;
    if (!m_active_handler->can_terminate(true)) return false;
    // can_terminate is virtual and may have ended the handler itself, so the pointer is read
    // again.
    if (!m_active_handler) return true;
    if (!on_main_fiber() || !m_active_controller) return false;
    if (m_view) m_view->send_message(g_msgTerminateController, 0, 0);
    // The message has been processed by now. A handler that is still there, for instance because
    // it went on to another controller, gives false.
    return m_active_handler == nullptr;
}

void handler_manager::kill_active_handler() {
    if (!m_active_handler || !on_main_fiber() || !m_active_controller) return;
    // Delivered straight to the controller, as the termination message
    // would be: the view may not pass messages on any more.
    bool handled = false;
    m_active_controller->wndproc(g_msgTerminateController, 0, 0, handled);
    if (!handled) {
        // Makes the waiting start call throw once the handler is resumed, which unwinds the
        // handler's stack.
        m_active_controller->m_interrupted = true;
        m_active_controller->terminate(true, true);
    }
}

bool handler_manager::is_handler_terminatable() const {
    return m_active_handler ? m_active_handler->can_terminate(false) : true;
}

void handler_manager::terminate() {
    m_terminating = true;
    if (m_active_handler && on_main_fiber() && m_active_controller && m_view)
        m_view->send_message(g_msgTerminateController, 0, 0);
}

void handler_manager::terminate_controller() {
    if (m_active_controller && on_main_fiber()) switch_to_handler();
}

void handler_manager::update_cursor() const {
    if (!m_view || !m_view->is_under_cursor()) return;
    const std::int64_t hit = m_view->send_message(wm::NCHITTEST, 0, 0);
    // SETCURSOR expects the hit-test code in the low 16 bits and the mouse message above them: a
    // hit of 1 gives 0x02000001. The mask keeps a negative hit out of the upper part, so -1 gives
    // 0x0200FFFF.
    const std::int64_t lparam = std::int64_t((std::uint64_t(wm::MOUSEMOVE) << 16) | (std::uint64_t(hit) & 0xFFFF));
    m_view->send_message(wm::SETCURSOR, reinterpret_cast<std::uint64_t>(m_view), lparam);
}

}  // namespace Kelo
