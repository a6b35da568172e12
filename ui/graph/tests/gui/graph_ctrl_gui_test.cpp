// The graph window on a real display: a click on a series selects it, a
// click beside it or with CTRL reaches OnClick, a zoom drag started outside
// the plot is clamped into it, and the painted window against a reviewed
// reference picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tooltip_ctrl.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/graph/graph_ctrl.h"
#include <wx/scrolbar.h>

namespace graph_ctrl_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Its overrides only note the call, so a test can compare how often and with what the control
// reported. OnClick drops its flags argument, so a plain click and a CTRL click look alike in
// clicks; the test tells them apart by the order in which it sends them.
struct recording_ctrl : CKeloGraphCtrl {
  std::vector<POINT> clicks;
  std::vector<RECT> zooms;
  int selection_changes = 0;
  void OnClick(UINT, POINT p) override { clicks.push_back(p); }
  void OnZoom(const RECT& r) override { zooms.push_back(r); }
  void OnSelectedChanged(gobject_graph&) override { ++selection_changes; }
};

struct host : kv_gui::panel_host<> {
  host() : panel_host("graph", wxPoint(20, 20), wxSize(460, 320)) {}
};

// Packs window coordinates as a mouse message carries them, x in the low 16 bits and y in the high
// 16. The mask keeps a negative coordinate within its own half: -1 becomes 0xFFFF and leaves the
// other one untouched.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x & 0xFFFF), static_cast<unsigned>(y & 0xFFFF)); }

}  // namespace

// One control goes through selection, clicks, zoom and picture in turn, and each part starts from
// the state the one before left. The first click selects the series, which lets the later click
// beside it show a deselection, and the picture needs normal mode back.
TEST(GraphCtrlGui, ClicksZoomAndPicture) {
  host h;
  recording_ctrl g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_range(10, 2);
  x.set_title(u"Distance");
  y.set_range(100, 20);
  y.set_title(u"Elevation");
  gobject_graph s = g.create_graph(x, y);
  s.set_graph_style(gobject_graph::graph_style(1));
  // Eleven points on a straight line from (0, 10) to (10, 90), all within the two axis ranges. At
  // x 5 the value is 10 + 8 * 5 = 50, the point the clicks below aim at.
  for (int i = 0; i <= 10; ++i) s.push_back({double(i), 10.0 + 8 * i});
  ASSERT_TRUE(g.Create({0, 0, 400, 260}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  g.Refresh();
  // The pending paint has to run before the plot rectangle and the draw context are read, as the
  // pixel positions below are taken from them.
  kv_gui::pump(50);
  const RECT plot = g.container().plot_rect();
  // More than 100 pixels for 10 units makes a pixel worth less than 0.1 units, which is the
  // tolerance the x comparison below relies on.
  ASSERT_GT(plot.right - plot.left, 100);

  // The series point at x 5 (y 50), from the painted geometry.
  const graph_draw_context c = g.container().query_context();
  // g2p turns an axis value into a whole pixel and get_point goes the other way, so the round trip
  // can't be exact. Vertically a pixel is worth at least 100 / 260 units, about 0.4, hence the
  // wider tolerance of 1 for y.
  const POINT on{x.impl()->g2p(c, 5), y.impl()->g2p(c, 50)};
  const point_2<double> back = g.get_point(on, x, y);
  EXPECT_NEAR(back.x, 5, 0.1);
  EXPECT_NEAR(back.y, 50, 1);
  // SendMessage returns after the control has handled the message, so the results can be checked
  // without pumping events. A click that selects is used up by the selection and doesn't reach
  // OnClick.
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(on.x, on.y));
  g.SendMessage(WM_LBUTTONUP, 0, at(on.x, on.y));
  EXPECT_TRUE(s.is_selected());
  EXPECT_TRUE(g.clicks.empty());
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(on.x, on.y));  // CTRL never selects
  EXPECT_EQ(g.clicks.size(), 1u);
  // Same x as before but 3 pixels below the top of the plot, where y is close to 100 while the
  // series is at 50. The press both clears the selection and reaches OnClick, already on button
  // down.
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(on.x, plot.top + 3));  // beside the series
  EXPECT_FALSE(s.is_selected());
  EXPECT_EQ(g.clicks.size(), 2u);

  // Zoom mode: a drag from outside the plot starts at its nearest edge.
  g.set_cursor_mode(graph_ctrl_logic::mode_zoom);
  // The press is 30 pixels right of and below the plot, so its start is pulled to the corner
  // (right, bottom). The drag then runs up and left, yet the reported rectangle has its smaller
  // coordinates first.
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(plot.right + 30, plot.bottom + 30));
  // The mouse is captured from the press to the release, so that moves outside the window still
  // reach the control. The check after the release makes sure the capture is given back.
  EXPECT_EQ(GetCapture(), g.GetSafeHwnd());
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(plot.left + 40, plot.top + 20));
  kv_gui::pump(30);
  g.SendMessage(WM_LBUTTONUP, 0, at(plot.left + 40, plot.top + 20));
  ASSERT_EQ(g.zooms.size(), 1u);
  EXPECT_EQ(g.zooms[0], (RECT{plot.left + 40, plot.top + 20, plot.right, plot.bottom}));
  EXPECT_NE(GetCapture(), g.GetSafeHwnd());

  // The window as shown, with the series selected again.
  g.set_cursor_mode(graph_ctrl_logic::mode_normal);
  // The click beside the series cleared the selection, so it is set again here, and the repaint
  // below must run before the screen is grabbed.
  s.set_selected(true);
  g.Refresh();
  kv_gui::pump(50);
  image_canvas shot(400, 260);
  // The grab reads the display and not the window, so the client origin has to be converted to
  // screen coordinates. The canvas has the size given to Create, 400 by 260.
  const POINT origin = ClientToScreen(g.GetSafeHwnd(), {0, 0});
  ASSERT_TRUE(kv_test::grab_screen(origin.x, origin.y, shot, "/tmp/graph_ctrl_gui_shot.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, std::string(KELO_GUI_TEST_DATA) + "/../../../../graph/tests/gui/golden",
                                      "graph_ctrl", 8, 0.01));
  g.Detach();
}

// Draws the graph into an off-screen page with its own size, resolution and margins, then checks
// that the axis and the container have the values of the screen again. The control keeps its
// window throughout.
TEST(GraphCtrlGui, PrintsAtAResolutionAndRestoresTheScreenGraph) {
  host h;
  CKeloGraphCtrl g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_title(u"Distance");
  y.set_title(u"Elevation");
  x.set_range(10, 2);
  x.set_scale(100, 4.0);  // fixed scale on screen: 4 units in 100 pixels
  x.set_range_mode(gobject_axis::range_fixed_scale);
  // At 4 units in 100 pixels the 300 pixel wide window covers at most 12 units, so the screen
  // shows a section that starts at 3 and not the whole range from 0 to 10.
  x.set_origin(3);
  y.set_range(100, 20);
  gobject_graph s = g.create_graph(x, y);
  for (int i = 0; i <= 10; ++i) s.push_back({double(i), 10.0 + 8 * i});
  g.container().set_margin(3, 3, 3, 3);
  ASSERT_TRUE(g.Create({0, 0, 300, 200}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  kv_gui::pump(30);
  // Taken from the live axis before printing, so the comparison afterwards is with what the screen
  // really used. It is an exact one: the old value must be back, not one computed anew from the
  // page.
  const double screen_scale = x.get_scale();

  image_canvas page(640, 420);
  page.FillSolidRect(RECT{0, 0, 640, 420}, RGB(255, 255, 255));
  // The page margins of 5 differ from the container's 3, so a margin left over from printing would
  // show in the check below.
  const rect_2<double> margins{{5, 5}, {5, 5}};
  ASSERT_TRUE(g.DrawDC(page, 192, {640, 420}, u"Profile", 120, true, &margins));
  EXPECT_EQ(x.get_range_mode(), gobject_axis::range_fixed_scale);
  EXPECT_EQ(x.get_scale(), screen_scale);
  EXPECT_EQ(x.get_origin(), 3);
  EXPECT_EQ(g.container().margin().min.x, 3);
  EXPECT_TRUE(kv_test::matches_golden(page, std::string(KELO_GUI_TEST_DATA) + "/../../../../graph/tests/gui/golden",
                                      "graph_ctrl_print", 8, 0.01));
  g.Detach();
}

// Each step starts from the origin the one before left, so the calls can't be reordered without
// new expected values.
TEST(GraphCtrlGui, ScrollsAlongTheScrollAxis) {
  host h;
  struct scrolling_ctrl : CKeloGraphCtrl {
    std::vector<double> origins;
    // The hook reads the origin from the axis it is given, so the list holds the new positions
    // only if the axis is moved before the call.
    void OnChangeScrollPos(gobject_axis& a) override { origins.push_back(a.get_origin()); }
  } g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_range(10, 1);
  x.set_scroll_range(0, 100);
  // The series stays empty: the scroll limits come from set_scroll_range and don't need any data.
  g.create_graph(x, y);
  ASSERT_TRUE(g.Create({0, 0, 300, 200}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  ASSERT_TRUE(g.set_hscroll_axis(x));
  // The 100 positions from 0 to 99 with a page of 10 follow the Windows scroll bar convention, in
  // which the last position is max - page + 1, here 99 - 10 + 1 = 90.
  EXPECT_EQ(g.scroll_info().max, 99);
  EXPECT_EQ(g.scroll_info().page, 10);
  // A page step moves by half the visible range, 10 / 2 = 5, so that half of the old view stays in
  // sight. A line step moves by one unit, from 5 back to 4.
  g.hscroll(graph_hscroll::page_right);
  EXPECT_EQ(x.get_origin(), 5);
  g.hscroll(graph_hscroll::line_left);
  EXPECT_EQ(x.get_origin(), 4);
  // 25.5 lies in the unit from 25 to 26, so the origin becomes 26 - 10 = 16. In the same way 20
  // below gives 21 - 10 = 11.
  g.ensure_visible_x(25.5);  // its unit becomes the last of the page
  EXPECT_EQ(x.get_origin(), 16);
  g.ensure_visible_x(20);  // in view right of the left edge: it becomes the last unit too
  EXPECT_EQ(x.get_origin(), 11);
  g.ensure_visible_x(11.5);  // the first unit: no move
  EXPECT_EQ(x.get_origin(), 11);
  g.hscroll(graph_hscroll::thumb_track, 500);  // held within the bar
  EXPECT_EQ(x.get_origin(), 90);
  // Five entries for six moves asked for: ensure_visible_x(11.5) left the origin alone and so
  // reported nothing.
  const std::vector<double> expected{5, 4, 16, 11, 90};
  EXPECT_EQ(g.origins, expected);
  // Without a scroll axis hscroll has nothing to move, so the origin stays at 90 and the scroll
  // information goes back to an empty range.
  g.clear_hscroll_axis();
  g.hscroll(graph_hscroll::page_left);
  EXPECT_EQ(x.get_origin(), 90);
  EXPECT_EQ(g.scroll_info().max, 0);
  g.Detach();
}

namespace {

// Answers the range popup as a user would: a chosen command and two texts.
struct scripted_prompt : graph_range_prompt {
  choice answer = none;
  CKeloString low, high;
  bool ok = true;
  int chosen = 0, asked = 0;
  bool last_can_reset = false;
  CKeloString caption, shown_low, shown_high;
  // Counts every popup, even one answered with none, which lets a test prove that no popup was
  // opened at all. can_reset is kept because it decides whether the reset command is offered.
  choice choose(CKeloGraphCtrl&, POINT, bool can_reset) override {
    ++chosen;
    last_can_reset = can_reset;
    return answer;
  }
  // Notes the caption and the starting values first, then hands back the scripted texts. The texts
  // are filled in even when ok is false, so the caller has to go by the result and not by the
  // strings.
  bool ask(CKeloGraphCtrl&, CAxisRangeInfo& info, CKeloString& l, CKeloString& h) override {
    ++asked;
    caption = info.Caption();
    shown_low = info.InitialValue(0);
    shown_high = info.InitialValue(1);
    l = low;
    h = high;
    return ok;
  }
};

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), s.GetLength()); }

// Installs the prompt for one scope. prompt must stay declared before the saved pointer, whose
// initializer takes its address. The destructor puts the old prompt back even when an ASSERT
// leaves the test early; otherwise a pointer to a dead object would stay installed.
struct prompt_scope {
  scripted_prompt prompt;
  graph_range_prompt* before = set_graph_range_prompt(&prompt);
  ~prompt_scope() { set_graph_range_prompt(before); }
};

}  // namespace

TEST(GraphCtrlGui, AxisRangePopupSetsAndResetsTheRange) {
  kv_gui::load_library_texts();
  host h;
  CKeloGraphCtrl g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_title(u"Distance");
  x.set_range(10, 2);
  // The defaults equal the current range and origin, so at first there is nothing to reset, which
  // the first popup below checks.
  x.set_default_range(10, 2);
  x.set_default_origin(0);
  x.enable_edit_range(true);
  y.set_title(u"Discharge");
  // On a log axis range and origin are powers of ten: origin 0 and range 3 span 10^0 to 10^3. The
  // prompt however shows and takes the plain values.
  y.set_log_scale(true);
  y.set_range(3, 1);  // 1 to 1000
  y.set_default_range(3, 1);
  y.set_default_origin(0);
  y.enable_edit_range(true);
  g.create_graph(x, y);
  ASSERT_TRUE(g.Create({0, 0, 400, 260}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  g.Refresh();
  kv_gui::pump(30);
  const RECT plot = g.container().plot_rect();
  const POINT below{(plot.left + plot.right) / 2, plot.bottom + 8};  // on the x axis's labels
  const POINT left{plot.left - 10, (plot.top + plot.bottom) / 2};    // on the y axis's labels
  prompt_scope s;

  // Set on the linear axis: 2.5 to 7.5 rounds to a scale of 8 steps.
  s.prompt.answer = graph_range_prompt::set_range;
  s.prompt.low = u"2.5";
  s.prompt.high = u"7.5";
  g.SendMessage(WM_RBUTTONUP, 0, at(below.x, below.y));
  ASSERT_EQ(s.prompt.asked, 1);
  EXPECT_FALSE(s.prompt.last_can_reset) << "the defaults: reset greyed";
  EXPECT_EQ(u16(s.prompt.caption), u"Range of Distance");
  EXPECT_EQ(u16(s.prompt.shown_low), u"0.0");
  // Only bounds are checked, as the control may widen the range to fit its steps: the result has
  // to hold 2.5 to 7.5 and still be narrower than the 10 units before.
  double range = 0, pitch = 0;
  x.get_range(range, pitch);
  EXPECT_LE(x.get_origin(), 2.5);
  EXPECT_GE(x.get_origin() + range, 7.5);
  EXPECT_LT(range, 10);

  // Reset is offered now and brings the defaults back.
  s.prompt.answer = graph_range_prompt::reset_range;
  g.SendMessage(WM_RBUTTONUP, 0, at(below.x, below.y));
  EXPECT_TRUE(s.prompt.last_can_reset);
  x.get_range(range, pitch);
  EXPECT_EQ(range, 10);
  EXPECT_EQ(x.get_origin(), 0);

  // The log axis is asked in values and keeps their logarithms.
  s.prompt.answer = graph_range_prompt::set_range;
  s.prompt.low = u"10";
  s.prompt.high = u"100";
  g.SendMessage(WM_RBUTTONUP, 0, at(left.x, left.y));
  ASSERT_EQ(s.prompt.asked, 2);
  EXPECT_EQ(u16(s.prompt.shown_high), u"1000.0");
  // The typed 10 is stored as its logarithm, 1, hence the small tolerance.
  EXPECT_NEAR(y.get_origin(), 1, 1e-9);

  // Cancelled, unreadable, outside every axis, or an axis not editable: nothing.
  const double kept = y.get_origin();
  s.prompt.ok = false;
  g.SendMessage(WM_RBUTTONUP, 0, at(left.x, left.y));
  s.prompt.ok = true;
  s.prompt.low = u"abc";
  g.SendMessage(WM_RBUTTONUP, 0, at(left.x, left.y));
  EXPECT_EQ(y.get_origin(), kept);
  // From here on the popup itself must not open, so the count of choose calls has to stand still.
  // The refusals above came later, after the popup had been answered.
  const int chosen = s.prompt.chosen;
  g.SendMessage(WM_RBUTTONUP, 0, at((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
  x.enable_edit_range(false);
  g.SendMessage(WM_RBUTTONUP, 0, at(below.x, below.y));
  EXPECT_EQ(s.prompt.chosen, chosen);
  // Zoom mode opens no popup.
  x.enable_edit_range(true);
  g.set_cursor_mode(graph_ctrl_logic::mode_zoom);
  g.SendMessage(WM_RBUTTONUP, 0, at(below.x, below.y));
  EXPECT_EQ(s.prompt.chosen, chosen);
  g.Detach();
}

// The scroll bar changes the height of the plot and the origin of the axis, so it is removed and
// the origin set back before the tooltip and band parts compute their pixels.
TEST(GraphCtrlGui, ScrollBarTooltipAndZoomBand) {
  kv_gui::load_library_texts();
  host h;
  CKeloGraphCtrl g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_title(u"Distance");
  x.set_unit(u"km");
  y.set_title(u"Elevation");
  y.set_unit(u"m");
  x.set_range(10, 1);
  x.set_scroll_range(0, 100);
  y.set_range(100, 20);
  gobject_graph s = g.create_graph(x, y);
  s.set_graph_style(gobject_graph::graph_style(1));
  // A level line at 50 over the whole scroll range, so the series crosses the plot at the same
  // height wherever the axis is scrolled.
  for (int i = 0; i <= 100; ++i) s.push_back({double(i), 50.0});
  ASSERT_TRUE(g.Create({0, 0, 400, 260}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  g.Refresh();
  kv_gui::pump(30);
  const int full_bottom = g.container().plot_rect().bottom;

  // The scroll bar shows under the graph, which paints above it.
  ASSERT_TRUE(g.set_hscroll_axis(x));
  g.Refresh();
  kv_gui::pump(30);
  ASSERT_NE(g.scroll_bar(), nullptr);
  EXPECT_TRUE(g.scroll_bar()->IsShown());
  // The wxScrollBar range is a count, 100, where the control's own scroll information gives the
  // last position, 99.
  EXPECT_EQ(g.scroll_bar()->GetRange(), 100);
  EXPECT_EQ(g.scroll_bar()->GetThumbSize(), 10);
  EXPECT_LT(g.container().plot_rect().bottom, full_bottom);
  g.SendMessage(WM_HSCROLL, 3 /* page right */, 0);
  EXPECT_EQ(x.get_origin(), 5);
  EXPECT_EQ(g.scroll_bar()->GetThumbPosition(), 5);
  g.clear_hscroll_axis();
  EXPECT_FALSE(g.scroll_bar()->IsShown());
  // With the origin at 0 the visible part is 0 to 10 and holds x 4, the point the mouse moves to;
  // at 5 it would lie left of the plot.
  x.set_origin(0);

  // A tooltip for the series under the mouse, naming both values.
  g.Refresh();
  kv_gui::pump(30);
  // The context is fetched anew after the repaint, since the plot grew when the scroll bar was
  // hidden.
  const graph_draw_context c = g.container().query_context();
  const POINT on{x.impl()->g2p(c, 4), y.impl()->g2p(c, 50)};
  g.SendMessage(WM_MOUSEMOVE, 0, at(on.x, on.y));
  ASSERT_NE(g.tooltip(), nullptr);
  const auto& fields = g.tooltip()->last_info().fields;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].label, u"Distance");
  EXPECT_EQ(fields[0].unit, u"km");
  EXPECT_EQ(fields[1].label, u"Elevation");

  // The zoom band lets the graph show through it.
  g.set_cursor_mode(graph_ctrl_logic::mode_zoom);
  const RECT plot = g.container().plot_rect();
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(plot.left + 10, plot.top + 10));
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(plot.right - 10, plot.bottom - 10));
  kv_gui::pump(50);
  image_canvas shot(400, 260);
  const POINT origin = ClientToScreen(g.GetSafeHwnd(), {0, 0});
  ASSERT_TRUE(kv_test::grab_screen(origin.x, origin.y, shot, "/tmp/graph_ctrl_band_shot.png"));
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // Two pixels within the band, one over the empty plot and one on the series 3 pixels right of x
  // 4. An opaque band would give both the same colour. The second check, on the colour bytes
  // alone, rules out the plain highlight colour.
  const COLORREF inside = shot.pixel((plot.left + plot.right) / 2, plot.top + 30);
  const COLORREF line = shot.pixel(on.x + 3, on.y);
  EXPECT_NE(inside, line) << "the series shows through the band";
  EXPECT_NE(inside & 0xFFFFFF, highlight & 0xFFFFFF);
  // The zoom cursor over the plot.
  g.GetWxWindow()->WarpPointer((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
  kv_gui::pump(20);
  EXPECT_EQ(g.SendMessage(WM_SETCURSOR, static_cast<WPARAM>(g.GetSafeHwnd().value), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  g.SendMessage(WM_LBUTTONUP, 0, at(plot.right - 10, plot.bottom - 10));
  g.Detach();
}

// The popup the application shows: "graphAxisRange" of the library's texts,
// its two commands those of the UI module with their captions.
TEST(GraphCtrlGui, AxisRangeMenuComesFromTheLibraryTexts) {
  ASSERT_TRUE(kv_gui::load_library_texts());
  CKeloModuleMgr modules;
  // An empty module list: the UI module is there without being named. The cast gives the null
  // pointer its type, and post_load_modules has to follow before the commands are looked up.
  modules.load_modules(static_cast<const char16_t* const*>(nullptr), 0);
  modules.post_load_modules();
  ASSERT_NE(modules.ui_mgr(), nullptr);
  CKeloApp& app = KeloApp();
  const menu_tree tree = load_popup_menu_tree(modules, modules.ui_mgr(), &keloview_resources(), app.menuConfig(),
                                              app.globalRes(), u"graphAxisRange");
  ASSERT_EQ(tree.items.size(), 2u);
  // The ids are looked up by command name, so the test holds whatever numbers the commands were
  // given.
  const KeloCommandInfo* set = modules.FindCommandInfo(modules.ui_mgr(), u"graph.setAxisRange");
  const KeloCommandInfo* reset = modules.FindCommandInfo(modules.ui_mgr(), u"graph.resetAxisRange");
  ASSERT_TRUE(set && reset);
  EXPECT_EQ(tree.items[0].id, set->id);
  EXPECT_EQ(tree.items[1].id, reset->id);
  EXPECT_EQ(u16(tree.items[0].text), u"Set the axis range...");
  EXPECT_EQ(u16(tree.items[1].text), u"Reset the axis range");
}

}  // namespace graph_ctrl_gui_test
