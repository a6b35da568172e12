#pragma once
// The window in the middle of the main frame: the 3-D view. The frame makes
// it as its child when its own window is made, hands it commands first,
// gives the focus to it, and tells its drawing-library view object about
// menu loops and idle time. Unless another view is set, the frame makes the
// 3-D view window.
#include <memory>

#include "ui/keloview_export.h"

class wxWindow;

namespace Kelo {

class active_view3d;
class CKeloModuleMgr;
class CKeloView;
class handler_manager;
class view3d;

class KELOVIEW_API CKeloFrameView {
 public:
  virtual ~CKeloFrameView();
  // Makes the window as a child of the frame's window; false when it could
  // not (the frame's creation fails).
  virtual bool Create(wxWindow* parent, int id) = 0;
  virtual wxWindow* window() const = 0;
  // The drawing library's view object; may be null.
  virtual view3d* view3d_object() const { return nullptr; }
  // What is told of menu loops and idle time; may be null.
  virtual std::shared_ptr<active_view3d> drawing() const { return nullptr; }
  // The handler manager of the view's interactive operations; may be null.
  virtual handler_manager* handler_mgr() const { return nullptr; }
  // The 3-D view window behind the view, when it is one.
  virtual CKeloView* view_window() const { return nullptr; }
  // The view's own command handlers; true when one handled the command.
  virtual bool OnCmdMsg(unsigned id, int code) {
    (void)id, (void)code;
    return false;
  }
};

// A plain child window that paints its background.
KELOVIEW_API std::unique_ptr<CKeloFrameView> make_plain_frame_view();
// The 3-D view window (CKeloView) with the drawing library's view object
// (CKeloView::set_view_factory decides which), its keys and sizes going to
// the modules given (the application's when null).
KELOVIEW_API std::unique_ptr<CKeloFrameView> make_3d_frame_view(CKeloModuleMgr* modules);

}  // namespace Kelo
