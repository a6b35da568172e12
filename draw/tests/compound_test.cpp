/*
 * Checks how a gls_compound files polylines, polygons, icons and texts under the key pointer in
 * their styles, and how later calls find them again by that key. The tests fill a compound, change
 * it by key, then read back its item lists, its call log and its hit tests; point sets, highlights
 * and level-of-detail limits follow in smaller tests. A recording view stands in where a view is
 * needed. Call recording is switched for all compounds at once, so the test that turns it off must
 * turn it on again.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <numbers>

#include "draw/describe.h"
#include "draw/fake/recording_view3d.h"
#include "draw/gls_compound.h"
#include "draw/gls_drawables.h"
#include "kernel/imaging/image_buffer.h"

namespace compound_test {

namespace {

using namespace Kelo;

// The records' fields keep the widths the callers fill.
static_assert(sizeof(__gls_compound_line_style::line_kind) == 4 && sizeof(__gls_compound_line_style::line_color) == 4 &&
              sizeof(__gls_compound_line_style::key) == 8 && sizeof(__gls_compound_line_style::reserved16) == 2 &&
              sizeof(__gls_compound_line_style::closed) == 1);
// A field added or widened ahead of one of these moves its offset and stops the build. Here key
// takes bytes 32 to 39, closed follows at 40, and the two bytes of reserved16 at 46 end where
// reserved8 begins at 48.
static_assert(offsetof(__gls_compound_line_style, key) == 32 && offsetof(__gls_compound_line_style, closed) == 40 &&
              offsetof(__gls_compound_line_style, reserved16) == 46 && offsetof(__gls_compound_line_style, reserved8) == 48);
static_assert(offsetof(__gls_compound_fill_style, key) == 32 && offsetof(__gls_compound_fill_style, reserved8) == 45);
static_assert(offsetof(__gls_compound_icon_style, scale_y) == 24 && offsetof(__gls_compound_icon_style, key) == 32 &&
              offsetof(__gls_compound_icon_style, lod) == 40);
static_assert(offsetof(__gls_compound_text_style, size_code) == 28 && offsetof(__gls_compound_text_style, key) == 32 &&
              offsetof(__gls_compound_text_style, option2) == 43);

// The braces zero every field not set here, and a zero visible means hidden, so it has to be set
// to 1. The key is just an address that names the item; the tests pass addresses of local ints
// that hold equal values, so only the address tells them apart.
__gls_compound_line_style line_style(const void* key) {
  __gls_compound_line_style s{};
  s.line_width = 2;
  s.line_color = {255, 0, 0, 255};
  s.key = key;
  s.visible = 1;
  return s;
}

TEST(Compound, FilesItemsByIdentityAndLogsEveryCall) {
  int a = 0, b = 0;
  gls_compound c;
  c.create(gls_render_order_0);
  latlonalt_line_t line{{0, 0, 0}, {0.1, 0.1, 0}};
  c.add_polyline(line, line_style(&a));
  c.add_polyline(line, line_style(&b));
  __gls_compound_text_style t{};
  t.key = &a;
  t.visible = 1;
  c.add_text({0, 0, 0}, {18, 0}, u"富士", t);

  // The key is shared across kinds: this one call hides both the polyline and the text filed under
  // a, and leaves b's polyline alone.
  c.set_item_visible(&a, false);
  EXPECT_EQ(c.polylines()[0].style.visible, 0);
  EXPECT_EQ(c.polylines()[1].style.visible, 1);
  EXPECT_EQ(c.texts()[0].style.visible, 0);

  // A null key addresses every polyline, whatever its own key, so both widths become 5.
  c.set_linestyle(nullptr, shape_line_style{0, 5, {1, 2, 3, 4}});
  EXPECT_EQ(c.polylines()[0].style.line_width, 5);
  EXPECT_EQ(c.polylines()[1].style.line_width, 5);

  c.move_point_location(&a, {0.2, 0.3, 0}, 1);
  EXPECT_EQ(c.texts()[0].position, latlonalt(0.2, 0.3, 0));
  // The first call takes out the only text under a; the second finds none and reports false.
  EXPECT_TRUE(c.remove_text(&a));
  EXPECT_FALSE(c.remove_text(&a));
  EXPECT_TRUE(c.texts().empty());

  draw::recording_view3d view;
  c.finish(&view);
  EXPECT_TRUE(c.is_attached());
  c.detach();
  EXPECT_FALSE(c.is_attached());

  // Calls that change nothing are logged too: create, two add_polyline, add_text,
  // set_item_visible, set_linestyle, move_point_location, two remove_text, finish and detach make
  // 11. The queries in between add no entry.
  auto names = c.log().texts();
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], "create 0");
  EXPECT_EQ(c.log().named("add_text")[0].args.find("\"富士\"") != std::string::npos, true);
  EXPECT_EQ(c.log().named("set_item_visible")[0].args, draw::arg(&a) + " 0");
}

// The program switches the log off: the items and the count of changes must
// come out as with the log on, only no call is kept.
TEST(Compound, WithoutRecordingKeepsTheSameItemsAndCountsEveryChange) {
  int a = 0, b = 0;
  // Both compounds run the same calls with the same two keys, so their items and generations can
  // be compared directly.
  auto fill = [&](gls_compound& c) {
    c.create(gls_render_order_0);
    const latlonalt_line_t line{{0, 0, 0}, {0.1, 0.1, 0}};
    c.add_polyline(line, line_style(&a));
    c.add_polyline(latlon_line_t{{0, 0}, {0.2, 0.2}}, line_style(&b));
    __gls_compound_fill_style f{};
    f.key = &b;
    f.visible = 1;
    c.add_polygon(latlonalt_line_t{{0, 0, 5}, {0, 0.01, 5}, {0.01, 0, 5}}, {line}, f);
    __gls_compound_icon_style i{};
    i.key = &a;
    i.visible = 1;
    image_buffer picture;
    picture.create32({2, 2});
    c.add_icon({0.3, 0.3, 0}, {-1, -1}, picture, i);
    __gls_compound_text_style t{};
    t.key = &a;
    t.visible = 1;
    c.add_text({0.3, 0.3, 0}, {18, 0}, u"gauge 17", t);
    // A null text is kept as an item with an empty string, not dropped, so two texts are expected
    // below.
    c.add_text({0.4, 0.4, 0}, {0, 0}, nullptr, t);
    c.set_item_visible(&b, false);
    c.set_linestyle(&a, shape_line_style{0, 5, {1, 2, 3, 4}});
    c.set_fillstyle(&b, shape_fill_style{1, 2, {5, 6, 7, 8}});
    c.move_point_location(&a, {0.5, 0.6, 0}, 1);
    // No icon or text is filed under b, so these two removals must leave the lists as they are;
    // they still count as calls.
    c.remove_icon(&b);
    c.remove_text(&b);
  };
  gls_compound logged;
  fill(logged);
  gls_compound quiet;
  // The switch is not tied to one compound. It goes back on before the first check, so a failing
  // ASSERT cannot leave it off for later tests.
  draw::call_log::set_recording(false);
  fill(quiet);
  draw::call_log::set_recording(true);

  EXPECT_TRUE(quiet.log().calls().empty());
  // One create, two polylines, a polygon, an icon and two texts make 7; the hide, two restyles,
  // move and two removals bring it to 13.
  EXPECT_EQ(logged.log().calls().size(), 13u);
  EXPECT_EQ(quiet.generation(), logged.generation());
  ASSERT_EQ(quiet.polylines().size(), 2u);
  EXPECT_EQ(quiet.polylines()[0].style.line_width, 5);
  EXPECT_EQ(quiet.polylines()[1].line, logged.polylines()[1].line);
  EXPECT_EQ(quiet.polylines()[1].style.visible, 0);
  ASSERT_EQ(quiet.polygons().size(), 1u);
  EXPECT_EQ(quiet.polygons()[0].holes.size(), 1u);
  EXPECT_EQ(quiet.polygons()[0].style.fill_pattern, 2);
  ASSERT_EQ(quiet.icons().size(), 1u);
  EXPECT_EQ(quiet.icons()[0].position, latlonalt(0.5, 0.6, 0));
  EXPECT_EQ(quiet.icons()[0].image_width, 2);
  ASSERT_EQ(quiet.texts().size(), 2u);
  EXPECT_EQ(quiet.texts()[0].text, u"gauge 17");
  EXPECT_EQ(quiet.texts()[0].position, latlonalt(0.5, 0.6, 0));
  EXPECT_EQ(quiet.texts()[1].text, u"");
  EXPECT_NE(logged.log().named("add_text")[0].args.find("\"gauge 17\""), std::string::npos);
}

// The query lies 0.0001 from b's single point, inside the tolerance of 0.001, while a's line is
// about 0.64 away. Hiding b must therefore leave nothing to hit, not fall back to a.
TEST(Compound, HitTestFindsTheVisibleItemNearThePosition) {
  int a = 0, b = 0;
  gls_compound c;
  c.add_polyline(latlonalt_line_t{{0, 0, 0}, {0.1, 0, 0}}, line_style(&a));
  c.add_polyline(latlonalt_line_t{{0.5, 0.5, 0}}, line_style(&b));
  gls_hittest_info q;
  q.position = {0.5, 0.5001};
  q.tolerance = 0.001;
  EXPECT_EQ(c.hittest(q), &b);
  c.set_item_visible(&b, false);
  EXPECT_EQ(c.hittest(q), nullptr);
}

TEST(Compound, AClickAnywhereOnAnIconsPictureHitsIt) {
  // A 20 x 30 pin whose tip is its position: the bottom-left corner 10
  // pixels left of it. The recording view puts latitude and longitude 0 at
  // (500, 400), ten pixels a degree.
  int pin = 0;
  // At scale 1 the picture covers x 490 to 510 and y 370 to 400. The head at y 372 is 28 pixels
  // from the tip, far outside the four-pixel tolerance, so only the picture's rectangle can hit
  // it. The point beside it, x 512, is two pixels past the edge and must miss: the tolerance does
  // not widen the rectangle. At scale 2 the top rises to y 340, which takes in y 345.
  image_buffer picture;
  ASSERT_TRUE(picture.create32({20, 30}));
  struct row {
    const char* what;
    int x, y;
    float scale;
    int32_t altitude_mode;
    bool hit;
  } rows[] = {
      {"the tip", 500, 399, 1, gls_altitude_clamp, true},
      {"the head", 500, 372, 1, gls_altitude_clamp, true},
      {"the top-left corner", 491, 371, 1, gls_altitude_clamp, true},
      {"beside the head", 512, 372, 1, gls_altitude_clamp, false},
      {"above the head", 500, 366, 1, gls_altitude_clamp, false},
      {"well below the tip", 500, 406, 1, gls_altitude_clamp, false},
      {"the head of a pin drawn twice the size", 500, 345, 2, gls_altitude_clamp, true},
      {"the head of a pin standing in the air", 500, 372, 1, gls_altitude_absolute, true},
  };
  draw::recording_view3d view;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    gls_compound c;
    __gls_compound_icon_style style{};
    style.key = &pin;
    style.visible = 1;
    style.scale_x = style.scale_y = r.scale;
    style.altitude_mode = r.altitude_mode;
    c.add_icon({0, 0, 0}, {-10, 0}, picture, style);
    gls_hittest_info q;
    q.point = {r.x, r.y};
    // Inverts the recording view's mapping so that point and position name the same spot: y 372
    // gives (400 - 372) / 10 = 2.8 degrees north, in radians.
    q.position = {(400 - r.y) / 10.0 * std::numbers::pi / 180, (r.x - 500) / 10.0 * std::numbers::pi / 180};
    q.tolerance = 0.4 * std::numbers::pi / 180;  // four pixels
    q.view = &view;
    EXPECT_EQ(c.hittest(q), r.hit ? &pin : nullptr);
    c.set_item_visible(&pin, false);
    EXPECT_EQ(c.hittest(q), nullptr);
  }
}

TEST(Drawables, PointSetsAndHighlightsKeepWhatTheyWereGiven) {
  gls_compound_points points;
  __gls_compound_point_style s{};
  int k = 0;
  s.key = &k;
  s.marker_size = 6;
  s.visible = 1;
  points.add_point({0.1, 0.2, 0}, s);
  // The null key shows that set_style replaces the look of the points but keeps each point's own
  // key; otherwise the point would lose its identity.
  s.key = nullptr;
  s.marker_size = 9;
  points.set_style(s);
  EXPECT_EQ(points.get_points()[0].style.marker_size, 9);
  EXPECT_EQ(points.get_points()[0].style.key, &k);

  draw::recording_view3d view;
  auto h = gls_point::create_highlight(&view, {0, 0, 0}, 8, {255, 0, 0, 255}, 2.0f);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->log().texts().at(0).rfind("create_highlight ", 0), 0u);
  EXPECT_TRUE(h->is_attached());
}

// The limits run against the numbers: the minimum view scale of 1000 hides values above 1000, and
// the maximum of 10 hides values below 10. With neither set, and no view given, even 1e9 is
// visible.
TEST(Lod, DefaultShowsEverywhereAndLimitsBoundTheScale) {
  glLOD lod;
  EXPECT_TRUE(lod.visible_at(1e9));
  draw::recording_view3d view;
  lod.create(&view, {0.1, 0.2});
  lod.set_min_view_scale(1000);
  EXPECT_TRUE(lod.visible_at(999));
  EXPECT_FALSE(lod.visible_at(1001));
  lod.set_max_view_scale(10);
  EXPECT_FALSE(lod.visible_at(9));
}

}  // namespace

}  // namespace compound_test
