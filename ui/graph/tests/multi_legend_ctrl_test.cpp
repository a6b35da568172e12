// The multi-legend control without a window: grouping and regrouping, the
// pattern menu's choices, the slide animation's end, wheel scrolling, hit
// testing, the screen picture against reviewed references, and the column
// layout of printed legends.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "ui/controls/print_layout.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/graph/legend_print_context.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/graph/tests/graph_test_util.h"
#include "ui/graph/tests/legend_test_util.h"

namespace multi_legend_ctrl_test {

using namespace Kelo;
using namespace legend_test;
using kwin::POINT;
using kwin::RECT;

namespace {

using log_t = std::vector<std::string>;

// Fixed fonts, a view of 220 by 300 pixels and a clock read from a member make heights, hit
// positions and animation steps repeatable. Time stands still unless a test changes it.
struct legend_fixture : ::testing::Test {
  void SetUp() override {
    graph_test::pin_fonts();
    ctrl.set_view_size({220, 300});
    ctrl.set_clock([this] { return now; });
  }
  legend_connector_ptr add(recorder* r, const char16_t* name, CKeloPropertyLegendValue& v, bool show = true,
                           bool immediately = true) {
    legend_connector_ptr c(new CKeloLegendConnectorImpl(r, name, &v));
    // The connector learns of its control only if the control took it; later changes such as a new
    // name reach the control through this link.
    if (ctrl.add_legend(c.get(), show, immediately)) c->set_control(&ctrl);
    return c;
  }
  // Unlinks the connectors while the control still exists. The test body's locals, including the
  // legend values whose addresses the connectors were given, are already destroyed here, so
  // nothing added to this method may use them.
  void TearDown() override {
    for (const auto& item : ctrl.items())
      for (const auto& c : item.connectors) c->reset_control();
  }
  CKeloMultiLegendCtrl ctrl;
  std::uint32_t now = 1000;
  log_t log;
};

// Grouping needs both the same name and equal legends: the third connector is also called "Land"
// but has other patterns, so it gets an item of its own.
TEST_F(legend_fixture, EqualLegendsWithEqualNamesShareOneCaptionAndItsPatternMenu) {
  recorder ra(log, "a"), rb(log, "b");
  CKeloPropertyLegendValue va(legend_of({color_pattern(u"p0", 3, 0, false), color_pattern(u"p1", 5, 0, false)}));
  CKeloPropertyLegendValue vb(legend_of({color_pattern(u"p0", 3, 0, false), color_pattern(u"p1", 5, 0, false)}));
  CKeloPropertyLegendValue other(legend_of({color_pattern(u"q", 2, 0, false)}));
  const auto a = add(&ra, u"Land", va), b = add(&rb, u"Land", vb), c = add(nullptr, u"Land", other);
  ASSERT_EQ(ctrl.items().size(), 2u);
  EXPECT_EQ(ctrl.items().front().connectors.size(), 2u);
  // A connector added twice is not added again.
  EXPECT_FALSE(ctrl.add_legend(a.get(), true, true));
  EXPECT_EQ(ctrl.items().front().connectors.size(), 2u);

  // The items are only offered as const, while the menu call needs a changeable list. The
  // reference names the list inside the control, not a copy, so the choice acts on the item
  // itself.
  auto& group = const_cast<CKeloMultiLegendCtrl::connector_list&>(ctrl.items().front().connectors);
  ctrl.choose_from_menu(group, 1);  // the active pattern again: nothing
  EXPECT_TRUE(log.empty());
  ctrl.choose_from_menu(group, 9);  // beyond the patterns: nothing
  EXPECT_TRUE(log.empty());
  // Menu numbers are pattern indexes plus one, so 2 picks index 1. The choice goes to every
  // connector of the group in the order they were added, and the item's height follows the new
  // pattern from 3 to 5 rows.
  ctrl.choose_from_menu(group, 2);
  EXPECT_EQ(log, (log_t{"a:active", "b:active"}));
  EXPECT_EQ(va->get_active(), 1u);
  EXPECT_EQ(vb->get_active(), 1u);
  EXPECT_EQ(ctrl.items().front().height, 5 * ctrl.row_height());
}

// The split-off item takes its place directly after its old group and not at the end, and it keeps
// the shown state and full height without a new opening animation. The hidden last item shows that
// its neighbours stay untouched.
TEST_F(legend_fixture, RenamingOneOfAGroupSplitsItWhereTheGroupStood) {
  CKeloPropertyLegendValue v1(legend_of({color_pattern(u"p", 3, 0, false)}));
  CKeloPropertyLegendValue v2(legend_of({color_pattern(u"p", 3, 0, false)}));
  CKeloPropertyLegendValue v3(legend_of({color_pattern(u"q", 2, 0, false)}));
  const auto first = add(nullptr, u"A", v1), second = add(nullptr, u"A", v2);
  const auto last = add(nullptr, u"Z", v3, false);
  ASSERT_EQ(ctrl.items().size(), 2u);
  second->set_name(u"B");
  ASSERT_EQ(ctrl.items().size(), 3u);
  auto it = ctrl.items().begin();
  EXPECT_EQ(it->connectors.front(), first);
  EXPECT_EQ(it->state, CKeloMultiLegendCtrl::state_shown);
  ++it;
  EXPECT_EQ(it->connectors.front(), second);
  EXPECT_EQ(it->state, CKeloMultiLegendCtrl::state_shown);
  EXPECT_EQ(it->height, 3 * ctrl.row_height());
  ++it;
  EXPECT_EQ(it->connectors.front(), last);
  EXPECT_EQ(it->state, CKeloMultiLegendCtrl::state_hidden);
  // Removing the last connector of an item removes the item.
  ctrl.remove_legend(second.get());
  EXPECT_EQ(ctrl.items().size(), 2u);
}

// The animation ends by whichever comes first, the tick count or the elapsed time, and the two
// halves of the test reach one end each.
TEST_F(legend_fixture, OpeningEndsAtTheFullHeightAfter32TicksOrHalfASecond) {
  CKeloPropertyLegendValue v(legend_of({color_pattern(u"p", 7, 0, false)}));
  const auto c = add(nullptr, u"L", v, true, false);
  const int full = 7 * ctrl.row_height();
  int ticks = 0;
  // The clock does not move in this loop, so only ticks can finish the opening. The limit of 100
  // keeps a stuck animation from hanging the test.
  while (ctrl.items().front().state != CKeloMultiLegendCtrl::state_shown && ticks < 100) {
    ctrl.on_timer(CKeloMultiLegendCtrl::timer_animation);
    ++ticks;
    EXPECT_LE(ctrl.items().front().height, full);
  }
  EXPECT_LE(ticks, 32);
  EXPECT_EQ(ctrl.items().front().height, full);
  EXPECT_FALSE(ctrl.animating());
  // Closing by the clock: past 500 ms it ends at once.
  ASSERT_TRUE(ctrl.show_legend(c.get(), false));
  // No time has passed yet, so one tick leaves the item closing; after 501 ms more, the next tick
  // ends it at height 0.
  ctrl.on_timer(CKeloMultiLegendCtrl::timer_animation);
  EXPECT_EQ(ctrl.items().front().state, CKeloMultiLegendCtrl::state_closing);
  now += 501;
  ctrl.on_timer(CKeloMultiLegendCtrl::timer_animation);
  EXPECT_EQ(ctrl.items().front().state, CKeloMultiLegendCtrl::state_hidden);
  EXPECT_EQ(ctrl.items().front().height, 0);
  EXPECT_FALSE(ctrl.show_legend(nullptr, true));
}

TEST_F(legend_fixture, WheelScrollsByLinesAndStaysInRange) {
  // The connectors are given the addresses of these values. Holding them by pointer keeps the
  // addresses fixed while the vector grows.
  std::vector<std::unique_ptr<CKeloPropertyLegendValue>> values;
  std::vector<legend_connector_ptr> held;
  for (int i = 0; i < 6; ++i) {
    values.emplace_back(new CKeloPropertyLegendValue(legend_of({color_pattern(u"p", 5, 0, false)})));
    // Different names, L0 to L5, keep the equal legends from being joined into one item.
    const std::u16string name = u"L" + std::u16string(1, char16_t(u'0' + i));
    held.push_back(add(nullptr, name.c_str(), *values.back()));
  }
  kwin::image_canvas c(220, 300);
  ctrl.paint(c, {220, 300});
  // Six items, each with one caption and five rows, make 36 row heights.
  const int range = 6 * 6 * ctrl.row_height();
  EXPECT_EQ(ctrl.scroll_range(), range);
  // One wheel notch is 120 and moves three rows. Two notches back would go to minus three rows and
  // stop at 0, and twenty notches down ask for 60 rows but stop where the last 300 pixels fill the
  // view.
  ctrl.on_mouse_wheel(0, -120, POINT{0, 0});
  EXPECT_EQ(ctrl.scroll_pos(), 3 * ctrl.row_height());
  ctrl.on_mouse_wheel(0, 240, POINT{0, 0});
  EXPECT_EQ(ctrl.scroll_pos(), 0);
  for (int i = 0; i < 20; ++i) ctrl.on_mouse_wheel(0, -120, POINT{0, 0});
  EXPECT_EQ(ctrl.scroll_pos(), range - 300);
}

TEST_F(legend_fixture, HitTestFindsCaptionButtonAndRowsAndClickNotifies) {
  recorder r(log, "a");
  CKeloPropertyLegendValue v(legend_of({color_pattern(u"p", 3, 0, false)}));
  const auto c = add(&r, u"L", v);
  const int rh = ctrl.row_height();
  // The caption fills the first row height and the three rows end at 4 * rh, so a point 5 pixels
  // further down hits nothing. With false as second argument, points on the rows are not reported
  // either.
  EXPECT_EQ(ctrl.hit_test({10, 2}, true).part, CKeloMultiLegendCtrl::part_caption);
  EXPECT_EQ(ctrl.hit_test({215, 2}, true).part, CKeloMultiLegendCtrl::part_button);
  EXPECT_EQ(ctrl.hit_test({10, rh + 5}, true).part, CKeloMultiLegendCtrl::part_rows);
  EXPECT_EQ(ctrl.hit_test({10, rh + 5}, false).item, nullptr);
  EXPECT_EQ(ctrl.hit_test({10, 4 * rh + 5}, true).item, nullptr);
  c->no_pattern_button(true);
  // Without its button, the same point belongs to the caption.
  EXPECT_EQ(ctrl.hit_test({215, 2}, true).part, CKeloMultiLegendCtrl::part_caption);
  ctrl.on_lbutton_down(0, {10, rh + 5});
  EXPECT_EQ(log, (log_t{"a:clicked"}));
  // A double click on the caption starts closing.
  ctrl.on_lbutton_dblclk(0, {10, 2});
  EXPECT_EQ(ctrl.items().front().state, CKeloMultiLegendCtrl::state_closing);
}

TEST_F(legend_fixture, DrawnAsReviewed) {
  CKeloPropertyLegendValue grouped1(legend_of({color_pattern(u"default", 4, 2, true), color_pattern(u"fine", 6, 2, true)}));
  CKeloPropertyLegendValue grouped2(legend_of({color_pattern(u"default", 4, 2, true), color_pattern(u"fine", 6, 2, true)}));
  CKeloPropertyLegendValue lines(legend_of({line_pattern()}));
  CKeloPropertyLegendValue hidden(legend_of({fill_pattern()}));
  CKeloPropertyLegendValue opening(legend_of({color_pattern(u"c", 4, 0, false)}));
  CKeloPropertyLegendValue empty_pattern(legend_of({color_pattern(u"none", 0, 0, false)}));
  // Equal names and legends put these two under one caption, so the picture also shows a grouped
  // item.
  const auto a = add(nullptr, u"Elevation", grouped1), b = add(nullptr, u"Elevation", grouped2);
  const auto c = add(nullptr, u"Roads", lines);
  c->disable_setting();  // one pattern, setting disabled: the bare name
  const auto d = add(nullptr, u"Areas (collapsed)", hidden, false);
  const auto e = add(nullptr, u"Opening", opening, true, false);
  // Four ticks are well short of the 32 that can complete the opening, and the clock stands still,
  // so the picture always catches the same height.
  for (int i = 0; i < 4; ++i) ctrl.on_timer(CKeloMultiLegendCtrl::timer_animation);  // partly open: rows clipped
  const auto f = add(nullptr, u"No items", empty_pattern);
  ctrl.on_mouse_move(0, {215, 2});  // the hovered pattern button
  kwin::image_canvas canvas(220, 300);
  ctrl.paint(canvas, {220, 300});
  EXPECT_TRUE(kv_test::matches_golden(canvas, graph_test::golden_dir(), "multi_legend", 8, 0.01));
}

// The page must be declared before the layout, because members are built in that order and the
// layout is constructed from the page.
struct print_layout_fixture : legend_fixture {
  kwin::image_canvas page{1000, 700};
  // 100 dpi: 1 mm is about 4 pixels.
  CKeloPrintLayout layout{page, size2i{1000, 700}, 100, rect2i{0, 0, 0, 0}};
};

TEST_F(print_layout_fixture, ColumnsFromTheRightWithinTheWidthBounds) {
  std::vector<std::unique_ptr<CKeloPropertyLegendValue>> values;
  CKeloMultiLegendCtrl::connector_list wanted;
  // The legends have 3 to 6 items, so columns have to be filled with blocks of unequal height.
  // Together with their captions they take 66 rows.
  for (int i = 0; i < 12; ++i) {
    values.emplace_back(new CKeloPropertyLegendValue(legend_of({color_pattern(u"p", 3 + i % 4, 0, false)})));
    const std::u16string name = u"Legend " + std::u16string(1, char16_t(u'A' + i));
    wanted.push_back(add(nullptr, name.c_str(), *values.back()));
  }
  // Printing moves the right edge of page_rect inward past the columns it used, so the old edge
  // has to be read first.
  const int right_before = layout.page_rect.right;
  ctrl.print(page, layout, wanted, nullptr, 0);
  // Lets a person look at the page by naming a file in the environment; otherwise nothing is
  // written.
  if (const char* out = std::getenv("KELO_LEGEND_PRINT_PNG")) page.save_png(out);
  const int width = right_before - layout.page_rect.right;
  // At least one column of 40 to 50 mm and its 2 mm gap.
  EXPECT_GE(width, layout.xmm2px(42));
  // Ink only right of the new page edge.
  for (int y = 0; y < 700; y += 3)
    for (int x = 0; x < layout.page_rect.right; x += 3) ASSERT_EQ(page.pixel(x, y), 0xFFFFFFu) << x << "," << y;
  // Column width 60 mm: both bounds are 60 mm.
  kwin::image_canvas page2(1000, 700);
  // A fresh layout is needed, since the first one has already given up its right side.
  CKeloPrintLayout layout2(page2, size2i{1000, 700}, 100, rect2i{0, 0, 0, 0});
  ctrl.print(page2, layout2, CKeloMultiLegendCtrl::connector_list{wanted.front()}, nullptr, 60);
  // 60 mm at 100 dpi is 236.2 pixels, taken as 236, and the gap of 2 mm is added to it.
  EXPECT_EQ(1000 - layout2.page_rect.right, int(60 * 100 / 25.4 + 0.5) + layout2.xmm2px(2));
}

TEST_F(print_layout_fixture, TallReservedAreaFillsTheRightEdgeAndTakesNoLegend) {
  CKeloPropertyLegendValue v(legend_of({color_pattern(u"p", 3, 0, false)}));
  const auto c = add(nullptr, u"L", v);
  // Passed by pointer and rewritten: only its size matters going in. The width of 45 mm is kept,
  // the position moves to the right edge, and the height of 5000 is cut to the page's 700.
  rect2i reserved{0, 0, layout.xmm2px(45), 5000};
  ctrl.print(page, layout, CKeloMultiLegendCtrl::connector_list{c}, &reserved, 0);
  EXPECT_EQ(reserved.right, 1000);
  EXPECT_EQ(reserved.bottom, 700);
  EXPECT_EQ(reserved.top, 0);
  EXPECT_EQ(reserved.left, 1000 - layout.xmm2px(45));
  // The legend went into a second column left of the reserved one.
  EXPECT_LT(layout.page_rect.right, reserved.left - layout.xmm2px(40));
  // Nothing may be drawn inside the reserved area, which is left to the caller; every second pixel
  // in both directions is sampled.
  for (int y = 0; y < 700; y += 2)
    for (int x = reserved.left; x < 1000; x += 2) ASSERT_EQ(page.pixel(x, y), 0xFFFFFFu);
}

}  // namespace

}  // namespace multi_legend_ctrl_test
