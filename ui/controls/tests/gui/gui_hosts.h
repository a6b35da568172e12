#pragma once
// Windows the GUI tests put their controls and panes in: a shown frame with
// a panel that a window object of the test stands for, and a frame with
// docking under a frame object, its module manager and one module.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "platform/ui/window.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"

namespace kv_gui {

// Parent: the window object over the panel (one that records what its
// children send, or a plain kwin::CWnd).
template <class Parent = kwin::CWnd>
struct panel_host {
  panel_host(const char* title, const wxPoint& at, const wxSize& size)
      : frame(new wxFrame(nullptr, wxID_ANY, title, at, size)), panel(new wxPanel(frame)) {
    parent.Attach(panel);
    frame->Show();
    pump(30);
  }
  ~panel_host() {
    parent.Detach();
    frame->Destroy();
    pump(10);
  }
  panel_host(const panel_host&) = delete;
  panel_host& operator=(const panel_host&) = delete;

  wxFrame* frame;
  wxPanel* panel;
  Parent parent;
};

struct docking_frame {
  explicit docking_frame(const char* title, const wxPoint& at = wxPoint(20, 20), const wxSize& size = wxSize(640, 480))
      : window(new wxFrame(nullptr, wxID_ANY, title, at, size)) {
    frame.Attach(window);
    frame.EnableDocking();
    window->Show();
  }
  ~docking_frame() {
    window->Destroy();
    pump(20);
  }
  docking_frame(const docking_frame&) = delete;
  docking_frame& operator=(const docking_frame&) = delete;
  // Pending and idle events, a few rounds (docking lays out at idle time).
  void idle() {
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }

  wxFrame* window;
  Kelo::CKeloFrameWnd frame;
  Kelo::CKeloModuleMgr modules{&frame};
  Kelo::CKeloModule module{modules};
};

}  // namespace kv_gui
