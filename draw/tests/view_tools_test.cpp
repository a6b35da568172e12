// What the map tools, printing and movie output use of the drawing
// library: the marker, line, text and model drawables with their logs, the
// visibility saver, the shape fonts, the view operations' defaults and the
// recording view's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "draw/fake/recording_glview.h"
#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "draw/gls_parts.h"
#include "draw/gls_text.h"
#include "draw/gls_visibility.h"
#include "draw/shape_fonts.h"

namespace view_tools_test {

namespace {

using Kelo::draw::recording_glview;

// Drops the arguments and keeps the order, for tests that care about the sequence of calls alone.
std::vector<std::string> names(const Kelo::draw::call_log& log) {
  std::vector<std::string> out;
  for (const auto& c : log.calls()) out.push_back(c.name);
  return out;
}

TEST(ViewTools, MarkerDrawablesKeepTheirStateAndLog) {
  recording_glview view;
  auto point = Kelo::gls_point::create(Kelo::gls_render_order_2);
  point->set_marker_type(1, 16);
  point->set_color({1, 0, 0, 1}, {1, 1, 1, 1});
  point->set_floating_ratio(0.25);
  point->set_pane_mask(3);
  // Type, colours, ratio and panes can all be set before there is a point; only set_point places
  // the marker and attaches it to the view.
  EXPECT_FALSE(point->has_point());
  point->set_point(&view, Kelo::latlon{0.1, 0.2});
  EXPECT_TRUE(point->is_attached());
  EXPECT_EQ(point->marker_size(), 16);
  EXPECT_EQ(point->floating_ratio(), 0.25);
  EXPECT_EQ(point->pane_mask(), 3u);
  // Clearing a marker also takes it out of its view, unlike clearing a polyline, which stays
  // attached.
  point->clear();
  EXPECT_FALSE(point->has_point());
  EXPECT_FALSE(point->is_attached());
  // set_color goes into the log as set_marker_color, and the questions asked in between, such as
  // has_point, leave no entry.
  EXPECT_EQ(names(point->log()), (std::vector<std::string>{"create", "set_marker_type", "set_marker_color",
                                                           "set_floating_ratio", "set_pane_mask", "set_point",
                                                           "clear"}));
  // Entry 2 is the colour call: the first colour, a slash, then the second.
  EXPECT_EQ(point->log().calls()[2].args, "1 0 0 1 / 1 1 1 1");

  auto points = Kelo::gls_points::create(Kelo::gls_render_order_1);
  const Kelo::shape_marker_style style{3, 10, {255, 0, 0, 255}, {0, 0, 255, 0}};
  points->set_style(style);
  EXPECT_EQ(points->marker_type(), 3);
  // The style holds colours as bytes and the drawable holds them as fractions, so 255 reads back
  // as 1.
  EXPECT_EQ(points->second_color().blue, 1.0f);
  const Kelo::latlon series[] = {{0, 0}, {0.1, 0.1}, {0.2, 0.2}};
  // The count decides how much of the array is taken: two of its three points.
  points->set_points(&view, series, 2);
  EXPECT_EQ(points->points().size(), 2u);
  // The text before the first space is cut off, which leaves the point count to compare.
  EXPECT_EQ(points->log().calls().back().args.substr(points->log().calls().back().args.find(' ')), " points=2");
  // A null array with a count above zero is refused.
  EXPECT_FALSE(points->set_points(&view, nullptr, 1));
  points->clear();
  EXPECT_TRUE(points->points().empty());
}

TEST(ViewTools, PolylineStylingAndEditing) {
  recording_glview view;
  Kelo::gls_polyline line;
  line.create(false, Kelo::gls_render_order_0);
  line.set_linestyle({1, 3, {9, 8, 7, 255}});
  line.set_close(true);
  line.set_extrude(true);
  line.set_line(&view, Kelo::latlon_line_t{{0, 0}, {0, 0.1}});
  line.add(&view, Kelo::latlon{0.1, 0.1});
  // set_line brings two points and add appends one to them. Closing the line does not store its
  // first point again.
  EXPECT_EQ(line.line().size(), 3u);
  EXPECT_TRUE(line.closed());
  EXPECT_TRUE(line.is_extruded());
  EXPECT_EQ(line.linestyle().code2, 3);
  line.clear();
  EXPECT_TRUE(line.line().empty());
  EXPECT_TRUE(line.is_attached());  // emptied, still in its view
}

TEST(ViewTools, TextAndModelDrawables) {
  recording_glview view;
  auto text = Kelo::gls_text::create(Kelo::gls_render_order_2);
  text->set_font(u"Noto Sans", 12, true);
  text->set_text(&view, Kelo::latlonalt{0.1, 0.2, 30}, u"Gauge \u00e9", {4, -2});
  EXPECT_EQ(text->text(), u"Gauge \u00e9");
  EXPECT_EQ(text->offset().y, -2);
  EXPECT_TRUE(text->font_bold());
  // The log is UTF-8, so the accented letter, one UTF-16 unit in the text, shows up as the two
  // bytes c3 a9.
  EXPECT_NE(text->log().calls().back().args.find("[Gauge \xc3\xa9]"), std::string::npos);

  auto model = Kelo::gls_parts::create(u"pump", {{-1, -2, 0}, {1, 2, 3}}, Kelo::gls_render_order_1);
  Kelo::gls_parts_bounds bounds;
  ASSERT_TRUE(model->get_bounds(bounds));
  EXPECT_EQ(bounds.max.z, 3);
  Kelo::gls_parts_place place{{0.1, 0.2, 5}, 0.5, 0, 2};
  EXPECT_TRUE(model->set_place(&view, place));
  // A scale has to be greater than zero. NaN is tried too because it fails every ordered
  // comparison, so a plain test for "zero or less" would let it through.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    Kelo::gls_parts_place wrong = place;
    wrong.scale = bad;
    EXPECT_FALSE(model->set_place(&view, wrong));
  }
  Kelo::gls_parts_place got;
  ASSERT_TRUE(model->get_place(got));
  // The three refused calls left the earlier place in force, with its scale of 2 and heading of
  // 0.5.
  EXPECT_EQ(got.scale, 2);
  EXPECT_EQ(got.heading, 0.5);
}

TEST(ViewTools, VisibilitySaverRestoresWhatWasThere) {
  Kelo::gls_polyline shown, hidden;
  hidden.set_visible(false);
  {
    Kelo::glsShapeVisibility a(shown), b(hidden);
    // Each saver hides its shape when made and puts back the earlier state when it goes. They are
    // declared after a and b, so they are destroyed first, while the objects they point to still
    // exist. A null pointer is accepted.
    Kelo::glsSaveVisible save_a(&a), save_b(&b), save_none(nullptr);
    EXPECT_FALSE(shown.is_visible());
    EXPECT_FALSE(hidden.is_visible());
  }
  EXPECT_TRUE(shown.is_visible());
  // What comes back is the state found, not plain visibility: a shape hidden beforehand stays
  // hidden.
  EXPECT_FALSE(hidden.is_visible());
}

TEST(ViewTools, ShapeFontsByRole) {
  EXPECT_LT(Kelo::get_shape_font_size(0), Kelo::get_shape_font_size(1));
  EXPECT_LT(Kelo::get_shape_font_size(1), Kelo::get_shape_font_size(3));
  EXPECT_TRUE(Kelo::get_shape_font_bold(3));
  EXPECT_FALSE(Kelo::get_shape_font_bold(1));
  // An unknown role gets the size of role 1.
  EXPECT_EQ(Kelo::get_shape_font_size(99), Kelo::get_shape_font_size(1));
  // Even a negative role yields a usable, non-empty font name.
  EXPECT_FALSE(Kelo::get_shape_font_name(-1).IsEmpty());
}

TEST(ViewTools, DefaultsOverTheViewsOwnOperations) {
  Kelo::intrusive_ptr<recording_glview> view(new recording_glview);
  Kelo::glview& v = *view;
  Kelo::rect2i r{};
  // Naming the class in the call skips the recording view's override and runs the body in glview.
  // That body still gets its raw answers from the recording view, here a window of 1000 by 800.
  ASSERT_TRUE(v.glview::get_view_rect(r, -2));
  EXPECT_EQ(r.right, 1000);
  EXPECT_EQ(r.bottom, 800);
  Kelo::latlonalt p;
  ASSERT_TRUE(v.glview::screen_to_latlonalt({510, 390}, p, -2));
  // Column 510 is 10 pixels right of the middle, and 10 pixels are one degree.
  EXPECT_NEAR(p.lon * 180 / std::numbers::pi, 1, 1e-12);
  // With the underlying hit switched off, both the ground question and the hit test have to report
  // a miss.
  view->hit_answer = false;
  EXPECT_FALSE(v.glview::screen_to_latlonalt({510, 390}, p, -2));
  Kelo::ht_primitive_id id;
  EXPECT_FALSE(v.glview::hit_test({510, 390}, id, -2));
  view->hit_answer = true;
  ASSERT_TRUE(v.glview::hit_test({510, 390}, id, -2));
  EXPECT_EQ(id.kind, Kelo::ht_primitive_id::terrain);
  // -2 asks about the active pane only: the ground under the overview inset
  // (pane 4, over the active pane) or in another split pane is not its.
  struct pane_case {
    Kelo::view3d_pane_id hit, asked;
    bool answers;
  };
  // Each row gives the pane hit, the pane asked about and whether that counts. A pane asked for by
  // its id must be the one hit, so a hit in 4 does not answer for 0, while -1 accepts it.
  const pane_case panes[] = {{4, -2, false}, {1, -2, false}, {0, -2, true}, {4, 4, true}, {4, 0, false}, {4, -1, true}};
  for (const pane_case& c : panes) {
    view->hit_pane = c.hit;
    EXPECT_EQ(v.glview::screen_to_latlonalt({510, 390}, p, c.asked), c.answers) << c.hit << " " << c.asked;
    EXPECT_EQ(v.glview::hit_test({510, 390}, id, c.asked), c.answers) << c.hit << " " << c.asked;
  }
  // The same question with -2 now means pane 1, since the active pane is looked up at the time of
  // the call. Both fields go back to 0 for the checks that follow.
  view->active = 1;
  view->hit_pane = 1;
  EXPECT_TRUE(v.glview::screen_to_latlonalt({510, 390}, p, -2));
  view->active = 0;
  view->hit_pane = 0;
  // 10 metres a pixel in the recording view.
  EXPECT_DOUBLE_EQ(v.glview::pixel_span(5, -2), 50 / 6370000.0);
  // Without a camera: the view's reference span (the recording view's own,
  // half a degree for 5 pixels).
  EXPECT_DOUBLE_EQ(v.glview::pixel_span_at(5, 0, -2), 0.5 * std::numbers::pi / 180);
  // No window: no capture.
  EXPECT_FALSE(v.glview::set_capture());
  EXPECT_FALSE(v.glview::has_capture());
  EXPECT_FALSE(v.glview::release_capture());
  // A scroll step moves the camera east for a cursor right of the view.
  view->inner.pane(-2);
  v.glview::scroll_toward(1, 0, nullptr);
  const auto moves = view->log.named("move_camera");
  ASSERT_EQ(moves.size(), 1u);
  // Eight pixels at 10 pixels a degree are 0.8 degrees. The camera started at longitude 0, so its
  // new longitude is the whole step.
  EXPECT_NEAR(view->inner.pane(-2).camera.location.lon, 0.8 * std::numbers::pi / 180, 1e-15);  // 8 pixels
  v.glview::scroll_toward(0, 0, nullptr);  // no direction: no step
  EXPECT_EQ(view->log.named("move_camera").size(), 1u);
  // Display flags, status panels and text panels.
  view->inner.display.show_flags = Kelo::display_flag_compass | Kelo::display_flag_scale;
  // The two flags are 0x100 and 0x4000.
  EXPECT_EQ(v.glview::display_flags(), 0x4100u);
  Kelo::view3d_status_panel_info info;
  EXPECT_FALSE(v.glview::get_status_panel_info(0, info));
  EXPECT_FALSE(v.glview::get_status_panel_info(6, info));
  // The length argument limits the text: its first 12 characters are "Pick a point" and the rest
  // is dropped.
  v.glview::set_panel_text(0, u"Pick a point and more", 12);
  EXPECT_EQ(v.panel_text(0), CKeloString(u"Pick a point"));
  // Panel 7 is written to only to show that the call returns; panel 0 is the one read back.
  v.glview::set_panel_text(7, u"nowhere", 7);
  v.glview::clear_panel_text(0);
  EXPECT_TRUE(v.panel_text(0).IsEmpty());
}

TEST(ViewTools, RenderToBitmapFillsTheReport) {
  Kelo::render_bitmap_context context;
  // A side of zero and a side of 20000 are both refused, which leaves the context without a
  // picture for the first render below.
  EXPECT_FALSE(context.create(0, 10));
  EXPECT_FALSE(context.create(10, 20000));
  recording_glview view;
  view.inner.panes[0].camera.heading.value = 0.25;
  view.inner.panes[1].camera.heading.value = -1.5;
  // Rendering needs a created view; the last row of the refusals at the end turns this off again.
  view.created = true;
  view.acknowledgements[1] = 0x5;
  Kelo::render_bitmap_info info;
  const Kelo::systime drawn(1000), at(2000);
  EXPECT_FALSE(view.renderToBitmap(Kelo::size2i{4, 3}, context, info, drawn, nullptr, -2));  // no picture yet
  ASSERT_TRUE(context.create(500, 400));
  context.set_resolution(192);
  ASSERT_TRUE(view.renderToBitmap(Kelo::size2i{500, 400}, context, info, drawn, &at, -2));
  // A pixel takes four bytes with red as the third, so the last red byte is at (200000 - 1) * 4 +
  // 2 = 799998. Checking the last pixel shows that the whole picture was filled.
  EXPECT_EQ(context.pixels()[(500 * 400 - 1) * 4 + 2], 0x33);  // the last pixel's red
  // The size and the context's resolution are passed on to render, while the outer call also logs
  // both times and the pane asked for.
  EXPECT_EQ(view.log.named("render").back().args, "500 400 192");
  EXPECT_EQ(view.log.named("renderToBitmap").back().args, "500 400 192 1000 2000 -2");
  // Both panes, the window's rectangle (1000 x 800) scaled to the picture.
  ASSERT_EQ(info.pane_count, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const auto& p = info.panes[i];
    EXPECT_EQ(p.id, Kelo::view3d_pane_id(i));
    EXPECT_EQ((std::vector<int>{p.rect.left, p.rect.top, p.rect.right, p.rect.bottom}),
              (std::vector<int>{0, 0, 500, 400}));
    // 800 window rows of 10 metres at a field of view of 60 degrees.
    EXPECT_NEAR(p.a, std::numbers::pi / 6, 1e-12);
    // Here a is half the field of view and d the distance at which the 8000 metres fill it: 4000 /
    // tan(30 degrees), about 6928.
    EXPECT_NEAR(2 * p.d * std::tan(p.a), 8000.0, 1e-9);
  }
  EXPECT_EQ(info.panes[0].heading, 0.25);
  EXPECT_EQ(info.panes[1].heading, -1.5);
  // The masks are kept for each pane, so the value set for pane 1 must not show up under pane 0.
  EXPECT_EQ(info.acknowledgement_mask[0], 0u);
  EXPECT_EQ(info.acknowledgement_mask[1], 0x5u);
  // The active pane is the view's, not the last of equal rectangles.
  EXPECT_EQ(info.active_pane, 0u);
  view.active = 1;
  ASSERT_TRUE(view.renderToBitmap(Kelo::size2i{500, 400}, context, info, drawn, &at, -2));
  EXPECT_EQ(info.active_pane, 1u);
  view.active = 0;
  // One pane asked for: that pane alone.
  ASSERT_TRUE(view.renderToBitmap(Kelo::size2i{100, 80}, context, info, drawn, nullptr, 1));
  ASSERT_EQ(info.pane_count, 1u);
  EXPECT_EQ(info.panes[0].id, 1);
  // A picture smaller than the context is allowed, and the rectangle follows the size asked for,
  // not the context's 500 by 400.
  EXPECT_EQ(info.panes[0].rect.right, 100);

  struct refused {
    const char* name;
    Kelo::size2i size;
    Kelo::view3d_pane_id pane;
    bool created;
  };
  // Every row breaks a single condition and keeps the others valid. The sizes are one pixel over
  // the context, so they also fix the limit itself: 500 by 400 is still accepted, as above.
  const refused rows[] = {{"empty size", {0, 400}, -2, true},
                          {"wider than the context", {501, 400}, -2, true},
                          {"taller than the context", {500, 401}, -2, true},
                          {"unknown pane", {500, 400}, 7, true},
                          {"view not created", {500, 400}, -2, false}};
  for (const refused& r : rows) {
    SCOPED_TRACE(r.name);
    view.created = r.created;
    // A count left from an earlier call must not survive a refusal, or a caller could read panes
    // that were never filled in; 3 is put here so that the reset to 0 shows.
    info.pane_count = 3;
    EXPECT_FALSE(view.renderToBitmap(r.size, context, info, drawn, nullptr, r.pane));
    EXPECT_EQ(info.pane_count, 0u);
  }
}

TEST(ViewTools, RecordingViewAnswersTheMapTools) {
  recording_glview view;
  EXPECT_TRUE(view.set_capture());
  EXPECT_TRUE(view.has_capture());
  EXPECT_TRUE(view.release_capture());
  // The first release gave the capture up, so a second one has nothing to release.
  EXPECT_FALSE(view.release_capture());
  // The answer fields script the view: from here on a capture is refused.
  view.capture_answer = false;
  EXPECT_FALSE(view.set_capture());
  Kelo::latlonalt p;
  view.terrain_altitude = 42;
  ASSERT_TRUE(view.screen_to_latlonalt({500, 300}, p, -2));
  // Row 300 is 100 pixels above the middle, 10 degrees north. The altitude comes from
  // terrain_altitude.
  EXPECT_NEAR(p.lat * 180 / std::numbers::pi, 10, 1e-12);
  EXPECT_EQ(p.alt, 42);
  // Columns run from 0 to 999, so 1000 is already outside.
  EXPECT_FALSE(view.screen_to_latlonalt({1000, 300}, p, -2));
  view.terrain_answer = false;
  Kelo::latlon q;
  // The point is inside the window; it is terrain_answer that makes this fail.
  EXPECT_FALSE(view.screen_to_terrain({500, 300}, q, -2));
  // Ten pixels are one degree here.
  EXPECT_NEAR(view.pixel_span_at(10, 500, -2) * 180 / std::numbers::pi, 1, 1e-12);
  view.primitive_answer = true;
  view.primitive.kind = Kelo::ht_primitive_id::shape;
  view.primitive.element = 7;
  Kelo::ht_primitive_id id;
  ASSERT_TRUE(view.hit_test({1, 2}, id, -2));
  // The hit test hands back the scripted primitive whatever the point.
  EXPECT_EQ(id.element, 7u);
  view.status_panels[5].value = u"1:25000";
  Kelo::view3d_status_panel_info info;
  ASSERT_TRUE(view.get_status_panel_info(5, info));
  EXPECT_EQ(info.value, CKeloString(u"1:25000"));
  // Panel 5 exists and 6 does not, so an index past the end is refused and not clamped.
  EXPECT_FALSE(view.get_status_panel_info(6, info));
  view.scroll_toward(0.6, -0.8, &view);
  EXPECT_EQ(view.scroll_steps, 1);
  const auto texts = view.log.texts();
  // These are the names used in the log, where hit_test appears as hit_test_primitive.
  for (const char* name : {"set_capture", "release_capture", "screen_to_latlonalt", "pixel_span_at",
                           "hit_test_primitive", "get_status_panel_info", "scroll_toward"})
    EXPECT_FALSE(view.log.named(name).empty()) << name;
}

}  // namespace

namespace {

using Kelo::draw::overlay_item;

// Returns what a shape hands over to be drawn; an empty list means that it draws nothing.
std::vector<overlay_item> geometry_of(const Kelo::glshape& s) {
  std::vector<overlay_item> out;
  s.geometry(out);
  return out;
}

// What the map tools' drawables hand a GL view to draw.
TEST(ViewTools, ToolDrawablesHandTheirGeometry) {
  recording_glview view;
  const Kelo::latlon a{0.1, 0.2}, b{0.1, 0.3}, c{0.2, 0.3};

  auto point = Kelo::gls_point::create(Kelo::gls_render_order_2);
  EXPECT_TRUE(geometry_of(*point).empty());  // no point yet
  point->set_marker_type(9, 24);
  point->set_color({1, 0, 0, 1}, {0, 0, 0, 0});
  point->set_point(&view, a);
  auto g = geometry_of(*point);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].kind, overlay_item::points);
  EXPECT_EQ(g[0].marker, 9);
  // The marker size travels in the item's width field, and the first of the two colours becomes
  // its colour.
  EXPECT_EQ(g[0].width, 24.0f);
  EXPECT_EQ(g[0].colour, (std::array<float, 4>{1, 0, 0, 1}));
  point->clear();
  EXPECT_TRUE(geometry_of(*point).empty());

  auto points = Kelo::gls_points::create(Kelo::gls_render_order_2);
  points->set_style({6, 10, {0, 255, 0, 255}, {0, 0, 0, 255}});
  points->set_points(&view, std::vector<Kelo::latlon>{a, b, c});
  g = geometry_of(*points);
  // A whole series is one item with many positions, not one item for each point.
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].positions.size(), 3u);
  EXPECT_EQ(g[0].marker, 6);
  // The second colour of the style becomes the frame; its alpha of 255 reads as 1.
  EXPECT_EQ(g[0].frame[3], 1.0f);

  // A line takes the colour set last: the style's, then a highlight colour.
  Kelo::gls_polyline line;
  line.set_linestyle({0, 3, {0, 0, 255, 255}});
  line.set_line(&view, {a, b});
  line.add(&view, c);
  line.set_close(true);
  g = geometry_of(line);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_TRUE(g[0].closed && g[0].draped);
  // Closing is passed on as a flag, so the first point is not repeated at the end.
  EXPECT_EQ(g[0].positions.size(), 3u);
  EXPECT_EQ(g[0].width, 3.0f);
  EXPECT_EQ(g[0].colour, (std::array<float, 4>{0, 0, 1, 1}));
  line.set_color(1, 1, 0, 1);
  line.set_width(5);
  EXPECT_EQ(geometry_of(line)[0].colour, (std::array<float, 4>{1, 1, 0, 1}));
  EXPECT_EQ(geometry_of(line)[0].width, 5.0f);
  line.set_linestyle({5, 1, {0, 0, 255, 255}});  // the null pen
  // The pen style decides whether there is a line at all: the colour and width set before do not
  // bring it back.
  EXPECT_TRUE(geometry_of(line).empty());

  // A highlight polygon: hollow brush, outline in the colour set.
  Kelo::gls_polygon polygon;
  polygon.set_points({a, b, c});
  polygon.set_color(1, 0, 1, 1);
  polygon.set_fillstyle({1, 0, {0, 0, 0, 0}});
  g = geometry_of(polygon);
  ASSERT_EQ(g.size(), 1u);
  // Brush style 1 gives no fill, so the outline is the single item.
  EXPECT_EQ(g[0].kind, overlay_item::line);
  polygon.set_fillstyle({0, 0, {9, 9, 9, 255}});
  g = geometry_of(polygon);
  ASSERT_EQ(g.size(), 2u);
  // The fill comes first and the outline after it.
  EXPECT_EQ(g[0].kind, overlay_item::fill);

  auto text = Kelo::gls_text::create(Kelo::gls_render_order_2);
  text->set_font(u"Sans", 12, true);
  text->set_text_color({255, 255, 255, 255});
  text->set_text(&view, Kelo::latlonalt(0.1, 0.2, 10), u"12.5 m", {4, 2});
  g = geometry_of(*text);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].kind, overlay_item::text);
  EXPECT_EQ(g[0].label, u"12.5 m");
  EXPECT_EQ(g[0].width, 16.0f);  // 12 points at 96 dots per inch
  EXPECT_TRUE(g[0].bold);
  EXPECT_EQ(g[0].offset_x, 4);
  EXPECT_GT(g[0].shadow[3], 0.0f) << "without a plate, a shadow";
  // On a plate of its back colour the text needs no shadow.
  text->set_back_color({51, 153, 255, 255});
  g = geometry_of(*text);
  ASSERT_EQ(g.size(), 1u);
  // The bytes 51, 153 and 255 divided by 255.
  const std::array<float, 4> plate{0.2f, 0.6f, 1.0f, 1.0f};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(g[0].background[k], plate[k], 1e-6) << k;
  EXPECT_EQ(g[0].shadow[3], 0.0f);

  // A model: the twelve edges of its placed bounds.
  auto parts = Kelo::gls_parts::create(u"house", {{-5, -5, 0}, {5, 5, 8}}, Kelo::gls_render_order_0);
  EXPECT_TRUE(geometry_of(*parts).empty());  // not placed
  Kelo::gls_parts_place place;
  place.position = Kelo::latlonalt(0.6, 2.4, 30);
  place.scale = 2;
  ASSERT_TRUE(parts->set_place(&view, place));
  g = geometry_of(*parts);
  // The twelve edges arrive in six items. They are not draped, because the model keeps its own
  // altitudes instead of lying on the ground.
  ASSERT_EQ(g.size(), 6u);
  EXPECT_FALSE(g[0].draped);
  // Item 0 starts at the base, the placed altitude of 30. Item 1 starts at the top: the bounds are
  // 8 high and the scale is 2, so 30 + 16 = 46. The tolerance allows for the way to world
  // coordinates and back.
  EXPECT_NEAR(g[0].positions[0].alt, 30, 0.01);
  EXPECT_NEAR(g[1].positions[0].alt, 30 + 16, 0.01);
}

}  // namespace

}  // namespace view_tools_test
