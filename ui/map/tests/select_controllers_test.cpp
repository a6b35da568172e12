// The selection and model placement controllers on the recording view:
// primitive picks, the caller-decided object selection (vetoes, silent
// misses, take-backs, cursors, guidance), and the model's move, rotation
// and raise through its three grips.
#include <gtest/gtest.h>

#include "kernel/geo/globe.h"
#include "map_test_view.h"
#include "ui/controls/cursors.h"
#include "ui/map/parts_edit_controller.h"
#include "ui/map/select_controllers.h"

namespace kelo_map_test {

namespace select_controllers_test {
namespace {

// Drives the selection and model placement controllers with short scripts of mouse and key events,
// run through map_env against a view whose answers each test sets beforehand. A tool_session
// starts the controller and keeps its outcome; its controller pointer tells whether the tool still
// runs, and such a tool is ended with Esc or Enter before the test returns. Window positions map
// simply to the globe in these checks: 500,400 is latitude and longitude 0, and ten pixels are one
// degree, north being up. cursor_id turns cursor handles into resource ids so that they can be
// compared with the recorded ones.
unsigned cursor_id(kwin::HCURSOR c) { return kwin::CursorResourceId(c); }

TEST(SelectController, PicksAPrimitive) {
  struct row {
    const char* name;
    bool hit;
    const char* script;
    const char* outcome;
    bool written;
  };
  const row rows[] = {
      {"a hit writes the record and ends", true, "down 500,400", "ended", true},
      {"a miss stays silent and running", false, "down 500,400", "running", false},
      {"a click outside the view does nothing", true, "down 1500,400", "running", false},
      {"a double click ends without a result", false, "dbl 500,400", "ended", false},
      {"Enter ends without a result", false, "key 13", "ended", false},
      {"Backspace cancels", true, "key 8", "canceled", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    // The answer to the pick is fixed here, whatever point the script clicks; only the record's
    // item, 7, shows whether it was copied out.
    env.view->primitive_answer = r.hit;
    env.view->primitive.kind = Kelo::ht_primitive_id::shape;
    env.view->primitive.item = 7;
    Kelo::ht_primitive_id result{};
    // 99 is a marker: a result that still holds it after the script was never written, which
    // separates an end with a pick from an end by Enter or double click.
    result.item = 99;
    Kelo::CKeloSelectController::Info info(env.module, result);
    tool_session<Kelo::CKeloSelectController> s;
    s.start(env, info);
    env.run(r.script);
    EXPECT_EQ(s.outcome, r.outcome);
    EXPECT_EQ(result.item, r.written ? 7u : 99u);
    // Misses and clicks outside the view are silent here, so no row may beep.
    EXPECT_EQ(env.services.beeps, 0);
    if (s.controller) {
      env.run("setcursor");
      EXPECT_EQ(env.services.cursors.back(), cursor_id(Kelo::LoadPlusCursor()));
      env.run("key 27");
    }
  }
}

// Objects are the whole degrees of longitude west of 0; the answers of the
// decisions are set by the test.
struct object_select : Kelo::CKeloSelectObjectController::SelectInfo {
  // The defaults describe an object that accepts its selection, refuses Enter, lets itself be
  // taken back and sets its own cursor.
  bool select_ends = true, enter_ends = false, back_cancels = true, sets_cursor = true;
  std::vector<bool> hovers;
  int selects = 0;
  // The latest hit query, kept so that a test can check what the controller worked out from the
  // mouse position.
  Kelo::CKeloSelectObjectController::HitQuery last{};
  // At ten pixels a degree, x 450 is longitude -5 and a hit, while x 550 is longitude 5 and a
  // miss.
  bool IsHit(const Kelo::CKeloSelectObjectController::HitQuery& q) override {
    last = q;
    return to_deg(q.location.lon) < 0;
  }
  void OnHover(bool hit) override { hovers.push_back(hit); }
  // Counts before it answers, so a refused selection counts too: outcome "running" with one select
  // is a veto, with none a miss.
  bool OnSelect() override {
    ++selects;
    return select_ends;
  }
  bool OnEnter() override { return enter_ends; }
  bool OnBack() override { return back_cancels; }
  // Returning false sets nothing and leaves the cursor to the view.
  bool OnSetCursor() override {
    if (sets_cursor) Kelo::tool_services().set_cursor(Kelo::LoadFingerCursor());
    return sets_cursor;
  }
};

TEST(SelectObjectController, Scripts) {
  struct row {
    const char* name;
    bool select_ends, enter_ends, back_cancels, terrain;
    const char* script;
    const char* outcome;
    int selects, beeps;
  };
  // Selects and beeps together tell the quiet cases apart: a click beside the objects gives 0 and
  // 0, a click off the terrain 0 and 1. Back is asked for both the right click and Backspace, so
  // the refused take-back tries the two in one script; Esc ends the tool even when OnBack refuses.
  const row rows[] = {
      {"a click on an object selects and ends", true, false, true, true, "down 450,400", "ended", 1, 0},
      {"a refused selection keeps running", false, false, true, true, "down 450,400", "running", 1, 0},
      {"a click beside the objects is silent", true, false, true, true, "down 550,400", "running", 0, 0},
      {"a click off the terrain beeps", true, false, true, false, "down 450,400", "running", 0, 1},
      {"Enter refused", true, false, true, true, "key 13", "running", 0, 0},
      {"Enter accepted", true, true, true, true, "key 13", "ended", 0, 0},
      {"a right click takes back", true, false, true, true, "rdown 450,400", "canceled", 0, 0},
      {"a refused take-back", true, false, false, true, "rdown 450,400; key 8", "running", 0, 0},
      {"Esc always cancels", true, false, false, true, "key 27", "canceled", 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    env.view->terrain_answer = r.terrain;
    object_select select;
    select.select_ends = r.select_ends, select.enter_ends = r.enter_ends, select.back_cancels = r.back_cancels;
    Kelo::CKeloSelectObjectController::Info info(env.module);
    tool_session<Kelo::CKeloSelectObjectController> s;
    s.start(env, info, select);
    // Checked before the script, since a row may end the tool with its first event.
    if (s.controller) { EXPECT_EQ(env.panel(0), "#288"); }
    env.run(r.script);
    EXPECT_EQ(s.outcome, r.outcome);
    EXPECT_EQ(select.selects, r.selects);
    EXPECT_EQ(env.services.beeps, r.beeps);
    if (s.controller) env.run("key 27");
  }
}

TEST(SelectObjectController, HoverQueryAndCursor) {
  map_env env;
  object_select select;
  Kelo::CKeloSelectObjectController::Info info(env.module);
  tool_session<Kelo::CKeloSelectObjectController> s;
  s.start(env, info, select);
  ASSERT_TRUE(s.controller);
  // One hit, one miss, then a point outside the view, which must reach neither OnHover nor IsHit:
  // the last query below still holds 550,400.
  env.run("move 450,400; move 550,400; move 1500,400");
  EXPECT_EQ(select.hovers, (std::vector<bool>{true, false}));  // outside the view: no hover
  EXPECT_EQ(select.last.point.x, 550);
  EXPECT_EQ(select.last.point.y, 400);
  EXPECT_NEAR(to_deg(select.last.location.lon), 5, 1e-9);
  // The tolerance is an angle in radians: 2 times 0.5 degrees makes 1 degree, about 0.01745.
  EXPECT_NEAR(select.last.tolerance, 2 * 0.5 * std::numbers::pi / 180, 1e-15);
  EXPECT_EQ(select.last.pane, -2);
  // Moves with the left button held do not hover.
  env.window.deliver(Kelo::wm::MOUSEMOVE, 1, (400 << 16) | 450);
  // The message carried 1, the left button, with y 400 in the high word and x 450 in the low one.
  // That point is a hit, so a hover there would have added a third entry.
  EXPECT_EQ(select.hovers.size(), 2u);
  // The cursor: set by the object, else the view's own.
  env.run("move 450,400; setcursor");
  EXPECT_EQ(env.services.cursors.back(), cursor_id(Kelo::LoadFingerCursor()));
  select.sets_cursor = false;
  // Cleared so that the finger cursor set above cannot count. The first setcursor then comes over
  // an object that declines, the second beside the objects; neither may set a cursor through the
  // services.
  env.services.cursors.clear();
  env.run("setcursor; move 550,400; setcursor");
  EXPECT_TRUE(env.services.cursors.empty());
  env.run("key 27");
}

// A model of 4 x 4 degrees' footprint (in metres on the view's sphere)
// placed at (0, 0): corners near (+-2, +-2) degrees, radius 4 degrees.
const double metres_per_degree = Kelo::kGlobeRadius * std::numbers::pi / 180;

// Builds a box 100 m high whose footprint reaches two degrees to each side of its origin. The
// heading comes in degrees and is stored in the place in radians.
Kelo::intrusive_ptr<Kelo::gls_parts> model(map_env& env, double heading_deg) {
  auto parts = Kelo::gls_parts::create(
      u"box", {{-2 * metres_per_degree, -2 * metres_per_degree, 0}, {2 * metres_per_degree, 2 * metres_per_degree, 100}},
      Kelo::gls_render_order_1);
  Kelo::gls_parts_place place;
  place.heading = heading_deg * std::numbers::pi / 180;
  parts->set_place(env.view.get(), place);
  return parts;
}

using parts_session = tool_session<Kelo::CKeloPartsEditController>;
const Kelo::color_4<float> red{1, 0, 0, 1}, white{1, 1, 1, 1}, black{0, 0, 0, 1};

TEST(PartsEditController, BoundsAndGrips) {
  map_env env;
  // A square footprint turned by 90 degrees covers the same ground, so the corner checks hold
  // while the grips show the heading.
  auto parts = model(env, 90);
  Kelo::CKeloPartsEditController::Info info(env.module, *parts, red, white, black);
  parts_session s;
  s.start(env, info);
  ASSERT_TRUE(s.controller);
  // The corners lie about 2.83 degrees from the centre, so a radius of 4 keeps both grips outside
  // the footprint.
  EXPECT_NEAR(to_deg(info.radius), 4, 0.01);
  ASSERT_EQ(info.footprint.size(), 4u);
  for (const auto& p : info.footprint) {
    EXPECT_NEAR(std::fabs(to_deg(p.lat)), 2, 0.01);
    EXPECT_NEAR(std::fabs(to_deg(p.lon)), 2, 0.01);
  }
  EXPECT_EQ(info.footprint_markers->points().size(), 4u);
  // The info gives the heading in degrees, unlike the radians of the place.
  EXPECT_NEAR(info.heading.value, 90, 1e-9);
  // Heading 90: the rotation grip north of the place, the height grip east.
  EXPECT_NEAR(to_deg(info.rotate_position.lat), 4, 0.01);
  EXPECT_NEAR(to_deg(info.height_position.lon), 4, 0.01);
  EXPECT_TRUE(info.rotate_grip->has_point());
  // The top corners lie 100 m above the bottom ones (less the sphere's
  // curvature two degrees out).
  EXPECT_NEAR(info.bounds_alt[4].alt - info.bounds_alt[0].alt, 100, 0.2);
  env.run("key 27");
}

TEST(PartsEditController, Drags) {
  struct row {
    const char* name;
    double heading;  // degrees at the start
    bool terrain;
    const char* script;
    double lat, lon, heading_after;
    double raised_to;  // longitude (degrees) of a height drag's end, 0 none
    int beeps;
    unsigned cursor;  // after the script, at the cursor
  };
  const unsigned arrow = cursor_id(Kelo::LoadArrowNormalCursor()), mover = cursor_id(Kelo::LoadMoverCursor()),
                 plus = cursor_id(Kelo::LoadPlusCursor()), point_mover = cursor_id(Kelo::LoadPointMoverOffCursor());
  // A footprint drag moves the model by the mouse's travel, not to the mouse: from 510,400 to
  // 530,390 is two degrees east and one north, giving 1, 2. The rotation grip lies east at heading
  // 0 and north at 90, so dragging it to the west gives 180 and to the south -90. A row that wants
  // the cursor of what lies under the mouse moves once more after the release; one that stops at
  // the release expects the arrow, even with a grip there.
  const row rows[] = {
      {"the footprint moves the model", 90, true, "down 510,400; move 530,390; up 530,390; move 530,390", 1, 2, 90, 0, 0, mover},
      {"the rotation grip turns it", 90, true, "down 500,360; move 460,400; up 460,400", 0, 0, 180, 0, 0, arrow},
      {"a raise by exactly the radius is none", 90, true, "down 540,400; move 540,400; up 540,400; move 540,400", 0, 0, 90,
       4, 0, point_mover},
      {"a raise by twice the radius is 50", 90, true, "down 540,400; move 580,400; up 580,400", 0, 0, 90, 8, 0, arrow},
      {"both grips under the cursor: rotation wins", 0, true, "down 540,400; move 500,440; up 500,440", 0, 0, -90, 0,
       0, arrow},
      {"a press on nothing moves nothing", 90, true, "down 700,700; move 720,700; up 720,700", 0, 0, 90, 0, 0, arrow},
      {"a press off the terrain beeps", 90, false, "down 510,400", 0, 0, 90, 0, 1, arrow},
      {"hovering the rotation grip", 90, true, "move 500,362", 0, 0, 90, 0, 0, plus},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    auto parts = model(env, r.heading);
    Kelo::CKeloPartsEditController::Info info(env.module, *parts, red, white, black);
    parts_session s;
    s.start(env, info);
    ASSERT_TRUE(s.controller);
    // Set after the start, so that a false answer touches only the script's events.
    env.view->terrain_answer = r.terrain;
    env.run(r.script);
    Kelo::gls_parts_place place;
    // Read back from the model itself, to prove that the drag reached it and not just the
    // controller's info.
    parts->get_place(place);
    EXPECT_NEAR(to_deg(place.position.lat), r.lat, 1e-6);
    EXPECT_NEAR(to_deg(place.position.lon), r.lon, 1e-6);
    EXPECT_NEAR(place.heading * 180 / std::numbers::pi, r.heading_after, 1e-6);
    // The raise in units of radius / 50 beyond the first radius: 0 at one
    // radius (the grip's own place), 50 at two.
    const double r_deg = to_deg(info.radius);
    // With a radius of 4, a drag to longitude 8 gives (8 - 4) * 50 / 4 = 50, and one to longitude
    // 4 gives 0.
    EXPECT_NEAR(info.height_offset, r.raised_to ? (r.raised_to - r_deg) * 50 / r_deg : 0, 1e-2);
    // Repeats the check with fixed numbers, because the formula above takes its radius from the
    // info under test. A new row with another end longitude needs its own value here.
    if (r.raised_to) { EXPECT_NEAR(info.height_offset, r.raised_to == 4 ? 0 : 50, 0.1); }
    EXPECT_EQ(env.services.beeps, r.beeps);
    // The drag must be let go completely, also after the press off the terrain, whose script has
    // no release.
    EXPECT_FALSE(env.view->captured);
    EXPECT_EQ(s.controller->grab().type, 0);
    env.view->terrain_answer = true;
    env.run("setcursor");
    EXPECT_EQ(env.services.cursors.back(), r.cursor);
    env.run("key 13");
    EXPECT_EQ(s.outcome, "ended");
  }
}

}  // namespace
}  // namespace select_controllers_test

}  // namespace kelo_map_test
