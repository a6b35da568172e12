// Button logic without windows: tinting an image into a DIB stays inside
// both images whatever the position, grey pixels take the tint's hue and
// saturation, coloured and transparent ones are left out; the icon button's
// hot spot scales from its reference size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/imaging/colour_convert.h"
#include "platform/ui/canvas.h"
#include "ui/controls/buttons.h"

namespace buttons_test {

using namespace Kelo;
using namespace kwin;

namespace {

// A 32-bit image whose pixels are given from the top as (b, g, r, a).
image_buffer make_image(int w, int h, const std::vector<std::uint32_t>& bgra_from_top) {
  image_buffer img;
  EXPECT_TRUE(img.create32({w, h}));
  const bool bottom_up = img.height() > 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.pixels() + (bottom_up ? h - 1 - y : y) * img.scanline_bytes() + 4 * x;
      const std::uint32_t v = bgra_from_top[static_cast<std::size_t>(y * w + x)];
      std::memcpy(p, &v, 4);
    }
  return img;
}

std::uint32_t bgra(unsigned b, unsigned g, unsigned r, unsigned a) { return b | (g << 8) | (r << 16) | (a << 24); }

}  // namespace

TEST(ColorButtonTint, GreyPixelsTakeTheTintAndBlend) {
  const image_buffer img = make_image(2, 2, {bgra(255, 255, 255, 255), bgra(10, 20, 30, 255),  // coloured: left out
                                             bgra(128, 128, 128, 0), bgra(255, 255, 255, 128)});
  const int w = 4, h = 3;
  const int stride = 12;  // 4 pixels of 3 bytes
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(stride * h), 0);
  const COLORREF tint = RGB(0, 0, 255);
  CKeloColorButtonEx::tint_into(dib.data(), w, h, 1, 0, img, {0, 0}, {2, 2}, tint);
  int hue = 0, light = 0, sat = 0;
  RGB2HLS(tint, hue, light, sat);
  const COLORREF full = HLS2RGB(hue, light * 255 / 255, sat);
  // Row 0 from the top is the last row in memory.
  const std::uint8_t* top = dib.data() + 2 * stride;
  EXPECT_EQ(top[3 * 1 + 0], GetBValue(full));
  EXPECT_EQ(top[3 * 1 + 2], GetRValue(full));
  EXPECT_EQ(top[3 * 2 + 0], 0) << "coloured pixel";
  const std::uint8_t* second = dib.data() + 1 * stride;
  EXPECT_EQ(second[3 * 1 + 0], 0) << "transparent pixel";
  EXPECT_EQ(second[3 * 2 + 0], GetBValue(full) * 128 / 255);
}

TEST(ColorButtonTint, ClipsToBothImages) {
  std::vector<std::uint32_t> px(16 * 16, bgra(200, 200, 200, 255));
  const image_buffer img = make_image(16, 16, px);
  const int w = 8, h = 6, stride = 24;
  // Guard bytes around the DIB catch any write outside it.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride * h + 64), 0xAB);
  std::uint8_t* dib = buffer.data() + 32;
  std::memset(dib, 0, static_cast<std::size_t>(stride * h));
  const struct {
    int x, y;
    POINT src;
    SIZE size;
  } cases[] = {{-5, -5, {0, 0}, {16, 16}}, {4, 3, {0, 0}, {16, 16}},  {0, 0, {10, 10}, {16, 16}},
               {-20, 0, {0, 0}, {4, 4}},   {0, 0, {-3, -3}, {6, 6}}, {7, 5, {15, 15}, {5, 5}}};
  for (const auto& c : cases) CKeloColorButtonEx::tint_into(dib, w, h, c.x, c.y, img, c.src, c.size, RGB(255, 0, 0));
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 0xAB);
    EXPECT_EQ(buffer[static_cast<std::size_t>(32 + stride * h + i)], 0xAB);
  }
  EXPECT_NE(dib[2], 0) << "the parts inside were drawn (red)";
}

TEST(IconButton, HotSpotScalesFromTheReferenceSize) {
  std::vector<std::uint32_t> pixels(32 * 32, 0xFF000000u);
  CKeloIconButton b;
  b.SetIcon(CreateIconFromPixels(32, 32, pixels.data()), 32);
  EXPECT_EQ(b.hot_spot(), (POINT{-1, -1}));
  b.SetHotSpot({16, 16}, {8, 15});
  EXPECT_EQ(b.hot_spot(), (POINT{16, 30}));
  b.SetHotSpot({0, 16}, {1, 1});  // ignored
  EXPECT_EQ(b.hot_spot(), (POINT{16, 30}));
  b.SetHotSpotX(64, 8);
  b.SetHotSpotY(32, 1);
  EXPECT_EQ(b.hot_spot(), (POINT{4, 1}));
  b.SetIcon(CreateIconFromPixels(16, 16, pixels.data()), SIZE{16, 16});  // the old one is destroyed
  EXPECT_EQ(b.hot_spot(), (POINT{-1, -1}));
}

}  // namespace buttons_test
