// What each pane shows of the ground: pictures, elevation category,
// land use, vertical scale and opacity are the pane's own; the wide map
// draws ground also where the elevation data has only fine levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "draw/gl_view_impl.h"
#include "draw/gls_compound.h"
#include "draw/tests/gl/gl_view_fixtures.h"

namespace gl_view_panes_test {

namespace {

using namespace gl_test;

bool look_pane(glview& v, view3d_pane_id pane, const latlon& target, double tilt, double heading, double range) {
  lookat_parameter3d l;
  l.target = latlonalt(target, 0);
  l.tilt.value = tilt;
  l.heading.value = heading;
  l.range = range;
  return v.move_lookat(l, false, false, pane);
}

struct scale_changes : view3d_zscale_changed_handler {
  std::vector<std::pair<view3d_pane_id, int>> seen;
  void on_zscale_changed(view3d_pane_id pane, int scale) override { seen.emplace_back(pane, scale); }
};

// Two panes side by side on the same camera: the left one with the imagery
// at true heights, the right one without pictures (coloured by height),
// three times as high and see-through.
TEST(GlViewPaneLooks, EachPaneDrawsItsOwnPictureScaleAndOpacity) {
  cone_world data;
  data.write(true);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  scale_changes changes;
  on.view->set_zscale_handler(&changes);
  on.view->set_pane_style(2);
  for (view3d_pane_id pane : {0, 1})
    ASSERT_TRUE(look_pane(*on.view, pane, data.shape.centre, 35 * deg, 20 * deg, 42000));
  on.view->set_texture_category(-1, 1);
  on.view->set_z_scale(3, 1);
  on.view->set_surface_alpha(0.6f, 1);
  on.view->set_landuse_kind(0, 1);
  EXPECT_EQ(changes.seen, (std::vector<std::pair<view3d_pane_id, int>>{{1, 3}}));

  struct expected {
    view3d_pane_id pane;
    int texture, z_scale, landuse;
    float alpha;
  };
  for (const expected& e : {expected{0, 0, 1, 9, 1.0f}, expected{view3d_active_pane, 0, 1, 9, 1.0f},
                            expected{1, -1, 3, 0, 0.6f}, expected{view3d_wide_map_pane, 0, 1, 9, 1.0f}}) {
    EXPECT_EQ(on.view->texture_category(e.pane), e.texture) << e.pane;
    EXPECT_EQ(on.view->z_scale(e.pane), e.z_scale) << e.pane;
    EXPECT_EQ(on.view->landuse_kind(e.pane), e.landuse) << e.pane;
    EXPECT_EQ(on.view->surface_alpha(e.pane), e.alpha) << e.pane;
    EXPECT_EQ(on.view->dem_level(e.pane), 0) << e.pane;
  }

  on.render();  // the tiles chosen by the ground's heights, now known
  const picture p = on.render();
  EXPECT_TRUE(draw_test::matches_reference(p, "panes", 8, 0.01));

  // The apex: on the right three times as high on screen, and a click
  // there finds the apex at its true height.
  view3d_point left, right;
  const latlonalt apex(data.shape.centre, data.shape.peak);
  ASSERT_TRUE(on.view->project(apex, left, 0));
  ASSERT_TRUE(on.view->project(apex, right, 1));
  EXPECT_LT(left.x, 320);
  EXPECT_GE(right.x, 320);
  EXPECT_LT(right.y, left.y - 20);
  // The flank towards the eye: imagery (red or blue by its level) on the
  // left, none on the right.
  const latlon flank(data.shape.centre.lat - 0.012 * deg, data.shape.centre.lon);
  view3d_point below, below_right;
  ASSERT_TRUE(on.view->project(latlonalt(flank, data.shape(flank)), below, 0));
  ASSERT_TRUE(on.view->project(latlonalt(flank, data.shape(flank)), below_right, 1));
  auto imagery = [&](const view3d_point& at) {
    return std::max(p.red(at.x, at.y), p.blue(at.x, at.y)) > 2 * p.green(at.x, at.y);
  };
  EXPECT_TRUE(imagery(below));
  EXPECT_FALSE(imagery(below_right));
  latlonalt hit;
  view3d_pane_id pane = -1;
  ASSERT_TRUE(on.view->hit_test({right.x, right.y + 2}, hit, pane));
  EXPECT_EQ(pane, 1);
  EXPECT_NEAR(hit.alt, data.shape.peak, 250);

  // See-through: the right pane's ground lies over the background at 0.6.
  on.view->set_surface_alpha(1.0f, 1);
  const picture opaque = on.render();
  const view3d_point ground{right.x, right.y + 40};
  const view3d_colors colours;
  const float* bg = colours.background;
  for (int channel = 0; channel < 3; ++channel) {
    auto value = [&](const picture& q) {
      return channel == 0 ? q.red(ground.x, ground.y) : channel == 1 ? q.green(ground.x, ground.y) : q.blue(ground.x, ground.y);
    };
    const double background = bg[channel] * 255;
    EXPECT_NEAR(value(p), 0.6 * value(opaque) + 0.4 * background, 3) << channel;
  }
  // The left pane did not change.
  EXPECT_EQ(opaque.at(below.x, below.y), p.at(below.x, below.y));
}

// A second elevation category, a plain 500 m high, shown in the right
// pane: its ground, hit test and draped lines follow that category while
// the left pane keeps the cone.
TEST(GlViewPaneLooks, EachPaneDrawsItsOwnElevationCategory) {
  cone_world data;
  data.write(false);
  const auto s = draw_test::span_of(data.shape.area(), 9);
  for (uint32_t y = s.y0; y < s.y1; ++y)
    for (uint32_t x = s.x0; x < s.x1; ++x)
      data.tree.file("plain9/" + std::to_string(x) + "_" + std::to_string(y) + ".dem",
                     draw_test::dem_tile(datum_id(9, x, y), cone::cells, [](const latlon&) { return 500.0; }));
  std::string ini = data.tree.read("dataset.ini");
  ini.insert(ini.find('\n') + 1, "plain9\n");
  data.tree.file("dataset.ini", ini + draw_test::block("plain9", "dem", s, "plain9", "dem") + "category=plain\n");
  data.load();
  auto* dem = dynamic_cast<dataset_interface*>(data.datasets->get_dem_dataset().get());
  ASSERT_TRUE(dem);
  const int plain = dem->find_category(u"plain");
  ASSERT_GT(plain, 0);

  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  on.view->set_pane_style(2);
  for (view3d_pane_id pane : {0, 1})
    ASSERT_TRUE(look_pane(*on.view, pane, data.shape.centre, 50 * deg, 30 * deg, 45000));
  on.view->set_dem_level(plain, 1);
  EXPECT_EQ(on.view->dem_level(0), 0);
  EXPECT_EQ(on.view->dem_level(1), plain);
  // A draped ring around the apex, in both panes.
  const latlon c = data.shape.centre;
  const double d = 0.05 * deg;
  draw::overlay_item ring;
  ring.positions = {latlonalt(c.lat - d, c.lon - d, 0), latlonalt(c.lat - d, c.lon + d, 0),
                    latlonalt(c.lat + d, c.lon + d, 0), latlonalt(c.lat + d, c.lon - d, 0)};
  ring.closed = true;
  ring.colour = {1, 0, 0, 1};
  static_cast<draw::glview_impl*>(on.view.get())->scene().overlays().add(ring);
  on.render();
  const picture p = on.render();

  struct expected {
    view3d_pane_id pane;
    double ground;  // under the apex
  };
  for (const expected& e : {expected{0, data.shape.peak}, expected{1, 500}}) {
    view3d_point at;
    ASSERT_TRUE(on.view->project(latlonalt(c, e.ground), at, e.pane));
    latlonalt hit;
    view3d_pane_id pane = -1;
    ASSERT_TRUE(on.view->hit_test(at, hit, pane));
    EXPECT_EQ(pane, e.pane);
    EXPECT_NEAR(hit.alt, e.ground, 150) << e.pane;
    int red = 0;
    for (const latlonalt& v : ring.positions) {
      const double ground = e.pane == 0 ? data.shape(v) : 500.0;
      ASSERT_TRUE(on.view->project(latlonalt(v, ground), at, e.pane));
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          found |= p.red(at.x + dx, at.y + dy) > 200 && p.green(at.x + dx, at.y + dy) < 60;
      red += found;
    }
    EXPECT_EQ(red, 4) << e.pane;
  }
}

// Elevation tiles of level 7 only, around a dome 200 km across: the wide
// map looks from far enough to choose tiles of coarser levels, and draws
// them from the level-7 data.
TEST(GlViewWideMap, DrawsGroundOfElevationDataWithOnlyFineLevels) {
  kelo_test::temp_tree tree;
  const latlon centre(35.5 * deg, 138.5 * deg);
  const double peak = 3000, radius = 100000;
  auto dome = [&](const latlon& p) {
    const double dn = (p.lat - centre.lat) * 6378137.0, de = (p.lon - centre.lon) * 6378137.0 * std::cos(centre.lat);
    const double r = std::hypot(dn, de) / radius;
    return peak * std::max(0.0, 1 - r * r);
  };
  const auto span = draw_test::span_of(latlon_range(centre, 2.4 * deg, 2.8 * deg), 7);
  for (uint32_t y = span.y0; y < span.y1; ++y)
    for (uint32_t x = span.x0; x < span.x1; ++x)
      tree.file("dem7/" + std::to_string(x) + "_" + std::to_string(y) + ".dem",
                draw_test::dem_tile(datum_id(7, x, y), 8, dome));
  tree.file("dataset.ini", "[metadataList]\ndem7\n" + draw_test::block("dem7", "dem", span, "dem7", "dem"));
  world w;
  w.initialize();
  const dataset_manager_ptr datasets = w.load_dataset(tree.path("dataset.ini"), nullptr);
  ASSERT_TRUE(datasets);

  view_on_frame on;
  ASSERT_TRUE(on.open(datasets.get()));
  ASSERT_TRUE(look_pane(*on.view, view3d_active_pane, centre, 90 * deg, 0, 30000));
  view3d_display_params dp;
  ASSERT_TRUE(on.view->get_display_params(dp));
  dp.show_flags |= 0x2000000;
  on.view->set_display_params(dp);
  const picture p = on.render();
  EXPECT_TRUE(draw_test::matches_reference(p, "wide_map_fine_levels", 8, 0.01));
  int l, t, r, b;
  ASSERT_TRUE(on.view->get_viewport(l, t, r, b, view3d_wide_map_pane));
  // The wide map looks straight down on the dome's top, and its flank
  // halfway out stands at three quarters of the peak.
  latlonalt hit;
  view3d_pane_id pane = -1;
  ASSERT_TRUE(on.view->hit_test({(l + r) / 2, (t + b) / 2}, hit, pane));
  EXPECT_EQ(pane, view3d_wide_map_pane);
  EXPECT_NEAR(hit.alt, peak, 300);
  const latlon flank(centre.lat, centre.lon + 0.5 * radius / (6378137.0 * std::cos(centre.lat)));
  view3d_point at;
  ASSERT_TRUE(on.view->project(latlonalt(flank, 0.75 * peak), at, view3d_wide_map_pane));
  ASSERT_TRUE(on.view->hit_test(at, hit, pane));
  EXPECT_EQ(pane, view3d_wide_map_pane);
  EXPECT_NEAR(hit.alt, 0.75 * peak, 400);
}

// From an eye far out in space the wide map still shows the globe across
// most of its height, not as a dot: places 60 degrees north and south of
// the target lie near its top and bottom edges.
TEST(GlViewWideMap, GlobeFillsTheMapFromAHighEye) {
  cone_world data;
  data.write(true);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  const latlon target(20 * deg, 140 * deg);
  ASSERT_TRUE(look_pane(*on.view, view3d_active_pane, target, 90 * deg, 0, 20000000));
  view3d_display_params dp;
  ASSERT_TRUE(on.view->get_display_params(dp));
  dp.show_flags |= 0x2000000;
  on.view->set_display_params(dp);
  on.render();
  int l, t, r, b;
  ASSERT_TRUE(on.view->get_viewport(l, t, r, b, view3d_wide_map_pane));
  view3d_point north, south;
  ASSERT_TRUE(on.view->project(latlonalt(latlon(target.lat + 60 * deg, target.lon), 0), north, view3d_wide_map_pane));
  ASSERT_TRUE(on.view->project(latlonalt(latlon(target.lat - 60 * deg, target.lon), 0), south, view3d_wide_map_pane));
  EXPECT_GT(south.y - north.y, 0.7 * (b - t)) << north.y << " " << south.y << " in " << t << ".." << b;
  EXPECT_GE(north.y, t);
  EXPECT_LE(south.y, b);
}


// The wide map lies in a frame, dark outside and light inside, in the
// window's corner; its labels are smaller than the main map's and leave
// out those that would cover another; a main-map label the wide map would
// cut is left out rather than drawn half under it.
TEST(GlViewWideMap, FramedWithSmallerLabelsApartAndClearOfTheMainMapsLabels) {
  cone_world data;
  data.write(true);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  const latlon c = data.shape.centre;
  ASSERT_TRUE(look_pane(*on.view, view3d_active_pane, c, 90 * deg, 0, 40000));
  view3d_display_params dp;
  ASSERT_TRUE(on.view->get_display_params(dp));
  dp.show_flags |= 0x2000000;
  on.view->set_display_params(dp);
  on.render();
  int l, t, r, b;
  ASSERT_TRUE(on.view->get_viewport(l, t, r, b, view3d_wide_map_pane));
  EXPECT_EQ(r - l, 160);
  EXPECT_EQ(b - t, 120);

  int key = 0;
  auto text_style = [&](gls_color colour) {
    __gls_compound_text_style text{};
    text.text_color = colour;
    text.shadow_color = {0, 0, 0, 255};
    text.size_code = 8;
    text.key = &key;
    text.visible = 1;
    return text;
  };
  // Five names 5 km apart north to south: apart in the main map, a few
  // pixels apart in the wide map.
  intrusive_ptr<gls_compound> names(new gls_compound);
  names->create(gls_render_order_0);
  for (int i = -2; i <= 2; ++i)
    names->add_text(latlonalt(latlon(c.lat + i * 0.045 * deg, c.lon), 0), point2i{0, 0}, u"HHHH",
                    text_style({255, 255, 0, 255}));
  names->finish(on.view.get());
  // A name of the main map only, just left of the wide map's top-left corner.
  latlonalt edge;
  view3d_pane_id pane = -1;
  ASSERT_TRUE(on.view->hit_test({l - 20, t + 20}, edge, pane));
  ASSERT_EQ(pane, 0);
  intrusive_ptr<gls_compound> cut(new gls_compound);
  cut->create(gls_render_order_0);
  cut->set_pane_mask(1);
  cut->add_text(edge, point2i{0, 0}, u"HHHH", text_style({0, 255, 255, 255}));
  cut->finish(on.view.get());

  const picture p = on.render();
  auto grey = [&](int x, int y) { return (p.red(x, y) + p.green(x, y) + p.blue(x, y)) / 3; };
  for (const auto& [x, y] : {std::pair{(l + r) / 2, t}, std::pair{(l + r) / 2, b - 1}, std::pair{l, (t + b) / 2},
                             std::pair{r - 1, (t + b) / 2}}) {
    // One and two pixels outward from the edge pixel.
    const int dx = x == l ? -1 : x == r - 1 ? 1 : 0, dy = y == t ? -1 : y == b - 1 ? 1 : 0;
    EXPECT_GE(grey(x + dx, y + dy), 0xE0) << x << "," << y;
    EXPECT_LE(grey(x + 2 * dx, y + 2 * dy), 0x40) << x << "," << y;
  }
  struct extent {
    int pixels = 0, top = 1 << 20, bottom = -1;
  };
  auto yellow = [&](int x0, int y0, int x1, int y1) {
    extent e;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (p.red(x, y) > 200 && p.green(x, y) > 200 && p.blue(x, y) < 80) {
          ++e.pixels;
          e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
        }
    return e;
  };
  view3d_point middle{};
  ASSERT_TRUE(on.view->project(latlonalt(c, data.shape(c)), middle, view3d_active_pane));
  // The middle name of the main map, alone in its band.
  const extent one = yellow(middle.x - 2, middle.y - 15, middle.x + 120, middle.y + 15);
  ASSERT_GT(one.pixels, 20);
  const extent wide = yellow(l, t, r, b);
  ASSERT_GT(wide.pixels, 0);
  EXPECT_LE(wide.bottom - wide.top + 1, (one.bottom - one.top + 1) * 0.8 + 1);
  // Overlapping names would spread over more rows and pixels than one.
  EXPECT_LE(wide.pixels, one.pixels);
  int cyan = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) cyan += p.green(x, y) > 200 && p.blue(x, y) > 200 && p.red(x, y) < 60;
  EXPECT_EQ(cyan, 0);
}
}  // namespace

}  // namespace gl_view_panes_test

namespace gl_view_panes_test {

namespace {

// The ground point a ray from the camera record's eye through a window
// point at depth 0.5 of the window-to-world matrix meets, on the globe of
// 6,370 km (the frame the records and the matrix share); false on a miss.
bool globe_ground(glview& v, double x, double y, latlon& out) {
  view3d_camera camera;
  double m[16];
  if (!v.get_camera(camera, view3d_active_pane) || !v.get_window_to_world(m, view3d_active_pane)) return false;
  const double r = camera.eye.alt, cl = std::cos(camera.eye.lat);
  const double eye[3] = {r * cl * std::cos(camera.eye.lon), r * cl * std::sin(camera.eye.lon), r * std::sin(camera.eye.lat)};
  const double in[4] = {x, y, 0.5, 1};
  double p[4];
  for (int i = 0; i < 4; ++i) p[i] = m[4 * i] * in[0] + m[4 * i + 1] * in[1] + m[4 * i + 2] * in[2] + m[4 * i + 3] * in[3];
  double d[3], a = 0, b = 0, c = -6370000.0 * 6370000.0;
  for (int i = 0; i < 3; ++i) {
    d[i] = p[i] / p[3] - eye[i];
    a += d[i] * d[i];
    b += 2 * eye[i] * d[i];
    c += eye[i] * eye[i];
  }
  const double disc = b * b - 4 * a * c;
  if (!(disc >= 0) || !(a > 0)) return false;
  const double t = (-b - std::sqrt(disc)) / (2 * a);
  if (!(t >= 0)) return false;
  const double g[3] = {eye[0] + t * d[0], eye[1] + t * d[1], eye[2] + t * d[2]};
  out = latlon(std::atan2(g[2], std::hypot(g[0], g[1])), std::atan2(g[1], g[0]));
  return true;
}

}  // namespace

// The camera record and the window-to-world matrix speak of one frame: a
// ray from the recorded eye through the matrix's point of the view's
// middle meets the ground at the camera's target, straight down and
// tilted, and one through a corner where the hit test finds the ground.
TEST(GlViewWindowToWorld, RaysFromTheRecordedEyeMeetTheGroundShown) {
  cone_world data;
  data.write(false);
  data.load();
  view_on_frame on;
  ASSERT_TRUE(on.open(data.datasets.get()));
  for (const double tilt : {90.0, 50.0}) {
    ASSERT_TRUE(look_pane(*on.view, view3d_active_pane, latlon(49.6 * deg, 6.1 * deg), tilt * deg, 0.3, 20000));
    on.render();
    latlon centre, corner;
    ASSERT_TRUE(globe_ground(*on.view, width / 2.0, height / 2.0, centre)) << "tilt " << tilt;
    const double metres = 6370000.0;
    EXPECT_NEAR(centre.lat * metres, 49.6 * deg * metres, 30) << "tilt " << tilt;
    EXPECT_NEAR(centre.lon * metres * std::cos(centre.lat), 6.1 * deg * metres * std::cos(centre.lat), 30)
        << "tilt " << tilt;
    latlonalt hit;
    view3d_pane_id pane = -1;
    ASSERT_TRUE(on.view->hit_test({0, height - 1}, hit, pane)) << "tilt " << tilt;
    ASSERT_TRUE(globe_ground(*on.view, 0.5, height - 0.5, corner)) << "tilt " << tilt;
    EXPECT_NEAR(corner.lat * metres, hit.lat * metres, 60) << "tilt " << tilt;
    EXPECT_NEAR(corner.lon * metres * std::cos(hit.lat), hit.lon * metres * std::cos(hit.lat), 60) << "tilt " << tilt;
  }
}

}  // namespace gl_view_panes_test
