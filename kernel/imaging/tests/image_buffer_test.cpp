/*
 * Checks the bitmap container from creation to loading: the headers and row padding that create
 * writes, the sizes and pixel limits it refuses, how copies share one buffer until a write, and
 * which data and sources load accepts. Failure reasons come from the last-error value, usually
 * cleared beforehand so that an old code cannot pass for a new one. Pixel limits are thread state,
 * so their test sets its own starting point and ends back at 0.
 */
#include "kernel/imaging/image_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <tuple>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/last_error.h"
#include "kernel/imaging/tests/image_test_support.h"

namespace image_buffer_test {

using namespace Kelo;
using kelo_test::bytes;

namespace {

// Clearing the last error ties the returned code to this load; an unexpected success is reported
// but does not stop the caller.
uint32_t load_error(const bytes& data, int flags = 0) {
  image_buffer img;
  set_last_error(0);
  EXPECT_FALSE(img.load(data.data(), data.size(), flags));
  return get_last_error();
}

}  // namespace

TEST(ImageBuffer, CreateWritesTheHeadersOfEachPixelSize) {
  image_buffer img;
  // Rows are padded to 4 bytes: 5 x 3 = 15 becomes 16, and two rows plus 54 header bytes make 86.
  ASSERT_TRUE(img.create24(size2i{5, 2}));
  EXPECT_EQ(img.buffer().size(), 86u);
  EXPECT_EQ(img.bf().file_size(), 86u);
  EXPECT_EQ(img.bf().type(), bmp_type_bgr);
  EXPECT_EQ(img.bf().pixel_offset(), 54u);
  EXPECT_EQ(img.scanline_bytes(), 16u);
  EXPECT_EQ(img.bi().size(), 40u);
  EXPECT_EQ(img.bi().planes(), 1);
  EXPECT_EQ(img.bit_count(), 24);
  EXPECT_EQ(img.pixels(), img.buffer().cdata() + 54);

  // A palette of 256 entries, 4 bytes each, follows the 54 header bytes, so pixels start at 1078.
  ASSERT_TRUE(img.create8(size2i{3, 3}));
  EXPECT_EQ(img.buffer().size(), 1090u);
  EXPECT_EQ(img.bf().pixel_offset(), 1078u);
  EXPECT_EQ(img.scanline_bytes(), 4u);
  const unsigned char* entry = img.buffer().cdata() + 54 + 4 * 200;
  EXPECT_EQ(bytes(entry, entry + 4), (bytes{200, 200, 200, 0}));

  // The second argument is bytes per pixel, not bits; three 2-byte pixels pad from 6 to 8.
  for (int bpp : {2, 4}) {
    ASSERT_TRUE(img.create(size2i{3, 1}, bpp));
    EXPECT_EQ(img.bit_count(), 8 * bpp);
    EXPECT_EQ(img.buffer().size(), 54u + (bpp == 2 ? 8 : 12));
  }
  EXPECT_FALSE(img.create(size2i{3, 1}, 5));
}

TEST(ImageBuffer, CreateRefusesImagesBeyondTheFileSizeField) {
  // 40,000 x 40,000 x 4 bytes would wrap a 32-bit size; nothing is allocated.
  image_buffer img;
  set_last_error(0);
  EXPECT_FALSE(img.create32(size2i{40000, 40000}));
  EXPECT_EQ(get_last_error(), win_error::outofmemory);
  EXPECT_TRUE(img.empty());
  EXPECT_FALSE(img.create24(size2i{0, 5}));
  EXPECT_FALSE(img.create24(size2i{-3, 5}));
}

TEST(ImageBuffer, PixelLimitsAreScopedAndPerThread) {
  // 0 stands for no limit, so the scope of 20000 below takes effect although 0 is the smaller
  // number.
  set_image_pixel_limit(0);
  image_buffer img;
  {
    scoped_image_pixel_limit outer(20000);
    EXPECT_FALSE(img.create24(size2i{200, 200}));
    EXPECT_TRUE(img.create24(size2i{100, 100}));
    {
      // A looser limit inside keeps the stricter one in force.
      scoped_image_pixel_limit looser(1u << 20);
      EXPECT_EQ(image_pixel_limit(), 20000u);
      scoped_image_pixel_limit tighter(100);
      EXPECT_FALSE(img.create24(size2i{100, 100}));
    }
    EXPECT_EQ(image_pixel_limit(), 20000u);
    // Another thread has a limit of its own.
    std::thread([] {
      // A new thread does not inherit the 20000, and its own limit of 10 must not show in this
      // thread after the join.
      EXPECT_EQ(image_pixel_limit(), 0u);
      scoped_image_pixel_limit other(10);
    }).join();
    EXPECT_EQ(image_pixel_limit(), 20000u);
  }
  EXPECT_EQ(image_pixel_limit(), 0u);
}

TEST(ImageBuffer, CopiesShareUntilOneIsWritten) {
  image_buffer a;
  ASSERT_TRUE(a.create24(size2i{2, 2}));
  std::memset(a.pixels(), 7, 16);
  image_buffer b(a);
  EXPECT_EQ(a.buffer(), b.buffer());
  EXPECT_EQ(a.buffer().refcount(), 2);
  b.pixels()[0] = 99;  // unshares b
  EXPECT_NE(a.buffer(), b.buffer());
  // Read through a const reference, since pixels() on a non-const image is the call that unshares.
  EXPECT_EQ(static_cast<const image_buffer&>(a).pixels()[0], 7);

  // The moved-from image keeps its hold on the block, so a can still be compared and assigned from
  // below.
  image_buffer c(std::move(a));  // moving shares too
  EXPECT_EQ(c.buffer(), a.buffer());
  EXPECT_EQ(c.buffer().refcount(), 2);

  const int before = c.buffer().refcount();
  image_buffer& self = c;
  // Neither self-assignment nor assignment from an image on the same block may change the count:
  // an extra reference would leak the block, a lost one could free it while in use.
  c = self;
  EXPECT_EQ(c.buffer().refcount(), before);
  c = a;  // already the same block
  EXPECT_EQ(c.buffer().refcount(), before);
  EXPECT_EQ(static_cast<const image_buffer&>(c).pixels()[0], 7);
}

TEST(ImageBuffer, TextureSizes) {
  // Accepted sizes have both sides a power of two, or both a power of two plus 2: 258 x 130 is 256
  // x 128 with 2 added each way. 256 x 258 mixes the two and fails.
  const std::tuple<int, int, bool> cases[] = {
      {256, 256, true},  {258, 130, true},   {3, 3, true},      {6, 10, true},    {1, 1, true},
      {256, 258, false}, {300, 300, false},  {12, 12, false},   {0, 0, false},    {5, 5, false},
  };
  for (auto [w, h, expected] : cases) EXPECT_EQ(image_buffer::is_texture_size(w, h), expected) << w << " x " << h;
}

TEST(ImageBuffer, DispatchRefusesShortAndUnknownData) {
  EXPECT_EQ(load_error({'B'}), image_error_bad_format);
  EXPECT_EQ(load_error({'B', 'M'}), image_error_bad_format);
  EXPECT_EQ(load_error({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}), image_error_bad_format);
  EXPECT_EQ(load_error({'G', 'I', 'F', '8', '9', 'a'}), image_error_bad_format);
  EXPECT_EQ(load_error({'I', 'I', 42, 0}), image_error_bad_format);
  EXPECT_EQ(load_error({0xFF, 0xD8, 0xFF}), image_error_bad_format);
  EXPECT_EQ(load_error({0, 0, 1, 0}), image_error_bad_format);  // icon test passes, file too short
  EXPECT_EQ(load_error({'x', 'y', 'z'}), image_error_bad_format);
  image_buffer img;
  set_last_error(0);
  EXPECT_FALSE(img.load(nullptr, 0, 0));
  EXPECT_EQ(get_last_error(), image_error_bad_format);
}

TEST(ImageBuffer, LoadsFromEverySource) {
  const bytes file = kelo_test::bmp_file(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0});
  // The address serves only as a lookup key. Names match regardless of case, in 8-bit or 16-bit
  // characters.
  const void* module = &file;
  register_binary_resource(module, "PIC", "BITMAPS", file.data(), file.size());
  register_binary_resource(module, 7u, "BITMAPS", file.data(), file.size());
  image_buffer img;
  EXPECT_TRUE(img.load(module, "pic", "bitmaps", 0));
  EXPECT_EQ(kelo_test::pixel_at(img, 1, 0), (bytes{4, 5, 6}));
  img.clear();
  EXPECT_TRUE(img.load(module, u"PIC", u"BITMAPS", size2i{1, 1}, 0));
  img.clear();
  EXPECT_TRUE(img.load(module, 7u, "BITMAPS", 0));
  img.clear();
  EXPECT_TRUE(img.load(module, 7u, u"BITMAPS", 0));
  EXPECT_FALSE(img.load(module, "NONE", "BITMAPS", 0));
  // The key is the address of a local, so its entries must go before the local does.
  remove_binary_resources(module);

  EXPECT_FALSE(img.load(pathname(u"/nonexistent/picture.bmp"), 0));
  EXPECT_EQ(get_last_error(), win_error::file_not_found);
}

}  // namespace image_buffer_test
