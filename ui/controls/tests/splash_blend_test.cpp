// The wipe of a module's splash picture onto the 32-bit surface: weights
// across the picture at fades 0, 128 and 255, rows placed from the bottom
// with the offset, pixels beyond the surface skipped.
#include <gtest/gtest.h>

#include "kernel/imaging/image_buffer.h"
#include "platform/ui/bitmap.h"
#include "ui/framework/splash_wnd.h"

namespace splash_blend_test {

using namespace Kelo;

namespace {

// A picture of one colour with full alpha, rows bottom-up.
image_buffer plain_image(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  image_buffer img;
  img.create32({w, h});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.pixels() + y * img.scanline_bytes() + 4 * x;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
  return img;
}

std::uint32_t at(CKeloAlphaDC& s, int col, int rowFromBottom) {
  return s.bits()[rowFromBottom * s.size().cx + col];
}

}  // namespace

TEST(SplashBlend, WipesInFromTheRight) {
  const image_buffer img = plain_image(10, 2, 255, 255, 255);
  for (int fade : {0, 128, 255}) {
    CKeloAlphaDC surface;
    ASSERT_TRUE(surface.create({16, 6}));
    surface.FillSolidRect(0, 0, 16, 6, 0);
    kwin::GdiFlush();
    BlendSplashImage(surface, img, fade, 2);
    for (int j = 0; j < 10; ++j) {
      const double k = std::min(std::max(fade / 128.0 - (1.0 - j / 10.0), 0.0), 1.0);
      const unsigned t = static_cast<unsigned>(255 * k);
      // Rows 2 and 3 from the bottom, columns shifted by 3; alpha from the picture.
      EXPECT_EQ(at(surface, j + 3, 2), 0xFF000000u | t << 16 | t << 8 | t) << "fade " << fade << " column " << j;
      EXPECT_EQ(at(surface, j + 3, 3) & 0xFFFFFF, t << 16 | t << 8 | t);
      EXPECT_EQ(at(surface, j + 3, 1) & 0xFFFFFF, 0u);
      EXPECT_EQ(at(surface, j + 3, 4) & 0xFFFFFF, 0u);
    }
    EXPECT_EQ(at(surface, 2, 2) & 0xFFFFFF, 0u);
  }
  // At fade 128 the weight grows linearly from 0 on the left edge.
  CKeloAlphaDC s;
  ASSERT_TRUE(s.create({16, 6}));
  s.FillSolidRect(0, 0, 16, 6, 0);
  BlendSplashImage(s, img, 128, 2);
  EXPECT_EQ(at(s, 3, 2) & 0xFF, 0u);
  EXPECT_EQ(at(s, 8, 2) & 0xFF, 127u);
  EXPECT_EQ(at(s, 12, 2) & 0xFF, 229u);
}

TEST(SplashBlend, PixelsBeyondTheSurfaceAreSkipped) {
  const image_buffer img = plain_image(20, 4, 0, 0, 255);
  CKeloAlphaDC surface;
  ASSERT_TRUE(surface.create({8, 3}));
  surface.FillSolidRect(0, 0, 8, 3, 0xFFFFFF);
  BlendSplashImage(surface, img, 255, 1);  // rows 1..4, columns 3..22: partly outside
  EXPECT_EQ(at(surface, 7, 2) & 0xFFFFFF, 0x0000FFu);  // blue, fully shown
  EXPECT_EQ(at(surface, 7, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(at(surface, 2, 1) & 0xFFFFFF, 0xFFFFFFu);
  // A picture that is not 32-bit changes nothing.
  image_buffer grey;
  grey.create({4, 4}, 3);
  BlendSplashImage(surface, grey, 255, 0);
  EXPECT_EQ(at(surface, 3, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace splash_blend_test
