// Resampling, trimming, rotation and icons made from an image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/image_icon.h"
#include "kernel/imaging/tests/image_test_support.h"

namespace resample_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

// A w x h image whose pixel (x, row r from the bottom) holds bytes x, r, x + r (, 200).
image_buffer numbered(int w, int h, int bytes_per_pixel) {
  image_buffer img;
  EXPECT_TRUE(img.create(size2i{w, h}, bytes_per_pixel));
  unsigned char* p = img.pixels();
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      unsigned char* px = p + static_cast<size_t>(r) * img.scanline_bytes() + x * bytes_per_pixel;
      const unsigned char v[4] = {static_cast<unsigned char>(x), static_cast<unsigned char>(r),
                                  static_cast<unsigned char>(x + r), 200};
      std::memcpy(px, v, bytes_per_pixel);
    }
  return img;
}

// Pixel (x, r) with r counted from the bottom row.
bytes bottom_up(const image_buffer& img, int x, int r) { return pixel_at(img, x, img.height() - 1 - r); }

bool same_pixels(const image_buffer& a, const image_buffer& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.bit_count() != b.bit_count()) return false;
  for (int r = 0; r < a.height(); ++r)
    for (int x = 0; x < a.width(); ++x)
      if (bottom_up(a, x, r) != bottom_up(b, x, r)) return false;
  return true;
}

}  // namespace

TEST(Resample, WholeImage) {
  const image_buffer src = numbered(4, 4, 3);
  EXPECT_TRUE(src.resize_image(0, 10).empty());
  EXPECT_TRUE(src.resize_image(10, 0).empty());
  const image_buffer half = src.resize_image(2, 2);
  ASSERT_EQ(half.width(), 2);
  EXPECT_EQ(bottom_up(half, 1, 1), bottom_up(src, 2, 2));  // not centred: exactly source (2, 2)
  EXPECT_EQ(half.bf().file_size(), src.bf().file_size());  // headers copied as they were
  EXPECT_EQ(half.bf().pixel_offset(), 54u);

  // Weights of 1/256; the neighbour one past the edge repeats the last sample.
  image_buffer two;
  ASSERT_TRUE(two.create8(size2i{2, 1}));
  two.pixels()[0] = 0;
  two.pixels()[1] = 255;
  const image_buffer four = two.resize_image(4, 1);
  EXPECT_EQ(four.bit_count(), 8);
  EXPECT_EQ(bytes(four.pixels(), four.pixels() + 4), (bytes{0, 127, 255, 255}));
  EXPECT_EQ(four.bf().pixel_offset(), 1078u);  // the palette came along

  for (int bpp : {2, 4}) EXPECT_EQ(numbered(3, 3, bpp).resize_image(6, 6).bit_count(), 8 * bpp);
  // Pixels of less than a byte are not resampled (but trimmed).
  const bytes nibble_file = bmp_file(4, 1, 4, palette({1, 2}), {0x01, 0x10, 0, 0});
  xbuffer nibble_bytes;
  nibble_bytes.append(nibble_file.data(), nibble_file.size());
  image_buffer nibbles;
  nibbles.assign(nibble_bytes);
  EXPECT_TRUE(nibbles.resize_image(8, 2).empty());
  EXPECT_TRUE(nibbles.rotate(angle_2<double>{1}, color_4<unsigned char>{}).empty());
  const image_buffer right = nibbles.trim(2, 0, 2, 1);
  EXPECT_EQ(right.width(), 2);
  EXPECT_EQ(right.pixels()[0], 0x10);
}

TEST(Resample, RectangleForm) {
  const image_buffer src = numbered(5, 4, 4);
  EXPECT_TRUE(same_pixels(src.resize_image(0, 0, 5, 4, 5, 4), src));
  EXPECT_TRUE(src.resize_image(0, 0, 5, 4, 0, 4).empty());
  // The 2 x 2 block at the picture's top-left (rows 3 and 2 from the bottom).
  const image_buffer block = src.resize_image(0, 0, 2, 2, 2, 2);
  EXPECT_EQ(bottom_up(block, 0, 0), bottom_up(src, 0, 2));
  EXPECT_EQ(bottom_up(block, 1, 1), bottom_up(src, 1, 3));
  // Two pixels beyond the edge read nothing.
  const image_buffer outside = src.resize_image(7, 0, 1, 1, 1, 1);
  EXPECT_EQ(bottom_up(outside, 0, 0), (bytes{0, 0, 0, 0}));
}

TEST(Resample, Trim) {
  const image_buffer src = numbered(20, 20, 3);
  const image_buffer corner = src.trim(-5, -5, 10, 10);
  ASSERT_EQ(corner.width(), 10);
  ASSERT_EQ(corner.height(), 10);
  EXPECT_EQ(pixel_at(corner, 0, 0), pixel_at(src, 0, 0));
  EXPECT_EQ(pixel_at(corner, 9, 9), pixel_at(src, 9, 9));
  const image_buffer beyond = src.trim(25, 0, 10, 10);
  EXPECT_EQ(beyond.width(), 0);
  EXPECT_FALSE(beyond.empty());
  EXPECT_TRUE(src.trim(0, 0, 0, 5).empty());
  const image_buffer inner = src.trim(3, 4, 5, 2);
  EXPECT_EQ(pixel_at(inner, 0, 0), pixel_at(src, 3, 4));
  EXPECT_EQ(pixel_at(inner, 4, 1), pixel_at(src, 7, 5));
  EXPECT_EQ(src.trim(15, 15, 10, 10).width(), 5);
}

TEST(Resample, Rotate) {
  const image_buffer src = numbered(4, 2, 3);
  EXPECT_TRUE(same_pixels(src.rotate(angle_2<double>{0}, color_4<unsigned char>{}), src));
  const image_buffer quarter = src.rotate(angle_2<double>{std::numbers::pi / 2}, color_4<unsigned char>{});
  EXPECT_EQ(quarter.width(), 3);  // |cos| is about 6e-17: ceil(2.0000000000000004)
  EXPECT_EQ(quarter.height(), 4);
  const image_buffer rgba = numbered(10, 10, 4);
  const image_buffer turned = rgba.rotate(angle_2<double>{std::numbers::pi / 4}, color_4<unsigned char>{1, 2, 3, 4});
  ASSERT_EQ(turned.width(), 15);
  EXPECT_EQ(bottom_up(turned, 0, 0)[3], 0);
  EXPECT_EQ(bottom_up(turned, 14, 14)[3], 0);
  EXPECT_EQ(bottom_up(turned, 7, 7)[3], 200);
}

TEST(Resample, CreateIcon) {
  image_buffer src = numbered(32, 32, 3);
  const xbuffer before = src.buffer();
  std::unique_ptr<image_icon> icon = src.create_icon();  // the default 32 x 32
  ASSERT_TRUE(icon);
  EXPECT_EQ(src.buffer(), before);  // not resampled, not touched
  EXPECT_EQ(src.height(), 32);
  const xbuffer& res = icon->resource();
  EXPECT_EQ(res.size(), 40u + 96 * 32 + 4 * 32);
  EXPECT_EQ(res[8], 64);  // height doubled
  EXPECT_EQ(icon->width(), 32);

  // Wrapped in an icon file, the resource decodes to the same pixels, opaque.
  bytes file(22, 0);
  put16(file, 2, 1);
  put16(file, 4, 1);
  file[6] = file[7] = 32;
  put16(file, 10, 1);
  put16(file, 12, 24);
  put32(file, 14, static_cast<uint32_t>(res.size()));
  put32(file, 18, 22);
  file.insert(file.end(), res.cdata(), res.cdata() + res.size());
  image_buffer back;
  ASSERT_TRUE(back.load(file.data(), file.size(), 0));
  EXPECT_EQ(bottom_up(back, 5, 7), (bytes{5, 7, 12, 255}));

  std::unique_ptr<image_icon> small = numbered(10, 10, 4).create_icon(16, 16);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->resource().size(), 40u + 64 * 16);  // no mask for 32 bits
  EXPECT_FALSE(image_buffer().create_icon(32));
}

TEST(Resample, PaddingOfNewRowsIsZero) {
  image_buffer img;
  ASSERT_TRUE(img.load(bmp_file(3, 2, 24, {}, bytes(24, 0xEE)).data(), 78, 0));
  for (const image_buffer& made : {img.resize_image(5, 3), img.trim(0, 0, 3, 2), img.resize_image(0, 0, 3, 2, 3, 1)}) {
    const uint32_t used = static_cast<uint32_t>(made.width()) * 3;
    for (int r = 0; r < made.height(); ++r)
      for (uint32_t i = used; i < made.scanline_bytes(); ++i) EXPECT_EQ(made.pixels()[r * made.scanline_bytes() + i], 0);
  }
}

}  // namespace resample_test
