// The eye and mouse location panels: captions by hemisphere, values while
// the position is available, extents that do not depend on the values, and
// updates that report a change only when a stored value moved.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <numbers>
#include <string>

#include "draw/fake/recording_glview.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/location_value.h"

namespace location_value_test {

using namespace Kelo;

namespace {

constexpr double deg = std::numbers::pi / 180;
// Eye altitudes count from the globe's centre and mouse altitudes from its surface. An eye at R +
// 1234.56 therefore reads 1234.6m, while a mouse at 734.56 reads 734.6m.
constexpr double R = 6370000.0;

std::u16string str(const CKeloString& s) { return std::u16string(s.GetString(), s.GetLength()); }
std::u16string text(unsigned id) { return str(keloview_resources().getString(id)); }

// Seven units a character, twelve high; the titles measure huge so that a
// caption extent that took them in would show.
class test_font : public glfont_impl {
 public:
  // A negative length means the text ends at its null character. The height varies with the length
  // so that heights are tested as well as widths: 13 characters measure 91 by 13, and 12 measure
  // 84 by 12.
  size2i get_extent(const char16_t* t, int length) const override {
    const std::u16string s = length < 0 ? std::u16string(t) : std::u16string(t, std::size_t(length));
    if (s == text(keloview_text::locationEyeTitle) || s == text(keloview_text::locationMouseTitle)) return {999, 99};
    return {int(s.size()) * 7, 12 + int(s.size() % 3)};
  }
};

size2i extent_of(const std::u16string& s) { return test_font().get_extent(s.c_str(), int(s.size())); }

// Width and height are maximised separately and may come from different texts: 35 by 14 and 42 by
// 12 give 42 by 14.
size2i largest(std::initializer_list<unsigned> ids) {
  size2i out{0, 0};
  for (unsigned id : ids) {
    const size2i e = extent_of(text(id));
    out.cx = std::max(out.cx, e.cx);
    out.cy = std::max(out.cy, e.cy);
  }
  return out;
}

// The view the panels ask: the eye of the active pane (or none), the pane's
// height, the main pane's camera word.
class panel_view : public draw::recording_glview {
 public:
  // The scale depends on this height; the expected 1:2727 further down holds for 800.
  int height = 800;
  bool get_viewport(int& left, int& top, int& right, int& bottom, view3d_pane_id) const override {
    left = top = 0;
    right = 1000;
    bottom = height;
    return true;
  }
};

// Owns the view, while the contexts it makes carry only a plain pointer to it. A context must not
// be used after its update_input has gone.
struct update_input {
  intrusive_ptr<panel_view> view{new panel_view};
  update_input() { set_eye(latlonalt(0, 0, R)); }
  // The recording view keeps the eye as both camera records give it.
  void set_eye(const latlonalt& eye) {
    view->inner.pane(view3d_active_pane).camera.location = eye;
  }
  // Marks the active pane as having no camera. set_eye writes only the location and does not undo
  // this.
  void lose_eye() { view->inner.pane(view3d_active_pane).has_camera = false; }
  void set_height(int height) { view->height = height; }
  void set_zoom(std::uint32_t word) { view->inner.pane(view3d_active_pane).camera.flags = word; }
  // The mouse position is passed on even when it is marked invalid, so a test can check that the
  // flag alone decides.
  glpanel_context make(bool mouse_valid, latlonalt mouse) const {
    glpanel_context c;
    c.view = view.get();
    c.pane = view3d_active_pane;
    c.mouse_position = mouse;
    c.mouse_valid = mouse_valid;
    return c;
  }
};

// The marker tells a row without a caption from a row whose caption is an empty text.
std::u16string caption(const glpanel_value& p, int row) {
  CKeloString s;
  return p.caption(row, s) ? str(s) : u"<none>";
}
std::u16string value(const glpanel_value& p, int row) {
  CKeloString s;
  return p.value(row, s, glpanel_format{}) ? str(s) : u"<none>";
}

// The other tests compare captions with these same resources. If north and south shared a text, a
// wrong hemisphere would go unnoticed there.
TEST(LocationPanels, TextsAreDistinct) {
  ASSERT_NE(text(keloview_text::locationNorth), text(keloview_text::locationSouth));
  ASSERT_NE(text(keloview_text::locationEast), text(keloview_text::locationWest));
  ASSERT_FALSE(text(keloview_text::locationEyeTitle).empty());
}

TEST(LocationPanels, CaptionsAndValuesByHemisphere) {
  struct row {
    double lat, lon;
    unsigned lat_caption, lon_caption;
    std::u16string lat_text, lon_text;
  };
  using namespace keloview_text;
  // Angles are rounded to hundredths of a second before they are split and before the hemisphere
  // is chosen. 10 degrees 59' 59.999" carries all the way up to 11 degrees. A longitude of -0.001"
  // rounds to zero and reads as east, whereas a latitude of -0.006" rounds to 0.01" and stays
  // south.
  const row rows[] = {
      {35.5 * deg, 139.25 * deg, locationNorth, locationEast, u"35\u00B030'00.00\"", u"139\u00B015'00.00\""},
      {-12.0 * deg, -77.0 * deg, locationSouth, locationWest, u"12\u00B000'00.00\"", u"77\u00B000'00.00\""},
      {0.0, -0.5 * deg, locationNorth, locationWest, u"0\u00B000'00.00\"", u"0\u00B030'00.00\""},
      {-(10 + 59.0 / 60 + 59.999 / 3600) * deg, 0.0, locationSouth, locationEast, u"11\u00B000'00.00\"",
       u"0\u00B000'00.00\""},
      // A hair below zero reads as zero, and takes zero's caption.
      {-1e-9 * deg, -0.001 / 3600 * deg, locationNorth, locationEast, u"0\u00B000'00.00\"", u"0\u00B000'00.00\""},
      {-0.006 / 3600 * deg, 0.0, locationSouth, locationEast, u"0\u00B000'00.01\"", u"0\u00B000'00.00\""},
  };
  for (const row& r : rows) {
    update_input in;
    in.set_eye(latlonalt(r.lat, r.lon, R + 1234.56));
    CEyeLocationValue eye;
    ASSERT_TRUE(eye.update(in.make(false, {})));
    EXPECT_EQ(caption(eye, 0), text(locationEyeTitle));
    EXPECT_EQ(caption(eye, 1), text(r.lat_caption));
    EXPECT_EQ(caption(eye, 2), text(r.lon_caption));
    EXPECT_EQ(caption(eye, 3), text(locationEyeAltitude));
    EXPECT_EQ(caption(eye, 4), u"<none>");
    // The title row has a caption but no value.
    EXPECT_EQ(value(eye, 0), u"<none>");
    EXPECT_EQ(value(eye, 1), r.lat_text);
    EXPECT_EQ(value(eye, 2), r.lon_text);
    EXPECT_EQ(value(eye, 3), u"1234.6m");

    // The mouse 500 m below the eye, straight down.
    CMouseLocationValue mouse;
    ASSERT_TRUE(mouse.update(in.make(true, latlonalt(r.lat, r.lon, 734.56))));
    EXPECT_EQ(caption(mouse, 0), text(locationMouseTitle));
    EXPECT_EQ(caption(mouse, 1), text(r.lat_caption));
    EXPECT_EQ(caption(mouse, 2), text(r.lon_caption));
    EXPECT_EQ(caption(mouse, 3), text(locationAltitude));
    EXPECT_EQ(caption(mouse, 4), text(locationDistance));
    EXPECT_EQ(caption(mouse, 5), text(locationScale));
    EXPECT_EQ(caption(mouse, 6), u"<none>");
    EXPECT_EQ(value(mouse, 1), r.lat_text);
    EXPECT_EQ(value(mouse, 2), r.lon_text);
    EXPECT_EQ(value(mouse, 3), u"734.6m");
    // 1234.56 - 734.56 = 500, as the mouse is straight below the eye. Distances show three
    // decimals, altitudes one.
    EXPECT_EQ(value(mouse, 4), u"500.000m");
    // tan 30 * 500 / (800 * 0.0254 / 192), truncated.
    EXPECT_EQ(value(mouse, 5), u"1:2727");
    CKeloString extra;
    // Row 3 has no extra text here, although its extent always keeps room for one, as ExtentTables
    // checks.
    EXPECT_FALSE(mouse.extra_value(3, extra));
  }
  // Row counts include the title and are fixed, so they hold for panels that were never updated.
  EXPECT_EQ(CEyeLocationValue().row_count(), 4);
  EXPECT_EQ(CMouseLocationValue().row_count(), 6);
}

TEST(LocationPanels, HeightsOnEitherSideOfZero) {
  // Ground a hair below the ellipsoid reads 0.0m, never -0.0m.
  const struct {
    double height;
    const char16_t* text;
  } rows[] = {{-0.03, u"0.0m"}, {-0.049, u"0.0m"}, {0.04, u"0.0m"}, {-0.06, u"-0.1m"}, {-12.34, u"-12.3m"}};
  // The sign is dropped only when the rounded value is zero: -0.049 reads 0.0m, but -0.06 rounds
  // to -0.1m and keeps its minus.
  for (const auto& r : rows) {
    update_input in;
    in.set_eye(latlonalt(35 * deg, 139 * deg, R + 500));
    CMouseLocationValue mouse;
    ASSERT_TRUE(mouse.update(in.make(true, latlonalt(35 * deg, 139 * deg, r.height))));
    EXPECT_EQ(value(mouse, 3), r.text) << r.height;
  }
}

TEST(LocationPanels, NoPositionLeavesValuesEmptyAndExtentsAlone) {
  const test_font font;
  update_input in;
  CMouseLocationValue mouse;
  CEyeLocationValue eye;
  // Gathers the caption extent and both columns of rows 0 to 6. That runs past the last row of
  // either panel, so rows that do not exist are compared too.
  auto extents = [&](const glpanel_value& p) {
    std::vector<std::pair<int, int>> e{{p.caption_extent(font).cx, p.caption_extent(font).cy}};
    for (int row = 0; row < 7; ++row) {
      e.emplace_back(p.value_extent(font, row).cx, p.value_extent(font, row).cy);
      e.emplace_back(p.extra_value_extent(font, row).cx, p.extra_value_extent(font, row).cy);
    }
    return e;
  };
  in.set_eye(latlonalt(10 * deg, 20 * deg, R + 3000));
  ASSERT_TRUE(mouse.update(in.make(true, latlonalt(10 * deg, 20 * deg, 5))));
  ASSERT_TRUE(eye.update(in.make(false, {})));
  const auto mouse_shown = extents(mouse), eye_shown = extents(eye);

  // The mouse leaves the globe; then the eye is lost too.
  EXPECT_TRUE(mouse.update(in.make(false, latlonalt(10 * deg, 20 * deg, 5))));
  // The mouse position just passed was a good one, marked invalid; the flag was enough to drop it.
  // Losing a position counts as a change, so both updates return true.
  in.lose_eye();
  EXPECT_TRUE(eye.update(in.make(false, {})));
  for (const glpanel_value* p : {static_cast<const glpanel_value*>(&mouse), static_cast<const glpanel_value*>(&eye)})
    for (int row = 1; row < p->row_count(); ++row) EXPECT_EQ(value(*p, row), u"<none>") << "row " << row;
  // -1 marks a stored value as not available. The last update of this test reports no change
  // because the panel is already in this state.
  EXPECT_EQ(mouse.position().alt, -1);
  EXPECT_EQ(mouse.distance(), -1);
  EXPECT_EQ(mouse.scale(), -1);
  EXPECT_EQ(mouse.zoom_state(), -1);
  // Equal extents before and after mean the panel does not change size when the mouse leaves the
  // globe.
  EXPECT_EQ(extents(mouse), mouse_shown);
  EXPECT_EQ(extents(eye), eye_shown);

  // A valid mouse without an eye gives no position either.
  EXPECT_FALSE(mouse.update(in.make(true, latlonalt(10 * deg, 20 * deg, 5))));
}

TEST(LocationPanels, ExtentTables) {
  using namespace keloview_text;
  const test_font font;
  // Neither panel is ever updated here, so the extents must come from fixed sample texts and not
  // from current values.
  const CEyeLocationValue eye;
  const CMouseLocationValue mouse;
  const size2i none{0, 0};
  const CKeloString widest = glpanel_value::max_angle_str();
  const size2i angle = extent_of(std::u16string(widest.GetString(), widest.GetLength()));
  const size2i metres = extent_of(u"00000000.000m");
  const size2i scale = extent_of(u"1:9999999999");
  struct row {
    int row;
    size2i value, mouse_extra;
  };
  // Both panels share the value column, so the eye panel also answers for rows 4 and 5, which it
  // does not show. Rows outside the table, such as 6 and -1, measure zero. The extra text of seven
  // characters measures 49 by 13.
  const row rows[] = {{0, none, none},   {1, angle, none},  {2, angle, none},          {3, metres, extent_of(u" [x000]")},
                      {4, metres, none}, {5, scale, none},  {6, none, none},           {-1, none, none}};
  auto same = [](size2i a, size2i b) { return a.cx == b.cx && a.cy == b.cy; };
  for (const row& r : rows) {
    EXPECT_TRUE(same(eye.value_extent(font, r.row), r.value)) << "row " << r.row;
    EXPECT_TRUE(same(mouse.value_extent(font, r.row), r.value)) << "row " << r.row;
    EXPECT_TRUE(same(mouse.extra_value_extent(font, r.row), r.mouse_extra)) << "row " << r.row;
    // The eye panel keeps the library's own (empty) extra column.
    EXPECT_TRUE(same(eye.extra_value_extent(font, r.row), none)) << "row " << r.row;
  }
  EXPECT_TRUE(same(eye.caption_extent(font),
                   largest({locationNorth, locationSouth, locationEast, locationWest, locationEyeAltitude})));
  EXPECT_TRUE(same(mouse.caption_extent(font), largest({locationNorth, locationSouth, locationEast, locationWest,
                                                        locationAltitude, locationDistance, locationScale})));
  // 999 is the width of the titles in test_font, so reaching it would mean that a title was
  // counted.
  EXPECT_LT(mouse.caption_extent(font).cx, 999);
  EXPECT_TRUE(eye.is_caption(0));
  EXPECT_FALSE(eye.is_caption(1));
}

TEST(LocationPanels, ScaleNeedsAPaneHeight) {
  update_input in;
  in.set_eye(latlonalt(0, 0, R + 1000));
  // The scale divides by a length derived from the pane height, so zero allows no scale. The
  // distance does not need the height and is still shown, and the update still succeeds.
  in.set_height(0);
  CMouseLocationValue mouse;
  ASSERT_TRUE(mouse.update(in.make(true, latlonalt(0, 0, 0))));
  EXPECT_EQ(value(mouse, 4), u"1000.000m");
  EXPECT_EQ(value(mouse, 5), u"<none>");
  EXPECT_EQ(mouse.scale(), -1);
}

TEST(LocationPanels, UpdatesReportOnlyChanges) {
  update_input in;
  in.set_eye(latlonalt(35 * deg, 139 * deg, R + 2000));
  in.set_zoom(7);
  CEyeLocationValue eye;
  CMouseLocationValue mouse;
  // Slightly east of the eye, so the distance here is slanted and not just a difference in height.
  const latlonalt at(35 * deg, 139.001 * deg, 10);
  EXPECT_TRUE(eye.update(in.make(false, {})));
  EXPECT_FALSE(eye.update(in.make(false, {})));
  EXPECT_TRUE(mouse.update(in.make(true, at)));
  EXPECT_FALSE(mouse.update(in.make(true, at)));
  // The zoom state is the camera's flags word as given by set_zoom.
  EXPECT_EQ(mouse.zoom_state(), 7);

  // Each stored value alone is a change: the zoom state, the pane height
  // (scale), the eye (distance), the mouse.
  in.set_zoom(8);
  EXPECT_TRUE(mouse.update(in.make(true, at)));
  // Leaves position and distance as they were; only the scale can account for the change.
  in.set_height(600);
  EXPECT_TRUE(mouse.update(in.make(true, at)));
  in.set_eye(latlonalt(35 * deg, 139 * deg, R + 2500));
  EXPECT_TRUE(mouse.update(in.make(true, at)));
  EXPECT_FALSE(mouse.update(in.make(true, at)));
  EXPECT_TRUE(mouse.update(in.make(true, latlonalt(at.lat, at.lon, 11))));
  // The eye panel was last updated before the eye rose from 2000 to 2500 m, so it still has that
  // change to report.
  EXPECT_TRUE(eye.update(in.make(false, {})));
}

TEST(LocationPanels, ManagerHoldsEyeThenMouse) {
  intrusive_ptr<glpanel_value> kept;
  {
    CLocationValueMgr mgr;
    ASSERT_EQ(mgr.panels().size(), 2u);
    // The list must hold the very objects that eye() and mouse() return, so that an update made
    // through either is the one that is drawn.
    EXPECT_EQ(mgr.panels()[0].get(), &mgr.eye());
    EXPECT_EQ(mgr.panels()[1].get(), &mgr.mouse());
    kept = mgr.panels()[1];
  }
  // A view that holds a panel keeps it past the manager.
  EXPECT_EQ(kept->row_count(), 6);
}

}  // namespace

}  // namespace location_value_test
