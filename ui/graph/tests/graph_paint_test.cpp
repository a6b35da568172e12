// Painting a whole chart: a table of small charts against reviewed
// reference pictures, the series rules (vertical marker lines, connection
// flags, bars above the visible maximum, index label thinning, squared-off
// fills, custom backgrounds), hit tests and tooltip texts, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/graph/graph_container.h"
#include "ui/graph/graph_scale.h"
#include "ui/graph/tests/graph_test_util.h"

namespace graph_paint_test {

using namespace Kelo;
using namespace kwin;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Finite, unlike inf, so points at plus and minus this value count as data: a pair of them at one
// x stands for a vertical line through the whole plot.
constexpr double big = std::numeric_limits<double>::max();

// The order of the members matters: box takes the address of owner, and x and y are created from
// box while the members are initialised. Destruction runs the other way, so the axis handles go
// before the container and the container before its owner.
struct chart {
  graph_test::counting_owner owner;
  graph_data_container box{&owner};
  gobject_axis x = box.create_x_axis();
  gobject_axis y = box.create_y_axis();
  // The fonts are pinned before anything is painted, so label sizes, and with them the plot
  // rectangle, do not depend on the machine. The tooltip test expects the titles and units set
  // here.
  chart() {
    graph_test::pin_fonts();
    x.set_title(u"Time");
    x.set_unit(u"s");
    y.set_title(u"Level");
    y.set_unit(u"m");
  }
  // The points keep the order given, and each series shares the chart's one pair of axes. The
  // style is left at its default, so a test that depends on lines, bars or markers sets it itself.
  gobject_graph series(std::initializer_list<point_2<double>> pts) {
    gobject_graph g = box.create_graph(x, y);
    for (const auto& p : pts) g.push_back(p);
    return g;
  }
  // The chart takes the size of the canvas, so after a paint a position from g2p is also a pixel
  // position on that canvas.
  void paint(image_canvas& c) { box.paint_container(&c, {c.width(), c.height()}, true); }
};

const shape_line_style red{0, 2, {220, 0, 0, 255}};
const shape_line_style green_dash{1, 1, {0, 140, 0, 255}};

// Counts exact matches, so a pixel blended at a smoothed edge does not count. Right and bottom are
// exclusive, and an empty rectangle gives 0. The rectangle is not cut to the canvas here, so
// callers pass one that lies inside it.
int count_colour(const image_canvas& c, std::uint32_t colour, const RECT& r) {
  int n = 0;
  for (int yy = r.top; yy < r.bottom; ++yy)
    for (int xx = r.left; xx < r.right; ++xx) n += c.pixel(xx, yy) == colour;
  return n;
}

}  // namespace

// --- reference pictures ---------------------------------------------------------

TEST(GraphPictures, TableOfCharts) {
  // Must live until the loop at the end is done, because the charts are built and painted there
  // and not while the table is set up.
  const graph_test::utc_zone zone;  // for the clock axis
  struct entry {
    // Names the reference picture and also marks the failure message, so renaming an entry means
    // renaming its picture.
    const char* name;
    std::function<void(chart&)> build;
  };
  const entry entries[] = {
      {"series_styles",
       [](chart& ch) {
         // The arguments are the length of the range and the tick pitch, not a minimum and a
         // maximum. The lower end comes from set_origin.
         ch.x.set_range(10, 1);
         ch.y.set_range(10, 2);
         ch.x.set_display_guide_line(true);
         ch.y.set_display_guide_line(true);
         gobject_graph line = ch.series({{0, 1}, {2, 3}, {4, 2}, {6, 6}, {8, 5}, {10, 8}});
         line.set_graph_style(gobject_graph::style_line);
         line.set_line_style(red);
         gobject_graph both = ch.series({{0, 4}, {2, 6}, {4, 5}, {6, 9}, {8, 7}});
         both.set_line_style(green_dash);
         both.set_marker_style(marker_circle);
         both.set_marker_index_origin(1);
         gobject_graph marks = ch.series({{1, 8}, {3, 1}, {5, 3}, {7, 2}, {9, 4}});
         marks.set_graph_style(gobject_graph::style_markers);
         marks.set_marker_style(marker_triangle_up);
         marks.set_marker_size(6);
         gobject_graph picked = ch.series({{0, 9}, {10, 9.5}});
         picked.set_graph_style(gobject_graph::style_line);
         // Puts the look of a selected series into the picture, next to unselected ones.
         picked.set_selected(true);
       }},
      {"grouped_bars",
       [](chart& ch) {
         ch.x.set_origin(0);
         ch.x.set_range(5, 1);
         ch.x.set_axis_usefulness(gobject_axis::usefulness_bars);
         ch.y.set_range(10, 2);
         ch.y.set_zero_line(true, RGB(0, 0, 0), true);
         gobject_group group = ch.box.create_group();
         const shape_fill_style fills[] = {{0, 0, {200, 60, 60, 255}}, {2, 3, {40, 90, 200, 255}},
                                           {0, 0, {60, 170, 60, 255}}};
         for (int k = 0; k < 3; ++k) {
           // For k = 0, 1, 2 the heights are 2, 3, 4 at x = 0 and 5, 4, 3 at x = 1, so the steps
           // rise and then fall. At x = 2 the three are level, and at x = 4 the value 12 lies
           // above the visible maximum of 10.
           gobject_graph g = ch.series({{0, 2.0 + k}, {1, 5.0 - k}, {2, 7.0}, {3, 3.0 + 2 * k}, {4, 12.0}});
           g.set_graph_style(gobject_graph::style_bars);
           g.set_fill_style(fills[k]);
           g.set_line_style({0, 1, {0, 0, 0, 255}});
           g.set_bar_width_ratio(0.8);
           // Membership in the group makes the three bars at one x stand side by side instead of
           // covering each other.
           group.add_graph(g);
         }
       }},
      {"shaded_bars",
       [](chart& ch) {
         ch.x.set_range(6, 1);
         ch.x.set_axis_usefulness(gobject_axis::usefulness_bars);
         ch.y.set_origin(2);
         // With the origin at 2 the axis shows 2 to 10, so zero, the usual foot of a bar, lies
         // below the plot.
         ch.y.set_range(8, 2);
         gobject_graph g = ch.series({{0, 4}, {1, 7}, {2, 9}, {3, 5}, {4, 8}, {5, 6}});
         g.set_graph_style(gobject_graph::style_bars);
         g.set_bar_gradation(gobject_graph::bar_shaded);
         g.set_fill_style({0, 0, {30, 90, 180, 255}});
       }},
      {"fill_modes",
       [](chart& ch) {
         ch.x.set_range(10, 2);
         ch.y.set_range(10, 2);
         gobject_graph a = ch.series({{0, 6}, {3, 7}, {6, 6.5}, {10, 8}});
         // Starts at 1 and ends at 9 while its partner a runs from 0 to 10, so the fill between
         // them has to be squared off at both ends.
         gobject_graph b = ch.series({{1, 4}, {5, 5}, {9, 4.5}});
         gobject_graph c = ch.series({{0, 2}, {4, 3}, {7, 1.5}, {10, 2.5}});
         for (auto* g : {&a, &b, &c}) g->set_graph_style(gobject_graph::style_line);
         gobject_fill between = ch.box.create_fill(a, b);
         between.set_fill_style({0, 0, {255, 220, 120, 255}});
         // One side of this fill is the top edge of the plot instead of a series. The fill below c
         // uses the bottom edge in the same way.
         gobject_fill up = ch.box.create_fill(graph_top_x_axis(), a);
         up.set_fill_style({2, 5, {120, 120, 220, 255}});
         gobject_fill down = ch.box.create_fill(c, graph_bottom_x_axis());
         down.set_geographical_gradation(true);
       }},
      {"log_axis",
       [](chart& ch) {
         ch.x.set_range(10, 2);
         ch.y.set_log_scale(true);
         // On a logarithmic axis the origin, the range and the data are exponents of ten: -2 with
         // a range of 5 shows 0.01 to 1000, and the point at 2 with value -0.2 stands for about
         // 0.63.
         ch.y.set_origin(-2);
         ch.y.set_range(5, 1);
         ch.y.set_display_guide_line(true);
         ch.y.set_guide_precision(0, false);
         gobject_graph g = ch.series({{0, -1.5}, {2, -0.2}, {4, 0.7}, {6, 1.3}, {8, 2.4}, {10, 2.9}});
         g.set_graph_style(gobject_graph::style_line_markers);
         g.set_marker_style(marker_diamond);
       }},
      {"time_axis_midnight",
       [](chart& ch) {
         // At 60000 ms per unit x counts minutes from 22:00. The range of 240 therefore ends at
         // 02:00, the pitch of 60 gives hourly ticks, and midnight falls on x = 120, where the
         // date changes.
         ch.x.set_absolute_time(true, systime(2024, 3, 1, 22, 0, 0), 60000);
         ch.x.set_range(240, 60);
         ch.x.set_title(u"Clock");
         ch.x.set_unit(u"");
         ch.y.set_range(4, 1);
         gobject_graph g = ch.series({{0, 1}, {60, 2}, {120, 1.5}, {180, 3}, {240, 2.5}});
         g.set_graph_style(gobject_graph::style_line);
       }},
      {"reversed_axes",
       [](chart& ch) {
         ch.x.set_range(10, 2);
         ch.y.set_range(10, 2);
         ch.x.set_reverse_mode(true);
         ch.y.set_reverse_mode(true);
         ch.x.set_align(gobject_axis::align_opposite);
         ch.y.set_align(gobject_axis::align_opposite);
         gobject_graph g = ch.series({{0, 0}, {5, 8}, {10, 3}});
         g.set_line_style(red);
       }},
      {"texts_and_two_x_axes",
       [](chart& ch) {
         ch.x.set_range(10, 2);
         ch.y.set_range(10, 2);
         gobject_axis x2 = ch.box.create_x_axis();
         x2.set_range(100, 20);
         x2.set_title(u"Distance");
         x2.set_guide_font(nullptr, 9, 450);
         x2.set_guide_text_align(gobject_axis::text_align_rotated);
         gobject_axis top = ch.box.create_x_axis();
         top.set_align(gobject_axis::align_opposite);
         top.set_range(1, 0.5);
         top.set_title(u"Top");
         const int haligns[] = {0, 1, 2};
         const int valigns[] = {0, 1, 2};
         // The texts sit at (2, 2), (5, 5) and (8, 8). Each uses the same index for both
         // alignments, so the picture shows three of the nine combinations.
         for (int i = 0; i < 3; ++i) {
           gobject_text t = ch.box.create_text(ch.x, ch.y);
           t.set_text(u"Ab");
           t.set_position({2.0 + 3 * i, 2.0 + 3 * i});
           t.set_halign(haligns[i]);
           t.set_valign(valigns[i]);
           t.set_text_color(RGB(0, 0, 160));
         }
         gobject_text up = ch.box.create_text(ch.x, ch.y);
         up.set_text(u"Rising");
         up.set_font(nullptr, 10, 900, true);
         up.set_position({9, 5});
         gobject_graph g = ch.series({{0, 5}, {10, 5}});
         g.set_graph_style(gobject_graph::style_line);
       }},
  };
  for (const entry& e : entries) {
    // A new chart for each entry, so axes, series and fills of one picture cannot reach the next.
    chart ch;
    e.build(ch);
    image_canvas c(320, 240);
    ch.paint(c);
    // A mismatch does not end the loop, so one run reports each picture that differs.
    EXPECT_TRUE(kv_test::matches_golden(c, graph_test::golden_dir(), e.name, 8, 0.01)) << e.name;
  }
}

// --- series rules -------------------------------------------------------------------

TEST(GraphSeriesRules, VerticalMarkerLineSpansTheVisibleRange) {
  chart ch;
  ch.x.set_range(10, 1);
  ch.y.set_range(10, 1);
  // Both points have the same x, and their y values are too large to be mapped to pixels directly.
  // The line has to be cut to the plot before conversion to integers.
  gobject_graph g = ch.series({{5, big}, {5, -big}});
  g.set_graph_style(gobject_graph::style_line);
  image_canvas c(200, 150);
  ch.paint(c);
  std::vector<POINT> pts;
  // Asked for after the paint, so the points are computed with the same layout that plot_rect
  // reports.
  graph_draw_context ctx = ch.box.query_context();
  g.impl()->collect_points(ctx, pts);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0].x, pts[1].x);
  // The ends come out bottom first although the upper value was pushed first, so the order of the
  // result is not that of the data.
  EXPECT_EQ(pts[0].y, ch.box.plot_rect().bottom);
  EXPECT_EQ(pts[1].y, ch.box.plot_rect().top);
}

TEST(GraphSeriesRules, ConnectionFlagsAndEdgeMode) {
  chart ch;
  ch.x.set_range(10, 1);
  ch.y.set_range(10, 1);
  gobject_graph g = ch.box.create_graph(ch.x, ch.y);
  g.set_graph_style(gobject_graph::style_line);
  const point_2<double> pts[] = {{0, 1}, {2, 2}, {4, 3}, {6, 4}};
  // Without edge mode a segment needs the flag at both of its ends: 0 to 1 fails on the second
  // flag, 1 to 2 on its first, and 2 to 3 passes.
  const bool flags[] = {true, false, true, true};
  g.append(pts, flags, 4);
  image_canvas c(200, 150);
  ch.paint(c);
  graph_draw_context ctx = ch.box.query_context();
  std::vector<POINT> out;
  g.impl()->collect_points(ctx, out);
  // Each segment contributes both of its end points, so one segment gives two entries and two
  // segments give four.
  EXPECT_EQ(out.size(), 2u);  // only 2 -> 3
  EXPECT_EQ(out[0].x, ch.x.g2p(4));
  // In edge mode the flag of a segment's first point decides alone. Flag 0 now lets 0 to 1
  // through, while the false flag 1 still breaks the line between 1 and 2.
  g.set_edge_mode(true);
  // Cleared so that the count below belongs to the second call alone.
  out.clear();
  g.impl()->collect_points(ctx, out);
  EXPECT_EQ(out.size(), 4u);  // 0 -> 1 as well
  EXPECT_EQ(out[0].x, ch.x.g2p(0));
}

TEST(GraphSeriesRules, BarsAboveTheMaximumAndAboveAPositiveMinimum) {
  chart ch;
  ch.x.set_range(4, 1);
  ch.x.set_axis_usefulness(gobject_axis::usefulness_bars);
  ch.y.set_origin(10);
  ch.y.set_range(10, 2);  // visible 10 .. 20, a tenth is 1
  // The value is far beyond the visible maximum of 20, and the foot of the bar lies below the
  // visible minimum of 10, so neither end of the bar is inside the plot.
  gobject_graph g = ch.series({{1, 50}});
  g.set_graph_style(gobject_graph::style_bars);
  g.set_fill_style({0, 0, {0, 0, 255, 255}});
  // Outline and fill share one blue, so the pixel probes give the same answer whether they meet
  // the edge or the inside of the bar.
  g.set_line_style({0, 1, {0, 0, 255, 255}});
  ch.box.set_clipping(false);
  image_canvas c(200, 200);
  ch.paint(c);
  const int cx = ch.x.g2p(1);
  // The bar is clipped to the plot, so it starts below 9 (= 10 - 1) and
  // reaches above 21 (= 20 + 1): both plot edges are covered.
  const RECT plot = ch.box.plot_rect();
  // Two pixels inside the plot edge, which keeps the probe off the frame line.
  EXPECT_EQ(c.pixel(cx, plot.top + 2), 0x0000FFu);
  EXPECT_EQ(c.pixel(cx, plot.bottom - 2), 0x0000FFu);
  graph_tooltip_request req;
  EXPECT_EQ(ch.box.find_graph({cx, (plot.top + plot.bottom) / 2}, 1, &req).get(), g.get());
}

TEST(GraphSeriesRules, GroupedBarsTakeThirdsOfTheSlot) {
  chart ch;
  ch.x.set_range(4, 1);
  ch.y.set_range(10, 2);
  gobject_group group = ch.box.create_group();
  std::vector<gobject_graph> members;
  for (int k = 0; k < 3; ++k) {
    // The three members hold the same point, so only their place within the slot can tell them
    // apart.
    gobject_graph g = ch.series({{2, 5}});
    g.set_graph_style(gobject_graph::style_bars);
    g.set_bar_width_ratio(0.9);
    group.add_graph(g);
    members.push_back(g);
  }
  image_canvas c(240, 200);
  ch.paint(c);
  // The bars reach up to 5, so a height of 2 lies inside each of them and the scan depends on x
  // alone.
  const int y = ch.y.g2p(2);
  graph_draw_context ctx = ch.box.query_context();
  int prev_x = -1000;
  for (const auto& m : members) {
    // Each member answers in its own third, left to right.
    int found = -1;
    // The scan runs from tick 1 to tick 3 and so encloses the slot around 2. It stops at the first
    // hit, which is the left end of the member's bar.
    for (int x = ch.x.g2p(1); x < ch.x.g2p(3); ++x)
      if (m.impl()->hit_test(ctx, {x, y}, nullptr)) {
        found = x;
        break;
      }
    ASSERT_GE(found, 0);
    // Strictly greater, so two members starting at the same pixel would fail. The start value of
    // -1000 lets the first member pass.
    EXPECT_GT(found, prev_x);
    prev_x = found;
  }
}

TEST(GraphSeriesRules, IndexLabelsSkipOverlaps) {
  chart ch;
  ch.x.set_range(10, 1);
  ch.y.set_range(10, 1);
  gobject_graph sparse = ch.series({{2, 5}, {8, 5}});
  sparse.set_graph_style(gobject_graph::style_markers);
  sparse.set_marker_index_origin(0);
  image_canvas a(240, 200), b(240, 200);
  ch.paint(a);
  // Ten units share less than 240 pixels, so a step of 0.05 is under 1.2 pixels and the labels of
  // these points must collide.
  gobject_graph dense = ch.series({{4.00, 2}, {4.05, 2}, {4.10, 2}});
  dense.set_graph_style(gobject_graph::style_markers);
  dense.set_marker_index_origin(0);
  // Hidden so that the second canvas holds the labels of the crowded series alone.
  sparse.set_visible(false);
  ch.paint(b);
  // Two labels far apart are both written; three crowded ones give one.
  auto label_columns = [](const image_canvas& c, int y0, int y1) {
    int columns = 0;
    for (int x = 0; x < c.width(); ++x) {
      bool ink = false;
      // Black counts as ink, and a column counts once however many black pixels it has, so the
      // result measures the width of the written text.
      for (int y = y0; y < y1; ++y) ink |= c.pixel(x, y) == 0;
      columns += ink;
    }
    return columns;
  };
  const int ya = ch.y.g2p(5), yb = ch.y.g2p(2);
  // The band from 40 to 8 pixels above the points takes in the labels and leaves out the markers
  // themselves.
  const int two = label_columns(a, ya - 40, ya - 8), one = label_columns(b, yb - 40, yb - 8);
  EXPECT_GT(two, 0);
  EXPECT_GT(one, 0);
  EXPECT_LT(one, two);
}

TEST(GraphSeriesRules, FillsBetweenSeriesOfDifferentExtentsAreSquaredOff) {
  chart ch;
  ch.x.set_range(10, 1);
  ch.y.set_range(10, 1);
  gobject_graph a = ch.series({{0, 8}, {10, 8}});
  gobject_graph b = ch.series({{3, 2}, {6, 2}});
  a.set_graph_style(gobject_graph::style_line);
  b.set_graph_style(gobject_graph::style_line);
  gobject_fill f = ch.box.create_fill(a, b);
  f.set_fill_style({0, 0, {255, 0, 255, 255}});
  image_canvas c(240, 200);
  ch.paint(c);
  // The lower edge runs level with b's ends out to a's extent.
  const int y_mid = ch.y.g2p(5);
  // x = 1 and x = 9 lie outside b, which runs from 3 to 6, and y = 5 lies between the levels 2 and
  // 8. Both probes are filled only if b's level is carried out to a's ends.
  EXPECT_EQ(c.pixel(ch.x.g2p(1), y_mid), 0xFF00FFu);
  EXPECT_EQ(c.pixel(ch.x.g2p(9), y_mid), 0xFF00FFu);
  // Below b's level of 2, so the carried edge must keep the fill out of here.
  EXPECT_NE(c.pixel(ch.x.g2p(1), ch.y.g2p(1)), 0xFF00FFu);
}

namespace {
// Kept at namespace scope because the callback is a plain function and cannot capture. The test
// sets the count back before its first paint.
int background_calls = 0;
bool last_resized = false;
void background(custom_callback_func_params& p) {
  ++background_calls;
  last_resized = p.resized;
  p.dc->FillSolidRect(RECT{0, 0, p.size.cx, p.size.cy}, RGB(250, 240, 200));
}
}  // namespace

TEST(GraphSeriesRules, CustomBackgroundSeesResizes) {
  chart ch;
  gobject_custom_background bg = ch.box.create_custom_background(ch.x, ch.y);
  bg.set_callback_function(&background, 7);
  image_canvas big_c(300, 200), small_c(250, 150);
  background_calls = 0;
  ch.paint(big_c);
  EXPECT_TRUE(last_resized);  // first paint
  ch.paint(big_c);
  // The same size twice in a row is not a resize.
  EXPECT_FALSE(last_resized);
  ch.box.request_redraw();
  ch.paint(small_c);
  EXPECT_TRUE(last_resized);  // smaller than the surface
  ch.paint(small_c);
  // Unlike the repeat at 300 by 200, a repeat at the smaller size still reports a resize. A
  // callback must not read the flag as "differs from the last call".
  EXPECT_TRUE(last_resized);
  // One call per paint, including the repeats at an unchanged size.
  EXPECT_EQ(background_calls, 4);
  const RECT p = ch.box.plot_rect();
  // 0xFAF0C8 is the callback's 250, 240, 200 written with red first.
  EXPECT_EQ(small_c.pixel((p.left + p.right) / 2, (p.top + p.bottom) / 2), 0xFAF0C8u);
}

// --- hit tests and tooltips -------------------------------------------------------------

// The label of the rightmost tick, at the plot's right end, is whole: the
// plot leaves room for its right half, also after the window narrows (the
// room made on one pass of the layout was given back on the next).
TEST(GraphAxes, RightmostTickLabelStaysInsideTheWindow) {
  chart ch;
  ch.x.set_range(3000, 500);
  // Two decimals make the last label wide, so its right half needs visible room beyond the plot.
  ch.x.set_guide_precision(2, false);
  ch.y.set_range(10, 2);
  // One chart goes through the shrinking widths, so each later layout starts from what the wider
  // window left behind.
  for (int width : {479, 320, 240}) {
    image_canvas c(width, 200);
    ch.box.request_redraw();  // laid out again, as after a resize
    ch.paint(c);
    // Two pixels below the axis, so the axis line itself is not taken for label ink.
    const int X = ch.x.g2p(3000), below = ch.y.g2p(0) + 2;
    // Ink of the label around the tick, none in the right margin (3 mm).
    EXPECT_GT(count_colour(c, 0, {X - 8, below, X + 1, c.height()}), 0) << width;
    // At 96 dpi 3 mm is about 11.3 pixels, so the 10 columns checked lie within the margin.
    EXPECT_EQ(count_colour(c, 0, {width - 10, below, width, c.height()}), 0) << width << " tick at " << X;
  }
}

TEST(GraphHitTests, TableOfPointsAndTooltipTexts) {
  chart ch;
  ch.x.set_range(10, 1);
  ch.y.set_range(10, 1);
  gobject_graph line = ch.series({{0, 0}, {10, 10}});
  line.set_graph_style(gobject_graph::style_line);
  line.set_name(u"Gauge");
  line.set_tooltip_opt(gobject_graph::tooltip_on | gobject_graph::tooltip_name);
  gobject_graph marks = ch.series({{2, 8}});
  marks.set_graph_style(gobject_graph::style_markers);
  image_canvas c(240, 200);
  ch.paint(c);
  // x and y are in axis units and dx and dy in pixels, with dy growing downwards. A null want
  // means that nothing may be hit.
  struct row {
    double x, y;
    int dx, dy;
    const gobject_graph* want;
  };
  // The reach is a few pixels: an offset of 4 and 4 still hits the marker, while 6 to the side
  // misses it, as does 9 below the line.
  const row rows[] = {
      {5, 5, 0, 0, &line}, {5, 5, 3, -3, &line}, {5, 5, 0, 9, nullptr}, {2, 8, 4, 4, &marks}, {2, 8, 6, 0, nullptr},
  };
  for (const row& r : rows) {
    graph_tooltip_request req;
    const POINT p{ch.x.g2p(r.x) + r.dx, ch.y.g2p(r.y) + r.dy};
    const gobject_graph hit = ch.box.find_graph(p, 1, &req);
    EXPECT_EQ(hit.get(), r.want ? r.want->get() : nullptr) << r.x << "," << r.y << " +" << r.dx << "," << r.dy;
  }
  CKeloToolTipCtrl::tooltip_info info;
  // With an info attached, the search also writes the tooltip text. The requests in the loop above
  // have none and just find the object.
  graph_tooltip_request req{&info, {}};
  ch.owner.extra = u"ok";
  ASSERT_EQ(ch.box.find_graph({ch.x.g2p(5), ch.y.g2p(5)}, 1, &req).get(), line.get());
  // The series name, the x value, the y value and the owner's extra text, in this order.
  ASSERT_EQ(info.fields.size(), 4u);
  EXPECT_EQ(info.fields[0].label, u"Gauge");
  EXPECT_EQ(info.fields[1].label, u"Time");
  // The series has points at 0 and 10, so the value shown is taken between them.
  EXPECT_EQ(info.fields[1].value, u"5.0");
  EXPECT_EQ(info.fields[1].unit, u"s");
  EXPECT_EQ(info.fields[2].value, u"5.0");
  EXPECT_EQ(info.fields[3].value, u"ok");
  // The five searches without an info did not ask the owner for text; the one with an info did so
  // once.
  EXPECT_EQ(ch.owner.tooltips, 1);
}

TEST(GraphHitTests, TooltipOptionsAndSelection) {
  chart ch;
  ch.x.set_range(10, 1);
  ch.y.set_range(10, 1);
  gobject_graph a = ch.series({{0, 5}, {10, 5}});
  a.set_graph_style(gobject_graph::style_line);
  a.set_tooltip_opt(gobject_graph::tooltip_selected);
  gobject_graph b = ch.series({{0, 2}, {10, 2}});
  b.set_graph_style(gobject_graph::style_line);
  b.set_tooltip_opt(gobject_graph::tooltip_none);
  image_canvas c(240, 200);
  ch.paint(c);
  // Computed once, because the changes below affect selection and tooltip options and not the
  // layout.
  const POINT on_a{ch.x.g2p(5), ch.y.g2p(5)}, on_b{ch.x.g2p(5), ch.y.g2p(2)};
  graph_tooltip_request req;
  EXPECT_TRUE(ch.box.find_graph(on_a, 1, &req).empty());  // not yet selected
  EXPECT_TRUE(ch.box.find_graph(on_b, 1, &req).empty());  // never a tooltip...
  EXPECT_EQ(ch.box.find_graph(on_b, 1, nullptr).get(), b.get());  // ...but clicks find it
  // Takes effect without another paint, since the hit test reads the current selection.
  a.set_selected(true);
  EXPECT_EQ(ch.box.find_graph(on_a, 1, &req).get(), a.get());
  b.set_tooltip_opt(gobject_graph::tooltip_on);
  EXPECT_TRUE(ch.box.find_graph(on_b, 1, &req).empty());  // another object is selected
  a.set_selected(false);
  EXPECT_EQ(ch.box.find_graph(on_b, 1, &req).get(), b.get());
  // The second argument picks the draw order, and both series belong to order 1.
  EXPECT_TRUE(ch.box.find_graph(on_b, 0, nullptr).empty());  // other draw order
}

// --- bad input -------------------------------------------------------------------------

TEST(GraphBadInput, NothingIsDrawnWithoutFiniteValues) {
  // Sets 3 and 4 have a NaN or an infinity in each point. The last set is finite but far too large
  // for pixel coordinates.
  const std::vector<std::vector<point_2<double>>> sets = {
      {},
      {{3, 3}},
      {{2, 4}, {2, 4}, {2, 4}},
      {{std::nan(""), 1}, {2, std::nan("")}, {std::nan(""), std::nan("")}},
      {{inf, 1}, {2, -inf}, {-inf, inf}},
      {{1e300, 1e300}, {-1e300, -1e300}, {1e300, -1e300}},
  };
  for (int style = 0; style <= 3; ++style)
    for (std::size_t k = 0; k < sets.size(); ++k) {
      chart ch;
      ch.x.set_range(10, 1);
      ch.y.set_range(10, 1);
      gobject_graph g = ch.box.create_graph(ch.x, ch.y);
      g.set_graph_style(gobject_graph::graph_style(style));
      // Line, marker outline and fill share one colour, so whatever part of the series is drawn
      // gets counted.
      g.set_line_style({0, 1, {255, 0, 255, 255}});
      g.set_marker_line_style({0, 1, {255, 0, 255, 255}});
      g.set_fill_style({0, 0, {255, 0, 255, 255}});
      for (const auto& p : sets[k]) g.push_back(p);
      image_canvas c(200, 150);
      ch.paint(c);
      const RECT p = ch.box.plot_rect();
      const int drawn = count_colour(c, 0xFF00FF, {p.left + 1, p.top + 1, p.right, p.bottom});
      // The other sets hold finite points that may leave ink, or no points at all; for them it is
      // enough that painting returns.
      if (k == 3 || k == 4) { EXPECT_EQ(drawn, 0) << "style " << style << " set " << k; }
      graph_tooltip_request req;
      // The result does not matter here: the search has to cope with the same values as the
      // painting.
      ch.box.find_graph({p.left + 10, p.top + 10}, 1, &req);
    }
}

TEST(GraphBadInput, DegenerateAxesPaintWithoutHanging) {
  struct row {
    double origin, range, pitch;
  };
  // The last row has a pitch of 1e-3 at 1e17, where doubles are 16 apart, so adding the pitch
  // changes nothing and a plain loop would never advance. The row before it would advance, but
  // through some 1e10 ticks.
  const row rows[] = {{0, 0, 1}, {0, inf, 1}, {0, 10, -1}, {std::nan(""), 10, 1}, {1e300, 1e300, 1e290}, {1e17, 1, 1e-3}};
  for (const row& r : rows) {
    chart ch;
    gobject_axis_impl& xi = *ch.x.impl();
    // Written straight into the implementation, so the values reach the painting whatever the
    // setters would make of them.
    xi.m_origin = r.origin, xi.m_range = r.range, xi.m_pitch = r.pitch;
    gobject_axis_impl& yi = *ch.y.impl();
    yi.m_origin = r.origin, yi.m_range = r.range, yi.m_pitch = r.pitch;
    ch.x.set_display_guide_line(true);
    ch.y.set_display_guide_line(true);
    gobject_graph g = ch.series({{0, 0}, {1, 1}, {2, 0}});
    g.set_graph_style(gobject_graph::style_bars);
    image_canvas c(200, 150);
    ch.paint(c);
    // Getting here is the result; no pixels are compared.
    SUCCEED();
  }
}

}  // namespace graph_paint_test
