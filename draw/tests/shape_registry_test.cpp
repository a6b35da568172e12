#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draw/fake/recording_view3d.h"
#include "draw/gl_shape_registry.h"
#include "draw/gls_compound.h"
#include "draw/gls_drawables.h"
#include "kernel/imaging/image_buffer.h"

namespace shape_registry_test {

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

// With recording off (as in the program) a drawable changed again and again
// keeps no calls, yet its view still hears of each change.
TEST(ShapeRegistry, WithoutRecordingChangesAreCountedAndNoCallIsKept) {
  struct recording_off {
    recording_off() { draw::call_log::set_recording(false); }
    ~recording_off() { draw::call_log::set_recording(true); }
  } off;
  noting_view view;
  gls_compound c;
  c.create(gls_render_order_0);
  c.finish(&view);
  const uint64_t before = c.generation();
  for (int i = 0; i < 1000; ++i) c.set_visible(i % 2 == 0);
  EXPECT_TRUE(c.log().calls().empty());
  EXPECT_EQ(c.generation(), before + 1000);
  EXPECT_EQ(view.heard.size(), 1001u);
  c.detach();
}

// A style or an item's visibility changed on a drawable in a view is drawn
// at once: the view hears of it (a new fill colour picked for a layer).
TEST(ShapeRegistry, AChangedStyleOrItemTellsTheView) {
  const shape_line_style line{0, 2, {255, 0, 0, 255}};
  const shape_fill_style fill{0, 40, {0, 0, 255, 255}};
  const struct {
    const char* what;
    std::function<glshape*()> make;
    std::function<void(glshape&)> change;
  } cases[] = {
      {"compound line style", [] { return new gls_compound; },
       [&](glshape& s) { static_cast<gls_compound&>(s).set_linestyle(nullptr, line); }},
      {"compound fill style", [] { return new gls_compound; },
       [&](glshape& s) { static_cast<gls_compound&>(s).set_fillstyle(nullptr, fill); }},
      {"compound item hidden", [] { return new gls_compound; },
       [](glshape& s) { static_cast<gls_compound&>(s).set_item_visible(nullptr, false); }},
      {"polylines line style", [] { return new gls_polylines3d; },
       [&](glshape& s) { static_cast<gls_polylines3d&>(s).set_linestyle(nullptr, line); }},
      {"polylines fill style", [] { return new gls_polylines3d; },
       [&](glshape& s) { static_cast<gls_polylines3d&>(s).set_fillstyle(nullptr, fill); }},
      {"polylines item hidden", [] { return new gls_polylines3d; },
       [](glshape& s) { static_cast<gls_polylines3d&>(s).set_item_visible(nullptr, false); }},
      {"points style", [] { return new gls_compound_points; },
       [](glshape& s) { static_cast<gls_compound_points&>(s).set_style(__gls_compound_point_style{}); }},
      {"points item hidden", [] { return new gls_compound_points; },
       [](glshape& s) { static_cast<gls_compound_points&>(s).set_item_visible(nullptr, false); }},
  };
  for (const auto& c : cases) {
    noting_view view;
    intrusive_ptr<glshape> shape(c.make());
    c.change(*shape);  // not in a view yet: nothing to tell
    if (auto* s = dynamic_cast<gls_compound*>(shape.get())) s->finish(&view);
    if (auto* s = dynamic_cast<gls_polylines3d*>(shape.get())) s->finish(&view);
    if (auto* s = dynamic_cast<gls_compound_points*>(shape.get())) s->finish(&view);
    c.change(*shape);
    EXPECT_EQ(view.heard, (heard_list{"attached", "changed"})) << c.what;
    shape->detach();
  }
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

// Coloured segments: runs of joined segments of one colour become one line
// in the set width; a segment whose ends differ turns colour at its middle;
// transparent pieces and breaks in the line start new lines.
TEST(ShapeRegistry, ColouredSegmentsJoinRunsAndSplitAtColourChanges) {
  constexpr std::uint32_t red = 0xFF0000FF, blue = 0xFFFF0000, clear = 0x000000FF;
  auto p = [](double lon, std::uint32_t c) { return latloncolor(latlon(0.1, lon), c); };
  struct row {
    const char* what;
    std::vector<std::pair<latloncolor, latloncolor>> segments;
    std::vector<std::pair<std::uint32_t, std::vector<double>>> lines;  // colour, longitudes
  } rows[] = {
      {"one colour, joined", {{p(0, red), p(1, red)}, {p(1, red), p(2, red)}}, {{red, {0, 1, 2}}}},
      {"ends differ", {{p(0, red), p(2, blue)}}, {{red, {0, 1}}, {blue, {1, 2}}}},
      {"colour changes at a joint",
       {{p(0, red), p(1, red)}, {p(1, blue), p(2, blue)}, {p(2, blue), p(3, blue)}},
       {{red, {0, 1}}, {blue, {1, 2, 3}}}},
      {"a gap", {{p(0, red), p(1, red)}, {p(2, red), p(3, red)}}, {{red, {0, 1}}, {red, {2, 3}}}},
      {"transparent end", {{p(0, red), p(2, clear)}, {p(2, red), p(3, red)}}, {{red, {0, 1}}, {red, {2, 3}}}},
  };
  draw::recording_view3d view;
  for (const row& r : rows) {
    gls_colored_linesegs line;
    line.create();
    line.set_width(3);
    for (const auto& [from, to] : r.segments) line.add_segment(&view, from, to);
    EXPECT_TRUE(line.is_attached()) << r.what;
    std::vector<draw::overlay_item> items;
    line.geometry(items);
    ASSERT_EQ(items.size(), r.lines.size()) << r.what;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& [colour, lons] = r.lines[i];
      EXPECT_EQ(items[i].kind, draw::overlay_item::line) << r.what;
      EXPECT_EQ(items[i].width, 3.0f) << r.what;
      EXPECT_EQ(items[i].colour[0], float(colour & 0xFF) / 255) << r.what;
      EXPECT_EQ(items[i].colour[2], float((colour >> 16) & 0xFF) / 255) << r.what;
      ASSERT_EQ(items[i].positions.size(), lons.size()) << r.what;
      for (std::size_t k = 0; k < lons.size(); ++k) EXPECT_DOUBLE_EQ(items[i].positions[k].lon, lons[k]) << r.what;
    }
    EXPECT_EQ(line.log().named("add_segment").size(), r.segments.size()) << r.what;
  }
  // The whole-line form takes two points a segment; an odd last point is left out.
  gls_colored_linesegs whole;
  latloncolor_line_t points;
  for (const latloncolor& q : {p(0, red), p(1, red), p(1, red), p(2, blue), p(3, red)}) points.push_back(q);
  whole.create(points);
  EXPECT_EQ(whole.segments().size(), 2u);
}

// An icon hands its picture at its offset and its text on its background;
// without a picture or a text it hands nothing of that part.
TEST(ShapeRegistry, IconHandsItsPictureAndItsTextOnItsBackground) {
  noting_view view;
  intrusive_ptr<gls_icon> icon(new gls_icon);
  icon->create(latlonalt(0.1, 0.2, 5), point2i{-12, 0});
  std::vector<draw::overlay_item> items;
  icon->geometry(items);
  EXPECT_TRUE(items.empty());
  image_buffer picture;
  ASSERT_TRUE(picture.create24({24, 32}));
  EXPECT_TRUE(icon->set_image(picture));
  icon->set_text(u"Start");
  icon->set_text_color(1, 1, 1, 1);
  icon->set_background_color(0, 0, 0, 0.5f);
  icon->set_text_offset(point2i{14, 22});
  icon->finish(&view);
  EXPECT_EQ(view.heard, (heard_list{"attached"}));
  icon->set_position(&view, latlonalt(0.3, 0.4, 0));
  EXPECT_EQ(view.heard, (heard_list{"attached", "changed"}));
  icon->geometry(items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, draw::overlay_item::icon);
  ASSERT_TRUE(items[0].image);
  EXPECT_EQ(items[0].image->width, 24);
  EXPECT_EQ(items[0].image->height, 32);
  EXPECT_EQ(items[0].offset_x, -12);
  EXPECT_EQ(items[0].positions[0].lat, 0.3);
  EXPECT_EQ(items[1].kind, draw::overlay_item::text);
  EXPECT_EQ(items[1].label, u"Start");
  EXPECT_EQ(items[1].colour, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_EQ(items[1].background, (std::array<float, 4>{0, 0, 0, 0.5f}));
  EXPECT_EQ(items[1].offset_x, 14);
  EXPECT_EQ(items[1].offset_y, 22);
  // An empty picture and an empty text take both parts away.
  EXPECT_TRUE(icon->set_image(image_buffer()));
  icon->set_text(u"");
  items.clear();
  icon->geometry(items);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(icon->log().named("set_image").back().args, "none");
}

}  // namespace

}  // namespace shape_registry_test
