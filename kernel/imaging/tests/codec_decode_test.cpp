// JPEG, PNG and TIFF decoding: fixtures made by ImageMagick, cjpeg, tiffcp and
// pnmtotiff decode to netpbm's pixels; the flags pick the documented forms.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kernel/foundation/last_error.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/pnm_oracle.h"

namespace codec_decode_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

image_buffer load_fixture(const char* name, int flags = 0) {
  image_buffer img;
  EXPECT_TRUE(img.load(data_path(name), flags)) << name;
  return img;
}

bool refuses(const char* name, int flags = 0) {
  image_buffer img;
  // Clearing the error first keeps a code left by an earlier load from passing as this one's. The
  // load runs before the error is read, and a successful load gives false.
  set_last_error(0);
  return !img.load(data_path(name), flags) && get_last_error() == image_error_bad_format;
}

// One channel of every pixel, top row first.
bytes channel(const image_buffer& img, int index) {
  // The index is a byte position in the stored pixel, not a colour: in a 24-bit image 0 is blue in
  // the default order and red under load_rgb_order.
  bytes out;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) out.push_back(pixel_at(img, x, y)[index]);
  return out;
}

}  // namespace

TEST(CodecOracle, FixturesDecodeToNetpbmPixels) {
  struct fixture {
    const char* name;
    const char* tool;
    int flags;
    int bits;  // of our result
    const char* oracle_file = nullptr;  // when netpbm reads another file of the same picture
  };
  const fixture cases[] = {
      {"rgb.png", "pngtopnm", 0, 24},        {"rgb.png", "pngtopnm", load_rgb_order, 24},
      {"rgba.png", "pngtopnm", load_no_alpha, 24}, {"rgba.png", "pngtopnm", 0, 32},
      {"rgb16.png", "pngtopnm", 0, 24},      {"pal_trns.png", "pngtopnm", 0, 24},
      {"grey.png", "pngtopnm", 0, 24},       {"grey.png", "pngtopnm", load_gray, 8},
      {"grey_alpha.png", "pngtopnm", 0, 32}, {"grey_alpha.png", "pngtopnm", load_no_alpha, 24},
      {"grey_alpha.png", "pngtopnm", load_no_alpha | load_gray, 8},
      {"rgb.jpg", "jpegtopnm", 0, 24},       {"rgb.jpg", "jpegtopnm", load_rgb_order, 24},
      {"grey.jpg", "jpegtopnm", 0, 24},      {"grey.jpg", "jpegtopnm", load_gray, 8},
      {"ii.tif", "tifftopnm", 0, 24},        {"mm.tif", "tifftopnm", 0, 24},
      {"lzw.tif", "tifftopnm", load_rgb_order, 24}, {"packbits.tif", "tifftopnm", 0, 24},
      // tifftopnm puts unassociated alpha over black: the PNG of the same picture is the oracle.
      {"rgba.tif", "pngtopnm", load_no_alpha, 24, "rgba.png"},
      {"rgba.tif", "pngtopnm", load_no_alpha | load_rgb_order, 24, "rgba.png"},
      {"grey.tif", "tifftopnm", 0, 24},      {"grey.tif", "tifftopnm", load_gray, 8},
      {"grey4.tif", "tifftopnm", 0, 24},     {"pal.tif", "tifftopnm", 0, 24},
      {"white1.tif", "tifftopnm", 0, 24},    {"black1.tif", "tifftopnm", load_gray, 8},
  };
  for (const fixture& f : cases) {
    SCOPED_TRACE(std::string(f.name) + " flags " + std::to_string(f.flags));
    // The skip returns from the test, so a missing tool also ends the cases that come after it.
    if (!tool_present(f.tool)) GTEST_SKIP() << f.tool << " missing";
    image_buffer img = load_fixture(f.name, f.flags);
    EXPECT_EQ(img.bit_count(), f.bits);
    // The type field tells which byte order the pixels have. Asking for RGB is honoured except for
    // rgba.tif with its alpha removed, which comes back as BGR. The name is wrapped in a
    // std::string so that the text is compared, not the pointers.
    const bool kept_order = (f.flags & load_rgb_order) && !(f.name == std::string("rgba.tif") && (f.flags & load_no_alpha));
    EXPECT_EQ(img.bf().type(), kept_order ? bmp_type_rgb : bmp_type_bgr);
    pnm_image ref = run_pnm(f.tool, std::string(f.tool) + " " + quoted(data_file(f.oracle_file ? f.oracle_file : f.name)) +
                                        " 2>/dev/null | ppmtoppm");
    ASSERT_EQ(img.width(), ref.width);
    ASSERT_EQ(img.height(), ref.height);
    if (f.bits == 8) {
      bytes grey;
      // ppmtoppm repeats each grey value three times, so the first of every three samples restores
      // the one-byte form that load_gray gives.
      for (size_t i = 0; i < ref.samples.size(); i += 3) grey.push_back(ref.samples[i]);
      EXPECT_EQ(channel(img, 0), grey);
    } else {
      EXPECT_EQ(rgb_rows(img), ref.samples);
    }
  }
}

TEST(CodecOracle, AlphaChannelsMatchNetpbm) {
  if (!tool_present("pngtopnm")) GTEST_SKIP();
  for (const char* name : {"rgba.png", "grey_alpha.png"}) {
    SCOPED_TRACE(name);
    image_buffer img = load_fixture(name);
    pnm_image alpha = run_pnm("pngtopnm", "pngtopnm -alpha " + quoted(data_file(name)));
    EXPECT_EQ(channel(img, 3), alpha.samples);
  }
  // Grey and alpha under load_gray: 16-bit pairs of grey and alpha.
  image_buffer pairs = load_fixture("grey_alpha.png", load_gray);
  // Each pixel is two bytes, grey first and alpha second, so channels 0 and 1 line up with
  // netpbm's two separate outputs.
  EXPECT_EQ(pairs.bit_count(), 16);
  pnm_image grey = run_pnm("pngtopnm", "pngtopnm " + quoted(data_file("grey_alpha.png")));
  pnm_image alpha = run_pnm("pngtopnm", "pngtopnm -alpha " + quoted(data_file("grey_alpha.png")));
  EXPECT_EQ(channel(pairs, 0), grey.samples);
  EXPECT_EQ(channel(pairs, 1), alpha.samples);
}

TEST(CodecDecode, OneBitGreyPngKeepsItsSampleValues) {
  image_buffer img = load_fixture("grey1.png", load_gray);
  EXPECT_EQ(img.bit_count(), 8);
  pnm_image ref = run_pnm("pngtopnm", "pngtopnm " + quoted(data_file("grey1.png")) + " | ppmtoppm");
  bytes expected;
  // load_gray keeps the stored 0 or 1 for this file instead of stretching it to 0 or 255, so
  // netpbm's scaled samples are brought back to that range.
  for (size_t i = 0; i < ref.samples.size(); i += 3) expected.push_back(ref.samples[i] ? 1 : 0);
  if (!ref.samples.empty()) {
    EXPECT_EQ(channel(img, 0), expected);
  }
}

TEST(CodecDecode, PalettePngKeepsItsIndexesOnRequest) {
  if (!tool_present("pngtopnm")) GTEST_SKIP();
  image_buffer img = load_fixture("pal_trns.png", load_palette | load_gray | load_no_alpha);
  ASSERT_EQ(img.bit_count(), 8);
  pnm_image ref = run_pnm("pngtopnm", "pngtopnm " + quoted(data_file("pal_trns.png")) + " | ppmtoppm");
  ASSERT_EQ(img.width(), ref.width);
  ASSERT_EQ(img.height(), ref.height);
  // The colour table entry of every index is netpbm's colour of that pixel.
  const unsigned char* table = img.pixels() - 4 * 256;
  bytes looked_up;
  for (unsigned char index : channel(img, 0)) {
    // Entries are stored blue, green, red, and netpbm lists red first. Index 3, for example, is
    // read from bytes 14, 13 and 12.
    looked_up.push_back(table[4 * index + 2]);
    looked_up.push_back(table[4 * index + 1]);
    looked_up.push_back(table[4 * index]);
  }
  EXPECT_EQ(looked_up, ref.samples);
  // Other colour types ignore the flag.
  EXPECT_EQ(load_fixture("rgb.png", load_palette).bit_count(), 24);
}

TEST(CodecDecode, CmykJpegKeepsItsSamples) {
  image_buffer ymck = load_fixture("cmyk.jpg");
  image_buffer cmyk = load_fixture("cmyk.jpg", load_rgb_order);
  ASSERT_EQ(ymck.bit_count(), 32);
  EXPECT_EQ(ymck.bf().type(), bmp_type_bgr);
  EXPECT_EQ(cmyk.bf().type(), bmp_type_rgb);
  // The two orders differ by a swap of bytes 0 and 2, and the fourth channel stays in place.
  EXPECT_EQ(channel(ymck, 0), channel(cmyk, 2));
  EXPECT_EQ(channel(ymck, 2), channel(cmyk, 0));
  EXPECT_EQ(channel(ymck, 3), channel(cmyk, 3));
  // Were these two channels equal in the fixture, the swap checks above would pass even if no swap
  // took place.
  EXPECT_NE(channel(cmyk, 0), channel(cmyk, 2));
}

TEST(CodecDecode, RefusesWhatTheDecodersDoNotRead) {
  EXPECT_TRUE(refuses("interlaced.png"));
  EXPECT_TRUE(refuses("p12.jpg"));
  EXPECT_TRUE(refuses("big.tif"));
  // The same three files decode with other flags in the tests above, so here it is the flag that
  // causes the refusal.
  EXPECT_TRUE(refuses("rgb.png", load_texture_size));
  EXPECT_TRUE(refuses("rgb.jpg", load_texture_size));
  EXPECT_TRUE(refuses("ii.tif", load_texture_size));
}

TEST(CodecDecode, GreyJpegStrides) {
  if (!tool_present("cjpeg")) GTEST_SKIP();
  temp_tree dir;
  std::string pgm = "P5\n300 200\n255\n";
  // The period of 251 doesn't divide the width of 300, so each row starts 49 values further on,
  // and rows mixed up or read at a wrong step would differ.
  for (int i = 0; i < 300 * 200; ++i) pgm += static_cast<char>(i % 251);
  dir.file("g.pgm", pgm);
  ASSERT_EQ(run_tool("cjpeg -grayscale " + quoted(dir.at("g.pgm")) + " > " + quoted(dir.at("g.jpg"))).status, 0);
  image_buffer img;
  ASSERT_TRUE(img.load(dir.path("g.jpg"), load_gray));
  // Both 300 and 900 are multiples of 4, so these strides are the bare pixel bytes with no
  // padding: one byte a pixel, then three.
  EXPECT_EQ(img.scanline_bytes(), 300u);
  EXPECT_EQ(img.bit_count(), 8);
  ASSERT_TRUE(img.load(dir.path("g.jpg"), 0));
  EXPECT_EQ(img.scanline_bytes(), 900u);
}

TEST(CodecDecode, FixturesSurviveEveryTruncation) {
  for (const char* name : {"rgba.png", "grey_alpha.png", "rgb.jpg", "cmyk.jpg", "lzw.tif", "mm.tif", "pal.tif",
                           "white1.tif"}) {
    xbuffer whole;
    ASSERT_TRUE(whole.load(data_path(name)));
    for (uint64_t n = 0; n < whole.size(); ++n) {
      image_buffer img;
      set_last_error(0);
      if (img.load(whole.cdata(), n, 0)) continue;  // a JPEG cut late is completed by the library
      const uint32_t e = get_last_error();
      // Running out of memory is accepted beside a bad format, but a failed load that leaves the
      // error at 0 or sets some other code is not.
      EXPECT_TRUE(e == image_error_bad_format || e == win_error::outofmemory) << name << " at " << n;
    }
  }
  // A PNG cut inside its image data fails ("Read Error" inside libpng).
  xbuffer png;
  ASSERT_TRUE(png.load(data_path("rgb.png")));
  // The size is given explicitly because PNG data contains zero bytes, which would otherwise end
  // the string early.
  const std::string text(reinterpret_cast<const char*>(png.cdata()), png.size());
  const size_t idat = text.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  image_buffer img;
  // The chunk's name takes 4 bytes, so this cut leaves 8 bytes of compressed data: the decoder
  // gets into the image data and then runs out.
  EXPECT_FALSE(img.load(png.cdata(), idat + 12, 0));
}

TEST(CodecDecode, HugeDimensionsAreRefusedBeforeAllocating) {
  // The frame header of a small JPEG claims 65,500 x 65,500 pixels: 16 GiB
  // as a BMP file.
  xbuffer jpeg;
  ASSERT_TRUE(jpeg.load(data_path("rgb.jpg")));
  unsigned char* p = jpeg.data();
  // The marker FF C0 is followed by two length bytes and one precision byte, so the height is at i
  // + 5 and the width at i + 7, high byte first. 0xFFDC is 65,500. The loop bound keeps i + 8
  // inside the buffer.
  for (uint64_t i = 0; i + 9 < jpeg.size(); ++i)
    if (p[i] == 0xFF && p[i + 1] == 0xC0) {
      p[i + 5] = p[i + 7] = 0xFF;
      p[i + 6] = p[i + 8] = 0xDC;
      break;
    }
  image_buffer img;
  set_last_error(0);
  EXPECT_FALSE(img.load(jpeg, 0));
  EXPECT_EQ(get_last_error(), image_error_bad_format);
  // The same for a TIFF whose width tag is patched (ImageWidth is the first entry).
  xbuffer tiff;
  ASSERT_TRUE(tiff.load(data_path("ii.tif")));
  const unsigned char* t = tiff.cdata();
  // The directory's offset is in bytes 4 to 7, low byte first. The top byte is widened to unsigned
  // before the shift, since shifting it as an int could reach the sign bit.
  const uint32_t ifd = t[4] | (t[5] << 8) | (t[6] << 16) | (static_cast<uint32_t>(t[7]) << 24);
  ASSERT_LT(ifd + 14, tiff.size());
  // A directory starts with a two-byte entry count, and each entry has 12 bytes, hence the check
  // for 14 bytes above. Tag 256, tested next, confirms that this entry is the width.
  unsigned char* entry = tiff.data() + ifd + 2;
  ASSERT_EQ(entry[0] | (entry[1] << 8), 256);
  // A SHORT value ends at 65,535, so the type is changed to LONG before the four value bytes are
  // set to 0x0FFFFFFF, a width of 268,435,455.
  entry[2] = 4;  // LONG
  entry[3] = 0;
  entry[8] = entry[9] = entry[10] = 0xFF;
  entry[11] = 0x0F;
  set_last_error(0);
  EXPECT_FALSE(img.load(tiff, 0));
  EXPECT_EQ(get_last_error(), image_error_bad_format);
}

TEST(CodecDecode, DecodersKeepNoSharedState) {
  // Tile loaders decode on several threads at once: each result must equal
  // the one decoded alone.
  const char* names[] = {"rgb.png", "grey_alpha.png", "rgb.jpg", "cmyk.jpg", "lzw.tif", "pal.tif", "p4.bmp", "multi.ico"};
  // Rows compared without their padding, whose bytes are left unspecified.
  auto same = [](const image_buffer& a, const image_buffer& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.bit_count() != b.bit_count()) return false;
    // Only the bytes that hold pixels are compared: a 24-bit row of 5 pixels counts 15 bytes
    // although its stride is 16.
    const size_t row = static_cast<size_t>(a.width()) * a.bit_count() / 8;
    for (int r = 0; r < a.height(); ++r)
      if (std::memcmp(a.pixels() + r * a.scanline_bytes(), b.pixels() + r * b.scanline_bytes(), row) != 0) return false;
    return true;
  };
  std::vector<xbuffer> files;
  std::vector<image_buffer> alone;
  for (const char* name : names) {
    xbuffer f;
    ASSERT_TRUE(f.load(data_path(name)));
    image_buffer img;
    ASSERT_TRUE(img.load(f.cdata(), f.size(), 0)) << name;
    files.push_back(f);
    alone.push_back(img);
  }
  // Each thread adds only to its own element, so no lock is needed and the gtest check can wait
  // for the main thread.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < files.size(); ++i) {
          image_buffer img;
          // Each thread starts one file further along, so thread 0 begins with rgb.png while
          // thread 1 begins with grey_alpha.png. That makes different decoders overlap, not just
          // copies of the same one.
          const size_t k = (i + static_cast<size_t>(t)) % files.size();
          if (!img.load(files[k].cdata(), files[k].size(), 0) || !same(img, alone[k]))
            ++mismatches[static_cast<size_t>(t)];
        }
    });
  // The counters may be read only after every thread has been joined, and the threads use files
  // and alone by reference until then.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace codec_decode_test
