#pragma once
// One interactive map operation: its handler_main runs on a fiber of its own
// and waits inside start for each controller it runs.
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

class controller;
class fiber;
class handler_manager;
class view_window;

// Thrown to a handler whose controller was interrupted or whose manager is
// terminating.
class KELOBASE_API handler_exception {};

// Stack of every handler's fiber.
constexpr std::size_t handler_stack_size = 0x40000;

class KELOBASE_API handler {
public:
    // Not called by the framework itself.
    virtual bool terminate();
    // about_to_terminate: the manager will terminate the handler when this
    // agrees, rather than only asking.
    virtual bool can_terminate(bool about_to_terminate) const;
    virtual bool query_cancel_controller() const;

    bool is_terminated() const { return m_terminated; }
    Kelo::fiber* fiber() const { return m_fiber; }
    handler_manager& handler_mgr() const { return *m_manager; }
    view_window* hwnd() const;
    const CKeloString& guidance_text() const { return m_guidance; }
    const CKeloString& information_text() const { return m_information; }

    void set_guidance(const CKeloString& text);
    void clear_guidance();
    void show_information(const CKeloString& text);
    void hide_information();
    void set_information_timeout(std::uint32_t milliseconds);

protected:
    handler() = default;
    // A copy shares no fiber with its source: each fiber has one owner.
    handler(const handler& other);
    handler& operator=(const handler& other);
    virtual ~handler();

    // Runs the controller and waits for it: true when it ended, false when it
    // was canceled or when called off this handler's fiber; throws
    // handler_exception when it was interrupted or the manager terminates.
    bool start(controller& c);
    virtual void handler_main() = 0;

private:
    friend class handler_manager;

    // Prepares the handler to run under manager; false when its fiber cannot
    // be created.
    bool initialize(handler_manager* manager, Kelo::fiber* return_fiber);
    static void handler_entry(void* self);

    Kelo::fiber* m_fiber = nullptr;
    Kelo::fiber* m_return_fiber = nullptr;
    handler_manager* m_manager = nullptr;
    CKeloString m_guidance;
    CKeloString m_information;
    bool m_terminated = true;
};

}  // namespace Kelo
