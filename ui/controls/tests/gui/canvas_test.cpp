// The canvas on an image: exclusive right and bottom edges, lines without
// their last point, text clipped to its rectangle, and a small scene against
// its kept reference picture (KELO_UPDATE_GOLDEN=1 writes it anew).
#include "platform/ui/canvas.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>
#include <string>

namespace canvas_test {

using namespace kwin;

namespace {

// The colour of a fresh image_canvas as pixel() gives it; the checks for untouched pixels rely on
// it.
constexpr std::uint32_t white = 0xFFFFFF;

// A COLORREF keeps red in its lowest byte while pixel() answers 0xRRGGBB, so red and blue change
// places: RGB(0, 0, 255) is 0xFF0000 as a COLORREF and becomes 0x0000FF.
std::uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace

TEST(Canvas, RectanglesExcludeRightAndBottom) {
  image_canvas c(20, 20);
  // Covers x from 2 to 6 and y from 3 to 8, which is 5 by 6 pixels; the checks take both inner
  // corners and the first pixel past each edge.
  c.fill_rect({2, 3, 7, 9}, RGB(255, 0, 0));
  EXPECT_EQ(c.pixel(2, 3), 0xFF0000u);
  EXPECT_EQ(c.pixel(6, 8), 0xFF0000u);
  EXPECT_EQ(c.pixel(7, 8), white);
  EXPECT_EQ(c.pixel(6, 9), white);
  EXPECT_EQ(c.pixel(1, 3), white);
  c.fill_rect({10, 10, 10, 15}, RGB(0, 0, 255));  // empty
  EXPECT_EQ(c.pixel(10, 10), white);
}

TEST(Canvas, LinesLeaveTheirLastPointOut) {
  image_canvas c(20, 20);
  const COLORREF blue = RGB(0, 0, 255);
  c.line({2, 2}, {10, 2}, blue);
  EXPECT_EQ(c.pixel(2, 2), rgb(blue));
  EXPECT_EQ(c.pixel(9, 2), rgb(blue));
  EXPECT_EQ(c.pixel(10, 2), white);
  // The point left out is the one the line ends at, not the one with the larger coordinate: drawn
  // upwards, y = 5 stays white and y = 15 is painted.
  c.line({5, 15}, {5, 5}, blue);  // upwards: 15 down to 6
  EXPECT_EQ(c.pixel(5, 15), rgb(blue));
  EXPECT_EQ(c.pixel(5, 6), rgb(blue));
  EXPECT_EQ(c.pixel(5, 5), white);
  c.line({12, 12}, {16, 16}, blue);
  EXPECT_EQ(c.pixel(12, 12), rgb(blue));
  EXPECT_EQ(c.pixel(15, 15), rgb(blue));
  EXPECT_EQ(c.pixel(16, 16), white);
}

TEST(Canvas, TextStaysInsideItsRectangle) {
  image_canvas c(120, 40);
  const LOGFONTW font = MakeLogFont(u"MS UI Gothic", 12);
  const RECT clip{10, 10, 50, 25};
  c.draw_text(u"A long text that does not fit", clip, font, RGB(0, 0, 0), DT_LEFT | DT_VCENTER);
  int inside = 0, outside = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      if (c.pixel(x, y) != white) {
        ++(in ? inside : outside);
      }
    }
  // Without a minimum of ink inside, a canvas that drew no text at all would pass the check for
  // none outside.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  const SIZE extent = c.text_extent(u"A long text that does not fit", font);
  // The whole text is wider than the 40-pixel rectangle, so the clipping above really had
  // something to cut.
  EXPECT_GT(extent.cx, clip.width());
  EXPECT_GE(extent.cy, 16);
}

TEST(Canvas, SceneMatchesItsReference) {
  image_canvas c(160, 60);
  c.fill_rect({0, 0, 160, 20}, GetSysColor(COLOR_BTNFACE));
  // The end x = 160 is one past the last column; as the end point is left out, the line reaches
  // 159.
  c.line({0, 19}, {160, 19}, GetSysColor(COLOR_BTNSHADOW));
  // A hex escape takes in every hex digit that follows, so each one here has to end at a backslash
  // or a space.
  c.draw_text(u"Depth \x6D78\x6C34\x6DF1 (m)", {4, 0, 156, 19}, MakeLogFont(u"MS UI Gothic", 9), RGB(0, 0, 0),
              DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  c.fill_rect({10, 30, 50, 50}, RGB(51, 153, 255));
  c.line({60, 30}, {150, 55}, RGB(200, 0, 0));
  c.draw_text(u"Right", {60, 30, 150, 50}, MakeLogFont(u"Times New Roman", 10), RGB(0, 96, 0), DT_RIGHT);

  std::string reference = KELO_GUI_TEST_DATA;
  reference += "/canvas_scene.png";
  // With the variable set the picture is written and then read back below, so such a run compares
  // the scene with itself.
  if (std::getenv("KELO_UPDATE_GOLDEN")) {
    ASSERT_TRUE(c.save_png(reference));
  }
  wxImage kept;
  ASSERT_TRUE(kept.LoadFile(reference, wxBITMAP_TYPE_PNG)) << reference;
  // The sizes must agree before the loop, which reads both pictures at the same x and y.
  ASSERT_EQ(kept.GetWidth(), c.width());
  ASSERT_EQ(kept.GetHeight(), c.height());
  // Tolerance: 24 per channel, and at most 1 % of the pixels beyond it.
  int beyond = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const std::uint32_t p = c.pixel(x, y);
      // The channels become int before subtracting, since an unsigned difference would wrap
      // instead of going negative.
      const int d[3] = {std::abs(int(p >> 16) - kept.GetRed(x, y)), std::abs(int((p >> 8) & 0xFF) - kept.GetGreen(x, y)),
                        std::abs(int(p & 0xFF) - kept.GetBlue(x, y))};
      if (d[0] > 24 || d[1] > 24 || d[2] > 24) ++beyond;
    }
  // For 160 x 60 = 9600 pixels the limit is 96. A pixel counts once, however many of its channels
  // are off.
  EXPECT_LE(beyond, c.width() * c.height() / 100) << "pixels beyond the tolerance: " << beyond;
}

}  // namespace canvas_test
