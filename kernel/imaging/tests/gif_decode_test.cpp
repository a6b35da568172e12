// The GIF reader: ImageMagick fixtures against netpbm's pixels, and files
// built byte by byte for transparency, interlacing and damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/image_test_support.h"
#include "kernel/imaging/tests/pnm_oracle.h"

namespace gif_decode_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

// LZW data of literal codes only: a clear code comes before the table would
// widen the codes, so every code keeps min_size + 1 bits.
bytes literal_lzw(const std::vector<unsigned char>& indices, int min_size) {
  const int clear = 1 << min_size, width = min_size + 1, per_group = clear - 2;
  bytes packed;
  uint32_t acc = 0;
  int bits = 0;
  auto emit = [&](int code) {
    acc |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      packed.push_back(static_cast<unsigned char>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  int in_group = per_group;
  for (unsigned char i : indices) {
    if (in_group == per_group) {
      emit(clear);
      in_group = 0;
    }
    emit(i);
    ++in_group;
  }
  emit(clear + 1);
  if (bits) packed.push_back(static_cast<unsigned char>(acc));
  bytes blocks{static_cast<unsigned char>(min_size)};
  for (size_t at = 0; at < packed.size(); at += 255) {
    size_t n = std::min<size_t>(255, packed.size() - at);
    blocks.push_back(static_cast<unsigned char>(n));
    blocks.insert(blocks.end(), packed.begin() + long(at), packed.begin() + long(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

// 0xRRGGBB colours as a colour table of 2 << k entries (padded with black).
bytes colour_table(const std::vector<uint32_t>& rgb, int& k) {
  k = 0;
  while ((2u << k) < rgb.size()) ++k;
  bytes t;
  for (unsigned i = 0; i < (2u << k); ++i) {
    uint32_t c = i < rgb.size() ? rgb[i] : 0;
    t.insert(t.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                       static_cast<unsigned char>(c)});
  }
  return t;
}

bytes graphic_control(int transparent, bool bit = true) {
  return {0x21, 0xF9, 4, static_cast<unsigned char>(bit ? 1 : 0), 0, 0, static_cast<unsigned char>(transparent), 0};
}

struct gif_spec {
  int width = 4, height = 3;
  std::vector<uint32_t> global = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  bytes before_image;  // extensions and anything else between the screen and the image
  bool interlaced = false;
  std::vector<unsigned char> indices;  // in file order
  int min_size = 2;
  const char* version = "89a";
};

bytes gif_file(const gif_spec& s) {
  bytes f = {'G', 'I', 'F'};
  f.insert(f.end(), s.version, s.version + 3);
  int k = 0;
  bytes table = s.global.empty() ? bytes() : colour_table(s.global, k);
  f.insert(f.end(), {static_cast<unsigned char>(s.width), static_cast<unsigned char>(s.width >> 8),
                     static_cast<unsigned char>(s.height), static_cast<unsigned char>(s.height >> 8),
                     static_cast<unsigned char>(s.global.empty() ? 0 : 0x80 | k), 0, 0});
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), s.before_image.begin(), s.before_image.end());
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, static_cast<unsigned char>(s.width), static_cast<unsigned char>(s.width >> 8),
                     static_cast<unsigned char>(s.height), static_cast<unsigned char>(s.height >> 8),
                     static_cast<unsigned char>(s.interlaced ? 0x40 : 0)});
  std::vector<unsigned char> indices = s.indices;
  if (indices.empty())
    for (int i = 0; i < s.width * s.height; ++i) indices.push_back(static_cast<unsigned char>(i % 4));
  bytes data = literal_lzw(indices, s.min_size);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  return f;
}

bool load(image_buffer& img, const bytes& f, int flags = 0) { return img.load(f.data(), f.size(), flags); }

bytes rgb(uint32_t c) {
  return {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)};
}
bytes rgb_at(const image_buffer& img, int x, int y) {
  bytes p = pixel_at(img, x, y);
  return {p[2], p[1], p[0]};
}

}  // namespace

TEST(GifDecode, FixturesDecodeToNetpbmPixels) {
  if (!tool_present("giftopnm")) GTEST_SKIP() << "netpbm missing";
  // Interlaced; first of two frames (each with its own table, smaller than
  // the screen); transparency.
  for (const char* name : {"interlaced.gif", "two_frames.gif", "transparent.gif"}) {
    SCOPED_TRACE(name);
    image_buffer img;
    ASSERT_TRUE(img.load(data_path(name), load_no_alpha));
    pnm_image ref = run_pnm("giftopnm", "giftopnm " + quoted(data_file(name)) + " 2>/dev/null");
    ASSERT_EQ(img.width(), ref.width);
    ASSERT_EQ(img.height(), ref.height);
    EXPECT_EQ(img.bit_count(), 24);
    EXPECT_EQ(rgb_rows(img), ref.samples);
  }
  // The transparent pixels are where netpbm's alpha mask is 0.
  image_buffer img;
  ASSERT_TRUE(img.load(data_path("transparent.gif"), 0));
  ASSERT_EQ(img.bit_count(), 32);
  temp_tree t;
  const std::string mask_file = quoted(t.at("mask.pbm"));
  pnm_image mask = run_pnm("giftopnm", "giftopnm -alphaout=" + mask_file + " " + quoted(data_file("transparent.gif")) +
                                           " >/dev/null 2>&1; pamdepth 255 " + mask_file + " 2>/dev/null");
  ASSERT_EQ(mask.channels, 1);
  bytes alpha;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) alpha.push_back(pixel_at(img, x, y)[3]);
  EXPECT_EQ(alpha, mask.samples);
}

TEST(GifDecode, Transparency) {
  gif_spec s;
  s.global = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0xABCDEF, 0x666666, 0x777777};
  s.min_size = 3;
  s.indices = {5, 1, 5, 2, 3, 5, 0, 7, 5, 5, 4, 6};
  s.before_image = graphic_control(5);
  image_buffer img;
  ASSERT_TRUE(load(img, gif_file(s)));
  ASSERT_EQ(img.bit_count(), 32);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixel_at(img, i % 4, i / 4)[3], s.indices[size_t(i)] == 5 ? 0 : 255) << i;
  EXPECT_EQ(rgb_at(img, 0, 0), rgb(0xABCDEF));
  ASSERT_TRUE(load(img, gif_file(s), load_no_alpha));
  EXPECT_EQ(img.bit_count(), 24);

  struct {
    bytes extensions;
    int bits;
  } cases[] = {
      {{0x21, 0xF9, 3, 1, 0, 0, 0}, 24},                          // first sub-block not 4 bytes
      {{0x21, 0xF9, 0}, 24},                                      // empty graphic control
      {graphic_control(5, false), 24},                            // bit not set
      {[] { bytes b = graphic_control(5); bytes c = graphic_control(2, false); b.insert(b.end(), c.begin(), c.end()); return b; }(), 32},
      {{0x21, 0xFE, 3, 'a', 'b', 'c', 0}, 24},                    // a comment is skipped
      {{0x00, 0x99}, 24},                                         // stray bytes between blocks
  };
  for (const auto& c : cases) {
    s.before_image = c.extensions;
    ASSERT_TRUE(load(img, gif_file(s)));
    EXPECT_EQ(img.bit_count(), c.bits);
  }
  // A later graphic control with the bit replaces the index.
  s.before_image = graphic_control(5);
  bytes later = graphic_control(1);
  s.before_image.insert(s.before_image.end(), later.begin(), later.end());
  ASSERT_TRUE(load(img, gif_file(s)));
  EXPECT_EQ(pixel_at(img, 1, 0)[3], 0);
  EXPECT_EQ(pixel_at(img, 0, 0)[3], 255);
}

TEST(GifDecode, InterlacedRowsComeInDisplayOrder) {
  gif_spec s;
  s.width = 1;
  s.height = 10;
  s.interlaced = true;
  s.min_size = 4;
  s.global.clear();
  for (unsigned i = 0; i < 10; ++i) s.global.push_back(i * 0x100000u);
  for (unsigned char i = 0; i < 10; ++i) s.indices.push_back(i);  // array row i holds index i
  image_buffer img;
  ASSERT_TRUE(load(img, gif_file(s)));
  const int expected[] = {0, 5, 3, 6, 2, 7, 4, 8, 1, 9};
  for (int n = 0; n < 10; ++n) EXPECT_EQ(rgb_at(img, 0, n), rgb(unsigned(expected[n]) * 0x100000u)) << n;
}

TEST(GifDecode, DamageAndSubstitutes) {
  image_buffer img;
  gif_spec s;
  // Data that ends early: the missing pixels take index 0.
  s.indices = {1, 2, 3, 1, 2};
  ASSERT_TRUE(load(img, gif_file(s)));
  EXPECT_EQ(rgb_at(img, 0, 0), rgb(0xFF0000));
  EXPECT_EQ(rgb_at(img, 0, 1), rgb(0x00FF00));
  for (int i = 5; i < 12; ++i) EXPECT_EQ(rgb_at(img, i % 4, i / 4), rgb(0)) << i;

  // No colour table at all: black, not garbage.
  s = gif_spec();
  s.global.clear();
  ASSERT_TRUE(load(img, gif_file(s)));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(rgb_at(img, i % 4, i / 4), rgb(0));

  // An unknown version only warns.
  s = gif_spec();
  s.version = "88a";
  EXPECT_TRUE(load(img, gif_file(s)));

  // Refused: the trailer before any image, code sizes outside 2..11, a
  // screen or table cut short, no signature.
  bytes trailer_only = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0, 0, 0, 0x3B};
  EXPECT_FALSE(load(img, trailer_only));
  bytes good = gif_file(gif_spec());
  const size_t code_size_at = 13 + 12 + 10;
  for (unsigned char bad : {0, 1, 12, 255}) {
    bytes f = good;
    ASSERT_EQ(f[code_size_at], 2);
    f[code_size_at] = bad;
    EXPECT_FALSE(load(img, f)) << int(bad);
  }
  bytes wrong = good;
  wrong[0] = 'J';
  EXPECT_FALSE(load(img, wrong));
  // Cut at every length: a clean answer each time, and no image before the
  // data starts.
  for (size_t n = 0; n < good.size(); ++n) {
    bytes cut(good.begin(), good.begin() + long(n));
    bool ok = load(img, cut);
    if (n <= code_size_at) {
      EXPECT_FALSE(ok) << n;
    }
  }
  // Texture sizes only when asked.
  EXPECT_FALSE(load(img, good, load_texture_size));  // 4 x 3
  s = gif_spec();
  s.width = 4;
  s.height = 2;
  EXPECT_TRUE(load(img, gif_file(s), load_texture_size));
}

TEST(GifDecode, WideCodesAndAFullTable) {
  // Netpbm's encoder writes real LZW with growing codes and table resets.
  if (!tool_present("ppmtogif")) GTEST_SKIP() << "netpbm missing";
  temp_tree t;
  // 300 x 200 of 256 colours: the table fills and is cleared again.
  std::string ppm = "P6\n300 200\n255\n";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      unsigned v = unsigned((x * 7 + y * 13 + (x * y) % 11) % 256);
      ppm += char(v);
      ppm += char(255 - v);
      ppm += char((v * 3) & 255);
    }
  t.file("in.ppm", ppm);
  tool_result r = run_tool("ppmtogif " + quoted(t.at("in.ppm")) + " > " + quoted(t.at("out.gif")) + " 2>/dev/null", false);
  ASSERT_EQ(r.status, 0);
  image_buffer img;
  ASSERT_TRUE(img.load(t.path("out.gif"), 0));
  pnm_image ref = run_pnm("giftopnm", "giftopnm " + quoted(t.at("out.gif")) + " 2>/dev/null");
  EXPECT_EQ(rgb_rows(img), ref.samples);
}

}  // namespace gif_decode_test
