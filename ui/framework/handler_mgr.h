#pragma once
// Kelo::CKeloHandlerMgr: the kernel's handler manager on the UI side. It
// holds the 3-D view object of its view window, serves the handlers'
// window calls (messages, timers, focus, cursor, keys) from that window, and
// is the first to see the window's commands.
#include <memory>

#include "draw/gl_view.h"
#include "kernel/xml/handler_manager.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// A handler that takes the frame's commands while it is the active one (the
// map tools' handlers are).
class KELOVIEW_API IKeloCommandHandler {
 public:
  virtual ~IKeloCommandHandler();
  virtual bool OnCmdMsg(unsigned id, int code) = 0;
};

class KELOVIEW_API CKeloHandlerMgr : public handler_manager {
 public:
  CKeloHandlerMgr();
  ~CKeloHandlerMgr() override;

  // Binds the manager to the view's window and view object. The window's
  // mouse capture is the view's: losing it ends a drag as a cancel-mode
  // message does.
  void initialize(kwin::HWND window, glview* view);
  // Binds it to another window (a test view) and view object.
  void initialize(view_window& window, glview* view);
  kwin::HWND window() const { return m_window; }

  // The view object; made by the view window, empty before.
  const glview_ptr& view() const { return m_view; }
  void set_view(glview_ptr view) { m_view = std::move(view); }

  // The kernel's part, for the module manager.
  handler_manager& kernel() { return *this; }

  // The running handler is offered the command first (when it is one of
  // the UI's handlers); true when it took it.
  virtual bool OnCmdMsg(unsigned id, int code);

  // Guidance on the view's panel 0 (the handler's, a line break, the
  // controller's), information on panel 1.
  void update_guidance() override;
  void show_information(const controller* from, const CKeloString& text) override;
  void show_information(const handler* from, const CKeloString& text) override;
  void hide_information() override;

 private:
  class window_binding;
  std::unique_ptr<window_binding> m_binding;
  kwin::HWND m_window{};
  glview_ptr m_view;
};

}  // namespace Kelo
