#pragma once
// Module timers in tests: a frame that hands its timers to the module
// manager, as the main frame does, and the UI clock a test moves, in place
// while the scope lasts.
#include "platform/ui/timer.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace modules_test {

class timer_frame : public Kelo::CKeloFrameWnd {
 public:
  Kelo::CKeloModuleMgr* mgr = nullptr;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    if (msg == kwin::WM_TIMER && mgr && mgr->OnTimer(wParam)) return 0;
    return CKeloFrameWnd::WindowProc(msg, wParam, lParam);
  }
};

using clock_scope = kv_gui::clock_scope;

}  // namespace modules_test
