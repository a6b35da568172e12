// The canvas's pixel semantics on an image: pens (styled, alternate,
// wide and flat-ended), raster operations, brushes (solid, hatch, pattern),
// shapes, focus rectangles, clipping and origins, icons, blits, stretched
// DIBs, alpha blending and drawing into DIB sections; a scene of all of it
// against its kept reference picture, exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "ui/controls/tests/golden_image.h"

namespace canvas_primitives_test {

using namespace kwin;

namespace {

const std::string golden_dir = std::string(KELO_TEST_DATA_DIR) + "/golden";
constexpr std::uint32_t white = 0xFFFFFF;


int count_colour(const image_canvas& c, std::uint32_t colour, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += c.pixel(x, y) == colour;
  return n;
}

// A 24-bit bottom-up DIB header of the size.
struct dib24 {
  BITMAPINFO info{};
  explicit dib24(int w, int h, int bits = 24) {
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  }
};

}  // namespace

TEST(CanvasPens, StyledOnePixelPensFollowTheirPatterns) {
  struct row {
    UINT style;
    std::vector<int> lit;  // the first pixels: 1 lit, 0 not
  };
  const std::vector<row> rows = {
      {PS_SOLID, {1, 1, 1, 1, 1, 1}},
      {PS_ALTERNATE, {1, 0, 1, 0, 1, 0}},
      {PS_DOT, {1, 1, 1, 0, 0, 0, 1}},
      {PS_DASH, std::vector<int>(18, 1)},
  };
  for (const row& r : rows) {
    image_canvas c(40, 3);
    CPen pen(r.style, 1, RGB(0, 0, 0));
    c.SelectObject(&pen);
    c.SetBkMode(TRANSPARENT);
    c.MoveTo(0, 1);
    c.LineTo(40, 1);
    for (std::size_t i = 0; i < r.lit.size(); ++i)
      EXPECT_EQ(c.pixel(int(i), 1), r.lit[i] ? 0u : white) << "style " << r.style << " pixel " << i;
  }
  // A dash's gap takes the background colour in opaque mode.
  image_canvas c(40, 3);
  CPen dash(PS_DASH, 1, RGB(0, 0, 0));
  c.SelectObject(&dash);
  c.SetBkColor(RGB(255, 0, 0));
  c.MoveTo(0, 1);
  c.LineTo(40, 1);
  EXPECT_EQ(c.pixel(17, 1), 0u);
  EXPECT_EQ(c.pixel(18, 1), 0xFF0000u);
  EXPECT_EQ(c.pixel(24, 1), 0u);
}

TEST(CanvasPens, RasterOperationsOfPens) {
  // Pen 0x808080 over a face of (240, 240, 240) and over black.
  struct row {
    int rop;
    std::uint32_t on_face, on_black;
  };
  const std::vector<row> rows = {
      {R2_COPYPEN, 0x808080, 0x808080},     {R2_NOTMERGEPEN, 0x0F0F0F, 0x7F7F7F},
      {R2_XORPEN, 0x707070, 0x808080},      {R2_NOT, 0x0F0F0F, 0xFFFFFF},
      {R2_MASKPEN, 0x808080, 0x000000},     {R2_MERGEPEN, 0xF0F0F0, 0x808080},
      {R2_NOP, 0xF0F0F0, 0x000000},         {R2_BLACK, 0, 0},
      {R2_WHITE, 0xFFFFFF, 0xFFFFFF},       {R2_NOTCOPYPEN, 0x7F7F7F, 0x7F7F7F},
  };
  for (const row& r : rows) {
    image_canvas c(4, 2);
    c.FillSolidRect(RECT{0, 0, 4, 1}, RGB(240, 240, 240));
    c.FillSolidRect(RECT{0, 1, 4, 2}, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
    c.SelectObject(&pen);
    c.SetROP2(r.rop);
    c.MoveTo(1, 0);
    c.LineTo(1, 2);
    EXPECT_EQ(c.pixel(1, 0), r.on_face) << "rop " << r.rop;
    EXPECT_EQ(c.pixel(1, 1), r.on_black) << "rop " << r.rop;
  }
}

TEST(CanvasPens, WidePensHaveTheirCaps) {
  // A flat-ended pen stops at the end points; a round one goes past them.
  image_canvas c(40, 20);
  CPen flat, round(PS_SOLID, 5, RGB(0, 0, 0));
  LOGBRUSH b;
  b.lbColor = 0;
  ASSERT_TRUE(flat.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, &b));
  c.SelectObject(&flat);
  c.MoveTo(10, 5);
  c.LineTo(30, 5);
  EXPECT_EQ(c.pixel(10, 5), 0u);
  EXPECT_EQ(c.pixel(8, 5), white);
  EXPECT_EQ(c.pixel(20, 3), 0u);
  EXPECT_EQ(c.pixel(20, 7), 0u);
  EXPECT_EQ(c.pixel(20, 8), white);
  c.SelectObject(&round);
  c.MoveTo(10, 14);
  c.LineTo(30, 14);
  EXPECT_EQ(c.pixel(8, 14), 0u);
  // A cosmetic pen of the extended form is one pixel or nothing.
  CPen cosmetic;
  EXPECT_FALSE(cosmetic.CreatePen(PS_COSMETIC | PS_SOLID, 3, &b));
  EXPECT_TRUE(cosmetic.CreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &b));
}

TEST(CanvasShapes, RectanglesEllipsesAndTheNullPen) {
  image_canvas c(30, 30);
  CBrush red(RGB(255, 0, 0));
  c.SelectObject(&red);
  c.Rectangle(2, 2, 8, 8);  // black outline 2..7, red inside 3..6
  EXPECT_EQ(c.pixel(2, 2), 0u);
  EXPECT_EQ(c.pixel(7, 7), 0u);
  EXPECT_EQ(c.pixel(8, 8), white);
  EXPECT_EQ(c.pixel(3, 3), 0xFF0000u);
  EXPECT_EQ(c.pixel(6, 6), 0xFF0000u);
  // Without a pen the figure is one pixel smaller at the right and bottom.
  c.SelectStockObject(NULL_PEN);
  c.Rectangle(10, 2, 16, 8);
  EXPECT_EQ(c.pixel(10, 2), 0xFF0000u);
  EXPECT_EQ(c.pixel(14, 6), 0xFF0000u);
  EXPECT_EQ(c.pixel(15, 6), white);
  EXPECT_EQ(c.pixel(14, 7), white);
  // An ellipse stays inside its rectangle and is symmetric.
  c.SelectStockObject(BLACK_PEN);
  c.Ellipse(2, 12, 22, 26);
  EXPECT_EQ(c.pixel(12, 12), 0u);  // top of the outline
  EXPECT_EQ(c.pixel(12, 25), 0u);  // bottom
  EXPECT_EQ(c.pixel(2, 19), 0u);
  EXPECT_EQ(c.pixel(21, 19), 0u);
  EXPECT_EQ(c.pixel(22, 19), white);
  EXPECT_EQ(c.pixel(12, 19), 0xFF0000u);
  for (int y = 12; y < 26; ++y)
    for (int x = 2; x < 22; ++x) ASSERT_EQ(c.pixel(x, y), c.pixel(23 - x, y)) << x << "," << y;
  // Out-of-order and empty rectangles.
  c.FillSolidRect(RECT{28, 28, 25, 25}, RGB(0, 0, 255));
  EXPECT_EQ(c.pixel(26, 26), 0x0000FFu);
  c.FillRect(RECT{5, 5, 5, 9}, &red);
  c.Rectangle(0, 0, 0, 0);
}

TEST(CanvasBrushes, HatchAndPatternBrushes) {
  image_canvas c(16, 16);
  CBrush hatch(HS_CROSS, RGB(0, 0, 255));
  c.SetBkMode(TRANSPARENT);
  c.FillRect(RECT{0, 0, 16, 16}, &hatch);
  EXPECT_EQ(count_colour(c, 0x0000FF, {0, 0, 8, 8}), 15);  // one row and one column of each 8 x 8 cell
  EXPECT_EQ(c.pixel(7, 0), 0x0000FFu);
  EXPECT_EQ(c.pixel(0, 0), white);
  // Opaque: the gaps take the background colour.
  c.SetBkMode(OPAQUE);
  c.SetBkColor(RGB(0, 255, 0));
  CBrush diag(HS_FDIAGONAL, RGB(0, 0, 0));
  c.FillRect(RECT{0, 0, 8, 8}, &diag);
  EXPECT_EQ(c.pixel(3, 3), 0u);
  EXPECT_EQ(c.pixel(3, 4), 0x00FF00u);
  // A monochrome pattern: 0 bits in the text colour, 1 bits in the background colour.
  const unsigned char checker[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  CBitmap bits;
  ASSERT_TRUE(bits.CreateBitmap(8, 8, 1, 1, checker));
  CBrush pattern;
  ASSERT_TRUE(pattern.CreatePatternBrush(&bits));
  c.SetTextColor(RGB(255, 0, 0));
  c.SetBkColor(RGB(255, 255, 0));
  c.FillRect(RECT{8, 8, 16, 16}, &pattern);
  EXPECT_EQ(c.pixel(8, 8), 0xFFFF00u);
  EXPECT_EQ(c.pixel(9, 8), 0xFF0000u);
  EXPECT_EQ(c.pixel(8, 9), 0xFF0000u);
}

TEST(CanvasShapes, FocusRectangleInvertsEveryOtherPixelAndGoesAway) {
  image_canvas c(12, 10);
  c.FillSolidRect(RECT{0, 0, 12, 10}, RGB(240, 240, 240));
  c.DrawFocusRect({1, 1, 11, 9});
  EXPECT_EQ(c.pixel(1, 1), 0x0F0F0Fu);
  EXPECT_EQ(c.pixel(2, 1), 0xF0F0F0u);
  EXPECT_EQ(c.pixel(3, 1), 0x0F0F0Fu);
  EXPECT_EQ(c.pixel(5, 5), 0xF0F0F0u);
  EXPECT_EQ(count_colour(c, 0x0F0F0F, {0, 0, 12, 10}), 16);
  c.DrawFocusRect({1, 1, 11, 9});
  EXPECT_EQ(count_colour(c, 0xF0F0F0, {0, 0, 12, 10}), 120);
}

TEST(CanvasState, ClipRegionsOriginsAndSavedStates) {
  image_canvas c(20, 20);
  c.SaveDC();
  c.SetWindowOrg(-5, -5);  // logical (0, 0) is device (5, 5)
  c.IntersectClipRect({0, 0, 10, 10});
  c.ExcludeClipRect({2, 2, 4, 4});
  c.FillSolidRect(RECT{-5, -5, 20, 20}, RGB(0, 0, 0));
  EXPECT_EQ(c.pixel(4, 4), white);
  EXPECT_EQ(c.pixel(5, 5), 0u);
  EXPECT_EQ(c.pixel(14, 14), 0u);
  EXPECT_EQ(c.pixel(15, 15), white);
  EXPECT_EQ(c.pixel(7, 7), white);  // excluded
  RECT box;
  EXPECT_EQ(c.GetClipBox(&box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
  // An empty clip draws nothing.
  c.IntersectClipRect({50, 50, 60, 60});
  c.FillSolidRect(RECT{-5, -5, 20, 20}, RGB(255, 0, 0));
  EXPECT_EQ(count_colour(c, 0xFF0000, {0, 0, 20, 20}), 0);
  ASSERT_TRUE(c.RestoreDC(-1));
  c.FillSolidRect(RECT{18, 18, 20, 20}, RGB(255, 0, 0));
  EXPECT_EQ(c.pixel(19, 19), 0xFF0000u);
  EXPECT_FALSE(c.RestoreDC(-1));
}

// A font selected over one chosen by description (as a fresh device
// context chooses its message font) is put back with the object the
// selection returned: the description comes back and the canvas keeps no
// hold on the caller's font, which may be gone by the next selection.
TEST(CanvasState, FontsPutBackOverADescribedFont) {
  CDC dc;
  const LOGFONTW described = dc.GetCurrentFont();
  CFont* next_previous = nullptr;
  for (int round = 0; round < 2; ++round) {
    LOGFONTW big = described;
    big.lfHeight = -40 - round;
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(big);
    CFont* previous = dc.SelectObject(font.get());
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(dc.GetCurrentFont(), big);
    EXPECT_EQ(dc.SelectObject(previous), font.get());
    EXPECT_EQ(dc.GetCurrentFont(), described);
    font.reset();
    if (round == 1) {
      EXPECT_EQ(previous, next_previous) << "the same object for the same description";
    }
    next_previous = previous;
  }
  CFont other;
  other.CreateFontIndirect(LOGFONTW{});
  EXPECT_EQ(dc.SelectObject(&other), next_previous) << "not the font that is gone";
}

TEST(CanvasPictures, BlitsStretchesAndAlphaBlends) {
  CDC mem;
  CBitmap bmp;
  ASSERT_TRUE(bmp.CreateCompatibleBitmap(&mem, 4, 4));
  CBitmap* old = mem.SelectObject(&bmp);
  ASSERT_NE(old, nullptr);
  mem.FillSolidRect(RECT{0, 0, 4, 4}, RGB(255, 0, 0));
  mem.FillSolidRect(RECT{2, 0, 4, 4}, RGB(0, 0, 255));
  image_canvas c(20, 10);
  EXPECT_TRUE(c.BitBlt(1, 1, 4, 4, &mem, 0, 0, SRCCOPY));
  EXPECT_EQ(c.pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(c.pixel(3, 1), 0x0000FFu);
  EXPECT_EQ(c.pixel(5, 1), white);
  // A stretched copy doubles each pixel.
  EXPECT_TRUE(c.StretchBlt(6, 0, 8, 8, &mem, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(c.pixel(9, 0), 0xFF0000u);
  EXPECT_EQ(c.pixel(10, 0), 0x0000FFu);
  // SRCAND keeps what both have.
  EXPECT_TRUE(c.BitBlt(1, 6, 4, 2, &mem, 0, 0, SRCAND));
  EXPECT_EQ(c.pixel(1, 6), 0xFF0000u);
  // Half alpha over white.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  EXPECT_TRUE(c.AlphaBlend(15, 0, 4, 4, &mem, 0, 0, 4, 4, half));
  EXPECT_EQ(c.pixel(15, 0), 0xFF7F7Fu);
  // A source rectangle outside the source fails and draws nothing.
  EXPECT_FALSE(c.AlphaBlend(15, 5, 4, 4, &mem, 2, 2, 4, 4, half));
  EXPECT_FALSE(c.BitBlt(0, 0, 0, 5, &mem, 0, 0, SRCCOPY));
  EXPECT_EQ(mem.SelectObject(old), &bmp);
}

TEST(CanvasPictures, StretchedDibsCountRowsFromTheBottom) {
  // A 2 x 2 bottom-up 24-bit DIB: the bottom row red, green; the top row blue, white.
  dib24 h(2, 2);
  const unsigned char bits[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  image_canvas c(8, 8);
  EXPECT_EQ(c.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, &h.info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(c.pixel(3, 0), 0xFFFFFFu);
  EXPECT_EQ(c.pixel(1, 3), 0xFF0000u);
  EXPECT_EQ(c.pixel(2, 3), 0x00FF00u);
  // Source y 0 height 1 is the bottom row.
  EXPECT_EQ(c.StretchDIBits(4, 4, 2, 1, 0, 0, 2, 1, bits, &h.info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(c.pixel(4, 4), 0xFF0000u);
  // Bad headers and rectangles draw nothing.
  dib24 bad(2, 2, 7);
  EXPECT_EQ(c.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &bad.info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(c.StretchDIBits(0, 0, 2, 2, 1, 1, 2, 2, bits, &h.info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(c.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, nullptr, &h.info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(CanvasPictures, DibSectionsSeeDrawingAfterGdiFlushAndDrawingSeesTheirBits) {
  dib24 h(3, 2);
  void* raw = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &h.info, DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  auto* bits = static_cast<unsigned char*>(raw);
  CBitmap bmp;
  ASSERT_TRUE(bmp.Attach(dib));
  CDC mem;
  mem.SelectObject(&bmp);
  mem.FillSolidRect(RECT{0, 0, 3, 1}, RGB(10, 20, 30));  // the top row: memory row 1
  GdiFlush();
  EXPECT_EQ(bits[12], 30);  // stride 12: row 1 starts at byte 12, blue first
  EXPECT_EQ(bits[13], 20);
  EXPECT_EQ(bits[14], 10);
  EXPECT_EQ(bits[0], 0);
  bits[0] = 255;  // bottom-left pixel blue, written directly
  EXPECT_EQ(mem.GetPixel(0, 1), RGB(0, 0, 255));
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(10, 20, 30));
  // Unreadable headers make no section.
  dib24 zero(0, 2);
  void* none = &raw;
  EXPECT_EQ(CreateDIBSection(nullptr, &zero.info, DIB_RGB_COLORS, &none, nullptr, 0), nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST(CanvasPictures, IconsDrawWithTheirAlpha) {
  const std::uint32_t pixels[4] = {0xFF0000FFu, 0x00000000u, 0x80000080u, 0xFFFF0000u};  // premultiplied
  HICON icon = CreateIconFromPixels(2, 2, pixels);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconSize(icon), (SIZE{2, 2}));
  image_canvas c(6, 6);
  c.FillSolidRect(RECT{0, 0, 6, 6}, RGB(0, 0, 0));
  EXPECT_TRUE(c.DrawIcon(1, 1, icon));
  EXPECT_EQ(c.pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(c.pixel(2, 1), 0u);
  EXPECT_EQ(c.pixel(1, 2), 0x000080u);
  EXPECT_EQ(c.pixel(2, 2), 0xFF0000u);
  EXPECT_TRUE(c.DrawIconEx(2, 2, icon, 4, 4));
  EXPECT_EQ(c.pixel(5, 5), 0xFF0000u);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(c.DrawIcon(0, 0, nullptr));
}

TEST(CanvasScene, PrimitivesMatchTheirReferenceExactly) {
  image_canvas c(96, 64);
  c.FillSolidRect(RECT{0, 0, 96, 64}, GetSysColor(COLOR_BTNFACE));
  // Pens.
  const UINT styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_ALTERNATE};
  for (int i = 0; i < 6; ++i) {
    CPen pen(styles[i], 1, RGB(0, 0, 128));
    c.SelectObject(&pen);
    c.SetBkMode(i % 2 ? OPAQUE : TRANSPARENT);
    c.SetBkColor(RGB(255, 255, 255));
    c.MoveTo(2, 2 + 2 * i);
    c.LineTo(46, 2 + 2 * i);
  }
  CPen diag(PS_SOLID, 1, RGB(200, 0, 0));
  c.SelectObject(&diag);
  c.MoveTo(2, 16);
  c.LineTo(30, 26);
  LOGBRUSH lb;
  lb.lbColor = RGB(0, 128, 0);
  CPen wide;
  wide.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 4, &lb);
  c.SelectObject(&wide);
  c.MoveTo(34, 18);
  c.LineTo(46, 28);
  // Brushes and shapes.
  const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
  c.SetBkMode(TRANSPARENT);
  for (int i = 0; i < 6; ++i) {
    CBrush b(hatches[i], RGB(0, 0, 0));
    c.FillRect(RECT{50 + 7 * i, 2, 57 + 7 * i, 14}, &b);
  }
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  c.SelectObject(&black);
  CBrush yellow(RGB(255, 255, 0));
  c.SelectObject(&yellow);
  c.Rectangle(50, 18, 64, 30);
  c.Ellipse(66, 18, 82, 30);
  const POINT tri[] = {{84, 29}, {94, 29}, {89, 18}};
  c.Polygon(tri, 3);
  c.Draw3dRect(RECT{2, 32, 30, 46}, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  c.DrawFocusRect({4, 34, 28, 44});
  CBrush frame(RGB(0, 0, 255));
  c.FrameRect({34, 32, 46, 46}, &frame);
  c.InvertRect({36, 34, 44, 44});
  // Alternate-pixel cross-hair with NOTMERGEPEN, as over an icon.
  CPen grey(PS_ALTERNATE, 1, RGB(128, 128, 128));
  c.SelectObject(&grey);
  c.SetROP2(R2_NOTMERGEPEN);
  c.MoveTo(50, 40);
  c.LineTo(94, 40);
  c.MoveTo(72, 32);
  c.LineTo(72, 62);
  c.SetROP2(R2_COPYPEN);
  // A stretched DIB and a half-transparent blend.
  dib24 h(2, 2);
  const unsigned char bits[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  c.StretchDIBits(2, 48, 12, 12, 0, 0, 2, 2, bits, &h.info, DIB_RGB_COLORS, SRCCOPY);
  CDC mem;
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(&mem, 8, 8);
  mem.SelectObject(&bmp);
  mem.FillSolidRect(RECT{0, 0, 8, 8}, RGB(0, 0, 255));
  c.AlphaBlend(18, 50, 16, 10, &mem, 0, 0, 8, 8, BLENDFUNCTION{AC_SRC_OVER, 0, 96, 0});
  EXPECT_TRUE(kv_test::matches_golden(c, golden_dir, "canvas_primitives", 0, 0.0));
}

TEST(CanvasPdf, PagesAreWrittenWholeThroughATemporaryFile) {
  char dir_template[] = "/tmp/kelo-canvas-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/page.pdf";
  {
    pdf_canvas pdf(path, 200, 100);
    ASSERT_TRUE(pdf.ok());
    CBrush hatch(HS_DIAGCROSS, RGB(0, 0, 255));
    pdf.FillRect(RECT{10, 10, 90, 90}, &hatch);
    pdf.SelectStockObject(BLACK_PEN);
    pdf.Ellipse(100, 10, 190, 90);
    RECT r{10, 10, 190, 40};
    pdf.DrawText(u"Depth (m)", &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    EXPECT_FALSE(std::ifstream(path).good());  // not there before finishing
    pdf.show_page();
    EXPECT_TRUE(pdf.finish());
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
  std::remove(path.c_str());
  rmdir(dir_template);
}

}  // namespace canvas_primitives_test
