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

class KELOVIEW_API CKeloHandlerMgr : public handler_manager {
 public:
  CKeloHandlerMgr();
  ~CKeloHandlerMgr() override;

  // Binds the manager to the view's window and view object.
  void initialize(kwin::HWND window, glview* view);
  kwin::HWND window() const { return m_window; }

  // The view object; made by the view window, empty before.
  const glview_ptr& view() const { return m_view; }
  void set_view(glview_ptr view) { m_view = std::move(view); }

  // The kernel's part, for the module manager.
  handler_manager& kernel() { return *this; }

  // True when a handler took the command.
  virtual bool OnCmdMsg(unsigned id, int code);

 private:
  class window_binding;
  std::unique_ptr<window_binding> m_binding;
  kwin::HWND m_window;
  glview_ptr m_view;
};

}  // namespace Kelo
