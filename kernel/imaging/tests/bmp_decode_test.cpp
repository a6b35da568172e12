// BMP and icon decoding: hand-made files for the exact rules, and the
// refusals of damaged ones.
#include <gtest/gtest.h>

#include "kernel/foundation/last_error.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/image_test_support.h"

namespace bmp_decode_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

bool decode(image_buffer& img, const bytes& file, int flags = 0) { return img.load(file.data(), file.size(), flags); }

// Every shorter prefix of the file is refused with a format or memory error.
void expect_truncations_refused(const bytes& file, int flags = 0) {
  for (size_t n = 0; n < file.size(); ++n) {
    image_buffer img;
    set_last_error(0);
    const bool ok = img.load(file.data(), n, flags);
    if (ok) continue;  // a prefix can be complete (an RLE end code early on)
    const uint32_t e = get_last_error();
    EXPECT_TRUE(e == image_error_bad_format || e == win_error::outofmemory) << n << ": " << e;
  }
}

// An icon file of the given images, each (info header, palette, colour rows, AND rows).
bytes icon_file(const std::vector<bytes>& images) {
  bytes f(6 + 16 * images.size(), 0);
  put16(f, 2, 1);
  put16(f, 4, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const bytes& im = images[i];
    f[6 + 16 * i] = im[4];
    f[7 + 16 * i] = static_cast<unsigned char>(im[8] / 2);
    put16(f, 6 + 16 * i + 4, 1);
    put16(f, 6 + 16 * i + 6, im[14]);
    put32(f, 6 + 16 * i + 8, static_cast<uint32_t>(im.size()));
    put32(f, 6 + 16 * i + 12, static_cast<uint32_t>(f.size()));
    f.insert(f.end(), im.begin(), im.end());
  }
  return f;
}

// One icon image of size w x w and the given bits; colour bytes all `fill`,
// AND rows all `mask`.
bytes icon_image(int w, uint16_t bits, unsigned char fill = 1, unsigned char mask = 0) {
  bytes im = info_header(w, 2 * w, bits);
  if (bits <= 8) {
    bytes p = palette({0x000000, 0x102030, 0x405060});
    p.resize(4u << bits, 0);
    im.insert(im.end(), p.begin(), p.end());
  }
  im.insert(im.end(), bmp_stride(bits, w) * w, fill);
  if (bits != 32) im.insert(im.end(), (((w + 7) / 8 + 3) & ~3) * w, mask);
  return im;
}

}  // namespace

TEST(BmpDecode, PlainPixelForms) {
  image_buffer img;
  // 1-bit: bits from the most significant one.
  ASSERT_TRUE(decode(img, bmp_file(3, 1, 1, palette({0x000000, 0xFF8000}), {0xA0, 0, 0, 0})));
  EXPECT_EQ(img.bit_count(), 24);
  EXPECT_EQ(rgb_rows(img), (bytes{0xFF, 0x80, 0, 0, 0, 0, 0xFF, 0x80, 0}));
  // 4-bit: high nibble first.
  ASSERT_TRUE(decode(img, bmp_file(3, 1, 4, palette({0x000000, 0x0000FF, 0x00FF00}), {0x12, 0x00, 0, 0})));
  EXPECT_EQ(rgb_rows(img), (bytes{0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0}));
  // 16-bit 5-5-5: 0x7FFF is white, 0x0001 blue 8.
  ASSERT_TRUE(decode(img, bmp_file(2, 1, 16, {}, {0xFF, 0x7F, 0x01, 0x00})));
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{255, 255, 255}));
  EXPECT_EQ(pixel_at(img, 1, 0), (bytes{8, 0, 0}));
  // 16-bit with masks 5-6-5 (compression 3).
  bytes masks(12, 0);
  put32(masks, 0, 0xF800);
  put32(masks, 4, 0x07E0);
  put32(masks, 8, 0x001F);
  ASSERT_TRUE(decode(img, bmp_file(1, 1, 16, masks, {0xE0, 0x07, 0, 0}, 3)));
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{0, 255, 0}));
  // Rows are stored bottom-up: the first stored row is the bottom one.
  ASSERT_TRUE(decode(img, bmp_file(1, 2, 24, {}, {1, 2, 3, 0, 4, 5, 6, 0})));
  EXPECT_EQ(pixel_at(img, 0, 1), (bytes{1, 2, 3}));
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{4, 5, 6}));
}

TEST(BmpDecode, ThirtyTwoBitKeepsItsFourthByteUnlessAlphaIsDropped) {
  const bytes file = bmp_file(1, 1, 32, {}, {10, 20, 30, 77});
  image_buffer img;
  ASSERT_TRUE(decode(img, file));
  EXPECT_EQ(img.bit_count(), 32);
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{10, 20, 30, 77}));
  ASSERT_TRUE(decode(img, file, load_no_alpha));
  EXPECT_EQ(img.bit_count(), 24);
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{10, 20, 30}));
  // Masks other than 8-8-8 convert by the mask rule; the rest is alpha.
  bytes masks(12, 0);
  put32(masks, 0, 0xFF);
  put32(masks, 4, 0xFF00);
  put32(masks, 8, 0xFF0000);
  ASSERT_TRUE(decode(img, bmp_file(1, 1, 32, masks, {10, 20, 30, 77}, 3)));
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{30, 20, 10, 77}));
  put32(masks, 0, 0);  // no red bits: refused
  EXPECT_FALSE(decode(img, bmp_file(1, 1, 32, masks, {10, 20, 30, 77}, 3)));
}

TEST(BmpDecode, GreyPalettesStayEightBitUnderLoadGray) {
  const bytes pixels = {0, 100, 255, 0};
  image_buffer img;
  ASSERT_TRUE(decode(img, bmp_file(3, 1, 8, grey_palette(256), pixels), load_gray));
  EXPECT_EQ(img.bit_count(), 8);
  EXPECT_EQ(pixel_at(img, 1, 0), (bytes{100}));
  ASSERT_TRUE(decode(img, bmp_file(3, 1, 8, grey_palette(256), pixels)));
  EXPECT_EQ(img.bit_count(), 24);
  bytes tinted = grey_palette(256);
  tinted[4 * 17] = 1;  // one entry among the first 256 is not grey
  ASSERT_TRUE(decode(img, bmp_file(3, 1, 8, tinted, pixels), load_gray));
  EXPECT_EQ(img.bit_count(), 24);
  // Only the colours-used entries are tested.
  ASSERT_TRUE(decode(img, bmp_file(3, 1, 8, tinted, {0, 1, 2, 0}, 0, 16), load_gray));
  EXPECT_EQ(img.bit_count(), 8);
}

TEST(BmpDecode, UncompressedFromAnXbufferIsAdoptedAndFromMemoryCopied) {
  // A gap of 6 bytes between the headers and the pixels.
  bytes file = bmp_file(1, 1, 24, bytes(6, 0xEE), {1, 2, 3, 0});
  xbuffer xb;
  xb.append(file.data(), file.size());
  image_buffer img;
  ASSERT_TRUE(img.load(xb, 0));
  EXPECT_EQ(img.buffer(), xb);
  EXPECT_EQ(img.bf().pixel_offset(), 60u);
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{1, 2, 3}));

  ASSERT_TRUE(decode(img, file));
  EXPECT_NE(img.buffer(), xb);
  EXPECT_EQ(img.bf().pixel_offset(), 54u);
  EXPECT_EQ(img.bf().file_size(), img.buffer().size());
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{1, 2, 3}));
}

TEST(BmpDecode, RunLengthForms) {
  const bytes pal = palette({0x112233, 0xFF0000, 0x00FF00, 0x0000FF});
  image_buffer img;
  // Only the end-of-bitmap code: every pixel is palette entry 0.
  ASSERT_TRUE(decode(img, bmp_file(2, 2, 8, pal, {0, 1}, 1)));
  EXPECT_EQ(rgb_rows(img), (bytes{0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33, 0x11, 0x22, 0x33}));
  // No end code: refused.
  EXPECT_FALSE(decode(img, bmp_file(2, 2, 8, pal, {2, 1}, 1)));
  // RLE8: a run of 1, end of line, an absolute run of 3 (padded), a delta.
  ASSERT_TRUE(decode(img, bmp_file(4, 3, 8, pal, {1, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 2, 2, 0, 1, 2, 0, 1}, 1)));
  EXPECT_EQ(pixel_at(img, 0, 2), (bytes{0, 0, 255}));  // bottom row: red
  EXPECT_EQ(pixel_at(img, 0, 1), (bytes{0, 255, 0}));
  EXPECT_EQ(pixel_at(img, 1, 1), (bytes{255, 0, 0}));
  EXPECT_EQ(pixel_at(img, 2, 1), (bytes{0, 0, 255}));
  EXPECT_EQ(pixel_at(img, 1, 0), (bytes{0, 255, 0}));  // after a delta that wraps into the top row
  // RLE4: nibbles alternate, high first; an absolute run of 3 nibbles.
  ASSERT_TRUE(decode(img, bmp_file(4, 1, 4, pal, {3, 0x12, 0, 3, 0x30, 0, 0, 1}, 2)));
  EXPECT_EQ(rgb_rows(img), (bytes{255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255}));
  // Writing past the top row, a short delta, a short absolute run: refused.
  EXPECT_FALSE(decode(img, bmp_file(2, 1, 8, pal, {6, 1, 0, 1}, 1)));
  EXPECT_FALSE(decode(img, bmp_file(2, 1, 8, pal, {0, 2, 1}, 1)));
  EXPECT_FALSE(decode(img, bmp_file(2, 1, 8, pal, {0, 4, 1, 1}, 1)));
}

TEST(BmpDecode, RefusesBadHeaders) {
  image_buffer img;
  EXPECT_FALSE(decode(img, bmp_file(1, -1, 24, {}, {1, 2, 3, 0})));  // top-down
  EXPECT_FALSE(decode(img, bmp_file(0, 1, 24, {}, {1, 2, 3, 0})));
  EXPECT_FALSE(decode(img, bmp_file(1, 1, 24, {}, {1, 2, 3, 0}, 1)));  // 24-bit RLE
  EXPECT_FALSE(decode(img, bmp_file(1, 1, 2, {}, {1, 2, 3, 0})));
  EXPECT_FALSE(decode(img, bmp_file(5, 5, 24, {}, bytes(80, 0)), load_texture_size));
  EXPECT_TRUE(decode(img, bmp_file(2, 2, 24, {}, bytes(16, 0)), load_texture_size));
  bytes file = bmp_file(1, 1, 24, {}, {1, 2, 3, 0});
  put32(file, 14, 12);  // an OS/2 core header
  EXPECT_FALSE(decode(img, file));
  expect_truncations_refused(bmp_file(3, 2, 24, {}, bytes(24, 9)));
  expect_truncations_refused(bmp_file(3, 2, 4, palette({1, 2, 3}), bytes(8, 0x12)));
}

TEST(BmpDecode, SizeCheckIsDoneInSixtyFourBits) {
  // 32 bits x 0x40000000 pixels is a row of 4 GiB, which wraps to 0 in 32
  // bits: the file of a few bytes must not pass the size check.
  image_buffer img;
  set_last_error(0);
  EXPECT_FALSE(decode(img, bmp_file(0x40000000, 1, 32, {}, {1, 2, 3, 4})));
  EXPECT_EQ(get_last_error(), image_error_bad_format);
  // Stride x height + offset past 4 GiB with an RLE image: refused before allocating.
  EXPECT_FALSE(decode(img, bmp_file(70000, 70000, 8, palette({1}), {0, 1}, 1)));
  EXPECT_EQ(get_last_error(), image_error_bad_format);
}

TEST(BmpDecode, PaletteEntriesMustLieInsideTheData) {
  // An 8-bit image without a palette whose pixel names entry 200: the entry
  // would lie past the end of the file.
  image_buffer img;
  EXPECT_FALSE(decode(img, bmp_file(1, 1, 8, {}, {200, 0, 0, 0})));
  EXPECT_TRUE(decode(img, bmp_file(1, 1, 8, {}, {0, 0, 0, 0})));  // entry 0: the pixel bytes themselves
  EXPECT_FALSE(decode(img, bmp_file(1, 1, 8, {}, {200, 0, 0, 0}), load_gray));
  EXPECT_FALSE(decode(img, bmp_file(2, 1, 8, palette({1, 2}), {1, 9, 0, 1}, 1)));  // RLE8 entry 9
  EXPECT_FALSE(decode(img, bmp_file(2, 1, 4, palette({1, 2}), {0, 3, 0x99, 0x90, 0, 1}, 2)));  // RLE4 absolute entry 9
}

TEST(IconDecode, ChoosesTheNearestSizeThenTheDeepestImage) {
  const bytes file = icon_file({icon_image(16, 8), icon_image(32, 4), icon_image(48, 8)});
  image_buffer img;
  ASSERT_TRUE(img.load(file.data(), file.size(), size2i{30, 30}, 0));
  EXPECT_EQ(img.width(), 32);
  EXPECT_EQ(img.height(), 32);
  ASSERT_TRUE(img.load(file.data(), file.size(), size2i{0, 0}, 0));  // the default size
  EXPECT_EQ(img.width(), 32);
  ASSERT_TRUE(img.load(file.data(), file.size(), size2i{47, 50}, 0));
  EXPECT_EQ(img.width(), 48);

  const bytes two = icon_file({icon_image(32, 8), icon_image(32, 32, 5), icon_image(32, 24)});
  ASSERT_TRUE(img.load(two.data(), two.size(), size2i{32, 32}, 0));
  EXPECT_EQ(img.bit_count(), 32);
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{5, 5, 5, 5}));  // its own fourth byte is the alpha
}

TEST(IconDecode, AndMaskBecomesAlpha) {
  for (uint16_t bits : {1, 4, 8, 16, 24}) {
    SCOPED_TRACE(bits);
    bytes im = icon_image(8, bits, bits <= 8 ? 0x11 : 0x42, 0);
    // AND rows begin after the colour rows; the bottom row's first pixel is transparent.
    const size_t and_at = 40 + (bits <= 8 ? 4u << bits : 0) + bmp_stride(bits, 8) * 8;
    im[and_at] = 0x80;
    const bytes file = icon_file({im});
    image_buffer img;
    ASSERT_TRUE(img.load(file.data(), file.size(), 0));
    EXPECT_EQ(img.bit_count(), 32);
    EXPECT_EQ(pixel_at(img, 0, 7)[3], 0);
    EXPECT_EQ(pixel_at(img, 1, 7)[3], 255);
    EXPECT_EQ(pixel_at(img, 0, 0)[3], 255);
    if (bits == 4) {  // nibble 1: palette entry 1
      EXPECT_EQ(pixel_at(img, 1, 7), (bytes{0x30, 0x20, 0x10, 255}));
    }
    ASSERT_TRUE(img.load(file.data(), file.size(), load_no_alpha));
    EXPECT_EQ(img.bit_count(), 24);
  }
}

TEST(IconDecode, RefusesDamagedDirectories) {
  const bytes good = icon_file({icon_image(16, 4), icon_image(32, 8)});
  image_buffer img;
  ASSERT_TRUE(img.load(good.data(), good.size(), 0));
  expect_truncations_refused(good);
  bytes bad = good;
  put32(bad, 6 + 16 + 12, 0xFFFFFFF0);  // second image's offset past the end
  EXPECT_FALSE(img.load(bad.data(), bad.size(), 0));
  bad = good;
  put32(bad, 6 + 8, 41);  // a size too small for the rows
  EXPECT_FALSE(img.load(bad.data(), bad.size(), 0));
  bad = good;
  put16(bad, 4, 0);  // no images
  EXPECT_FALSE(img.load(bad.data(), bad.size(), 0));
  bad = good;
  put32(bad, 6 + 16 * 2 + 4, 0x7FFFFFFF);  // the first image's width
  EXPECT_FALSE(img.load(bad.data(), bad.size(), 0));
}

TEST(BmpDecode, EndOfLineAfterAFullPaddedRowStartsOnlyOneNewRow) {
  // Width 3: rows of 4 pixels. Encoders write the padding pixel, then an end
  // of line; that must not skip the next row.
  const bytes pal = palette({0x000000, 0xFF0000, 0x00FF00});
  image_buffer img;
  ASSERT_TRUE(decode(img, bmp_file(3, 2, 8, pal, {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, 1)));
  EXPECT_EQ(rgb_rows(img), (bytes{0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}));
  // A run that wraps and goes on into the next row keeps its end of line.
  ASSERT_TRUE(decode(img, bmp_file(3, 3, 8, pal, {5, 1, 0, 0, 1, 2, 0, 1}, 1)));
  EXPECT_EQ(pixel_at(img, 0, 1), (bytes{0, 0, 255}));
  EXPECT_EQ(pixel_at(img, 0, 0), (bytes{0, 255, 0}));
}

}  // namespace bmp_decode_test
