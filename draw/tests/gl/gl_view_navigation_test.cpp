// The GL view moved through camera records and by synthetic mouse, wheel
// and key events on its canvas, and its decorations drawn: pictures against
// reviewed references, positions read back from the camera.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw/gl_navigation.h"
#include "draw/gl_view_impl.h"
#include "draw/tests/gl/gl_view_fixtures.h"
#include "kernel/geo/globe.h"

namespace gl_view_navigation_test {

namespace {

using namespace gl_test;

struct GlViewNavigation : ::testing::Test {
  cone_world data;
  view_on_frame on;
  void SetUp() override {
    data.write(true);
    data.load();
    ASSERT_TRUE(on.open(data.datasets.get()));
  }
  camera_parameter3d camera() const {
    camera_parameter3d c;
    EXPECT_TRUE(on.view->get_camera(c, view3d_active_pane));
    return c;
  }
  // A jump as the commands make it: the queried record (with its target
  // distance of the whole-globe view) moved over a place.
  void jump(const latlon& where, double distance, double tilt = std::numbers::pi / 2, double heading = 0) {
    camera_parameter3d c = camera();
    c.location = latlonalt(where, distance);
    c.tilt.value = tilt;
    c.heading.value = heading;
    on.view->move_camera(c, false, 0, 1000, view3d_active_pane, true);
  }
  // Mean brightness of the middle of the picture.
  static double brightness(const draw_test::picture& p) {
    double sum = 0;
    int n = 0;
    for (int y = height / 4; y < height * 3 / 4; y += 4)
      for (int x = width / 4; x < width * 3 / 4; x += 4, ++n) sum += (p.red(x, y) + p.green(x, y) + p.blue(x, y)) / 3.0;
    return sum / n;
  }
  // A mouse event as the canvas gets it.
  void mouse(wxEventType type, int x, int y, int wheel = 0, bool ctrl = false) {
    wxWindow* canvas = on.frame->GetChildren().front();
    wxMouseEvent e(type);
    e.SetEventObject(canvas);
    e.SetPosition(wxPoint(x, y));
    e.m_wheelRotation = wheel;
    e.m_wheelDelta = 120;
    e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    e.SetControlDown(ctrl);
    e.SetLeftDown(type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION && m_left));
    if (type == wxEVT_LEFT_DOWN) m_left = true;
    if (type == wxEVT_LEFT_UP) m_left = false;
    canvas->GetEventHandler()->ProcessEvent(e);
  }
  void key(int code, bool shift = false) {
    wxWindow* canvas = on.frame->GetChildren().front();
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.SetEventObject(canvas);
    e.m_keyCode = code;
    e.SetShiftDown(shift);
    canvas->GetEventHandler()->ProcessEvent(e);
  }
  bool m_left = false;
};

TEST_F(GlViewNavigation, AJumpWithAQueriedRecordLandsLitAndRightWayUpOverTheGround) {
  const latlon c = data.shape.centre;
  // 2,000 m over the 6,370 km globe, on the cone's flank.
  const latlon flank(c.lat - 0.12 * deg, c.lon);
  jump(flank, kGlobeRadius + 2000);
  camera_parameter3d back = camera();
  EXPECT_NEAR(back.location.lat, flank.lat, 1e-9);
  EXPECT_NEAR(back.location.alt, kGlobeRadius + 2000, 0.01);
  EXPECT_NEAR(back.tilt.value, std::numbers::pi / 2, 1e-6);
  // The target on the ground under the eye, not through the globe.
  EXPECT_LT(back.target_distance, 2000);
  const double r = std::hypot(back.target.x, back.target.y, back.target.z);
  EXPECT_NEAR(r, kGlobeRadius + data.shape(flank), 30);

  // Then 1:50,000 on the 480-pixel pane, tilted toward the north: the far
  // ground is at the top, the sky (when seen) too, and the ground lit.
  jump(flank, kGlobeRadius + 480 * 0.00013229166666666665 * 50000 / std::tan(30 * deg), 35 * deg, 0);
  const draw_test::picture p = on.render();
  latlonalt top, bottom;
  view3d_pane_id pane = -1;
  ASSERT_TRUE(on.view->hit_test({width / 2, height / 3}, top, pane));
  ASSERT_TRUE(on.view->hit_test({width / 2, height - 5}, bottom, pane));
  EXPECT_GT(top.lat, bottom.lat) << "north is up the screen";
  EXPECT_GT(brightness(p), 60);
  EXPECT_TRUE(draw_test::matches_reference(p, "jump_then_scale", 8, 0.01));
}

TEST_F(GlViewNavigation, MouseWheelAndKeysOnTheCanvasMoveTheCamera) {
  const latlon c = data.shape.centre;
  jump(c, kGlobeRadius + 30000, 60 * deg, 0);
  on.render();
  const double before = camera().location.alt - kGlobeRadius;
  // Wheel forward: in toward the cursor.
  mouse(wxEVT_MOUSEWHEEL, width / 2, height / 2, 120);
  const double after_wheel = camera().location.alt - kGlobeRadius;
  EXPECT_LT(after_wheel, before * 0.9);
  // Dragging the ground down brings what lay beyond into view: the eye goes north.
  const double lat0 = camera().location.lat;
  mouse(wxEVT_LEFT_DOWN, width / 2, height / 2);
  mouse(wxEVT_MOTION, width / 2, height / 2 + 60);
  mouse(wxEVT_MOTION, width / 2, height / 2 + 120);
  mouse(wxEVT_LEFT_UP, width / 2, height / 2 + 120);
  EXPECT_GT(camera().location.lat, lat0);
  // Shift and the right arrow turn; PgDn zooms out.
  const double heading0 = camera().heading.value;
  key(WXK_RIGHT, true);
  EXPECT_NEAR(std::remainder(camera().heading.value - heading0, 2 * std::numbers::pi), 10 * deg, 0.5 * deg);
  const double h0 = camera().location.alt;
  key(WXK_PAGEDOWN);
  EXPECT_GT(camera().location.alt, h0);
}

TEST_F(GlViewNavigation, SplitPanesFollowTheMovedOneAsTheirSynchronisationAsks) {
  // Two panes side by side; the left one dragged, then a notch of the wheel.
  // Synchronised "when moved" (flags 0) the right pane takes the left one's
  // camera once a move ends, "always" (flags 30) while it goes on; without
  // the synchronised-panes flag it stays where it was.
  struct row {
    const char* what;
    bool synchronised;
    uint16_t sync_flags;
    bool follows_during_drag, follows_after;
  } rows[] = {
      {"panes apart", false, 30, false, false},
      {"synchronised when moved", true, 0, false, true},
      {"synchronised always", true, 30, true, true},
  };
  const auto same = [this] {
    view3d_camera left, right;
    EXPECT_TRUE(on.view->get_camera(left, 0));
    EXPECT_TRUE(on.view->get_camera(right, 1));
    return std::hypot(left.eye.lat - right.eye.lat, left.eye.lon - right.eye.lon) < 1e-12 &&
           std::fabs(left.eye.alt - right.eye.alt) < 1e-6;
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    on.view->set_pane_style(0);
    jump(data.shape.centre, kGlobeRadius + 30000, 60 * deg, 0);
    on.view->set_pane_style(2);
    view3d_display_params d;
    on.view->get_display_params(d);
    d.show_flags = r.synchronised ? d.show_flags | 0x20000 : d.show_flags & ~0x20000u;
    d.sync_flags = r.sync_flags;
    on.view->set_display_params(d);
    on.render();
    ASSERT_TRUE(same());
    mouse(wxEVT_LEFT_DOWN, width / 4, height / 2);
    mouse(wxEVT_MOTION, width / 4, height / 2 + 60);
    mouse(wxEVT_MOTION, width / 4 + 30, height / 2 + 120);
    EXPECT_EQ(same(), r.follows_during_drag);
    mouse(wxEVT_LEFT_UP, width / 4 + 30, height / 2 + 120);
    EXPECT_EQ(same(), r.follows_after);
    mouse(wxEVT_MOUSEWHEEL, width / 4, height / 2, 120);
    EXPECT_EQ(same(), r.follows_after);
  }
}

TEST_F(GlViewNavigation, TheGlobeHidesTheLinesBehindIt) {
  // From 25,000 km the globe shows little ground of the sample's own and
  // its far side lies behind it: every pixel the latitude/longitude lines
  // change shows the near ground at one of their 30 degree lines.
  jump(data.shape.centre, kGlobeRadius + 2.5e7, 90 * deg, 0);
  view3d_settings s;
  on.view->get_settings(s);
  s.set_u8(0x34, 1);
  on.view->set_settings(s);
  on.render();
  const draw_test::picture plain = on.render();
  view3d_display_params d;
  on.view->get_display_params(d);
  d.show_flags |= 0x40;
  on.view->set_display_params(d);
  const draw_test::picture lined = on.render();
  const camera_parameter3d c = camera();
  const draw::gl_transform t = draw::camera_from_record(c.location, c.tilt.value, c.heading.value, c.fovy.value, nullptr)
                                   .transform(0, 0, width, height, 0, 10000);
  int changed = 0, astray = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (plain.at(x, y) == lined.at(x, y)) continue;
      ++changed;
      draw::vec3 o, dir;
      t.ray(x + 0.5, y + 0.5, o, dir);
      double at = 0;
      if (!draw::intersect_ellipsoid(o, dir, 0, at)) continue;  // the edge of a line at the globe's rim
      const latlonalt p = draw::world_to_geodetic(o + dir * at);
      const double lat = p.lat / deg, lon = p.lon / deg;
      const auto off = [](double v) { return std::fabs(std::remainder(v, 30.0)); };
      // Three degrees of the ground: a few pixels at this height.
      if (off(lat) > 3 && off(lon) * std::cos(p.lat) > 3) ++astray;
    }
  EXPECT_GT(changed, 1000) << "the lines are drawn";
  EXPECT_LT(astray, changed / 50) << astray << " of " << changed << " pixels show lines of the far side";
}

TEST_F(GlViewNavigation, DecorationsDrawnInTheView) {
  const latlon c = data.shape.centre;
  jump(c, kGlobeRadius + 60000, 55 * deg, 25 * deg);
  view3d_settings s;  // overlays on, as the program sets them
  on.view->get_settings(s);
  s.set_u8(0x34, 1);
  on.view->set_settings(s);
  on.render();  // near and far follow the ground the first frame drew
  const draw_test::picture plain = on.render();
  view3d_display_params d;
  on.view->get_display_params(d);
  d.show_flags |= 0x40 | 0x100 | 0x4000 | 0x4000000;
  d.compass_type = 1;
  on.view->set_display_params(d);
  const draw_test::picture decorated = on.render();
  // The compass in the top-right corner, the scale bar at the bottom, the
  // mark in the middle: each changes the picture there.
  const auto differs = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += plain.at(x, y) != decorated.at(x, y);
    return n;
  };
  EXPECT_GT(differs(width - 80, 10, width - 10, 80), 500);
  EXPECT_GT(differs(width / 2 - 60, height - 50, width / 2 + 60, height - 10), 500);
  EXPECT_GT(differs(width / 2 - 12, height / 2 - 12, width / 2 + 12, height / 2 + 12), 40);
  EXPECT_TRUE(draw_test::matches_reference(decorated, "decorations", 8, 0.01));
  // A picture for the printed page leaves the compass, the bar and the mark
  // to the page: the view with its lines only, ground and all.
  render_bitmap_context page;
  ASSERT_TRUE(page.create(width, height));
  render_bitmap_info info;
  ASSERT_TRUE(on.view->renderToBitmap(size2i{width, height}, page, info, systime(), nullptr, view3d_active_pane));
  draw_test::picture printed(width, height);
  for (int y = 0; y < height; ++y)
    std::copy_n(page.pixels() + size_t(y) * page.stride(), width * 4, printed.bgra.begin() + size_t(y) * width * 4);
  d.show_flags &= ~(0x100u | 0x4000u | 0x4000000u);
  on.view->set_display_params(d);
  const draw_test::picture lines = on.render();
  EXPECT_GT(brightness(printed), 60) << "the page's picture shows the ground";
  int apart = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) apart += printed.at(x, y) != lines.at(x, y);
  EXPECT_EQ(apart, 0) << "the page's picture differs from the view with its lines only";
  int corner = 0;
  for (int y = 10; y < 80; ++y)
    for (int x = width - 80; x < width - 10; ++x) corner += printed.at(x, y) != decorated.at(x, y);
  EXPECT_GT(corner, 500) << "no compass on the page's picture";
  // Off again: the plain picture.
  d.show_flags &= ~(0x40u | 0x100u | 0x4000u | 0x4000000u);
  on.view->set_display_params(d);
  const draw_test::picture again = on.render();
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += plain.at(x, y) != again.at(x, y);
  EXPECT_EQ(n, 0);
}

}  // namespace

}  // namespace gl_view_navigation_test
