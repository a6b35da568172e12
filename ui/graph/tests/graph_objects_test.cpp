// Handles, implementation objects and the container: defaults, setters and
// redraw requests, groups, fills' operands, data ranges and the mapping
// between values and pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/graph/graph_container.h"
#include "ui/graph/tests/graph_test_util.h"

namespace graph_objects_test {

using namespace Kelo;
using graph_test::counting_owner;

namespace {

// The order of the members matters: the container takes the owner's address, the axes come from
// the container and the series needs both axes. Destruction runs backwards, so the handles let go
// before the container, and the container before the owner.
struct chart {
  counting_owner owner;
  graph_data_container box{&owner};
  gobject_axis x = box.create_x_axis();
  gobject_axis y = box.create_y_axis();
  gobject_graph g = box.create_graph(x, y);
};

// Builds a context for a 400 x 300 surface and then replaces its plot rectangle, so that a mapping
// test can pick round pixel sizes.
graph_draw_context context(const graph_data_container& box, kwin::RECT plot) {
  graph_draw_context c = box.make_context(nullptr, {400, 300});
  c.plot = plot;
  return c;
}

}  // namespace

// A default-made handle refers to no object. Its setters answer false and its getters answer fixed
// fallbacks, which are not all zero: a scale is 1, so dividing by it stays possible.
TEST(GraphHandles, EmptyHandlesAnswerTheEmptyValues) {
  gobject_axis a;
  gobject_graph g;
  gobject_fill f;
  gobject_text t;
  gobject_group grp;
  EXPECT_FALSE(a.set_origin(3));
  EXPECT_FALSE(a.set_pitch(2));
  EXPECT_EQ(a.get_scale(), 1.0);
  EXPECT_EQ(a.get_default_origin(), 1.0);
  EXPECT_EQ(a.get_guide_text_scale(), 1.0);
  EXPECT_TRUE(a.get_title().IsEmpty());
  EXPECT_EQ(a.get_guide_line_style().code2, 1);
  EXPECT_FALSE(a.is_visible());
  EXPECT_FALSE(g.push_back({1, 2}));
  EXPECT_EQ(g.count(), 0u);
  EXPECT_EQ(g.get_marker_style(), point_marker_type(11));
  EXPECT_EQ(g.get_draw_order(), 1);
  EXPECT_EQ(g.get_marker_index_origin(), -1);
  EXPECT_EQ(g.get_x_title(), nullptr);
  EXPECT_EQ(g.get_fill_style().code2, 40);
  EXPECT_FALSE(f.set_polygon_mode(true));
  EXPECT_FALSE(t.set_text(u"x"));
  EXPECT_FALSE(grp.add_graph(g));
  EXPECT_FALSE(grp.clear());
  EXPECT_FALSE(g.zorder(graph_object::zorder_top));
  EXPECT_TRUE(g.get_name().empty());
}

TEST(GraphHandles, CopiesShareMovesStealAndTheLastReleaseDestroys) {
  graph_data_container box;
  gobject_axis a = box.create_x_axis();
  EXPECT_EQ(a.get()->get_ref_count(), 2);  // the list and the handle
  gobject_axis b = a;
  EXPECT_EQ(a.get()->get_ref_count(), 3);
  // The move takes over b's reference without adding one, so the count stays at 3. Clearing the
  // container then drops the list's share and leaves a and c.
  gobject_axis c = std::move(b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.get(), a.get());
  box.clear();
  EXPECT_EQ(a.get()->get_ref_count(), 2);
}

TEST(GraphAxis, SettersValidateClampAndRedrawOnlyOnChange) {
  chart ch;
  const int before = ch.owner.redraws;
  EXPECT_FALSE(ch.x.set_pitch(0));
  EXPECT_FALSE(ch.x.set_pitch(-1));
  EXPECT_EQ(ch.x.get_pitch(), 1);
  EXPECT_TRUE(ch.x.set_origin(0));  // already 0: no repaint
  EXPECT_TRUE(ch.x.set_title(u"Axis"));
  EXPECT_EQ(ch.owner.redraws, before);
  EXPECT_TRUE(ch.x.set_origin(5));
  EXPECT_EQ(ch.owner.redraws, before + 1);
  EXPECT_TRUE(ch.x.set_default_range(20, 2));  // stored without a redraw
  EXPECT_EQ(ch.owner.redraws, before + 1);

  // A size outside 3 to 16 is accepted and clamped, unlike a pitch of 0, which is refused and
  // leaves the old value.
  EXPECT_TRUE(ch.g.set_marker_size(1));
  EXPECT_EQ(ch.g.get_marker_size(), 3);
  ch.g.set_marker_size(40);
  EXPECT_EQ(ch.g.get_marker_size(), 16);

  // An axis title's escapement of 1200 is held to 900, while a free text keeps the angle it was
  // given.
  ch.x.set_title_font(u"Sans", 9.0, 1200);
  EXPECT_EQ(ch.x.impl()->m_title_font.escapement(), 900);
  gobject_text t = ch.box.create_text(ch.x, ch.y);
  t.set_font(u"Sans", 9.0, 1200, false);
  EXPECT_EQ(t.impl()->m_font.escapement(), 1200);

  // The unit is appended to the title in brackets, but a title that already ends in a bracketed
  // unit is shown as it is. The tooltip uses the axis unit until it is given its own.
  ch.x.set_unit(u"m");
  EXPECT_EQ(std::u16string(ch.x.get_display_title_text().GetString()), u"Axis(m)");
  ch.x.set_title(u"Depth (mm)");
  EXPECT_EQ(std::u16string(ch.x.get_display_title_text().GetString()), u"Depth (mm)");
  EXPECT_EQ(std::u16string(ch.x.get_tooltip_unit().GetString()), u"m");
  ch.x.set_tooltip_unit(u"metres");
  EXPECT_EQ(std::u16string(ch.x.get_tooltip_unit().GetString()), u"metres");

  // A y axis's title is written upwards by default.
  EXPECT_EQ(ch.y.impl()->m_title_font.escapement(), 900);
  EXPECT_EQ(ch.box.create_x_axis().impl()->m_title_font.escapement(), 0);
}

TEST(GraphAxis, SelectionNotifiesAndStyleChangeDeselects) {
  chart ch;
  EXPECT_TRUE(ch.g.set_selected(true));
  EXPECT_EQ(ch.owner.selected, 1);
  ch.g.set_selected(true);
  // Selecting again is no change, so the owner is not told twice. The deselection below is not
  // counted either, which is why the axis brings the count to 2.
  EXPECT_EQ(ch.owner.selected, 1);
  ch.g.set_graph_style(gobject_graph::style_bars);
  EXPECT_FALSE(ch.g.is_selected());
  ch.x.set_selected(true);  // an axis reports through a series handle too
  EXPECT_EQ(ch.owner.selected, 2);
}

TEST(GraphAxis, AutomaticPrecisionStopsWhereLabelsDifferAndIsBounded) {
  chart ch;
  ch.x.set_range(0.1, 0.01);
  ch.x.set_guide_precision(0, true);
  EXPECT_EQ(ch.x.get_guide_precision(), 2);
  // Ticks that no precision tells apart: the search ends at 17 digits.
  ch.x.set_range(1e-19, 1e-20);
  ch.x.set_guide_precision(0, true);
  EXPECT_EQ(ch.x.get_guide_precision(), 17);
  // Ticks closer than the resolution of the origin end the tick loop.
  ch.x.set_origin(1e17);
  ch.x.set_guide_precision(0, true);
  // Near 1e17 neighbouring doubles are 16 apart, so adding a pitch of 1e-20 leaves the tick where
  // it was, and the search has to stop without relying on progress.
  EXPECT_EQ(ch.x.get_guide_precision(), 0);
}

// A series belongs to at most one group, so g2 can neither take nor remove b until g1 has released
// it. Removing b closes the gap: c moves from index 2 to 1.
TEST(GraphGroups, MembersKeepConsecutiveIndices) {
  chart ch;
  gobject_graph b = ch.box.create_graph(ch.x, ch.y), c = ch.box.create_graph(ch.x, ch.y);
  gobject_group g1 = ch.box.create_group(), g2 = ch.box.create_group();
  EXPECT_TRUE(g1.add_graph(ch.g));
  EXPECT_TRUE(g1.add_graph(b));
  EXPECT_TRUE(g1.add_graph(c));
  EXPECT_FALSE(g2.add_graph(b));
  EXPECT_EQ(g1.count(), 3u);
  EXPECT_FALSE(g2.remove_graph(b));
  EXPECT_TRUE(g1.remove_graph(b));
  EXPECT_EQ(g1.impl()->index_of(ch.g.impl()), 0);
  EXPECT_EQ(g1.impl()->index_of(c.impl()), 1);
  EXPECT_TRUE(g2.add_graph(b));
  g1.set_bar_width(2.5);
  EXPECT_EQ(c.get_bar_width(), 2.5);
  // Destroying a member removes it from its group.
  ch.box.remove_graph(c);
  // The container has already let go of the series, so emptying this handle releases the last
  // reference and destroys it.
  c = gobject_graph();
  EXPECT_EQ(g1.count(), 1u);
  EXPECT_TRUE(g1.clear());
  EXPECT_EQ(ch.g.impl()->m_group, nullptr);
}

// Mode 0 lies between two series, 1 between the top edge and a series, 2 between a series and the
// bottom edge, and 3 between both edges.
TEST(GraphFills, OperandsChooseTheMode) {
  chart ch;
  gobject_graph b = ch.box.create_graph(ch.x, ch.y);
  EXPECT_TRUE(ch.box.create_fill(ch.g, ch.g).empty());
  EXPECT_TRUE(ch.box.create_fill(gobject_graph(), gobject_graph()).empty());
  EXPECT_EQ(ch.box.create_fill(ch.g, b).get_fill_mode(), 0);
  EXPECT_EQ(ch.box.create_fill(graph_top_x_axis(), b).get_fill_mode(), 1);
  EXPECT_EQ(ch.box.create_fill(b, graph_bottom_x_axis()).get_fill_mode(), 2);
  EXPECT_EQ(ch.box.create_fill(graph_top_x_axis(), graph_bottom_x_axis()).get_fill_mode(), 3);
  // The operands are accepted in either order: the series ends up as the first one even when the
  // edge is passed first.
  EXPECT_EQ(ch.box.create_fill(graph_bottom_x_axis(), ch.g).impl()->m_graph_a.get(), ch.g.get());
  // The two refused pairs add nothing to the list, so it holds just the five fills that were made.
  EXPECT_EQ(ch.box.m_fills.size(), 5u);
}

// The end of the list is the top of the order and its front is the bottom.
TEST(GraphZOrder, GraphsAndFillsMoveInTheirLists) {
  chart ch;
  gobject_graph b = ch.box.create_graph(ch.x, ch.y);
  EXPECT_EQ(ch.box.m_graphs.back().get(), b.get());
  ch.g.zorder(graph_object::zorder_top);
  EXPECT_EQ(ch.box.m_graphs.back().get(), ch.g.get());
  ch.g.zorder(graph_object::zorder_bottom);
  EXPECT_EQ(ch.box.m_graphs.front().get(), ch.g.get());
  EXPECT_TRUE(ch.x.zorder(graph_object::zorder_top));
}

TEST(GraphSeries, DataRangesAndFlags) {
  chart ch;
  const point_2<double> pts[] = {{1, 5}, {3, -2}, {2, 9}};
  ch.g.append(pts, 3);
  double x0, x1, y0, y1;
  ch.g.get_data_range(x0, x1, y0, y1);
  EXPECT_EQ(x0, 1); EXPECT_EQ(x1, 3); EXPECT_EQ(y0, -2); EXPECT_EQ(y1, 9);
  EXPECT_EQ(ch.g.edges(), nullptr);
  // Clearing returns the range to zeros rather than leaving the old limits.
  ch.g.clear();
  ch.g.get_data_range(x0, x1, y0, y1);
  EXPECT_EQ(x0, 0); EXPECT_EQ(y1, 0);
  ch.g.push_back({4, 4}, true);
  ch.g.push_back({6, 1}, false);
  // The edge flags are missing while points are added without them, as append did above. Once they
  // exist they run parallel to the points, so index 1 is the flag of the second push.
  ASSERT_NE(ch.g.edges(), nullptr);
  EXPECT_EQ(ch.g.edges()[1], 0);
  EXPECT_EQ(ch.g[1].x, 6);
}

TEST(GraphSeries, YRangeInAnXWindow) {
  chart ch;
  ch.g.set_graph_style(gobject_graph::style_line);
  const point_2<double> pts[] = {{0, 1}, {10, 5}, {20, 3}, {30, 8}};
  ch.g.append(pts, 4);
  double y0, y1;
  // Between two points: the segment that spans the window's start.
  ASSERT_TRUE(ch.g.get_y_data_range(12, 18, y0, y1));
  // No point lies in 12 to 18, so the segment from (10, 5) to (20, 3) counts with its whole
  // height. The ends are not interpolated at the window's borders.
  EXPECT_EQ(y0, 3); EXPECT_EQ(y1, 5);
  // One point inside: its neighbours widen the range.
  ASSERT_TRUE(ch.g.get_y_data_range(18, 22, y0, y1));
  // Only x = 20 is inside; its neighbours at 10 and 30 add the values 5 and 8.
  EXPECT_EQ(y0, 3); EXPECT_EQ(y1, 8);
  EXPECT_FALSE(ch.g.get_y_data_range(40, 50, y0, y1));
  ch.g.set_graph_style(gobject_graph::style_markers);
  // Markers have no segments between them, so a window without points has no range.
  EXPECT_FALSE(ch.g.get_y_data_range(12, 18, y0, y1));
}

TEST(GraphMapping, ValueToPixelRoundTripsOnEveryAxisKind) {
  struct kind {
    bool x, reverse;
    int usefulness;
  };
  const kind kinds[] = {{true, false, 0}, {true, true, 0}, {false, false, 0},
                        {false, true, 0}, {true, false, 1}, {true, true, 1}};
  graph_data_container box;
  const kwin::RECT plot{40, 10, 390, 260};
  for (const kind& k : kinds) {
    gobject_axis a = k.x ? box.create_x_axis() : box.create_y_axis();
    a.set_origin(-3);
    a.set_range(20, 2);
    a.set_reverse_mode(k.reverse);
    a.set_axis_usefulness(gobject_axis::axis_usefulness(k.usefulness));
    graph_draw_context c = context(box, plot);
    a.impl()->layout(c);
    for (double v : {-3.0, 0.0, 1.5, 7.25, 17.0}) {
      const int p = a.impl()->g2p(c, v);
      const double back = a.impl()->p2g(c, p);
      // A pixel is a whole number, so the way back may miss the value by up to one pixel's worth,
      // 1 / scale. Mapping that result again must still hit the same pixel.
      EXPECT_NEAR(back, v, 1.0 / a.get_scale() + 1e-9) << k.x << k.reverse << k.usefulness << " v=" << v;
      EXPECT_EQ(a.impl()->g2p(c, back), p);
    }
  }
}

TEST(GraphMapping, UsefulAxesShiftByHalfAPitchAndRoundAwayFromZero) {
  graph_data_container box;
  gobject_axis a = box.create_x_axis();
  a.set_range(10, 1);
  graph_draw_context c = context(box, {0, 0, 100, 100});
  a.impl()->layout(c);
  const int plain = a.impl()->g2p(c, 0);
  a.set_axis_usefulness(gobject_axis::usefulness_bars);
  const int shifted = a.impl()->g2p(c, 0);
  // Ten units over 100 pixels make a pitch of 10 pixels, and half of it is 5. The shift takes
  // effect without a new layout, and p2g takes it out again.
  EXPECT_EQ(shifted - plain, 5);
  EXPECT_EQ(a.impl()->p2g(c, shifted), 0);
  EXPECT_EQ(graph_round_pixel(2.1), 3);
  EXPECT_EQ(graph_round_pixel(-2.1), -3);
  EXPECT_EQ(graph_round_pixel(4.0), 4);
  // Values beyond the surface stay finite integers.
  EXPECT_GT(graph_round_pixel(1e300), 1 << 20);
  EXPECT_LT(graph_round_pixel(-std::numeric_limits<double>::infinity()), -(1 << 20));
  // The result is not checked; the call only has to return, since converting NaN to an integer
  // directly is undefined.
  graph_round_pixel(std::nan(""));
}

TEST(GraphMapping, FixedScaleFollowsTheWindow) {
  graph_data_container box;
  gobject_axis a = box.create_y_axis();
  a.set_range_mode(gobject_axis::range_fixed_scale);
  a.set_scale(50, 2.0);
  graph_draw_context c = context(box, {0, 0, 100, 200});
  a.impl()->layout(c);
  // The scale is 50 pixels for 2 units, or 25 per unit. The layout keeps it and derives the range
  // from the plot's height: 200 / 25 = 8.
  EXPECT_EQ(a.get_scale(), 25);
  double range, pitch;
  a.get_range(range, pitch);
  EXPECT_EQ(range, 8);
}

TEST(GraphContainer, RedrawCanBeSwitchedOff) {
  counting_owner owner;
  graph_data_container box(&owner);
  box.set_redraw(false);
  gobject_axis a = box.create_x_axis();
  a.set_origin(4);
  EXPECT_EQ(owner.redraws, 0);
  box.set_redraw(true);
  // Changes made while redrawing is off are not counted one by one; switching it on again asks for
  // a single redraw.
  EXPECT_EQ(owner.redraws, 1);
  EXPECT_EQ(box.margin().min.x, 3.0);
}

}  // namespace graph_objects_test
