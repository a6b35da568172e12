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

namespace gl_view_state_test {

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

// A world whose vector category 0 holds one magenta square (filled, no
// outline) of the half-width around the cone's apex.
void add_magenta_square(cone_world& data, double half) {
  const latlon c = data.shape.centre;
  const datum_id tile = tile_of_position(c, 8).id;
  const latlon_range b = tile_bounds(tile);
  vector_test::bytes image = vector_test::header(b.min.lat, b.max.lat, b.min.lon, b.max.lon);
  vector_test::record_spec square;
  square.type = 3;
  square.points = {latlon(c.lat - half, c.lon - half), latlon(c.lat - half, c.lon + half),
                   latlon(c.lat + half, c.lon + half), latlon(c.lat + half, c.lon - half)};
  vector_test::append(image, square, 112);
  vector_test::u32(image, 40 + 8,
                   Kelo::le::u32(&image[40 + 8]) | vector_layout::flag_fill_style | vector_layout::flag_line_style);
  vector_test::u32(image, 40 + 88, 5);
  vector_test::u32(image, 40 + 100, 0);
  vector_test::u32(image, 40 + 104, 0);
  image[40 + 108] = 255, image[40 + 109] = 0, image[40 + 110] = 255, image[40 + 111] = 255;
  data.add_vector_tile(tile, std::string(image.begin(), image.end()));
}

// The width of the magenta columns (the roof and the flat square).
int magenta_width(const picture& p) {
  int left = width, right = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (p.red(x, y) > 200 && p.green(x, y) < 80 && p.blue(x, y) > 200) left = std::min(left, x), right = std::max(right, x);
  return right - left + 1;
}

// The pixels of the walls: magenta in a darker shade than the roof.
int wall_pixels(const picture& p) {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = p.red(x, y), g = p.green(x, y), b = p.blue(x, y);
      n += r >= 90 && r <= 245 && std::abs(r - b) <= 6 && g < 40;
    }
  return n;
}

void set_buildings(glview& v, uint16_t invisible, uint16_t visible, uint16_t tens_of_metres) {
  view3d_display_params params;
  ASSERT_TRUE(v.get_display_params(params));
  params.building[0] = invisible;
  params.building[1] = visible;
  params.building[2] = tens_of_metres;
  v.set_display_params(params);
}

// A magenta square of a vector category stands as a building where the
// pane shows buildings: seen from above, its roof is nearer and larger
// than the square on the ground.
TEST(GlViewState, BuildingsRaiseTheCategorysFillsInTheirPanes) {
  cone_world data;
  data.write(false);
  add_magenta_square(data, 0.004 * deg);
  data.load();
  const latlon c = data.shape.centre;
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  look(*on.view, c, data.shape.peak, 90 * deg, 0, 2500);
  on.view->show_vector_category(0, true, view3d_active_pane);
  const int flat = magenta_width(on.render());
  ASSERT_GT(flat, 50);

  // 10 tens of metres: the roof is about 100 m nearer the eye 2500 m above
  // the apex, so a few hundredths wider.
  set_buildings(*on.view, 0, 0, 10);
  on.view->show_building(0, true, view3d_active_pane);
  const int raised = magenta_width(on.render());
  EXPECT_GE(raised, flat + 2) << flat;
  EXPECT_LE(raised, flat * 1.07) << flat;
  // Shown in another pane only: this one is flat again.
  on.view->show_building(0, false, view3d_active_pane);
  on.view->show_building(0, true, 1);
  EXPECT_NEAR(magenta_width(on.render()), flat, 1);
}

// Seen from the side a building is a block: an opaque roof over solid
// walls, those facing the light brighter. The ground near the apex is drawn
// with level-9 tiles, the finest the cone has: the levels at which
// buildings disappear and appear lay them flat, raise them part of the way
// or whole.
TEST(GlViewState, BuildingsAreSolidBlocksStandingByTheGroundsLevel) {
  cone_world data;
  data.write(false);
  const double half = 0.0012 * deg;
  add_magenta_square(data, half);
  data.load();
  const latlon c = data.shape.centre;
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  on.view->show_vector_category(0, true, view3d_active_pane);
  set_buildings(*on.view, 0, 0, 10);
  on.view->show_building(0, true, view3d_active_pane);
  look(*on.view, c, data.shape.peak, 35 * deg, 30 * deg, 900);
  const picture block = on.render();
  EXPECT_TRUE(draw_test::matches_reference(block, "buildings", 24, 0.01));
  EXPECT_GT(wall_pixels(block), 2000);

  // From above: the roof's width tells the height it stands at. A share
  // of the height stands as high as that height whole would.
  look(*on.view, c, data.shape.peak, 90 * deg, 0, 600);
  const auto width_at = [&](uint16_t invisible, uint16_t visible, uint16_t tens) {
    set_buildings(*on.view, invisible, visible, tens);
    return magenta_width(on.render());
  };
  const int flat = width_at(10, 10, 10);
  ASSERT_GT(flat, 100);
  EXPECT_GT(width_at(0, 0, 10), width_at(0, 0, 4) + 8);
  struct row {
    uint16_t invisible, visible, tens;
    uint16_t whole;  // the same height standing whole; 0: laid flat
  } rows[] = {{10, 12, 10, 0}, {12, 3, 10, 0}, {9, 9, 10, 10}, {8, 10, 6, 4}, {9, 12, 4, 1}, {0, 15, 8, 5}};
  for (const row& r : rows) {
    const int w = width_at(r.invisible, r.visible, r.tens);
    if (r.whole) {
      EXPECT_NEAR(w, width_at(0, 0, r.whole), 1) << r.invisible << " " << r.visible << " " << r.tens;
    } else {
      EXPECT_EQ(w, flat) << r.invisible << " " << r.visible;
      set_buildings(*on.view, r.invisible, r.visible, r.tens);
      EXPECT_EQ(wall_pixels(on.render()), 0) << r.invisible << " " << r.visible;
    }
  }
  set_buildings(*on.view, 10, 10, 10);
  look(*on.view, c, data.shape.peak, 35 * deg, 30 * deg, 900);
  EXPECT_EQ(wall_pixels(on.render()), 0) << "laid flat, seen from the side";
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

  // A picture for a page or a movie frame is drawn at its draw time,
  // whatever moment the view shows; the view keeps its own.
  const auto drawn_at = [&](int64_t unix_seconds) {
    render_bitmap_context context;
    EXPECT_TRUE(context.create(width, height));
    render_bitmap_info info;
    const systime at(systime::unix_epoch + unix_seconds * 1000);
    EXPECT_TRUE(on.view->renderToBitmap({width, height}, context, info, at, nullptr, view3d_active_pane));
    double sum = 0;
    for (int y = height / 2 - 20; y < height / 2 + 20; ++y)
      for (int x = width / 2 - 20; x < width / 2 + 20; ++x) {
        const uint8_t* p = context.pixels() + std::size_t(y) * std::size_t(context.stride()) + std::size_t(x) * 4;
        sum += p[0] + p[1] + p[2];
      }
    return sum;
  };
  on.view->set_global_time(systime(systime::unix_epoch + midnight * 1000));
  EXPECT_NEAR(drawn_at(noon), lit, lit * 0.02);
  on.view->set_global_time(systime(systime::unix_epoch + noon * 1000));
  EXPECT_NEAR(drawn_at(midnight), dark, dark * 0.02);
  const picture after = on.render();
  double shown = 0;
  for (int y = height / 2 - 20; y < height / 2 + 20; ++y)
    for (int x = width / 2 - 20; x < width / 2 + 20; ++x) shown += after.red(x, y) + after.green(x, y) + after.blue(x, y);
  EXPECT_EQ(shown, lit) << "the view's own moment after the picture";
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

}  // namespace gl_view_state_test
