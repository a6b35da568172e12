#pragma once
// The UI manager tests' set-up: a drawing-library view whose camera and
// wide pane the test sets, a UI manager whose clock, cursor and view the
// test sets, a frame whose view object is that view, and pumping events.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "draw/fake/recording_glview.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/uimanager/ui_manager_impl.h"

namespace uimgr_test {

const void* test_module();

inline bool pump_until(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(2);
  }
  return true;
}

inline void pump(int ms = 50) {
  pump_until([] { return false; }, ms);
}

// The camera and the wide pane as the test sets them.
class test_glview : public Kelo::draw::recording_glview {
 public:
  Kelo::view3d_camera camera;
  bool wide_shown = true;
  int viewport[4] = {0, 0, 100, 100};
  double matrix[16] = {};

  bool get_camera(Kelo::view3d_camera& c, Kelo::view3d_pane_id) const override {
    c = camera;
    return true;
  }
  using recording_glview::get_camera;
  bool is_pane_shown(Kelo::view3d_pane_id pane) const override {
    return pane == Kelo::view3d_wide_map_pane ? wide_shown : true;
  }
  bool get_viewport(int& l, int& t, int& r, int& b, Kelo::view3d_pane_id) const override {
    l = viewport[0], t = viewport[1], r = viewport[2], b = viewport[3];
    return true;
  }
  bool get_window_to_world(double (&m)[16], Kelo::view3d_pane_id) const override {
    for (int i = 0; i < 16; ++i) m[i] = matrix[i];
    return true;
  }
};

// A UI manager on a clock, cursor and view of the test's.
class test_ui_manager : public Kelo::CKeloUIManagerImpl {
 public:
  using CKeloUIManagerImpl::CKeloUIManagerImpl;
  Kelo::glview* view = nullptr;
  bool use_frame_view = false;
  std::uint32_t now = 1000;
  Kelo::view3d_point cursor{10, 20};

 protected:
  Kelo::glview* active_glview() const override {
    return use_frame_view ? CKeloUIManagerImpl::active_glview() : view;
  }
  bool cursor_in_view(Kelo::view3d_point& p) const override {
    p = cursor;
    return true;
  }
  std::uint32_t tick_count() const override { return now; }
};

// The frame's view: a plain window with a test view object.
class glview_frame_view : public Kelo::CKeloFrameView {
 public:
  explicit glview_frame_view(Kelo::glview* view) : m_view(view) {}
  bool Create(wxWindow* parent, int id) override {
    m_window = new wxWindow(parent, id);
    return true;
  }
  wxWindow* window() const override { return m_window; }
  Kelo::view3d* view3d_object() const override { return m_view; }

 private:
  Kelo::glview* m_view;
  wxWindow* m_window = nullptr;
};

class counting_frame : public Kelo::CKeloFrameWnd {
 public:
  using CKeloFrameWnd::CKeloFrameWnd;
  int toolbar_loads = 0;
  bool load_toolbars() override {
    ++toolbar_loads;
    return true;
  }

 protected:
  std::vector<CKeloString> CommandLineArgs() const override { return {}; }
};

}  // namespace uimgr_test
