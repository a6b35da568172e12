// Drawing a Shapefile layer on the drawing library's recording stand-in:
// which drawable gets each record with which style record, picking,
// highlighting, style changes and legend visibility reaching the drawables.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/fake/recording_view3d.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace shp_draw_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace shp_test;

namespace {

constexpr double deg = M_PI / 180;

// A set of the given records in a fresh folder, GRS80 degrees.
class drawn_set {
 public:
  drawn_set(int32_t type, const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& records,
            const std::string& atr = "") {
    std::vector<uint8_t> body;
    int n = 0;
    for (const auto& [t, content] : records) put_record(body, ++n, t, content);
    std::vector<uint8_t> shp = main_header(type, 100 + body.size());
    shp.insert(shp.end(), body.begin(), body.end());
    write_bytes(dir.file("s.shp"), shp);
    if (!atr.empty()) write_text(dir.file("s.atr"), atr);
    EXPECT_TRUE(layer.load(dir.path("s.shp"), nullptr));
    layer.set_cs(CoordinateSystem(cs_geog_grs, 0));
  }
  temp_dir dir;
  // The view outlives the layer, whose drawables leave it when they go.
  draw::recording_view3d view;
  intrusive_ptr<view3d> view_ptr{&view};
  Shape layer;
};

std::vector<uint8_t> point(double x, double y) {
  std::vector<uint8_t> c;
  put_double(c, x);
  put_double(c, y);
  return c;
}

// A square ring of side d at (x, y), closed.
std::vector<double> square(double x, double y, double d) { return {x, y, x, y + d, x + d, y + d, x + d, y, x, y}; }

std::vector<double> join(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(ShpDraw, PolygonsTakeTheLargestRingAsOutsideAndTheRestAsHoles) {
  ASSERT_TRUE(load_texts());
  // The smaller ring comes first: it still becomes the hole.
  drawn_set s(5, {{5, multipart({0, 5}, join(square(10, 10, 1), square(0, 0, 5)))},
                  {5, multipart({0}, {0, 0, 0, 1, 1, 0})}});  // fewer than 4 points: nothing drawn
  s.layer.create_shape(s.view_ptr);
  const auto& polygons = s.layer.get_shape()->polygons();
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].outer.size(), 5u);
  EXPECT_NEAR(polygons[0].outer[1].lat, 5 * deg, 1e-12);
  ASSERT_EQ(polygons[0].holes.size(), 1u);
  EXPECT_NEAR(polygons[0].holes[0][0].lon, 10 * deg, 1e-12);
  const __gls_compound_fill_style& st = polygons[0].style;
  EXPECT_EQ(st.fill_color.green, 255);  // the layer's default fill
  EXPECT_EQ(st.line_width, 2);
  EXPECT_EQ(st.altitude_mode, 0);  // fit mode 1
  EXPECT_EQ(st.key, nullptr);
  EXPECT_EQ(st.option1, 1);
  EXPECT_EQ(st.outline, 1);
  EXPECT_EQ(st.fill, 1);
  EXPECT_TRUE(s.layer.get_shape()->is_finished());

  // Picking: inside the outside ring, in the hole, outside.
  gls_hittest_info info;
  info.tolerance = 1e-4;
  info.position = latlon(2 * deg, 2 * deg);
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), 0);
  info.position = latlon(10.5 * deg, 10.5 * deg);
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), -1);
  info.position = latlon(20 * deg, 20 * deg);
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), -1);
  info.position = latlon(2 * deg, 2 * deg);
  s.layer.set_visible(false);
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), -1);
  EXPECT_FALSE(s.layer.get_shape()->is_visible());
  s.layer.set_visible(true);

  // Highlighting.
  EXPECT_FALSE(s.layer.highlight(s.view_ptr, 2, true, {255, 255, 0, 255}, 3));
  EXPECT_TRUE(s.layer.highlight(s.view_ptr, 0, true, {255, 255, 0, 255}, 3));
  EXPECT_TRUE(s.layer.is_highlighted(0));
  ASSERT_EQ(s.layer.highlights().size(), 1u);
  const auto* shape = dynamic_cast<const gls_polygon*>(s.layer.highlights().begin()->second.get());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->points().size(), 5u);
  EXPECT_NE(shape->log().named("set_width").at(0).args.find("5"), std::string::npos);  // 3 + the line width 2
  EXPECT_TRUE(s.layer.highlight(s.view_ptr, 1, true, {255, 255, 0, 255}, 3));  // nothing to highlight
  EXPECT_FALSE(s.layer.is_highlighted(1));
  EXPECT_TRUE(s.layer.highlight(s.view_ptr, 0, false, {}, 0));
  EXPECT_FALSE(s.layer.is_highlighted(0));

  // Looking at the layer moves the view onto its bounds.
  EXPECT_TRUE(s.layer.lookat(s.view_ptr, true));
  EXPECT_NEAR(s.view.last_range.max.lat, 11 * deg, 1e-12);
}

TEST(ShpDraw, PolyLineZGoesFlatWhenEveryZIsZero) {
  ASSERT_TRUE(load_texts());
  const std::vector<double> zeros{0, 0, 0}, heights{0, 5, 0};
  drawn_set s(13, {{13, multipart({0}, {0, 0, 1, 1, 2, 0}, &zeros)},
                   {13, multipart({0}, {0, 0, 1, 1, 2, 0}, &heights)},
                   {3, multipart({0, 2}, {5, 5, 6, 6, 7, 7})}},  // a part of one point is not drawn
             "[DefaultAttributes]\nfitMode=0\n");
  s.layer.create_shape(s.view_ptr);
  ASSERT_EQ(s.layer.get_shape()->polylines().size(), 2u);
  ASSERT_EQ(s.layer.get_polylines()->get_polylines().size(), 1u);
  EXPECT_EQ(s.layer.get_polylines()->get_polylines()[0].line[1].alt, 5);
  const __gls_compound_line_style& st = s.layer.get_shape()->polylines()[0].style;
  EXPECT_EQ(st.altitude_mode, 1);  // fit mode 0
  EXPECT_EQ(st.closed, 0);
  EXPECT_EQ(st.option1, 1);
  EXPECT_EQ(st.line_color.blue, 255);

  // A line is picked near it and not far from it; Z records never are.
  gls_hittest_info info;
  info.tolerance = 1e-3;
  info.position = latlon(5.5 * deg, 5.5 * deg + 1e-4);
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), 2);
  info.position = latlon(0.5 * deg, 0.5 * deg);
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), -1);
  EXPECT_TRUE(s.layer.highlight(s.view_ptr, 2, true, {255, 0, 0, 255}, 1));
  EXPECT_EQ(s.layer.highlights().count(2), 1u);

  // A style change reaches both drawables; the same style again does not.
  s.layer.set_line_style({2, 3, {9, 9, 9, 255}});
  EXPECT_EQ(s.layer.get_shape()->polylines()[0].style.line_width, 3);
  EXPECT_EQ(s.layer.get_polylines()->get_polylines()[0].style.line_width, 3);
  const size_t calls = s.layer.get_shape()->log().named("set_linestyle").size();
  s.layer.set_line_style({2, 3, {9, 9, 9, 255}});
  EXPECT_EQ(s.layer.get_shape()->log().named("set_linestyle").size(), calls);
}

TEST(ShpDraw, PointsAndLegendVisibility) {
  ASSERT_TRUE(load_texts());
  drawn_set s(1, {{1, point(139.5, 35.5)}, {1, point(139.6, 35.6)}});
  // The values come from a table: attach one.
  std::vector<uint8_t> dbf;
  dbf.push_back(3);
  dbf.push_back(126), dbf.push_back(1), dbf.push_back(1);
  put_le32(dbf, 2);
  put_le16(dbf, 32 + 32 + 1);
  put_le16(dbf, 1 + 2);
  dbf.resize(32, 0);
  std::vector<uint8_t> d(32, 0);
  d[0] = 'K', d[11] = 'C', d[16] = 2;
  dbf.insert(dbf.end(), d.begin(), d.end());
  dbf.push_back(0x0D);
  for (const char* v : {" x ", " y "}) dbf.insert(dbf.end(), v, v + 3);
  write_bytes(s.dir.file("s.dbf"), dbf);
  write_text(s.dir.file("s.atr"),
             "[DefaultAttributes]\nparticularAttributeName=K\npointMarkerSize=10\n"
             "[K]\ncount=2\nvalue0=x\npointColor0=1,2,3,255\npointMarkerSize0=20\nvalue1=y\n");
  ASSERT_TRUE(s.layer.load(s.dir.path("s.shp"), nullptr));
  s.layer.set_cs(CoordinateSystem(cs_geog_grs, 0));
  s.layer.init_legend();
  s.layer.create_shape(s.view_ptr);
  const auto& points = s.layer.get_points()->get_points();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].style.marker_size, 20);
  EXPECT_EQ(points[0].style.color.blue, 3);
  EXPECT_EQ(points[0].style.key, style_key_of_index(0));
  EXPECT_EQ(points[1].style.marker_size, 10);
  EXPECT_EQ(points[1].style.option2, 2);
  EXPECT_NEAR(points[0].position.lat, 35.5 * deg, 1e-12);

  ASSERT_EQ(s.layer.legend_items().size(), 2u);
  EXPECT_EQ(s.layer.legend_items()[0]->color(), 0x030201u);
  s.layer.set_visible(s.layer.legend_items()[0].get(), false);
  EXPECT_EQ(s.layer.get_points()->log().named("set_item_visible").back().args,
            draw::arg(style_key_of_index(0)) + " 0");
  EXPECT_FALSE(s.layer.objs()[0]->visible());
  gls_hittest_info info;
  info.tolerance = 1e-4;
  info.position = s.layer.get_points()->get_points()[0].position;
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), -1);  // hidden records are not hit
  info.position = s.layer.get_points()->get_points()[1].position;
  EXPECT_EQ(s.layer.hittest(s.view_ptr, info), 1);

  // The point style of the layer reaches every point.
  s.layer.set_point_color({7, 7, 7, 255});
  const auto style_calls = s.layer.get_points()->log().named("set_style");
  ASSERT_FALSE(style_calls.empty());

  // One point: the look-at range is widened by 15 seconds on each side.
  drawn_set one(1, {{1, point(139.5, 35.5)}});
  one.layer.create_shape(one.view_ptr);
  ASSERT_TRUE(one.layer.lookat(one.view_ptr, false));
  EXPECT_NEAR(one.view.last_range.height(), 2 * 7.27220521664304e-5, 1e-15);
  EXPECT_TRUE(one.layer.highlight(one.view_ptr, 0, true, {1, 1, 1, 255}, 2));
  EXPECT_EQ(one.layer.highlights().size(), 1u);
}

}  // namespace shp_draw_test
