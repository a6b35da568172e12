// BMP and icon fixtures made by ImageMagick and icoutils decode to the pixels
// netpbm gives.
#include <gtest/gtest.h>

#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/pnm_oracle.h"

namespace bmp_oracle_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

// A null size takes the plain overload; otherwise the size is passed on to choose among an icon's
// images. The check is an EXPECT because gtest's fatal assertions can't be used in a function that
// returns a value, so callers still get an image after a failure.
image_buffer load_fixture(const char* name, int flags = 0, const size2i* size = nullptr) {
  image_buffer img;
  const pathname path = data_path(name);
  const bool ok = size ? img.load(path, *size, flags) : img.load(path, flags);
  EXPECT_TRUE(ok) << name;
  return img;
}

}  // namespace

TEST(BmpOracle, FixturesDecodeToNetpbmPixels) {
  if (!tool_present("bmptopnm")) GTEST_SKIP() << "netpbm missing";
  // Each fixture with the file netpbm reads for it (the bit-field files with
  // a 40-byte header are copies of the V5 files that netpbm reads).
  const std::pair<const char*, const char*> cases[] = {
      {"p1.bmp", "p1.bmp"},         {"p4.bmp", "p4.bmp"},       {"p8.bmp", "p8.bmp"},
      {"grey8.bmp", "grey8.bmp"},   {"rle4.bmp", "rle4.bmp"},   {"rle8.bmp", "p8.bmp"},
      {"rgb24.bmp", "rgb24.bmp"},   {"rgba32.bmp", "rgba32.bmp"}, {"bf16v3.bmp", "bf16.bmp"},
      {"bf32v3.bmp", "bf32.bmp"},
  };
  for (auto [ours, theirs] : cases) {
    SCOPED_TRACE(ours);
    // bmptopnm's output carries no alpha, so ours is left out too. ppmtoppm then turns grey or
    // black-and-white output into three samples a pixel, the form rgb_rows gives.
    image_buffer img = load_fixture(ours, load_no_alpha);
    pnm_image ref = run_pnm("bmptopnm", "bmptopnm " + quoted(data_file(theirs)) + " 2>/dev/null | ppmtoppm");
    ASSERT_EQ(img.width(), ref.width);
    ASSERT_EQ(img.height(), ref.height);
    EXPECT_EQ(rgb_rows(img), ref.samples);
  }
}

TEST(BmpOracle, GreyFixtureStaysGreyUnderLoadGray) {
  image_buffer img = load_fixture("grey8.bmp", load_gray);
  EXPECT_EQ(img.bit_count(), 8);
  pnm_image ref = run_pnm("bmptopnm", "bmptopnm " + quoted(data_file("grey8.bmp")) + " 2>/dev/null");
  // Without ppmtoppm a grey map stays at one sample a pixel. If netpbm gave colour instead, the
  // sample counts couldn't match the single channel collected below.
  if (ref.channels != 1) GTEST_SKIP();
  bytes ours;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ours.push_back(pixel_at(img, x, y)[0]);
  EXPECT_EQ(ours, ref.samples);
}

TEST(BmpOracle, FixturesSurviveEveryTruncation) {
  for (const char* name : {"p4.bmp", "rle4.bmp", "rle8.bmp", "bf16v3.bmp", "multi.ico"}) {
    xbuffer whole;
    ASSERT_TRUE(whole.load(data_path(name)));
    // The length passed is n, not the buffer's real size, so the decoder has to stop at that
    // limit. Run-length data gets no exception: a partly decoded picture counts as a failure.
    for (uint64_t n = 0; n < whole.size(); ++n) {
      image_buffer img;
      if (img.load(whole.cdata(), n, 0)) ADD_FAILURE() << name << " cut at " << n << " decoded";
    }
  }
}

TEST(IconOracle, EachImageOfAnIconFileMatchesIcotool) {
  if (!tool_present("icotool") || !tool_present("pngtopnm")) GTEST_SKIP() << "icoutils or netpbm missing";
  temp_tree dir;
  // Index, requested size and the bit count icotool wrote.
  const int cases[][3] = {{1, 16, 1}, {2, 32, 4}, {3, 48, 8}, {4, 24, 32}};
  for (auto [index, size, bits] : cases) {
    SCOPED_TRACE(size);
    const std::string png = dir.at("x" + std::to_string(index) + ".png");
    ASSERT_EQ(run_tool("icotool -x -i " + std::to_string(index) + " -o " + quoted(png) + " " +
                       quoted(data_file("multi.ico"))).status, 0);
    // Our loader finds the image by its size, while icotool takes the index, so each row of the
    // table must name the same image both ways.
    const size2i want{size, size};
    image_buffer img = load_fixture("multi.ico", 0, &want);
    ASSERT_EQ(img.width(), size);
    // The result has 32 bits whatever the stored depth, even for the 1-bit image, with the
    // transparency in byte 3 of each pixel.
    ASSERT_EQ(img.bit_count(), 32);
    // A PPM has no room for alpha, so icotool's PNG is read twice, once for colour and once for
    // the alpha plane alone.
    pnm_image rgb = run_pnm("pngtopnm", "pngtopnm " + quoted(png) + " | ppmtoppm");
    pnm_image alpha = run_pnm("pngtopnm", "pngtopnm -alpha " + quoted(png));
    bytes our_alpha;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) our_alpha.push_back(pixel_at(img, x, y)[3]);
    EXPECT_EQ(our_alpha, alpha.samples);
    EXPECT_EQ(rgb_rows(img), rgb.samples);
    image_buffer flat = load_fixture("multi.ico", load_no_alpha, &want);
    EXPECT_EQ(flat.bit_count(), 24);
    (void)bits;
  }
}

}  // namespace bmp_oracle_test
