// Editing the x-y graph without a window: scripted mouse and key input
// (hit boxes, drag threshold, axis locks, range clamps, toggles, rubber
// bands, insertion, deletion rules) and undo and redo through the owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "ui/controls/cursors.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/graph_base_dialog.h"
#include "ui/graph/graph_edit_owner.h"
#include "ui/graph/tests/editable_graph_test_util.h"

namespace editable_graph_edit_test {

using namespace Kelo;
using kwin::MK_CONTROL;
using kwin::POINT;

namespace {

// Records what only a window would do and lets tests hold keys.
struct scripted_editor : CKeloEditableGraphEditor {
  using CKeloEditableGraphEditor::CKeloEditableGraphEditor;
  // A test sets shift and ctrl, and key_held reads them. The remaining fields work the other way:
  // the overrides below write them and tests read them.
  bool shift = false, ctrl = false, captured = false, timer = false;
  kwin::HICON cursor{};
  int tooltips = 0, hides = 0, refreshes = 0;
  CKeloToolTipCtrl::tooltip_info last_tip;

  // Writes the view directly, so neither a fit nor a zoom limit can alter the numbers. With the
  // zoom at 1, pixel positions follow from origin and scale alone.
  void set_view(point_2<double> origin, vector_2<double> scale) {
    m_origin = origin;
    m_scale = scale;
    m_zoom = 1;
  }

 protected:
  void capture_mouse(bool c) override { captured = c; }
  void set_auto_scroll_timer(bool on) override { timer = on; }
  void show_cursor(kwin::HICON c) override { cursor = c; }
  void show_tooltip(const CKeloToolTipCtrl::tooltip_info& i) override {
    ++tooltips;
    last_tip = i;
  }
  void hide_tooltip(int) override { ++hides; }
  // Any key other than Shift and Control counts as released.
  bool key_held(kwin::UINT vk) const override {
    return (vk == kwin::VK_SHIFT && shift) || (vk == kwin::VK_CONTROL && ctrl);
  }
  void refresh() override { ++refreshes; }
};

// The owner with a point factory, counting what it hears.
struct test_owner : CKeloGraphEditOwner {
  int selection_reports = 0, points_changed = 0;
  std::vector<point_2<double>> inserted_at;
  // Notes the requested position and then lets the base class do the real insertion, so the undo
  // record is made as usual.
  editable_graph_point OnGraph_InsertPoint(const editable_graph_point& before, const point_2<double>& at) override {
    inserted_at.push_back(at);
    return CKeloGraphEditOwner::OnGraph_InsertPoint(before, at);
  }
  // Insertion needs an owner that can make points; the plain base owner makes none, as OwnerRules
  // shows.
  editable_graph_point CreatePoint(const point_2<double>& at) override {
    return editable_graph_point(new CKeloEditableGraphPointImpl(at));
  }
  void OnGraph_SelectionChanged(bool, editable_graph_selection&) override { ++selection_reports; }
  void OnGraph_PointsChanged() override { ++points_changed; }
};

using egraph_test::make_points;
using egraph_test::positions;

// Compares without a tolerance, because undo and redo have to restore the stored coordinates and
// not recompute them.
bool same_positions(const std::vector<point_2<double>>& a, const std::vector<point_2<double>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// Lists the addresses of the points in curve order. Comparing these shows that undo puts back the
// same objects and not equal copies, which matters because selections refer to points by identity.
std::vector<const CKeloEditableGraphPointImpl*> identities(const editable_graph_points& pts) {
  std::vector<const CKeloEditableGraphPointImpl*> out;
  for (const auto& p : pts) out.push_back(p.get());
  return out;
}

// Takes the first point of each selected pair, so it suits point selections. The result is sorted
// by address, and expected lists must be sorted the same way before comparing.
std::vector<const CKeloEditableGraphPointImpl*> selected_points(const CKeloEditableGraphEditor& e) {
  std::vector<const CKeloEditableGraphPointImpl*> out;
  for (const auto& r : e.selected()) out.push_back(r.first.get());
  std::sort(out.begin(), out.end());
  return out;
}

// A 400 x 300 client, graph area (50, 20)-(384, 260), 10 pixels per unit
// from the origin (0, 0): value (x, y) sits at pixel (50 + 10x, 260 - 10y).
struct bench {
  test_owner owner;
  scripted_editor graph{owner};
  editable_graph_points pts;
  // The order matters: margins and client size define the graph area, and the view is set after
  // the data so that the fixed origin and scale are the ones in force when a test starts.
  explicit bench(editable_graph_points p) : pts(std::move(p)) {
    owner.attach_graph(graph);
    graph.set_margins(50, 40, 20, 16);
    graph.set_client_size(400, 300);
    graph.set_edit_data(&pts, nullptr, false, false);
    graph.set_view({0, 0}, {10, 10});
    graph.set_cursor_mode(CKeloEditableGraphView::cursor_point);
  }
  bench() : bench(make_points({{5, 5}, {10, 10}, {20, 10}, {25, 5}})) {}
  // Inverts the y axis, since pixels grow downwards: (15, 10) gives (200, 160). Fractions of a
  // pixel are cut off.
  static POINT px(double x, double y) { return {int(50 + 10 * x), int(260 - 10 * y)}; }
  // Counts along the curve as it is now, so after an insertion or deletion the same index can name
  // another point.
  editable_graph_point at(size_t i) const { return *std::next(pts.begin(), long(i)); }
  // Press, move and release as the mouse would.
  void drag(POINT from, POINT to, std::uint32_t flags = 0) {
    // The move before the press brings the hover state to the press position, as it would be with
    // a real mouse.
    graph.on_mouse_move(flags, from);
    graph.on_lbutton_down(flags, from);
    graph.on_mouse_move(flags, to);
    graph.on_lbutton_up(flags, to);
  }
  // Press and release at the same pixel stay under the drag threshold, so nothing is moved.
  void click(POINT p, std::uint32_t flags = 0) { drag(p, p, flags); }
};

}  // namespace

// --- hit tests -------------------------------------------------------------------------

TEST(EditableGraphInput, PointHitBoxReachesFourBeforeAndFiveAfter) {
  bench b;
  // Offsets from -4 to 4 hit and 5 misses in every direction tried. The corners (-4, 4) and (4,
  // -4) hit as well, so the area is a square and not a circle.
  const POINT c = bench::px(5, 5);  // (100, 210)
  struct row {
    int dx, dy;
    bool hit;
  };
  const row rows[] = {{0, 0, true},   {-4, 0, true},  {-5, 0, false}, {4, 0, true},  {5, 0, false},
                      {0, -4, true},  {0, -5, false}, {0, 4, true},   {0, 5, false}, {-4, 4, true},
                      {4, -4, true},  {5, 5, false}};
  for (const row& r : rows) {
    KeloEditableGraphHittestInfo hit;
    EXPECT_EQ(b.graph.hittest_point(POINT{c.x + r.dx, c.y + r.dy}, hit), r.hit) << r.dx << "," << r.dy;
    if (r.hit) {
      EXPECT_EQ(hit.kind, KeloEditableGraphHittestInfo::point);
      EXPECT_EQ(hit.first.get(), b.at(0).get());
      // A hit also reports the following point of the curve as second.
      EXPECT_EQ(hit.second.get(), b.at(1).get());
    }
  }
  EXPECT_EQ(b.graph.GetPointIndex(bench::px(20, 10)), 2u);
  // A position without a point gives the largest size_t value, not 0, which would be a valid
  // index.
  EXPECT_EQ(b.graph.GetPointIndex(POINT{0, 0}), std::size_t(-1));
}

TEST(EditableGraphInput, HitOrderSelectedThenPointsThenSegments) {
  bench b;
  KeloEditableGraphHittestInfo hit;
  b.graph.hittest(bench::px(15, 10), hit, false);  // middle of the flat segment
  EXPECT_EQ(hit.kind, KeloEditableGraphHittestInfo::segment);
  EXPECT_EQ(hit.first.get(), b.at(1).get());
  EXPECT_EQ(hit.second.get(), b.at(2).get());
  b.graph.hittest(POINT{200, 163}, hit, false);  // 3 pixels off it
  EXPECT_EQ(hit.kind, KeloEditableGraphHittestInfo::segment);
  b.graph.hittest(POINT{200, 164}, hit, false);  // 4 pixels: no longer
  EXPECT_EQ(hit.kind, KeloEditableGraphHittestInfo::nothing);
  b.click(bench::px(10, 10));
  b.graph.hittest(bench::px(10, 10), hit, false);
  EXPECT_EQ(hit.kind, KeloEditableGraphHittestInfo::selected_point);
  // The last argument makes the test ignore the selection, so the same pixel now reports an
  // ordinary point.
  b.graph.hittest(bench::px(10, 10), hit, true);
  EXPECT_EQ(hit.kind, KeloEditableGraphHittestInfo::point);
}

// --- dragging ------------------------------------------------------------------------------

TEST(EditableGraphInput, DragFollowsOnlyFromThreePixels) {
  // The threshold is judged per axis: (2, 2) does not start a move, while 3 pixels on either axis
  // do. At 10 pixels per unit, 3 pixels are 0.3 units, and a negative dy is a move up, hence +0.3.
  struct row {
    int dx, dy;
    double moved_x, moved_y;
  };
  const row rows[] = {{2, 2, 0, 0}, {-2, 2, 0, 0}, {2, -2, 0, 0}, {3, 0, 0.3, 0}, {0, -3, 0, 0.3}, {-3, 3, -0.3, -0.3}};
  for (const row& r : rows) {
    bench b;
    const POINT from = bench::px(10, 10);
    b.graph.on_mouse_move(0, from);
    b.graph.on_lbutton_down(0, from);
    ASSERT_TRUE(b.graph.dragging());
    // Pressing on an unselected point selects it at once, so the hover kind has already changed
    // when the drag begins.
    ASSERT_EQ(b.graph.hover().kind, KeloEditableGraphHittestInfo::selected_point);
    b.graph.on_mouse_move(0, POINT{from.x + r.dx, from.y + r.dy});
    EXPECT_NEAR(b.graph.drag_offset().x, r.moved_x, 1e-9) << r.dx << "," << r.dy;
    EXPECT_NEAR(b.graph.drag_offset().y, r.moved_y, 1e-9) << r.dx << "," << r.dy;
    // Once passed, the threshold stays off: back to 1 pixel still moves.
    b.graph.on_mouse_move(0, POINT{from.x + 1, from.y});
    // One pixel is 0.1 units once the drag has started, and still 0 if the threshold was never
    // reached.
    EXPECT_NEAR(b.graph.drag_offset().x, (r.moved_x != 0 || r.moved_y != 0) ? 0.1 : 0, 1e-9);
    b.graph.on_lbutton_up(0, POINT{from.x + 1, from.y});
    EXPECT_FALSE(b.graph.dragging());
    // Release must give the mouse back, whether or not anything was moved.
    EXPECT_FALSE(b.graph.captured);
  }
}

TEST(EditableGraphInput, ShiftLocksTheAxisOfSmallerMovement) {
  struct row {
    int dx, dy, flags;
    bool shift;
    int lock;
    double ox, oy;
  };
  // Moving 20 right and 5 down is 2.0 and -0.5 units. With Shift the larger movement wins and the
  // other axis is held at 0; the edit flags hold their axis without Shift and whatever the
  // direction.
  const row rows[] = {
      {20, 5, 0, true, CKeloEditableGraphEditor::lock_y, 2.0, 0},    // mostly across: y stays
      {5, -20, 0, true, CKeloEditableGraphEditor::lock_x, 0, 2.0},   // mostly up: x stays
      {20, 5, 0, false, CKeloEditableGraphEditor::lock_none, 2.0, -0.5},
      {20, 5, CKeloEditableGraphView::edit_lock_y, false, CKeloEditableGraphEditor::lock_y, 2.0, 0},
      {20, 5, CKeloEditableGraphView::edit_lock_x, false, CKeloEditableGraphEditor::lock_x, 0, -0.5},
  };
  for (const row& r : rows) {
    bench b;
    b.graph.SetEditFlags(r.flags);
    b.graph.shift = r.shift;
    const POINT from = bench::px(10, 10);
    b.graph.on_mouse_move(0, from);
    b.graph.on_lbutton_down(0, from);
    b.graph.on_mouse_move(0, POINT{from.x + r.dx, from.y + r.dy});
    EXPECT_EQ(b.graph.axis_lock(), r.lock) << r.dx << "," << r.dy;
    EXPECT_NEAR(b.graph.drag_offset().x, r.ox, 1e-9);
    EXPECT_NEAR(b.graph.drag_offset().y, r.oy, 1e-9);
    // The drag tooltip shows the offsets.
    ASSERT_EQ(b.graph.last_tip.fields.size(), 3u);
    b.graph.on_lbutton_up(0, POINT{from.x + r.dx, from.y + r.dy});
    EXPECT_NEAR(b.at(1)->point().x, 10 + r.ox, 1e-9);
    EXPECT_NEAR(b.at(1)->point().y, 10 + r.oy, 1e-9);
    // The tooltip shown during the drag is hidden exactly once, by the release.
    EXPECT_EQ(b.graph.hides, 1);
  }
}

TEST(EditableGraphInput, ReleasingShiftMidDragUnlocks) {
  bench b;
  b.graph.shift = true;
  const POINT from = bench::px(10, 10);
  b.graph.on_mouse_move(0, from);
  b.graph.on_lbutton_down(0, from);
  b.graph.on_mouse_move(0, POINT{from.x + 20, from.y + 5});
  EXPECT_EQ(b.graph.axis_lock(), CKeloEditableGraphEditor::lock_y);
  // The key state changes before the key-up event is delivered, so that key_held agrees with the
  // event when the lock is worked out again.
  b.graph.shift = false;
  b.graph.on_keyup(kwin::VK_SHIFT);
  EXPECT_EQ(b.graph.axis_lock(), CKeloEditableGraphEditor::lock_none);
  // The 5 pixels down count again straight away, without another mouse move, so the key event
  // itself recomputes the offset from the last position.
  EXPECT_NEAR(b.graph.drag_offset().y, -0.5, 1e-9);
}

TEST(EditableGraphInput, DragStopsAtTheRangeBounds) {
  struct row {
    CValueRange<double> xr, yr;
    int dx, dy;
    point_2<double> end;
  };
  // Each drag asks for 5 units (50 pixels) along one axis. The point stops on the bound instead of
  // the whole move being refused: from y = 10 with a maximum of 12 it ends at 12, not 15.
  const row rows[] = {
      {{-10000, 10000}, {-100, 12}, 0, -50, {10, 12}},   // up against y max
      {{-10000, 10000}, {9, 10000}, 0, 50, {10, 9}},     // down against y min
      {{-10000, 11}, {-100, 10000}, 50, 0, {11, 10}},    // right against x max
      {{8, 10000}, {-100, 10000}, -50, 0, {8, 10}},      // left against x min
      {{-10000, 10000}, {-100, 10}, 0, -50, {10, 10}},   // already at the max: stays
  };
  for (const row& r : rows) {
    bench b;
    b.graph.SetXRange(r.xr);
    b.graph.SetYRange(r.yr);
    const POINT from = bench::px(10, 10);
    b.drag(from, POINT{from.x + r.dx, from.y + r.dy});
    EXPECT_NEAR(b.at(1)->point().x, r.end.x, 1e-9) << r.dx << "," << r.dy;
    EXPECT_NEAR(b.at(1)->point().y, r.end.y, 1e-9) << r.dx << "," << r.dy;
  }
}

TEST(EditableGraphInput, AutoScrollOutsideTheAreaStopsInside) {
  bench b;
  const POINT from = bench::px(10, 10);
  b.graph.on_mouse_move(0, from);
  b.graph.on_lbutton_down(0, from);
  b.graph.on_mouse_move(0, POINT{395, 150});  // right of the area
  // The area ends at x = 384, so 395 is outside and the editor asks for its scroll timer. No timer
  // runs here; the test calls the tick itself.
  EXPECT_TRUE(b.graph.timer);
  const double before = b.graph.origin().x;
  b.graph.on_auto_scroll_timer();
  EXPECT_GT(b.graph.origin().x, before);
  b.graph.on_mouse_move(0, POINT{200, 150});
  b.graph.on_auto_scroll_timer();
  // The tick that finds the mouse back inside the area is the one that ends scrolling, so the
  // check follows a tick and not just the move.
  EXPECT_FALSE(b.graph.timer);
  EXPECT_FALSE(b.graph.auto_scrolling());
  b.graph.on_lbutton_up(0, POINT{200, 150});
}

// --- selection ----------------------------------------------------------------------------------

TEST(EditableGraphInput, CtrlTogglesAndRubberBands) {
  bench b;
  const auto A = b.at(0).get(), B = b.at(1).get(), C = b.at(2).get(), D = b.at(3).get();
  // Expected lists are put in address order, because that is how selected_points returns them.
  auto sorted = [](std::vector<const CKeloEditableGraphPointImpl*> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  b.click(bench::px(5, 5));
  EXPECT_EQ(selected_points(b.graph), sorted({A}));
  b.click(bench::px(10, 10), MK_CONTROL);
  EXPECT_EQ(selected_points(b.graph), sorted({A, B}));
  b.click(bench::px(5, 5), MK_CONTROL);
  EXPECT_EQ(selected_points(b.graph), sorted({B}));
  // A band over C and D with Ctrl adds them.
  b.drag(POINT{240, 100}, POINT{320, 230}, MK_CONTROL);
  // The band covers x from 19 to 27 and y from 3 to 16 in graph values. That takes in C (20, 10)
  // and D (25, 5) but not B (10, 10), which is still selected because of Ctrl.
  EXPECT_EQ(selected_points(b.graph), sorted({B, C, D}));
  // Without Ctrl it replaces the selection.
  b.drag(POINT{240, 100}, POINT{320, 230});
  EXPECT_EQ(selected_points(b.graph), sorted({C, D}));
  // A click on nothing clears it.
  b.click(POINT{370, 40});
  EXPECT_TRUE(b.graph.selected().empty());
  // With nothing selected and no drag under way, Escape is reported as not handled.
  EXPECT_TRUE(b.graph.on_keydown(kwin::VK_ESCAPE) == false);
}

TEST(EditableGraphInput, SegmentModeSelectsSegments) {
  bench b;
  b.graph.set_cursor_mode(CKeloEditableGraphView::cursor_segment);
  b.click(bench::px(15, 10));
  ASSERT_EQ(b.graph.selected().size(), 1u);
  // A selected segment is stored as the pair of its end points in curve order, where a selected
  // point has an empty second part.
  EXPECT_EQ(b.graph.selected().begin()->first.get(), b.at(1).get());
  EXPECT_EQ(b.graph.selected().begin()->second.get(), b.at(2).get());
  // The same click in point mode would insert a point; in this mode it only selects.
  EXPECT_TRUE(b.owner.inserted_at.empty());
  // A band over the right half takes the segments reaching into it.
  b.drag(POINT{240, 100}, POINT{320, 230});
  // The band starts at x = 19, so it catches the end of the segment from B to C as well as the one
  // from C to D, but not the first segment.
  EXPECT_EQ(b.graph.selected().size(), 2u);
  // Switching to points empties a segment selection.
  b.graph.set_cursor_mode(CKeloEditableGraphView::cursor_point);
  EXPECT_TRUE(b.graph.selected().empty());
}

// --- insertion and deletion -----------------------------------------------------------------------

TEST(EditableGraphInput, ClickOnASegmentInsertsAtTheFoot) {
  bench b(make_points({{0, 0}, {20, 20}}));
  // (10, 10) sits at pixel (150, 160); the click is 2 pixels right of it.
  b.graph.on_lbutton_down(0, POINT{152, 160});
  ASSERT_EQ(b.owner.inserted_at.size(), 1u);
  // Pixel (152, 160) is the value (10.2, 10). Its foot on the line y = x is the mean of both
  // coordinates on each axis: (10.2 + 10) / 2 = 10.1.
  EXPECT_NEAR(b.owner.inserted_at[0].x, 10.1, 1e-9);
  EXPECT_NEAR(b.owner.inserted_at[0].y, 10.1, 1e-9);
  ASSERT_EQ(b.pts.size(), 3u);
  EXPECT_EQ(b.graph.selected().size(), 1u);
  EXPECT_EQ(b.graph.selected().begin()->first.get(), b.at(1).get());
  // The new point is already selected and held after the press, so the same gesture can insert a
  // point and move it into place.
  EXPECT_TRUE(b.graph.dragging());
  EXPECT_EQ(b.graph.hover().kind, KeloEditableGraphHittestInfo::selected_point);
  b.graph.on_lbutton_up(0, POINT{152, 160});
  EXPECT_TRUE(b.owner.IsModified());
  // Flag bit 1 selects instead of inserting; a refusing owner inserts nothing.
  bench c(make_points({{0, 0}, {20, 20}}));
  c.graph.SetEditFlags(CKeloEditableGraphView::edit_no_insert);
  c.click(POINT{152, 160});
  EXPECT_TRUE(c.owner.inserted_at.empty());
  EXPECT_EQ(c.pts.size(), 2u);
}

TEST(EditableGraphInput, DeleteRefusals) {
  struct row {
    const char* name;
    int flags;
    bool segments, mid_drag;
    size_t left;
  };
  const row rows[] = {{"allowed", 0, false, false, 3},
                      {"flag bit 2", CKeloEditableGraphView::edit_no_delete, false, false, 4},
                      {"segment selection", 0, true, false, 4},
                      {"during a drag", 0, false, true, 4}};
  for (const row& r : rows) {
    bench b;
    b.graph.SetEditFlags(r.flags);
    if (r.segments) b.graph.set_cursor_mode(CKeloEditableGraphView::cursor_segment);
    // The press lands on the flat segment or on the second point, depending on the mode, so every
    // row has exactly one item selected when Delete arrives.
    const POINT p = r.segments ? bench::px(15, 10) : bench::px(10, 10);
    b.graph.on_mouse_move(0, p);
    b.graph.on_lbutton_down(0, p);
    // Leaving the button down keeps the drag open for the row that deletes in the middle of it.
    if (!r.mid_drag) b.graph.on_lbutton_up(0, p);
    ASSERT_EQ(b.graph.selected().size(), 1u) << r.name;
    // The key counts as handled even when the deletion is refused.
    EXPECT_TRUE(b.graph.on_keydown(kwin::VK_DELETE));
    EXPECT_EQ(b.pts.size(), r.left) << r.name;
    // Only the row that really loses a point, from 4 to 3, may mark the owner as modified.
    EXPECT_EQ(b.owner.IsModified(), r.left == 3) << r.name;
  }
}

// --- keys, wheel and cursors ------------------------------------------------------------------------

TEST(EditableGraphInput, ArrowKeysScrollByATenthOfThePitch) {
  bench b;
  const double x0 = b.graph.origin().x, y0 = b.graph.origin().y;
  const double px = b.graph.pitch().x, py = b.graph.pitch().y;
  EXPECT_TRUE(b.graph.on_keydown(kwin::VK_RIGHT));
  EXPECT_DOUBLE_EQ(b.graph.origin().x, x0 + px / 10);
  EXPECT_TRUE(b.graph.on_keydown(kwin::VK_UP));
  EXPECT_DOUBLE_EQ(b.graph.origin().y, y0 + py / 10);
  // A key the graph has no use for returns false.
  EXPECT_FALSE(b.graph.on_keydown('A'));
  // The wheel zooms by the square root of two about the mouse.
  const double z = b.graph.base_scale();
  // 120 is one notch of the wheel, and a positive value zooms in.
  EXPECT_TRUE(b.graph.wheel_zoom(120, POINT{200, 150}));
  EXPECT_NEAR(b.graph.base_scale(), z * std::sqrt(2.0), 1e-12);
}

TEST(EditableGraphInput, CursorRule) {
  bench b;
  struct row {
    int mode;
    POINT at;
    bool ctrl;
    int flags;
    kwin::HICON cursor;
  };
  // This selection lasts through the rows in point mode: the first two rows hover over a selected
  // point, while (5, 5) is an unselected one.
  b.click(bench::px(10, 10));  // selects the second point
  const row rows[] = {
      {0, bench::px(10, 10), false, 0, LoadPointMoverOffCursor()},
      {0, bench::px(10, 10), true, 0, LoadBlackArrowCursor()},
      {0, bench::px(5, 5), false, 0, LoadBlackArrowCursor()},
      {0, bench::px(15, 10), false, 0, LoadPointSelectorCursor()},
      {0, bench::px(15, 10), false, CKeloEditableGraphView::edit_no_insert, LoadArrowNormalCursor()},
      {0, POINT{370, 40}, true, 0, LoadBlackArrowCursor()},
      {2, POINT{370, 40}, false, 0, LoadGripOffCursor()},
  };
  for (const row& r : rows) {
    b.graph.SetEditFlags(r.flags);
    b.graph.ctrl = r.ctrl;
    // The mode is set only when it differs from the current one, so rows sharing a mode also keep
    // the selection made above.
    if (b.graph.get_cursor_mode() != r.mode) b.graph.set_cursor_mode(r.mode);
    b.graph.update_cursor(r.at);
    EXPECT_EQ(b.graph.cursor, r.cursor) << r.at.x << "," << r.at.y;
  }
}

TEST(EditableGraphInput, ScrollModePansWithTheGrip) {
  bench b;
  b.graph.set_cursor_mode(CKeloEditableGraphView::cursor_scroll);
  b.graph.on_lbutton_down(0, POINT{200, 150});
  EXPECT_EQ(b.graph.cursor, LoadGripOnCursor());
  b.graph.on_mouse_move(0, POINT{220, 140});
  // The picture follows the mouse: 20 pixels to the right lower the origin by 2, and 10 pixels up
  // lower it by 1.
  EXPECT_NEAR(b.graph.origin().x, -2, 1e-9);
  EXPECT_NEAR(b.graph.origin().y, -1, 1e-9);
  b.graph.on_lbutton_up(0, POINT{220, 140});
  EXPECT_EQ(b.graph.cursor, LoadGripOffCursor());
  EXPECT_FALSE(b.graph.dragging());
}

// --- undo and redo -------------------------------------------------------------------------------------

namespace {

// Five points whose addresses rank in the given order along the list, so the
// selection (ordered by address) visits them in that order.
editable_graph_points points_in_address_order(const std::vector<int>& rank) {
  std::vector<editable_graph_point> pool;
  for (size_t i = 0; i < rank.size(); ++i) pool.push_back(editable_graph_point(new CKeloEditableGraphPointImpl()));
  // After sorting, the position in the pool is the rank of the address, so rank[i] decides how
  // high the address of the i-th curve point is. With rank[0] = 4 the first point has the highest
  // address.
  std::sort(pool.begin(), pool.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
  editable_graph_points out;
  for (size_t i = 0; i < rank.size(); ++i) {
    // x rises by 5, while y takes the distinct values 0, 2, 4, 1, 3, so points swapped by a faulty
    // undo cannot go unnoticed.
    pool[size_t(rank[i])]->set_point({double(i) * 5, double((i * 7) % 5)});
    out.push_back(pool[size_t(rank[i])]);
  }
  return out;
}

}  // namespace

TEST(EditableGraphUndo, MultiPointDeletesInEveryOrderComeBackExactly) {
  // A run in the middle, alternate points with both ends, two at the start, two at the end, and
  // just the ends. Neighbours deleted together are the hard case, since a point may have to return
  // next to one that is itself still gone.
  const std::vector<std::vector<size_t>> deletions = {{1, 2, 3}, {0, 2, 4}, {0, 1}, {3, 4}, {0, 4}};
  std::vector<int> rank = {0, 1, 2, 3, 4};
  int cases = 0;
  do {
    for (const auto& del : deletions) {
      bench b(points_in_address_order(rank));
      const auto before = identities(b.pts);
      const auto before_pos = positions(b.pts);
      editable_graph_selection sel;
      // The selection sorts these by address, so the points may be deleted in an order unrelated
      // to the curve. That is why the outer loop tries every address order.
      for (size_t i : del) sel.insert({b.at(i), nullptr});
      b.graph.select(true, sel);
      b.graph.DeletePoints();
      ASSERT_EQ(b.pts.size(), 5 - del.size());
      const auto after = identities(b.pts);
      EXPECT_TRUE(b.graph.selected().empty());
      EXPECT_TRUE(b.owner.IsModified());

      ASSERT_TRUE(b.owner.undo());
      EXPECT_EQ(identities(b.pts), before);
      EXPECT_TRUE(same_positions(positions(b.pts), before_pos));
      std::vector<const CKeloEditableGraphPointImpl*> want;
      for (size_t i : del) want.push_back(before[i]);
      std::sort(want.begin(), want.end());
      // Undo also restores the selection that was deleted.
      EXPECT_EQ(selected_points(b.graph), want);
      EXPECT_FALSE(b.owner.IsModified());

      ASSERT_TRUE(b.owner.redo());
      EXPECT_EQ(identities(b.pts), after);
      EXPECT_TRUE(b.owner.IsModified());
      ASSERT_TRUE(b.owner.undo());
      EXPECT_EQ(identities(b.pts), before);
      // Several points deleted together form one undo step, so a single undo has used up the
      // history.
      EXPECT_FALSE(b.owner.can_undo());
      ++cases;
    }
  } while (std::next_permutation(rank.begin(), rank.end()));
  // Five points have 5! = 120 address orders, each tried with the 5 deletion sets; the count shows
  // that none was skipped.
  EXPECT_EQ(cases, 120 * 5);
}

TEST(EditableGraphUndo, InsertMoveAndReplaceTable) {
  bench b;
  const auto original = identities(b.pts);
  const auto original_pos = positions(b.pts);

  // Insert on the flat segment.
  b.graph.on_lbutton_down(0, bench::px(15, 10));
  b.graph.on_lbutton_up(0, bench::px(15, 10));
  ASSERT_EQ(b.pts.size(), 5u);
  // Addresses are recorded after each change, to be compared with the list that undo and redo
  // produce later.
  const auto inserted = identities(b.pts);
  // Move the inserted point up by 2.
  b.drag(bench::px(15, 10), bench::px(15, 12));
  EXPECT_NEAR(b.at(2)->point().y, 12, 1e-9);
  const auto moved_pos = positions(b.pts);
  // Replace the middle three with two new points.
  const editable_graph_points fresh = make_points({{12, 3}, {18, 4}});
  // The second iterator is one past the last point replaced, so points 1 to 3 go: 5 - 3 + 2 = 4
  // remain.
  b.owner.ReplacePoints(std::next(b.pts.begin()), std::next(b.pts.begin(), 4), fresh);
  ASSERT_EQ(b.pts.size(), 4u);
  // The given point objects go into the curve themselves, not copies of them.
  EXPECT_EQ(b.at(1).get(), fresh.front().get());
  const auto replaced = identities(b.pts);
  EXPECT_TRUE(b.owner.IsModified());

  // One undo or redo with what must hold afterwards: the points in order, how many are selected,
  // and whether the owner counts as modified.
  struct step {
    bool undo;
    std::vector<const CKeloEditableGraphPointImpl*> list;
    size_t selected;
    bool modified;
  };
  const std::vector<step> steps = {
      {true, inserted, 3, true},    // replacement undone: the three points come back selected
      {true, inserted, 1, true},    // move undone: the moved point selected
      {true, original, 0, false},   // insertion undone: nothing selected, no longer modified
      {false, inserted, 1, true},   // redo the insertion
      {false, inserted, 1, true},   // redo the move
      {false, replaced, 2, true},   // redo the replacement
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    const step& s = steps[i];
    ASSERT_TRUE(s.undo ? b.owner.undo() : b.owner.redo()) << i;
    EXPECT_EQ(identities(b.pts), s.list) << i;
    EXPECT_EQ(b.graph.selected().size(), s.selected) << i;
    EXPECT_EQ(b.owner.IsModified(), s.modified) << i;
    // A move leaves the list of addresses as it was, so undoing and redoing it can only be seen in
    // the coordinates.
    if (i == 1) {
      EXPECT_NEAR(b.at(2)->point().y, 10, 1e-9);
    } else if (i == 2) {
      EXPECT_TRUE(same_positions(positions(b.pts), original_pos));
    } else if (i == 4) {
      EXPECT_TRUE(same_positions(positions(b.pts), moved_pos));
    }
  }
  // All three changes have been redone, so nothing is left to redo.
  EXPECT_FALSE(b.owner.redo());
}

TEST(EditableGraphUndo, OwnerRules) {
  bench b(make_points({{0, 0}, {5, 5}, {10, 0}}));
  editable_graph_selection two, one;
  two.insert({b.at(0), nullptr});
  two.insert({b.at(1), nullptr});
  one.insert({b.at(1), nullptr});
  // At least two points have to remain: 3 - 2 = 1 is refused, while 3 - 1 = 2 is accepted. An
  // empty selection is refused too.
  EXPECT_FALSE(b.owner.CanDeletePoints(two));  // one point would be left
  EXPECT_TRUE(b.owner.CanDeletePoints(one));
  EXPECT_FALSE(b.owner.CanDeletePoints({}));
  // The deletion applies the same rule itself, so a caller that did not ask CanDeletePoints first
  // still leaves the curve untouched.
  EXPECT_FALSE(b.owner.OnGraph_DeletePoints(two));
  EXPECT_EQ(b.pts.size(), 3u);
  EXPECT_TRUE(b.owner.OnGraph_DeletePoints(one));
  EXPECT_EQ(b.pts.size(), 2u);
  EXPECT_TRUE(b.owner.undo());
  EXPECT_EQ(b.pts.size(), 3u);
  EXPECT_FALSE(b.owner.IsModified());
  // An insertion before a point that is not in the curve is refused.
  const editable_graph_point stranger(new CKeloEditableGraphPointImpl({1, 1}));
  EXPECT_FALSE(b.owner.OnGraph_InsertPoint(stranger, {1, 1}));
  // The base owner makes no points.
  CKeloGraphEditOwner plain;
  scripted_editor g(plain);
  plain.attach_graph(g);
  editable_graph_points pts = make_points({{0, 0}, {1, 1}});
  g.set_edit_data(&pts, nullptr, false, false);
  EXPECT_FALSE(plain.OnGraph_InsertPoint(nullptr, {2, 2}));
  EXPECT_EQ(pts.size(), 2u);
}

TEST(EditableGraphUndo, OffsetItemsFollowTheLocks) {
  bench b;
  b.graph.SetXRange({-10, 30});
  b.graph.SetYRange({0, 20});
  EXPECT_TRUE(b.owner.offset_items().empty());  // nothing selected
  editable_graph_selection sel;
  sel.insert({b.at(1), nullptr});
  sel.insert({b.at(2), nullptr});
  b.graph.select(true, sel);
  struct row {
    int flags;
    std::vector<bool> is_x;
  };
  // The expected items in order, X before Y. A locked axis gets no item, and with both locked the
  // list is empty.
  const row rows[] = {{0, {true, false}},
                      {CKeloEditableGraphView::edit_lock_y, {true}},
                      {CKeloEditableGraphView::edit_lock_x, {false}},
                      {CKeloEditableGraphView::edit_lock_x | CKeloEditableGraphView::edit_lock_y, {}}};
  for (const row& r : rows) {
    b.graph.SetEditFlags(r.flags);
    const auto items = b.owner.offset_items();
    ASSERT_EQ(items.size(), r.is_x.size()) << r.flags;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].is_x, r.is_x[i]);
      if (items[i].is_x) {
        EXPECT_DOUBLE_EQ(items[i].minimum, -20);  // -10 - 10
        EXPECT_DOUBLE_EQ(items[i].maximum, 10);   // 30 - 20
      } else {
        // Both selected points have y = 10 in the range 0 to 20, so the group can move 10 either
        // way. In general the lowest point limits the way down and the highest the way up.
        EXPECT_DOUBLE_EQ(items[i].minimum, -10);
        EXPECT_DOUBLE_EQ(items[i].maximum, 10);
      }
    }
  }
  // The numeric offset moves the selection and is undone as one move.
  b.graph.SetEditFlags(0);
  b.graph.move_offset({1, -2});
  EXPECT_NEAR(b.at(1)->point().x, 11, 1e-12);
  EXPECT_NEAR(b.at(2)->point().y, 8, 1e-12);
  EXPECT_TRUE(b.owner.undo());
  EXPECT_NEAR(b.at(1)->point().x, 10, 1e-12);
  EXPECT_NEAR(b.at(2)->point().y, 10, 1e-12);
}

TEST(EditableGraphUndo, DisplayRatioRules) {
  struct row {
    double y, x, largest;
    bool ok;
  };
  // Both parts must be above zero, and their quotient may reach the largest value but not exceed
  // it: 1:20000 fails against 10000 and passes against 20000.
  const row rows[] = {{1, 2, 10000, true},  {2, 1, 10000, true}, {0, 1, 10000, false}, {-1, 2, 10000, false},
                      {1, 20000, 10000, false}, {1, 1, 10000, true}, {1, 20000, 20000, true}};
  for (const row& r : rows)
    EXPECT_EQ(CKeloGraphEditOwner::valid_display_ratio(r.y, r.x, r.largest), r.ok) << r.y << ":" << r.x;
  bench b;
  b.graph.set_view({0, 0}, {20, 5});
  const auto d = b.owner.current_display_ratio();
  // The smaller part is brought to 1: 20 pixels per x unit against 5 per y unit gives 20 / 5 = 4
  // for x.
  EXPECT_DOUBLE_EQ(d.y_part, 1);
  EXPECT_DOUBLE_EQ(d.x_part, 4);
  EXPECT_DOUBLE_EQ(d.largest, 10000);
}

// --- the zoom combo --------------------------------------------------------------------------------

namespace {

struct combo_owner : test_owner {
  // Stands in for the text of the combo box. It is mutable because set_combo_text is const.
  mutable std::u16string text;
  // -1 means that no list entry is selected, and the command then falls back on the typed text.
  std::intptr_t selected = -1;
  int focused = 0;
  bool has_combo() const override { return true; }
  std::u16string combo_text() const override { return text; }
  void set_combo_text(const std::u16string& t) const override { text = t; }
  std::intptr_t combo_selected_data() const override { return selected; }
  void focus_graph() override { ++focused; }
};

}  // namespace

TEST(EditableGraphZoomCombo, TextsAndCommands) {
  struct shown {
    double zoom;
    const char16_t* text;
  };
  // Percentages are rounded to whole numbers: 99.6 shows as 100% and 12.5 as 13%.
  for (const shown& s : {shown{1.234, u"123%"}, shown{0.996, u"100%"}, shown{1.0, u"100%"}, shown{0.125, u"13%"},
                         shown{8, u"800%"}})
    EXPECT_EQ(CKeloGraphEditOwner::scale_text(s.zoom), s.text) << s.zoom;

  struct row {
    const char* name;
    const char16_t* typed;
    std::intptr_t selected;
    int code;
    double zoom;           // afterwards
    const char16_t* text;  // afterwards
    int focused;
  };
  // Enter on text that is not a positive number leaves both the zoom and the text alone and does
  // not move the focus, whereas losing the focus or pressing Escape puts the current zoom back.
  // 20000 is a valid number but means 200 times, so the zoom stays at 1 although the focus moves
  // on.
  const row rows[] = {
      {"150 and Enter", u"150", -1, CKeloGraphEditOwner::combo_enter, 1.5, u"150%", 1},
      {"abc and Enter", u"abc", -1, CKeloGraphEditOwner::combo_enter, 1.0, u"abc", 0},
      {"abc, focus lost", u"abc", -1, CKeloGraphEditOwner::combo_kill_focus, 1.0, u"100%", 0},
      {"0 and Enter", u"0", -1, CKeloGraphEditOwner::combo_enter, 1.0, u"0", 0},
      {"-50 and Enter", u"-50", -1, CKeloGraphEditOwner::combo_enter, 1.0, u"-50", 0},
      {"beyond 100x", u"20000", -1, CKeloGraphEditOwner::combo_enter, 1.0, u"20000", 1},
      {"Escape", u"77", -1, CKeloGraphEditOwner::combo_escape, 1.0, u"100%", 1},
      {"list 400", u"", 400, CKeloGraphEditOwner::combo_sel_end_ok, 4.0, u"400%", 1},
      {"typed with no item", u"25", -1, CKeloGraphEditOwner::combo_sel_end_ok, 0.25, u"25%", 0},
      {"cancelled list", u"x", -1, CKeloGraphEditOwner::combo_sel_end_cancel, 1.0, u"100%", 0},
  };
  for (const row& r : rows) {
    // Each row starts with its own owner and graph, so a zoom or focus count cannot carry over.
    combo_owner owner;
    scripted_editor g(owner);
    owner.attach_graph(g);
    editable_graph_points pts = make_points({{0, 0}, {10, 10}});
    g.set_margins(50, 40, 20, 16);
    g.set_client_size(400, 300);
    g.set_edit_data(&pts, nullptr, true, false);
    owner.text = r.typed;
    owner.selected = r.selected;
    owner.ProcessComboBoxCommand(r.code);
    EXPECT_DOUBLE_EQ(g.base_scale(), r.zoom) << r.name;
    EXPECT_EQ(owner.text, r.text) << r.name;
    EXPECT_EQ(owner.focused, r.focused) << r.name;
  }
  // The fit entries.
  combo_owner owner;
  scripted_editor g(owner);
  owner.attach_graph(g);
  // The spans differ, 10 by 40, so equal scales after the aspect fit cannot be a coincidence of
  // the data.
  editable_graph_points pts = make_points({{0, 0}, {10, 40}});
  g.set_margins(50, 40, 20, 16);
  g.set_client_size(400, 300);
  g.set_edit_data(&pts, nullptr, false, false);
  owner.SetScale(CKeloGraphEditOwner::zoom_aspect_fit);
  EXPECT_DOUBLE_EQ(g.scale().x, g.scale().y);
  // Only the plain fit switches fit mode on; the aspect fit sets its scale and leaves the mode
  // off.
  EXPECT_FALSE(g.fit_mode());
  owner.SetScale(CKeloGraphEditOwner::zoom_fit);
  EXPECT_TRUE(g.fit_mode());
  owner.SetScale(0);  // nothing
  EXPECT_TRUE(g.fit_mode());
}

// The one-walk hover test against the two plain walks it stands for, over
// a random curve and a grid of mouse positions.
TEST(EditableGraphInput, HoverWalkMatchesPointThenSegmentTests) {
  editable_graph_points pts;
  unsigned seed = 5;
  double y = 10;
  for (int i = 0; i < 40; ++i) {
    // A fixed seed gives the same curve on every run, and unsigned overflow simply wraps. The
    // higher bits are used because the low bits of such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    // Each step changes y by -4 up to just under 4, so the curve has steep as well as flat pieces.
    y += (double((seed >> 16) % 1000) / 1000.0 - 0.5) * 8;
    pts.push_back(editable_graph_point(new CKeloEditableGraphPointImpl({i * 1.0, y})));
  }
  bench b(std::move(pts));
  b.graph.fit();
  int points = 0, segments = 0;
  for (int px = 40; px < 400; px += 3)
    for (int py = 10; py < 280; py += 3) {
      KeloEditableGraphHittestInfo walk, plain;
      b.graph.hittest(POINT{px, py}, walk, true);
      // Points take precedence: the segment test runs only when no point is hit, and on a cleared
      // record so that nothing from the failed test remains.
      if (!b.graph.hittest_point(POINT{px, py}, plain)) {
        plain.Clear();
        b.graph.hittest_line_seg(POINT{px, py}, plain);
      }
      ASSERT_EQ(walk.kind, plain.kind) << px << "," << py;
      EXPECT_EQ(walk.first.get(), plain.first.get()) << px << "," << py;
      EXPECT_EQ(walk.second.get(), plain.second.get()) << px << "," << py;
      points += walk.kind == KeloEditableGraphHittestInfo::point;
      segments += walk.kind == KeloEditableGraphHittestInfo::segment;
    }
  // Guards against an empty success: if the grid hit almost nothing, both methods would agree
  // without having been compared.
  EXPECT_GT(points, 50);
  EXPECT_GT(segments, 50);
}

TEST(EditableGraphUndo, OffsetAndRatioInputsValidate) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // Each item is the axis (true for X), then the lowest and the highest offset, which the label
  // shows with three decimals.
  const CKeloGraphBaseDialog::OffsetMoveInfo offsets({{true, -20, 10}, {false, -10, 0}});
  ASSERT_EQ(offsets.m_items.size(), 2u);
  EXPECT_EQ(offsets.m_items[0].label, u"X offset (-20.000 to 10.000):");
  EXPECT_EQ(offsets.m_items[1].label, u"Y offset (-10.000 to 0.000):");
  EXPECT_EQ(offsets.m_items[0].initial, u"0.0");
  struct row {
    unsigned item;
    const char16_t* text;
    bool ok;
  };
  // The bounds themselves are accepted, 10.001 is not. "nan" needs its own row because every
  // ordering comparison with NaN is false, so a test that only looks for values outside the range
  // would let it through.
  const row rows[] = {{0, u"-20", true}, {0, u"10", true},  {0, u"10.001", false}, {0, u"abc", false},
                      {1, u"0", true},   {1, u"0.5", false}, {1, u"-10", true},    {1, u"", false},
                      {0, u"nan", false}};
  for (const row& r : rows)
    EXPECT_EQ(offsets.OnValidate(r.item, CKeloString(r.text), true), r.ok) << r.item << " " << to_utf8(r.text);

  const CKeloGraphBaseDialog::CDisplayRatioInfo ratio({1, 2.5, 10000});
  EXPECT_EQ(ratio.m_items[0].initial, u"1.00");
  EXPECT_EQ(ratio.m_items[1].initial, u"2.50");
  struct pair_row {
    const char16_t *y, *x;
    bool ok;
  };
  const pair_row pairs[] = {{u"1", u"2", true}, {u"3", u"1", true}, {u"0", u"1", false}, {u"1", u"20001", false},
                            {u"x", u"1", false}};
  for (const pair_row& p : pairs) {
    // The pair is validated together, y part first, since whether a ratio is acceptable depends on
    // both numbers.
    const CKeloString values[2] = {CKeloString(p.y), CKeloString(p.x)};
    EXPECT_EQ(ratio.OnValidate(values, 2, true), p.ok) << to_utf8(p.y) << ":" << to_utf8(p.x);
  }
}

}  // namespace editable_graph_edit_test
