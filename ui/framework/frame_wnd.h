#pragma once
// The least of the main frame that the controls need: the frame holds a
// counted reference to its active 3-D view and, around its menu loops, calls
// the view's drawing switch with false on entering and true on leaving.
// Controls make the same two calls through notify_menu_loop.
#include <memory>

#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

// The one operation of the drawing library's 3-D view called around menu
// loops: drawing is held while a menu is open.
class KELOVIEW_API active_view3d {
 public:
  virtual ~active_view3d();
  virtual void enable_drawing(bool enable) = 0;
};

class KELOVIEW_API CKeloFrameWnd : public kwin::CWnd {
 public:
  CKeloFrameWnd();
  ~CKeloFrameWnd() override;

  void SetActiveView(std::shared_ptr<active_view3d> view) { m_activeView = std::move(view); }
  std::shared_ptr<active_view3d> GetActiveView() const { return m_activeView; }
  void OnEnterMenuLoop() { notify(false); }
  void OnExitMenuLoop() { notify(true); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void notify(bool leaving);
  std::shared_ptr<active_view3d> m_activeView;
};

// The application's main frame; null when there is none. The frame
// registers itself while it lives (the first one made).
KELOVIEW_API CKeloFrameWnd* main_frame();
// Calls the main frame's active view with false on entering a menu loop and
// true on leaving it, holding a reference for the call; nothing without a
// frame or view.
KELOVIEW_API void notify_menu_loop(bool leaving);

}  // namespace Kelo
