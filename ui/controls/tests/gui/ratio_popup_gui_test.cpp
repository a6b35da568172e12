// The ratio control, its popup slider and the popupable edit on real
// windows: clamped values, typing into the inline editor with Enter and
// Escape, the popup opened from the drop button, moved, cancelled and ended
// by a press outside it, a parent that rewrites the value, and the
// popupable edit's popup request and editing notifications; the looks of
// both in their states against a kept picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/popupable_edit.h"
#include "ui/controls/ratio_ctrl.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace ratio_popup_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct recording_parent : CWnd {
  std::vector<NMKELORATIO> ratios;
  std::vector<UINT> codes;
  std::vector<bool> cancelled;
  LRESULT popup_answer = 0;
  float rewrite = -1;  // >= 0: the parent rewrites the ratio to this
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(l);
      codes.push_back(h->code);
      if (h->code == CKeloRatioCtrl::notify_code) {
        auto* r = reinterpret_cast<NMKELORATIO*>(l);
        ratios.push_back(*r);
        if (rewrite >= 0) {
          r->value = rewrite;
          return 1;
        }
        return 0;
      }
      if (h->code == CKeloPopupableEditCtrl::notify_edit_end)
        cancelled.push_back(reinterpret_cast<NMKELOPOPUPEDIT*>(l)->cancelled);
      if (h->code == CKeloPopupableEditCtrl::notify_popup) return popup_answer;
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

struct host : kv_gui::panel_host<recording_parent> {
  host() : panel_host("ratio", wxPoint(40, 40), wxSize(360, 160)) {}
};

LPARAM at(const POINT& p) { return MAKELPARAM(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)); }
POINT centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Paints once so that the hit rectangles exist.
void make_ratio(CKeloRatioCtrl& ratio, host& h) {
  ratio.SetLabel(u"Opacity");
  ASSERT_TRUE(ratio.Create(RECT{10, 10, 10 + CKeloRatioCtrl::CalcWidth(u"Opacity"), 32}, h.parent.GetSafeHwnd(), 77));
  UpdateWindow(ratio.GetSafeHwnd());
  kv_gui::pump(30);
  ASSERT_GT(ratio.value_rect().width(), 0);
}

}  // namespace

TEST(RatioCtrlGui, ValuesClampWithoutNotifying) {
  host h;
  CKeloRatioCtrl ratio;
  make_ratio(ratio, h);
  ratio.SetValue(1.5f);
  EXPECT_EQ(ratio.GetValue(), 1.0f);
  ratio.SetValue(-0.2f);
  EXPECT_EQ(ratio.GetValue(), 0.0f);
  ratio.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ratio.GetValue(), 0.0f);
  EXPECT_TRUE(h.parent.ratios.empty());
  EXPECT_GT(CKeloRatioCtrl::CalcWidth(u"Opacity"), CKeloRatioCtrl::CalcWidth(u"") + 10);
}

TEST(RatioCtrlGui, InlineEditorEnterAndEscape) {
  host h;
  CKeloRatioCtrl ratio;
  make_ratio(ratio, h);
  ratio.SetValue(0.3f);
  ratio.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(centre(ratio.value_rect())));
  ASSERT_TRUE(ratio.is_editing());
  EXPECT_EQ(ratio.editor().GetWindowText(), u"30%");
  ratio.editor().SetWindowText(u"250%");
  ratio.editor().SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_FALSE(ratio.is_editing());
  EXPECT_EQ(ratio.GetValue(), 1.0f) << "250% is held at 100%";
  ASSERT_EQ(h.parent.ratios.size(), 1u);
  EXPECT_FALSE(h.parent.ratios[0].tracking);
  EXPECT_FALSE(h.parent.ratios[0].closing);

  ratio.StartEdit();
  ratio.editor().SetWindowText(u"10%");
  ratio.editor().SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(ratio.is_editing());
  EXPECT_EQ(ratio.GetValue(), 1.0f) << "Escape keeps the value";
  EXPECT_EQ(h.parent.ratios.size(), 1u) << "and tells nobody";

  ratio.StartEdit();
  ratio.editor().SetWindowText(u"");
  ratio.editor().SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(ratio.GetValue(), 0.0f) << "an emptied editor gives 0";
  kv_gui::pump(30);  // the posted focus loss of a gone editor changes nothing
  EXPECT_EQ(h.parent.ratios.size(), 2u);
}

TEST(RatioCtrlGui, PopupSliderMovesCancelsAndCloses) {
  host h;
  CKeloRatioCtrl ratio;
  make_ratio(ratio, h);
  ratio.SetValue(0.2f);
  ratio.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(centre(ratio.button_rect())));
  ASSERT_TRUE(ratio.is_popped_up());
  kv_gui::pump(50);
  EXPECT_EQ(ratio.popup().GetPos(), 20);
  const RECT box = ratio.GetWindowRect();
  const RECT popup = ratio.popup().GetWindowRect();
  EXPECT_EQ(popup.top, box.top + ratio.value_rect().bottom) << "below the box";
  EXPECT_EQ(popup.width(), 206);

  // A move of the slider is offered while tracking.
  NMKELOSLIDER moved;
  moved.position = 40;
  ratio.SendMessage(CKeloRatioCtrl::popup_message, CKeloPopupSlider::notify_moved, reinterpret_cast<LPARAM>(&moved));
  EXPECT_FLOAT_EQ(ratio.GetValue(), 0.4f);
  ASSERT_EQ(h.parent.ratios.size(), 1u);
  EXPECT_TRUE(h.parent.ratios[0].tracking);

  // Escape on the keyboard restores the value of the opening and tells it.
  // The popup never has the focus: the key goes to the window the user
  // worked in, and the popup hears it first.
  wxUIActionSimulator sim;
  h.frame->Raise();
  h.panel->SetFocus();
  sim.MouseMove(box.left + 300, box.top + 100);
  kv_gui::pump(20);
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(kv_gui::pump_until([&] { return !ratio.is_popped_up(); }, 2000)) << "Escape left the popup open";
  EXPECT_FLOAT_EQ(ratio.GetValue(), 0.2f);
  ASSERT_EQ(h.parent.ratios.size(), 2u);
  EXPECT_FALSE(h.parent.ratios[1].tracking);
  EXPECT_FALSE(h.parent.ratios[1].closing);
  kv_gui::pump(30);

  // A real press outside applies the slider's position with the closing flag.
  ratio.OpenPopup();
  ASSERT_TRUE(ratio.is_popped_up());
  ratio.popup().SetPos(70);
  kv_gui::pump(80);
  sim.MouseMove(box.left + 300, box.top + 100);
  kv_gui::pump(20);
  sim.MouseClick();
  EXPECT_TRUE(kv_gui::pump_until([&] { return !ratio.is_popped_up(); }, 2000));
  EXPECT_FLOAT_EQ(ratio.GetValue(), 0.7f);
  ASSERT_EQ(h.parent.ratios.size(), 3u);
  EXPECT_TRUE(h.parent.ratios[2].closing);
}

TEST(RatioCtrlGui, ParentRewritesTheValue) {
  host h;
  CKeloRatioCtrl ratio;
  make_ratio(ratio, h);
  h.parent.rewrite = 0.25f;
  ratio.StartEdit();
  ratio.editor().SetWindowText(u"80");
  ratio.editor().SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_FLOAT_EQ(ratio.GetValue(), 0.25f);
  h.parent.rewrite = 3.0f;
  ratio.OpenPopup();
  ratio.popup().PreTranslateMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(ratio.GetValue(), 1.0f) << "a rewritten value is held within 0..1 too";
}

TEST(PopupableEditGui, PopupRequestAndEditing) {
  host h;
  CKeloPopupableEditCtrl edit;
  ASSERT_TRUE(edit.create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 170, 72}, h.parent.GetSafeHwnd(), 78));
  edit.SetText(u"Gauge 12");
  UpdateWindow(edit.GetSafeHwnd());
  kv_gui::pump(30);
  ASSERT_GT(edit.button_rect().width(), 0);

  // A parent that answers 0 leaves the control idle.
  edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(centre(edit.button_rect())));
  EXPECT_FALSE(edit.is_popped_up());
  h.parent.popup_answer = 1;
  edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(centre(edit.button_rect())));
  EXPECT_TRUE(edit.is_popped_up());
  edit.EndPopup();
  EXPECT_FALSE(edit.is_popped_up());
  EXPECT_EQ(std::count(h.parent.codes.begin(), h.parent.codes.end(), CKeloPopupableEditCtrl::notify_popup), 2);

  // Escape: the text stays, the end is told as cancelled.
  ASSERT_TRUE(edit.StartEdit());
  EXPECT_EQ(edit.editor().GetWindowText(), u"Gauge 12");
  edit.editor().SetWindowText(u"Gauge 13");
  edit.editor().SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(edit.is_editing());
  EXPECT_EQ(edit.GetText(), u"Gauge 12");
  ASSERT_EQ(h.parent.cancelled.size(), 1u);
  EXPECT_TRUE(h.parent.cancelled[0]);

  // Enter takes the typed text.
  ASSERT_TRUE(edit.StartEdit());
  edit.editor().SetWindowText(u"Gauge 14");
  edit.editor().SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(edit.GetText(), u"Gauge 14");
  ASSERT_EQ(h.parent.cancelled.size(), 2u);
  EXPECT_FALSE(h.parent.cancelled[1]);
  kv_gui::pump(30);
  EXPECT_EQ(h.parent.cancelled.size(), 2u) << "the gone editor's focus loss ends nothing twice";

  // Right-aligned text gives a right-aligned editor.
  edit.SetEditStyle(0x2);
  ASSERT_TRUE(edit.StartEdit());
  EXPECT_TRUE(edit.editor().GetStyle() & 0x2);
  edit.EndEdit(true);
}

// Rows of states, each control drawn on its own: normal, hovered over the
// value, hovered over the button, dropped (popped up), disabled.
TEST(RatioAndPopupableGui, StatesLook) {
  host h;
  const int width = CKeloRatioCtrl::CalcWidth(u"Opacity");
  image_canvas c(2 * width + 40, 5 * 28 + 10);
  c.FillSolidRect(RECT{0, 0, c.width(), c.height()}, RGB(255, 255, 255));
  const RECT where{10, 10, 10 + width, 32};
  for (int state = 0; state < 5; ++state) {
    CKeloRatioCtrl ratio;
    ratio.SetLabel(u"Opacity");
    ASSERT_TRUE(ratio.Create(where, h.parent.GetSafeHwnd(), 80 + state));
    ratio.SetValue(0.4f);
    image_canvas probe(width, 22);
    ratio.paint_into(probe, SIZE{width, 22});  // the hit rectangles
    if (state == 1) ratio.SendMessage(WM_MOUSEMOVE, 0, at(centre(ratio.value_rect())));
    if (state == 2) ratio.SendMessage(WM_MOUSEMOVE, 0, at(centre(ratio.button_rect())));
    if (state == 3) ratio.OpenPopup();
    if (state == 4) ratio.EnableWindow(false);
    c.SetViewportOrg(5, 5 + 28 * state);
    ratio.paint_into(c, SIZE{width, 22});
    kv_gui::pump(20);
  }
  h.parent.popup_answer = 1;
  for (int state = 0; state < 5; ++state) {
    CKeloPopupableEditCtrl edit;
    ASSERT_TRUE(edit.create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 10 + width, 72}, h.parent.GetSafeHwnd(), 90 + state));
    edit.SetText(u"Gauge 12 (upstream)");
    CKeloMemDC mem;
    ASSERT_TRUE(mem.create(edit.GetSafeHwnd(), SIZE{width, 22}));
    edit.draw_control(mem);  // the hit rectangles
    if (state == 1) edit.SendMessage(WM_MOUSEMOVE, 0, at(centre(edit.value_rect())));
    if (state == 2) edit.SendMessage(WM_MOUSEMOVE, 0, at(centre(edit.button_rect())));
    if (state == 3) edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(centre(edit.button_rect())));
    if (state == 4) edit.EnableWindow(false);
    edit.draw_control(mem);
    c.SetViewportOrg(0, 0);
    c.BitBlt(width + 30, 5 + 28 * state, width, 22, &mem, 0, 0, SRCCOPY);
    edit.EndPopup();
  }
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "ratio_and_popupable_states"));
}

}  // namespace ratio_popup_gui_test
