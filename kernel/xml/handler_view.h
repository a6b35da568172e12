#pragma once
// The view window as the interactive operation framework sees it: the
// messages it sends and posts, its timers, focus, cursor and key states. The
// UI library implements it over its map window; tests use a fake.
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

// Message numbers the framework dispatches (the values of the window system
// the map operations were written for).
namespace wm {
constexpr std::uint32_t CANCELMODE = 0x001F;
constexpr std::uint32_t SETCURSOR = 0x0020;
constexpr std::uint32_t NCHITTEST = 0x0084;
constexpr std::uint32_t KEYDOWN = 0x0100;
constexpr std::uint32_t KEYUP = 0x0101;
constexpr std::uint32_t CHAR = 0x0102;
constexpr std::uint32_t TIMER = 0x0113;
constexpr std::uint32_t MOUSEMOVE = 0x0200;
constexpr std::uint32_t LBUTTONDOWN = 0x0201;
constexpr std::uint32_t LBUTTONUP = 0x0202;
constexpr std::uint32_t LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t RBUTTONDOWN = 0x0204;
constexpr std::uint32_t RBUTTONUP = 0x0205;
constexpr std::uint32_t RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t MOUSEWHEEL = 0x020A;
}  // namespace wm

// Virtual-key codes read by the controllers.
namespace vk {
constexpr std::uint32_t SHIFT = 0x10;
constexpr std::uint32_t CONTROL = 0x11;
constexpr std::uint32_t Y = 0x59;
constexpr std::uint32_t Z = 0x5A;
}  // namespace vk

class KELOBASE_API view_window {
public:
    virtual ~view_window();

    // Delivers a message at once to the view's message procedure.
    virtual std::int64_t send_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) = 0;
    // Queues a message; it is delivered after the message being processed.
    virtual bool post_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) = 0;
    // A repeating timer that arrives as a TIMER message with the id.
    virtual bool set_timer(std::uint64_t id, std::uint32_t milliseconds) = 0;
    virtual bool kill_timer(std::uint64_t id) = 0;
    virtual void set_focus() = 0;
    // The cursor position in the view's client coordinates.
    virtual point2i cursor_client_pos() const = 0;
    // True when the view is the window under the cursor.
    virtual bool is_under_cursor() const = 0;
    // True while the key is held (at the time of the message being processed).
    virtual bool is_key_down(std::uint32_t virtual_key) const = 0;
};

}  // namespace Kelo
