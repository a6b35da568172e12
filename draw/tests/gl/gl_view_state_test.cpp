// The GL view's reload, active pane, buildings shown per pane and the
// moment it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "draw/gl_view_impl.h"
#include "draw/tests/dem_tiles.h"
#include "draw/tests/gl/gl_view_fixtures.h"
#include "kernel/data/tests/vector_bytes.h"
#include "kernel/data/vector_data.h"

namespace {

using namespace gl_test;

// Changed pictures on disk show only after a reload: the view and the
// dataset keep what they read.
TEST(GlViewState, ReloadReadsChangedTilesAgain) {
  cone_world data;
  data.write(true);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 90 * deg, 0, 9000);
  picture p = on.render();
  EXPECT_GT(p.red(width / 2, height / 2), 2 * p.green(width / 2, height / 2));

  const auto s = draw_test::span_of(data.shape.area(), 9);
  for (uint32_t y = s.y0; y < s.y1; ++y)
    for (uint32_t x = s.x0; x < s.x1; ++x)
      data.tree.file("img9/" + std::to_string(x) + "_" + std::to_string(y) + ".bmp",
                     draw_test::bmp_solid(4, 40, 230, 40));
  p = on.render();
  EXPECT_GT(p.red(width / 2, height / 2), 2 * p.green(width / 2, height / 2)) << "still the tiles read before";

  on.view->reload();
  p = on.render();
  EXPECT_GT(p.green(width / 2, height / 2), 2 * p.red(width / 2, height / 2));
}

TEST(GlViewState, ActivePaneBuildingsAndGlobalTime) {
  view_on_frame on;
  ASSERT_TRUE(on.open(nullptr));
  auto* impl = dynamic_cast<draw::glview_impl*>(on.view.get());
  ASSERT_TRUE(impl);
  glview& v = *on.view;
  v.set_pane_style(3);
  EXPECT_EQ(v.active_pane(), 0);
  impl->mouse_pressed({width - 10, height - 10});
  EXPECT_EQ(v.active_pane(), 3);

  // Buildings are a pane's own; -2 names the active pane.
  v.show_building(7, true, view3d_active_pane);
  struct row {
    int category;
    view3d_pane_id pane;
    bool shown;
  };
  for (const row& r : {row{7, 3, true}, row{7, view3d_active_pane, true}, row{7, 0, false}, row{8, 3, false}})
    EXPECT_EQ(v.is_building_shown(r.category, r.pane), r.shown) << r.category << " " << r.pane;
  v.show_building(7, true, 9);  // no such pane: nothing
  EXPECT_FALSE(v.is_building_shown(7, 9));
  v.show_building(7, false, 3);
  EXPECT_FALSE(v.is_building_shown(7, view3d_active_pane));

  // The clock's time until a moment is set, and again after a reset.
  systime t;
  bool current = false;
  ASSERT_TRUE(v.get_global_time(t, current));
  EXPECT_TRUE(current);
  EXPECT_LT(std::llabs(t.value() - systime::current_time().value()), 5000);
  const systime moment(systime::unix_epoch + 1600000000000LL);
  v.set_global_time(moment);
  ASSERT_TRUE(v.get_global_time(t, current));
  EXPECT_FALSE(current);
  EXPECT_EQ(t.value(), moment.value());
  v.reset_global_time();
  ASSERT_TRUE(v.get_global_time(t, current));
  EXPECT_TRUE(current);
}

// A magenta square of a vector category stands as a building where the
// pane shows buildings: seen from above, its roof is nearer and larger
// than the square on the ground.
TEST(GlViewState, BuildingsRaiseTheCategorysFillsInTheirPanes) {
  cone_world data;
  data.write(false);
  const latlon c = data.shape.centre;
  const datum_id tile = tile_of_position(c, 8).id;
  const latlon_range b = tile_bounds(tile);
  vector_test::bytes image = vector_test::header(b.min.lat, b.max.lat, b.min.lon, b.max.lon);
  vector_test::record_spec square;
  square.type = 3;
  const double d = 0.004 * deg;
  square.points = {latlon(c.lat - d, c.lon - d), latlon(c.lat - d, c.lon + d), latlon(c.lat + d, c.lon + d),
                   latlon(c.lat + d, c.lon - d)};
  vector_test::append(image, square, 112);
  // Filled magenta, no outline.
  vector_test::u32(image, 40 + 8,
                   Kelo::le::u32(&image[40 + 8]) | vector_layout::flag_fill_style | vector_layout::flag_line_style);
  vector_test::u32(image, 40 + 88, 5);
  vector_test::u32(image, 40 + 100, 0);
  vector_test::u32(image, 40 + 104, 0);
  image[40 + 108] = 255, image[40 + 109] = 0, image[40 + 110] = 255, image[40 + 111] = 255;
  data.add_vector_tile(tile, std::string(image.begin(), image.end()));
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, c, data.shape.peak, 90 * deg, 0, 2500);
  // The width of the magenta columns.
  const auto magenta_width = [](const picture& p) {
    int left = width, right = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (p.red(x, y) > 200 && p.green(x, y) < 80 && p.blue(x, y) > 200) left = std::min(left, x), right = std::max(right, x);
    return right - left + 1;
  };
  on.view->show_vector_category(0, true, view3d_active_pane);
  const int flat = magenta_width(on.render());
  ASSERT_GT(flat, 50);

  // 10 tens of metres: the roof is 100 m nearer the eye 2500 m above the
  // apex, so about 2500 / 2400 as wide.
  view3d_display_params params;
  ASSERT_TRUE(on.view->get_display_params(params));
  params.building[2] = 10;
  on.view->set_display_params(params);
  on.view->show_building(0, true, view3d_active_pane);
  const int raised = magenta_width(on.render());
  EXPECT_GE(raised, flat * 1.02) << flat;
  EXPECT_LE(raised, flat * 1.07) << flat;
  // Shown in another pane only: this one is flat again.
  on.view->show_building(0, false, view3d_active_pane);
  on.view->show_building(0, true, 1);
  EXPECT_NEAR(magenta_width(on.render()), flat, 1);
}

// In lighting mode 2 the ground is lit by the sun of the moment shown:
// bright at the target's noon, only the ambient share at its midnight.
TEST(GlViewState, SunLightFollowsTheGlobalTime) {
  cone_world data;
  data.write(false);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, data.shape.centre, 0, 90 * deg, 0, 60000);
  const auto brightness = [&](int64_t unix_seconds) {
    on.view->set_global_time(systime(systime::unix_epoch + unix_seconds * 1000));
    const picture p = on.render();
    double sum = 0;
    for (int y = height / 2 - 20; y < height / 2 + 20; ++y)
      for (int x = width / 2 - 20; x < width / 2 + 20; ++x) sum += p.red(x, y) + p.green(x, y) + p.blue(x, y);
    return sum;
  };
  view3d_display_params params;
  ASSERT_TRUE(on.view->get_display_params(params));
  // Without the sun's mode the time changes nothing.
  const int64_t noon = 1718851500, midnight = 1718894700;  // 2024-06-20 02:45 and 14:45 UTC at 138.7 E
  EXPECT_EQ(brightness(noon), brightness(midnight));
  params.lighting_mode = 2;
  on.view->set_display_params(params);
  const double lit = brightness(noon), dark = brightness(midnight);
  EXPECT_GT(lit, dark * 1.5);
  // The night keeps the ambient share (a fifth of the light by default).
  EXPECT_GT(dark, 0);
}

// The lighting modes on the cone seen from straight above: a light from
// the east brightens the eastern slope, one from the west the western; no
// light, or the eye's from straight above, leaves both alike.
TEST(GlViewState, LightingModesLightTheSlopes) {
  cone_world data;
  data.write(false);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  const latlon c = data.shape.centre;
  look(*on.view, c, 0, 90 * deg, 0, 60000);
  const double d = 8000 / 6378137.0 / std::cos(c.lat);  // 8 km east or west
  view3d_point east, west;
  ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat, c.lon + d), 1800), east, view3d_active_pane));
  ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat, c.lon - d), 1800), west, view3d_active_pane));
  view3d_display_params params;
  ASSERT_TRUE(on.view->get_display_params(params));
  EXPECT_EQ(params.lighting_mode, 3);
  const auto sides = [&](uint16_t mode, double yaw_degrees) {
    params.lighting_mode = mode;
    params.light_yaw = yaw_degrees * deg;
    params.light_pitch = 30 * deg;
    on.view->set_display_params(params);
    const picture p = on.render();
    const auto at = [&](const view3d_point& q) { return p.red(q.x, q.y) + p.green(q.x, q.y) + p.blue(q.x, q.y); };
    return std::make_pair(at(east), at(west));
  };
  const auto [from_east_e, from_east_w] = sides(3, 90);
  EXPECT_GT(from_east_e, from_east_w * 1.2);
  const auto [from_west_e, from_west_w] = sides(3, -90);
  EXPECT_GT(from_west_w, from_west_e * 1.2);
  for (uint16_t mode : {0, 1}) {
    const auto [e, w] = sides(mode, 90);
    EXPECT_NEAR(e, w, 0.03 * w) << mode;
  }
}

}  // namespace
