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
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/graph/graph_ctrl.h"

using namespace Kelo;
using namespace kwin;

namespace {

struct recording_ctrl : CKeloGraphCtrl {
  std::vector<POINT> clicks;
  std::vector<RECT> zooms;
  int selection_changes = 0;
  void OnClick(UINT, POINT p) override { clicks.push_back(p); }
  void OnZoom(const RECT& r) override { zooms.push_back(r); }
  void OnSelectedChanged(gobject_graph&) override { ++selection_changes; }
};

struct host {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "graph", wxPoint(20, 20), wxSize(460, 320));
  wxPanel* panel = new wxPanel(frame);
  CWnd parent;
  host() {
    parent.Attach(panel);
    frame->Show();
    kv_gui::pump(30);
  }
  ~host() {
    parent.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
};

LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x & 0xFFFF), static_cast<unsigned>(y & 0xFFFF)); }

}  // namespace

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
  for (int i = 0; i <= 10; ++i) s.push_back({double(i), 10.0 + 8 * i});
  ASSERT_TRUE(g.Create({0, 0, 400, 260}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  g.Refresh();
  kv_gui::pump(50);
  const RECT plot = g.container().plot_rect();
  ASSERT_GT(plot.right - plot.left, 100);

  // The series point at x 5 (y 50), from the painted geometry.
  const graph_draw_context c = g.container().query_context();
  const POINT on{x.impl()->g2p(c, 5), y.impl()->g2p(c, 50)};
  const point_2<double> back = g.get_point(on, x, y);
  EXPECT_NEAR(back.x, 5, 0.1);
  EXPECT_NEAR(back.y, 50, 1);
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(on.x, on.y));
  g.SendMessage(WM_LBUTTONUP, 0, at(on.x, on.y));
  EXPECT_TRUE(s.is_selected());
  EXPECT_TRUE(g.clicks.empty());
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(on.x, on.y));  // CTRL never selects
  EXPECT_EQ(g.clicks.size(), 1u);
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(on.x, plot.top + 3));  // beside the series
  EXPECT_FALSE(s.is_selected());
  EXPECT_EQ(g.clicks.size(), 2u);

  // Zoom mode: a drag from outside the plot starts at its nearest edge.
  g.set_cursor_mode(graph_ctrl_logic::mode_zoom);
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(plot.right + 30, plot.bottom + 30));
  EXPECT_EQ(GetCapture(), g.GetSafeHwnd());
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(plot.left + 40, plot.top + 20));
  kv_gui::pump(30);
  g.SendMessage(WM_LBUTTONUP, 0, at(plot.left + 40, plot.top + 20));
  ASSERT_EQ(g.zooms.size(), 1u);
  EXPECT_EQ(g.zooms[0], (RECT{plot.left + 40, plot.top + 20, plot.right, plot.bottom}));
  EXPECT_NE(GetCapture(), g.GetSafeHwnd());

  // The window as shown, with the series selected again.
  g.set_cursor_mode(graph_ctrl_logic::mode_normal);
  s.set_selected(true);
  g.Refresh();
  kv_gui::pump(50);
  image_canvas shot(400, 260);
  const POINT origin = ClientToScreen(g.GetSafeHwnd(), {0, 0});
  ASSERT_TRUE(kv_test::grab_screen(origin.x, origin.y, shot, "/tmp/graph_ctrl_gui_shot.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, std::string(KELO_GUI_TEST_DATA) + "/../../../../graph/tests/gui/golden",
                                      "graph_ctrl", 8, 0.01));
  g.Detach();
}

TEST(GraphCtrlGui, PrintsAtAResolutionAndRestoresTheScreenGraph) {
  host h;
  CKeloGraphCtrl g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_title(u"Distance");
  y.set_title(u"Elevation");
  x.set_range(10, 2);
  x.set_scale(100, 4.0);  // fixed scale on screen: 4 units in 100 pixels
  x.set_range_mode(gobject_axis::range_fixed_scale);
  x.set_origin(3);
  y.set_range(100, 20);
  gobject_graph s = g.create_graph(x, y);
  for (int i = 0; i <= 10; ++i) s.push_back({double(i), 10.0 + 8 * i});
  g.container().set_margin(3, 3, 3, 3);
  ASSERT_TRUE(g.Create({0, 0, 300, 200}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  kv_gui::pump(30);
  const double screen_scale = x.get_scale();

  image_canvas page(640, 420);
  page.FillSolidRect(RECT{0, 0, 640, 420}, RGB(255, 255, 255));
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

TEST(GraphCtrlGui, ScrollsAlongTheScrollAxis) {
  host h;
  struct scrolling_ctrl : CKeloGraphCtrl {
    std::vector<double> origins;
    void OnChangeScrollPos(gobject_axis& a) override { origins.push_back(a.get_origin()); }
  } g;
  gobject_axis x = g.create_x_axis(), y = g.create_y_axis();
  x.set_range(10, 1);
  x.set_scroll_range(0, 100);
  g.create_graph(x, y);
  ASSERT_TRUE(g.Create({0, 0, 300, 200}, h.parent.GetSafeHwnd(), WS_CHILD | WS_VISIBLE));
  ASSERT_TRUE(g.set_hscroll_axis(x));
  EXPECT_EQ(g.scroll_info().max, 99);
  EXPECT_EQ(g.scroll_info().page, 10);
  g.hscroll(graph_hscroll::page_right);
  EXPECT_EQ(x.get_origin(), 5);
  g.hscroll(graph_hscroll::line_left);
  EXPECT_EQ(x.get_origin(), 4);
  g.ensure_visible_x(25.5);  // its unit becomes the last of the page
  EXPECT_EQ(x.get_origin(), 16);
  g.ensure_visible_x(20);  // in view right of the left edge: it becomes the last unit too
  EXPECT_EQ(x.get_origin(), 11);
  g.ensure_visible_x(11.5);  // the first unit: no move
  EXPECT_EQ(x.get_origin(), 11);
  g.hscroll(graph_hscroll::thumb_track, 500);  // held within the bar
  EXPECT_EQ(x.get_origin(), 90);
  const std::vector<double> expected{5, 4, 16, 11, 90};
  EXPECT_EQ(g.origins, expected);
  g.clear_hscroll_axis();
  g.hscroll(graph_hscroll::page_left);
  EXPECT_EQ(x.get_origin(), 90);
  EXPECT_EQ(g.scroll_info().max, 0);
  g.Detach();
}
