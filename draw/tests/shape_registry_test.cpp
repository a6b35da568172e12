#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/fake/recording_view3d.h"
#include "draw/gl_shape_registry.h"
#include "draw/gls_compound.h"

namespace {

using namespace Kelo;

// A view that notes what its drawables tell it.
class noting_view : public draw::recording_view3d, public draw::shape_registry {
 public:
  std::vector<std::string> heard;
  std::vector<glshape*> shapes;
  void shape_attached(glshape* s) override {
    heard.push_back("attached");
    shapes.push_back(s);
  }
  void shape_changed(glshape*) override { heard.push_back("changed"); }
  void shape_detached(glshape* s) override {
    heard.push_back("detached");
    std::erase(shapes, s);
  }
};

using heard_list = std::vector<std::string>;

TEST(ShapeRegistry, DrawableTellsItsViewWhenItArrivesChangesAndLeaves) {
  noting_view view;
  auto* c = new gls_compound;
  intrusive_ptr<glshape> held(c);
  c->create(gls_render_order_0);
  c->finish(&view);
  c->finish(&view);  // finished again: a change, not a second arrival
  c->set_visible(false);
  c->detach();
  c->set_visible(true);  // detached: the view hears nothing
  EXPECT_EQ(view.heard, (heard_list{"attached", "changed", "changed", "detached"}));
  EXPECT_TRUE(view.shapes.empty());

  // Moving to another view leaves the first; destruction leaves the second.
  noting_view other;
  c->finish(&view);
  c->finish(&other);
  EXPECT_TRUE(view.shapes.empty());
  ASSERT_EQ(other.shapes.size(), 1u);
  held = intrusive_ptr<glshape>();
  EXPECT_TRUE(other.shapes.empty());
  EXPECT_EQ(other.heard, (heard_list{"attached", "detached"}));

  // A view without a registry is only remembered.
  draw::recording_view3d plain;
  gls_compound alone;
  alone.finish(&plain);
  EXPECT_TRUE(alone.is_attached());
}

TEST(ShapeRegistry, CompoundHandsItsVisibleLinesAndOutlines) {
  int a = 0, b = 0;
  gls_compound c;
  c.create(gls_render_order_0);
  __gls_compound_line_style line{};
  line.line_width = 3;
  line.line_color = {255, 0, 0, 255};
  line.altitude_mode = gls_altitude_absolute;
  line.key = &a;
  line.visible = 1;
  c.add_polyline(latlonalt_line_t{{0, 0, 100}, {0.01, 0.01, 200}}, line);
  c.add_polyline(latlonalt_line_t{{0, 0, 0}}, line);  // one point: no line
  __gls_compound_fill_style fill{};
  fill.line_color = {0, 0, 255, 255};
  fill.fill_color = {0, 255, 0, 255};
  fill.altitude_mode = gls_altitude_relative;
  fill.key = &b;
  fill.visible = 1;
  fill.fill = 1;  // filled without an outline: the boundary in the fill colour
  c.add_polygon(latlonalt_line_t{{0, 0, 5}, {0, 0.01, 5}, {0.01, 0, 5}},
                {latlonalt_line_t{{0.001, 0.001, 5}, {0.001, 0.002, 5}, {0.002, 0.001, 5}}}, fill);

  std::vector<draw::overlay_item> items;
  c.geometry(items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[0].draped);
  EXPECT_FALSE(items[0].closed);
  EXPECT_EQ(items[0].width, 3.0f);
  EXPECT_EQ(items[0].colour, (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(items[0].positions[1], latlonalt(0.01, 0.01, 200));
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(items[i].draped && items[i].relative && items[i].closed);
    EXPECT_EQ(items[i].colour, (std::array<float, 4>{0, 1, 0, 1}));
  }

  c.set_item_visible(&a, false);
  items.clear();
  c.geometry(items);
  EXPECT_EQ(items.size(), 2u);
}

}  // namespace
