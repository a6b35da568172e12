// Progress dialogs on real windows: the owner disabled while the dialog is
// up (and left alone when it was disabled already), the cancel question
// asked once, the bar moved and events pumped only when the visible
// position changes, placement in a corner of another window, and the pump
// that blocks a window's input without disabling it.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "kernel/xml/path_conf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/do_events.h"
#include "ui/controls/progress_dialog.h"
#include "ui/controls/progress_icon.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"

namespace progress_dialog_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {


struct owner_frame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(500, 400));
  CWnd wnd;
  owner_frame() {
    wnd.Attach(frame);
    frame->Show();
    kv_gui::pump(30);
  }
  ~owner_frame() {
    wnd.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
};

// Counts the pump's steps while the toolkit's pump does the work.
struct counting_pump {
  int steps = 0;
  counting_pump() {
    SetEventPumpHook([this] {
      ++steps;
      return ToolkitPumpOneEvent();
    });
  }
  ~counting_pump() { SetEventPumpHook({}); }
};

}  // namespace

TEST(ProgressDialogGui, OwnerDisabledWhileUp) {
  owner_frame owner;
  {
    CKeloProgressDialog d;
    ASSERT_TRUE(d.Create(&owner.wnd));
    ASSERT_TRUE(d.GetWxWindow());
    EXPECT_TRUE(d.GetWxWindow()->IsShown());
    EXPECT_FALSE(IsWindowEnabled(owner.wnd.GetSafeHwnd()));
    EXPECT_EQ(d.DisabledOwner(), owner.wnd.GetSafeHwnd());
    // The picture of the waiting icon is animated frames of the library's.
    EXPECT_TRUE(d.GetDlgItem(3040));
    d.DestroyWindow();
    EXPECT_TRUE(IsWindowEnabled(owner.wnd.GetSafeHwnd()));
  }
  // An owner disabled before stays disabled after the dialog.
  EnableWindow(owner.wnd.GetSafeHwnd(), false);
  {
    CKeloMiniProgressDialog d;
    ASSERT_TRUE(d.Create(&owner.wnd));
    EXPECT_FALSE(d.DisabledOwner());
    EXPECT_FALSE(d.GetDlgItem(3040));  // the small dialog has no icon
  }
  EXPECT_FALSE(IsWindowEnabled(owner.wnd.GetSafeHwnd()));
  EnableWindow(owner.wnd.GetSafeHwnd(), true);
  // The destructor alone re-enables too.
  {
    CKeloDualProgressDialog d;
    ASSERT_TRUE(d.Create(&owner.wnd));
    EXPECT_TRUE(d.GetDlgItem(3041));
    EXPECT_FALSE(IsWindowEnabled(owner.wnd.GetSafeHwnd()));
  }
  EXPECT_TRUE(IsWindowEnabled(owner.wnd.GetSafeHwnd()));
}

TEST(ProgressDialogGui, CancelQuestionAskedOnce) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  owner_frame owner;
  CKeloProgressDialog d;
  ASSERT_TRUE(d.Create(&owner.wnd));
  kv_test::scripted_boxes boxes(Kelo::IDNO);
  boxes.answers = {Kelo::IDNO, Kelo::IDYES};
  d.SendMessage(WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(d.IsCanceled());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kv_test::text_of(keloview_text::queryQuitProcess));
  EXPECT_EQ(boxes.shown[0].style, static_cast<unsigned>(Kelo::MB_YESNO | Kelo::MB_ICONQUESTION));
  d.SendMessage(WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(d.IsCanceled());
  d.SendMessage(WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(boxes.shown.size(), 2u);  // no question once cancelled
  // Enter never closes the dialog.
  d.SendMessage(WM_COMMAND, MAKEWPARAM(kwin::IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(d.GetWxWindow());
  // The cancel made during a pump stops the operation.
  d.SetCanceled(false);
  boxes.answers = {Kelo::IDYES};
  d.SetRange(0, 100, 100);
  d.GetWxWindow()->CallAfter([&d] { d.SendMessage(WM_COMMAND, MAKEWPARAM(kwin::IDCANCEL, BN_CLICKED), 0); });
  EXPECT_FALSE(d.SetPos(10));
  EXPECT_TRUE(d.IsCanceled());
}

TEST(ProgressDialogGui, PumpsOnlyWhenTheBarMoves) {
  owner_frame owner;
  CKeloProgressDialog d;
  ASSERT_TRUE(d.Create(&owner.wnd));
  d.SetMessage(u"Sampling cross sections");
  d.SetRange(0, 1000000, 1000);
  auto* gauge = dynamic_cast<wxGauge*>(d.ProgressCtrl().GetWxWindow());
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetRange(), 976);
  counting_pump pump;
  for (int p = 0; p <= 1023; ++p) ASSERT_TRUE(d.SetPos(p));
  EXPECT_EQ(pump.steps, 0);
  EXPECT_TRUE(d.SetPos(1024));
  EXPECT_GE(pump.steps, 1);
  EXPECT_EQ(d.ProgressCtrl().GetPos(), 1);
  EXPECT_EQ(gauge->GetValue(), 1);
  const int after = pump.steps;
  d.SetSurplusProcessEvents(true);
  EXPECT_TRUE(d.SetPos(1025));  // the bar stays; the pump runs all the same
  EXPECT_GT(pump.steps, after);
  EXPECT_TRUE(d.SetPos(5000000));
  EXPECT_EQ(gauge->GetValue(), 976);
}

TEST(ProgressDialogGui, AlignedInACornerOfAnotherWindow) {
  owner_frame owner;
  for (unsigned align : {1u, 4u, 5u, 2u}) {
    CKeloProgressDialog d;
    ASSERT_TRUE(d.Create(&owner.wnd, &owner.wnd, align));
    const RECT w = d.GetWindowRect();
    const RECT c = owner.wnd.GetClientRect();
    const POINT origin = ClientToScreen(owner.wnd.GetSafeHwnd(), POINT{0, 0});
    const int x = (align & 4) ? origin.x : origin.x + c.right - (w.right - w.left);
    const int y = (align & 1) ? origin.y : origin.y + c.bottom - (w.bottom - w.top);
    EXPECT_EQ(w.left, x) << align;
    EXPECT_EQ(w.top, y) << align;
  }
}

TEST(ProgressDialogGui, WaitingIconFrames) {
  const HICON bar = LoadProgressIcon(102, 32), none = LoadProgressIcon(103, 32);
  ASSERT_TRUE(bar);
  ASSERT_TRUE(none);
  EXPECT_EQ(ProgressIconFrames(bar), 8);
  EXPECT_EQ(IconSize(bar).cx, 32);
  EXPECT_FALSE(LoadProgressIcon(104, 32));
  DestroyProgressIcon(bar);
  DestroyProgressIcon(none);
}

TEST(DoEventsGui, InputBlockedWithoutDisabling) {
  owner_frame owner;
  wxPanel* panel = new wxPanel(owner.frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
  int clicks = 0;
  panel->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
    ++clicks;
    e.Skip();
  });
  kv_gui::pump(30);
  bool blockedDuring = false, enabledDuring = false;
  owner.frame->CallAfter([&] {
    blockedDuring = IsInputBlocked(handle_of(panel));
    enabledDuring = IsWindowEnabled(owner.wnd.GetSafeHwnd());
  });
  EXPECT_TRUE(DoEventsWithDisableWindow(owner.wnd.GetSafeHwnd()));
  EXPECT_TRUE(blockedDuring);
  EXPECT_TRUE(enabledDuring);
  EXPECT_FALSE(IsInputBlocked(handle_of(panel)));
  // A click reaches the panel only outside the blocked pump.
  wxUIActionSimulator sim;
  const wxPoint centre = panel->ClientToScreen(wxPoint(100, 100));
  sim.MouseMove(centre);
  sim.MouseClick();
  kv_gui::pump_until([&] { return clicks > 0; }, 1000);
  EXPECT_EQ(clicks, 1);
  // A disabled window is left as it is.
  EnableWindow(owner.wnd.GetSafeHwnd(), false);
  owner.frame->CallAfter([&] { blockedDuring = IsInputBlocked(owner.wnd.GetSafeHwnd()); });
  EXPECT_TRUE(DoEventsWithDisableWindow(owner.wnd.GetSafeHwnd()));
  EXPECT_FALSE(blockedDuring);
  EXPECT_FALSE(IsWindowEnabled(owner.wnd.GetSafeHwnd()));
  EnableWindow(owner.wnd.GetSafeHwnd(), true);
}

}  // namespace progress_dialog_gui_test
