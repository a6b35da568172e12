// Style samples and the marker renderer: marker geometry, the renderer's
// passes, key colour and hollow fills, the blended markers against direct
// drawing, swatch and name placement, names, and a sheet of every sample
// against its reviewed reference picture.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/graph/marker_renderer.h"
#include "ui/graph/style_draw.h"
#include "ui/graph/tests/graph_test_util.h"

namespace style_draw_test {

using namespace Kelo;
using namespace kwin;

namespace {

constexpr std::uint32_t white = 0xFFFFFF;

// A COLORREF keeps red in its lowest byte, while the pixels compared here keep blue there, so the
// bytes are swapped: RGB(255, 102, 0) is stored as 0x0066FF and comes back as 0xFF6600.
std::uint32_t to_rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Right and bottom are exclusive, so a width is simply right - left. The box starts inside out so
// that the first inked pixel sets all four edges; on a blank canvas it stays that way, and right
// == -1 means nothing was drawn.
RECT ink_box(const image_canvas& c, std::uint32_t background = white) {
  RECT r{c.width(), c.height(), -1, -1};
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.pixel(x, y) != background) {
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

// The one pixel black pen and red brush match black_line and red_fill below. The comparison of
// blended and direct markers relies on that, so change them together.
void marker_with_pen(canvas& c, POINT centre, point_marker_type type, int size) {
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CBrush brush(RGB(255, 0, 0));
  CPen* old_pen = c.SelectObject(&pen);
  CBrush* old_brush = c.SelectObject(&brush);
  draw_item_marker(&c, centre, type, size);
  // The canvas outlives the local pen and brush, so the previous objects must be selected again
  // before this function returns.
  c.SelectObject(old_pen);
  c.SelectObject(old_brush);
}

const shape_line_style black_line{0, 1, {0, 0, 0, 255}};
const shape_fill_style red_fill{0, 0, {255, 0, 0, 255}};

}  // namespace

TEST(StyleMarkers, ShapesCoverTheirBoxes) {
  struct row {
    point_marker_type type;
    int width, height;
  };
  // Size 5: s = 4, so the square is 9 pixels across and the circle (on n) 11.
  const row rows[] = {{marker_square, 9, 9}, {marker_circle, 11, 11}, {marker_diamond, 11, 11},
                      {marker_plus, 9, 9},   {marker_x_cross, 9, 9}};
  for (const row& r : rows) {
    image_canvas c(40, 40);
    marker_with_pen(c, {20, 20}, r.type, 5);
    const RECT box = ink_box(c);
    EXPECT_EQ(box.right - box.left, r.width) << r.type;
    EXPECT_EQ(box.bottom - box.top, r.height) << r.type;
  }
  // 11 is one past the last drawable type, the value the marker panel offers as "no marker". It
  // must leave no ink at all.
  image_canvas none(20, 20);
  marker_with_pen(none, {10, 10}, point_marker_type(11), 5);
  EXPECT_EQ(ink_box(none).right, -1);
}

TEST(StyleMarkers, RendererPassesKeyAndHollowFill) {
  // The width limit depends on the shape: the X cross drops from 3 to 1 but keeps 2, while the
  // square keeps 3.
  const shape_line_style thick{0, 3, {0, 0, 0, 255}}, medium{0, 2, {0, 0, 0, 255}};
  EXPECT_EQ(CKeloMarkerRenderer(marker_x_cross, 5, thick, red_fill, 1).EffectiveLineWidth(), 1);
  EXPECT_EQ(CKeloMarkerRenderer(marker_x_cross, 5, medium, red_fill, 1).EffectiveLineWidth(), 2);
  EXPECT_EQ(CKeloMarkerRenderer(marker_square, 5, thick, red_fill, 1).EffectiveLineWidth(), 3);

  // The key colour must differ from both line and fill. With black and red in use it is RGB(0, 0,
  // 1); a line of that colour pushes it to RGB(0, 1, 1), and a fill of that one pushes it on to
  // RGB(1, 1, 1).
  const shape_line_style key_line{0, 1, {0, 0, 1, 255}};
  const shape_fill_style key_fill{0, 0, {0, 1, 1, 255}};
  EXPECT_EQ(CKeloMarkerRenderer(marker_square, 5, key_line, red_fill, 1).KeyColor(), RGB(0, 1, 1));
  EXPECT_EQ(CKeloMarkerRenderer(marker_square, 5, key_line, key_fill, 1).KeyColor(), RGB(1, 1, 1));
  EXPECT_EQ(CKeloMarkerRenderer(marker_square, 5, black_line, red_fill, 1).KeyColor(), RGB(0, 0, 1));

  // A fill without alpha is hollow, whatever its type.
  const shape_fill_style clear{0, 0, {255, 0, 0, 0}};
  const CKeloMarkerRenderer hollow(marker_square, 6, black_line, clear, 1);
  image_canvas c(40, 40);
  hollow.Draw(c, {20, 20});
  EXPECT_FALSE(hollow.InFallback());
  EXPECT_EQ(c.pixel(20, 20), white);
  // A size 6 square reaches 5 pixels to each side of its centre, so this pixel lies on the
  // outline, which is still drawn around a hollow fill.
  EXPECT_NE(c.pixel(20 - 5, 20), white);
}

TEST(StyleMarkers, BlendedMarkersMatchDirectDrawing) {
  for (int type = 0; type <= 10; ++type) {
    const CKeloMarkerRenderer r(point_marker_type(type), 6, black_line, red_fill, 1);
    ASSERT_FALSE(r.InFallback());
    image_canvas blended(40, 40), direct(40, 40);
    r.Draw(blended, {20, 20});
    marker_with_pen(direct, {20, 20}, point_marker_type(type), 6);
    // Coverage softens the edges and the reduction puts the big marker's
    // centre pixel a fraction of a pixel off, but the marker stays where it
    // is drawn: the mean difference over its box stays small.
    const int n = r.ImageSide();
    long total = 0;
    // The box is n pixels wide from 20 - n / 2; an n of 13, for example, covers 14 to 26, with the
    // centre pixel in the middle.
    for (int y = 20 - n / 2; y < 20 - n / 2 + n; ++y)
      for (int x = 20 - n / 2; x < 20 - n / 2 + n; ++x)
        for (int k = 0; k < 3; ++k)
          total += std::abs(int((blended.pixel(x, y) >> (8 * k)) & 0xFF) - int((direct.pixel(x, y) >> (8 * k)) & 0xFF));
    // Dividing by the pixels and their three channels gives a mean on the 0 to 255 scale, so the
    // limit of 36 is about 14 percent of the full range.
    EXPECT_LT(double(total) / (n * n * 3), 36.0) << "type " << type;
  }
}

TEST(StyleItems, SwatchNameAndGradientPlacement) {
  graph_test::pin_fonts();
  image_canvas c(60, 16);
  draw_item_color(&c, {0, 0, 40, 16}, {0, 128, 0, 255}, true, false);
  // These three neighbouring columns fix the swatch's right side: the last filled one, a single
  // shadow-coloured edge, then blank.
  EXPECT_EQ(c.pixel(30, 8), 0x008000u);
  EXPECT_EQ(c.pixel(31, 8), to_rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(c.pixel(32, 8), white);
  // The gap right of the swatch must be blank over the full height; columns from 36 on are not
  // checked.
  for (int y = 0; y < 16; ++y)
    for (int x = 32; x < 36; ++x) EXPECT_EQ(c.pixel(x, y), white) << x << "," << y;

  image_canvas g(20, 10);
  draw_item_rect(&g, {0, 0, 20, 10}, black_line, {0, 0, 0, 255}, {255, 255, 255, 255}, false, dr_border_none);
  EXPECT_EQ(g.pixel(0, 0), 0u);
  EXPECT_EQ(g.pixel(0, 9), 0u);  // no frame: the left column keeps the gradient's first colour
  // The gradient runs left to right, from black to white. The last column only has to be nearly
  // white, and one channel is enough to test a grey.
  EXPECT_GT(g.pixel(19, 5) & 0xFF, 0xE0u);
}

TEST(StyleItems, NamesAndWidthTexts) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // Hatch keys are code2 + 2, so hatch 3 gives 5. Hatch 9 is outside the list and gives -1, whose
  // name is empty.
  EXPECT_EQ(fill_pattern_key({2, 3, {}}), 5);
  EXPECT_EQ(fill_pattern_name(5), std::u16string(keloview_resources().getString(128).GetString()));
  // The comparison above would also pass if both texts were empty, so this rules that out.
  EXPECT_FALSE(fill_pattern_name(5).empty());
  EXPECT_EQ(fill_pattern_key({2, 9, {}}), -1);
  EXPECT_TRUE(fill_pattern_name(-1).empty());
  EXPECT_EQ(line_pattern_name(5), std::u16string(keloview_resources().getString(117).GetString()));
  EXPECT_EQ(line_width_text(7), u"7px");
  // A width of 0 is shown as one pixel, just as the width panel selects its first item for 0.
  EXPECT_EQ(line_width_text(0), u"1px");
  EXPECT_EQ(style_color_name(RGB(1, 2, 3)), u"1, 2, 3");
}

TEST(StyleItems, SheetOfSamples) {
  graph_test::pin_fonts();
  ASSERT_TRUE(kv_test::load_keloview_texts());
  image_canvas c(360, 300);
  CFont font;
  font.CreateFontIndirect(MakeLogFont(u"MS UI Gothic", 9));
  c.SelectObject(&font);
  // Markers: direct, then blended, with a thick line for the X and plus halos.
  const shape_line_style thick{0, 3, {0, 0, 160, 255}};
  const shape_fill_style yellow{0, 0, {255, 220, 0, 255}};
  // Eleven columns 30 pixels apart put the last centre at x = 314, inside the 360 pixel sheet.
  for (int t = 0; t <= 10; ++t) {
    marker_with_pen(c, {14 + 30 * t, 14}, point_marker_type(t), 8);
    CKeloMarkerRenderer(point_marker_type(t), 8, black_line, red_fill, 1).Draw(c, {14 + 30 * t, 40});
    CKeloMarkerRenderer(point_marker_type(t), 7, thick, yellow, 1).Draw(c, {14 + 30 * t, 68});
  }
  // Six rows of 16 pixels end at y = 182, just above the fill rows. The widths cycle through 1, 2
  // and 3.
  for (int style = 0; style <= 5; ++style) {
    const RECT r{0, 86 + 16 * style, 170, 102 + 16 * style};
    draw_line_pattern_item(&c, r, style, 1 + style % 3, RGB(0, 0, 128), true);
  }
  for (int w = 1; w <= 4; ++w) draw_line_width_item(&c, {180, 86 + 16 * (w - 1), 350, 102 + 16 * (w - 1)}, w);
  for (int key = 0; key < 8; ++key) {
    // This reverses fill_pattern_key: keys 0 and 1 are code1 itself, and higher ones are hatches,
    // so key 6 becomes {2, 4}.
    const shape_fill_style f{key < 2 ? key : 2, key < 2 ? 0 : key - 2, {0, 128, 0, 255}};
    draw_fill_style_rect(&c, {0, 186 + 14 * key, 170, 200 + 14 * key}, f, RGB(0, 128, 0), true);
  }
  const shape_fill_style hatch{2, 4, {200, 0, 0, 255}};
  draw_item_fill(&c, {180, 150, 260, 180}, {1, 1, {0, 0, 0, 255}}, hatch);
  draw_item_rect(&c, {270, 150, 350, 180}, {0, 2, {0, 0, 255, 255}}, {0, 0, {255, 255, 128, 255}});
  draw_item_rect(&c, {180, 190, 350, 210}, black_line, {0, 0, 255, 255}, {255, 255, 255, 255}, false, dr_border_frame);
  // This differs from the gradient above in both the direction flag and the border mode, so the
  // sheet covers both variants.
  draw_item_rect(&c, {180, 215, 260, 245}, black_line, {255, 0, 0, 255}, {255, 255, 0, 255}, true, dr_border_top_gap);
  draw_item_color(&c, {180, 250, 350, 266}, {255, 102, 0, 255}, true, false);
  draw_item_color(&c, {180, 270, 350, 286}, {51, 102, 255, 255}, true, true);
  const POINT zig[] = {{270, 220}, {290, 240}, {310, 220}, {330, 240}, {350, 220}};
  draw_line(&c, zig, 5, {3, 2, {128, 0, 128, 255}});
  draw_item_line(&c, {180, 286, 350, 298}, {2, 1, {0, 0, 0, 255}});
  // The whole sheet is compared as one picture, so moving or adding a sample also calls for a new
  // reference.
  EXPECT_TRUE(kv_test::matches_golden(c, graph_test::golden_dir(), "style_samples", 8, 0.01));
}

}  // namespace style_draw_test
