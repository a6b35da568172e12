// The style popup panels without their windows: sizes and item places, the
// press, drag and release rules, what each list offers, shows as selected
// and chooses, the pickers and swatch drawing the library installs into the
// controls' hooks, and a sheet of painted panels against its reference.
#include <gtest/gtest.h>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "ui/base/ui_config.h"
#include "ui/controls/swatch_draw_hook.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/style_draw.h"
#include "ui/graph/style_panels.h"
#include "ui/graph/style_pickers.h"
#include "ui/graph/tests/graph_test_util.h"

namespace style_panels_test {

using namespace Kelo;
using namespace kwin;

namespace {

POINT centre_of(const CKeloStratumPanelBase& p, int index) {
  RECT r;
  p.item_rect(index, r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void click(CKeloStratumPanelBase& p, int index) {
  const POINT c = centre_of(p, index);
  p.on_lbuttondown(MK_LBUTTON, c);
  p.on_lbuttonup(0, c);
}

}  // namespace

TEST(StylePanels, SizesAndItemPlacesFollowTheUiFont) {
  CKeloLineWidthPanel widths(POINT{0, 0}, nullptr);
  ASSERT_EQ(widths.item_height(), 16);  // a 12-pixel UI font
  EXPECT_EQ(widths.calc_win_size().cx, 124);
  EXPECT_EQ(widths.calc_win_size().cy, 86);
  RECT third;
  widths.item_rect(2, third);
  EXPECT_EQ(third.top, 34);
  EXPECT_EQ(third.bottom, 50);  // rows 34 to 49
  EXPECT_EQ(third.left, 1);
  EXPECT_EQ(third.right, 121);
  EXPECT_EQ(widths.hit_item(POINT{5, 49}), 2);
  EXPECT_EQ(widths.hit_item(POINT{5, 50}), 3);
  EXPECT_EQ(widths.hit_item(POINT{0, 40}), -1);
  EXPECT_EQ(widths.hit_item(POINT{5, 1}), -1);

  CKeloFontStylePanel fonts(POINT{0, 0}, nullptr);
  EXPECT_EQ(fonts.calc_win_size().cx, 68);
  EXPECT_EQ(fonts.calc_win_size().cy, 10 * 16 + 6);
  CKeloMarkerStylePanel markers(POINT{0, 0}, 0xFFF, nullptr);
  EXPECT_EQ(markers.calc_win_size().cx, 54);
  EXPECT_EQ(markers.get_item_count(), 12);
}

TEST(StylePanels, ReleasingOutsideThePressedItemChoosesNothing) {
  CKeloLineWidthPanel p(POINT{0, 0}, nullptr);
  const POINT second = centre_of(p, 1), outside = centre_of(p, 3);
  p.on_mousemove(0, second);
  EXPECT_EQ(p.hover_index(), 1);
  p.on_lbuttondown(MK_LBUTTON, second);
  EXPECT_EQ(p.hover_index(), -1);
  EXPECT_EQ(p.pressed_inside_index(), 1);
  p.on_mousemove(MK_LBUTTON, outside);
  EXPECT_EQ(p.pressed_index(), 1);
  EXPECT_EQ(p.pressed_inside_index(), -1);
  EXPECT_EQ(p.hover_index(), -1);  // no hover while pressed
  p.on_lbuttonup(0, outside);
  EXPECT_EQ(p.result(), -1);
  EXPECT_EQ(p.m_width, 1);
  EXPECT_EQ(p.pressed_index(), -1);

  // Dragged back in before the release, the item is chosen.
  p.on_lbuttondown(MK_LBUTTON, second);
  p.on_mousemove(MK_LBUTTON, outside);
  p.on_mousemove(MK_LBUTTON, second);
  EXPECT_EQ(p.pressed_inside_index(), 1);
  p.on_lbuttonup(0, second);
  EXPECT_EQ(p.result(), kwin::IDOK);
  EXPECT_EQ(p.m_width, 2);

  // A press between items starts nothing.
  CKeloLineWidthPanel q(POINT{0, 0}, nullptr);
  q.on_lbuttondown(MK_LBUTTON, POINT{0, 10});
  EXPECT_EQ(q.pressed_index(), -1);
}

TEST(StylePanels, ListsOfferSelectAndChoose) {
  // Line patterns: with the no-line item first, without it 5 shows nothing.
  CKeloLinePatternPanel patterns(POINT{0, 0}, nullptr);
  patterns.m_penStyle = 5;
  EXPECT_EQ(patterns.get_item_count(), 5);
  EXPECT_EQ(patterns.get_selected_index(), -1);
  patterns.add_null_line();
  EXPECT_EQ(patterns.get_item_count(), 6);
  EXPECT_EQ(patterns.get_selected_index(), 0);
  patterns.m_penStyle = 2;
  EXPECT_EQ(patterns.get_selected_index(), 3);
  click(patterns, 0);
  EXPECT_EQ(patterns.m_penStyle, 5);
  EXPECT_EQ(patterns.result(), kwin::IDOK);

  // Widths: 0 counts as 1, above 5 shows nothing.
  struct width_case {
    int width, selected;
  };
  for (const width_case& c : {width_case{0, 0}, width_case{1, 0}, width_case{5, 4}, width_case{6, -1}}) {
    CKeloLineWidthPanel w(POINT{0, 0}, nullptr);
    w.m_width = c.width;
    EXPECT_EQ(w.get_selected_index(), c.selected) << c.width;
  }

  // Fill patterns: hatch 4 is key 6; a click keeps the colour.
  CKeloFillPatternPanel fills(POINT{0, 0}, nullptr);
  EXPECT_EQ(fills.get_selected_index(), 0);  // solid: the hatch does not count
  fills.m_style = {2, 4, {10, 20, 30, 40}};
  EXPECT_EQ(fills.get_selected_index(), 6);
  fills.m_style.code2 = 7;  // no hatch of the list
  EXPECT_EQ(fills.get_selected_index(), -1);
  fills.m_style.code2 = 4;
  click(fills, 1);
  EXPECT_EQ(fills.m_style.code1, 1);
  EXPECT_EQ(fills.m_style.code2, 0);
  EXPECT_EQ(fills.m_style.color.green, 20);
  CKeloFillPatternPanel hatch(POINT{0, 0}, nullptr);
  click(hatch, 7);
  EXPECT_EQ(hatch.m_style.code1, 2);
  EXPECT_EQ(hatch.m_style.code2, 5);

  // Markers: the no-marker item first, then by bit.
  CKeloMarkerStylePanel two(POINT{0, 0}, 0x801, nullptr);
  ASSERT_EQ(two.get_item_count(), 2);
  EXPECT_EQ(two.item_value(0), 11);
  EXPECT_EQ(two.item_value(1), 0);
  EXPECT_EQ(two.get_selected_index(), 1);  // starts at the square
  click(two, 0);
  EXPECT_EQ(two.m_marker, 11);
  EXPECT_EQ(two.result(), kwin::IDOK);
  CKeloMarkerStylePanel none(POINT{0, 0}, 0, nullptr);
  EXPECT_EQ(none.get_item_count(), 0);
  EXPECT_EQ(none.get_selected_index(), -1);
  CKeloMarkerStylePanel some(POINT{0, 0}, 0x444, nullptr);
  ASSERT_EQ(some.get_item_count(), 3);
  EXPECT_EQ(some.item_value(2), 10);
  some.m_marker = marker_circle;
  EXPECT_EQ(some.get_selected_index(), 1);

  // Fonts: the current type is the selected item.
  CKeloFontStylePanel fonts(POINT{0, 0}, nullptr);
  EXPECT_EQ(fonts.get_selected_index(), 2);
  click(fonts, 7);
  EXPECT_EQ(fonts.m_font, 7);
  EXPECT_EQ(fonts.result(), kwin::IDOK);

  // The line and fill style panels start as their table says and end only
  // by a press outside them.
  CKeloLineStylePanel line(POINT{0, 0}, nullptr);
  EXPECT_EQ(line.m_style.code2, 3);
  EXPECT_EQ(line.get_item_count(), 3);
  EXPECT_FALSE(line.null_line() || line.alpha());
  CKeloFillStylePanel fill(POINT{0, 0}, nullptr);
  EXPECT_EQ(fill.get_item_count(), 2);
}

TEST(StylePanels, TheLibraryInstallsItsPickersAndSwatchDrawing) {
  const style_picker_fn installed = SetStylePicker(nullptr);
  EXPECT_EQ(installed, &RunStylePopup);
  SetStylePicker(installed);
  EXPECT_EQ(GetSwatchPainter().polyline, &draw_styled_polyline);
  EXPECT_EQ(GetSwatchPainter().fill, &draw_fill_style_rect);
  EXPECT_NE(GetSwatchPainter().marker, nullptr);
}

TEST(StylePanels, PaintedPanelsMatchTheirReference) {
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  const int w = 420, h = 200;
  CDC c;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&c, w, h));
  c.SelectObject(&bitmap);
  c.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  c.SelectFont(uiConfig().UIFont().LogFont());
  // Each panel on its menu-coloured face at (x, y).
  auto paint = [&](CKeloStratumPanelBase& p, int x, int y) {
    const SIZE s = p.calc_win_size();
    c.SetViewportOrg(x, y);
    c.FillSolidRect(RECT{0, 0, s.cx, s.cy}, GetSysColor(COLOR_MENU));
    p.on_paint(c);
    c.SetViewportOrg(0, 0);
  };
  CKeloLinePatternPanel patterns(POINT{0, 0}, nullptr);
  patterns.add_null_line();
  patterns.m_penStyle = 2;
  patterns.on_mousemove(0, centre_of(patterns, 4));  // hovered
  paint(patterns, 0, 0);
  CKeloFontStylePanel fonts(POINT{0, 0}, nullptr);
  paint(fonts, 130, 0);
  CKeloMarkerStylePanel markers(POINT{0, 0}, 0xFFF, nullptr);
  markers.m_marker = marker_triangle_up;
  markers.on_lbuttondown(MK_LBUTTON, centre_of(markers, 5));  // pressed
  paint(markers, 205, 0);
  CKeloLineStylePanel line(POINT{0, 0}, nullptr);
  line.m_style = {1, 2, {200, 30, 30, 255}};
  paint(line, 265, 0);
  CKeloFillStylePanel fill(POINT{0, 0}, nullptr);
  fill.m_style = {2, 3, {30, 120, 200, 255}};
  paint(fill, 265, 60);
  image_canvas picture(w, h);
  picture.BitBlt(0, 0, w, h, &c, 0, 0, SRCCOPY);
  EXPECT_TRUE(kv_test::matches_golden(picture, graph_test::golden_dir(), "style_panels", 8, 0.01));
}

TEST(StylePanels, PanelsKeepToTheWorkArea) {
  // A second panel beside the clicked item (alignment 1), a picker's panel
  // below its button (alignment 0) and one at a point, each near the work
  // area's edges.
  const RECT item{200, 100, 320, 116};
  CKeloLinePatternPanel patterns(item, 1, nullptr);
  const SIZE size = patterns.calc_win_size();
  ASSERT_EQ(size.cx, 124);
  struct place_case {
    RECT work;
    POINT expected;
  } beside[] = {
      {{0, 0, 1280, 1024}, {318, 100}},             // right of the item, overlapping its edge by 2
      {{0, 0, 400, 1024}, {200 - 124 + 2, 100}},    // no room on the right: on its left
      {{0, 0, 1280, 150}, {318, 116 - size.cy}},    // no room below: its bottom at the item's
      {{0, 0, 400, 150}, {78, 116 - size.cy}},
  };
  for (const place_case& c : beside) {
    const POINT p = patterns.placement(size, c.work);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
  const RECT button{500, 300, 560, 322};
  CKeloLineStylePanel below(button, 0, nullptr);
  const SIZE s = below.calc_win_size();
  EXPECT_EQ(below.placement(s, RECT{0, 0, 1280, 1024}).y, 322);
  EXPECT_EQ(below.placement(s, RECT{0, 0, 1280, 1024}).x, 500 - 124 + 60);  // right-aligned to a narrow button
  EXPECT_EQ(below.placement(s, RECT{0, 0, 1280, 340}).y, 300 - s.cy);        // above it near the bottom
  CKeloFillStylePanel at_point(POINT{40, 1000}, nullptr);
  EXPECT_EQ(at_point.placement(at_point.calc_win_size(), RECT{0, 0, 1280, 1024}).y,
            1024 - at_point.calc_win_size().cy);
}

TEST(StylePanels, PaintedListsOfWidthsAndFillsMatchTheirReference) {
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  const int w = 270, h = 140;
  CDC c;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&c, w, h));
  c.SelectObject(&bitmap);
  c.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
  c.SelectFont(uiConfig().UIFont().LogFont());
  auto paint = [&](CKeloStratumPanelBase& p, int x) {
    const SIZE s = p.calc_win_size();
    c.SetViewportOrg(x, 0);
    c.FillSolidRect(RECT{0, 0, s.cx, s.cy}, GetSysColor(COLOR_MENU));
    p.on_paint(c);
    c.SetViewportOrg(0, 0);
  };
  // Widths: 3 selected, 1 hovered; fills: hatch 4 (item 6) selected, item 2 pressed.
  CKeloLineWidthPanel widths(POINT{0, 0}, nullptr);
  widths.m_width = 3;
  widths.on_mousemove(0, centre_of(widths, 0));
  paint(widths, 0);
  CKeloFillPatternPanel fills(POINT{0, 0}, nullptr);
  fills.m_style = {2, 4, {0, 0, 0, 255}};
  fills.on_lbuttondown(MK_LBUTTON, centre_of(fills, 2));
  paint(fills, 135);
  image_canvas picture(w, h);
  picture.BitBlt(0, 0, w, h, &c, 0, 0, SRCCOPY);
  EXPECT_TRUE(kv_test::matches_golden(picture, graph_test::golden_dir(), "style_panel_lists", 8, 0.01));
}

}  // namespace style_panels_test
