// The main frame's view as the 3-D view window.
#include <wx/window.h>

#include "platform/ui/window.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/view_wnd.h"

namespace Kelo {

namespace {

// Menu loops and idle time of the frame, for the view object.
class view_drawing : public active_view3d {
 public:
  explicit view_drawing(const CKeloView& view) : m_view(view) {}
  void enable_drawing(bool enable) override {
    // The view object is fetched at each call because it may be null.
    if (glview* v = m_view.view3d()) v->menu_loop(enable);
  }
  void on_idle() override {
    if (glview* v = m_view.view3d()) v->idle();
  }

 private:
  // Borrowed from the frame_view_3d that made this object; it must not be used once that view is
  // gone.
  const CKeloView& m_view;
};

class frame_view_3d : public CKeloFrameView {
 public:
  explicit frame_view_3d(CKeloModuleMgr* modules) : m_modules(modules) {}
  ~frame_view_3d() override {
    // The frame's window may be gone already, and the view's with it.
    m_drawing.reset();
  }

  bool Create(wxWindow* parent, int id) override {
    if (!parent) return false;
    view_environment env = application_view_environment();
    // The application's environment is the base; given modules replace only its modules. It is set
    // before Create so that the window is made with it.
    if (m_modules) env.modules = m_modules;
    m_view.set_environment(env);
    if (!m_view.Create(kwin::handle_of(parent), kwin::RECT{0, 0, 0, 0}, id)) return false;
    // Made only after the window exists, so drawing() gives null until Create has succeeded.
    m_drawing = std::make_shared<view_drawing>(m_view);
    return true;
  }
  wxWindow* window() const override { return m_view.GetWxWindow(); }
  view3d* view3d_object() const override { return m_view.view3d(); }
  std::shared_ptr<active_view3d> drawing() const override { return m_drawing; }
  // The interface's accessors are const but hand out a changeable object; m_view itself is not
  // const, so the cast is valid.
  handler_manager* handler_mgr() const override { return &const_cast<CKeloView&>(m_view).handler_mgr(); }
  CKeloView* view_window() const override { return const_cast<CKeloView*>(&m_view); }
  // Until the window is made, commands count as unhandled and go on to the modules.
  bool OnCmdMsg(unsigned id, int code) override { return m_view.GetWxWindow() && m_view.OnCmdMsg(id, code); }

 private:
  CKeloModuleMgr* m_modules;
  CKeloView m_view;
  std::shared_ptr<view_drawing> m_drawing;
};

}  // namespace

std::unique_ptr<CKeloFrameView> make_3d_frame_view(CKeloModuleMgr* modules) {
  return std::make_unique<frame_view_3d>(modules);
}

}  // namespace Kelo
