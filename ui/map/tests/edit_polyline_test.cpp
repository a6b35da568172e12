// The polyline editing controller driven by scripted mouse and key events
// on the recording view: vertices, beeps, guidance, capture and the undo
// state out, one table per mode; the three adapters and their undoable
// forms; refused and broken input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map_test_view.h"
#include "ui/map/edit_polyline_data.h"

namespace kelo_map_test {

namespace edit_polyline_test {
namespace {

using Controller = Kelo::CKeloEditPolyLineController;
using deg_points = std::vector<std::pair<double, double>>;  // latitude, longitude in degrees

const Kelo::shape_line_style line_style{0, 2, {0, 0, 255, 255}};
const Kelo::color_4<float> red{1, 0, 0, 1}, white{1, 1, 1, 1};

// Takes degrees, while the lines under test store what deg() returns; the cursor and distance
// tests further down convert back with 180 / pi, so the stored unit is radians.
Kelo::latlon_line_t line_of(const deg_points& points) {
  Kelo::latlon_line_t line;
  for (auto [lat, lon] : points) line.push_back(deg(lat, lon));
  return line;
}

// A template because the adapter's points, the marker points and the drawn line all go through it;
// it needs only elements with lat and lon. Results are compared with EXPECT_EQ on doubles, so a
// conversion there and back must give exactly the degree values written in the tables.
template <class Line>
deg_points degrees_of(const Line& line) {
  deg_points out;
  for (const auto& p : line) out.push_back({to_deg(p.lat), to_deg(p.lon)});
  return out;
}

// The square (0,0) (0,10) (10,10) (10,0): window points (500,400) (600,400)
// (600,300) (500,300). Vertex tolerance 1.6 degrees (16 pixels).
const deg_points square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
// Whether this is a line or a triangle is decided by the closed flag handed to Info, not by the
// points: rows that pass closed = true use it as the smallest polygon.
const deg_points open3{{0, 0}, {0, 10}, {10, 10}};

// What a test can see of the controller from outside. The outcome stays "running" until the
// handler returns or is interrupted, and controller points to a local of the handler function, so
// it is valid only in that time and null otherwise.
struct tool_run {
  std::string outcome = "running";
  Controller* controller = nullptr;
};

// The call comes back while the controller is still waiting for events, and the lambda holds
// references to info and run. Both must therefore outlive the controller, which is why the tests
// send Escape or the terminate message before their locals are destroyed.
void start_editor(map_env& env, Controller::Info& info, tool_run& run) {
  env.start([&](lambda_handler& h) {
    Controller c(info);
    run.controller = &c;
    try {
      // The result of start tells acceptance (true) from cancellation (false). Interruption from
      // outside arrives as an exception instead and gets its own outcome, so the three ways of
      // finishing can't be confused.
      run.outcome = h.start(c) ? "ended" : "canceled";
    } catch (const Kelo::handler_exception&) {
      run.outcome = "interrupted";
    }
    // The controller is destroyed when the lambda returns, so the pointer is cleared first; a test
    // that asserts on it then sees null rather than a dead object.
    run.controller = nullptr;
  });
}

TEST(EditPolyLine, EditModeScripts) {
  // One case: the starting line, the script of events, and the state expected after it. The value
  // 1 in flags turns on the refusal of crossing edges, which applies to closed lines only;
  // expected is compared with the adapter's working copy, not with the caller's line.
  struct row {
    const char* name;
    deg_points vertices;
    bool closed;
    unsigned flags;
    const char* script;
    deg_points expected;
    int beeps;
    bool can_undo;
    const char* outcome;
  };
  // Ten pixels are one degree and y grows downwards, so a drop at (620,410) gives longitude
  // (620-500)/10 = 12 and latitude (400-410)/10 = -1. In the crossing rows vertex 0 goes to
  // (650,350), that is (5,15); its edge from (10,0) then passes longitude 10 at latitude 6.67,
  // cutting the side from (0,10) to (10,10). In the close vertices row x = 505 lies 5 pixels from
  // both candidates, so only the index order decides.
  const row rows[] = {
      {"drag a vertex", open3, false, 0, "down 600,400; move 620,410; up 620,410",
       {{0, 0}, {-1, 12}, {10, 10}}, 0, true, "running"},
      {"a drop where the drag began edits nothing", open3, false, 0,
       "down 600,400; move 620,410; move 600,400; up 600,400", open3, 0, false, "running"},
      {"an edge click inserts and drags", open3, false, 0, "down 550,400; move 550,390; up 550,390",
       {{0, 0}, {1, 5}, {0, 10}, {10, 10}}, 0, true, "running"},
      {"shift+click inserts the perpendicular foot", open3, false, 0, "hold shift; down 550,403; up 550,403",
       {{0, 0}, {0, 5}, {0, 10}, {10, 10}}, 0, true, "running"},
      {"the closing edge inserts at the end", square, true, 0, "down 500,350; up 500,350",
       {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}}, 0, true, "running"},
      {"an open line has no closing edge", open3, false, 0, "down 550,350; up 550,350", open3, 0, false, "running"},
      {"ctrl+click removes a vertex", square, true, 0, "hold ctrl; down 600,300; up 600,300",
       {{0, 0}, {0, 10}, {10, 0}}, 0, true, "running"},
      {"ctrl+click keeps a triangle", open3, true, 0, "hold ctrl; down 600,300", open3, 0, false, "running"},
      {"ctrl+click keeps a two-vertex line", {{0, 0}, {0, 10}}, false, 0, "hold ctrl; down 600,400",
       {{0, 0}, {0, 10}}, 0, false, "running"},
      {"crossing edges refused on a checked polygon", square, true, 1, "down 500,400; move 650,350; up 650,350",
       square, 1, false, "running"},
      {"crossing edges allowed without the check", square, true, 0, "down 500,400; move 650,350; up 650,350",
       {{5, 15}, {0, 10}, {10, 10}, {10, 0}}, 0, true, "running"},
      {"crossing edges allowed on an open line", square, false, 1, "down 500,400; move 650,350; up 650,350",
       {{5, 15}, {0, 10}, {10, 10}, {10, 0}}, 0, true, "running"},
      {"undo after a drag", open3, false, 0, "down 600,400; move 620,410; up 620,410; hold ctrl; key 90", open3, 0,
       false, "running"},
      {"redo after undo", open3, false, 0,
       "down 600,400; move 620,410; up 620,410; hold ctrl; key 90; key 89", {{0, 0}, {-1, 12}, {10, 10}}, 0, true,
       "running"},
      {"ctrl+z during a drag does nothing", open3, false, 0,
       "down 600,400; move 620,410; hold ctrl; key 90; release ctrl; up 620,410", {{0, 0}, {-1, 12}, {10, 10}}, 0,
       true, "running"},
      {"undo of an insertion removes it", open3, false, 0, "down 550,400; up 550,400; hold ctrl; key 90; key 90",
       open3, 0, false, "running"},
      {"nearest of close vertices: the lowest index", {{0, 0}, {0, 1}, {10, 1}}, false, 0,
       "down 505,400; move 505,380; up 505,380", {{2, 0.5}, {0, 1}, {10, 1}}, 0, true, "running"},
      {"a click off the terrain beeps", open3, false, 0, "terrain off; down 600,400", open3, 1, false, "running"},
      {"a click away from the line does nothing", open3, false, 0, "down 800,100; up 800,100", open3, 0, false,
       "running"},
      {"a lost capture ends the drag unedited", open3, false, 0, "down 600,400; move 620,410; cancel; up 620,410",
       open3, 0, false, "running"},
      {"enter accepts", open3, false, 0, "down 600,400; move 620,410; up 620,410; key 13",
       {{0, 0}, {-1, 12}, {10, 10}}, 0, true, "ended"},
      {"escape cancels, the edit stays in the copy", open3, false, 0,
       "down 600,400; move 620,410; up 620,410; key 27", {{0, 0}, {-1, 12}, {10, 10}}, 0, true, "canceled"},
      {"backspace does nothing in edit mode", open3, false, 0, "key 8", open3, 0, false, "running"},
  };
  // Each row builds its own environment, adapter and controller, so held keys, beeps and undo
  // steps can't leak from one row into the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    Kelo::latlon_line_t target = line_of(r.vertices);
    const Kelo::latlon_line_t before = target;
    // The second argument is the undo limit and 0 sets no limit of zero steps: rows with this
    // value still expect undo to work. The third carries the row's flags.
    Controller::UndoableLatLonDataInfo data(target, 0, r.flags);
    Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, r.closed, 0.01);
    tool_run run;
    start_editor(env, info, run);
    std::string script = r.script;
    // "terrain off; " is not an event the view plays but a setting made here, so it is recognised
    // only at the very start of a script and cut off before the run. The 13 is the length of that
    // prefix with its trailing space and must change with it.
    if (script.rfind("terrain off; ", 0) == 0) {
      env.view->terrain_answer = false;
      script = script.substr(13);
    }
    env.run(script);
    EXPECT_EQ(degrees_of(data.GetPoints()), r.expected);
    EXPECT_EQ(env.services.beeps, r.beeps);
    EXPECT_EQ(data.CanUndo(), r.can_undo);
    EXPECT_EQ(run.outcome, r.outcome);
    EXPECT_EQ(target, before);  // the caller's vertices wait for Apply
    // Holds for each row, also those that cancel a drag or press without a release: a script must
    // not leave the mouse captured.
    EXPECT_EQ(env.view->captured, false);
    // The guidance text and the two overlays are compared only while the controller runs. They
    // must show the same vertices as the adapter, so an edit that updates the data but not the
    // drawing fails here.
    if (run.outcome == "running") {
      EXPECT_EQ(env.panel(0), "#291");
      EXPECT_EQ(degrees_of(info.markers->points()), r.expected);
      EXPECT_EQ(degrees_of(info.polyline->line()), r.expected);
    }
    // Escape is meant for a controller that is still running, since its references to info, data
    // and run would dangle once this iteration's locals go.
    env.run("key 27");
  }
}

// Stops in the middle of a drag to separate the preview from the edit: the drawn line already has
// the vertex at (-1,12) while the adapter still holds the old points and there is nothing to undo.
TEST(EditPolyLine, DraggedVertexIsDrawnWhereTheMouseIs) {
  map_env env;
  Kelo::latlon_line_t target = line_of(open3);
  Controller::UndoableLatLonDataInfo data(target, 0, 0);
  Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, false, 0.01);
  tool_run run;
  start_editor(env, info, run);
  env.run("down 600,400; move 620,410");
  EXPECT_TRUE(env.view->captured);
  EXPECT_EQ(degrees_of(info.polyline->line()), (deg_points{{0, 0}, {-1, 12}, {10, 10}}));
  EXPECT_EQ(degrees_of(data.GetPoints()), open3);  // moved on release only
  // The pointer is null unless the controller is running, so this must be a fatal check before the
  // calls through it.
  ASSERT_TRUE(run.controller);
  EXPECT_FALSE(run.controller->CanUndo());
  env.run("up 620,410");
  EXPECT_TRUE(run.controller->CanUndo());
  EXPECT_FALSE(run.controller->CanRedo());
  env.run("key 13");
  EXPECT_EQ(run.outcome, "ended");
}

// Two drags are made with room for one step: vertex 1 to (-1,12), then vertex 2 to (10,11). The
// first undo takes back the second drag and the other finds no step left, so the first drag stays.
TEST(EditPolyLine, UndoLimitOfOneKeepsTheLastEdit) {
  map_env env;
  Kelo::latlon_line_t target = line_of(open3);
  Controller::UndoableLatLonDataInfo data(target, 1, 0);
  Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, false, 0.01);
  tool_run run;
  start_editor(env, info, run);
  env.run("down 600,400; move 620,410; up 620,410; down 600,300; move 610,300; up 610,300");
  env.run("hold ctrl; key 90; key 90; release ctrl");
  EXPECT_EQ(degrees_of(data.GetPoints()), (deg_points{{0, 0}, {-1, 12}, {10, 10}}));
  EXPECT_FALSE(data.CanUndo());
  EXPECT_TRUE(data.CanRedo());
  env.run("key 27");
}

TEST(EditPolyLine, MoveOnlyModeNeitherInsertsNorRemoves) {
  map_env env;
  Kelo::latlon_line_t target = line_of(square);
  Controller::LatLonDataInfo data(target, 0);
  Controller::Info info(env.module, Controller::MoveVertices, data, line_style, red, white, true, 0.01);
  // MoveVertices does not survive as a mode of its own: after construction the mode reads
  // EditVertices. Code that needs to tell the two apart can't do it by this field; here the
  // difference shows in the guidance text and in the refused insertion and removal.
  EXPECT_EQ(info.mode, Controller::EditVertices);
  tool_run run;
  start_editor(env, info, run);
  EXPECT_EQ(env.panel(0), "#292");
  // The first click would insert at (0,5) and the Ctrl click would remove vertex 2 if the mode
  // allowed it; both must leave the square as it was.
  env.run("down 550,400; up 550,400; hold ctrl; down 600,300; up 600,300; release ctrl");
  EXPECT_EQ(degrees_of(data.GetPoints()), square);
  env.run("down 600,300; move 620,290; up 620,290");
  EXPECT_EQ(degrees_of(data.GetPoints()), (deg_points{{0, 0}, {0, 10}, {11, 12}, {10, 0}}));
  // Not undoable: the keys do nothing.
  env.run("hold ctrl; key 90");
  EXPECT_EQ(degrees_of(data.GetPoints()), (deg_points{{0, 0}, {0, 10}, {11, 12}, {10, 0}}));
  env.run("release ctrl; key 13");
  EXPECT_EQ(run.outcome, "ended");
  // Accepting with Enter does not write to the caller's line by itself. The owner of the adapter
  // calls Apply after the controller has ended, and only then does target get the moved vertex.
  data.Apply();
  EXPECT_EQ(degrees_of(target), (deg_points{{0, 0}, {0, 10}, {11, 12}, {10, 0}}));
}

TEST(EditPolyLine, PickModeScripts) {
  struct row {
    const char* name;
    const char* script;
    const char* outcome;
    bool picked;
    // The expected picked_position in degrees. Un-picking clears the picked flag but leaves the
    // last position in place, as the right click row shows with (0,5), so the position means
    // something only while picked is true.
    double lat, lon;
    const char* guidance;
  };
  // The press at (550,405) is (-0.5,5) in degrees, half a degree below the first edge, and the
  // pick lands on the edge at (0,5). Right click works in two stages: it first drops a pick, and
  // with none left it cancels.
  const row rows[] = {
      {"nothing picked", "", "running", false, 0, 0, "#289"},
      {"a press near an edge picks its nearest point", "down 550,405", "running", true, 0, 5, "#290"},
      {"enter accepts the pick", "down 550,405; key 13", "ended", true, 0, 5, ""},
      {"enter without a pick is refused", "key 13", "running", false, 0, 0, "#289"},
      {"a right click un-picks", "down 550,405; rdown 550,405", "running", false, 0, 5, "#289"},
      {"a right click with nothing picked cancels", "rdown 550,405", "canceled", false, 0, 0, ""},
      {"backspace cancels", "key 8", "canceled", false, 0, 0, ""},
      {"a press away from the line picks nothing", "down 900,100", "running", false, 0, 0, "#289"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    Kelo::latlon_line_t target = line_of(open3);
    Controller::LatLonDataInfo data(target, 0);
    Controller::Info info(env.module, Controller::PickPoint, data, line_style, red, white, false, 0.01);
    tool_run run;
    start_editor(env, info, run);
    env.run(r.script);
    EXPECT_EQ(run.outcome, r.outcome);
    EXPECT_EQ(info.picked, r.picked);
    EXPECT_EQ(to_deg(info.picked_position.lat), r.lat);
    EXPECT_EQ(to_deg(info.picked_position.lon), r.lon);
    EXPECT_EQ(degrees_of(data.GetPoints()), open3);
    EXPECT_TRUE(info.markers->log().named("set_points").empty());  // no vertex markers
    // The marker follows the picked flag and not the life of the controller: after Enter has
    // accepted a pick it is still visible.
    EXPECT_EQ(info.pick_marker->is_visible(), r.picked);
    if (run.outcome == "running") { EXPECT_EQ(env.panel(0), r.guidance); }
    env.run("key 27");
  }
}

TEST(EditPolyLine, KeyHookDecidesFirst) {
  // Overrides the two hooks of Info that can steer how the controller finishes: OnKeyDown sees a
  // key before the built-in handling, and CanTerminate can refuse a cancellation.
  struct hooked : Controller::Info {
    using Info::Info;
    bool allow_cancel = true;
    bool CanTerminate() const override { return allow_cancel; }
    bool OnKeyDown(unsigned key, bool& end, bool& cancel) override {
      // Returning false passes the key on to the controller's own handling, which is how Escape
      // still reaches it in the last row; end and cancel are left untouched then.
      if (key != 'Q' && key != 'C') return false;
      end = true;
      cancel = key == 'C';
      return true;
    }
  };
  struct row {
    unsigned key;
    bool allow_cancel;
    const char* outcome;
  };
  // With cancellation refused the two routes differ: a hook that asks for end and cancel still
  // finishes, but as "ended", while plain Escape is ignored and the controller keeps running.
  for (const row r : {row{'Q', true, "ended"}, row{'C', true, "canceled"}, row{'C', false, "ended"},
                      row{27, false, "running"}}) {
    SCOPED_TRACE(r.key);
    map_env env;
    Kelo::latlon_line_t target = line_of(open3);
    Controller::LatLonDataInfo data(target, 0);
    hooked info(env.module, Controller::EditVertices, data, line_style, red, white, false, 0.01);
    info.allow_cancel = r.allow_cancel;
    tool_run run;
    start_editor(env, info, run);
    env.run("key " + std::to_string(r.key));
    EXPECT_EQ(run.outcome, r.outcome);
    // Escape can't be used to finish here because CanTerminate may refuse it; the terminate
    // message interrupts the controller regardless of that answer.
    env.window.deliver(Kelo::g_msgTerminateController);
  }
}

TEST(EditPolyLine, CursorsFollowWhatLiesUnderTheMouse) {
  struct row {
    const char* name;
    Controller::EditMode mode;
    const char* script;
    unsigned cursor;
  };
  // The rows with "key 17" and "keyup 17" send no setcursor, so they check that pressing or
  // releasing Ctrl changes the cursor at once, without a mouse move. The square is closed with
  // four vertices, so removing one leaves a triangle and is allowed.
  const row rows[] = {
      {"over a vertex", Controller::EditVertices, "move 600,400; setcursor", 109},
      {"over an edge", Controller::EditVertices, "move 550,400; setcursor", 111},
      {"away from the line", Controller::EditVertices, "move 900,100; setcursor", 101},
      {"ctrl over a removable vertex", Controller::EditVertices, "move 600,400; hold ctrl; setcursor", 105},
      {"ctrl key over a vertex", Controller::EditVertices, "move 600,400; key 17", 105},
      {"ctrl released over a vertex", Controller::EditVertices, "move 600,400; key 17; keyup 17", 109},
      {"pick mode over the line", Controller::PickPoint, "move 550,400; setcursor", 105},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    Kelo::latlon_line_t target = line_of(square);
    Controller::LatLonDataInfo data(target, 0);
    Controller::Info info(env.module, r.mode, data, line_style, red, white, true, 0.01);
    tool_run run;
    start_editor(env, info, run);
    env.run(r.script);
    // Must stop the test when no cursor was set, since back() on an empty vector is undefined.
    ASSERT_FALSE(env.services.cursors.empty());
    EXPECT_EQ(env.services.cursors.back(), r.cursor);
    env.run("release ctrl; key 27");
  }
  // A triangle's vertex cannot go: no cross under Ctrl.
  map_env env;
  Kelo::latlon_line_t target = line_of(open3);
  Controller::LatLonDataInfo data(target, 0);
  Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, true, 0.01);
  tool_run run;
  start_editor(env, info, run);
  env.run("move 600,400; key 17; hold ctrl; setcursor");
  // Compares the whole record, not just the last entry: one cursor in total means that the Ctrl
  // key press set none and the later setcursor gave the ordinary vertex cursor.
  EXPECT_EQ(env.services.cursors, (std::vector<unsigned>{109}));
  env.run("release ctrl; key 27");
}

TEST(EditPolyLine, UndoOfRemoved3DVerticesRestoresAltitudeAndValues) {
  map_env env;
  // Altitudes are 100 plus the latitude, so the vertices at latitude 10 carry 110 and differ from
  // the 7.5 that the adapter gives to inserted ones. A restored vertex with the wrong altitude is
  // thus noticed.
  Kelo::latlonalt_line_t alt_target;
  for (auto [lat, lon] : square) alt_target.push_back(Kelo::latlonalt(deg(lat, lon), 100 + lat));
  Controller::UndoableLatLonAltDataInfo alt_data(alt_target, 7.5, 0, 0);
  std::vector<Kelo::gls_latlon_alt> gls_target;
  // The two extra values are derived from the vertex's own position, giving each vertex a
  // different pair, so a value restored to the wrong vertex shows up in the comparison.
  for (auto [lat, lon] : square) gls_target.push_back(Kelo::gls_latlon_alt(deg(lat, lon), lat + 0.25, lon + 0.5));
  Controller::UndoableGlsLatLonAltDataInfo gls_data(gls_target, 1.5, 2.5, 0, 0);

  // The controller knows the adapters only through DataInfo, so one script drives both. Each ends
  // with Enter before the next Info is built on the same environment.
  for (Controller::DataInfo* data : std::initializer_list<Controller::DataInfo*>{&alt_data, &gls_data}) {
    Controller::Info info(env.module, Controller::EditVertices, *data, line_style, red, white, true, 0.01);
    tool_run run;
    start_editor(env, info, run);
    // Remove (10, 10), insert on the first edge, move vertex 0, then undo all.
    env.run("hold ctrl; down 600,300; release ctrl; down 550,400; up 550,400");
    // Drops vertex 0 at (-1,-1) and makes the third step; the three undos that follow must unwind
    // the move, the insertion and the removal in that order.
    env.run("down 500,400; move 490,410; up 490,410");
    env.run("hold ctrl; key 90; key 90; key 90; release ctrl");
    env.run("key 13");
    EXPECT_EQ(run.outcome, "ended");
  }
  // Apply has not been called yet, so the targets still hold the original vertices and serve as
  // the reference. The comparison covers altitude and values, not just positions.
  EXPECT_EQ(alt_data.GetPoints(), alt_target);
  EXPECT_EQ(gls_data.GetPoints(), gls_target);
  // Redo brings the inserted vertices back with the adapter's values.
  alt_data.OnRedo();
  alt_data.OnRedo();
  gls_data.OnRedo();
  gls_data.OnRedo();
  // Two redos repeat the removal and the insertion but not the move, so the count is 4 - 1 + 1 =
  // 4. The new vertex sits at index 1 and (10,0), moved down to 2 by the removal, is back at index
  // 3.
  ASSERT_EQ(alt_data.GetPoints().size(), 4u);
  EXPECT_EQ(alt_data.GetPoints()[1].alt, 7.5);
  EXPECT_EQ(alt_data.GetPoints()[3].alt, 110);  // (10, 0) kept its own
  ASSERT_EQ(gls_data.GetPoints().size(), 4u);
  EXPECT_EQ(gls_data.GetPoints()[1].value1, 1.5);
  EXPECT_EQ(gls_data.GetPoints()[1].value2, 2.5);
  // A plain move keeps the altitude; the full-vertex move sets it without a step.
  alt_data.Move(0, deg(1, 1));
  EXPECT_EQ(alt_data.GetPoints()[0].alt, 100);
  alt_data.Move(0, Kelo::latlonalt(deg(2, 2), 55));
  EXPECT_EQ(alt_data.GetPoints()[0].alt, 55);
  // One undo goes back over both moves to latitude 0 and altitude 100: the first move recorded the
  // step, and the move with an altitude added none of its own.
  alt_data.OnUndo();
  EXPECT_EQ(to_deg(alt_data.GetPoints()[0].lat), 0);
  EXPECT_EQ(alt_data.GetPoints()[0].alt, 100);
  alt_data.Apply();
  EXPECT_EQ(alt_target, alt_data.GetPoints());
}

// Normalize answers what the adapter's owner set, NaN included.
class constrained_data : public Controller::LatLonDataInfo {
 public:
  using LatLonDataInfo::LatLonDataInfo;
  bool broken = false;
  // Latitude snaps to whole degrees and longitude passes through. The rounding is done in degrees
  // and converted back, so a drop at y = 412, latitude -1.2, becomes -1 while longitude 12 stays.
  Kelo::latlon Normalize(const Kelo::latlon& p) const override {
    if (broken) return Kelo::latlon{std::numeric_limits<double>::quiet_NaN(), p.lon};
    return Kelo::latlon{std::round(p.lat * 180 / std::numbers::pi) * std::numbers::pi / 180, p.lon};
  }
};

TEST(EditPolyLine, BadInputChangesNothingAndCrashesNothing) {
  struct row {
    const char* name;
    deg_points vertices;
    bool closed;
    bool broken;
    const char* script;
    deg_points expected;
    int beeps;
  };
  const deg_points nan_line{{std::nan(""), 0}, {0, 10}};
  // Without an edge there is nothing to insert on, and lines at or below the minimum size keep
  // their vertices under Ctrl. Of the two vertices that share (0,0) a Ctrl click removes just one,
  // since three vertices of an open line may shrink to two. The NaN row expects a refusal with one
  // beep instead of a vertex that can't be drawn or hit.
  const row rows[] = {
      {"no vertices", {}, false, false, "down 550,400; up 550,400; hold ctrl; down 550,400", {}, 0},
      {"no vertices, closed", {}, true, false, "move 500,400; down 500,400; up 510,400", {}, 0},
      {"one vertex", {{0, 0}}, false, false, "down 500,400; up 520,400; down 550,400", {{0, 0}, }, 0},
      {"one vertex, closed", {{0, 0}}, true, false, "hold ctrl; down 500,400", {{0, 0}}, 0},
      {"repeated vertices", {{0, 0}, {0, 0}, {0, 10}}, false, false, "hold ctrl; down 500,400",
       {{0, 0}, {0, 10}}, 0},
      {"a NaN position from the adapter is refused", open3, false, true, "down 550,400; up 550,400", open3, 1},
      {"a constrained drag", open3, false, false, "down 600,400; move 620,412; up 620,412",
       {{0, 0}, {-1, 12}, {10, 10}}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    Kelo::latlon_line_t target = line_of(r.vertices);
    constrained_data data(target, 1);
    data.broken = r.broken;
    Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, r.closed, 0.01);
    tool_run run;
    start_editor(env, info, run);
    env.run(r.script);
    EXPECT_EQ(degrees_of(data.GetPoints()), r.expected);
    EXPECT_EQ(env.services.beeps, r.beeps);
    env.run("release ctrl; key 27");
    // Reaching "canceled" in each row shows that the controller was still alive and answering keys
    // after the bad input.
    EXPECT_EQ(run.outcome, "canceled");
  }
  {
    // NaN and infinite vertices from the caller hit nothing and draw as given.
    map_env env;
    Kelo::latlon_line_t target = line_of(nan_line);
    // Built directly from a latlon, so the 0.1 is not converted from degrees as the other two
    // vertices are.
    target.push_back(Kelo::latlon{std::numeric_limits<double>::infinity(), 0.1});
    Controller::LatLonDataInfo data(target, 0);
    Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, false, 0.01);
    tool_run run;
    start_editor(env, info, run);
    env.run("down 500,400; up 520,400; move 550,400; down 600,400; move 620,410; up 620,410");
    // Only the counts are compared: NaN is unequal to itself, so comparing the points would fail
    // even when they are unchanged.
    EXPECT_EQ(data.GetPoints().size(), 3u);
    EXPECT_EQ(info.polyline->line().size(), 3u);
    env.window.deliver(Kelo::g_msgTerminateController);
    EXPECT_EQ(run.outcome, "interrupted");
  }
  // A handler interrupted mid-drag lets the mouse go and leaves the caller's
  // vertices as they were.
  map_env env;
  Kelo::latlon_line_t target = line_of(open3);
  const Kelo::latlon_line_t before = target;
  Controller::UndoableLatLonDataInfo data(target, 0, 0);
  Controller::Info info(env.module, Controller::EditVertices, data, line_style, red, white, false, 0.01);
  tool_run run;
  start_editor(env, info, run);
  env.run("down 600,400; move 620,410");
  EXPECT_TRUE(env.view->captured);
  // Delivered while the drag holds the mouse, so the capture has to be released on the exception
  // path too, not just by a button release or a cancel.
  env.window.deliver(Kelo::g_msgTerminateController);
  EXPECT_EQ(run.outcome, "interrupted");
  EXPECT_FALSE(env.view->captured);
  EXPECT_EQ(target, before);
}

TEST(EditPolyLine, AdapterEditTests) {
  Kelo::latlon_line_t target = line_of(square);
  // The adapters are called directly here, with no controller or view. The last argument of the
  // checks and of Distance tells whether the line is closed; neither adapter is applied, so the
  // square they were built from stays the same.
  Controller::LatLonDataInfo checked(target, 1);
  Controller::LatLonDataInfo plain(target, 0);
  // Index limits: insertion may append, the others need a vertex.
  EXPECT_TRUE(checked.IsInsertable(4, deg(5, -1), false));
  // Four vertices give insertion positions 0 to 4, where 4 appends; 5 would leave a gap. Removing
  // and moving stop at index 3.
  EXPECT_FALSE(checked.IsInsertable(5, deg(5, -1), false));
  EXPECT_FALSE(checked.IsDeletable(4, false));
  EXPECT_FALSE(checked.IsMovable(4, deg(1, 1), true));
  // A crossing move, and an insertion beyond an edge, on a checked polygon.
  EXPECT_FALSE(checked.IsMovable(0, deg(5, 15), true));
  EXPECT_TRUE(checked.IsMovable(0, deg(-1, -1), true));
  EXPECT_TRUE(plain.IsMovable(0, deg(5, 15), true));
  EXPECT_TRUE(checked.IsInsertable(4, deg(5, -1), true));
  // Inserted on the closing edge, (5,20) would give edges that pass longitude 10 at latitudes 7.5
  // and 2.5, both cutting the side from (0,10) to (10,10). The point (5,-1) above only pushes that
  // edge outwards.
  EXPECT_FALSE(checked.IsInsertable(4, deg(5, 20), true));
  // Removing a vertex of a square leaves a triangle.
  EXPECT_TRUE(checked.IsDeletable(0, true));
  // The distance: the closing edge first, -1 without an edge.
  Kelo::latlon_position where;
  Kelo::latlon nearest;
  const double d = checked.Distance(deg(5, -1), where, nearest, true);
  // The result is in radians and measured flat in latitude and longitude: one degree of longitude
  // counts as a full degree at latitude 5, with no shrinking by the cosine.
  EXPECT_NEAR(d * 180 / std::numbers::pi, 1, 1e-9);
  // An edge is named by the vertex it starts from, so the closing edge from vertex 3 back to
  // vertex 0 has index 3.
  EXPECT_EQ(where.index, 3u);
  EXPECT_EQ(to_deg(nearest.lat), 5);
  EXPECT_EQ(to_deg(nearest.lon), 0);
  // Equally far from two edges (a corner): the first edge in order wins.
  checked.Distance(deg(-1, -1), where, nearest, true);
  // The corner (0,0) belongs to edge 0 and to the closing edge, which is tried first and so wins
  // the tie. With the line open that edge is gone and the same point gives index 0.
  EXPECT_EQ(where.index, 3u);
  checked.Distance(deg(-1, -1), where, nearest, false);
  EXPECT_EQ(where.index, 0u);
  Kelo::latlon_line_t one = line_of({{0, 0}});
  Controller::LatLonDataInfo single(one, 0);
  EXPECT_EQ(single.Distance(deg(1, 1), where, nearest, false), -1);
  // The position still held index 0 from the call before, so npos shows that a failed search
  // overwrites it. Callers can test either the -1 or the index.
  EXPECT_EQ(where.index, Kelo::latlon_position::npos);
}

}  // namespace
}  // namespace edit_polyline_test

}  // namespace kelo_map_test
