// The animation slider on a real window: clicks that jump and report
// SB_THUMBPOSITION or SB_BOTTOM, a drag of the thumb, a click with no
// maximum, the item hosting it, and the drawn track, limit part, position
// part and tinted thumb against a reference picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/animation_slider.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace animation_slider_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct recording_parent : CWnd {
  std::vector<std::pair<int, unsigned>> moves;  // reason, position
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      const auto* n = reinterpret_cast<const NMKELOANIMATIONSLIDER*>(l);
      if (n->hdr.code == CKeloAnimationSlider::notify_code) moves.emplace_back(n->reason, n->position);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

struct host : kv_gui::panel_host<recording_parent> {
  host() : panel_host("animation", wxPoint(30, 30), wxSize(400, 160)) {}
};

LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

}  // namespace

TEST(AnimationSliderGui, ClicksAndDrags) {
  host h;
  CKeloAnimationSlider s;
  ASSERT_TRUE(s.Create({10, 10, 238, 30}, h.parent.GetSafeHwnd(), 5));  // 228 wide: 200 usable
  // No maximum: a click gives 0 and reports the limit.
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(150, 10));
  s.SendMessage(WM_LBUTTONUP, 0, at(150, 10));
  ASSERT_EQ(h.parent.moves.size(), 1u);
  EXPECT_EQ(h.parent.moves[0], std::make_pair(CKeloAnimationSlider::SB_BOTTOM, 0u));
  s.SetMax(100);
  s.SetLimit(60);
  h.parent.moves.clear();
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(64, 10));  // position 25
  s.SendMessage(WM_LBUTTONUP, 0, at(64, 10));
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(200, 10));  // beyond the limit: the limit
  s.SendMessage(WM_LBUTTONUP, 0, at(200, 10));
  const std::vector<std::pair<int, unsigned>> clicks = {{CKeloAnimationSlider::SB_THUMBPOSITION, 25u},
                                                        {CKeloAnimationSlider::SB_BOTTOM, 60u}};
  EXPECT_EQ(h.parent.moves, clicks);
  // Drag the thumb (at x 134 for 60) back to 40; every move is reported.
  h.parent.moves.clear();
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(134, 8));
  EXPECT_TRUE(s.IsTracking());
  EXPECT_EQ(GetCapture(), s.GetSafeHwnd());
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(94, 8));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(94, 8));
  s.SendMessage(WM_LBUTTONUP, 0, at(94, 8));
  EXPECT_FALSE(s.IsTracking());
  EXPECT_NE(GetCapture(), s.GetSafeHwnd());
  const std::vector<std::pair<int, unsigned>> drags = {{CKeloAnimationSlider::SB_THUMBPOSITION, 40u},
                                                       {CKeloAnimationSlider::SB_THUMBPOSITION, 40u}};
  EXPECT_EQ(h.parent.moves, drags);
  EXPECT_EQ(s.GetPos(), 40u);
  // Disabled: clicks are ignored.
  s.EnableWindow(false);
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 10));
  EXPECT_EQ(s.GetPos(), 40u);
  s.Detach();
}

TEST(AnimationSliderGui, ItemHostsTheSlider) {
  host h;
  auto item = CreateCmdItem(u"CKeloAnimationSliderCmdItem");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->CreateItem({5, 5, 305, 29}, h.parent.GetSafeHwnd(), 9));
  auto* slider = dynamic_cast<CKeloAnimationSliderCmdItem*>(item.get());
  item->SetRect({20, 40, 320, 64});
  EXPECT_EQ(slider->Slider().GetWindowRect().right - slider->Slider().GetWindowRect().left, 300);
  item->Enable(false);
  EXPECT_FALSE(slider->Slider().IsWindowEnabled());
  slider->SetLimitRange(30, 50);
  slider->SetPos(45);
  EXPECT_EQ(slider->GetPos(), 30u);
  slider->Activate();
  EXPECT_TRUE(slider->Slider().IsWindowEnabled());
  EXPECT_EQ(slider->Slider().GetMax(), 0u);
  slider->Slider().Detach();
}

TEST(AnimationSliderGui, Picture) {
  const int w = 240, h = 20;
  image_canvas out(w, 3 * h);
  const auto draw = [&](CKeloAnimationSlider& s, int y, bool enabled) {
    CKeloDIBSection dib;
    ASSERT_TRUE(dib.create24({w, h}));
    {
      CDC dc;
      dc.SelectObject(&dib);
      dc.FillSolidRect(0, 0, w, h, s.m_backColor);
    }
    s.Render(dib, {w, h}, enabled);
    CDC dc;
    dc.SelectObject(&dib);
    out.BitBlt(0, y, w, h, &dc, 0, 0, SRCCOPY);
  };
  CKeloAnimationSlider a, b, c;
  a.m_backColor = b.m_backColor = c.m_backColor = RGB(236, 236, 236);
  a.SetMax(100);  // limit beyond the thumb
  a.SetLimit(70);
  a.SetPos(30);
  b.SetMax(0);  // only the track
  c.SetMax(100);  // disabled: only the track
  c.SetLimit(100);
  c.SetPos(50);
  draw(a, 0, true);
  draw(b, h, true);
  draw(c, 2 * h, false);
  EXPECT_TRUE(kv_test::matches_golden(out, KELO_GUI_TEST_DATA, "animation_slider", 0, 0.0));
}

}  // namespace animation_slider_gui_test
