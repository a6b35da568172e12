/*
 * Connects the kernel's handler manager to a platform window and a 3-D view object. Binding to a
 * window handle creates an adapter through which handlers send messages, set timers and read the
 * cursor and keys; lost mouse capture travels the other way, from the toolkit into the manager's
 * wndproc. Guidance and information texts end up on panels of the view object, and the panel step
 * is skipped while no view is set. Commands reach the active handler only if it also implements
 * the command interface.
 */
#include "ui/framework/handler_mgr.h"

#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "kernel/xml/controller.h"
#include "kernel/xml/handler.h"
#include "kernel/xml/handler_view.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"

namespace Kelo {

// The handlers' view of the bound window.
class CKeloHandlerMgr::window_binding : public view_window, public wxEvtHandler {
 public:
  window_binding(kwin::HWND window, handler_manager& manager) : m_window(window), m_manager(manager) {
    // The handle may have no toolkit window behind it; m_bound then stays null and capture loss is
    // not reported.
    if ((m_bound = kwin::window_of(window))) m_bound->Bind(wxEVT_MOUSE_CAPTURE_LOST, &window_binding::on_lost, this);
  }
  ~window_binding() override {
    // The toolkit window can be destroyed before this object, which would leave m_bound dangling.
    // Looking the handle up again makes sure that Unbind is called on the same living window.
    if (m_bound && kwin::window_of(m_window) == m_bound)
      m_bound->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &window_binding::on_lost, this);
  }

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
  bool is_key_down(std::uint32_t virtual_key) const override {
    // Virtual key codes of letters equal their upper-case ASCII codes, which wxGetKeyState accepts
    // directly. Other keys go through the platform layer's own check.
    if (virtual_key >= 'A' && virtual_key <= 'Z') return wxGetKeyState(static_cast<wxKeyCode>(virtual_key));
    return kwin::IsKeyDown(virtual_key);
  }

 private:
  void on_lost(wxMouseCaptureLostEvent&) {
    bool handled = false;
    m_manager.wndproc(wm::CANCELMODE, 0, 0, handled);
  }

  kwin::HWND m_window;
  handler_manager& m_manager;
  wxWindow* m_bound = nullptr;
};

IKeloCommandHandler::~IKeloCommandHandler() = default;

CKeloHandlerMgr::CKeloHandlerMgr() = default;

CKeloHandlerMgr::~CKeloHandlerMgr() {
  // Handlers still running end while the window they use is known.
  terminate();
  // m_binding is destroyed before the base class part, so the base is detached from it here.
  handler_manager::initialize(nullptr);
}

void CKeloHandlerMgr::initialize(kwin::HWND window, glview* view) {
  m_binding.reset();
  m_window = window;
  m_binding = std::make_unique<window_binding>(window, *this);
  handler_manager::initialize(m_binding.get());
  // Passing the view already held leaves the reference untouched.
  if (view != m_view.get()) m_view = view;
}

void CKeloHandlerMgr::initialize(view_window& window, glview* view) {
  // This form has no window handle, so window() returns an empty one afterwards. The caller owns
  // the view_window, which must outlive its use by the manager.
  m_window = kwin::HWND{};
  m_binding.reset();
  handler_manager::initialize(&window);
  if (view != m_view.get()) m_view = view;
}

bool CKeloHandlerMgr::OnCmdMsg(unsigned id, int code) {
  if (auto* h = dynamic_cast<IKeloCommandHandler*>(active_handler())) return h->OnCmdMsg(id, code);
  return false;
}

void CKeloHandlerMgr::update_guidance() {
  if (!m_view) return;
  const handler* h = active_handler();
  const controller* c = active_controller();
  CKeloString text = h ? h->guidance_text() : CKeloString();
  const CKeloString tool = c ? c->guidance_text() : CKeloString();
  // With "Pick a point" from the handler and "Pan" from the controller, the panel shows both on
  // two lines. With only one of them, that text stands alone, without a line break.
  if (!text.IsEmpty() && !tool.IsEmpty()) {
    text.AppendFormat(u"\n%s", tool.GetString());
  } else if (text.IsEmpty()) {
    text = tool;
  }
  if (text.IsEmpty()) {
    m_view->clear_panel_text(view3d_guidance_panel);
  } else {
    m_view->set_panel_text(view3d_guidance_panel, text.GetString(), size_t(text.GetLength()));
  }
}

void CKeloHandlerMgr::show_information(const controller* from, const CKeloString& text) {
  handler_manager::show_information(from, text);
  if (m_view) m_view->set_panel_text(view3d_information_panel, text.GetString(), size_t(text.GetLength()));
}

void CKeloHandlerMgr::show_information(const handler* from, const CKeloString& text) {
  handler_manager::show_information(from, text);
  if (m_view) m_view->set_panel_text(view3d_information_panel, text.GetString(), size_t(text.GetLength()));
}

void CKeloHandlerMgr::hide_information() {
  handler_manager::hide_information();
  if (m_view) m_view->clear_panel_text(view3d_information_panel);
}

}  // namespace Kelo
