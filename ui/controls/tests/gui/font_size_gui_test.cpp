// Logical fonts come out the same size wherever they are drawn: the canvas
// and the toolkit's windows (trees, tool-bar fields, grid editors) give a
// negative height as the em and a positive one as the cell the em fills
// (a role face's cell as the face it stands for has it).
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_pos.h"

namespace font_size_gui_test {

kwin::LOGFONTW logfont(int height, const std::u16string& face) {
  kwin::LOGFONTW f;
  f.lfHeight = height;
  face.copy(f.lfFaceName, face.size());
  return f;
}

// Rows of dark ink in the text "H" drawn by the canvas.
int canvas_ink_rows(const kwin::LOGFONTW& font) {
  kwin::image_canvas c(80, 60);
  c.FillSolidRect(kwin::RECT{0, 0, 80, 60}, 0xFFFFFF);
  c.SelectFont(font);
  c.SetTextColor(0);
  c.SetBkMode(kwin::TRANSPARENT);
  c.TextOut(5, 5, u"H");
  int rows = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (((c.pixel(x, y) >> 8) & 0xFF) < 128) {
        ++rows;
        break;
      }
  return rows;
}

// The same with the toolkit's font for the logical font.
int toolkit_ink_rows(const kwin::LOGFONTW& font) {
  wxBitmap bitmap(80, 60, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(kwin::wx_font_of(font));
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText("H", 5, 5);
  }
  const wxImage image = bitmap.ConvertToImage();
  int rows = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetGreen(x, y) < 128) {
        ++rows;
        break;
      }
  return rows;
}

TEST(FontSizeGui, EmOfNegativeZeroAndCellHeights) {
  const struct {
    int height;
    const char16_t* face;
    int em;
  } rows[] = {
      {-12, u"MS UI Gothic", 12},     // a negative height is the em
      {0, u"MS UI Gothic", 12},       // the default
      {12, u"MS UI Gothic", 12},      // the interface face fills its cell with the em
      {20, u"Times New Roman", 17},   // the splash box's cell of 20
  };
  for (const auto& r : rows)
    EXPECT_EQ(kwin::font_em_pixels(logfont(r.height, r.face)), r.em) << r.height;
  // A family used as it stands: the cell the canvas makes is the height
  // asked for (within the rounding of a whole-pixel em; the em itself as
  // the cell would give 29).
  const kwin::LOGFONTW cell = logfont(20, u"Noto Sans CJK JP");
  EXPECT_LT(kwin::font_em_pixels(cell), 20);
  kwin::image_canvas c(10, 10);
  c.SelectFont(cell);
  kwin::TEXTMETRICW tm{};
  ASSERT_TRUE(c.GetTextMetrics(&tm));
  EXPECT_NEAR(tm.tmHeight, 20, 2);
}

TEST(FontSizeGui, ToolkitWindowsDrawTheCanvasSize) {
  const struct {
    int height;
    const char16_t* face;
  } rows[] = {
      {-12, u"MS UI Gothic"},     // the UI font of trees and tool-bar fields
      {-16, u"MS UI Gothic"},
      {15, u"MS UI Gothic"},      // a cell height
      {-12, u"Times New Roman"},
  };
  for (const auto& r : rows) {
    const kwin::LOGFONTW font = logfont(r.height, r.face);
    const int canvas = canvas_ink_rows(font);
    EXPECT_GT(canvas, 5);
    EXPECT_NEAR(toolkit_ink_rows(font), canvas, 1) << r.height;
  }
}

}  // namespace font_size_gui_test
