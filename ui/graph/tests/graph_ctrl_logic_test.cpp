/*
 * Drives the graph control's mouse, scroll and axis-range logic with plain points, rectangles and
 * numbers. The mouse test feeds one logic object a sequence of events, since a press, the moves
 * after it and the release share the state of the band. The scroll tests turn an axis into integer
 * bar positions and back. The range tests follow an edit from the texts offered, through
 * validation and reading, to the range applied to the axis and its reset.
 */
#include "ui/graph/graph_ctrl_logic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/graph/graph_container.h"

namespace graph_ctrl_logic_test {

namespace {

using Kelo::graph_ctrl_logic;
using Kelo::graph_hscroll;
using Kelo::graph_press;
using kwin::POINT;
using kwin::RECT;

const RECT plot{50, 20, 450, 320};

TEST(GraphCtrlLogic, MouseScriptsInBothModes) {
  // Each step: mode to set (or -1), event, point, ctrl, expected press, band after, zoom answer.
  enum ev { down, move, up };
  struct step {
    int mode;
    ev event;
    POINT p;
    bool ctrl;
    graph_press press;
    std::optional<RECT> zoom;
    bool dragging_after;
  } script[] = {
      {0, down, {100, 100}, false, graph_press::select_click, std::nullopt, false},
      {-1, down, {100, 100}, true, graph_press::click, std::nullopt, false},  // CTRL never selects
      {-1, up, {100, 100}, false, graph_press::none, std::nullopt, false},
      {1, down, {10, 400}, false, graph_press::band_started, std::nullopt, true},  // starts at the nearest plot edge
      {-1, move, {300, 5}, false, graph_press::none, std::nullopt, true},
      {-1, down, {200, 200}, false, graph_press::none, std::nullopt, true},  // a second press changes nothing
      {-1, up, {300, 5}, false, graph_press::none, RECT{50, 20, 300, 320}, false},
      {-1, up, {300, 5}, false, graph_press::none, std::nullopt, false},
      {2, down, {100, 100}, false, graph_press::none, std::nullopt, false},
  };
  // One object runs the whole script, so the order of the steps matters and a mode of -1 keeps the
  // one set earlier. The band's corners are held to the plot: the press at (10, 400) becomes (50,
  // 320), the move to (300, 5) becomes (300, 20), and the release answers them as an ordered
  // rectangle.
  graph_ctrl_logic logic;
  int n = 0;
  for (const step& s : script) {
    SCOPED_TRACE(n++);
    if (s.mode >= 0) logic.set_cursor_mode(s.mode);
    if (s.event == down) { EXPECT_EQ(logic.left_down(s.p, s.ctrl, plot), s.press); }
    if (s.event == move) { EXPECT_TRUE(logic.mouse_move(s.p, plot)); }
    // The release takes no point: the band ends where the last move left it, and a second release
    // has no band to answer.
    if (s.event == up) { EXPECT_EQ(logic.left_up(), s.zoom); }
    EXPECT_EQ(logic.dragging(), s.dragging_after);
  }
  graph_ctrl_logic off;
  off.enable_select_graph(false);
  EXPECT_EQ(off.left_down({100, 100}, false, plot), graph_press::click);
  // No band was started, so the move reports that it did nothing.
  EXPECT_FALSE(off.mouse_move({1, 1}, plot));
  off.set_cursor_mode(1);
  EXPECT_TRUE(off.zoom_cursor_at({100, 100}, plot));
  EXPECT_FALSE(off.zoom_cursor_at({10, 100}, plot));
  EXPECT_FALSE(off.right_up_opens_popup());
}

// Returns the same static axis on each call, so a later call changes what an earlier reference
// shows. The fields are written directly, without the setters' checks.
Kelo::gobject_axis_impl& scroll_axis(double origin, double range, double pitch, double smin, double smax) {
  static Kelo::gobject_axis_impl a(true);
  a.m_origin = origin;
  a.m_range = range;
  a.m_pitch = pitch;
  a.m_scroll_min = smin;
  a.m_scroll_max = smax;
  return a;
}

TEST(GraphCtrlLogic, ScrollBarOverTheScrollAxis) {
  struct row {
    double origin, range, pitch, smin, smax;
    int max, page, pos, page_step;
  } rows[] = {
      {0, 10, 1, 0, 100, 99, 10, 0, 5},
      {30, 10, 1, 0, 100, 99, 10, 30, 5},
      {0, 1, 1, 0, 100, 99, 1, 0, 1},  // never a page of 0
      {0, 3, 1, 0, 100, 99, 3, 0, 1},  // pages under 4 step by 1
      {-5, 20, 5, -10, 40, 9, 4, 1, 2},
      {0.26, 10, 0.5, 0, 100, 199, 20, 1, 10},  // the position rounds
  };
  // Positions count pitches from the scroll minimum. For origin -5, range 20, pitch 5 and limits
  // -10 to 40: the maximum is 50 / 5 - 1 = 9, the page 20 / 5 = 4 and the position 5 / 5 = 1. With
  // origin 0.26 and pitch 0.5 the position 0.52 rounds to 1.
  for (const row& r : rows) {
    auto& a = scroll_axis(r.origin, r.range, r.pitch, r.smin, r.smax);
    const auto info = graph_ctrl_logic::scroll_info(a);
    EXPECT_EQ(info.min, 0);
    EXPECT_EQ(info.max, r.max) << r.origin;
    EXPECT_EQ(info.page, r.page) << r.origin;
    EXPECT_EQ(info.pos, r.pos) << r.origin;
    EXPECT_EQ(graph_ctrl_logic::hscroll_position(graph_hscroll::page_right, info, 0), r.pos + r.page_step);
    // The result is not held to the bar's limits: at position 0 with a page of 10 it is -5.
    // Bringing it into range is left to clamp_position.
    EXPECT_EQ(graph_ctrl_logic::hscroll_position(graph_hscroll::page_left, info, 0), r.pos - r.page_step);
    EXPECT_EQ(graph_ctrl_logic::hscroll_position(graph_hscroll::line_right, info, 0), r.pos + 1);
    EXPECT_EQ(graph_ctrl_logic::hscroll_position(graph_hscroll::thumb_track, info, 42), 42);
    EXPECT_EQ(graph_ctrl_logic::hscroll_position(graph_hscroll::other, info, 42), r.pos);
    EXPECT_DOUBLE_EQ(graph_ctrl_logic::origin_at(a, 3), r.smin + 3 * r.pitch);
  }
  const Kelo::graph_scroll_info info{0, 99, 10, 0};
  EXPECT_EQ(graph_ctrl_logic::clamp_position(-3, info), 0);
  // The last position still shows a full page: 99 - 10 + 1 = 90.
  EXPECT_EQ(graph_ctrl_logic::clamp_position(95, info), 90);
}

TEST(GraphCtrlLogic, EnsureVisible) {
  auto& a = scroll_axis(20, 10, 1, 0, 100);
  const auto info = graph_ctrl_logic::scroll_info(a);  // position 20, page 10
  // The value is cut down to its unit and the answer is relative to the current position. A unit
  // past the position becomes the last of the page, one at or before it becomes the first: 5 gives
  // 5 - 20 = -15, and 60 gives 51 - 20 = 31. NaN moves nothing.
  struct row {
    double x;
    int move;
  } rows[] = {
      {25.5, 25 - 10 + 1 - 20},  // already in view: its unit becomes the last of the page
      {20.9, 0},
      {5, -15},
      {60, 60 - 10 + 1 - 20},
      {NAN, 0},
  };
  for (const row& r : rows) EXPECT_EQ(graph_ctrl_logic::ensure_visible_move(a, r.x, info), r.move) << r.x;
}

// The container is declared before the axes because they are created from it. Their areas are set
// by hand, as no layout runs here: x lies below the plot and y to its left.
struct GraphAxisRangePopup : ::testing::Test {
  Kelo::graph_data_container c;
  Kelo::gobject_axis x = c.create_x_axis(), y = c.create_y_axis();
  void SetUp() override {
    x.impl()->m_axis_area = {50, 320, 450, 350};
    y.impl()->m_axis_area = {0, 20, 50, 320};
  }
  static CKeloString text(const char16_t* s) { return CKeloString(s); }
};

TEST_F(GraphAxisRangePopup, AxisUnderThePoint) {
  EXPECT_EQ(Kelo::range_popup_axis(c.m_x_axes, c.m_y_axes, {100, 330}), nullptr);  // editing not enabled
  x.enable_edit_range(true);
  y.enable_edit_range(true);
  EXPECT_EQ(Kelo::range_popup_axis(c.m_x_axes, c.m_y_axes, {100, 330}), x.impl());
  EXPECT_EQ(Kelo::range_popup_axis(c.m_x_axes, c.m_y_axes, {10, 100}), y.impl());
  EXPECT_EQ(Kelo::range_popup_axis(c.m_x_axes, c.m_y_axes, {100, 100}), nullptr);  // inside the plot
  x.set_visible(false);
  EXPECT_EQ(Kelo::range_popup_axis(c.m_x_axes, c.m_y_axes, {100, 330}), nullptr);
}

TEST_F(GraphAxisRangePopup, LinearRangeEditAndReset) {
  x.set_default_range(10, 1);
  x.set_range(10, 1);
  x.set_origin(0);
  EXPECT_FALSE(Kelo::axis_range_resettable(*x.impl()));
  auto info = Kelo::CAxisRangeInfo::for_axis(*x.impl(), u"low", u"high", u"range");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->InitialValue(0), text(u"0.0"));
  EXPECT_EQ(info->InitialValue(1), text(u"10.0"));
  EXPECT_TRUE(info->IsSigned(0));
  EXPECT_FALSE(info->IsInteger(1));
  EXPECT_EQ(info->MaxLength(0), 20);
  struct row {
    const char16_t *low, *high;
    bool valid;
  } rows[] = {{u"-3", u"47", true}, {u"5", u"5", false}, {u"7", u"2", false}, {u"abc", u"2", false},
              {u"nan", u"2", false}, {u"0", u"inf", false}};
  // Both ends must be finite numbers and the low one strictly below the high one, so equal ends
  // fail too.
  for (const row& r : rows) {
    const CKeloString v[2] = {text(r.low), text(r.high)};
    EXPECT_EQ(info->OnValidate(v, 2, true), r.valid) << std::string(r.low, r.low + 1);
  }
  const CKeloString v[2] = {text(u"-3"), text(u"47")};
  double low = 0, high = 0;
  ASSERT_TRUE(info->read(v, low, high));
  ASSERT_TRUE(Kelo::apply_axis_range(x, low, high));
  double range = 0, pitch = 0;
  x.get_range(range, pitch);
  // The applied range may be wider than the one asked for, because the origin has to fall on a
  // multiple of the pitch. The checks therefore ask that -3 to 47 is covered, not that the ends
  // match.
  EXPECT_LE(x.get_origin(), -3);
  EXPECT_GE(x.get_origin() + range, 47);
  EXPECT_GT(pitch, 0);
  EXPECT_DOUBLE_EQ(std::fmod(x.get_origin(), pitch), 0);
  EXPECT_TRUE(Kelo::axis_range_resettable(*x.impl()));
  Kelo::reset_axis_range(x);
  EXPECT_FALSE(Kelo::axis_range_resettable(*x.impl()));
  EXPECT_EQ(x.get_origin(), 0);
}

// On a log scale the axis stores powers of ten while the texts show the values themselves: origin
// -2 with range 4 reads 0.01 to 100. Reading goes the other way, so 0.1 and 1000 become -1 and 3.
TEST_F(GraphAxisRangePopup, LogRangeEdit) {
  y.set_log_scale(true);
  y.set_default_origin(-2);
  y.set_origin(-2);
  y.set_range(4, 1);  // 0.01 .. 100
  auto info = Kelo::CAxisRangeInfo::for_axis(*y.impl(), u"low", u"high", u"range");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->InitialValue(0), text(u"0.01"));
  EXPECT_EQ(info->InitialValue(1), text(u"100.0"));
  EXPECT_EQ(info->Precision(0), 3);
  EXPECT_FALSE(info->IsSigned(0));
  // Zero has no logarithm, so it is refused as an end although it is a valid number.
  const CKeloString bad[2] = {text(u"0"), text(u"10")};
  EXPECT_FALSE(info->OnValidate(bad, 2, true));
  const CKeloString good[2] = {text(u"0.1"), text(u"1000")};
  double low = 0, high = 0;
  ASSERT_TRUE(info->read(good, low, high));
  EXPECT_NEAR(low, -1, 1e-12);
  EXPECT_NEAR(high, 3, 1e-12);
  ASSERT_TRUE(Kelo::apply_axis_range(y, low, high));
  double range = 0, pitch = 0;
  y.get_range(range, pitch);
  EXPECT_LE(y.get_origin(), -1 + 1e-9);
  EXPECT_GE(y.get_origin() + range, 3 - 1e-9);
  // An empty range asks nothing.
  y.set_range(0, 1);
  EXPECT_FALSE(Kelo::CAxisRangeInfo::for_axis(*y.impl(), u"low", u"high", u"range"));
}

}  // namespace

}  // namespace graph_ctrl_logic_test
