// The multi-gripper slider on a real window with a parent that records its
// notifications and answers the proposals as scripted: drags with their
// -2002/-2001/-2003 sequences, snapping to the step, moves against the
// mouse ignored, the jump of a single gripper, arrow keys, capture loss, the
// storing rules without room, and the drawn grippers against a reference
// picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace slider_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct slider_parent : CWnd {
  std::vector<std::string> log;
  // Rewrites a proposal; returns the answer (0: the slider snaps itself).
  std::function<LRESULT(NMKELOSLIDER&)> propose;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != WM_NOTIFY) return CWnd::WindowProc(msg, w, l);
    auto* n = reinterpret_cast<NMKELOSLIDER*>(l);
    const int code = static_cast<int>(n->hdr.code);
    log.push_back(std::to_string(code) + ":" + std::to_string(n->gripper) + ":" + std::to_string(n->position) + ":" +
                  std::to_string(n->delta));
    if (n->hdr.code == CKeloSliderCtrl::notify_proposed && propose) return propose(*n);
    return 0;
  }
};

struct host : kv_gui::panel_host<slider_parent> {
  host() : panel_host("slider", wxPoint(30, 30), wxSize(360, 200)) {}
};

LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

// A client x that reads about the value (one pixel right of the gripper's
// centre, as the track's first pixel is left out).
int x_of(const CKeloSliderCtrl& s, int value) {
  const RECT r = s.geometry().gripper_rect(value, 1);
  return r.left + 4;
}

}  // namespace

TEST(SliderGui, DragSnapsAndReports) {
  host h;
  CKeloSliderCtrl s;
  ASSERT_TRUE(s.create({10, 10, 118, 40}, h.parent.GetSafeHwnd(), 7));
  s.set_gripper_count(1);
  ASSERT_TRUE(s.set_range(0, 0, 100, 10));
  const int y = s.geometry().gripper_rect(0, 1).top + 4;
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(x_of(s, 0), y));
  EXPECT_EQ(s.tracking_gripper(), 0);
  EXPECT_EQ(GetCapture(), s.GetSafeHwnd());
  // To the high thirties: snapped down to 30 by the step.
  const int x37 = x_of(s, 37);
  const int v = s.geometry().value_at(x37, 0, 100);
  ASSERT_GE(v, 31);
  ASSERT_LE(v, 39);
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(x37, y));
  int pos = -1;
  s.get_pos(0, pos);
  EXPECT_EQ(pos, 30);
  // A move to the left that still reads a value above 30 is ignored.
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(x37 - 1, y));
  s.get_pos(0, pos);
  EXPECT_EQ(pos, 30);
  s.SendMessage(WM_LBUTTONUP, 0, at(x37, y));
  EXPECT_EQ(s.tracking_gripper(), -1);
  EXPECT_NE(GetCapture(), s.GetSafeHwnd());
  const std::vector<std::string> expected = {"-2002:0:0:" + std::to_string(v), "-2001:0:30:0", "-2003:0:30:0"};
  EXPECT_EQ(h.parent.log, expected);
  s.Detach();
}

TEST(SliderGui, ParentRewritesProposals) {
  host h;
  CKeloSliderCtrl s;
  ASSERT_TRUE(s.create({10, 10, 118, 40}, h.parent.GetSafeHwnd(), 7));
  s.set_gripper_count(1);
  // The parent keeps every move a multiple of 25 and beyond the range stays clamped.
  h.parent.propose = [](NMKELOSLIDER& n) {
    const int want = n.position + n.delta;
    n.delta = (want + 12) / 25 * 25 - n.position;
    return LRESULT{1};
  };
  const int y = s.geometry().gripper_rect(0, 1).top + 4;
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(x_of(s, 0), y));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(x_of(s, 40), y));
  int pos = -1;
  s.get_pos(0, pos);
  EXPECT_EQ(pos, 50);
  // A move with the button up ends the drag with -2003.
  s.SendMessage(WM_MOUSEMOVE, 0, at(x_of(s, 60), y));
  EXPECT_EQ(s.tracking_gripper(), -1);
  EXPECT_EQ(h.parent.log.back(), "-2003:0:50:0");
  ReleaseCapture();
  s.Detach();
}

TEST(SliderGui, SingleGripperJumpsTowardsAClick) {
  host h;
  CKeloSliderCtrl s;
  ASSERT_TRUE(s.create({10, 10, 118, 40}, h.parent.GetSafeHwnd(), 7));
  s.set_gripper_count(1);
  s.set_pos(0, 20);
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(x_of(s, 70), 2));  // on the track, off the gripper
  const int v = s.geometry().value_at(x_of(s, 70), 0, 100);
  int pos = -1;
  s.get_pos(0, pos);
  EXPECT_EQ(pos, v);
  EXPECT_EQ(h.parent.log.front(), "-2002:0:20:" + std::to_string(v - 20));
  s.SendMessage(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(h.parent.log.back(), "-2003:0:" + std::to_string(v) + ":0");
  EXPECT_NE(GetCapture(), s.GetSafeHwnd());
  // With two grippers a click off them does nothing.
  s.set_gripper_count(2);
  h.parent.log.clear();
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(x_of(s, 50), 2));
  EXPECT_EQ(s.tracking_gripper(), -1);
  EXPECT_TRUE(h.parent.log.empty());
  s.Detach();
}

TEST(SliderGui, ArrowKeysMoveTheCurrentGripper) {
  host h;
  CKeloSliderCtrl s;
  ASSERT_TRUE(s.create({10, 10, 118, 40}, h.parent.GetSafeHwnd(), 7));
  s.set_gripper_count(3);
  s.set_range(1, 0, 100, 5);
  s.set_pos(1, 40);
  s.set_direction(2, CKeloSliderCtrl::above);
  s.set_pos(2, 80);
  SetFocus(s.GetSafeHwnd());
  kv_gui::pump(10);
  EXPECT_EQ(s.current_gripper(), -1);
  s.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_TRUE(h.parent.log.empty());  // no gripper chosen yet
  const RECT r = s.geometry().gripper_rect(40, 1);
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(r.left + 4, r.top + 5));
  s.SendMessage(WM_LBUTTONUP, 0, at(r.left + 4, r.top + 5));
  EXPECT_EQ(s.current_gripper(), 1);
  h.parent.log.clear();
  s.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  s.SendMessage(WM_KEYUP, VK_RIGHT, 0);
  s.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
  const std::vector<std::string> expected = {"-2002:1:40:5", "-2001:1:45:0", "-2003:1:45:0", "-2002:1:45:-5",
                                             "-2001:1:40:0"};
  EXPECT_EQ(h.parent.log, expected);
  EXPECT_EQ(s.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTARROWS));
  s.Detach();
}

TEST(SliderGui, RangesAndStoringWithoutRoom) {
  host h;
  CKeloSliderCtrl s;
  EXPECT_EQ(s.get_direction(0), 0);
  ASSERT_TRUE(s.create({10, 10, 22, 40}, h.parent.GetSafeHwnd(), 7));  // 12 pixels: no room
  s.set_gripper_count(1);
  EXPECT_EQ(s.hit_test({6, 20}), -2);
  // Stored even without room, so the answer is true to its word.
  EXPECT_TRUE(s.set_pos(0, 42));
  int pos = -1, lo = 0, hi = 0, step = 0;
  s.get_pos(0, pos);
  EXPECT_EQ(pos, 42);
  EXPECT_FALSE(s.set_range(0, 0, 50, 0));
  EXPECT_FALSE(s.set_range(0, 60, 50, 1));
  EXPECT_FALSE(s.set_range(3, 0, 50, 1));
  EXPECT_TRUE(s.set_range(0, -20, 30, -1));  // keeps the step; held in the track
  s.get_range(0, lo, hi, &step);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 30);
  EXPECT_EQ(step, 1);
  s.get_pos(0, pos);
  EXPECT_EQ(pos, 30);
  EXPECT_FALSE(s.set_all_range(5, 5));
  EXPECT_TRUE(s.set_all_range(10, 20));  // the gripper keeps its values
  s.get_range(0, lo, hi, nullptr);
  EXPECT_EQ(lo, 0);
  EXPECT_FALSE(s.set_direction(0, 3));
  s.Detach();
  // A gripper whose minimum equals its maximum cannot be hit.
  CKeloSliderCtrl t;
  ASSERT_TRUE(t.create({10, 50, 118, 80}, h.parent.GetSafeHwnd(), 8));
  t.set_gripper_count(1);
  t.set_range(0, 0, 0, 1);
  const RECT r = t.geometry().gripper_rect(0, 1);
  EXPECT_EQ(t.hit_test({r.left + 4, r.top + 4}), -1);
  t.set_range(0, 0, 100, 1);
  EXPECT_EQ(t.hit_test({r.left + 4, r.top + 4}), 0);
  t.Detach();
}

TEST(SliderGui, DragWithTheMouse) {
  host h;
  CKeloSliderCtrl s;
  ASSERT_TRUE(s.create({10, 10, 218, 40}, h.parent.GetSafeHwnd(), 7));
  s.set_gripper_count(1);
  kv_gui::pump(30);
  const RECT g = s.geometry().gripper_rect(0, 1);
  wxUIActionSimulator sim;
  const wxPoint from = s.GetWxWindow()->ClientToScreen(wxPoint(g.left + 4, g.top + 4));
  sim.MouseMove(from);
  kv_gui::pump(20);
  sim.MouseDown();
  kv_gui::pump(20);
  sim.MouseMove(from + wxPoint(99, 0));
  kv_gui::pump(20);
  sim.MouseUp();
  kv_gui::pump_until([&] { return !h.parent.log.empty() && h.parent.log.back().rfind("-2003", 0) == 0; }, 1000);
  int pos = -1;
  s.get_pos(0, pos);
  EXPECT_GT(pos, 40);
  EXPECT_LT(pos, 60);
  ASSERT_FALSE(h.parent.log.empty());
  EXPECT_EQ(h.parent.log.back(), "-2003:0:" + std::to_string(pos) + ":0");
  s.Detach();
}

TEST(SliderGui, Pictures) {
  host h;
  kwin::image_canvas c(120, 90);
  c.FillSolidRect(0, 0, 120, 90, RGB(255, 255, 255));
  const auto draw = [&](CKeloSliderCtrl& s, int y, bool focus, bool enabled) {
    c.SetViewportOrg(0, y);
    s.paint_into(c, focus, enabled);
    c.SetViewportOrg(0, 0);
  };
  CKeloSliderCtrl a, b, d;
  ASSERT_TRUE(a.create({0, 0, 120, 30}, h.parent.GetSafeHwnd(), 1));
  ASSERT_TRUE(b.create({0, 0, 120, 30}, h.parent.GetSafeHwnd(), 2));
  ASSERT_TRUE(d.create({0, 0, 120, 30}, h.parent.GetSafeHwnd(), 3));
  a.set_gripper_count(2);  // both directions
  a.set_pos(0, 20);
  a.set_direction(1, CKeloSliderCtrl::above);
  a.set_pos(1, 75);
  b.set_gripper_count(1);  // logarithmic, white ground, focused
  b.set_all_range(0, 1000);
  b.set_range(0, 0, 1000, 1);
  b.set_log_scale(true);
  b.set_pos(0, 10);
  b.set_back_color(RGB(255, 255, 255));
  d.set_gripper_count(1);  // disabled
  d.set_pos(0, 50);
  draw(a, 0, false, true);
  draw(b, 30, true, true);
  draw(d, 60, false, false);
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "slider_grippers", 0, 0.0));
  a.Detach();
  b.Detach();
  d.Detach();
}

}  // namespace slider_gui_test
