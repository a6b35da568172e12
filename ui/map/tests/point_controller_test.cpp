// Picking one location and a series of locations on the recording view,
// the auto-scroll hook during a drag, and the DEM altitude of a location.
#include <gtest/gtest.h>

#include "kernel/data/dem_data.h"
#include "map_test_view.h"
#include "ui/map/dem_alt_initializer.h"
#include "ui/map/point_controller.h"

namespace kelo_map_test {

namespace point_controller_test {
namespace {

using Kelo::CKeloPointController;
using Kelo::CKeloPointsController;

const Kelo::shape_marker_style marker_style{2, 12, {255, 0, 0, 255}, {0, 0, 0, 255}};

// What a test sees of a tool's run. The outcome stays "running" until start returns or throws, so
// a test that reads it in mid-script learns that the tool still waits for input.
struct run_result {
  std::string outcome = "running";  // "ended", "canceled", "interrupted"
  unsigned term_key = 0;
};

// Starts a handler whose body runs the controller on info. The call returns while the tool waits,
// and env.run then feeds it the script. The body writes to info and result after that return, so
// both must outlive the tool; running is captured by value because the parameter itself is gone by
// then.
template <class Controller, class Info>
void run_tool(map_env& env, Info& info, run_result& result, Controller** running = nullptr) {
  env.start([&, running](lambda_handler& h) {
    Controller c(info);
    if (running) *running = &c;
    try {
      result.outcome = h.start(c) ? "ended" : "canceled";
    } catch (const Kelo::handler_exception&) {
      result.outcome = "interrupted";
    }
    // if constexpr leaves the call out of the CKeloPointsController instantiation, where term_key
    // keeps its 0.
    if constexpr (std::is_same_v<Controller, CKeloPointController>) result.term_key = c.GetTermKey();
    // Reached after a handler_exception as well, so the pointer to the local controller is cleared
    // before it dangles.
    if (running) *running = nullptr;
  });
}

TEST(PointController, ScriptedPicks) {
  struct row {
    const char* name;
    bool finish_on_click, drag, initial, acceptable, terrain;
    const char* script;
    const char* outcome;
    double lat, lon;  // degrees
    int beeps;
    const char* guidance;  // while running
    unsigned term_key;
  };
  // On the test view 10 pixels make a degree, with longitude 0 at x = 500 and latitude 0 at y =
  // 400: 510,390 is (510 - 500) / 10 = 1 east and (400 - 390) / 10 = 1 north, and 530,380 is
  // latitude 2, longitude 3. Rows with no pick expect 0, 0 or the initial 5, 6. Without a pick
  // Enter needs an acceptable initial place, while a double click ends on it even when that flag
  // is false.
  const row rows[] = {
      {"click ends", true, false, false, false, true, "down 510,390", "ended", 1, 1, 0, "", 0},
      {"click off the terrain beeps", true, false, false, false, false, "down 510,390", "running", 0, 0, 1, "#23", 0},
      {"click outside the view does nothing", true, false, false, false, true, "down 1200,390", "running", 0, 0, 0,
       "#23", 0},
      {"drag ends on release", true, true, false, false, true, "down 510,390; move 520,390; up 530,380", "ended",
       2, 3, 0, "", 0},
      {"drag outside keeps the last place", true, true, false, false, true, "down 510,390; move 520,390; up 1500,390",
       "ended", 1, 2, 0, "", 0},
      {"pick then enter", false, false, false, false, true, "down 510,390", "running", 1, 1, 0, "#26", 0},
      {"pick then enter ends", false, false, false, false, true, "down 510,390; key 13", "ended", 1, 1, 0, "", 0},
      {"enter without a pick is ignored", false, false, false, false, true, "key 13", "running", 0, 0, 0, "#23", 0},
      {"enter accepts the initial place", false, false, true, true, true, "key 13", "ended", 5, 6, 0, "", 0},
      {"initial not acceptable", false, false, true, false, true, "key 13", "running", 5, 6, 0, "#23", 0},
      {"initial acceptable guidance", false, false, true, true, true, "", "running", 5, 6, 0, "#24", 0},
      {"double click without a pick ends", false, false, true, false, true, "dbl 100,100", "ended", 5, 6, 0, "", 0},
      {"escape cancels", false, false, false, false, true, "key 27", "canceled", 0, 0, 0, "", 27},
      {"backspace cancels", false, false, false, false, true, "down 510,390; key 8", "canceled", 1, 1, 0, "", 8},
      {"right click cancels", false, false, false, false, true, "rdown 100,100", "canceled", 0, 0, 0, "", 0},
      {"right click outside does nothing", false, false, false, false, true, "rdown -3,100", "running", 0, 0, 0,
       "#23", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    env.view->terrain_answer = r.terrain;
    env.view->terrain_altitude = 12.5;
    const Kelo::latlon initial = deg(5, 6);
    CKeloPointController::Info info(env.module, marker_style, r.finish_on_click, r.drag,
                                    r.initial ? &initial : nullptr, r.acceptable);
    run_result result;
    run_tool<CKeloPointController>(env, info, result);
    env.run(r.script);
    EXPECT_EQ(result.outcome, r.outcome);
    EXPECT_EQ(to_deg(info.location.lat), r.lat);
    EXPECT_EQ(to_deg(info.location.lon), r.lon);
    EXPECT_EQ(env.services.beeps, r.beeps);
    EXPECT_EQ(result.term_key, r.term_key);
    if (result.outcome == "running") { EXPECT_EQ(env.panel(0), r.guidance); }
    // The terrain altitude is checked for picked places; latitude 5 marks the rows that end on the
    // initial location.
    if (result.outcome == "ended" && r.lat != 5) { EXPECT_EQ(info.location_alt.alt, 12.5); }
    EXPECT_FALSE(env.view->captured);  // no capture outlives a press or the tool
    // Ends a tool that still runs while the info and result its handler refers to are alive.
    env.run("key 27");
  }
}

TEST(PointController, MarkerFollowsTheDragUnderCapture) {
  map_env env;
  CKeloPointController::Info info(env.module, marker_style, false, true);
  EXPECT_EQ(info.marker->log().texts()[1], "set_marker_type 2 12");
  run_result result;
  run_tool<CKeloPointController>(env, info, result);
  env.run("down 510,390");
  EXPECT_TRUE(env.view->captured);
  env.run("move 520,380");
  EXPECT_EQ(info.point.x, 520);
  EXPECT_EQ(to_deg(info.marker->point().lon), 2);
  EXPECT_EQ(to_deg(info.marker->point().lat), 2);
  // A lost capture: moves no longer drag.
  env.view->captured = false;
  // The move arrives with no capture, so point.x keeps the 520 of the last drag; Enter then still
  // accepts that place.
  env.run("move 530,380");
  EXPECT_EQ(info.point.x, 520);
  env.run("key 13");
  EXPECT_EQ(result.outcome, "ended");
}

TEST(PointController, AutoScrollWhileTheCursorIsOutside) {
  map_env env;
  CKeloPointController::Info info(env.module, marker_style, false, true);
  run_result result;
  run_tool<CKeloPointController>(env, info, result);
  env.run("down 510,390; move 1200,400");
  ASSERT_EQ(env.window.timers.count(1000), 1u);
  EXPECT_EQ(env.window.timers[1000], 1u);
  // Timer 1000 drives the scrolling: the three timer events give two steps, as number 7 is
  // ignored.
  env.run("timer 1000; timer 1000; timer 7");
  EXPECT_EQ(env.view->scroll_steps, 2);
  // The first two numbers are the direction, x to the right and y upwards; the rest of the
  // arguments is not compared.
  EXPECT_EQ(env.view->log.named("scroll_toward")[0].args.substr(0, 4), "1 0 ");
  env.run("move 500,-40");  // over the centre column: straight up
  env.run("timer 1000");
  EXPECT_EQ(env.view->log.named("scroll_toward")[2].args.substr(0, 4), "0 1 ");
  env.run("move 500,400");  // back inside: the timer stops
  EXPECT_EQ(env.window.timers.count(1000), 0u);
  // A timer event that comes in after the stop must not scroll: the count stays at the 3 steps
  // made before.
  env.run("timer 1000");
  EXPECT_EQ(env.view->scroll_steps, 3);
  env.run("move 1200,400; up 1200,400");  // the release stops it too
  EXPECT_EQ(env.window.timers.count(1000), 0u);
  env.run("key 27");
}

TEST(PointsController, ScriptedSeries) {
  struct row {
    const char* name;
    size_t min_count, max_count;
    const char* script;
    const char* outcome;
    size_t points;
    int beeps;
    const char* guidance;
  };
  // With a max_count of 0 the series still grows. A minimum above the maximum gives way to it: 5
  // and 3 let Enter finish at 3 points. The guidance is #23 with no point, #25 below the minimum,
  // #27 when Enter or another point will do and #26 at the maximum.
  const row rows[] = {
      {"first", 2, 0, "", "running", 0, 0, "#23"},
      {"next below the minimum", 3, 0, "down 510,390", "running", 1, 0, "#25"},
      {"next or enter", 1, 0, "down 510,390; down 530,390", "running", 2, 0, "#27"},
      {"finish with too few beeps", 3, 0, "down 510,390; down 530,390; key 13", "running", 2, 1, "#25"},
      {"double click finishes", 2, 0, "down 510,390; down 530,390; dbl 530,390", "ended", 2, 0, ""},
      {"a repeated point is ignored", 1, 0, "down 510,390; down 510,390", "running", 1, 0, "#27"},
      {"min above max finishes at max", 5, 3, "down 510,390; down 520,390; down 530,390; key 13", "ended", 3, 0, ""},
      {"beyond max is ignored", 5, 3, "down 510,390; down 520,390; down 530,390; down 540,390", "running", 3, 0,
       "#26"},
      {"right click takes back", 1, 0, "down 510,390; down 530,390; rdown 530,390", "running", 1, 0, "#27"},
      {"backspace on an empty series cancels", 1, 0, "key 8", "canceled", 0, 0, ""},
      {"a click outside the view does nothing", 1, 0, "down 2000,390", "running", 0, 0, "#23"},
      {"escape cancels", 1, 0, "down 510,390; key 27", "canceled", 1, 0, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    CKeloPointsController::Info info(env.module, marker_style, r.min_count, r.max_count);
    run_result result;
    run_tool<CKeloPointsController>(env, info, result);
    env.run(r.script);
    EXPECT_EQ(result.outcome, r.outcome);
    EXPECT_EQ(info.points.size(), r.points);
    EXPECT_EQ(env.services.beeps, r.beeps);
    if (result.outcome == "running") {
      EXPECT_EQ(env.panel(0), r.guidance);
      EXPECT_EQ(info.markers->points().size(), r.points);
    }
    env.run("key 27");
  }
}

TEST(PointsController, BackspaceOnAnEmptySeriesIsAForcedCancel) {
  map_env env;
  CKeloPointsController::Info info(env.module, marker_style, 1, 0);
  bool asked = false;
  // A handler that refuses each request to cancel and records that it was asked, which tells a
  // cancel that asks from one that does not.
  struct refusing : lambda_handler {
    using lambda_handler::lambda_handler;
    bool* asked = nullptr;
    bool query_cancel_controller() const override {
      *asked = true;
      return false;
    }
  };
  std::string outcome = "running";
  auto* h = new refusing(env.module, [&](lambda_handler& self) {
    CKeloPointsController c(info);
    outcome = self.start(c) ? "ended" : "canceled";
  });
  // Must be set before the handler starts, since query_cancel_controller writes through the
  // pointer.
  h->asked = &asked;
  ASSERT_TRUE(env.handlers.start(h));
  // This handler is started without run_tool, so the test pumps the window itself before it sends
  // keys.
  env.window.pump();
  env.run("key 27");  // asks, and the handler refuses
  EXPECT_TRUE(asked);
  EXPECT_EQ(outcome, "running");
  asked = false;
  env.run("key 8");
  EXPECT_FALSE(asked);
  EXPECT_EQ(outcome, "canceled");
}

TEST(DemAltInitializer, NoElevationGivesTheNoDataValue) {
  // The dataset pointer is null, so both call forms give -99999.0, and a copy behaves the same.
  const Kelo::CKeloDemAltInitializer altitude(Kelo::intrusive_ptr<Kelo::dem_dataset_interface>(), false);
  EXPECT_EQ(altitude(deg(35, 139)), -99999.0);
  EXPECT_EQ(altitude(deg(35, 139), Kelo::dem_cache::get_default_pitch_info()), -99999.0);
  const Kelo::CKeloDemAltInitializer copy = altitude;
  EXPECT_EQ(copy(deg(0, 0)), -99999.0);
}

}  // namespace
}  // namespace point_controller_test

}  // namespace kelo_map_test
