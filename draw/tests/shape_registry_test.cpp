#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/fake/recording_view3d.h"
#include "draw/gl_shape_registry.h"
#include "draw/gls_compound.h"
#include "kernel/imaging/image_buffer.h"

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

TEST(ShapeRegistry, CompoundHandsItsVisibleLinesFillsIconsAndTexts) {
  int a = 0, b = 0, c_key = 0;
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
  line.line_kind = 5;                                 // the null pen: nothing drawn
  c.add_polyline(latlonalt_line_t{{0, 0, 0}, {0.01, 0, 0}}, line);
  __gls_compound_fill_style fill{};
  fill.line_color = {0, 0, 255, 255};
  fill.line_width = 2;
  fill.fill_color = {0, 255, 0, 128};
  fill.altitude_mode = gls_altitude_relative;
  fill.key = &b;
  fill.visible = 1;
  fill.fill = 1;
  fill.outline = 1;
  const latlonalt_line_t hole{{0.001, 0.001, 5}, {0.001, 0.002, 5}, {0.002, 0.001, 5}};
  c.add_polygon(latlonalt_line_t{{0, 0, 5}, {0, 0.01, 5}, {0.01, 0, 5}}, {hole}, fill);
  fill.fill_kind = 1;  // a hollow brush: outline only
  c.add_polygon(latlonalt_line_t{{0, 0, 5}, {0, 0.01, 5}, {0.01, 0, 5}}, {}, fill);

  image_buffer picture;
  ASSERT_TRUE(picture.create32({2, 2}));
  __gls_compound_icon_style icon{};
  icon.icon_color = {255, 255, 255, 255};
  icon.scale_x = icon.scale_y = 0.5f;
  icon.key = &c_key;
  icon.visible = 1;
  c.add_icon(latlonalt(0.02, 0.02, 0), point2i{-1, -2}, picture, icon);
  __gls_compound_text_style text{};
  text.text_color = {255, 255, 0, 255};
  text.shadow_color = {0, 0, 0, 255};
  text.size_code = 2;
  text.key = &c_key;
  text.visible = 1;
  c.add_text(latlonalt(0.02, 0.02, 0), point2i{18, 0}, u"label", text);

  std::vector<draw::overlay_item> items;
  c.geometry(items);
  using kind = draw::overlay_item::kind_type;
  std::vector<kind> kinds;
  for (const auto& i : items) kinds.push_back(i.kind);
  ASSERT_EQ(kinds, (std::vector<kind>{kind::line, kind::fill, kind::line, kind::line, kind::line, kind::icon,
                                      kind::text}));
  EXPECT_FALSE(items[0].draped);
  EXPECT_FALSE(items[0].closed);
  EXPECT_EQ(items[0].width, 3.0f);
  EXPECT_EQ(items[0].colour, (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(items[0].positions[1], latlonalt(0.01, 0.01, 200));
  // The fill keeps its hole; its outline and the hole's come in the line colour.
  EXPECT_TRUE(items[1].draped && items[1].relative);
  EXPECT_EQ(items[1].holes, (std::vector<std::vector<latlonalt>>{hole}));
  EXPECT_EQ(items[1].colour[1], 1.0f);
  EXPECT_NEAR(items[1].colour[3], 128 / 255.0, 1e-6);
  for (size_t i : {2u, 3u, 4u}) {
    EXPECT_TRUE(items[i].closed);
    EXPECT_EQ(items[i].colour, (std::array<float, 4>{0, 0, 1, 1}));
  }
  ASSERT_TRUE(items[5].image);
  EXPECT_EQ(items[5].image->width, 2);
  EXPECT_EQ(items[5].scale_x, 0.5f);
  EXPECT_EQ(items[5].offset_y, -2);
  EXPECT_EQ(items[6].label, u"label");
  EXPECT_EQ(items[6].offset_x, 18);
  EXPECT_EQ(items[6].shadow, (std::array<float, 4>{0, 0, 0, 1}));

  // Icons of one image share one picture.
  gls_compound many;
  many.add_icon(latlonalt(0.02, 0.02, 0), point2i{0, 0}, picture, icon);
  many.add_icon(latlonalt(0.03, 0.02, 0), point2i{0, 0}, image_buffer(picture), icon);
  ASSERT_EQ(many.icons().size(), 2u);
  EXPECT_EQ(many.icons()[0].picture, many.icons()[1].picture);
  ASSERT_NE(many.icons()[0].picture, nullptr);

  // Hiding an identity hides its items, whatever their kind.
  c.set_item_visible(&a, false);
  c.set_item_visible(&c_key, false);
  items.clear();
  c.geometry(items);
  EXPECT_EQ(items.size(), 4u);
}

}  // namespace
