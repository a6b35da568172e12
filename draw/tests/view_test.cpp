/*
 * Checks the numbering of split panes, the recording view's answers and logs, and what the view
 * interface answers on its own when an operation is not overridden. Each test makes its own view,
 * calls it, and then compares both the results and the argument strings left in the view's log.
 * The order of calls matters there, since entries are read back by position. Weather and transport
 * come from the view through pointers, and their logs are read straight from the view's members.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "draw/fake/recording_view3d.h"
#include "draw/view_panes.h"

namespace view_test {

namespace {

using namespace Kelo;

constexpr double deg = std::numbers::pi / 180;

TEST(ViewPanes, SplitPaneIdsAndSpecialPanes) {
  // Only the indices 0 to 3 turn into split panes. Index 4 gives -1 although 4 is the id of the
  // wide map pane, so that pane has to be asked for by its id.
  struct row {
    int index;
    view3d_pane_id id;
  } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {-1, -1}};
  for (const auto& r : rows) EXPECT_EQ(view3d::pane_id_from_index(r.index), r.id) << r.index;
  EXPECT_EQ(view3d_active_pane, -2);
  EXPECT_EQ(view3d_wide_map_pane, 4);
}

TEST(RecordingView, ProjectsAndPicksWithTheFixedLinearMapping) {
  draw::recording_view3d view;
  // A degree is 10 pixels and latitude 0, longitude 0 lies at (500, 400), so x = 500 + 10 * lon
  // and y = 400 - 10 * lat: latitude 10, longitude 20 gives (700, 300). The top row is inside but
  // the bottom and right limits are not: latitude 40 lands on row 0, while -40 would need row 800.
  struct row {
    double lat, lon;  // degrees
    bool in_view;
    int x, y;
  } rows[] = {
      {0, 0, true, 500, 400},   {10, 20, true, 700, 300}, {-39.9, -49.9, true, 1, 799},
      {40, 0, true, 500, 0},    {-40, 0, false, 0, 0},    {0, 50, false, 0, 0},
  };
  for (const auto& r : rows) {
    view3d_point pt{-7, -7};
    latlonalt p(latlon(r.lat * deg, r.lon * deg), 123);
    ASSERT_EQ(view.project(p, pt, view3d_active_pane), r.in_view) << r.lat << " " << r.lon;
    if (!r.in_view) {
      EXPECT_EQ(pt.x, -7);  // untouched on a miss
      continue;
    }
    EXPECT_EQ(pt.x, r.x);
    EXPECT_EQ(pt.y, r.y);
    latlonalt back;
    ASSERT_TRUE(view.pick(pt, back, 0));
    // Window points are whole pixels, so a round trip may be off by half a pixel, 0.05 degrees;
    // the rest of the tolerance is for rounding.
    EXPECT_NEAR(back.lat, r.lat * deg, 0.051 * deg);
    EXPECT_NEAR(back.lon, r.lon * deg, 0.051 * deg);
    // The altitude of 123 given to project is not recovered: pick answers with the ground at 0.
    EXPECT_EQ(back.alt, 0);
  }
  latlonalt none;
  EXPECT_FALSE(view.pick({1000, 10}, none, 0));
  EXPECT_FALSE(view.pick({-1, 10}, none, 0));
  auto picks = view.log.named("pick");
  ASSERT_FALSE(picks.empty());
  // Rows out of view never reach pick, so the first entry belongs to the first row: its pixel,
  // then pane 0.
  EXPECT_EQ(picks.front().args, "500 400 0");
  EXPECT_EQ(view.log.named("project").front().args,
            draw::describe(latlonalt(latlon(0, 0), 123)) + " -2");
}

TEST(RecordingView, PaneAtAPointFollowsTheQuadrants) {
  draw::recording_view3d view;
  // The panes meet at (500, 400), and a point on a dividing line belongs to the pane to the right
  // or below. Outside the 1000 by 800 window the answer is -1.
  struct row {
    view3d_point pt;
    view3d_pane_id pane;
  } rows[] = {{{0, 0}, 0},     {{499, 399}, 0}, {{500, 0}, 1},   {{0, 400}, 2},
              {{999, 799}, 3}, {{1000, 0}, -1}, {{0, 800}, -1}, {{-1, 5}, -1}};
  for (const auto& r : rows) EXPECT_EQ(view.pane_at(r.pt), r.pane) << r.pt.x << "," << r.pt.y;
  // Points outside the window are logged as well, so there are as many entries as rows.
  EXPECT_EQ(view.log.named("pane_at").size(), std::size(rows));
}

TEST(RecordingView, DisplayParamsRoundTripWholeAndScaleIsLinear) {
  draw::recording_view3d view;
  view3d_display_params p;
  ASSERT_TRUE(view.get_display_params(p));
  p.show_flags ^= 0x40;
  p.lighting_mode = 3;
  p.cliff = 1;
  p.light_yaw = 0.5;
  view.set_display_params(p);
  view3d_display_params q;
  ASSERT_TRUE(view.get_display_params(q));
  // The flags start at 0, so flipping 0x40 leaves that bit alone; the log below shows it in
  // decimal, 64, before the lighting mode.
  EXPECT_EQ(q.show_flags, 0x40u);
  EXPECT_EQ(q.lighting_mode, 3);
  EXPECT_EQ(q.cliff, 1);
  EXPECT_EQ(q.light_yaw, 0.5);
  EXPECT_EQ(view.log.named("set_display_params").at(0).args, "64 3");

  view.metres_per_pixel = 2.5;
  EXPECT_EQ(view.pixels_to_metres(4, 1), 10.0);
  EXPECT_EQ(view.log.named("pixels_to_metres").at(0).args, "4 1");

  EXPECT_TRUE(view.load_parts_library("a;b", "list.txt", false));
  view.parts_answer = false;
  EXPECT_FALSE(view.load_parts_library("", "", true));
  EXPECT_EQ(view.log.named("load_parts_library").at(0).args, "[a;b] [list.txt] 0");
}

TEST(RecordingView, WeatherAndTransportAreReachedThroughTheView) {
  draw::recording_view3d view;
  intrusive_ptr<weather> w;
  view.get_weather(w);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->preset_count(), 3);
  EXPECT_EQ(w->preset_name(1), "rain");
  EXPECT_EQ(w->preset_name(3), "");
  w->select_preset(2);
  EXPECT_EQ(w->state(), 2u);
  w->set_state(weather::state_rain | weather::state_animation);
  // The two bits make 5, and reading them from the view's member shows that get_weather handed out
  // that very object.
  EXPECT_EQ(view.weather_effect.state_word, 5u);
  EXPECT_EQ(view.weather_effect.log.texts(), (std::vector<std::string>{"select_preset 2", "set_state 5"}));

  draw::recording_transport_route route;
  route.route_name = "Line 1";
  draw::recording_transport_vehicle car;
  car.vehicle_name = "car";
  car.vehicle_route = &route;
  intrusive_ptr<transport_route> r;
  car.route(r);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name(), "Line 1");
  latlonalt where(latlon(1, 2), 3);
  // A vehicle with no position set answers false and leaves the caller's value as it was.
  EXPECT_FALSE(car.position(where));
  EXPECT_EQ(where.alt, 3);

  intrusive_ptr<transport_mgr> m;
  view.get_transport_mgr(m);
  ASSERT_TRUE(m);
  m->show_vehicles(false);
  m->ride(intrusive_ptr<transport_vehicle>(&car), 1);
  EXPECT_EQ(view.transport.log.texts(),
            (std::vector<std::string>{"show_vehicles 0", "ride " + draw::arg(static_cast<const void*>(&car)) + " 1"}));
}


TEST(ViewDefaults, NewOperationsAnswerNothing) {
  // None of the operations asked below is overridden here, so each answer is view3d's own.
  struct minimal : view3d {
    bool get_camera(camera_parameter3d&, view3d_pane_id) const override { return false; }
    void move_camera(const camera_parameter3d&, bool, int, int, view3d_pane_id, bool) override {}
    int texture_category(view3d_pane_id) const override { return 0; }
    void set_texture_category(int, view3d_pane_id) override {}
    bool is_vector_category_shown(int, view3d_pane_id) const override { return false; }
    void show_vector_category(int, bool, view3d_pane_id) override {}
    void redraw() override {}
    int dem_level(view3d_pane_id) const override { return 0; }
    void set_dem_level(int, view3d_pane_id) override {}
    float surface_alpha(view3d_pane_id) const override { return 1; }
    void set_surface_alpha(float, view3d_pane_id) override {}
    int z_scale(view3d_pane_id) const override { return 1; }
    void set_z_scale(int, view3d_pane_id) override {}
    int pane_ids(view3d_pane_id (&)[4]) const override { return 0; }
    int pane_style() const override { return 0; }
    void set_pane_style(int) override {}
  } v;
  view3d_point pt;
  latlonalt p;
  view3d_display_params d;
  EXPECT_FALSE(v.project(p, pt, 0));
  EXPECT_EQ(v.pane_at(pt), -1);
  EXPECT_FALSE(v.pick(pt, p, 0));
  EXPECT_EQ(v.pixels_to_metres(5, 0), 0);
  EXPECT_FALSE(v.get_display_params(d));
  intrusive_ptr<weather> w;
  v.get_weather(w);
  EXPECT_FALSE(w);
  intrusive_ptr<transport_mgr> m;
  v.get_transport_mgr(m);
  EXPECT_FALSE(m);
  EXPECT_FALSE(v.load_parts_library("", "", false));
}

}  // namespace

}  // namespace view_test
