// Reduction to 256 colours: the palette and the indices djpeg gives the same
// decoded picture, for each quantiser and dither.
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/imaging/bmp_io.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/pnm_oracle.h"

namespace quantize_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

// A picture with smooth ramps and texture, as a JPEG made by cjpeg.
bool make_jpeg(const temp_tree& dir, int w, int h) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ppm += static_cast<char>(x * 255 / w);
      ppm += static_cast<char>((y * 255 / h + ((x * y) % 23) * 3) & 255);
      ppm += static_cast<char>(((x + y) * 4 + (x % 7) * 9) & 255);
    }
  dir.file("pic.ppm", ppm);
  return run_tool("cjpeg -quality 90 " + quoted(dir.at("pic.ppm")) + " > " + quoted(dir.at("pic.jpg")), false).status == 0;
}

}  // namespace

TEST(Quantize, PaletteAndIndicesMatchDjpeg) {
  if (!tool_present("cjpeg") || !tool_present("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
  temp_tree dir;
  ASSERT_TRUE(make_jpeg(dir, 67, 45));
  image_buffer decoded;
  ASSERT_TRUE(decoded.load(dir.path("pic.jpg"), 0));
  bmp_io src;
  ASSERT_TRUE(src.open(decoded.buffer()));
  const std::pair<int, const char*> modes[] = {
      {bmp_io::quantize_1pass, "-onepass -dither none"},
      {bmp_io::quantize_1pass_ordered, "-onepass -dither ordered"},
      {bmp_io::quantize_1pass_fs, "-onepass -dither fs"},
      {bmp_io::quantize_2pass, "-dither none"},
      {bmp_io::quantize_2pass_fs, "-dither fs"},
  };
  for (auto [mode, options] : modes) {
    SCOPED_TRACE(options);
    bmp_io ours;
    ASSERT_TRUE(src.quantize(ours, mode));
    EXPECT_EQ(ours.bi().bit_count(), 8);
    EXPECT_EQ(ours.palette_size(), 256);
    ASSERT_EQ(run_tool("djpeg -colors 256 " + std::string(options) + " -bmp " + quoted(dir.at("pic.jpg")) + " > " +
                       quoted(dir.at("q.bmp")), false).status, 0);
    bmp_io theirs;
    ASSERT_TRUE(theirs.open(dir.path("q.bmp")));
    ASSERT_EQ(theirs.bi().bit_count(), 8);
    const unsigned entries = theirs.bi().colors_used() ? theirs.bi().colors_used() : 256;
    // Their palette entries, then zeros where the map has fewer colours.
    bytes expected(theirs.palette(), theirs.palette() + 4 * entries);
    expected.resize(1024, 0);
    EXPECT_EQ(bytes(ours.palette(), ours.palette() + 1024), expected);
    int differing = 0;
    for (int r = 0; r < src.height(); ++r)
      differing += std::memcmp(ours.bits() + r * ours.scanline_bytes(), theirs.bits() + r * theirs.scanline_bytes(),
                               static_cast<size_t>(src.width())) != 0;
    EXPECT_EQ(differing, 0);
  }
}

TEST(Quantize, RefusesOtherSourcesAndModes) {
  bmp_io src, out;
  ASSERT_TRUE(src.create_rgb(4, 4));
  src.clear();
  EXPECT_FALSE(src.quantize(out, 5));
  EXPECT_FALSE(src.quantize(out, -1));
  bmp_io rgba;
  ASSERT_TRUE(rgba.create_rgba(4, 4));
  EXPECT_FALSE(rgba.quantize(out, bmp_io::quantize_1pass));
  EXPECT_FALSE(bmp_io().quantize(out, bmp_io::quantize_1pass));
}

TEST(Quantize, FewColoursLeaveTheRestOfThePaletteZero) {
  // Three colours in blocks: the median cut finds three boxes and stops.
  bmp_io src, out;
  ASSERT_TRUE(src.create_rgb(6, 2));
  const unsigned char colours[3][3] = {{10, 200, 30}, {250, 250, 250}, {0, 0, 0}};
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 6; ++x) std::memcpy(src.bits() + r * src.scanline_bytes() + 3 * x, colours[x / 2], 3);
  ASSERT_TRUE(src.quantize(out, bmp_io::quantize_2pass));
  for (int i = 3 * 4; i < 1024; ++i) ASSERT_EQ(out.palette()[i], 0) << i;
  // Each colour comes back as the centre of its histogram cell (5 bits of
  // blue and red, 6 of green).
  for (int x = 0; x < 6; ++x) {
    const unsigned char* e = out.palette() + 4 * out.bits()[x];
    const unsigned char* c = colours[x / 2];
    EXPECT_EQ(bytes(e, e + 3), (bytes{static_cast<unsigned char>((c[0] & ~7) + 4), static_cast<unsigned char>((c[1] & ~3) + 2),
                                      static_cast<unsigned char>((c[2] & ~7) + 4)}));
  }
}

}  // namespace quantize_test
