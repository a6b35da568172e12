/*
 * Gives the kernel's handler manager a window to work with. Handlers call the abstract
 * view_window, and the nested binding turns those calls into platform calls on one window handle.
 * initialize() must run before handlers need the window, and the destructor ends the handlers
 * before it takes the window away.
 */
#include "ui/map/handler_mgr.h"

#include <wx/utils.h>
#include <wx/window.h>

#include "kernel/xml/handler_view.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"

namespace Kelo {

// The handlers' view of the bound window.
class CKeloHandlerMgr::window_binding : public view_window {
 public:
  explicit window_binding(kwin::HWND window) : m_window(window) {}

  std::int64_t send_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) override {
    return kwin::SendMessage(m_window, message, static_cast<kwin::WPARAM>(wparam), static_cast<kwin::LPARAM>(lparam));
  }
  bool post_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) override {
    return kwin::PostMessage(m_window, message, static_cast<kwin::WPARAM>(wparam), static_cast<kwin::LPARAM>(lparam));
  }
  bool set_timer(std::uint64_t id, std::uint32_t milliseconds) override {
    return kwin::SetTimer(m_window, static_cast<std::uintptr_t>(id), milliseconds) != 0;
  }
  bool kill_timer(std::uint64_t id) override { return kwin::KillTimer(m_window, static_cast<std::uintptr_t>(id)); }
  void set_focus() override { kwin::SetFocus(m_window); }
  point2i cursor_client_pos() const override {
    const kwin::POINT p = kwin::ScreenToClient(m_window, kwin::GetCursorPos());
    return {p.x, p.y};
  }
  bool is_under_cursor() const override { return kwin::WindowFromPoint(kwin::GetCursorPos()) == m_window; }
  // Letters are asked of wxWidgets, whose key codes for them equal the upper-case characters;
  // other codes go to the platform layer unchanged.
  bool is_key_down(std::uint32_t virtual_key) const override {
    if (virtual_key >= 'A' && virtual_key <= 'Z') return wxGetKeyState(static_cast<wxKeyCode>(virtual_key));
    return kwin::IsKeyDown(virtual_key);
  }

 private:
  kwin::HWND m_window;
};

CKeloHandlerMgr::CKeloHandlerMgr() = default;

CKeloHandlerMgr::~CKeloHandlerMgr() {
  // Handlers still running end while the window they use is known.
  terminate();
  // The base is destroyed after m_binding, so its pointer is cleared here and cannot outlive the
  // object it names.
  handler_manager::initialize(nullptr);
}

// The base gets a plain pointer while m_binding keeps ownership, so a change of window has to come
// through here to keep both in step.
void CKeloHandlerMgr::initialize(kwin::HWND window, glview* view) {
  m_window = window;
  m_binding = std::make_unique<window_binding>(window);
  handler_manager::initialize(m_binding.get());
  if (view != m_view.get()) m_view = view;
}

bool CKeloHandlerMgr::OnCmdMsg(unsigned, int) {
  // No handler takes commands of the frame yet.
  return false;
}

}  // namespace Kelo
