// The editable x-y graph without a window: bounds, transforms, fitting and
// zooming, editing ranges, extra curves, linking and the point-list
// utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/graph/editable_graph_view.h"
#include "ui/graph/tests/editable_graph_test_util.h"

namespace editable_graph_view_test {

using namespace Kelo;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();

// Records what the view tells its owner.
struct recording_owner : IKeloEditableGraph {
  // One entry per scale notice, holding the zoom that was passed, so tests can check both that a
  // notice came and that a refused change sent none.
  std::vector<double> zooms;
  int points_changed = 0;
  int ext_bounds_asked = 0;
  // Replaces the view's bounds when widen is set; with widen false the bounds pass through the
  // owner untouched.
  rect_2<double> widen_to{{0, 0}, {0, 0}};
  bool widen = false;

  void OnGraph_ScaleChanged(double zoom) override { zooms.push_back(zoom); }
  void OnGraph_SelectionChanged(bool, editable_graph_selection&) override {}
  void OnGraph_BeforeMovePoints(const editable_graph_selection&) override {}
  void OnGraph_AfterMovePoints(const editable_graph_selection&) override {}
  editable_graph_point OnGraph_InsertPoint(const editable_graph_point&, const point_2<double>&) override {
    // An empty point and the false results below are neutral answers: these tests drive the view
    // directly and not through owner decisions.
    return {};
  }
  bool OnGraph_DeletePoints(const editable_graph_selection&) override { return false; }
  void OnGraph_DrawPoints(KeloEGraphDrawContext&, const editable_graph_point&, const kwin::POINT&,
                          bool) const override {}
  void OnGraph_Draw(KeloEGraphDrawContext&) const override {}
  void OnGraph_PointsChanged() override { ++points_changed; }
  bool OnGraph_GetPointLineStyle(const editable_graph_point&, shape_line_style&) const override { return false; }
  void OnGraph_GetRightDataRange(CValueRange<double>&) override {}
  void OnGraph_DrawRightData(KeloEGraphDrawContext&) const override {}
  void OnGraph_GetExtDataBounds(rect_2<double>& b) const override {
    // The interface makes this callback const, so the counter is reached through const_cast. That
    // is defined behaviour only while the recorder itself is not a const object, so do not declare
    // one const in a test.
    ++const_cast<recording_owner*>(this)->ext_bounds_asked;
    if (widen) b = widen_to;
  }
  bool OnGraph_GetXAxisText(CKeloString&, double) const override { return false; }
  bool OnGraph_GetYAxisText(CKeloString&, double) const override { return false; }
  void OnGraph_MouseMove(const kwin::POINT&, const point_2<double>&) override {}
};

// Opens the view state so transforms can be checked on chosen values.
struct test_view : CKeloEditableGraphView {
  using CKeloEditableGraphView::CKeloEditableGraphView;
  // Writes the three fields directly, so nothing else is recomputed: pitch, span and fit mode keep
  // their earlier values. The pixels per graph unit are scale times zoom.
  void set_state(point_2<double> origin, vector_2<double> scale, double zoom) {
    m_origin = origin;
    m_scale = scale;
    m_zoom = zoom;
  }
  int refreshes = 0;

 protected:
  // Only counts and does not call the base, so no window is needed.
  void refresh() override { ++refreshes; }
};

using egraph_test::make_points;
using egraph_test::positions;

// Compares size first because ASSERT_EQ leaves this helper on a mismatch, which keeps the loop
// from indexing past the shorter list. It leaves only the helper, so the calling test goes on. The
// tolerance is absolute and suits the small coordinates used here.
void expect_points(const std::vector<point_2<double>>& got, const std::vector<point_2<double>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "point " << i;
  }
}

// A 400 x 300 client with the margins a 9-point font gives on screen.
struct sized_view {
  // The owner must stay declared before the view: members are built in declaration order and the
  // view is constructed from the owner.
  recording_owner owner;
  test_view view{owner};
  editable_graph_points pts;
  explicit sized_view(std::initializer_list<point_2<double>> p) : pts(make_points(p)) {
    // The order is left, bottom, top, right. For 400 x 300 this leaves 400 - 50 - 16 - 1 = 333
    // pixels across and 300 - 20 - 40 - 1 = 239 down, the numbers the fitting tests divide by.
    view.set_margins(50, 40, 20, 16);
    view.set_client_size(400, 300);
    // Both flags are false, so the editing ranges are not reset here; the ranges test passes true
    // as the last argument for that.
    view.set_edit_data(&pts, nullptr, false, false);
  }
  KeloEGraphDrawContext ctx() const { return KeloEGraphDrawContext(view); }
  kwin::RECT area() const { return view.screen_graph_area(); }
};

// Scale has to be positive as well as finite, since the transforms divide by it; origin and pitch
// only have to be finite.
bool view_state_finite(const CKeloEditableGraphView& v) {
  return std::isfinite(v.origin().x) && std::isfinite(v.origin().y) && std::isfinite(v.scale().x) &&
         std::isfinite(v.scale().y) && v.scale().x > 0 && v.scale().y > 0 && std::isfinite(v.pitch().x) &&
         std::isfinite(v.pitch().y);
}

}  // namespace

// --- records ------------------------------------------------------------------------

TEST(EditableGraphRecords, AxisLabelTrimsTheUnit) {
  struct row {
    const char16_t *name, *unit, *text, *stored_unit;
  };
  // Blanks go from both ends of the unit before the text is built. A unit that is empty after
  // trimming adds no brackets, so three spaces give the same label as no unit at all.
  const row rows[] = {{u"Depth", u"m", u"Depth(m)", u"m"},
                      {u"Depth", u"  m3/s ", u"Depth(m3/s)", u"m3/s"},
                      {u"Count", u"   ", u"Count", u""},
                      {u"Count", u"", u"Count", u""}};
  for (const row& r : rows) {
    KeloEditableGraphAxisLabel l;
    l.Init(r.name, r.unit);
    EXPECT_TRUE(l.text == r.text);
    EXPECT_TRUE(l.unit == r.stored_unit);
  }
}

TEST(EditableGraphRecords, StaircaseExtraCurve) {
  CKeloEditableGraphExtGraphData d;
  // The step mode has to be set before the points, because set_points does the conversion as it
  // stores them.
  d.m_step = 1;
  d.set_points({{0, 1}, {2, 3}, {5, 4}});
  // Each y is held until the next x, then the curve jumps: 1 runs from x = 0 to 2, 3 runs from 2
  // to 5. The last point only ends the final tread, so its y of 4 does not appear.
  expect_points(d.m_points, {{0, 1}, {2, 1}, {2, 3}, {5, 3}});
  // One point has no next x to run to, so the staircase is empty, and the earlier curve is
  // replaced rather than kept.
  d.set_points({{7, 7}});
  EXPECT_TRUE(d.m_points.empty());
  d.m_step = 0;
  d.set_points({{0, 1}, {2, 3}, {5, 4}});
  expect_points(d.m_points, {{0, 1}, {2, 3}, {5, 4}});
}

TEST(EditableGraphRecords, SelectionHoldsAPointOnce) {
  auto pts = make_points({{0, 0}, {1, 1}});
  editable_graph_selection sel;
  sel.insert({pts.front(), nullptr});
  // Same first point with a different second member: the selection compares the first only, so
  // this insert adds nothing and the size ends at 2.
  sel.insert({pts.front(), pts.back()});
  sel.insert({pts.back(), nullptr});
  EXPECT_EQ(sel.size(), 2u);
  // A copied point is a new object with no holders yet, so its reference count starts at 0 instead
  // of taking over the count of the source.
  CKeloEditableGraphPointImpl copy(*pts.front());
  EXPECT_EQ(copy.get_ref_count(), 0);
}

// --- bounds ---------------------------------------------------------------------------

TEST(EditableGraphBounds, WideningAndOwner) {
  recording_owner owner;
  test_view v(owner);
  EXPECT_EQ(v.get_bounds().max.x, 0);
  EXPECT_EQ(owner.ext_bounds_asked, 0) << "an empty curve does not ask the owner";

  // A single point has no extent, so each axis is widened by 0.5 both ways: x = 3 becomes 2.5 to
  // 3.5 and y = 7 becomes 6.5 to 7.5.
  auto one = make_points({{3, 7}});
  v.set_edit_data(&one, nullptr, false, false);
  const rect_2<double> b = v.get_bounds();
  EXPECT_DOUBLE_EQ(b.min.x, 2.5);
  EXPECT_DOUBLE_EQ(b.max.x, 3.5);
  EXPECT_DOUBLE_EQ(b.min.y, 6.5);
  EXPECT_DOUBLE_EQ(b.max.y, 7.5);
  EXPECT_EQ(owner.ext_bounds_asked, 1);

  // The owner is asked after the widening and its answer is final: the minimum is exactly -100,
  // with nothing added to it.
  owner.widen = true;
  owner.widen_to = {{-100, -100}, {100, 100}};
  EXPECT_EQ(v.get_bounds().min.x, -100);

  // Points that cannot be placed do not stretch the plain bounds.
  auto odd = make_points({{1, 2}, {nan_v, 50}, {inf, 0}, {4, -1}});
  // This overload works on a bare list and consults no owner. A point with one bad coordinate is
  // dropped whole, so the 50 beside the NaN does not become the maximum y.
  const rect_2<double> p = CKeloEditableGraphView::get_bounds(odd);
  EXPECT_EQ(p.min.x, 1);
  EXPECT_EQ(p.max.x, 4);
  EXPECT_EQ(p.min.y, -1);
  EXPECT_EQ(p.max.y, 2);
}

TEST(EditableGraphBounds, ResetRangesIncludeTheData) {
  struct row {
    std::initializer_list<point_2<double>> pts;
    CValueRange<double> x, y;
  };
  // The defaults are -10000 to 10000 for x and -100 to 10000 for y, and the data plus 5 percent of
  // its extent can only push them outwards. In the second row x spans 40000, so the margin is 2000
  // and the range -32000 to 12000; y spans 22000, so the margin is 1100. In the last row the width
  // 2e308 exceeds the largest double.
  const row rows[] = {
      {{{0, 0}, {20000, 5}}, {-10000, 21000}, {-100, 10000}},
      {{{-30000, -2000}, {10000, 20000}}, {-32000, 12000}, {-3100, 21100}},
      {{}, {-10000, 10000}, {-100, 10000}},
      {{{0, 0}, {1e308, 1}}, {-5e306, 1.05e308}, {-100, 10000}},
      // A margin that overflows falls back to the bounds themselves.
      {{{-1e308, 0}, {1e308, 1}}, {-1e308, 1e308}, {-100, 10000}},
  };
  for (const row& r : rows) {
    recording_owner owner;
    test_view v(owner);
    auto pts = make_points(r.pts);
    // Starts from a narrow range so that the expected values can come only from the reset in the
    // next call.
    v.SetXRange({0, 1});
    v.set_edit_data(&pts, nullptr, false, true);
    EXPECT_DOUBLE_EQ(v.XRange().minimum, r.x.minimum);
    EXPECT_DOUBLE_EQ(v.XRange().maximum, r.x.maximum);
    EXPECT_DOUBLE_EQ(v.YRange().minimum, r.y.minimum);
    EXPECT_DOUBLE_EQ(v.YRange().maximum, r.y.maximum);
    EXPECT_EQ(owner.points_changed, 1);
  }
}

// --- transforms -------------------------------------------------------------------------

TEST(EditableGraphTransforms, PixelsRoundAwayFromZero) {
  recording_owner owner;
  test_view v(owner);
  v.set_state({0, 0}, {1, 1}, 1);
  KeloEGraphDrawContext ctx;
  ctx.graph_area = {0, 0, 200, 100};
  struct row {
    double x;
    int px;
  };
  // Any real fraction moves to the next pixel away from zero, so 3.3 and 3.7 both give 4. The last
  // row shows a tolerance: an error as small as 1e-9 must not push a whole value one pixel on.
  const row rows[] = {{3, 3}, {3.3, 4}, {-3.3, -4}, {-3, -3}, {0, 0}, {3.7, 4}, {3 + 1e-9, 3}};
  for (const row& r : rows) EXPECT_EQ(v.g2p_x(ctx, r.x), r.px) << r.x;
  // Rounding comes after the y axis is flipped: 100 - 3.3 = 96.7 gives 97. Rounding the offset to
  // 4 first would give 96. Above the area, 100 - 103.3 = -3.3 gives -4.
  EXPECT_EQ(v.g2p_y(ctx, 3.3), 97);
  EXPECT_EQ(v.g2p_y(ctx, 103.3), -4);
}

TEST(EditableGraphTransforms, RoundTripsZoomAndFixedScale) {
  recording_owner owner;
  test_view v(owner);
  KeloEGraphDrawContext ctx;
  ctx.graph_area = {40, 10, 340, 210};
  v.set_state({-5, 100}, {4, 0.5}, 2);
  // x: 40 + 8 * (x + 5); y: 210 - 1 * (y - 100)
  EXPECT_EQ(v.g2p(ctx, {0, 150}), (kwin::POINT{80, 160}));
  EXPECT_DOUBLE_EQ(v.p2g_x(ctx, 80), 0);
  EXPECT_DOUBLE_EQ(v.p2g_y(ctx, 160), 150);
  // dp2g takes fractional pixels: (84 - 40) / 8 - 5 = 0.5.
  EXPECT_DOUBLE_EQ(v.dp2g(ctx, {84, 159.5}).x, 0.5);

  // Pixel y grows downwards and graph y upwards, so the corners have to be swapped for min to stay
  // below max: the bottom pixel 210 gives y = 100 and the top pixel 10 gives 300.
  const rect_2<double> r = v.p2g(ctx, kwin::RECT{40, 10, 340, 210});
  EXPECT_LT(r.min.y, r.max.y);
  EXPECT_DOUBLE_EQ(r.min.x, -5);
  EXPECT_DOUBLE_EQ(r.min.y, 100);
  EXPECT_DOUBLE_EQ(r.max.y, 300);

  // With the y scale fixed the zoom leaves y alone.
  v.set_y_axis_fixed_scale(true);
  // Now only the scale of 0.5 counts: 210 - 0.5 * (150 - 100) = 185, against 160 with the zoom of
  // 2. The inverse has to drop the zoom too, or the round trip fails.
  EXPECT_EQ(v.g2p_y(ctx, 150), 185);
  EXPECT_DOUBLE_EQ(v.p2g_y(ctx, 185), 150);

  // A zero scale divides by 1 instead.
  v.set_state({0, 0}, {0, 0}, 1);
  EXPECT_TRUE(std::isfinite(v.p2g_x(ctx, 100)));
  EXPECT_TRUE(std::isfinite(v.p2g_y(ctx, 100)));
}

// --- fitting and zooming ------------------------------------------------------------------

TEST(EditableGraphFit, SinglePointIsCentred) {
  sized_view s({{3, 7}});
  s.view.fit();
  // The bounds 2.5 to 3.5 gain 5 percent on each side, giving 2.45 to 3.55. The width of 1.1 is
  // what the 333 and 239 pixels are divided by.
  EXPECT_DOUBLE_EQ(s.view.origin().x, 2.45);
  EXPECT_DOUBLE_EQ(s.view.scale().x, 333 / 1.1);
  EXPECT_DOUBLE_EQ(s.view.scale().y, 239 / 1.1);
  const kwin::POINT p = s.view.g2p(s.ctx(), {3, 7});
  EXPECT_NEAR(p.x, (s.area().left + s.area().right) / 2, 1);
  EXPECT_NEAR(p.y, (s.area().top + s.area().bottom) / 2, 1);
  EXPECT_TRUE(s.view.fit_mode());
  // A fit reports exactly one notice, with the zoom at 1, as the fit itself is expressed in the
  // scale.
  EXPECT_EQ(s.owner.zooms, std::vector<double>{1.0});
  EXPECT_GT(s.view.pitch().x, 0);
  EXPECT_GT(s.view.span().x, 1.1 - 1e-12);
}

TEST(EditableGraphFit, EmptyCurveChangesNothing) {
  sized_view s({});
  s.view.fit();
  s.view.aspect_fit();
  // 1.0 and 100 are the values a new view starts with; without data neither fit may touch them or
  // notify the owner.
  EXPECT_EQ(s.view.scale().x, 1.0);
  EXPECT_EQ(s.view.pitch().x, 100);
  EXPECT_TRUE(s.owner.zooms.empty());
}

TEST(EditableGraphFit, ResizeRefitsOnlyInFitMode) {
  sized_view s({{0, 0}, {10, 10}});
  s.view.fit();
  const double origin = s.view.origin().x;
  s.view.set_client_size(800, 300);
  // The data spans 10 and gains 0.5 at each end, hence 11. Only the width changed, so the scale
  // follows it while the origin, which comes from the data, stays.
  EXPECT_DOUBLE_EQ(s.view.scale().x, (800 - 16 - 50 - 1) / 11.0);
  EXPECT_EQ(s.view.origin().x, origin);
  // A manual zoom ends fit mode, so the next resize must leave the scale as it was at 800 pixels.
  s.view.rescale({100, 100}, 2);
  s.view.set_client_size(400, 300);
  EXPECT_DOUBLE_EQ(s.view.scale().x, (800 - 16 - 50 - 1) / 11.0);
}

TEST(EditableGraphFit, AspectFitCentresVertically) {
  sized_view s({{0, 0}, {10, 10}});
  s.view.aspect_fit();
  // One scale serves both axes, so the data cannot fill both directions; the spare room is split
  // evenly, which puts the middle value 5 at the middle of the area.
  EXPECT_EQ(s.view.scale().y, s.view.scale().x);
  EXPECT_EQ(s.view.pitch().y, s.view.pitch().x);
  // An aspect fit does not count as fit mode, which a resize would otherwise answer with a plain
  // fit.
  EXPECT_FALSE(s.view.fit_mode());
  EXPECT_NEAR(s.view.g2p_y(s.ctx(), 5), (s.area().top + s.area().bottom) / 2, 1);
  EXPECT_NEAR(s.view.g2p_x(s.ctx(), 5), (s.area().left + s.area().right) / 2, 1);
}

TEST(EditableGraphFit, SetScaleRatiosAndRefusals) {
  sized_view s({{0, 0}, {10, 10}});
  ASSERT_TRUE(s.view.set_scale({1, 1}));
  // The axes alone would allow 333 / 11 = 30.3 and 239 / 11 = 21.7 pixels per unit. The ratio 1:1
  // takes the larger for both, so y runs past the area but stays centred, with value 5 near pixel
  // (217, 140).
  EXPECT_DOUBLE_EQ(s.view.scale().x, 333 / 11.0);
  EXPECT_DOUBLE_EQ(s.view.scale().y, s.view.scale().x);
  EXPECT_NEAR(s.view.g2p_x(s.ctx(), 5), 217, 1);
  EXPECT_NEAR(s.view.g2p_y(s.ctx(), 5), 140, 1);

  ASSERT_TRUE(s.view.set_scale({2, 1}));
  // At 2:1 the y axis sets the pace: 21.7 for y makes x 43.5, above the 30.3 that would just fit,
  // so now x runs past the area.
  EXPECT_DOUBLE_EQ(s.view.scale().y, 239 / 11.0);
  EXPECT_NEAR(s.view.scale().x / s.view.scale().y, 2, 1e-12);

  // Ratios without a positive part in both axes give no scale: refused.
  const vector_2<double> bad[] = {{0, 1}, {1, 0}, {-1, 1}, {1, -2}, {nan_v, 1}, {inf, 1}};
  const vector_2<double> before = s.view.scale();
  // Refusal has to be complete: the return value is false, both scales stay and the owner hears
  // nothing.
  const size_t notices = s.owner.zooms.size();
  for (const auto& r : bad) {
    EXPECT_FALSE(s.view.set_scale(r)) << r.x << ":" << r.y;
    EXPECT_EQ(s.view.scale().x, before.x);
    EXPECT_EQ(s.view.scale().y, before.y);
  }
  EXPECT_EQ(s.owner.zooms.size(), notices);
}

TEST(EditableGraphFit, RescaleKeepsTheAnchorValue) {
  sized_view s({{0, 0}, {10, 10}});
  s.view.fit();
  const kwin::POINT anchor{120, 90};
  const point_2<double> before = s.view.p2g(s.ctx(), anchor);
  // Keeping the value under the anchor means moving the origin. The anchor lies 70 pixels into the
  // area: 2.312 units at zoom 1, so x is about 1.812 there. At zoom 2.5 the same 70 pixels cover
  // 0.925 units, so the origin moves from -0.5 to about 0.887.
  s.view.rescale(anchor, 2.5);
  const point_2<double> after = s.view.p2g(s.ctx(), anchor);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  EXPECT_EQ(s.view.base_scale(), 2.5);
  EXPECT_FALSE(s.view.fit_mode());
  EXPECT_EQ(s.owner.zooms.back(), 2.5);

  // Zooms outside [0.01, 100] are ignored.
  const point_2<double> origin = s.view.origin();
  const size_t notices = s.owner.zooms.size();
  for (double z : {150.0, 100.5, 0.001, 0.0, -1.0, nan_v, inf}) {
    s.view.rescale(anchor, z);
    EXPECT_EQ(s.view.base_scale(), 2.5) << z;
  }
  EXPECT_EQ(s.view.origin().x, origin.x);
  EXPECT_EQ(s.owner.zooms.size(), notices);
  // The upper limit itself is accepted; 100.5 above was not.
  s.view.rescale(anchor, 100);
  EXPECT_EQ(s.view.base_scale(), 100);
}

TEST(EditableGraphFit, HugeAndEqualValuesKeepAUsableView) {
  // The cases are an extent near the largest double, an extent that overflows, no extent at all,
  // bad points mixed with good ones, and no usable point.
  const std::initializer_list<point_2<double>> cases[] = {
      {{0, 0}, {1e308, -1e308}},
      {{-1e308, 0}, {1e308, 1}},
      {{5, 5}, {5, 5}},
      {{0, 0}, {inf, nan_v}, {1, 1}},
      {{nan_v, nan_v}},
  };
  for (const auto& c : cases) {
    sized_view s(c);
    // The calls share one view on purpose, so each step also has to cope with the state the
    // previous one left behind.
    s.view.fit();
    EXPECT_TRUE(view_state_finite(s.view));
    s.view.aspect_fit();
    EXPECT_TRUE(view_state_finite(s.view));
    s.view.set_scale({1, 1});
    EXPECT_TRUE(view_state_finite(s.view));
    s.view.rescale({100, 100}, 3);
    EXPECT_TRUE(view_state_finite(s.view));
  }
}

TEST(EditableGraphFit, LinkedViewFollowsTheXAxis) {
  sized_view a({{0, 0}, {10, 10}});
  sized_view b({{100, 5}, {300, 6}});
  b.view.fit();
  // Kept from b's own fit to show that the link carries only x values: origin, scale, pitch and
  // span follow a, while y still suits b's data.
  const double by = b.view.origin().y;
  a.view.set_link_ctrl(&b.view, true);
  a.view.fit();
  EXPECT_EQ(b.view.origin().x, a.view.origin().x);
  EXPECT_EQ(b.view.scale().x, a.view.scale().x);
  EXPECT_EQ(b.view.pitch().x, a.view.pitch().x);
  EXPECT_EQ(b.view.span().x, a.view.span().x);
  EXPECT_EQ(b.view.origin().y, by);
  EXPECT_GT(b.view.refreshes, 0);
}

TEST(EditableGraphFit, RightAndFixedAxes) {
  recording_owner owner;
  test_view v(owner);
  KeloEGraphDrawContext ctx;
  ctx.graph_area = {0, 0, 300, 200};
  struct row {
    double min, max;
  };
  // An ordinary range, one with no height and one whose top is just above zero. The axis may reach
  // beyond the data but must cover it, so the checks are inequalities.
  for (const row& r : {row{0, 100}, row{7, 7}, row{-3, 2e-6}}) {
    v.calc_right_axis(ctx, r.min, r.max);
    const double top = v.right_origin() + 200 / v.right_scale();
    EXPECT_LE(v.right_origin(), r.min) << r.min;
    EXPECT_GE(top, r.max) << r.max;
    EXPECT_GT(v.right_pitch(), 0);
  }
  // A NaN limit gives the plain axis from 0 to 1: 200 pixels per unit with a mark each 0.1, so 0.5
  // lands at 200 - 0.5 * 200 = 100.
  v.calc_right_axis(ctx, nan_v, 1);
  EXPECT_EQ(v.right_origin(), 0);
  EXPECT_EQ(v.right_pitch(), 0.1);
  EXPECT_EQ(v.right_scale(), 200);
  EXPECT_EQ(v.g2p_y_right(ctx, 0.5), 100);
  EXPECT_DOUBLE_EQ(v.p2g_y_right(ctx, 100), 0.5);

  // Only in fixed-scale mode the y axis is laid over the extra curves.
  v.append_ext_graph(u"a", u"A", {{0, 10}, {5, 20}}, {0, 1, {0, 0, 0, 255}}, 0, false);
  v.calc_ext_graphs_axis(ctx);
  EXPECT_EQ(v.origin().y, 0);
  v.set_y_axis_fixed_scale(true);
  v.calc_ext_graphs_axis(ctx);
  // The curve's y values run from 10 to 20, and 5 percent of that extent adds 0.5 at each end, so
  // 9.5 to 20.5 must be visible.
  EXPECT_LE(v.origin().y, 9.5);
  EXPECT_GE(v.origin().y + 200 / v.scale().y, 20.5);
  // With no extra curves left the axis falls back to a range around zero that covers at least -0.5
  // to 0.5.
  v.remove_all_ext();
  v.calc_ext_graphs_axis(ctx);
  EXPECT_LE(v.origin().y, -0.5);
  EXPECT_GE(v.origin().y + 200 / v.scale().y, 0.5);
}

TEST(EditableGraphContent, ExtraCurvesByKey) {
  recording_owner owner;
  test_view v(owner);
  const shape_line_style style{0, 2, {255, 0, 0, 255}};
  v.append_ext_graph(u"b", u"B", {{0, 1}, {2, 3}, {5, 4}}, style, 1, true);
  v.append_ext_graph(u"B", u"upper", {{0, 0}}, style, 0, false);
  // Appending under a key in use replaces the whole entry, name, points and step mode, so there
  // are two curves and not three. Keys are case-sensitive, so B is a separate curve.
  v.append_ext_graph(u"b", u"B2", {{0, 1}, {2, 3}}, style, 0, false);
  ASSERT_EQ(v.ext_graphs().size(), 2u);
  EXPECT_TRUE(v.ext_graphs().begin()->first == u"B") << "ordinal order puts upper case first";
  EXPECT_TRUE(v.ext_graphs().at(u"b").m_name == u"B2");
  EXPECT_EQ(v.ext_graphs().at(u"b").m_points.size(), 2u);
  // Setting points never creates a curve: an unknown key returns false, and the later size check
  // shows that no entry was added.
  EXPECT_FALSE(v.set_ext_graph_points(u"c", {}));
  EXPECT_TRUE(v.set_ext_graph_points(u"B", {{1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(v.ext_graphs().at(u"B").m_points.size(), 3u);
  v.remove_ext_graph(u"B");
  EXPECT_EQ(v.ext_graphs().size(), 1u);
  v.append_vertical_line(3, style);
  v.append_text_box({1, 2}, u"note", 0xffffff);
  EXPECT_EQ(v.vertical_lines().size(), 1u);
  EXPECT_EQ(v.text_boxes().size(), 1u);
  v.remove_all_vertical_line();
  v.remove_all_text_box();
  EXPECT_TRUE(v.vertical_lines().empty());
  EXPECT_TRUE(v.text_boxes().empty());
}

// --- point-list utilities ------------------------------------------------------------------

TEST(EditableGraphPointList, GetY) {
  struct row {
    std::initializer_list<point_2<double>> pts;
    double x;
    bool ok;
    double y;
  };
  // Between points y is interpolated: x = 15 lies halfway from 10 to 0, giving 5. Outside the
  // curve the nearest end value is held, so -1 gives 0 and 12 gives 10. Two points at one x, an
  // empty list and NaN have no single answer and fail.
  const row rows[] = {
      {{{0, 0}, {10, 10}}, 4, true, 4},
      {{{0, 0}, {10, 10}}, -1, true, 0},
      {{{0, 0}, {10, 10}}, 12, true, 10},
      {{{0, 0}, {10, 10}}, 10, true, 10},
      {{{0, 0}, {0, 5}}, 0, false, 0},
      {{}, 1, false, 0},
      {{{2, 3}}, 2, true, 3},
      {{{0, 0}, {10, 10}, {20, 0}}, 15, true, 5},
      {{{0, 0}, {10, 10}}, nan_v, false, 0},
  };
  for (const row& r : rows) {
    const auto pts = make_points(r.pts);
    // The marker is outside all expected results, so a call that returns true without writing y is
    // caught.
    double y = -999;
    EXPECT_EQ(CKeloEditableGraphView::get_y(pts, r.x, y), r.ok) << r.x;
    if (r.ok) {
      EXPECT_DOUBLE_EQ(y, r.y) << r.x;
    }
  }
}

TEST(EditableGraphPointList, FlagsAndMonotony) {
  struct row {
    std::vector<bool> flags;
    bool consecutive;
  };
  // True means the set flags form one unbroken run, wherever it starts or ends. A list with no
  // flag set has no run and gives false, as does an empty list.
  const row rows[] = {{{0, 1, 1, 0}, true}, {{1, 0, 1}, false}, {{0, 0, 0}, false},
                      {{1, 1, 1}, true},    {{0, 0, 1}, true},   {{}, false}};
  for (const row& r : rows) {
    auto pts = make_points({});
    for (bool f : r.flags) {
      pts.push_back(editable_graph_point(new CKeloEditableGraphPointImpl()));
      pts.back()->set_work_flag(f);
    }
    EXPECT_EQ(CKeloEditableGraphView::check_consecutive_flags(pts), r.consecutive);
    CKeloEditableGraphView::set_work_flag(pts, true);
    // With all flags set the run covers the whole list, so only an empty list can still fail.
    EXPECT_EQ(CKeloEditableGraphView::check_consecutive_flags(pts), !r.flags.empty());
  }

  // The x values must strictly increase: an equal neighbour is enough to fail. One point passes,
  // but an empty list does not.
  EXPECT_FALSE(CKeloEditableGraphView::is_x_monotonically(make_points({{1, 0}, {2, 0}, {2, 0}})));
  EXPECT_FALSE(CKeloEditableGraphView::is_x_monotonically(make_points({})));
  EXPECT_FALSE(CKeloEditableGraphView::is_x_monotonically(make_points({{3, 0}, {2, 0}})));
  EXPECT_TRUE(CKeloEditableGraphView::is_x_monotonically(make_points({{1, 0}, {2, 5}, {2.5, -1}})));
  EXPECT_TRUE(CKeloEditableGraphView::is_x_monotonically(make_points({{1, 0}})));

  std::set<double> xs;
  CKeloEditableGraphView::enum_unique_x(make_points({{1, 0}, {2, 5}, {1, -1}}), xs);
  EXPECT_EQ(xs, (std::set<double>{1, 2}));
}

TEST(EditableGraphPointList, NormalizeAndShift) {
  auto a = make_points({{2, 3}, {4, 5}});
  CKeloEditableGraphView::normalize_position(a);
  expect_points(positions(a), {{0, 0}, {2, 2}});

  auto b = make_points({{0, 10}, {5, 20}, {10, 30}});
  // Each axis is shifted to zero and divided by its own extent: the middle point gives 5 / 10 and
  // (20 - 10) / 20, both 0.5.
  CKeloEditableGraphView::normalize(b);
  expect_points(positions(b), {{0, 0}, {0.5, 0.5}, {1, 1}});

  // A zero width shifts only.
  auto c = make_points({{3, 1}, {3, 5}});
  CKeloEditableGraphView::normalize(c);
  expect_points(positions(c), {{0, 0}, {0, 1}});

  auto empty = make_points({});
  CKeloEditableGraphView::normalize_position(empty);
  CKeloEditableGraphView::normalize(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(EditableGraphPointList, MergeByArcLength) {
  // a: straight, length 10, interior vertex at 0.3; b: bent, vertex at 0.5.
  const auto a = make_points({{0, 0}, {3, 0}, {10, 0}});
  const auto b = make_points({{0, 10}, {5, 10}, {5, 15}});
  polyline_2<point_2<double>> out;

  ASSERT_TRUE(CKeloEditableGraphView::merge(a, b, 0, out));
  // The result has a vertex at each length fraction where either curve has one: 0, 0.3, 0.5 and 1.
  // At weight 0 it follows a, with an added vertex at 0.5 that lies on its straight line.
  expect_points(out, {{0, 0}, {3, 0}, {5, 0}, {10, 0}});

  ASSERT_TRUE(CKeloEditableGraphView::merge(a, b, 1, out));
  expect_points(out, {{0, 10}, {3, 10}, {5, 10}, {5, 15}});

  ASSERT_TRUE(CKeloEditableGraphView::merge(a, b, 0.5, out));
  // Points at equal fractions are averaged. At 0.3 a is at (3, 0) and b at (3, 10), giving (3, 5);
  // at the end (10, 0) and (5, 15) give (7.5, 7.5).
  expect_points(out, {{0, 5}, {3, 5}, {5, 5}, {7.5, 7.5}});

  // A curve of no length stays at its first point; no stray values.
  const auto still = make_points({{1, 1}, {1, 1}, {1, 1}});
  // Fractions of a zero length would be 0 / 0, and a NaN in the output would fail the comparison
  // with 1.
  ASSERT_TRUE(CKeloEditableGraphView::merge(still, b, 0, out));
  for (const auto& p : out) EXPECT_EQ(p.x, 1);

  // Nothing to blend with an empty curve.
  out.assign(3, {9, 9});
  EXPECT_FALSE(CKeloEditableGraphView::merge(make_points({}), b, 0.5, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(CKeloEditableGraphView::merge(a, make_points({}), 0.5, out));
}

}  // namespace editable_graph_view_test
