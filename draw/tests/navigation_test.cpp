// Moving the camera by hand and the camera records, without GL: a pane of
// 800 x 600 pixels over flat ground at a fixed height.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/gl_navigation.h"
#include "draw/gl_navigation_input.h"
#include "kernel/geo/globe.h"

namespace navigation_test {

namespace {

using namespace Kelo;
using namespace Kelo::draw;

constexpr double deg = std::numbers::pi / 180;
constexpr double flat = 300;  // metres of the ground everywhere
const nav_ground ground_at_flat = [](const latlon&) { return flat; };

double height_of(const vec3& world) { return world_to_geodetic(world).alt; }

gl_camera looking_down(double lat, double lon, double height) {
  return camera_from_record(latlonalt(lat * deg, lon * deg, kGlobeRadius + height), std::numbers::pi / 2, 0, 60,
                            ground_at_flat);
}

// The navigator's pane: one camera over the flat ground.
struct flat_pane : view_navigator::host {
  gl_camera camera;
  int moves = 0;
  int nav_pane_at(const view3d_point& p) const override { return p.x >= 0 && p.y >= 0 && p.x < 800 && p.y < 600 ? 0 : -1; }
  int nav_active_pane() const override { return 0; }
  gl_transform nav_transform(int) const override { return camera.transform(0, 0, 800, 600, flat, 10000); }
  gl_camera nav_camera(int) const override { return camera; }
  void nav_set_camera(int, const gl_camera& c) override {
    camera = c;
    ++moves;
  }
  double nav_ground(int, const latlon&) const override { return flat; }
  bool nav_ground_point(int, double x, double y, vec3& world) const override {
    const gl_transform t = nav_transform(0);
    vec3 o, d;
    t.ray(x, y, o, d);
    double s = 0;
    if (!t.inside(x, y) || !intersect_ellipsoid(o, d, flat, s)) return false;
    world = o + d * s;
    return true;
  }
  // The ground under a window point now.
  vec3 under(double x, double y) const {
    vec3 w;
    EXPECT_TRUE(nav_ground_point(0, x, y, w));
    return w;
  }
};

// The ground under a window point of a pane with that camera.
vec3 under_of(const gl_camera& camera, double x, double y) {
  flat_pane p;
  p.camera = camera;
  return p.under(x, y);
}

TEST(CameraRecords, AltitudeIsTheDistanceFromTheCentreOfTheGlobe) {
  struct row {
    double lat, lon, height;  // degrees, metres above the ellipsoid
  } rows[] = {
      {49.61, 6.13, 2000},    // a jump: 6,372,000 m
      {0, 0, 10},             // on the equator, just above the ground
      {-33.9, 151.2, 8000},   // south and east
      {89.0, -120, 500000},   // near the pole
  };
  for (const auto& r : rows) {
    const latlonalt record(r.lat * deg, r.lon * deg, kGlobeRadius + r.height);
    const vec3 eye = eye_from_record(record);
    EXPECT_NEAR(height_of(eye), r.height, 1e-3) << r.lat;
    const latlonalt back = eye_record(eye);
    EXPECT_NEAR(back.lat, record.lat, 1e-10);
    EXPECT_NEAR(back.lon, record.lon, 1e-10);
    EXPECT_NEAR(back.alt, record.alt, 1e-3);
    // Globe-space points keep the geodetic position and height.
    const vec3 world = geodetic_to_world(record, 120);
    const point_3<double> g = world_to_globe(world);
    EXPECT_NEAR(std::hypot(g.x, g.y, g.z), kGlobeRadius + 120, 1e-3);
    EXPECT_NEAR(length(globe_to_world(g) - world), 0, 1e-3);
  }
}

TEST(CameraRecords, ALookFromARecordEndsOnTheGroundRightWayUp) {
  // Straight down from 2,000 m: the target under the eye on the ground,
  // north up on the screen, the eye above it.
  const gl_camera down = looking_down(49.61, 6.13, 2000);
  const latlonalt t = world_to_geodetic(down.target);
  EXPECT_NEAR(t.lat, 49.61 * deg, 1e-9);
  EXPECT_NEAR(t.lon, 6.13 * deg, 1e-9);
  EXPECT_NEAR(t.alt, flat, 0.01);
  EXPECT_NEAR(length(down.eye - down.target), 2000 - flat, 0.01);
  EXPECT_GT(dot(down.up(), ellipsoid_normal(t)), -1e-9);

  // Tilted 30 degrees below the horizon, heading north: the target north of
  // the eye where the look meets the ground, the ground's up the screen's.
  const gl_camera tilted = camera_from_record(latlonalt(49.61 * deg, 6.13 * deg, kGlobeRadius + 2000), 30 * deg, 0,
                                              60, ground_at_flat);
  const latlonalt tt = world_to_geodetic(tilted.target);
  EXPECT_GT(tt.lat, 49.61 * deg);
  EXPECT_NEAR(tt.alt, flat, 0.01);
  EXPECT_NEAR(length(tilted.target - tilted.eye), (2000 - flat) / std::sin(30 * deg), 30);
  EXPECT_GT(dot(tilted.up(), ellipsoid_normal(world_to_geodetic(tilted.eye))), 0.8);
  double tilt = 0, heading = 0;
  tilted.tilt_heading(tilt, heading);
  EXPECT_NEAR(heading, 0, 1e-6);

  // Looking above the horizon: the target as far as the horizon, ahead.
  const gl_camera up = camera_from_record(latlonalt(0, 0, kGlobeRadius + 1000), -10 * deg, 0, 60, ground_at_flat);
  EXPECT_NEAR(length(up.target - up.eye), std::sqrt(1000 * (2 * 6378137.0 + 1000)), 1);

  // A record below the ground puts the eye just above it.
  const gl_camera low = camera_from_record(latlonalt(0, 0, kGlobeRadius + 10), std::numbers::pi / 2, 0, 60,
                                           ground_at_flat);
  EXPECT_NEAR(height_of(low.eye), flat + nav_limits::clearance, 1e-3);
}

TEST(CameraRecords, StraightDownHeadsNorthAsTheScreenShowsAndKeepsItThroughMoves) {
  // Looking straight down the screen's top is north, so the heading read
  // back is 0 wherever it is read, and a record moved and taken back keeps
  // it: callers turn screen directions into ground ones with it.
  struct row {
    const char* what;
    gl_camera camera;
  } rows[] = {
      {"a record straight down", looking_down(35.5, 139.5, 300000)},
      {"a record straight down given a heading", camera_from_record(latlonalt(-33.9 * deg, 151.2 * deg, kGlobeRadius + 8000),
                                                                    std::numbers::pi / 2, 2.5, 60, ground_at_flat)},
      {"a look-at from above", [] {
         gl_camera c;
         c.look_from(latlonalt(35.5 * deg, 139.5 * deg, 0), std::numbers::pi / 2, 0, 300000);
         return c;
       }()},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    gl_camera c = r.camera;
    for (int step = 0; step < 5; ++step) {
      double tilt = 0, heading = 0, tilt_t = 0, heading_t = 0;
      const latlonalt eye = eye_record(c.eye);
      c.tilt_heading_at(eye, tilt, heading);
      c.tilt_heading(tilt_t, heading_t);
      EXPECT_NEAR(heading, 0, 1e-9) << step;
      EXPECT_NEAR(heading_t, 0, 1e-9) << step;
      EXPECT_NEAR(tilt, std::numbers::pi / 2, 1e-6);
      // One step west, as the map tools scroll.
      c = camera_from_record(latlonalt(eye.lat, eye.lon - 0.001, eye.alt), tilt, heading, 60, ground_at_flat);
    }
    // A turn from straight down starts from the heading on the screen.
    double tilt = 0, heading = 0;
    orbit(c, 10 * deg, -20 * deg, ground_at_flat).tilt_heading(tilt, heading);
    EXPECT_NEAR(heading, 10 * deg, 1e-6);
  }
}

TEST(Navigation, ZoomTowardAPointKeepsTheLookAndStaysOverTheGround) {
  gl_camera c = looking_down(35, 139, 10000);
  const vec3 point = geodetic_to_world(latlon(35.01 * deg, 139.01 * deg), flat);
  const gl_camera in = zoom_toward(c, point, 0.8, ground_at_flat);
  EXPECT_NEAR(length(in.eye - point), 0.8 * length(c.eye - point), 1e-3);
  EXPECT_NEAR(dot(normalized(in.target - in.eye), normalized(c.target - c.eye)), 1, 1e-9);
  EXPECT_NEAR(height_of(in.target), flat, 0.01);
  // Zooming in for ever stops just over the ground; out, short of 45,000 km.
  for (int i = 0; i < 100; ++i) c = zoom_toward(c, point, 0.5, ground_at_flat);
  EXPECT_GE(height_of(c.eye), flat + nav_limits::clearance - 1e-3);
  for (int i = 0; i < 100; ++i) c = zoom_toward(c, c.target, 2, ground_at_flat);
  EXPECT_LE(length(c.eye), nav_limits::max_radius + 1e-3);
}

TEST(Navigation, AtTheFarLimitAFurtherZoomOutChangesNothingAndNorthStays) {
  // Keys zoom about the target, the wheel about the ground under the
  // cursor, the scale box asks for an eye record far out; each is pressed
  // well past the limit. The look keeps its heading where it meets the
  // ground all the way, and once there a further zoom-out leaves the camera
  // where it is.
  using zoom = std::function<gl_camera(const gl_camera&)>;
  const zoom key = [](const gl_camera& c) {
    flat_pane p;
    p.camera = c;
    view_navigator().press_key(p, view_navigator::key_zoom_out, false);
    return p.camera;
  };
  const zoom wheel_off_centre = [](const gl_camera& c) {
    flat_pane p;
    p.camera = c;
    view_navigator().wheel(p, -120, {560, 200}, {});
    return p.camera;
  };
  const zoom scale_box = [](const gl_camera& c) {
    latlonalt eye = eye_record(c.eye);
    double tilt = 0, heading = 0;
    c.tilt_heading_at(eye, tilt, heading);
    eye.alt = kGlobeRadius + 2 * length(c.eye);
    return camera_from_record(eye, tilt, heading, 60, ground_at_flat);
  };
  struct row {
    const char* what;
    double lat, lon, tilt_degrees, heading_degrees;
    zoom out;
    bool keeps_target;
  } rows[] = {
      {"PgDn straight down over Tokyo", 35.68, 139.76, 90, 0, key, true},
      {"PgDn tilted and turned", 35.68, 139.76, 60, 30, key, true},
      {"PgDn far south", -41.3, 174.8, 90, 0, key, true},
      {"the wheel off the centre", 35.68, 139.76, 90, 0, wheel_off_centre, false},
      {"the scale box", 49.61, 6.13, 89.5, 0, scale_box, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    gl_camera c = camera_from_record(latlonalt(r.lat * deg, r.lon * deg, kGlobeRadius + 5000), r.tilt_degrees * deg,
                                     r.heading_degrees * deg, 60, ground_at_flat);
    const latlonalt target0 = world_to_geodetic(c.target);
    double tilt0 = 0, heading0 = 0;
    c.tilt_heading(tilt0, heading0);
    for (int i = 0; i < 80; ++i) {
      c = r.out(c);
      double tilt = 0, heading = 0;
      c.tilt_heading(tilt, heading);
      ASSERT_NEAR(std::remainder(heading - heading0, 2 * std::numbers::pi), 0, 1e-6) << i;
      ASSERT_LE(length(c.eye), nav_limits::max_radius + 1e-3) << i;
    }
    EXPECT_NEAR(length(c.eye), nav_limits::max_radius, 1);
    const gl_camera again = r.out(c);
    EXPECT_NEAR(length(again.eye - c.eye), 0, 1e-3);
    EXPECT_NEAR(length(again.target - c.target), 0, 1e-3);
    // Keys keep the place looked at in the middle.
    if (r.keeps_target) {
      const latlonalt t = world_to_geodetic(c.target);
      EXPECT_NEAR(t.lat, target0.lat, 1e-6);
      EXPECT_NEAR(t.lon, target0.lon, 1e-6);
    }
  }
}

TEST(Navigation, GrabbedGroundLandsUnderTheCursorAndOrbitKeepsTheTarget) {
  flat_pane pane;
  pane.camera = camera_from_record(latlonalt(35 * deg, 139 * deg, kGlobeRadius + 5000), 50 * deg, 20 * deg, 60,
                                   ground_at_flat);
  const gl_transform t = pane.nav_transform(0);
  const vec3 grabbed = pane.under(300.5, 400.5);
  vec3 o, d;
  t.ray(500.5, 250.5, o, d);
  gl_camera moved;
  ASSERT_TRUE(grab_to(pane.camera, grabbed, o, d, ground_at_flat, moved));
  pane.camera = moved;
  EXPECT_NEAR(length(pane.under(500.5, 250.5) - grabbed), 0, 1.0);
  // Turned about the centre: the height changes only by the ellipsoid's flattening.
  EXPECT_NEAR(height_of(moved.eye), 5000, 20);

  // Turn 30 degrees and tilt 10 more about the same target at the same range.
  double tilt0 = 0, heading0 = 0, tilt1 = 0, heading1 = 0;
  moved.tilt_heading(tilt0, heading0);
  const gl_camera turned = orbit(moved, 30 * deg, 10 * deg, ground_at_flat);
  turned.tilt_heading(tilt1, heading1);
  EXPECT_NEAR(heading1, heading0 + 30 * deg, 1e-6);
  EXPECT_NEAR(tilt1, tilt0 + 10 * deg, 1e-6);
  EXPECT_NEAR(length(turned.target - moved.target), 0, 1e-3);
  EXPECT_NEAR(length(turned.eye - turned.target), length(moved.eye - moved.target), 1e-3);
  // The tilt stays between its bounds.
  orbit(moved, 0, 3, ground_at_flat).tilt_heading(tilt1, heading1);
  EXPECT_NEAR(tilt1, nav_limits::max_tilt, 1e-6);
  orbit(moved, 0, -3, ground_at_flat).tilt_heading(tilt1, heading1);
  EXPECT_NEAR(tilt1, nav_limits::min_tilt, 1e-6);
}

TEST(Navigator, MouseWheelAndKeysMoveThePaneAsAPersonExpects) {
  using nav = view_navigator;
  const view_navigator::options grip, reversed{true, true}, drag{false, false};
  // Turned about the target by a middle drag of 200 pixels across the 800.
  const auto middle_turned_200px = [](const flat_pane& p, const gl_camera& before) {
    double t0, h0, t1, h1;
    before.tilt_heading(t0, h0);
    p.camera.tilt_heading(t1, h1);
    EXPECT_NEAR(h1 - h0, 200 * std::numbers::pi / 800, 1e-6);
    EXPECT_NEAR(length(p.camera.target - before.target), 0, 1e-3);
  };
  struct row {
    const char* what;
    std::function<void(nav&, flat_pane&)> act;
    std::function<void(const flat_pane&, const gl_camera&)> check;
  } rows[] = {
      {"wheel forward zooms in toward the cursor",
       [&](nav& n, flat_pane& p) { EXPECT_TRUE(n.wheel(p, 120, {600, 150}, grip)); },
       [](const flat_pane& p, const gl_camera& before) {
         const vec3 at = under_of(before, 600.5, 150.5);
         EXPECT_NEAR(length(p.camera.eye - at), 0.8 * length(before.eye - at), 1);
       }},
      {"the option reverses the wheel",
       [&](nav& n, flat_pane& p) { EXPECT_TRUE(n.wheel(p, 120, {400, 300}, reversed)); },
       [](const flat_pane& p, const gl_camera& before) {
         EXPECT_GT(height_of(p.camera.eye), height_of(before.eye) * 1.2);
       }},
      {"a left drag carries the ground with the cursor",
       [&](nav& n, flat_pane& p) {
         EXPECT_TRUE(n.press(p, nav::left, false, {200, 200}, grip));
         EXPECT_TRUE(n.motion(p, {260, 330}));
         EXPECT_TRUE(n.motion(p, {320, 380}));
         EXPECT_TRUE(n.release(p, nav::left, {320, 380}));
       },
       [](const flat_pane& p, const gl_camera& before) {
         EXPECT_NEAR(length(p.under(320.5, 380.5) - under_of(before, 200.5, 200.5)), 0, 1);
       }},
      {"in drag mode the view scrolls toward the cursor while the button is held",
       [&](nav& n, flat_pane& p) {
         EXPECT_TRUE(n.press(p, nav::left, false, {400, 300}, drag));
         EXPECT_FALSE(n.motion(p, {450, 300}));
         EXPECT_TRUE(n.scrolling());
         const auto start = std::chrono::steady_clock::now();
         for (int i = 1; i <= 5; ++i) n.tick(p, start + std::chrono::milliseconds(100 * i));
         n.cancel();
       },
       [](const flat_pane& p, const gl_camera& before) {
         // East: the pane's right with heading 0.
         EXPECT_GT(world_to_geodetic(p.camera.target).lon, world_to_geodetic(before.target).lon);
       }},
      {"a middle drag across turns about the target",
       [&](nav& n, flat_pane& p) {
         EXPECT_TRUE(n.press(p, nav::middle, false, {400, 300}, grip));
         EXPECT_TRUE(n.motion(p, {600, 300}));
         EXPECT_TRUE(n.release(p, nav::middle, {600, 300}));
       },
       middle_turned_200px},
      {"a drag ends where the button came up, though its last motion never arrived",
       [&](nav& n, flat_pane& p) {
         EXPECT_TRUE(n.press(p, nav::middle, false, {400, 300}, grip));
         EXPECT_TRUE(n.motion(p, {500, 300}));
         EXPECT_TRUE(n.release(p, nav::middle, {600, 300}));
       },
       middle_turned_200px},
      {"Ctrl and a left drag up tilt toward the horizon",
       [&](nav& n, flat_pane& p) {
         EXPECT_TRUE(n.press(p, nav::left, true, {400, 300}, grip));
         EXPECT_TRUE(n.motion(p, {400, 240}));
         EXPECT_TRUE(n.release(p, nav::left, {400, 240}));
       },
       [](const flat_pane& p, const gl_camera& before) {
         double t0, h0, t1, h1;
         before.tilt_heading(t0, h0);
         p.camera.tilt_heading(t1, h1);
         EXPECT_NEAR(t1 - t0, -60 * std::numbers::pi / 2 / 600, 1e-6);
       }},
      {"the right arrow brings the ground an eighth of the width to the right into the middle",
       [&](nav& n, flat_pane& p) { EXPECT_TRUE(n.press_key(p, nav::key_right, false)); },
       [](const flat_pane& p, const gl_camera& before) {
         EXPECT_NEAR(length(p.under(400, 300) - under_of(before, 500, 300)), 0, 1);
       }},
      {"Shift and the left arrow turn ten degrees",
       [&](nav& n, flat_pane& p) { EXPECT_TRUE(n.press_key(p, nav::key_left, true)); },
       [](const flat_pane& p, const gl_camera& before) {
         double t0, h0, t1, h1;
         before.tilt_heading(t0, h0);
         p.camera.tilt_heading(t1, h1);
         EXPECT_NEAR(h1 - h0, -10 * deg, 1e-6);
       }},
      {"zoom out by key",
       [&](nav& n, flat_pane& p) { EXPECT_TRUE(n.press_key(p, nav::key_zoom_out, false)); },
       [](const flat_pane& p, const gl_camera& before) {
         EXPECT_NEAR(length(p.camera.eye - before.target), 1.25 * length(before.eye - before.target), 1);
       }},
      {"the right button and presses off the pane are left alone",
       [&](nav& n, flat_pane& p) {
         EXPECT_FALSE(n.press(p, nav::right, false, {400, 300}, grip));
         EXPECT_FALSE(n.press(p, nav::left, false, {900, 300}, grip));
         EXPECT_FALSE(n.wheel(p, 120, {-5, 300}, grip));
         EXPECT_FALSE(n.dragging());
       },
       [](const flat_pane& p, const gl_camera&) { EXPECT_EQ(p.moves, 0); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    flat_pane p;
    p.camera = camera_from_record(latlonalt(35 * deg, 139 * deg, kGlobeRadius + 8000), 60 * deg, 0, 60,
                                  ground_at_flat);
    const gl_camera before = p.camera;
    view_navigator n;
    r.act(n, p);
    r.check(p, before);
    EXPECT_GE(height_of(p.camera.eye), flat + nav_limits::clearance - 1e-3);
  }
}

}  // namespace

}  // namespace navigation_test
