// The decode budget: headers that ask for more pixels or bytes than a decode
// may take are refused before anything is allocated, under a memory cap.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/tests/memory_cap.h"
#include "kernel/imaging/decode_budget.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/image_test_support.h"
#include "kernel/imaging/tests/pnm_oracle.h"

namespace decode_budget_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

// A GIF whose screen and image claim width x height, with a two-colour table
// and LZW data that ends at once (the rest of the image reads as index 0).
bytes gif_claiming(uint16_t width, uint16_t height) {
  bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  const auto size = [&](uint16_t w, uint16_t h) {
    f.insert(f.end(), {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                       static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8)});
  };
  size(width, height);
  f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0});
  size(width, height);
  // No local table; code size 2; one sub-block holding clear and end codes.
  f.insert(f.end(), {0x00, 0x02, 0x01, 0x2C, 0x00, 0x3B});
  return f;
}

// An RLE8 BMP of width x height whose data is only the end-of-bitmap code:
// valid, and the whole image is palette entry 0.
bytes rle8_claiming(int32_t width, int32_t height) {
  return bmp_file(width, height, 8, grey_palette(256), bytes{0x00, 0x01}, 1);
}

void put_be32(bytes& f, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) f.push_back(static_cast<unsigned char>(v >> shift));
}

// A PNG signature, an IHDR of width x height (8-bit RGB) and the start of an
// empty IDAT: all the reader takes in before it knows the size.
bytes png_claiming(uint32_t width, uint32_t height) {
  bytes f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  const size_t chunk = f.size();
  f.insert(f.end(), {'I', 'H', 'D', 'R'});
  put_be32(f, width);
  put_be32(f, height);
  f.insert(f.end(), {8, 2, 0, 0, 0});
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = chunk; i < f.size(); ++i) {
    crc ^= f[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put_be32(f, ~crc);
  f.insert(f.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
  return f;
}

struct budget_guard {
  image_decode_budget saved = get_image_decode_budget();
  ~budget_guard() { set_image_decode_budget(saved); }
};

TEST(DecodeBudget, DefaultIsOneHundredMegapixelsAndOneGibibyte) {
  const image_decode_budget b = get_image_decode_budget();
  EXPECT_EQ(b.pixels, 100'000'000u);
  EXPECT_EQ(b.bytes, uint64_t(1) << 30);
}

// Each file is a few hundred bytes at most; without the budget each asks
// for hundreds of megabytes to gigabytes and takes seconds to fill them.
TEST(DecodeBudget, HostileHeadersAreRefusedBeforeAllocating) {
  const struct {
    const char* name;
    bytes file;
  } cases[] = {
      {"GIF of 16000 x 16000 in 40 bytes", gif_claiming(16000, 16000)},
      {"GIF of 11000 x 11000: over the pixels only", gif_claiming(11000, 11000)},
      {"RLE8 BMP of 20000 x 20000 in 1080 bytes", rle8_claiming(20000, 20000)},
      {"PNG header of 20000 x 20000", png_claiming(20000, 20000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes& file = c.file;
    // Room for what an unbounded decode would take, so that a failure shows
    // as memory used rather than as an allocation the cap refused.
    const int rc = run_with_memory_cap(uint64_t(3) << 29, [&file] {
      image_buffer img;
      const uint64_t before = peak_resident_bytes();
      if (img.load(file.data(), file.size(), 0)) return 1;
      if (get_last_error() != win_error::outofmemory) return 2;
      if (!img.empty()) return 3;
      return peak_resident_bytes() - before < (uint64_t(32) << 20) ? 0 : 4;
    });
    EXPECT_EQ(rc, 0) << "1: decoded, 2: other error, 3: image left, 4: memory taken, 254/256+: out of memory";
  }
}

TEST(DecodeBudget, TheProgramSetsItAndCreatedImagesAreNotBound) {
  budget_guard restore;
  const bytes gif = gif_claiming(20, 20);
  image_buffer img;
  set_image_decode_budget({399, 0});
  EXPECT_FALSE(img.load(gif.data(), gif.size(), 0));
  EXPECT_EQ(get_last_error(), win_error::outofmemory);
  // An image the program makes itself is no decode.
  EXPECT_TRUE(img.create24(size2i{20, 20}));
  set_image_decode_budget({400, 0});
  EXPECT_TRUE(img.load(gif.data(), gif.size(), 0));
  // Bytes: a 24-bit 20 x 20 image is 54 + 60 x 20 bytes; the check counts 4
  // bytes a pixel and the largest header.
  set_image_decode_budget({0, 1000});
  EXPECT_FALSE(img.load(gif.data(), gif.size(), 0));
  set_image_decode_budget({0, 0});
  EXPECT_TRUE(img.load(gif.data(), gif.size(), 0));
  EXPECT_EQ(img.width(), 20);
  // The budget is the process's: another thread decodes under it too.
  set_image_decode_budget({100, 0});
  bool other = true;
  std::thread([&] {
    image_buffer mine;
    other = mine.load(gif.data(), gif.size(), 0);
  }).join();
  EXPECT_FALSE(other);
}

// A progressive JPEG keeps whole-image coefficient arrays of libjpeg's own
// (6 bytes a pixel for three full-size components): the byte budget holds
// them too, while the same picture as a baseline JPEG decodes.
TEST(DecodeBudget, HoldsTheJpegLibrarysOwnArrays) {
  budget_guard restore;
  set_image_decode_budget({0, 320'000});  // 256 x 256: image 263 kB, coefficients 393 kB
  image_buffer img;
  EXPECT_TRUE(img.load(data_path("baseline444.jpg"), 0));
  EXPECT_FALSE(img.load(data_path("progressive444.jpg"), 0));
  set_image_decode_budget(default_image_decode_budget);
  ASSERT_TRUE(img.load(data_path("progressive444.jpg"), 0));
  EXPECT_EQ(img.width(), 256);
}

}  // namespace

}  // namespace decode_budget_test
