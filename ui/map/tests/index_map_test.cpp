// The overview map without a window: the re-projection of a synthetic world
// image (pixels that carry their own longitude and latitude) in each of the
// fifteen projections against PROJ, the block form against the pixel by
// pixel one, the canvas and pan rules, the strips a pan re-projects, bad
// images and lines, and three reviewed pictures with a line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "kernel/geo/tests/oracle.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/map_tool_services.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/map/index_map_ctrl.h"
#include "ui/map/index_map_projection.h"
#include "ui/map/index_map_render.h"

namespace index_map_test {

namespace {

using namespace Kelo;
using std::numbers::pi;
double rad(double d) { return d * pi / 180; }
std::string name_of(int type) {
  std::string out;
  for (const char16_t* c = projection_command_name(type); *c; ++c) out += char(*c);
  return out;
}

// 256 x 128: red = column, green = twice the row from the bottom.
image_buffer synthetic_world() {
  image_buffer image;
  image.create24({256, 128});
  const bgr_raster r = raster_of(image);
  for (int j = 0; j < r.height; ++j)
    for (int i = 0; i < r.width; ++i) {
      std::uint8_t* p = r.row(j) + i * 3;
      p[0] = 0, p[1] = std::uint8_t(2 * j), p[2] = std::uint8_t(i);
    }
  return image;
}

struct surface {
  std::vector<std::uint8_t> bytes;
  bgr_raster raster;
  surface(int w, int h) : bytes(std::size_t(w) * h * 3) {
    raster.bits = bytes.data(), raster.width = w, raster.height = h, raster.stride = w * 3;
  }
  const std::uint8_t* at(int x, int y) const { return raster.row(y) + x * 3; }
};

// The whole projection on a 512-wide canvas shown whole.
struct whole_map {
  std::unique_ptr<proj_map> map;
  index_map_layout layout;
  whole_map(int type, const latlon& center) {
    const int height = int(create_index_projection(type, 512, 512, center)->calc_height(512));
    map = create_index_projection(type, 512, height, center);
    layout = {256, height / 2, 512, height, 512, height};
  }
};

// PROJ's form of each projection around (45 N, 0), on the unit sphere.
const char* proj_args(int type) {
  static const char* const args[projection_type_count] = {
      "+proj=eqc",   "+proj=merc",   "+proj=mill",
      "+proj=aeqd +lat_0=45",       "+proj=aitoff",  "+proj=aitoff",  // Wagner IX: a scaled Aitoff
      "+proj=laea +lat_0=45",       "+proj=lcc +lat_1=45 +lat_2=29 +lat_0=45",
      "+proj=hammer", "+proj=moll",  "+proj=sinu",   "+proj=eck4",  "+proj=eck6",
      "+proj=bonne +lat_1=45",      "+proj=igh"};
  return args[type];
}

// PROJ's plane points (unit sphere) of the positions, degrees in.
std::vector<point_2<double>> proj_points(int type, const std::vector<std::pair<double, double>>& latlons) {
  std::vector<std::string> in;
  for (auto [lat, lon] : latlons) {
    if (type == projWagnerix) lat *= 7.0 / 9, lon *= 5.0 / 9;
    in.push_back(geo_test::fmt("%.12f %.12f", lon, lat));
  }
  std::vector<point_2<double>> out;
  for (const std::string& line : geo_test::run_tool(std::string("proj -f %.12f +R=1 ") + proj_args(type), in)) {
    const auto v = geo_test::numbers(line);
    point_2<double> p{v.size() == 2 ? v[0] : NAN, v.size() == 2 ? v[1] : NAN};
    if (type == projWagnerix) p.x *= 1.8, p.y *= 9.0 / 7;
    out.push_back(p);
  }
  return out;
}

TEST(IndexMapRender, EveryProjectionAgainstProj) {
  if (!geo_test::have_tool("proj")) GTEST_SKIP() << "proj missing";
  const image_buffer world_image = synthetic_world();
  const bgr_raster world = raster_of(world_image);
  const latlon center{rad(45), 0};
  std::vector<std::pair<double, double>> probes;
  for (double lat : {-60, -30, 0, 20, 50, 70})
    for (double lon : {-150, -100, -50, 0, 30, 80, 130}) probes.push_back({lat, lon});
  // The scale of each map (and the offset of the conic ones) from one point.
  const std::pair<double, double> reference{10, 60};
  for (int type = 0; type < projection_type_count; ++type) {
    SCOPED_TRACE(name_of(type));
    const whole_map m(type, center);
    surface s(m.layout.client_width, m.layout.client_height);
    reproject(world, s.raster, *m.map, m.layout, 0, 0, s.raster.width, s.raster.height);
    auto all = probes;
    all.push_back(reference);
    const auto xy = proj_points(type, all);
    ASSERT_EQ(xy.size(), all.size());
    point_2<double> k;
    ASSERT_TRUE(m.map->bl2xy(latlon{rad(reference.first), rad(reference.second)}, k));
    const double scale = k.x / xy.back().x, shift = k.y - scale * xy.back().y;
    int checked = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
      const auto [lat, lon] = probes[i];
      point_2<double> own;
      if (!m.map->bl2xy(latlon{rad(lat), rad(lon)}, own) || !std::isfinite(xy[i].x)) continue;
      // The surface pixel of PROJ's point, rows from the bottom.
      const double x = scale * xy[i].x + 256, y = scale * xy[i].y + shift + m.layout.canvas_height / 2;
      const int px = int(std::lround(x)), py = int(std::lround(y));
      if (px < 1 || py < 1 || px >= s.raster.width - 1 || py >= s.raster.height - 1) continue;
      // The image point the probe lies at, and the best of the pixels
      // within one of PROJ's.
      const double a = 128 + lon / 180 * 128, b = 64 + lat / 90 * 64;
      double best = 1e9;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const std::uint8_t* p = s.at(px + dx, py + dy);
          best = std::min(best, std::hypot(p[2] - a, p[1] / 2.0 - b));
        }
      EXPECT_LT(best, 1.0) << "probe " << lat << ", " << lon;
      ++checked;
    }
    EXPECT_GE(checked, 20);
    // Off the earth: black.
    if (type == projMollweide || type == projAzEq || type == projHammer) {
      const std::uint8_t* corner = s.at(0, 0);
      EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    }
  }
}

TEST(IndexMapRender, BlocksMatchPixelByPixel) {
  image_buffer world_image;
  ASSERT_TRUE(world_image.load(keloview_module(), 100u, "JPG", 0));
  const bgr_raster world = raster_of(world_image);
  for (const latlon center : {latlon{rad(45), 0}, latlon{rad(-30), rad(150)}}) {
    for (int type = 0; type < projection_type_count; ++type) {
      SCOPED_TRACE(name_of(type));
      const whole_map m(type, center);
      surface fast(m.layout.client_width, m.layout.client_height), exact(m.layout.client_width, m.layout.client_height);
      reproject(world, fast.raster, *m.map, m.layout, 0, 0, fast.raster.width, fast.raster.height);
      reproject_exact(world, exact.raster, *m.map, m.layout, 0, 0, exact.raster.width, exact.raster.height);
      size_t differ = 0;
      for (size_t i = 0; i < fast.bytes.size(); i += 3)
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(fast.bytes[i + c]) - int(exact.bytes[i + c])) > 24) {
            ++differ;
            break;
          }
      // Only pixels on a coastline may differ, by a fraction of a pixel.
      EXPECT_LT(double(differ) / (fast.bytes.size() / 3), 0.003);
    }
  }
}

TEST(IndexMapRender, BilinearEdges) {
  image_buffer image;
  image.create24({2, 2});
  const bgr_raster r = raster_of(image);
  const std::uint8_t values[2][2] = {{0, 100}, {200, 250}};  // [row from the bottom][column]
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) std::fill_n(r.row(j) + i * 3, 3, values[j][i]);
  struct row {
    double a, b;
    int value;
  };
  const row rows[] = {
      {0, 0, 0},       {0.5, 0, 50},  {0, 0.5, 100},  {0.5, 0.5, 137},  {1.0, 1.0, 250},
      {1.5, 1.5, 250},  // one step outside: the edge
      {-1, 0, 0},       {-0.5, 1, 200}, {2.5, 0, 50},  // beyond: black neighbours
  };
  for (const row& t : rows) {
    std::uint8_t out[3];
    bilinear_sample(r, t.a, t.b, out);
    EXPECT_EQ(out[2], t.value) << t.a << ", " << t.b;
  }
}

// ---- the control without a window

// Cursors are not shown without a display.
struct quiet_services : map_tool_services {
  void set_cursor(kwin::HCURSOR) override {}
};
struct quiet_scope {
  quiet_services services;
  map_tool_services* previous = set_tool_services(&services);
  ~quiet_scope() { set_tool_services(previous); }
};

struct loader_scope {
  CKeloIndexMapCtrl::image_loader previous;
  explicit loader_scope(CKeloIndexMapCtrl::image_loader l) : previous(CKeloIndexMapCtrl::set_world_image_loader(l)) {}
  ~loader_scope() { CKeloIndexMapCtrl::set_world_image_loader(previous); }
};

std::uint32_t paint(CKeloIndexMapCtrl& ctrl, kwin::image_canvas& c) {
  ctrl.paint(c, {c.width(), c.height()});
  return c.pixel(c.width() / 2, c.height() / 2);
}

TEST(IndexMapCtrl, CanvasFollowsWheelAndProjection) {
  quiet_scope quiet;
  CKeloIndexMapCtrl ctrl;
  kwin::image_canvas c(320, 200);
  paint(ctrl, c);
  // The plate carree is half as tall as wide, the canvas at least the window.
  EXPECT_EQ(ctrl.world_size().cx, 320);
  EXPECT_EQ(ctrl.world_size().cy, 200);
  for (int i = 0; i < 40; ++i) {
    ctrl.on_mouse_wheel(-120);
    paint(ctrl, c);
  }
  EXPECT_EQ(ctrl.world_size().cx, 8192);
  EXPECT_EQ(ctrl.world_size().cy, 4096);
  for (int i = 0; i < 60; ++i) {
    ctrl.on_mouse_wheel(120);
    paint(ctrl, c);
  }
  EXPECT_EQ(ctrl.world_size().cx, 320);
  EXPECT_TRUE(ctrl.set_projection_type(projMercator));
  paint(ctrl, c);
  const int height = int(create_index_projection(projMercator, 320, 200, {0, 0})->calc_height(320));
  EXPECT_GT(height, 200);
  EXPECT_EQ(ctrl.world_size().cy, height);
  // Panned beyond the edge: clamped at the next paint.
  ctrl.on_lbutton_down({100, 100});
  ctrl.on_mouse_move({100, 400});
  paint(ctrl, c);
  EXPECT_EQ(ctrl.offset().y, height - 100);
  ctrl.on_lbutton_up({100, 400});
  EXPECT_FALSE(ctrl.flags() & CKeloIndexMapCtrl::flag_panning);
}

TEST(IndexMapCtrl, PanReprojectsOnlyTheStrips) {
  quiet_scope quiet;
  CKeloIndexMapCtrl ctrl;
  ctrl.set_projection_type(projMollweide);
  kwin::image_canvas c(300, 200);
  for (int i = 0; i < 8; ++i) ctrl.on_mouse_wheel(-120);
  paint(ctrl, c);
  for (int i = 0; i < 8; ++i) {
    ctrl.on_mouse_wheel(-120);
    paint(ctrl, c);
  }
  EXPECT_EQ(ctrl.reprojected_pixels(), 300u * 200u);
  const kwin::POINT before = ctrl.offset();
  ctrl.on_lbutton_down({150, 100});
  ctrl.on_mouse_move({153, 98});
  ctrl.on_lbutton_up({153, 98});
  paint(ctrl, c);
  const int dx = ctrl.offset().x - before.x, dy = ctrl.offset().y - before.y;
  EXPECT_EQ(dx, -3);
  EXPECT_EQ(dy, -2);
  EXPECT_EQ(ctrl.reprojected_pixels(), std::uint64_t(300 * 2 + 3 * (200 - 2)));
  // The scrolled picture is the picture drawn afresh (but for the blocks'
  // fractions of a pixel on coastlines).
  kwin::image_canvas fresh(300, 200);
  ctrl.show_latlon_line(false);
  ctrl.show_latlon_line(true);
  paint(ctrl, fresh);
  EXPECT_EQ(ctrl.reprojected_pixels(), 300u * 200u);
  int differ = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const std::uint32_t a = c.pixel(x, y), b = fresh.pixel(x, y);
      for (int k = 0; k < 24; k += 8)
        if (std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)) > 24) {
          ++differ;
          break;
        }
    }
  EXPECT_LE(differ, 300 * 200 / 500);

}

TEST(IndexMapCtrl, BadImageAndBadInput) {
  int loads = 0;
  loader_scope scope([&](image_buffer& image) {
    ++loads;
    const char junk[] = "not a picture";
    return image.load(junk, sizeof junk, 0);
  });
  CKeloIndexMapCtrl ctrl;
  kwin::image_canvas c(120, 80);
  EXPECT_EQ(paint(ctrl, c), 0xFFFFFFu);  // blank: nothing painted
  ctrl.set_projection_type(projHammer);
  EXPECT_EQ(paint(ctrl, c), 0xFFFFFFu);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(ctrl.image_state(), CKeloIndexMapCtrl::image_failed);
  EXPECT_FALSE(ctrl.set_projection_type(15));
  EXPECT_FALSE(ctrl.set_projection_type(-1));
  EXPECT_EQ(ctrl.get_projection_type(), projHammer);
  latlon where;
  EXPECT_FALSE(ctrl.get_location_from_point({60, 40}, where));
  EXPECT_FALSE(ctrl.set_location({2.0, 0}));
}

TEST(IndexMapCtrl, LinesThatCannotBeDrawn) {
  CKeloIndexMapCtrl ctrl;
  kwin::image_canvas c(200, 100);
  paint(ctrl, c);
  ctrl.set_line({{0.1, 0.2}, {NAN, 0.3}, {0.2, 0.1}});
  paint(ctrl, c);
  EXPECT_TRUE(ctrl.line().empty());  // dropped with its cache
  // Pole to pole and around a pole: drawn, nothing breaks.
  ctrl.set_line({{pi / 2, 0}, {-pi / 2, 0}, {pi / 2, 1}});
  ctrl.set_line_close(true);
  for (int type = 0; type < projection_type_count; ++type) {
    ctrl.set_projection_type(type);
    paint(ctrl, c);
    EXPECT_EQ(ctrl.line().size(), 3u);
  }
}

TEST(IndexMapCtrl, ModesAndClicks) {
  quiet_scope quiet;
  CKeloIndexMapCtrl ctrl;
  kwin::image_canvas c(200, 100);
  paint(ctrl, c);
  latlon where;
  ASSERT_TRUE(ctrl.get_location_from_point({100, 50}, where));
  EXPECT_NEAR(where.lat, 0, 0.04);
  EXPECT_NEAR(where.lon, 0, 0.04);
  // A reference click re-centres the projection there.
  EXPECT_TRUE(ctrl.set_reference_mode(true));
  EXPECT_FALSE(ctrl.set_reference_mode(true));
  ctrl.on_lbutton_down({150, 30});
  EXPECT_FALSE(ctrl.flags() & CKeloIndexMapCtrl::flag_panning);  // no pan in a mode
  ctrl.on_lbutton_up({150, 30});
  EXPECT_FALSE(ctrl.is_reference_mode());
  EXPECT_NEAR(ctrl.center().lon, rad(90), 0.04);
  EXPECT_TRUE(ctrl.flags() & CKeloIndexMapCtrl::flag_reproject);
  // The location mode ends with its click; the two modes exclude each other.
  EXPECT_TRUE(ctrl.set_location_mode(true));
  EXPECT_TRUE(ctrl.set_reference_mode(true));
  EXPECT_FALSE(ctrl.is_location_mode());
  EXPECT_TRUE(ctrl.set_location_mode(true));
  EXPECT_FALSE(ctrl.is_reference_mode());
  ctrl.on_lbutton_up({10, 10});
  EXPECT_FALSE(ctrl.is_location_mode());
  // Goode has no centre to move.
  ctrl.set_projection_type(projGoode);
  EXPECT_FALSE(ctrl.is_reference_enabled());
  EXPECT_FALSE(ctrl.set_reference_mode(true));
  // The location is wrapped and kept.
  EXPECT_TRUE(ctrl.set_location({0.5, 3 * pi / 2}));
  EXPECT_NEAR(ctrl.location().lon, -pi / 2, 1e-12);
}

TEST(IndexMapCtrl, ReviewedPictures) {
  struct row {
    const char* name;
    int type;
  };
  const row rows[] = {{"index_map_latlon", projLatLon}, {"index_map_mollweide", projMollweide},
                      {"index_map_goode", projGoode}};
  // Tokyo, Honolulu and Sydney: the closed line crosses the 180-degree
  // meridian twice.
  const latlon_line_t line{{rad(35.7), rad(139.7)}, {rad(21.3), rad(-157.8)}, {rad(-33.9), rad(151.2)}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    CKeloIndexMapCtrl ctrl;
    ctrl.set_projection_type(r.type);
    ctrl.set_line(line);
    ctrl.set_line_close(true);
    ctrl.set_line_style({0, 2, {255, 0, 0, 255}});
    ctrl.set_location({rad(35.7), rad(139.7)});
    ctrl.enable_location(true);
    kwin::image_canvas c(320, 200);
    paint(ctrl, c);
    EXPECT_TRUE(kv_test::matches_golden(c, KELO_TEST_DATA_DIR, r.name));
  }
}

}  // namespace

}  // namespace index_map_test
