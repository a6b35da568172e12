// Text on the canvas under the pinned test fonts: measuring agrees with
// drawing, ellipses stay inside their rectangle, prefixes, word breaks,
// opaque backgrounds and clipped output, and a scene of the format flags
// against its kept reference picture.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"

namespace canvas_text_test {

using namespace kwin;

namespace {

constexpr std::uint32_t white = 0xFFFFFF;

// The box of the pixels that are not white.
RECT ink(const image_canvas& c, const RECT& area) {
  RECT box{area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (c.pixel(x, y) != white) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

}  // namespace

TEST(CanvasText, MeasuringMatchesDrawing) {
  image_canvas c(300, 60);
  c.SelectFont(MakeLogFont(u"MS UI Gothic", 9));
  const std::u16string text = u"Water depth \x6C34\x6DF1";
  RECT calc{10, 10, 10, 10};
  const int h = c.DrawText(text, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  const SIZE extent = c.GetTextExtent(text);
  EXPECT_EQ(calc.right - calc.left, extent.cx);
  EXPECT_EQ(calc.bottom - calc.top, h);
  EXPECT_EQ(c.pixel(10, 10), white);  // measuring draws nothing
  TEXTMETRICW tm;
  ASSERT_TRUE(c.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(h, extent.cy);
  RECT r{10, 10, 290, 50};
  c.SetBkMode(TRANSPARENT);
  c.DrawText(text, &r, DT_SINGLELINE | DT_NOPREFIX);
  const RECT box = ink(c, {0, 0, 300, 60});
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, calc.right + 1);
  EXPECT_LE(box.bottom, calc.bottom + 1);
}

// The widest of many texts, as a column fitted to its cells asks, is the
// widest GetTextExtent gives: texts repeated, empty and missing, narrow and
// wide scripts, in a normal and a condensed font.
TEST(CanvasText, WidestTextMatchesMeasuringEachText) {
  const std::vector<const char16_t*> texts = {u"12", nullptr, u"Harbour Street 17", u"", u"WWW iii", u"12",
                                              u"\u6771\u4eac\u90fd\u6e2f\u533a", u"Harbour Street 17", u"fi ff fl AV To"};
  for (int width : {0, 4}) {
    image_canvas c(300, 60);
    LOGFONTW font = MakeLogFont(u"MS UI Gothic", 11);
    font.lfWidth = width;
    c.SelectFont(font);
    for (size_t n = 1; n <= texts.size(); ++n) {
      int want = 0;
      for (size_t k = 0; k < n; ++k)
        if (texts[k]) want = std::max(want, int(c.GetTextExtent(texts[k]).cx));
      EXPECT_EQ(c.GetWidestText(n, [&](size_t k) { return texts[k]; }), want) << n << " texts, width " << width;
    }
  }
  image_canvas c(10, 10);
  EXPECT_EQ(c.GetWidestText(0, [](size_t) { return u"x"; }), 0);
}

// A column of thousands of texts is measured on several threads: whichever
// share holds it, the widest is what GetTextExtent gives for it, in plain,
// condensed and underlined fonts and in scripts that take other fonts.
TEST(CanvasText, WidestOfThousandsMatchesMeasuringEachText) {
  const std::vector<std::u16string> widest = {u"Harbour Street 17 AV To fi ffl", u"\u6771\u4eac\u90fd\u6e2f\u533a\u6d77\u5cb8",
                                              u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629 1234567890",
                                              u"WWWWWWWWWWWWWWW", u"Stra\u00dfe \u00c5ngstr\u00f6m \u0416\u0436 \u03a9\u03c9"};
  std::vector<std::u16string> column;
  for (int n = 0; n < 6000; ++n) {
    const std::string digits = std::to_string(n % 5000);
    column.emplace_back(digits.begin(), digits.end());
  }
  for (int width : {0, 4})
    for (bool underline : {false, true}) {
      image_canvas c(300, 60);
      LOGFONTW font = MakeLogFont(u"MS UI Gothic", 11);
      font.lfWidth = width;
      font.lfUnderline = underline;
      c.SelectFont(font);
      for (size_t k = 0; k < widest.size(); ++k) {
        std::vector<std::u16string> texts = column;
        // At the start, in the middle or at the end of the column: in the
        // first share or the last.
        texts.insert(texts.begin() + std::ptrdiff_t((k * 2999) % texts.size()), widest[k]);
        EXPECT_EQ(c.GetWidestText(texts.size(), [&](size_t n) { return texts[n].c_str(); }),
                  int(c.GetTextExtent(widest[k]).cx))
            << k << ", width " << width << ", underlined " << underline;
      }
    }
  // The measuring is done on other threads: the calling thread's own time
  // is a small part of what the process spent on it.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one CPU: the measuring has no other thread to run on";
  const auto cpu_us = [](int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  image_canvas c(300, 60);
  c.SelectFont(MakeLogFont(u"MS UI Gothic", 11));
  const double process_before = cpu_us(RUSAGE_SELF), own_before = cpu_us(RUSAGE_THREAD);
  EXPECT_GT(c.GetWidestText(column.size(), [&](size_t n) { return column[n].c_str(); }), 0);
  const double own = cpu_us(RUSAGE_THREAD) - own_before;
  const double others = cpu_us(RUSAGE_SELF) - process_before - own;
  EXPECT_GT(others, 2 * own) << "microseconds of the calling thread " << own << ", of the others " << others;
}

TEST(CanvasText, FlagsPlaceClipAndShortenText) {
  const LOGFONTW font = MakeLogFont(u"MS UI Gothic", 9);
  const std::u16string longer = u"A caption much too long for its button";
  struct row {
    UINT format;
    RECT rect;
  };
  const std::vector<row> rows = {
      {DT_SINGLELINE | DT_END_ELLIPSIS, {10, 10, 80, 30}},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS, {10, 10, 80, 40}},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, {10, 10, 80, 40}},
      {DT_WORDBREAK, {10, 10, 80, 56}},
  };
  for (const row& r : rows) {
    image_canvas c(100, 60);
    c.SelectFont(font);
    c.SetBkMode(TRANSPARENT);
    RECT rect = r.rect;
    c.DrawText(longer, &rect, r.format);
    const RECT box = ink(c, {0, 0, 100, 60});
    EXPECT_GE(box.left, r.rect.left) << r.format;
    EXPECT_LE(box.right, r.rect.right) << r.format;
    EXPECT_GE(box.top, r.rect.top) << r.format;
    EXPECT_LE(box.bottom, r.rect.bottom) << r.format;
    EXPECT_LT(box.left, box.right) << r.format;
  }
  // Word breaks make more lines: the measured height grows.
  image_canvas c(100, 60);
  c.SelectFont(font);
  RECT one{0, 0, 70, 0}, wrapped{0, 0, 70, 0};
  const int h1 = c.DrawText(longer, &one, DT_SINGLELINE | DT_CALCRECT);
  const int h2 = c.DrawText(longer, &wrapped, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(h2, 2 * h1);
  EXPECT_LE(wrapped.right, 70 + 1);
  // Vertical centring answers the offset of the text's bottom.
  RECT mid{0, 0, 100, 40};
  const int bottom = c.DrawText(u"x", &mid, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  EXPECT_EQ(bottom, (40 - h1) / 2 + h1);
}

TEST(CanvasText, PrefixesOpaqueBackgroundsAndClippedOutput) {
  image_canvas c(120, 60);
  c.SelectFont(MakeLogFont(u"MS UI Gothic", 9));
  RECT a{0, 0, 120, 20}, b{0, 0, 120, 20};
  const int w_plain = (c.DrawText(u"Open", &a, DT_SINGLELINE | DT_CALCRECT), a.right);
  const int w_prefix = (c.DrawText(u"&Open", &b, DT_SINGLELINE | DT_CALCRECT), b.right);
  EXPECT_EQ(w_plain, w_prefix);  // the ampersand is not shown
  // Opaque mode fills behind the text in the background colour.
  c.SetBkMode(OPAQUE);
  c.SetBkColor(RGB(255, 255, 0));
  RECT r{5, 5, 115, 25};
  c.DrawText(u"Open", &r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(c.pixel(5, 5), 0xFFFF00u);
  EXPECT_EQ(c.pixel(5 + w_plain + 2, 5), white);
  // ExtTextOut: the rectangle filled, the text cut at its edge.
  c.SetBkMode(TRANSPARENT);
  c.SetBkColor(RGB(0, 0, 255));
  const RECT clip{10, 30, 30, 50};
  c.ExtTextOut(10, 30, ETO_OPAQUE | ETO_CLIPPED, &clip, u"Clipped text output");
  EXPECT_EQ(c.pixel(10, 49), 0x0000FFu);
  const RECT box = ink(c, {0, 28, 120, 60});
  EXPECT_EQ(box, clip);
}

TEST(CanvasText, SceneMatchesItsReference) {
  image_canvas c(200, 100);
  c.FillSolidRect(RECT{0, 0, 200, 100}, GetSysColor(COLOR_BTNFACE));
  c.SelectFont(MakeLogFont(u"MS UI Gothic", 9));
  c.SetBkMode(TRANSPARENT);
  RECT r1{4, 2, 96, 20};
  c.DrawText(u"&File and ellipsis at the end", &r1, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  RECT r2{100, 2, 196, 20};
  c.SetTextColor(RGB(128, 0, 0));
  c.DrawText(u"Centre", &r2, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  RECT r3{4, 22, 96, 70};
  c.SetTextColor(RGB(0, 0, 0));
  c.DrawText(u"Lines break at words inside the rectangle", &r3, DT_WORDBREAK);
  c.SetBkMode(OPAQUE);
  c.SetBkColor(RGB(255, 255, 255));
  RECT r4{100, 22, 196, 40};
  c.DrawText(u"\x6D78\x6C34\x6DF1 2.5 m", &r4, DT_SINGLELINE | DT_RIGHT);
  const RECT clip{100, 44, 160, 60};
  c.SetBkColor(RGB(200, 220, 255));
  c.ExtTextOut(102, 44, ETO_OPAQUE | ETO_CLIPPED, &clip, u"Clipped output");
  LOGFONTW bold = MakeLogFont(u"Times New Roman", 11, 700);
  c.SelectFont(bold);
  c.SetBkMode(TRANSPARENT);
  c.TextOut(4, 74, u"Serif bold");
  c.DrawFocusRect({2, 72, 90, 96});
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "canvas_text"));
}

// A printer's canvas draws through a scaled context (printer pixels mapped to
// points): metrics stay in the canvas's own units, as its extents do.
TEST(CanvasText, MetricsOnAScaledContextStayInCanvasUnits) {
  image_canvas plain(10, 10);
  plain.SelectFont(MakeLogFont(u"MS UI Gothic", 9));
  TEXTMETRICW want;
  ASSERT_TRUE(plain.GetTextMetrics(&want));
  // Scaled through the surface's device scale or the context's matrix.
  for (const bool on_surface : {true, false})
  for (const double scale : {72.0 / 600, 0.5, 2.0}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 50, 50);
    if (on_surface) cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    if (!on_surface) cairo_scale(cr, scale, scale);
    {
      canvas c(cr);
      c.SelectFont(MakeLogFont(u"MS UI Gothic", 9));
      TEXTMETRICW tm;
      ASSERT_TRUE(c.GetTextMetrics(&tm));
      const SIZE extent = c.GetTextExtent(u"Xg");
      SCOPED_TRACE(testing::Message() << (on_surface ? "device scale " : "matrix scale ") << scale);
      EXPECT_NEAR(tm.tmHeight, want.tmHeight, 2);
      EXPECT_NEAR(tm.tmAscent, want.tmAscent, 2);
      EXPECT_NEAR(tm.tmAveCharWidth, want.tmAveCharWidth, 1);
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      EXPECT_NEAR(extent.cy, tm.tmHeight, 2);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}

}  // namespace canvas_text_test
