/*
 * Runs one operation on a fiber of its own. initialize stores the manager and the fiber to return
 * to, then creates a fiber whose entry calls handler_main, marks the handler terminated and
 * switches away for good. The guidance and information texts are kept here, and changes to them
 * are passed on to the manager if there is one. Without a manager the texts are still stored, but
 * start returns false and hwnd returns null.
 */
#include "kernel/xml/handler.h"

#include "kernel/xml/fiber.h"
#include "kernel/xml/handler_manager.h"

namespace Kelo {

handler::handler(const handler& other)
    : m_return_fiber(other.m_return_fiber),
      m_manager(other.m_manager),
      m_guidance(other.m_guidance),
      m_information(other.m_information),
      m_terminated(other.m_terminated) {}

// m_fiber is not assigned: the target keeps the fiber it already owns, and its destructor still
// frees that one.
handler& handler::operator=(const handler& other) {
    if (this == &other) return *this;
    m_return_fiber = other.m_return_fiber;
    m_manager = other.m_manager;
    m_guidance = other.m_guidance;
    m_information = other.m_information;
    m_terminated = other.m_terminated;
    return *this;
}

handler::~handler() { delete m_fiber; }

bool handler::terminate() { return false; }
bool handler::can_terminate(bool) const { return true; }
bool handler::query_cancel_controller() const { return true; }

view_window* handler::hwnd() const { return m_manager ? m_manager->hwnd() : nullptr; }

bool handler::start(controller& c) {
    if (!m_manager) return false;
    return m_manager->start(c);
}

void handler::set_guidance(const CKeloString& text) {
    m_guidance = text;
    if (m_manager) m_manager->update_guidance();
}

void handler::clear_guidance() {
    if (m_guidance.IsEmpty()) return;
    m_guidance.Empty();
    if (m_manager) m_manager->update_guidance();
}

void handler::show_information(const CKeloString& text) {
    m_information = text;
    if (m_manager) m_manager->show_information(this, m_information);
}

void handler::hide_information() {
    if (m_information.IsEmpty()) return;
    m_information.Empty();
    if (m_manager) m_manager->hide_information();
}

void handler::set_information_timeout(std::uint32_t milliseconds) {
    if (m_manager) m_manager->set_information_timeout(milliseconds);
}

bool handler::initialize(handler_manager* manager, Kelo::fiber* return_fiber) {
    m_return_fiber = return_fiber;
    m_manager = manager;
    m_terminated = false;
    // Created before the old fiber is deleted, so a failure leaves m_fiber as it was.
    std::unique_ptr<Kelo::fiber> f = fiber::create(handler_stack_size, &handler::handler_entry, this);
    if (!f) return false;
    delete m_fiber;
    m_fiber = f.release();
    return true;
}

void handler::handler_entry(void* self) {
    auto* h = static_cast<handler*>(self);
    // Nothing may unwind past the fiber's first frame: whatever escapes the
    // handler's work ends here.
    try {
        h->handler_main();
    } catch (...) {
    }
    // Must be set before the switch: switch_to_handler reads it on the main fiber to tell a
    // finished handler, which it deletes, from one waiting on a controller.
    h->m_terminated = true;
    fiber::finish_and_switch_to(*h->m_return_fiber);
}

}  // namespace Kelo
