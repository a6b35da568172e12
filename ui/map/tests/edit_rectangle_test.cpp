// The rectangle editing controller on the recording view: scripted drags in
// the three planes, the limits (minimum size, width pi, 84 degrees in UTM,
// moves the UTM check refuses), the corners against PROJ, the cursors, and
// the great-circle interpolation against geod on the same sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kernel/geo/tests/oracle.h"
#include "kernel/geo/transverse_mercator.h"
#include "map_test_view.h"
#include "ui/controls/cursors.h"
#include "ui/map/edit_rectangle_controller.h"
#include "ui/map/sphere_interpolate.h"

namespace kelo_map_test {

namespace edit_rectangle_test {
namespace {

using Controller = Kelo::CKeloEditRectangleController;
using deg_points = std::vector<std::pair<double, double>>;
using std::numbers::pi;

const Kelo::shape_line_style line_style{0, 2, {255, 0, 0, 255}};

double rad(double d) { return d * pi / 180; }
double dg(double r) { return r * 180 / pi; }

// Pairs give latitude first. The outlines list south-west, south-east, north-east, north-west, the
// same order in which info.outline is read back.
Kelo::latlon_line_t line_of(const deg_points& points) {
  Kelo::latlon_line_t line;
  for (auto [lat, lon] : points) line.push_back(deg(lat, lon));
  return line;
}

// Makes UpdateRectangle callable from a test, so that after a scripted press a drag can be fed
// positions that have no pixel in the view.
class probe : public Controller {
 public:
  using Controller::Controller;
  using Controller::UpdateRectangle;
};

using session = tool_session<probe>;

void start_editor(map_env& env, Controller::Info& info, session& s) { s.start(env, info); }

// The square (0,0) (0,10) (10,10) (10,0): edges at x 500 and 600, y 400 and
// 300; the handle bands are 16 pixels either side.
const deg_points square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};

// On this view 10 pixels are one degree, with longitude 0 at x 500 and latitude 0 at y 400.
// Dragging the west edge from x 500 to 520 therefore gives min.x = 2 degrees. In rect, x is
// longitude and y latitude, both in radians.
TEST(EditRectangle, LatLonScripts) {
  struct row {
    const char* name;
    const char* script;
    double x0, y0, x1, y1;  // degrees
  };
  // The gap left when an edge is pulled past its opposite, given in radians and turned into about
  // 9e-9 degrees. The checks below allow 1e-9 degrees, so a rectangle collapsed to zero size would
  // still fail them.
  const double tiny = dg(1.5698587127158557e-10);
  const row rows[] = {
      {"the west edge", "down 500,350; move 520,350; up 520,350", 2, 0, 10, 10},
      {"the north-east corner", "down 600,300; move 650,250; up 650,250", 0, 0, 15, 15},
      {"the south edge below the north stops short", "down 550,400; move 550,200; up 550,200", 0, 10 - tiny, 10, 10},
      {"the west edge past the east stops short", "down 500,350; move 700,350; up 700,350", 10 - tiny, 0, 10, 10},
      {"a press outside the bands moves nothing", "down 550,350; move 700,350; up 700,350", 0, 0, 10, 10},
      {"a lost capture ends the drag", "down 500,350; cancel; move 520,350", 0, 0, 10, 10},
      {"moves leave the view clamped to its edge", "down 600,350; move 1200,350; up 1200,350", 0, 0, 10, 10},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    Controller::Info info(env.module, Controller::LatLon, line_of(square), line_style, 1, 0);
    session s;
    start_editor(env, info, s);
    EXPECT_EQ(env.panel(0), "#292");
    env.run(r.script);
    EXPECT_NEAR(dg(info.rect.min.x), r.x0, 1e-9);
    EXPECT_NEAR(dg(info.rect.min.y), r.y0, 1e-9);
    EXPECT_NEAR(dg(info.rect.max.x), r.x1, 1e-9);
    EXPECT_NEAR(dg(info.rect.max.y), r.y1, 1e-9);
    ASSERT_EQ(info.outline.size(), 4u);
    // Corner 0 is the south-west one and corner 2 the north-east one, so these two checks tie the
    // outline to both ends of rect's diagonal.
    EXPECT_EQ(info.outline[0], Kelo::latlon(info.rect.min.y, info.rect.min.x));
    EXPECT_EQ(info.outline[2], Kelo::latlon(info.rect.max.y, info.rect.max.x));
    EXPECT_EQ(info.handles->points().size(), 8u);
    EXPECT_FALSE(env.view->captured);
    env.run("key 13");
    EXPECT_EQ(s.outcome, "ended");
  }
}

TEST(EditRectangle, PressOutsideTheBandsIsNotConsumed) {
  map_env env;
  Controller::Info info(env.module, Controller::LatLon, line_of(square), line_style, 1, 0);
  session s;
  start_editor(env, info, s);
  ASSERT_TRUE(s.controller);
  // Packs a point the way a mouse message carries it, y in the upper and x in the lower 16 bits:
  // (550, 350) becomes 350 * 65536 + 550 = 22938150.
  const auto lp = [](int x, int y) { return std::int64_t((y << 16) | x); };
  EXPECT_FALSE(env.window.deliver(Kelo::wm::LBUTTONDOWN, 1, lp(550, 350)));
  EXPECT_FALSE(env.window.deliver(Kelo::wm::LBUTTONUP, 0, lp(550, 350)));
  // This point lies on the west edge and on the north edge at once, so the grab carries both
  // flags.
  EXPECT_TRUE(env.window.deliver(Kelo::wm::LBUTTONDOWN, 1, lp(500, 300)));
  EXPECT_EQ(s.controller->grab().edges, Controller::HitTestInfo::West | Controller::HitTestInfo::North);
  EXPECT_TRUE(env.view->captured);
  EXPECT_TRUE(env.window.deliver(Kelo::wm::LBUTTONUP, 0, lp(500, 300)));
  env.run("key 27");
  EXPECT_EQ(s.outcome, "canceled");
}

// Drags along whole-earth positions the view cannot show: the width limit of
// pi and the shift across the 180-degree meridian.
TEST(EditRectangle, LatLonWidthAndMeridian) {
  struct row {
    const char* name;
    deg_points outline;
    const char* press;
    std::vector<double> lons;  // successive pointer longitudes
    double x0, x1;
  };
  // Successive longitudes lie less than 180 degrees apart, so the way round is unambiguous. In the
  // first row 170, -170, -100 continue as 170, 190, 260 and the width stops at 180. In the second
  // -175 continues as 185, which is 175 wide and allowed. In the third -160 continues from 30 as
  // 200, beyond the east edge at 40.
  const row rows[] = {
      {"never wider than pi", {{0, 0}, {0, 40}, {10, 40}, {10, 0}}, "900,350", {170, -170, -100}, 0, 180},
      {"the east edge over the meridian", {{0, 10}, {0, 40}, {10, 40}, {10, 10}}, "900,350", {170, -175}, 10, 185},
      {"the west edge cannot pass the east", {{0, 0}, {0, 40}, {10, 40}, {10, 0}}, "500,350", {30, -160}, 40, 40},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    map_env env;
    Controller::Info info(env.module, Controller::LatLon, line_of(r.outline), line_style, 1, 0);
    session s;
    start_editor(env, info, s);
    ASSERT_TRUE(s.controller);
    env.run(std::string("down ") + r.press);
    for (double lon : r.lons) s.controller->UpdateRectangle(deg(5, lon));
    // Wider tolerance than for x1: in the last row the west edge stops about 9e-9 degrees short of
    // 40, which a limit of 1e-9 would refuse.
    EXPECT_NEAR(dg(info.rect.min.x), r.x0, 1e-6);
    EXPECT_NEAR(dg(info.rect.max.x), r.x1, 1e-9);
    EXPECT_LE(info.rect.max.x - info.rect.min.x, pi + 1e-15);
    env.run("key 27");
  }
  // East past the meridian, then the west edge after it: both shift back
  // by 2 pi so that x0 stays within pi.
  map_env env;
  Controller::Info info(env.module, Controller::LatLon, line_of({{0, 35}, {0, 40}, {10, 40}, {10, 35}}), line_style, 1,
                        0);
  session s;
  start_editor(env, info, s);
  ASSERT_TRUE(s.controller);
  env.run("down 900,350");
  s.controller->UpdateRectangle(deg(5, -150));
  env.run("up 900,350");
  EXPECT_NEAR(dg(info.rect.max.x), 210, 1e-9);
  env.run("down 850,350");
  EXPECT_EQ(s.controller->grab().edges, Controller::HitTestInfo::West);
  // The west edge continues to 190, past 180, so 190..210 is stored as -170..-150. Shifting one
  // side alone would leave a width of 380 or -340 degrees.
  s.controller->UpdateRectangle(deg(5, -170));
  env.run("up 850,350");
  EXPECT_NEAR(dg(info.rect.min.x), -170, 1e-9);
  EXPECT_NEAR(dg(info.rect.max.x), -150, 1e-9);
  EXPECT_NEAR(dg(info.outline[1].lon), -150, 1e-9);
  env.run("key 13");
}

TEST(EditRectangle, InitialOutlineAcrossTheMeridian) {
  map_env env;
  Controller::Info info(env.module, Controller::LatLon, line_of({{0, 170}, {0, -175}, {10, -175}, {10, 170}}),
                        line_style, 1, 0);
  // Constructing the controller is enough to fill rect. The east corners' -175 becomes 185, which
  // keeps max.x above min.x and the width at 15 degrees.
  Controller c(info);
  EXPECT_NEAR(dg(info.rect.min.x), 170, 1e-9);
  EXPECT_NEAR(dg(info.rect.max.x), 185, 1e-9);
}

TEST(EditRectangle, UnchangedMoveDoesNotRedraw) {
  map_env env;
  Controller::Info info(env.module, Controller::LatLon, line_of(square), line_style, 1, 0);
  session s;
  start_editor(env, info, s);
  env.run("down 500,350");
  ASSERT_TRUE(s.controller);
  EXPECT_TRUE(s.controller->UpdateRectangle(deg(5, 2)));
  EXPECT_FALSE(s.controller->UpdateRectangle(deg(5, 2)));
  env.run("up 500,350; key 27");
}

// Projects degrees with PROJ; one output line per input.
std::vector<std::vector<double>> proj_points(const std::string& params, const Kelo::latlon_line_t& points) {
  std::vector<std::string> in;
  // PROJ reads longitude before latitude, the reverse of the pairs in these tests.
  for (const Kelo::latlon& p : points) in.push_back(geo_test::fmt("%.12f %.12f", dg(p.lon), dg(p.lat)));
  std::vector<std::vector<double>> out;
  for (const std::string& l : geo_test::run_tool("proj -f %.6f " + params, in)) out.push_back(geo_test::numbers(l));
  return out;
}

TEST(EditRectangle, UtmPlane) {
  if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj missing";
  map_env env;
  // Zone 31 (central meridian 3 degrees east) is chosen for this outline.
  Controller::Info info(env.module, Controller::Utm, line_of({{0, 0}, {0, 6}, {6, 6}, {6, 0}}), line_style, 1, 0);
  session s;
  start_editor(env, info, s);
  EXPECT_EQ(info.zone, 31u);
  ASSERT_TRUE(s.controller);
  // The north edge up: the corners stay a plane rectangle of zone 31.
  env.run("down 530,340; move 530,300; up 530,300");
  const auto xy = proj_points("+proj=utm +zone=31 +ellps=GRS80", info.outline);
  ASSERT_EQ(xy.size(), 4u);
  // Columns are easting and northing. Both north corners share max.y and both west corners share
  // min.x, within a millimetre, so the sides are straight in the UTM plane rather than along
  // parallels and meridians.
  EXPECT_NEAR(xy[3][1], info.rect.max.y, 1e-3);
  EXPECT_NEAR(xy[2][1], info.rect.max.y, 1e-3);
  EXPECT_NEAR(xy[0][0], info.rect.min.x, 1e-3);
  EXPECT_NEAR(xy[3][0], info.rect.min.x, 1e-3);
  EXPECT_NEAR(xy[1][0], info.rect.max.x, 1e-3);
  // Easting 500000 is the zone's central meridian. The pointer was released there, at x 530 and y
  // 300, which is 3 degrees east and 10 north, so max.y must lead back to latitude 10.
  EXPECT_NEAR(Kelo::CTmUTM(31, false).xy2bl({500000, info.rect.max.y}).lat, rad(10), 1e-9);
  // Beyond 84 degrees the pointer's latitude is held at 84.
  env.run("down 530,300");
  EXPECT_TRUE(s.controller->UpdateRectangle(deg(87, 3)));
  EXPECT_NEAR(dg(Kelo::CTmUTM(31, false).xy2bl({500000, info.rect.max.y}).lat), 84, 1e-9);
  env.run("up 530,300");
  // Far east of the zone the check refuses: the rectangle keeps its form.
  const Kelo::rect_2<double> before = info.rect;
  env.run("down 560,340");
  // Longitude 45 is 42 degrees from the central meridian. The refusal shows as false, and max.x
  // must match the copy taken before the drag.
  EXPECT_FALSE(s.controller->UpdateRectangle(deg(3, 45)));
  env.run("up 560,340");
  EXPECT_EQ(info.rect.max.x, before.max.x);
  EXPECT_GT(info.polyline->line().size(), 4u);  // the outline densified in the zone
  env.run("key 13");
}

TEST(EditRectangle, UtmZoneOfAnOutlineAcrossTwoZones) {
  struct row {
    deg_points outline;
    // Zones 31 and 32 meet at 6 degrees east. The rectangles' middle longitudes are 5.5, 6.5 and
    // exactly 6; the one on the boundary is expected in the eastern zone.
    unsigned zone;
  };
  // The corner (east of point 2, north of point 0) lands nearer point 1 in
  // the zone of the rectangle's own meridians.
  const row rows[] = {
      {{{40, 4}, {40, 7}, {42, 7}, {42, 4}}, 31},
      {{{40, 5}, {40, 8}, {42, 8}, {42, 5}}, 32},
      {{{40, 5.5}, {40, 6.5}, {42, 6.5}, {42, 5.5}}, 32},
  };
  for (const row& r : rows) {
    map_env env;
    Controller::Info info(env.module, Controller::Utm, line_of(r.outline), line_style, 1, 0);
    Controller c(info);
    EXPECT_EQ(info.zone, r.zone) << r.outline[0].second;
  }
}

TEST(EditRectangle, AzimuthalPlaneFollowsTheRectangle) {
  if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj missing";
  map_env env;
  // A mode of 0, neither LatLon nor Utm, gives the azimuthal plane, whose centre moves with the
  // rectangle.
  Controller::Info info(env.module, 0, line_of(square), line_style, 1, 0);
  session s;
  start_editor(env, info, s);
  env.run("down 600,300; move 700,200; up 700,200");
  // The centre is the midpoint of the diagonal; the corners are an
  // axis-aligned rectangle of the equidistant plane around it.
  Kelo::latlon mid;
  Kelo::sphere_interpolate(Kelo::earth_sphere(), info.outline[0], info.outline[2], mid, 0.5);
  EXPECT_NEAR(info.center.lat, mid.lat, 1e-12);
  EXPECT_NEAR(info.center.lon, mid.lon, 1e-12);
  // With R=1 the plane coordinates are radians of arc. The sphere's real radius would change the
  // scale alone, not which coordinates agree or cancel.
  const auto xy = proj_points(geo_test::fmt("+proj=aeqd +R=1 +lat_0=%.12f +lon_0=%.12f", dg(mid.lat), dg(mid.lon)),
                              info.outline);
  ASSERT_EQ(xy.size(), 4u);
  EXPECT_NEAR(xy[0][0], xy[3][0], 1e-6);
  EXPECT_NEAR(xy[1][0], xy[2][0], 1e-6);
  EXPECT_NEAR(xy[0][1], xy[1][1], 1e-6);
  EXPECT_NEAR(xy[2][1], xy[3][1], 1e-6);
  EXPECT_NEAR(xy[0][0], -xy[2][0], 1e-6);  // centred
  EXPECT_NEAR(xy[0][1], -xy[2][1], 1e-6);
  EXPECT_NEAR(dg(info.outline[2].lat), 20, 1e-9);  // the dragged corner where the pointer is
  EXPECT_NEAR(dg(info.outline[2].lon), 20, 1e-9);
  env.run("key 13");
}

TEST(EditRectangle, CursorsTurnWithTheView) {
  struct row {
    const char* at;
    double heading_deg;
    unsigned cursor;
  };
  const unsigned ns = 2024, nesw = 2025, nwse = 2026, we = 120;
  const row rows[] = {
      {"600,300", 0, nesw}, {"550,300", 0, ns}, {"500,350", 0, we}, {"500,300", 0, nwse},
      {"600,300", 90, nwse}, {"550,300", 90, we}, {"550,300", 45, nesw},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.at) + " " + std::to_string(r.heading_deg));
    map_env env;
    Controller::Info info(env.module, Controller::LatLon, line_of(square), line_style, 1, 0);
    session s;
    start_editor(env, info, s);
    // The heading changes after the editor has started, so the cursor has to be worked out from
    // the camera's heading at the time it is asked for.
    env.view->inner.panes[Kelo::view3d_active_pane].camera.heading = {rad(r.heading_deg)};
    env.run(std::string("move ") + r.at + "; setcursor");
    ASSERT_FALSE(env.services.cursors.empty());
    EXPECT_EQ(env.services.cursors.back(), r.cursor);
    env.run("key 27");
  }
}

TEST(SphereInterpolate, AgainstGeodOnTheSameSphere) {
  if (!geo_test::have_tool("geod")) GTEST_SKIP() << "geod missing";
  struct row {
    double lat1, lon1, lat2, lon2, fraction;
  };
  // The rows include westward paths, a crossing of the 180-degree meridian, a path close by the
  // pole (80, 0 to 80, 170), the full fraction 1 and two points 0.0001 degrees apart.
  const row rows[] = {
      {0, 0, 0, 90, 0.5},   {0, 90, 0, 0, 0.5},      {0, 10, 0, -30, 0.75},   {35, 139, 40, -74, 0.25}, {-33, 151, 51, 0, 0.5},  {10, 170, -10, -170, 0.5},
      {80, 0, 80, 170, 0.5}, {0, 0, 45, 45, 1},        {20, 30, 20.0001, 30, 0.5}, {-60, -60, 50, 110, 0.5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(geo_test::fmt("%g %g -> %g %g", r.lat1, r.lon1, r.lat2, r.lon2));
    Kelo::latlon out;
    const double lat = Kelo::sphere_interpolate(Kelo::earth_sphere(), deg(r.lat1, r.lon1), deg(r.lat2, r.lon2), out,
                                                r.fraction);
    EXPECT_EQ(lat, out.lat);
    // The inverse run gives the azimuth at the first point, the back azimuth and the distance in
    // metres. The forward run then goes v[2] * fraction along azimuth v[0]: for (0, 0) to (0, 90)
    // the distance is about 10005973 m, and half of it ends at longitude 45. Unlike proj, geod
    // reads latitude first.
    const auto inv = geo_test::run_tool("geod +a=6370000 +es=0 -I -f %.12f",
                                        {geo_test::fmt("%.12f %.12f %.12f %.12f", r.lat1, r.lon1, r.lat2, r.lon2)});
    ASSERT_FALSE(inv.empty());
    const auto v = geo_test::numbers(inv[0]);
    ASSERT_EQ(v.size(), 3u);
    const auto fwd = geo_test::run_tool("geod +a=6370000 +es=0 -f %.12f",
                                        {geo_test::fmt("%.12f %.12f %.12f %.12f", r.lat1, r.lon1, v[0], v[2] * r.fraction)});
    ASSERT_FALSE(fwd.empty());
    const auto p = geo_test::numbers(fwd[0]);
    ASSERT_GE(p.size(), 2u);
    EXPECT_NEAR(dg(out.lat), p[0], 1e-7);
    // Taken modulo 360, since 180 and -180 are the same meridian; the row from (10, 170) to (-10,
    // -170) has its midpoint there.
    EXPECT_NEAR(std::remainder(dg(out.lon) - p[1], 360.0), 0, 1e-7);
  }
  // The same point: itself.
  Kelo::latlon out;
  // Between equal points the distance is zero and no single great circle is defined, so a division
  // by the sine of the distance would break down. The result has to be exactly the input.
  Kelo::sphere_interpolate(Kelo::earth_sphere(), deg(1, 2), deg(1, 2), out, 0.5);
  EXPECT_EQ(out, deg(1, 2));
}

}  // namespace
}  // namespace edit_rectangle_test

}  // namespace kelo_map_test
