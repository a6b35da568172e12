// The tooltip as a window: delayed showing and hiding on the test clock, the
// automatic hide when the mouse leaves the hover area (and the handler's
// veto), its place on the screen above the anchor, and its two looks (free
// text, a table with grid lines and a bold heading) against a kept picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "platform/ui/canvas.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tooltip_ctrl.h"

namespace tooltip_gui_test {

using namespace Kelo;
using namespace kwin;
using tt = CKeloToolTipCtrl;

namespace {

// A shown top-level frame whose panel owns the tooltip, so anchor and hover rectangles are in the
// panel's client coordinates. The tests declare it before the tooltip, so it is destroyed after
// it.
struct owner_frame {
  wxFrame* frame;
  wxPanel* panel;
  owner_frame() {
    frame = new wxFrame(nullptr, wxID_ANY, "tooltip owner", wxPoint(40, 40), wxSize(400, 300));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(30);
  }
  ~owner_frame() {
    // Destroy on a wxFrame only queues the deletion; the pump gives the event loop time to carry
    // it out before the next test.
    frame->Destroy();
    kv_gui::pump(10);
  }
  HWND hwnd() const { return handle_of(panel); }
};

// Counts the hides that were reported and answers the automatic hide with allow; setting allow to
// false is the veto.
struct counting_handler : tt::IToolTipEventHandler {
  int hidden = 0;
  bool allow = true;
  void on_hidden(tt&) override { ++hidden; }
  bool allow_auto_hide(tt&) override { return allow; }
};

// The anchor spans x 100 to 140 and y 50 to 70, so its centre is at x 120. The hover rectangle is
// left at its default.
tt::tooltip_info text_info(const char16_t* text) {
  tt::tooltip_info info;
  info.text = text;
  info.anchor_rect = {100, 50, 140, 70};
  return info;
}

// Asks the window itself, while is_visible() gives the tooltip's own state. The two differ during
// the show delay.
bool shown(const tt& t) { return IsWindowVisible(t.GetSafeHwnd()); }

}  // namespace

TEST(ToolTipGui, DelayedShowAndHides) {
  owner_frame owner;
  kv_gui::clock_scope clock;
  tt tip;
  counting_handler handler;
  ASSERT_TRUE(tip.create(owner.hwnd()));
  EXPECT_TRUE(IsPopupWindow(tip.GetSafeHwnd()));
  // Keeps the real cursor, wherever it happens to be, from hiding the tooltip while the delays are
  // measured.
  tip.set_auto_hide(false);
  tip.set_event_handler(&handler);
  tip.set_delay_show_interval(500);

  tip.set_tooltip_info(text_info(u"Gauge 12"));
  EXPECT_TRUE(tip.is_visible());
  EXPECT_FALSE(shown(tip)) << "placed at once, shown after the delay";
  clock.advance(300);
  tip.set_tooltip_info(text_info(u"Gauge 12"));  // the same contents restart nothing
  EXPECT_FALSE(shown(tip));
  // 300 + 200 reaches the 500 of the first call. Had the repeated contents restarted the delay,
  // the window would be due only at 800.
  clock.advance(200);
  EXPECT_TRUE(shown(tip));

  // Two delayed hides within the time hide once, after the first one's time.
  tip.hide(true, 300);
  clock.advance(200);
  tip.hide(true, 300);
  EXPECT_TRUE(tip.is_hide_pending());
  // The first hide is due at 300 and the second, asked for at 200, would be due at 500. This step
  // reaches 300, so the first one counts.
  clock.advance(100);
  EXPECT_FALSE(tip.is_visible());
  EXPECT_FALSE(shown(tip));
  EXPECT_EQ(handler.hidden, 1);
  // Goes well past 500, where a second hide would have reported itself again.
  clock.advance(1000);
  EXPECT_EQ(handler.hidden, 1);

  // A hide before the delay ends: never shown.
  tip.set_tooltip_info(text_info(u"Gauge 13"));
  clock.advance(100);
  // Only 100 of the 500 have passed, so the window was never on the screen, yet the handler is
  // told, because the tooltip already counted as visible.
  tip.hide();
  EXPECT_EQ(handler.hidden, 2);
  clock.advance(1000);
  EXPECT_FALSE(shown(tip));
  tip.hide();
  EXPECT_EQ(handler.hidden, 2) << "hiding a hidden tooltip does nothing";
  // The handler was declared after the tooltip and is destroyed first, so the tooltip must not
  // keep its pointer.
  tip.set_event_handler(nullptr);
}

TEST(ToolTipGui, PlacedAboveTheAnchorOnTheScreen) {
  owner_frame owner;
  tt tip;
  ASSERT_TRUE(tip.create(owner.hwnd()));
  tip.set_auto_hide(false);
  tip.set_tooltip_info(text_info(u"Depth 1.25 m"));
  kv_gui::pump(30);
  EXPECT_TRUE(shown(tip));
  const tt::layout& l = tip.current_layout();
  EXPECT_GT(l.width, 20);
  const RECT r = tip.GetWindowRect();
  const POINT anchor_top = ClientToScreen(owner.hwnd(), {0, 50});
  EXPECT_EQ(r.bottom, anchor_top.y) << "the bottom edge on the anchor's top";
  // The window is 4 wider than its layout, 2 on each side, and is centred on x 120. With a layout
  // width of 60 the left edge is (240 - 60) / 2 - 2 = 88 and the right edge 88 + 64 = 152, which
  // lie equally far from 120.
  EXPECT_EQ(r.left, ClientToScreen(owner.hwnd(), {(240 - l.width) / 2 - 2, 0}).x);
  EXPECT_EQ(r.width(), l.width + 4);
  EXPECT_EQ(r.height(), l.height + 4);
  // At a corner of the order position.
  tip.set_order_position({200, 150}, tt::tt_bottom_right);
  tip.set_tooltip_info(text_info(u"Other"), true);
  kv_gui::pump(30);
  const POINT corner = ClientToScreen(owner.hwnd(), {200, 150});
  // With tt_bottom_right the tooltip lies to the lower right of the point, so the window's top
  // left corner is the point itself.
  EXPECT_EQ(tip.GetWindowRect().left, corner.x);
  EXPECT_EQ(tip.GetWindowRect().top, corner.y);
}

TEST(ToolTipGui, AutoHideWhenTheMouseLeavesTheHoverArea) {
  owner_frame owner;
  kv_gui::clock_scope clock;
  tt tip;
  counting_handler handler;
  ASSERT_TRUE(tip.create(owner.hwnd()));
  tip.set_event_handler(&handler);
  wxUIActionSimulator sim;
  const POINT inside = ClientToScreen(owner.hwnd(), {20, 20});
  sim.MouseMove(inside.x, inside.y);
  // The simulated move arrives through the event loop. Advancing the clock earlier would let the
  // hide check read the old cursor position.
  kv_gui::pump_until([&] { return GetCursorPos() == inside; });

  tt::tooltip_info info = text_info(u"Hover me");
  info.hover_rect = {0, 0, 60, 60};
  tip.set_tooltip_info(info);
  clock.advance(1000);
  EXPECT_TRUE(tip.is_visible()) << "the mouse is inside the hover rectangle";
  const POINT outside = ClientToScreen(owner.hwnd(), {150, 150});
  sim.MouseMove(outside.x, outside.y);
  kv_gui::pump_until([&] { return GetCursorPos() == outside; });
  handler.allow = false;
  // A veto holds for the moment only: the check is repeated, so the tooltip goes away once allow
  // is true again, with the mouse still in the same place.
  clock.advance(1000);
  EXPECT_TRUE(tip.is_visible()) << "the handler keeps it";
  handler.allow = true;
  clock.advance(1000);
  EXPECT_FALSE(tip.is_visible());
  EXPECT_EQ(handler.hidden, 1);

  // The default hover rectangle is the owner's whole client area.
  tip.set_tooltip_info(text_info(u"Anywhere"));
  // The mouse still stands at 150, 150, which was outside the 60 x 60 rectangle but is inside the
  // owner's client area.
  clock.advance(1000);
  EXPECT_TRUE(tip.is_visible());
  tip.set_event_handler(nullptr);
}

TEST(ToolTipGui, MouseGoesThroughToTheWindowBelow) {
  owner_frame owner;
  tt tip;
  ASSERT_TRUE(tip.create(owner.hwnd()));
  tip.set_auto_hide(false);
  tip.set_tooltip_info(text_info(u"Through"));
  kv_gui::pump(50);
  // HTTRANSPARENT makes the system look for the window below; the real click that follows checks
  // that this works for actual input too.
  EXPECT_EQ(tip.SendMessage(WM_NCHITTEST), HTTRANSPARENT);
  int clicks = 0;
  owner.panel->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
    ++clicks;
    // Skip lets the panel's normal handling of the click go on after the count.
    e.Skip();
  });
  const RECT r = tip.GetWindowRect();
  wxUIActionSimulator sim;
  sim.MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  kv_gui::pump(30);
  sim.MouseClick();
  kv_gui::pump_until([&] { return clicks > 0; }, 1000);
  EXPECT_EQ(clicks, 1) << "the click reached the owner below the tooltip";
}

TEST(ToolTipPictures, FreeTextAndTable) {
  const LOGFONTW font = uiConfig().UIFont().LogFont();
  image_canvas c(300, 110);
  c.FillSolidRect(RECT{0, 0, 300, 110}, RGB(255, 255, 255));
  c.SelectFont(font);
  TEXTMETRICW tm;
  c.GetTextMetrics(&tm);
  // Measures one line in the normal or bold font and puts the former font back, so measuring
  // leaves the canvas as paint expects it.
  const auto width = [&c, &font](const std::u16string& line, bool bold) {
    LOGFONTW f = font;
    if (bold) f.lfWeight = 700;
    const LOGFONTW old = c.SelectFont(f);
    const int w = c.GetTextExtent(line).cx;
    c.SelectFont(old);
    return w;
  };
  // DT_CALCRECT draws nothing; it returns the height the text needs when wrapped to the given
  // width.
  const auto height = [&c](const std::u16string& text, int w) {
    RECT r{0, 0, w, 0};
    return c.DrawText(text, &r, DT_CALCRECT);
  };

  tt::tooltip_info text;
  text.text = u"Water level gauge\nOkawa bridge";
  const tt::layout lt = tt::compute_layout(text, false, tm.tmHeight, width, height);
  // The viewport origin shifts the drawing, so both tooltips can be painted from 0, 0 and still
  // stand side by side in one picture.
  c.SetViewportOrg(5, 5);
  tt::paint(c, RECT{0, 0, lt.width + 4, lt.height + 4}, text, lt, false, false, font);

  tt::tooltip_info table;
  table.append_field(u"Cell 1024", u"", u"");
  table.append_field(u"Depth", u"1.250", u"m");
  table.append_field(u"Velocity", u"0.300", u"m/s");
  table.append_field(u"State", u"flooded", u"");
  const tt::layout lf = tt::compute_layout(table, true, tm.tmHeight, width, height);
  c.SetViewportOrg(140, 5);
  tt::paint(c, RECT{0, 0, lf.width + 4, lf.height + 4}, table, lf, true, true, font);
  // Back to 0, 0 so that the comparison reads the whole canvas and not a shifted part.
  c.SetViewportOrg(0, 0);
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "tooltip"));
}

}  // namespace tooltip_gui_test
