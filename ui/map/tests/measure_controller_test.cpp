// The measure controller on the recording view: scripted line, polygon and
// rectangle sessions (points, sides, beeps, guidance, outcome), side lengths
// and areas against the geodesic tools, the three rectangle planes against
// PROJ, mesh snapping, and the line mirrored on the overview map.
#include <gtest/gtest.h>

#include <cmath>

#include "kernel/geo/spheroid.h"
#include "kernel/geo/tests/oracle.h"
#include "map_test_view.h"
#include "ui/map/index_map_ctrl.h"
#include "ui/map/measure_controller.h"

namespace kelo_map_test {

namespace measure_controller_test {
namespace {

using Controller = Kelo::CKeloMeasureController;
using deg_points = std::vector<std::pair<double, double>>;

const Kelo::shape_line_style line_style{0, 2, {255, 0, 0, 255}};
const Kelo::color_4<float> white{1, 1, 1, 1}, black{0, 0, 0, 1};

// Works on the points of the Info and on the lines drawn on both maps. Rounding each angle to a
// thousandth of a degree lets the tests compare with == against literals such as 5.955.
template <class Line>
deg_points degrees_of(const Line& line) {
  deg_points out;
  for (const auto& p : line) out.push_back({to_deg(p.lat), to_deg(p.lon)});
  return out;
}

// Opens the protected steps so a test can place exact locations.
class probe : public Controller {
 public:
  using Controller::Controller;
  using Controller::add_core;
  using Controller::term;
};

using session = tool_session<probe>;

// The session's lambda holds the local guidance by reference, so the controller has to be built
// before this returns; the tests read s.controller straight afterwards. The handler's body writes
// into s when it finishes, and s and info are destroyed before env, so a test ends its session,
// often with key 27, before leaving the scope.
void start_measure(map_env& env, Controller::Info& info, session& s) {
  bool guidance = true;
  s.start(env, info, guidance);
}

// The defaults give an open line with no limits of its own: the Info raises a least count of 0 to
// 2 for a line and 3 for a polygon, and leaves a most count of 0 as it is.
struct info_args {
  int flags = 0;
  bool closed = false;
  size_t min_count = 0, max_count = 0;
};

// Returned by pointer so that a test can destroy the Info early and look at what that does, as
// LineOnTheOverviewMap does with reset().
std::unique_ptr<Controller::Info> make_info(map_env& env, const info_args& a) {
  return std::make_unique<Controller::Info>(env.module, a.flags, line_style, white, black, a.closed, a.min_count,
                                            a.max_count, false, 0.0, 1, 0);
}

double rad_deg(double r) { return r * 180 / std::numbers::pi; }

// Inverse geodesic on the GRS80 ellipsoid, latitude before longitude. With -f the two azimuths
// come out as plain decimals, so a good answer has exactly three numbers and the distance in
// metres is the last. Any other answer gives NAN, which fails every EXPECT_NEAR instead of passing
// unnoticed.
double geod_distance(const Kelo::latlon& a, const Kelo::latlon& b) {
  const auto out = geo_test::run_tool(
      "geod +ellps=GRS80 -I -f %.6f",
      {geo_test::fmt("%.12f %.12f %.12f %.12f", rad_deg(a.lat), rad_deg(a.lon),
                     rad_deg(b.lat), rad_deg(b.lon))});
  const auto v = out.empty() ? std::vector<double>{} : geo_test::numbers(out[0]);
  return v.size() == 3 ? v[2] : NAN;
}

// Reads the corrected values straight after construction, before any controller has seen the Info.
// The most is raised to the least only if one is given: 5 and 4 become 5 and 5, while 3 and 0 stay
// so. The last two rows pass the same flags 0x808, and the closed and the open shape each drop a
// different bit.
TEST(MeasureController, InfoAdjustsCountsAndFlags) {
  map_env env;
  struct row {
    info_args in;
    size_t min, max;
    int flags;
  };
  const row rows[] = {
      {{0, true, 2, 0}, 3, 0, 0},                                   // a polygon needs three
      {{0, false, 0, 0}, 2, 0, Controller::NoRectangle},            // a line two, no rectangles
      {{0, true, 0, 3}, 3, 3, Controller::NoRectangle},             // three corners cannot make one
      {{0, true, 5, 4}, 5, 5, 0},                                   // the most raised to the least
      {{0x808, true, 0, 0}, 3, 0, 0x008},                           // a polygon drops the crossing check
      {{0x808, false, 0, 0}, 2, 0, 0x800 | Controller::NoRectangle},  // a line the polygon check
  };
  for (const row& r : rows) {
    auto info = make_info(env, r.in);
    EXPECT_EQ(info->min_count, r.min);
    EXPECT_EQ(info->max_count, r.max);
    EXPECT_EQ(info->flags, r.flags);
    EXPECT_EQ(info->overview, nullptr);
  }
}

// Each row plays a script of window points at 10 pixels a degree around (500, 400), so 600,300 is
// latitude (400 - 300) / 10 = 10 and longitude (600 - 500) / 10 = 10. The keys are virtual key
// codes: 8 backspace, 13 Enter, 17 Ctrl, 27 Esc.
TEST(MeasureController, Scripts) {
  struct row {
    const char* name;
    info_args in;
    // "hold ctrl" changes just the key state that the window reports, and "key 17" delivers just
    // the message, so entering rectangle mode takes both steps. The same goes for "release ctrl"
    // and "keyup 17".
    const char* script;
    // Expected latitude and longitude in degrees, rounded to thousandths. A rectangle with one
    // corner set has no points yet; they appear with the second corner, and the row that takes
    // that corner back still expects the four points and four sides.
    deg_points points;
    // A polygon gets its closing side when it is finished: three points give 2 sides while the
    // session runs and 3 once it has ended. A rectangle has its 4 sides as soon as the second
    // corner is set.
    size_t sides;
    int beeps;
    const char* outcome;
    // The text id shown on the first panel, as "#id" from the recording services. Null in the rows
    // whose session is over, where the panel is not compared.
    const char* guidance;
  };
  // In the mesh row the flag 0x100 snaps to steps of 40 minutes by 1 degree. The first click,
  // 503,397, is 0.3 by 0.3 degrees and goes to 0, 0. The second, 617,256, is latitude 14.4, or 864
  // minutes; 864 / 40 = 21.6 goes to 22 steps, 880 minutes or 14.667 degrees, and longitude 11.7
  // goes to 12.
  const row rows[] = {
      {"a double click after the second point ends an open line", {}, "down 500,400; up 500,400; down 600,400; up 600,400; dbl 600,400",
       {{0, 0}, {0, 10}}, 1, 0, "ended", nullptr},
      {"one point cannot finish", {}, "down 500,400; up 500,400; key 13", {{0, 0}}, 0, 1, "running", "#32"},
      {"the same point twice is one point", {}, "down 500,400; up 500,400; down 500,400; up 500,400", {{0, 0}}, 0, 0,
       "running", "#32"},
      {"a polygon needs three points", {0, true, 2, 0},
       "down 500,400; up 500,400; down 600,400; up 600,400; key 13", {{0, 0}, {0, 10}}, 1, 1, "running", "#32"},
      {"a polygon closes with its closing side", {0, true, 2, 0},
       "down 500,400; up 500,400; down 600,400; up 600,400; down 600,300; up 600,300; key 13",
       {{0, 0}, {0, 10}, {10, 10}}, 3, 0, "ended", nullptr},
      {"the polygon check refuses the first point again", {Controller::PolygonCheck, true, 0, 0},
       "down 500,400; up 500,400; down 600,400; up 600,400; down 600,300; up 600,300; down 500,400; up 500,400",
       {{0, 0}, {0, 10}, {10, 10}}, 2, 1, "running", "#33"},
      {"the crossing check refuses a crossing side", {Controller::SelfCrossCheck, false, 0, 0},
       "down 500,400; up 500,400; down 600,400; up 600,400; down 600,300; up 600,300; down 550,450; up 550,450",
       {{0, 0}, {0, 10}, {10, 10}}, 2, 1, "running", "#33"},
      {"the most points", {0, false, 0, 2}, "down 500,400; up 500,400; down 600,400; up 600,400; down 600,300; up 600,300",
       {{0, 0}, {0, 10}}, 1, 1, "running", "#34"},
      {"a rectangle in a UTM zone", {Controller::UtmRectangle, true, 0, 0},
       "hold ctrl; key 17; down 500,400; up 500,400; move 560,300; down 560,300; up 560,300; key 13",
       {{0, 0}, {0, 5.955}, {10, 6}, {10, -0.046}}, 4, 0, "ended", nullptr},
      {"mesh snapping of a latitude/longitude rectangle", {Controller::LatLonRectangle | 0x100, true, 0, 0},
       "hold ctrl; key 17; down 503,397; up 503,397; move 617,256; down 617,256; up 617,256; key 13",
       {{0, 0}, {0, 12}, {14.667, 12}, {14.667, 0}}, 4, 0, "ended", nullptr},
      {"the right button takes back", {}, "down 500,400; up 500,400; down 600,400; up 600,400; rdown 600,400",
       {{0, 0}}, 0, 0, "running", "#32"},
      {"backspace takes back", {}, "down 500,400; up 500,400; down 600,400; up 600,400; key 8", {{0, 0}}, 0, 0,
       "running", "#32"},
      {"taking back past the first point cancels", {}, "down 500,400; up 500,400; rdown 500,400; rdown 500,400", {}, 0,
       0, "canceled", nullptr},
      {"escape cancels", {}, "down 500,400; up 500,400; key 27", {{0, 0}}, 0, 0, "canceled", nullptr},
      {"a click off the terrain beeps", {}, "terrain off; down 500,400", {}, 0, 1, "running", "#28"},
      {"ctrl enters rectangle mode, releasing it leaves", {0, true, 0, 0}, "hold ctrl; key 17; release ctrl; keyup 17",
       {}, 0, 0, "running", "#28"},
      {"a rectangle in the azimuthal plane", {0, true, 0, 0},
       "hold ctrl; key 17; down 500,400; up 500,400; release ctrl; keyup 17; move 600,300; down 600,300; up 600,300",
       {{0, 0}, {0, 9.923}, {10, 10}, {10, -0.077}}, 4, 0, "running", "#34"},
      {"a rectangle in latitude and longitude", {Controller::LatLonRectangle, true, 0, 0},
       "hold ctrl; key 17; down 500,400; up 500,400; move 600,300; down 600,300; up 600,300; dbl 600,300",
       {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 4, 0, "ended", nullptr},
      {"a second corner on the first's latitude is ignored", {Controller::LatLonRectangle, true, 0, 0},
       "hold ctrl; key 17; down 500,400; up 500,400; down 600,400; up 600,400", {}, 0, 0, "running", "#36"},
      {"a rectangle is not finished on one corner", {Controller::LatLonRectangle | Controller::RectangleFirst, true, 0, 0},
       "down 500,400; up 500,400; key 13", {}, 0, 1, "running", "#36"},
      {"taking back a corner", {Controller::LatLonRectangle | Controller::RectangleFirst, true, 0, 0},
       "down 500,400; up 500,400; move 600,300; down 600,300; up 600,300; rdown 600,300",
       {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 4, 0, "running", "#36"},
      {"a rectangle mode start stays on", {Controller::LatLonRectangle | Controller::RectangleFirst, true, 0, 0},
       "hold ctrl; key 17; release ctrl; keyup 17", {}, 0, 0, "running", "#35"},
      {"no rectangles for an open line", {0, false, 0, 0}, "hold ctrl; key 17", {}, 0, 0, "running", "#28"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new environment for each row, so that beeps, held keys, panel texts and the mouse capture
    // of one script cannot leak into the next.
    map_env env;
    auto info = make_info(env, r.in);
    session s;
    start_measure(env, *info, s);
    std::string script = r.script;
    // "terrain off; " is a prefix of this test and not a step of the script language: run() would
    // report it as unknown. It is 13 characters long with its blank, hence the substr, and it is
    // applied once the controller is already running.
    if (script.rfind("terrain off; ", 0) == 0) {
      env.view->terrain_answer = false;
      script = script.substr(13);
    }
    env.run(script);
    EXPECT_EQ(degrees_of(info->points), r.points);
    EXPECT_EQ(info->distances.size(), r.sides);
    EXPECT_EQ(env.services.beeps, r.beeps);
    EXPECT_EQ(s.outcome, r.outcome);
    if (r.guidance) { EXPECT_EQ(env.panel(0), r.guidance); }
    // A session that is still open is cancelled here while info and s are alive. Ctrl is let go
    // first so that Esc arrives without it. The capture check after this therefore covers
    // finished, cancelled and interrupted scripts alike: none may leave the mouse captured.
    if (s.outcome == "running") env.run("release ctrl; key 27");
    EXPECT_FALSE(env.view->captured);
  }
}

// Esc asks the handler first, unless the Info says it forces the cancel.
TEST(MeasureController, EscapeAsksUnlessForced) {
  // Answers no when asked whether its controller may be cancelled, so a session that ends on Esc
  // did so without this consent.
  struct refusing_handler : lambda_handler {
    using lambda_handler::lambda_handler;
    bool query_cancel_controller() const override { return false; }
  };
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "asked");
    map_env env;
    auto info = make_info(env, {forced ? Controller::EscapeForces : 0, false, 0, 0});
    session s;
    // Started on the manager directly because env.start() builds a plain lambda_handler. That
    // leaves two things to this test: the body records the outcome itself, with s.controller
    // staying null, and the posted start message has to be pumped by hand.
    ASSERT_TRUE(env.handlers.start(new refusing_handler(env.module, [&](lambda_handler& h) {
      probe c(*info, true);
      s.outcome = h.start(c) ? "ended" : "canceled";
    })));
    env.window.pump();
    env.run("down 500,400; up 500,400; key 27");
    EXPECT_EQ(s.outcome, forced ? "canceled" : "running");
    if (!forced) env.run("rdown 500,400; rdown 500,400");  // taking back past the first point forces
    EXPECT_EQ(s.outcome, "canceled");
  }
}

// With a least of 4 and a most of 5 points, the text depends on how many are still needed: #28
// with none, #31 after one and two, #32 after three when one more will do, #33 at four when the
// polygon may be finished, and #34 at five when no more fit.
TEST(MeasureController, GuidanceFollowsTheCounts) {
  map_env env;
  auto info = make_info(env, {0, true, 4, 5});
  session s;
  start_measure(env, *info, s);
  std::vector<std::string> seen{env.panel(0)};
  for (const char* step : {"500,400", "600,400", "600,300", "500,300", "550,250"}) {
    env.run(std::string("down ") + step + "; up " + step);
    seen.push_back(env.panel(0));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"#28", "#31", "#31", "#32", "#33", "#34"}));
  env.run("key 13");
  EXPECT_EQ(s.outcome, "ended");
  // A second run over the kept sides asks for a start or Esc.
  session again;
  // The points live in the Info and not in the controller, so a second controller over the same
  // Info finds the five points of the first run and opens with #30 instead of #28.
  start_measure(env, *info, again);
  EXPECT_EQ(env.panel(0), "#30");
  env.run("key 27");
}

// The steps that the rows show are 40 minutes by 1 degree for 0x100, 5 by 7.5 minutes for 0x200
// and 0.5 by 0.75 minutes for 0x300. In the 0x200 row 3 minutes is past the half step of 2.5 and
// goes up to 5, and 4 is past 3.75 and goes up to 7.5.
TEST(MeasureController, MeshSnapping) {
  struct row {
    int level;
    double lat, lon;          // degrees in
    double snapped_lat, snapped_lon;
  };
  // Level 1 nodes are written as whole multiples of this step: 53 * 40 minutes = 2120 minutes, or
  // 35 degrees 20 minutes.
  const double level1_lat = 40.0 / 60;  // 40 minutes
  const row rows[] = {
      {0x100, 53 * level1_lat, 139.2, 53 * level1_lat, 139},  // a node stays
      {0x100, 35.5, 139.6, 53 * level1_lat, 140},              // 10' below 20': down; 0.6 degree: up
      {0x200, 35.0 + 3.0 / 60, 139.0 + 4.0 / 60, 35.0 + 5.0 / 60, 139.0 + 7.5 / 60},
      {0x300, -0.3 / 60, -0.5 / 60, -0.5 / 60, -0.75 / 60},   // negative: down to the node below
      {0x000, 35.5, 139.6, 35.5, 139.6},                      // no level
  };
  for (const row& r : rows) {
    Kelo::latlon p = deg(r.lat, r.lon);
    // Changes the location in place and needs no controller. The level is the same value that the
    // scripts combine with the rectangle flags.
    Controller::normalize_mic_mesh(p, r.level);
    EXPECT_NEAR(rad_deg(p.lat), r.snapped_lat, 1e-9) << r.level << " " << r.lat;
    EXPECT_NEAR(rad_deg(p.lon), r.snapped_lon, 1e-9) << r.level << " " << r.lon;
  }
}

TEST(MeasureController, LineOnTheOverviewMap) {
  map_env env;
  // Declared before info so that it is destroyed after it: the Info keeps a plain pointer to this
  // control and takes its line off it when it goes.
  Kelo::CKeloIndexMapCtrl overview;
  auto info = make_info(env, {});
  info->overview = &overview;
  session s;
  start_measure(env, *info, s);
  env.run("down 500,400; up 500,400; down 600,400; up 600,400; move 600,300");
  // The mirrored line also has the place under the cursor as its last point, although it has not
  // been entered. The double click at that place ends the session without adding it, so the line
  // falls back to the two entered points.
  EXPECT_EQ(degrees_of(overview.line()), (deg_points{{0, 0}, {0, 10}, {10, 10}}));
  env.run("dbl 600,300");
  EXPECT_EQ(degrees_of(overview.line()), (deg_points{{0, 0}, {0, 10}}));
  info.reset();  // the Info takes its line off the map
  EXPECT_TRUE(overview.line().empty());
}

TEST(MeasureController, RubberBandAndTotal) {
  map_env env;
  auto info = make_info(env, {});
  session s;
  start_measure(env, *info, s);
  env.run("down 500,400; up 500,400; down 600,400; up 600,400; move 600,300");
  ASSERT_TRUE(s.controller);
  const double side = info->distances[0].distance();
  // current() is the side from the last entered point to the cursor, here from (0, 10) to (10,
  // 10). total() adds it to the finished sides, so it runs ahead of the stored distances while the
  // mouse moves.
  EXPECT_NEAR(s.controller->current().distance(), geod_distance(deg(0, 10), deg(10, 10)), 1e-3);
  EXPECT_NEAR(s.controller->total().distance(), side + s.controller->current().distance(), 1e-6);
  EXPECT_EQ(degrees_of(info->polyline->line()), (deg_points{{0, 0}, {0, 10}, {10, 10}}));
  // The total label sits at the terrain under (x + 10, y - 10).
  ASSERT_TRUE(s.controller->total().label());
  // The cursor is at 600,300, so the label belongs at 610,290: latitude (400 - 290) / 10 = 11 and
  // longitude (610 - 500) / 10 = 11.
  EXPECT_EQ(to_deg(s.controller->total().label()->position().lat), 11);
  EXPECT_EQ(to_deg(s.controller->total().label()->position().lon), 11);
  // Side labels carry the formatted length at the great-circle midpoint.
  ASSERT_TRUE(info->distances[0].label());
  // Ten degrees along the equator: 6378137 m * 10 * pi / 180 = 1113194.9 m, shown in kilometres
  // with two decimals.
  EXPECT_EQ(env.to_utf8(CKeloString(info->distances[0].label()->text().c_str())), "1113.19km");
  EXPECT_EQ(to_deg(info->distances[0].label()->position().lon), 5);
  env.run("key 27");
}

TEST(MeasureController, LengthsAndAreasAgainstGeodesicTools) {
  if (!geo_test::have_tool("geod") || !geo_test::have_tool("Planimeter")) GTEST_SKIP() << "geod or Planimeter missing";
  // Areas come from a local transverse Mercator plane (scale 0.9996 at its
  // centre, so about 0.08 per cent small): close for a few hundred
  // kilometres, a few per cent off (and flagged) for a continent.
  struct row {
    const char* name;
    deg_points polygon;
    double area_tolerance;  // relative
    bool distorted;
  };
  const row rows[] = {
      {"Tokyo area", {{35.6, 139.6}, {35.7, 139.9}, {35.9, 139.8}, {35.8, 139.5}}, 1e-3, false},
      {"a large triangle", {{10, 10}, {20, 30}, {40, 15}}, 0.03, true},
      {"near 84 degrees", {{83.5, -20}, {83.9, 10}, {84.0, -5}}, 1e-3, false},
      {"across the 180-degree meridian", {{-17, 179.5}, {-17.2, -179.6}, {-16.5, -179.8}, {-16.4, 179.7}}, 1e-3,
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    auto info = make_info(env, {0, true, 0, 0});
    session s;
    start_measure(env, *info, s);
    ASSERT_TRUE(s.controller);
    // The locations go in directly, so they are not rounded to whole pixels and may lie outside
    // the window. The window point is a filler.
    for (auto [lat, lon] : r.polygon) ASSERT_TRUE(s.controller->add_core({0, 0}, deg(lat, lon)));
    ASSERT_TRUE(s.controller->term());
    EXPECT_EQ(s.outcome, "ended");
    const size_t n = r.polygon.size();
    ASSERT_EQ(info->distances.size(), n);
    double perimeter = 0;
    // Side i joins points i and i + 1. The closing side is stored last, at n - 1, and is checked
    // on its own after the loop.
    for (size_t i = 0; i + 1 < n; ++i) {
      const double expected = geod_distance(info->points[i], info->points[i + 1]);
      EXPECT_NEAR(info->distances[i].distance(), expected, expected * 1e-6) << "side " << i;
      perimeter += expected;
    }
    const double closing = geod_distance(info->points[0], info->points[n - 1]);
    EXPECT_NEAR(info->distances[n - 1].distance(), closing, closing * 1e-6);
    perimeter += closing;
    EXPECT_NEAR(info->calc_distance(), perimeter, perimeter * 1e-6);
    std::vector<std::string> lines;
    for (auto [lat, lon] : r.polygon) lines.push_back(geo_test::fmt("%.12f %.12f", lat, lon));
    // The numbers after -e are the equatorial radius and the flattening of GRS80, the ellipsoid
    // that geod is given too. Planimeter answers with the vertex count, the perimeter and the
    // area, so the area is v[2]. Its sign follows the direction of the ring, hence the fabs below.
    const auto out = geo_test::run_tool("Planimeter -e 6378137 0.003352810681182319", lines);
    ASSERT_FALSE(out.empty());
    const auto v = geo_test::numbers(out[0]);
    ASSERT_EQ(v.size(), 3u);
    bool valid = false;
    const double area = info->calc_area(valid);
    EXPECT_NEAR(area, std::fabs(v[2]), std::fabs(v[2]) * r.area_tolerance);
    // The flag that calc_area() sets is compared with the distorted column: true for the
    // continent-sized triangle, false for the small shapes.
    EXPECT_EQ(valid, r.distorted);
  }
}

// Rectangles by their two corners: the sides of the latitude/longitude and
// azimuthal ones against geod, the UTM one's against its own plane (PROJ);
// near 84 degrees and across the 180-degree meridian.
TEST(MeasureController, RectanglesAgainstTheTools) {
  if (!geo_test::have_tool("geod") || !geo_test::have_tool("proj")) GTEST_SKIP() << "geod or proj missing";
  struct row {
    const char* name;
    int flags;
    std::pair<double, double> a, b;
    bool accepted;
  };
  // Starts in rectangle mode without Ctrl. A row that adds no plane flag gets the azimuthal plane.
  const int first = Controller::RectangleFirst;
  const row rows[] = {
      {"latitude/longitude near 84 degrees", first | Controller::LatLonRectangle, {83.5, -10}, {84.5, 10}, true},
      {"latitude/longitude across the meridian", first | Controller::LatLonRectangle, {10, 179}, {12, -179}, true},
      {"azimuthal across the meridian", first, {10, 179}, {12, -179}, true},
      {"azimuthal near the pole", first, {83.5, -10}, {84.5, 10}, true},
      {"UTM below 84 degrees", first | Controller::UtmRectangle, {83, 10}, {83.9, 14}, true},
      {"UTM beyond 84 degrees", first | Controller::UtmRectangle, {83, 10}, {84.5, 14}, false},
      // The zone's check reads the corners' longitudes wrapped into
      // (-180, 180]: a UTM rectangle across the meridian is refused.
      {"UTM across the meridian", first | Controller::UtmRectangle, {-20, 179.5}, {-19, -179.5}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    auto info = make_info(env, {r.flags, true, 0, 0});
    session s;
    start_measure(env, *info, s);
    ASSERT_TRUE(s.controller);
    ASSERT_TRUE(s.controller->rect_mode());
    ASSERT_TRUE(s.controller->add_core({0, 0}, deg(r.a.first, r.a.second)));
    EXPECT_EQ(s.controller->add_core({0, 0}, deg(r.b.first, r.b.second)), r.accepted);
    // A refused second corner beeps once and leaves the first one in place. The session is then
    // still open, so Esc closes it before info and s go out of scope.
    if (!r.accepted) {
      EXPECT_EQ(env.services.beeps, 1);
      EXPECT_EQ(s.controller->corner_count(), 1);
      env.run("key 27");
      continue;
    }
    ASSERT_TRUE(s.controller->term());
    ASSERT_EQ(info->points.size(), 4u);
    ASSERT_EQ(info->distances.size(), 4u);
    if (r.flags & Controller::UtmRectangle) {
      // The corners are a rectangle of the zone's plane; the sides are its
      // plane lengths.
      const unsigned zone = unsigned(std::floor(((r.a.second + r.b.second) / 2 + 180) / 6)) % 60 + 1;
      std::vector<std::string> in;
      // proj reads longitude before latitude, the other way round from geod, and answers with
      // easting and northing.
      for (const Kelo::latlon& p : info->points) in.push_back(geo_test::fmt("%.12f %.12f", rad_deg(p.lon), rad_deg(p.lat)));
      const auto out = geo_test::run_tool("proj -f %.6f +proj=utm +ellps=GRS80 +zone=" + std::to_string(zone), in);
      ASSERT_EQ(out.size(), 4u);
      std::vector<std::vector<double>> xy;
      for (const std::string& l : out) xy.push_back(geo_test::numbers(l));
      // Points 0 and 1 share a northing, as do 2 and 3; points 0 and 3 share an easting, as do 1
      // and 2. The differences below need no fabs because point 1 lies east of point 0 and point 2
      // north of point 1.
      EXPECT_NEAR(xy[0][1], xy[1][1], 0.01);
      EXPECT_NEAR(xy[2][1], xy[3][1], 0.01);
      EXPECT_NEAR(xy[0][0], xy[3][0], 0.01);
      EXPECT_NEAR(xy[1][0], xy[2][0], 0.01);
      EXPECT_NEAR(info->distances[0].distance(), xy[1][0] - xy[0][0], 0.01);
      EXPECT_NEAR(info->distances[1].distance(), xy[2][1] - xy[1][1], 0.01);
    } else {
      for (size_t i = 0; i < 4; ++i) {
        // Here side i joins point i to the one before it: for i = 0, (0 + 3) % 4 = 3, the side
        // between points 3 and 0. In the UTM branch side 0 is compared with the length between
        // points 0 and 1.
        const double expected = geod_distance(info->points[i], info->points[(i + 3) % 4]);
        EXPECT_NEAR(info->distances[i].distance(), expected, expected * 1e-6) << "side " << i;
      }
    }
    EXPECT_NEAR(info->calc_distance(),
                info->distances[0].distance() + info->distances[1].distance() + info->distances[2].distance() +
                    info->distances[3].distance(),
                1e-6);
  }
}

}  // namespace
}  // namespace measure_controller_test

}  // namespace kelo_map_test
