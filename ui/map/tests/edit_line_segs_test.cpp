// The line-segment set editor on the recording view: scripted edits, drags
// and their undo history, selections with their limits and vetoes, picks
// of ends, hover and tooltips, and the refusals.
#include <gtest/gtest.h>

#include "map_test_view.h"
#include "ui/controls/cursors.h"
#include "ui/map/edit_line_segs_controller.h"

namespace kelo_map_test {
namespace edit_line_segs_test {
namespace {

using Controller = Kelo::CKeloEditLineSegsController;
using Segs = std::vector<Controller::LineSeg>;
// The index that stands for no segment, expected when nothing is edited, hovered or picked.
constexpr size_t none = Controller::none;

// The widths 1, 2 and 3 differ so that a test can tell from a drawn line which style it got. The
// selected colour's alpha of 200 is what the dragging check later halves.
const Kelo::shape_line_style normal{0, 1, {0, 0, 255, 255}}, hovered{0, 2, {0, 255, 0, 255}},
    selected{0, 3, {255, 0, 0, 200}};
const Kelo::shape_marker_style markers{0, 8, {255, 255, 255, 255}, {0, 0, 0, 255}};

// Three parallel segments ten degrees long at latitudes 0, 5 and -5: window
// rows 400, 350 and 450 from x 500 to 600. Hits reach 16 pixels.
Segs three() {
  return {{deg(0, 0), deg(0, 10), nullptr}, {deg(5, 0), deg(5, 10), nullptr}, {deg(-5, 0), deg(-5, 10), nullptr}};
}

// Refuses odd segments when asked; tooltips name the segment; Validate and
// CanTerminate answer what the test sets.
struct test_info : Controller::Info {
  // The switches start out permissive; a test turns one before or during a run to see the refusal.
  bool veto_odd = false, valid = true, can_terminate = true;
  int shape_updates = 0;
  test_info(map_env& env, unsigned flags, const Segs& segs, size_t max_selection = 0)
      : Info(env.module, CKeloString(u"idle"), CKeloString(u"edit"), flags, segs, normal, hovered, selected, markers,
             max_selection, 10) {}
  void UpdateShape() override { ++shape_updates; }
  // With the veto on, segment 1 of three() can't be selected, while 0 and 2 still can.
  bool IsSelectable(size_t i) override { return !veto_odd || i % 2 == 0; }
  bool Validate() override { return valid; }
  bool CanTerminate() override { return can_terminate; }
  // Segment 2 answers false, which is the case of a hovered segment that shows no tooltip.
  bool GetToolTipText(size_t i, CKeloString& text) override {
    if (i == 2) return false;
    text.Format(u"segment %d", int(i));
    return true;
  }
};

using session = tool_session<Controller>;

std::string deg_text(const Kelo::latlon& p) {
  return std::to_string(int(std::lround(to_deg(p.lat)))) + "," + std::to_string(int(std::lround(to_deg(p.lon))));
}
// One "start>end " per segment in index order, so a single string comparison also shows that the
// segments not touched stayed where they were.
std::string segs_text(const Segs& segs) {
  std::string out;
  for (const auto& s : segs) out += deg_text(s.start) + ">" + deg_text(s.end) + " ";
  return out;
}
// What segs_text gives for three() before anything has moved.
const std::string untouched = "0,0>0,10 5,0>5,10 -5,0>-5,10 ";

// Each script runs on a fresh view without selection or pick mode. Afterwards the positions, the
// edited segment, the guidance, the undo state and the beeps are compared, and no drag or mouse
// capture may be left over.
TEST(EditLineSegs, EditScripts) {
  struct row {
    const char* name;
    const char* script;
    std::string segs;
    size_t editing;
    const char* guidance;
    bool can_undo;
    int beeps;
  };
  // Ten pixels make a degree from 0,0 at pixel 500,400, so an end dropped at 620,390 reads 1,12
  // and a start dropped at 480,340 reads 6,-2. In the row with the release at 1500,400 the end
  // stays at longitude 12, where the last move inside the view put it, and that drag can still be
  // undone.
  const row rows[] = {
      {"a click on a body edits it", "down 550,400; up 550,400", untouched, 0, "edit", false, 0},
      {"dragging an end of the edited segment", "down 550,400; up 550,400; down 600,400; move 620,390; up 620,390",
       "0,0>1,12 5,0>5,10 -5,0>-5,10 ", 0, "edit", true, 0},
      {"a press on an end edits and grabs at once", "down 500,350; move 480,340; up 480,340",
       "0,0>0,10 6,-2>5,10 -5,0>-5,10 ", 1, "edit", true, 0},
      {"dropped where it was picked: no undo step", "down 600,400; move 620,400; move 600,400; up 600,400", untouched,
       0, "edit", false, 0},
      {"a click elsewhere ends the edit", "down 550,400; up 550,400; down 800,200", untouched, none, "idle", false, 0},
      {"a release outside the view ends the drag", "down 600,400; move 620,400; up 1500,400",
       "0,0>0,12 5,0>5,10 -5,0>-5,10 ", 0, "edit", true, 0},
      {"a click off the terrain beeps", "terrain off; down 550,400", untouched, none, "idle", false, 1},
      {"a press outside the view, then a drag in", "down 1500,400; move 600,400; up 600,400; move 650,400",
       untouched, none, "idle", false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    test_info info(env, 0, three());
    session s;
    s.start(env, info);
    ASSERT_TRUE(s.controller);
    std::string script = r.script;
    // "terrain off; " is a mark for this loop, not a script command. Its 13 characters are cut off
    // after the view has been told to find no terrain under any point.
    if (script.rfind("terrain off; ", 0) == 0) {
      env.view->terrain_answer = false;
      script = script.substr(13);
    }
    env.run(script);
    EXPECT_EQ(segs_text(info.segments), r.segs);
    EXPECT_EQ(s.controller->editing().index, r.editing);
    EXPECT_FALSE(s.controller->dragging());
    // The capture must be given back even when the button was released outside the view.
    EXPECT_FALSE(env.view->captured);
    EXPECT_EQ(env.panel(0), r.guidance);
    EXPECT_EQ(s.controller->undo_manager().can_undo(), r.can_undo);
    EXPECT_EQ(env.services.beeps, r.beeps);
    // Enter ends the tool whether or not a segment is still being edited.
    env.run("key 13");
    EXPECT_EQ(s.outcome, "ended");
  }
}

TEST(EditLineSegs, UndoAndRedoOfDrags) {
  map_env env;
  test_info info(env, 0, three());
  session s;
  s.start(env, info);
  ASSERT_TRUE(s.controller);
  // The first drag is complete and forms one undo step. The second still holds the start of
  // segment 1, now at longitude -2, and is no step yet.
  env.run("down 600,400; move 620,400; up 620,400; down 500,350; move 480,350");
  ASSERT_TRUE(s.controller->dragging());
  // Ctrl+Z during a drag does nothing.
  env.run("hold ctrl; key 90");
  EXPECT_EQ(segs_text(info.segments), "0,0>0,12 5,-2>5,10 -5,0>-5,10 ");
  // The release turns the second drag into a step, and Ctrl+Z then takes back just that one:
  // segment 1 returns to 5,0 while segment 0 keeps its end at 12.
  env.run("release ctrl; up 480,350; hold ctrl; key 90");
  EXPECT_EQ(segs_text(info.segments), "0,0>0,12 5,0>5,10 -5,0>-5,10 ");
  env.run("key 90");
  EXPECT_EQ(segs_text(info.segments), untouched);
  env.run("key 90");  // nothing left
  EXPECT_EQ(segs_text(info.segments), untouched);
  // Ctrl is still held from above, so 89 is Ctrl+Y and redoes the first drag.
  env.run("key 89");
  EXPECT_EQ(segs_text(info.segments), "0,0>0,12 5,0>5,10 -5,0>-5,10 ");
  // With Shift added, Ctrl+Z redoes instead of undoing, and the second drag is back.
  env.run("hold shift; key 90");
  EXPECT_EQ(segs_text(info.segments), "0,0>0,12 5,-2>5,10 -5,0>-5,10 ");
  // The drawing follows the restored positions.
  const auto& lines = s.controller->compound().polylines();
  ASSERT_EQ(lines.size(), 3u);
  // Undo and redo write the segments; this looks at the polyline drawn for segment 1, which must
  // show the same start.
  EXPECT_NEAR(to_deg(lines[1].line[0].lon), -2, 1e-9);
  env.run("release shift; release ctrl; key 27");
  EXPECT_EQ(s.outcome, "canceled");
  EXPECT_EQ(segs_text(info.segments), "0,0>0,12 5,-2>5,10 -5,0>-5,10 ");  // a cancel keeps what was moved
}

// Clicks on the segments at rows 400, 350 and 450 stand for indices 0, 1 and 2. The rows vary the
// limit, the veto and Validate, and compare the selection, the hovered segment and whether the
// tool still runs.
TEST(EditLineSegs, SelectionScripts) {
  struct row {
    const char* name;
    size_t max_selection;
    bool veto_odd, valid;
    const char* script;
    std::set<size_t> selection;
    size_t hover;
    const char* outcome;
  };
  // With a limit of 1 a click on another segment replaces the selection, while with a larger one
  // it adds until the set is full. A segment that a click could not select is not hovered either:
  // with 0 and 1 chosen out of at most 2, moving over segment 2 gives none, but moving over
  // segment 0 still gives 0.
  const row rows[] = {
      {"no selection at all with 0", 0, false, true, "down 550,400; move 550,350", {}, none, "running"},
      {"1 replaces the selection", 1, false, true, "down 550,400; down 550,350; move 550,450", {1}, 2, "running"},
      {"1 keeps a selected segment on a second click", 1, false, true, "down 550,400; down 550,400", {0}, none,
       "running"},
      {"a second click removes with a larger limit", 3, false, true, "down 550,400; down 550,350; down 550,400", {1},
       none, "running"},
      {"a full selection refuses more, and no hover", 2, false, true,
       "down 550,400; down 550,350; down 550,450; move 560,450", {0, 1}, none, "running"},
      {"a selected segment still hovers when full", 2, false, true, "down 550,400; down 550,350; move 560,400", {0, 1},
       0, "running"},
      {"IsSelectable vetoes", 3, true, true, "down 550,350; down 550,400; move 560,350", {0}, none, "running"},
      {"Enter finishes when Validate agrees", 3, false, true, "down 550,400; key 13", {0}, none, "ended"},
      {"Enter refused by Validate", 3, false, false, "down 550,400; key 13", {0}, none, "running"},
      {"a click on nothing is silent", 3, false, true, "down 800,100", {}, none, "running"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    test_info info(env, Controller::SelectionMode, three(), r.max_selection);
    info.veto_odd = r.veto_odd;
    info.valid = r.valid;
    session s;
    s.start(env, info);
    ASSERT_TRUE(s.controller);
    env.run(r.script);
    EXPECT_EQ(info.selection, r.selection);
    EXPECT_EQ(s.outcome, r.outcome);
    // Refused clicks and a refused Enter are silent in this mode.
    EXPECT_EQ(env.services.beeps, 0);
    // The row that ended by Enter has no controller left to look at.
    if (!s.controller) continue;
    EXPECT_EQ(s.controller->hover(), r.hover);
    // Selected segments are drawn in the selected style.
    const auto& lines = s.controller->compound().polylines();
    // Only the widths for selected and normal occur here. A hovered segment keeps 1, since the
    // hover style is drawn by a separate line.
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].style.line_width, r.selection.count(i) ? 3 : 1) << i;
    EXPECT_FALSE(s.controller->editing());
    // Cancels the tool still running before the session and the view of this row are destroyed.
    env.run("key 27");
  }
}

// In pick mode a press near an end stores the segment and which end it was, 0 for the start and 1
// for the end, and the tool finishes at once.
TEST(EditLineSegs, PickScripts) {
  // b starts where a ends: at a tie the first segment wins. c runs two
  // degrees north of b.
  const Segs touching{{deg(0, 0), deg(0, 10), nullptr},
                      {deg(0, 10), deg(0, 20), nullptr},
                      {deg(2, 10), deg(2, 20), nullptr}};
  struct row {
    const char* name;
    const char* script;
    const char* outcome;
    size_t index, end;
  };
  // At 600,385 the shared end is 15 pixels away and within reach, but the start of the third
  // segment, at 600,380, is only 5 away and wins. At 700,402 the second segment's end is 2 pixels
  // off. At 650,400 both ends of the body are 50 pixels away, beyond the reach of 16, so the tool
  // goes on.
  const row rows[] = {
      {"the shared end goes to the first segment", "down 600,400", "ended", 0, 1},
      {"beside the shared end, still the first", "down 602,404", "ended", 0, 1},
      {"the end of the second", "down 700,402", "ended", 1, 1},
      {"the nearest end wins", "down 600,385", "ended", 2, 0},
      {"a body is not an end", "down 650,400", "running", none, none},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    test_info info(env, Controller::PickMode, touching);
    session s;
    s.start(env, info);
    env.run(r.script);
    EXPECT_EQ(s.outcome, r.outcome);
    EXPECT_EQ(info.picked.index, r.index);
    EXPECT_EQ(info.picked.end, r.end);
    // The controller is null once a pick has ended the tool, so the drawing is looked at only
    // while it runs.
    EXPECT_TRUE(s.controller == nullptr || s.controller->compound().polylines().empty());  // nothing drawn
    if (s.controller) env.run("key 27");
  }
}

// One session goes from hovering through a tooltip and an edit to a refused cancel, each step
// building on the state before it.
TEST(EditLineSegs, HoverTooltipsAndCursors) {
  map_env env;
  test_info info(env, Controller::ToolTips, three());
  session s;
  s.start(env, info);
  ASSERT_TRUE(s.controller);
  env.run("move 550,352");
  EXPECT_EQ(s.controller->hover(), 1u);
  EXPECT_TRUE(s.controller->hover_line().is_visible());
  EXPECT_EQ(s.controller->hover_line().line().size(), 2u);
  // Hovering only arms timer 1; the tooltip appears when the timer fires, which also removes the
  // timer.
  EXPECT_EQ(env.window.timers.at(1), 100u);
  env.run("timer 1");
  EXPECT_EQ(env.window.timers.count(1), 0u);
  ASSERT_TRUE(s.controller->shown_tooltip());
  EXPECT_EQ(s.controller->shown_tooltip()->text, u"segment 1");
  // The rectangle starts 8 pixels left of the cursor's x of 550. A move to 555 stays inside and
  // keeps the tooltip, while 570 leaves it and hides it.
  EXPECT_EQ(s.controller->shown_tooltip()->anchor_rect.left, 542);
  env.run("move 555,355");  // inside the tooltip's rectangle
  EXPECT_TRUE(s.controller->shown_tooltip());
  env.run("move 570,355");
  EXPECT_FALSE(s.controller->shown_tooltip());
  env.run("move 550,450; timer 1");  // segment 2 has no text
  EXPECT_FALSE(s.controller->shown_tooltip());
  // Moving off the segments clears the hover and leaves no timer that could bring up a late
  // tooltip.
  env.run("move 800,100");
  EXPECT_EQ(s.controller->hover(), none);
  EXPECT_FALSE(s.controller->hover_line().is_visible());
  EXPECT_EQ(env.window.timers.count(1), 0u);

  // The log is cleared first, so the answer belongs to this move alone. 0 means that the tool set
  // no cursor.
  const auto cursor_at = [&](const char* move) {
    env.services.cursors.clear();
    env.run(std::string(move) + "; setcursor");
    return env.services.cursors.empty() ? 0u : env.services.cursors.back();
  };
  EXPECT_EQ(cursor_at("move 550,400"), kwin::CursorResourceId(Kelo::LoadArrowNormalCursor()));
  EXPECT_EQ(cursor_at("move 800,100"), 0u);  // the view's own
  env.run("down 550,400; up 550,400");
  EXPECT_TRUE(s.controller->tracker().is_visible());
  EXPECT_EQ(s.controller->tracker().points().size(), 2u);
  // Pixel 600,402 is 2 pixels from the edited segment's end, where the cursor changes to that of a
  // movable point.
  EXPECT_EQ(cursor_at("move 600,402"), kwin::CursorResourceId(Kelo::LoadPointMoverOffCursor()));
  // The edited segment is not drawn as hovered.
  env.run("move 550,400");
  EXPECT_FALSE(s.controller->hover_line().is_visible());
  // While it is dragged, its colour is half as opaque.
  env.run("down 600,400");
  // Half of the selected style's alpha of 200; the release brings the full value back.
  EXPECT_EQ(s.controller->GetLineStyle(0).color.alpha, 100);
  env.run("up 600,400");
  EXPECT_EQ(s.controller->GetLineStyle(0).color.alpha, 200);
  info.can_terminate = false;
  // Esc and Backspace both ask CanTerminate, and neither may end the tool while it says no.
  env.run("key 27; key 8");
  EXPECT_EQ(s.outcome, "running");
  info.can_terminate = true;
  env.run("key 8");
  EXPECT_EQ(s.outcome, "canceled");
}

}  // namespace
}  // namespace edit_line_segs_test
}  // namespace kelo_map_test

namespace kelo_map_test {
namespace edit_line_segs_test {
namespace {

// A segment whose ends are equal is a point: its distance is the point's,
// it is hit near that point only, and dragging an end away makes it a line.
TEST(EditLineSegs, SegmentWithEqualEnds) {
  // Start and end coincide at pixel 500,400, so there is no direction to project on and the
  // distance can only be that to the point.
  const Controller::LineSeg dot(deg(0, 0), deg(0, 0), nullptr);
  EXPECT_DOUBLE_EQ(dot.Distance(deg(3, 4)), deg(3, 4).distance(deg(0, 0)));
  int end = -1;
  EXPECT_DOUBLE_EQ(dot.DistanceEdge(deg(3, 4), end), deg(3, 4).distance(deg(0, 0)));
  EXPECT_EQ(end, 1);  // not strictly nearer the start
  map_env env;
  test_info info(env, 0, {dot, {deg(5, 0), deg(5, 10), nullptr}});
  session s;
  s.start(env, info);
  ASSERT_TRUE(s.controller);
  // 40 pixels from the point is out of reach, while 5 pixels, tried next, is within the 16.
  env.run("move 540,400");
  EXPECT_EQ(s.controller->hover(), none);
  env.run("move 505,400");
  EXPECT_EQ(s.controller->hover(), 0u);
  // The press is equally far from both ends, and the tie goes to end 1 as above. So the end moves
  // to 0,2 and the start stays.
  env.run("down 500,400; move 520,400; up 520,400");
  EXPECT_EQ(segs_text(info.segments), "0,0>0,2 5,0>5,10 ");
  env.run("key 13");
  EXPECT_EQ(s.outcome, "ended");
}

}  // namespace
}  // namespace edit_line_segs_test
}  // namespace kelo_map_test
