// The line-segment controller on the recording view: scripted placing,
// dragging and taking back of the two ends, the refusals (beeps, the
// validator), the cursors and the markers.
#include <gtest/gtest.h>

#include "map_test_view.h"
#include "ui/controls/cursors.h"
#include "ui/map/line_seg_controller.h"

namespace kelo_map_test {

namespace line_seg_controller_test {
namespace {

using Controller = Kelo::CKeloLineSegController;

const Kelo::shape_line_style line_style{0, 2, {255, 0, 0, 255}};
const Kelo::color_4<float> white{1, 1, 1, 1}, black{0, 0, 0, 1};

Controller::PointInfo end_info(const char16_t* caption, int marker_type) {
  return {CKeloString(caption), white, black, marker_type, 8};
}

// Refuses segments shorter than min_lon_deg in longitude and counts calls.
struct min_length_validator : Controller::IValidator {
  // At 0 every segment passes. The limit itself is accepted, and the absolute difference makes the
  // order of the ends irrelevant.
  double min_lon_deg = 0;
  int calls = 0;
  bool IsValid(const Kelo::latlon& start, const Kelo::latlon& end) override {
    ++calls;
    return std::fabs(to_deg(end.lon) - to_deg(start.lon)) >= min_lon_deg;
  }
};

using session = tool_session<Controller>;

// The window point of (lat, lon) is (500 + 10 lon, 400 - 10 lat); the ends'
// hit boxes reach 16 pixels either way.
TEST(LineSegController, Scripts) {
  struct row {
    const char* name;
    bool terrain;
    double min_lon_deg;  // validator; 0 none
    // Steps are separated by semicolons and give window points or key codes: 13 is Enter, 8
    // Backspace, 27 Esc. "cancel" takes the capture away.
    const char* script;
    const char* outcome;
    // Counts placed ends only. At 1 the second pair of coordinates is the free end that follows
    // the cursor, not a placed point.
    int count;
    double lat0, lon0, lat1, lon1;  // degrees
    int beeps;
    const char* guidance;  // while running
    bool captured;
  };
  // In "dragging the end" the press at 555,395 is within 16 pixels of the end at 550,400 and grabs
  // it. The move to 560,410 then gives longitude (560 - 500) / 10 = 6 and latitude (400 - 410) /
  // 10 = -1, so the end goes to the cursor itself and the offset of the press is not kept. With
  // ends at 500 and 510 a press at 505 hits both boxes, and the start wins. After a right click at
  // 520,390 the freed end is at once at latitude 1, longitude 2.
  const row rows[] = {
      {"start, end and Enter", true, 0, "down 500,400; move 540,400; down 550,400; key 13", "ended", 2, 0, 0, 0, 5, 0,
       "", false},
      {"the end follows the cursor", true, 0, "down 500,400; move 530,380", "running", 1, 0, 0, 2, 3, 0, "end", true},
      {"a second click on the start is ignored", true, 0, "down 500,400; up 500,400; down 500,400", "running", 1, 0, 0,
       0, 0, 0, "end", true},
      {"dragging the end", true, 0, "down 500,400; down 550,400; down 555,395; move 560,410; up 560,410", "running", 2,
       0, 0, -1, 6, 0, "#26", false},
      {"both ends under the cursor: the start is grabbed", true, 0,
       "down 500,400; down 510,400; down 505,400; move 480,400; up 480,400", "running", 2, 0, -2, 0, 1, 0, "#26",
       false},
      {"a press beside both ends grabs nothing", true, 0, "down 500,400; down 550,400; down 600,300; move 700,300",
       "running", 2, 0, 0, 0, 5, 0, "#26", false},
      {"Enter with only the start beeps", true, 0, "down 500,400; key 13", "running", 1, 0, 0, 0, 0, 1, "end", true},
      {"Enter with nothing beeps", true, 0, "key 13", "running", 0, 0, 0, 0, 0, 1, "start", false},
      {"a click off the terrain beeps", false, 0, "down 500,400", "running", 0, 0, 0, 0, 0, 1, "start", false},
      {"a right click takes the end back", true, 0, "down 500,400; down 550,400; rdown 520,390", "running", 1, 0, 0,
       1, 2, 0, "end", false},
      {"Backspace takes back twice, then cancels", true, 0, "down 500,400; down 550,400; key 8; key 8; key 8",
       "canceled", 0, 0, 0, 0, 5, 0, "", false},
      {"Backspace while dragging does nothing", true, 0, "down 500,400; down 550,400; down 550,400; key 8", "running",
       2, 0, 0, 0, 5, 0, "#26", true},
      {"Esc cancels", true, 0, "down 500,400; key 27", "canceled", 1, 0, 0, 0, 0, 0, "", false},
      {"a refusing validator keeps the tool running", true, 10, "down 500,400; down 550,400; key 13", "running", 2, 0,
       0, 0, 5, 0, "#26", false},
      {"an accepting validator ends it", true, 3, "down 500,400; down 550,400; key 13", "ended", 2, 0, 0, 0, 5, 0, "",
       false},
      {"a lost capture ends the drag", true, 0, "down 500,400; down 550,400; down 550,400; cancel; move 600,400",
       "running", 2, 0, 0, 0, 5, 0, "#26", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    env.view->terrain_answer = r.terrain;
    min_length_validator validator;
    validator.min_lon_deg = r.min_lon_deg;
    // The controller writes its result into info, which the checks below read even after the tool
    // has ended, so info has to outlive the session. The validator is passed by pointer and must
    // live as long.
    Controller::Info info(env.module, line_style, end_info(u"start", 2), end_info(u"end", 3),
                          r.min_lon_deg > 0 ? &validator : nullptr, -1);
    session s;
    s.start(env, info);
    env.run(r.script);
    EXPECT_EQ(s.outcome, r.outcome);
    EXPECT_EQ(info.count, r.count);
    // With no end placed the stored points are leftovers: the row that takes back both ends lists
    // 0, 5 for a point that is never compared.
    if (r.count > 0) {
      EXPECT_DOUBLE_EQ(to_deg(info.points[0].lat), r.lat0);
      EXPECT_DOUBLE_EQ(to_deg(info.points[0].lon), r.lon0);
      EXPECT_DOUBLE_EQ(to_deg(info.points[1].lat), r.lat1);
      EXPECT_DOUBLE_EQ(to_deg(info.points[1].lon), r.lon1);
    }
    EXPECT_EQ(env.services.beeps, r.beeps);
    // The guidance and the capture are compared only while the tool runs; in the other rows those
    // two columns are mere fillers.
    if (std::string(r.outcome) == "running") {
      EXPECT_EQ(env.panel(0), r.guidance);
      EXPECT_EQ(env.view->captured, r.captured);
    }
    if (r.min_lon_deg > 0) {
      // Both validator rows press Enter once, so a single call shows that placing and moving the
      // ends don't consult the validator.
      EXPECT_EQ(validator.calls, 1);
    }
    // A row that leaves the tool running still has its controller; Esc ends it before the row's
    // environment goes away.
    if (s.controller) env.run("key 27");
  }
}

TEST(LineSegController, LineMarkersAndCursors) {
  map_env env;
  Controller::Info info(env.module, line_style, end_info(u"start", 2), end_info(u"end", Controller::no_marker),
                        nullptr, 1);
  ASSERT_TRUE(info.markers[0]);
  EXPECT_FALSE(info.markers[1]);  // no marker for that end
  EXPECT_FALSE(info.markers[0]->is_visible());
  // The last constructor argument, 1 here, comes back as the pane mask of the line.
  EXPECT_EQ(info.polyline->pane_mask(), 1u);
  session s;
  s.start(env, info);
  ASSERT_TRUE(s.controller);
  // Appends a cursor request to the script, so the answer belongs to the position the script ends
  // at, and returns the latest cursor set.
  const auto cursor_after = [&](const std::string& script) {
    env.run(script + "; setcursor");
    return env.services.cursors.back();
  };
  EXPECT_EQ(cursor_after("move 500,400"), kwin::CursorResourceId(Kelo::LoadPlusCursor()));
  EXPECT_EQ(cursor_after("down 500,400; move 520,400"), kwin::CursorResourceId(Kelo::LoadPlusCursor()));
  EXPECT_TRUE(info.markers[0]->is_visible());
  // Only the start is placed, yet the line has two points: the second is the cursor position.
  EXPECT_EQ(info.polyline->line().size(), 2u);
  // The click places the end right under the cursor, so the cursor changes to the mover without a
  // further move.
  EXPECT_EQ(cursor_after("down 550,400"), kwin::CursorResourceId(Kelo::LoadPointMoverOffCursor()));
  EXPECT_EQ(info.polyline->line().size(), 2u);  // the line shows without the end's marker
  EXPECT_EQ(cursor_after("move 700,200"), kwin::CursorResourceId(Kelo::LoadPlusCursor()));
  // Two pixels off the start lies inside its hit box, hence hover index 0 below.
  EXPECT_EQ(cursor_after("move 502,402"), kwin::CursorResourceId(Kelo::LoadPointMoverOffCursor()));
  EXPECT_EQ(s.controller->hover(), 0);
  // Taking back both ends clears the line and hides the start's marker.
  env.run("key 8; key 8");
  EXPECT_EQ(info.count, 0);
  EXPECT_TRUE(info.polyline->line().empty());
  EXPECT_FALSE(info.markers[0]->is_visible());
  // Taking back both ends leaves the tool running, so it still needs Esc to end.
  env.run("key 27");
  EXPECT_EQ(s.outcome, "canceled");
}

}  // namespace
}  // namespace line_seg_controller_test

}  // namespace kelo_map_test
