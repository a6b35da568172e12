#pragma once
// Window-message dispatch, controllers and controller hooks of the
// interactive operation framework. A controller is one input step on the
// view (pick a point, drag a mark); the handler that started it waits on its
// own fiber until the controller ends.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

class view_window;
class handler_manager;
class controller_hook;

// Numbers of the two registered messages "Kelo::TerminateController" and
// "Kelo::PostStartController", set when the kernel library is loaded.
KELOBASE_API extern std::uint32_t g_msgTerminateController;
KELOBASE_API extern std::uint32_t g_msgPostStartController;

namespace startup {
void build_terminate_controller_message();
void build_post_start_controller_message();
}  // namespace startup

// Turns a window message into a call of one of its virtual operations.
class KELOBASE_API winmsg_handler {
public:
    // Sets handled only when the operation returns true; the result is 0
    // except for a handled SETCURSOR, which gives 1.
    virtual std::int64_t wndproc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam, bool& handled);

protected:
    winmsg_handler() = default;
    winmsg_handler(const winmsg_handler&) = default;
    winmsg_handler& operator=(const winmsg_handler&) = default;
    virtual ~winmsg_handler();

    virtual bool OnTimer(std::uint64_t id);
    virtual bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
    virtual bool OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
    virtual bool OnChar(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
    virtual bool OnLButtonDown(std::uint32_t key_flags, point2i point);
    virtual bool OnLButtonUp(std::uint32_t key_flags, point2i point);
    virtual bool OnLButtonDblClk(std::uint32_t key_flags, point2i point);
    virtual bool OnRButtonDown(std::uint32_t key_flags, point2i point);
    virtual bool OnRButtonUp(std::uint32_t key_flags, point2i point);
    virtual bool OnRButtonDblClk(std::uint32_t key_flags, point2i point);
    virtual bool OnMouseMove(std::uint32_t key_flags, point2i point);
    virtual bool OnMouseWheel(std::uint32_t key_flags, std::int16_t delta, point2i point);
    virtual bool OnCancelMode();
    virtual bool OnSetCursor(view_window* window, std::uint32_t hit_test, std::uint32_t mouse_message);
    virtual void OnUpdateEffect(point2i cursor);

    friend class controller;
};

class KELOBASE_API controller : public winmsg_handler {
public:
    std::int64_t wndproc(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam, bool& handled) override;

    // Ends the controller (once); a cancel that is not forced asks
    // query_cancel_controller first and returns false when refused.
    virtual bool terminate(bool cancel, bool force);
    // Lets every enabled hook, then the controller, redraw its rubber band.
    virtual void update_effect();
    virtual bool OnUndo();
    virtual bool OnRedo();
    virtual bool CanUndo() const;
    virtual bool CanRedo() const;
    virtual bool query_cancel_controller() const;

    handler_manager& handler_mgr() const { return *m_manager; }
    view_window* hwnd() const;
    const CKeloString& guidance_text() const { return m_guidance; }
    const CKeloString& information_text() const { return m_information; }
    bool is_canceled() const { return m_canceled; }
    bool is_interrupted() const { return m_interrupted; }
    bool is_ended() const { return m_ended; }

    void add_hook(controller_hook* hook);
    bool set_timer(std::uint64_t id, std::uint32_t milliseconds);
    bool kill_timer(std::uint64_t id);
    point2i get_cursor_pos() const;
    void set_guidance(const CKeloString& text);
    void clear_guidance();
    void show_information(const CKeloString& text);
    void hide_information();
    void set_information_timeout(std::uint32_t milliseconds);

protected:
    controller() = default;
    controller(const controller&) = default;
    controller& operator=(const controller&) = default;
    // Detaches the hooks it still owns, so that none of them later reaches
    // back into a controller that no longer exists.
    ~controller() override;

    bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
    virtual void OnStart();
    virtual void OnPostStart();
    virtual void OnTerminate();

private:
    friend class handler_manager;
    friend class controller_hook;

    handler_manager* m_manager = nullptr;
    controller_hook* m_hooks = nullptr;
    CKeloString m_guidance;
    CKeloString m_information;
    bool m_canceled = false;
    bool m_interrupted = false;
    bool m_ended = false;
};

// Sees the owning controller's messages before the controller does; the
// hook constructed last is asked first.
class KELOBASE_API controller_hook : public winmsg_handler {
public:
    virtual void enable(bool on);

    controller& ctrlr() const { return *m_controller; }
    bool is_enable() const { return m_enabled; }
    handler_manager* handler_mgr() const;
    view_window* hwnd() const;
    point2i get_cursor_pos() const;
    bool set_timer(std::uint64_t id, std::uint32_t milliseconds);
    bool kill_timer(std::uint64_t id);

protected:
    controller_hook(controller* owner, bool enabled);
    controller_hook(const controller_hook&) = default;
    controller_hook& operator=(const controller_hook&) = default;
    // Unlinks the hook from its controller's chain, so that a hook that ends
    // before its controller is never called again.
    ~controller_hook() override;

private:
    friend class controller;

    controller_hook* next() const { return m_next; }
    void chain(controller_hook* next) { m_next = next; }

    controller* m_controller;
    controller_hook* m_next = nullptr;
    bool m_enabled;
};

}  // namespace Kelo
