/*
 * Routes window messages to the running controller and lets it end. Two registered messages,
 * terminate and post-start, are taken first; other messages pass through the enabled hooks, newest
 * first, and then reach the controller's own virtual operations. Hooks form a singly linked chain
 * headed in the controller, and both destructors maintain it so that either side may go first.
 * Ending a controller records its outcome, notifies it and then switches to the waiting handler.
 * View access goes through the manager, and without one the calls do nothing or return neutral
 * values.
 */
#include "kernel/xml/controller.h"

#include "kernel/foundation/window_message.h"
#include "kernel/xml/handler.h"
#include "kernel/xml/handler_manager.h"
#include "kernel/xml/handler_view.h"

namespace Kelo {

// Zero means not registered yet. controller::wndproc checks for it, so a message numbered 0 is not
// taken for a terminate or post-start request.
std::uint32_t g_msgTerminateController = 0;
std::uint32_t g_msgPostStartController = 0;

namespace startup {
// Has to run before a terminate message can be recognised; the same holds for the post-start
// message below.
void build_terminate_controller_message() {
    g_msgTerminateController = register_window_message(u"Kelo::TerminateController");
}
void build_post_start_controller_message() {
    g_msgPostStartController = register_window_message(u"Kelo::PostStartController");
}
}  // namespace startup

namespace {

std::uint32_t low16(std::uint64_t v) { return std::uint32_t(v & 0xFFFF); }
std::uint32_t high16(std::uint64_t v) { return std::uint32_t((v >> 16) & 0xFFFF); }

// The int16_t casts keep the sign, since a point left of or above the client area is negative. An
// lparam of 0x0005FFFE gives x = -2 and y = 5, not x = 65534.
point2i message_point(std::int64_t lparam) {
    return {std::int16_t(lparam & 0xFFFF), std::int16_t((lparam >> 16) & 0xFFFF)};
}

}  // namespace

// ---- winmsg_handler

winmsg_handler::~winmsg_handler() = default;

// handled is only ever raised here, never cleared, so the caller must pass it in as false.
std::int64_t winmsg_handler::wndproc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam,
                                     bool& handled) {
    const auto lp = std::uint64_t(lparam);
    const point2i pt = message_point(lparam);
    bool done = false;
    switch (message) {
    case wm::CANCELMODE: done = OnCancelMode(); break;
    // Returns on its own path because a handled cursor message must answer 1, while the other
    // messages answer 0 either way.
    case wm::SETCURSOR:
        done = OnSetCursor(reinterpret_cast<view_window*>(wparam), low16(lp), high16(lp));
        if (done) {
            handled = true;
            return 1;
        }
        return 0;
    case wm::KEYDOWN: done = OnKeyDown(std::uint32_t(wparam), low16(lp), high16(lp)); break;
    case wm::KEYUP: done = OnKeyUp(std::uint32_t(wparam), low16(lp), high16(lp)); break;
    case wm::CHAR: done = OnChar(std::uint32_t(wparam), low16(lp), high16(lp)); break;
    case wm::TIMER: done = OnTimer(wparam); break;
    case wm::MOUSEMOVE: done = OnMouseMove(std::uint32_t(wparam), pt); break;
    case wm::LBUTTONDOWN: done = OnLButtonDown(std::uint32_t(wparam), pt); break;
    case wm::LBUTTONUP: done = OnLButtonUp(std::uint32_t(wparam), pt); break;
    case wm::LBUTTONDBLCLK: done = OnLButtonDblClk(std::uint32_t(wparam), pt); break;
    case wm::RBUTTONDOWN: done = OnRButtonDown(std::uint32_t(wparam), pt); break;
    case wm::RBUTTONUP: done = OnRButtonUp(std::uint32_t(wparam), pt); break;
    case wm::RBUTTONDBLCLK: done = OnRButtonDblClk(std::uint32_t(wparam), pt); break;
    // The wheel delta is the signed high half of wparam: 0xFF880004 yields key flags 4 and delta
    // -120.
    case wm::MOUSEWHEEL: done = OnMouseWheel(low16(wparam), std::int16_t(high16(wparam)), pt); break;
    // Leaves handled untouched, so the caller can tell that the message still needs processing
    // elsewhere.
    default: return 0;
    }
    if (done) handled = true;
    return 0;
}

// The defaults report "not handled"; a derived class overrides just the operations it cares about.
bool winmsg_handler::OnTimer(std::uint64_t) { return false; }
bool winmsg_handler::OnKeyDown(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool winmsg_handler::OnKeyUp(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool winmsg_handler::OnChar(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool winmsg_handler::OnLButtonDown(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnLButtonUp(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnLButtonDblClk(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnRButtonDown(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnRButtonUp(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnRButtonDblClk(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnMouseMove(std::uint32_t, point2i) { return false; }
bool winmsg_handler::OnMouseWheel(std::uint32_t, std::int16_t, point2i) { return false; }
bool winmsg_handler::OnCancelMode() { return false; }
bool winmsg_handler::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) { return false; }
void winmsg_handler::OnUpdateEffect(point2i) {}

// ---- controller

controller::~controller() {
    for (controller_hook* hook = m_hooks; hook;) {
        // Read before chain(nullptr) below clears the link, or the walk would stop at the first
        // detached hook.
        controller_hook* next = hook->next();
        // A copied controller copies the m_hooks pointer, yet the hooks still name the original as
        // owner. This test keeps the destruction of the copy from detaching them.
        if (hook->m_controller == this) {
            hook->m_controller = nullptr;
            hook->chain(nullptr);
        }
        hook = next;
    }
}

view_window* controller::hwnd() const { return m_manager ? m_manager->hwnd() : nullptr; }

std::int64_t controller::wndproc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam, bool& handled) {
    // Checked before the hooks, so no hook can swallow a terminate or post-start message.
    if (message == g_msgTerminateController && g_msgTerminateController != 0) {
        handled = true;
        // Set before terminate so that OnTerminate can already see the interruption. The forced
        // cancel skips the question to the handler.
        m_interrupted = true;
        terminate(true, true);
        return 1;
    }
    if (message == g_msgPostStartController && g_msgPostStartController != 0) {
        handled = true;
        // Focus moves first, so OnPostStart runs after the view has been asked to take the
        // keyboard.
        if (view_window* view = hwnd()) view->set_focus();
        OnPostStart();
        return 1;
    }
    // The link is read after the hook's wndproc returns, so a hook that leaves the message
    // unhandled must still exist then.
    for (controller_hook* hook = m_hooks; hook; hook = hook->next()) {
        if (!hook->is_enable()) continue;
        const std::int64_t result = hook->wndproc(message, wparam, lparam, handled);
        if (handled) return result;
    }
    return winmsg_handler::wndproc(message, wparam, lparam, handled);
}

// Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+Z undoes. The result of OnUndo or OnRedo decides whether the
// key counts as handled. An override that wants these shortcuts must call this method.
bool controller::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
    const view_window* view = hwnd();
    if (!view || !view->is_key_down(vk::CONTROL)) return false;
    if (key == vk::Y) return OnRedo();
    if (key == vk::Z) return view->is_key_down(vk::SHIFT) ? OnRedo() : OnUndo();
    return false;
}

void controller::update_effect() {
    // Sampled once, so the hooks and the controller all draw for the same point.
    const point2i cursor = get_cursor_pos();
    for (controller_hook* hook = m_hooks; hook; hook = hook->next())
        if (hook->is_enable()) hook->OnUpdateEffect(cursor);
    OnUpdateEffect(cursor);
}

bool controller::terminate(bool cancel, bool force) {
    // A repeated call succeeds without running OnTerminate again, and the first call's canceled
    // state stands.
    if (m_ended) return true;
    if (cancel && !force && !query_cancel_controller()) return false;
    // Set before OnTerminate, so a nested terminate call from there returns at once instead of
    // recursing.
    m_ended = true;
    m_canceled = cancel;
    OnTerminate();
    // Done last because the handler resumes inside this call and must find the ended and canceled
    // flags set. The switch is made only from the main fiber.
    if (m_manager && m_manager->active_controller() && m_manager->on_main_fiber()) m_manager->switch_to_handler();
    return true;
}

bool controller::OnUndo() { return false; }
bool controller::OnRedo() { return false; }
bool controller::CanUndo() const { return false; }
bool controller::CanRedo() const { return false; }

// With no manager or no active handler there is nobody to object, so the cancel is allowed.
bool controller::query_cancel_controller() const {
    const handler* active = m_manager ? m_manager->active_handler() : nullptr;
    return active ? active->query_cancel_controller() : true;
}

void controller::OnStart() {}
void controller::OnPostStart() {}
void controller::OnTerminate() {}

// Inserts at the head, which gives the newest hook the first look. The hook must not be in the
// chain already: adding the current head again would link it to itself and the walks would never
// end.
void controller::add_hook(controller_hook* hook) {
    if (!hook) return;
    hook->chain(m_hooks);
    m_hooks = hook;
}

bool controller::set_timer(std::uint64_t id, std::uint32_t milliseconds) {
    view_window* view = hwnd();
    return view && view->set_timer(id, milliseconds);
}

bool controller::kill_timer(std::uint64_t id) {
    view_window* view = hwnd();
    return view && view->kill_timer(id);
}

point2i controller::get_cursor_pos() const {
    const view_window* view = hwnd();
    // Without a view the result is (0, 0), which cannot be told apart from a cursor at the origin.
    return view ? view->cursor_client_pos() : point2i{0, 0};
}

// The text is kept even when there is no manager; guidance_text still returns it.
void controller::set_guidance(const CKeloString& text) {
    m_guidance = text;
    if (m_manager) m_manager->update_guidance();
}

void controller::clear_guidance() {
    m_guidance.Empty();
    if (m_manager) m_manager->update_guidance();
}

void controller::show_information(const CKeloString& text) {
    m_information = text;
    // Passes the stored member rather than the argument, along with the controller the text
    // belongs to.
    if (m_manager) m_manager->show_information(this, m_information);
}

void controller::hide_information() {
    m_information.Empty();
    if (m_manager) m_manager->hide_information();
}

// Nothing is stored here, so a timeout set while there is no manager has no later effect.
void controller::set_information_timeout(std::uint32_t milliseconds) {
    if (m_manager) m_manager->set_information_timeout(milliseconds);
}

// ---- controller_hook

controller_hook::controller_hook(controller* owner, bool enabled) : m_controller(owner), m_enabled(enabled) {
    // m_next has already been initialised to null, so the link that add_hook sets survives. A null
    // owner leaves the hook unattached.
    if (m_controller) m_controller->add_hook(this);
}

controller_hook::~controller_hook() {
    // Null when the controller was destroyed first and detached this hook, or when there never was
    // an owner.
    if (!m_controller) return;
    // Walks the links rather than the hooks, so removing the head and removing a later hook are
    // the same assignment.
    for (controller_hook** link = &m_controller->m_hooks; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

// A disabled hook keeps its place in the chain and is merely skipped, so enabling it again does
// not change the order.
void controller_hook::enable(bool on) { m_enabled = on; }

// This and the forwarding calls below give null, (0, 0) or false once the hook is detached.
// ctrlr() dereferences the owner directly and needs an attached hook.
handler_manager* controller_hook::handler_mgr() const { return m_controller ? m_controller->m_manager : nullptr; }
view_window* controller_hook::hwnd() const { return m_controller ? m_controller->hwnd() : nullptr; }
point2i controller_hook::get_cursor_pos() const { return m_controller ? m_controller->get_cursor_pos() : point2i{0, 0}; }
bool controller_hook::set_timer(std::uint64_t id, std::uint32_t ms) { return m_controller && m_controller->set_timer(id, ms); }
bool controller_hook::kill_timer(std::uint64_t id) { return m_controller && m_controller->kill_timer(id); }

}  // namespace Kelo
