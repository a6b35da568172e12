// The writable bitmap and the row reader: layouts, refusals, and files that
// netpbm, cjpeg and pngcheck agree with.
#include "kernel/imaging/bmp_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "kernel/imaging/image_buffer.h"
#include "kernel/imaging/tests/pnm_oracle.h"

namespace bmp_io_test {

using namespace Kelo;
using namespace kelo_test;

namespace {

// Copies the bytes into a fresh buffer, so a test may go on changing its vector without touching
// what was handed over.
xbuffer to_xbuffer(const bytes& b) {
  xbuffer x;
  x.append(b.data(), b.size());
  return x;
}

// A 24-bit bitmap with a pattern that compresses poorly enough to matter.
bmp_io pattern_rgb(int w, int h) {
  bmp_io bmp;
  EXPECT_TRUE(bmp.create_rgb(w, h));
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by the padded length: at width 37 the pixels take 111 bytes but a row
      // takes 112. Row 0 is the first in memory, which is the bottom of the picture. The sums
      // below wrap at 256, so x = 29 gives 261 and stores 5.
      unsigned char* p = bmp.bits() + static_cast<size_t>(r) * bmp.scanline_bytes() + 3 * x;
      p[0] = static_cast<unsigned char>(x * 9);
      p[1] = static_cast<unsigned char>(r * 13);
      p[2] = static_cast<unsigned char>((x + r) * 5);
    }
  return bmp;
}

// The bitmap's pixels as top-down R,G,B rows.
bytes rgb_of(const bmp_io& bmp) {
  // The pixels go through image_buffer's own loader, so the padding is dropped and the rows are
  // turned over there. Comparisons with this result therefore test that loader as well as bmp_io.
  image_buffer img;
  EXPECT_TRUE(img.load(bmp.buffer(), 0));
  return rgb_rows(img);
}

// Writes the bitmap as a binary PPM for the command-line encoders.
void write_ppm(const bmp_io& bmp, const std::string& path) {
  // Binary mode keeps sample bytes equal to a newline from being translated. The header ends in
  // exactly one whitespace byte, since raw samples start right after it.
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << bmp.width() << " " << bmp.height() << "\n255\n";
  const bytes px = rgb_of(bmp);
  out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take whitespace bytes as they are, where formatted extraction would
  // skip them. A file that can't be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(BmpIo, CreatorsWriteTheirLayouts) {
  bmp_io bmp;
  // Five pixels need 15 bytes, padded to 16; two rows make 32, and the 54 bytes of headers bring
  // the file to 86. Without a palette the count is -1, which keeps it apart from a real entry
  // count.
  ASSERT_TRUE(bmp.create_rgb(5, 2));
  EXPECT_EQ(bmp.size(), 32u);
  EXPECT_EQ(bmp.bf().file_size(), 86u);
  EXPECT_EQ(bmp.scanline_bytes(), 16u);
  EXPECT_EQ(bmp.palette_size(), -1);
  EXPECT_EQ(bmp.palette(), nullptr);
  ASSERT_TRUE(bmp.create_rgba(size2i{3, 2}));
  EXPECT_EQ(bmp.size(), 24u);
  EXPECT_EQ(bmp.bf().file_size(), 78u);
  EXPECT_EQ(bmp.bi().bit_count(), 32);

  // A count of 0 means a full palette: 54 + 256 * 4 = 1078 bytes before the pixels. The header
  // field stays 0 while palette_size() reports 256, and a null source leaves the entries zeroed.
  ASSERT_TRUE(bmp.create_index(3, 3, nullptr, 0));
  EXPECT_EQ(bmp.bf().pixel_offset(), 1078u);
  EXPECT_EQ(bmp.scanline_bytes(), 4u);
  EXPECT_EQ(bmp.bi().colors_used(), 0u);
  EXPECT_EQ(bmp.palette_size(), 256);
  EXPECT_EQ(bmp.bf().file_size(), 1078u + 12);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(bmp.palette()[i], 0);
  const unsigned char pal[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  // Two entries take 8 bytes, so the pixels start at 54 + 8 = 62. Offset 4 in the palette is the
  // first byte of the second entry.
  ASSERT_TRUE(bmp.create_index(2, 1, pal, 2));
  EXPECT_EQ(bmp.bf().pixel_offset(), 62u);
  EXPECT_EQ(bmp.bi().colors_used(), 2u);
  EXPECT_EQ(bmp.palette()[4], 4);
  EXPECT_FALSE(bmp.create_index(3, 3, nullptr, 257));
  EXPECT_FALSE(bmp.create_index(3, 3, nullptr, -1));
  // The row alone is 210,000 bytes, and 70,000 of them make 14,700,000,000, more than the 32-bit
  // size field can express.
  EXPECT_FALSE(bmp.create_rgb(70000, 70000));  // past a BMP file's 4 GiB

  ASSERT_TRUE(bmp.create_rgb(2, 2));
  std::memset(bmp.bits(), 9, bmp.size());
  bmp.clear();
  EXPECT_EQ(bmp.bits()[0], 0);
  bmp_io copy = bmp;  // copies share the pixels
  copy.bits()[0] = 5;
  EXPECT_EQ(bmp.bits()[0], 5);
}

TEST(BmpIo, HeaderInitialisersFillSeparateHeaders) {
  unsigned char file[14], info[40];
  // The filler makes a field that an initialiser fails to write show up as 0xAA bytes instead of
  // passing as a zero.
  std::memset(file, 0xAA, sizeof file);
  std::memset(info, 0xAA, sizeof info);
  // Five index bytes pad to 8, so the file is 8 * 3 for the rows, 64 for 16 palette entries and 54
  // for the headers: 142 bytes.
  bmp_io::init_index_header(bmp_file_header(file), bmp_info_header(info), 5, 3, 16);
  // These views read the arrays directly, so they also show what the later initialiser calls
  // write.
  const_bmp_file_header bf(file);
  const_bmp_info_header bi(info);
  EXPECT_EQ(bf.type(), bmp_type_bgr);
  EXPECT_EQ(bf.reserved(), 0u);
  EXPECT_EQ(bf.pixel_offset(), 54u + 64);
  EXPECT_EQ(bf.file_size(), 8u * 3 + 64 + 54);
  EXPECT_EQ(bi.size(), 40u);
  EXPECT_EQ(bi.width(), 5);
  EXPECT_EQ(bi.bit_count(), 8);
  EXPECT_EQ(bi.colors_used(), 16u);
  for (int i = 20; i < 32; ++i) EXPECT_EQ(info[i], 0) << i;  // image size and resolutions
  EXPECT_EQ(bi.compression(), 0u);
  EXPECT_EQ(bi.colors_important(), 0u);
  // The headers still hold the indexed values here, so this call has to put the 16 used colours
  // back to 0 and not just set the sizes.
  bmp_io::init_rgb_header(bmp_file_header(file), bmp_info_header(info), 5, 3);
  EXPECT_EQ(bf.file_size(), 16u * 3 + 54);
  EXPECT_EQ(bi.colors_used(), 0u);
  bmp_io::init_rgba_header(bmp_file_header(file), bmp_info_header(info), 5, 3);
  EXPECT_EQ(bf.file_size(), 60u + 54);
  EXPECT_EQ(bi.bit_count(), 32);
}

TEST(BmpIo, OpenTakesAPrivateCopyAndChecksSizes) {
  // The single row holds the indexes 3 and 1 and two padding bytes, and the last argument declares
  // four palette entries. Those four row bytes end the file, which is why the first pixel is found
  // at size() - 4 below.
  xbuffer file = to_xbuffer(bmp_file(2, 1, 8, grey_palette(4), {3, 1, 0, 0}, 0, 4));
  bmp_io bmp;
  ASSERT_TRUE(bmp.open(file));
  EXPECT_EQ(bmp.palette_size(), 4);
  EXPECT_EQ(bmp.bits()[0], 3);
  bmp.bits()[0] = 0;
  EXPECT_EQ(file[file.size() - 4], 3);  // the caller's bytes stay

  // Forty bytes can't hold the 14-byte and 40-byte headers.
  EXPECT_FALSE(bmp.open(to_xbuffer(bytes(40, 'B'))));
  bytes not_bm = bmp_file(1, 1, 24, {}, {1, 2, 3, 0});
  not_bm[1] = 'A';
  EXPECT_FALSE(bmp.open(to_xbuffer(not_bm)));
  // A row of 4 GiB wraps to 0 in 32 bits; the tiny file must not pass.
  EXPECT_FALSE(bmp.open(to_xbuffer(bmp_file(0x40000000, 1, 32, {}, {1, 2, 3, 4}))));
  // The same wrap reached through the height: 4 bytes a row times 0x40000000 rows is 2^32, which
  // is 0 in 32 bits.
  EXPECT_FALSE(bmp.open(to_xbuffer(bmp_file(1, 0x40000000, 32, {}, {1, 2, 3, 4}))));
  EXPECT_FALSE(bmp.open(to_xbuffer(bmp_file(2, 1, 8, {}, {3, 1, 0, 0}, 0, 200))));  // palette past the end
  // Nine bytes a row pad to 12, so the 24 pixel bytes are exactly two rows and the file has 78
  // bytes. Every shorter prefix, the empty one included, has to be refused.
  const bytes good = bmp_file(3, 2, 24, {}, bytes(24, 7));
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(bmp.open(to_xbuffer(bytes(good.begin(), good.begin() + n))));
  EXPECT_FALSE(bmp.open(pathname(u"/nonexistent/x.bmp")));
}

TEST(BmpIo, SaveWritesTheBitmapsOwnBytes) {
  temp_tree dir;
  // A file-size field that says more than the buffer holds (as a trimmed
  // image keeps its source's field): the saved file is the bitmap itself.
  bytes big_field = bmp_file(2, 2, 24, {}, bytes(16, 0x40));
  // Offset 2 is the file-size field. 5000 is 0x1388, so its second byte is 0x13, and finding 0
  // there after saving shows that the field was rewritten to 70.
  put32(big_field, 2, 5000);
  bmp_io bmp;
  ASSERT_TRUE(bmp.open(to_xbuffer(big_field)));
  ASSERT_TRUE(bmp.save(dir.path("a.bmp")));
  const std::string saved = read_all(dir.at("a.bmp"));
  EXPECT_EQ(saved.size(), 70u);
  EXPECT_EQ(static_cast<unsigned char>(saved[2]), 70);
  EXPECT_EQ(static_cast<unsigned char>(saved[3]), 0);

  // And one that says less.
  bytes small_field = big_field;
  // Trusting this value would cut the last 10 of the 70 bytes off.
  put32(small_field, 2, 60);
  ASSERT_TRUE(bmp.open(to_xbuffer(small_field)));
  ASSERT_TRUE(bmp.save(dir.path("b.bmp")));
  EXPECT_EQ(read_all(dir.at("b.bmp")).size(), 70u);

  if (tool_present("bmptopnm")) {
    // Seven pixels take 21 bytes and leave 3 of padding, so a mistake in the row step would show
    // in netpbm's samples.
    bmp_io pic = pattern_rgb(7, 5);
    ASSERT_TRUE(pic.save(dir.path("p.bmp")));
    pnm_image ref = run_pnm("bmptopnm", "bmptopnm " + quoted(dir.at("p.bmp")) + " 2>/dev/null");
    EXPECT_EQ(ref.samples, rgb_of(pic));
  }
}

TEST(BmpIo, FailedSavesLeaveTheOldFile) {
  temp_tree dir;
  dir.file("old.jpg", "old");
  bmp_io rgba;
  ASSERT_TRUE(rgba.create_rgba(2, 2));
  // Neither writer takes a 32-bit bitmap, and the refusal must come before the target is opened
  // for writing, or the old contents would be lost.
  EXPECT_FALSE(rgba.save_jpeg(dir.path("old.jpg"), 80));
  EXPECT_FALSE(rgba.save_png(dir.path("old.jpg")));
  EXPECT_FALSE(rgba.save_jpeg(dir.path("new.jpg"), 80));
  EXPECT_FALSE(dir.exists("new.jpg"));
  EXPECT_EQ(dir.read("old.jpg"), "old");
  // A target that cannot be replaced: the folder stays, no stray file is left.
  dir.dir("taken.png");
  bmp_io pic = pattern_rgb(3, 3);
  EXPECT_FALSE(pic.save_png(dir.path("taken.png")));
  EXPECT_FALSE(pic.save(dir.path("taken.png")));
  EXPECT_FALSE(pic.save(dir.path("missing/x.bmp")));
  // Only old.jpg and the taken.png folder may remain; a temporary file left by a failed save would
  // be a third entry.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.root())) entries += e.path().filename() != "" ? 1 : 0;
  EXPECT_EQ(entries, 2);
}

TEST(BmpIo, JpegMatchesCjpegByteForByte) {
  if (!tool_present("cjpeg")) GTEST_SKIP();
  temp_tree dir;
  // Neither 37 nor 21 is a multiple of 8, so the comparison also covers how partly filled blocks
  // at the right and bottom edges are completed.
  bmp_io pic = pattern_rgb(37, 21);
  write_ppm(pic, dir.at("p.ppm"));
  for (int q : {1, 50, 75, 100}) {
    SCOPED_TRACE(q);
    ASSERT_TRUE(pic.save_jpeg(dir.path("ours.jpg"), q));
    // Baseline tables, as the writer limits them (cjpeg leaves them unlimited otherwise).
    ASSERT_EQ(run_tool("cjpeg -baseline -quality " + std::to_string(q) + " " + quoted(dir.at("p.ppm")) + " > " +
                       quoted(dir.at("theirs.jpg")), false).status, 0);
    EXPECT_EQ(read_all(dir.at("ours.jpg")), read_all(dir.at("theirs.jpg")));
  }
  // Qualities outside 1 to 100 are clamped rather than refused: 0 writes the same file as 1, and
  // 150 the same as 100.
  ASSERT_TRUE(pic.save_jpeg(dir.path("q0.jpg"), 0));
  ASSERT_TRUE(pic.save_jpeg(dir.path("q1.jpg"), 1));
  EXPECT_EQ(read_all(dir.at("q0.jpg")), read_all(dir.at("q1.jpg")));
  ASSERT_TRUE(pic.save_jpeg(dir.path("q150.jpg"), 150));
  ASSERT_TRUE(pic.save_jpeg(dir.path("q100.jpg"), 100));
  EXPECT_EQ(read_all(dir.at("q150.jpg")), read_all(dir.at("q100.jpg")));
  pnm_image back = run_pnm("jpegtopnm", "jpegtopnm " + quoted(dir.at("q100.jpg")) + " 2>/dev/null");
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 21);
}

TEST(BmpIo, PngPassesPngcheckAndReopens) {
  temp_tree dir;
  bmp_io pic = pattern_rgb(37, 21);
  ASSERT_TRUE(pic.save_png(dir.path("p.png")));
  if (tool_present("pngcheck")) {
    EXPECT_EQ(run_tool("pngcheck -q " + quoted(dir.at("p.png"))).status, 0);
  }
  if (tool_present("pngtopnm")) {
    pnm_image back = run_pnm("pngtopnm", "pngtopnm " + quoted(dir.at("p.png")));
    EXPECT_EQ(back.samples, rgb_of(pic));
  }
  // This check needs no outside tool, so the round trip is tested even where pngcheck and netpbm
  // are absent.
  image_buffer img;
  ASSERT_TRUE(img.load(dir.path("p.png"), 0));
  EXPECT_EQ(rgb_rows(img), rgb_of(pic));
}

TEST(BmpIo, CmykJpegKeepsTheDecodedSamples) {
  image_buffer decoded;
  ASSERT_TRUE(decoded.load(data_path("cmyk.jpg"), 0));
  bmp_io bmp;
  ASSERT_TRUE(bmp.open(decoded.buffer()));
  temp_tree dir;
  ASSERT_TRUE(bmp.save_jpegCMYK(dir.path("c.jpg"), 100));
  image_buffer again;
  ASSERT_TRUE(again.load(dir.path("c.jpg"), 0));
  ASSERT_EQ(again.bit_count(), 32);
  int worst = 0;
  for (int y = 0; y < again.height(); ++y)
    for (int x = 0; x < again.width(); ++x) {
      const bytes a = pixel_at(decoded, x, y), b = pixel_at(again, x, y);
      // The bytes are promoted to int before the subtraction, so a negative difference survives
      // until abs takes it. The largest error over all four channels is kept.
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    }
  EXPECT_LE(worst, 6);  // the same samples, through one more lossy pass
  // A bitmap that was never created or opened has nothing to save.
  EXPECT_FALSE(bmp_io().save_jpegCMYK(dir.path("none.jpg"), 50));
}

TEST(BmpIstream, ReadsRunsOfRowsPlainAndGzipped) {
  temp_tree dir;
  bmp_io pic = pattern_rgb(5, 4);
  ASSERT_TRUE(pic.save(dir.path("p.bmp")));
  bmp_istream in;
  ASSERT_TRUE(in.open(dir.path("p.bmp"), true));
  EXPECT_EQ(in.width(), 5);
  EXPECT_EQ(in.height(), 4);
  xbuffer rows;
  // Rows are counted in file order, from the bottom up, and arrive with their padding: 5 pixels
  // give 16 bytes. Rows 2 and 3 below therefore match the 32 bytes at offset 32.
  ASSERT_TRUE(in.read_rows(rows, 0, 1));
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(std::memcmp(rows.cdata(), pic.bits(), 16), 0);  // the bottom row
  ASSERT_TRUE(in.read_rows(rows, 2, 2));
  EXPECT_EQ(std::memcmp(rows.cdata(), pic.bits() + 32, 32), 0);
  EXPECT_FALSE(in.read_rows(rows, 3, 2));  // past the end
  EXPECT_FALSE(in.read_rows(rows, -1, 1));

  if (tool_present("gzip")) {
    ASSERT_EQ(run_tool("gzip -c " + quoted(dir.at("p.bmp")) + " > " + quoted(dir.at("p.bmp.gz"))).status, 0);
    bmp_istream gz;
    ASSERT_TRUE(gz.open(dir.path("p.bmp.gz"), false));
    ASSERT_TRUE(gz.read_rows(rows, 1, 3));
    EXPECT_EQ(std::memcmp(rows.cdata(), pic.bits() + 16, 48), 0);
  }
  // Sixty bytes are enough for both headers, so this file is refused for its signature; the next
  // has the right signature but is too short.
  dir.file("text.bmp", std::string(60, 'x'));
  EXPECT_FALSE(in.open(dir.path("text.bmp"), true));
  dir.file("short.bmp", "BM");
  EXPECT_FALSE(in.open(dir.path("short.bmp"), true));
  // A failed open must also drop the file that was open before, or this would return rows of
  // p.bmp.
  EXPECT_FALSE(in.read_rows(rows, 0, 1));
}

TEST(BmpIstream, SurvivesTruncationsAndHeadersAtTheirLimits) {
  temp_tree dir;
  const bytes file = bmp_file(5, 3, 24, {}, bytes(48, 7));
  for (size_t n = 0; n < file.size(); ++n) {
    dir.file("cut.bmp", std::string(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
    bmp_istream in;
    const bool opened = in.open(dir.path("cut.bmp"), true);
    // Opening needs just the 54 header bytes. Missing pixels are noticed by read_rows, so any cut
    // of this 102-byte file fails either at the open or at reading all three rows.
    EXPECT_EQ(opened, n >= 54) << n;
    xbuffer rows;
    EXPECT_FALSE(opened && in.read_rows(rows, 0, 3)) << n;
  }
  // A width at its limit asks for a row of 6 GiB; an offset past the end.
  bytes wide = bmp_file(0x7FFFFFFF, 1, 24, {}, bytes(16, 0));
  dir.file("wide.bmp", std::string(wide.begin(), wide.end()));
  bmp_istream in;
  ASSERT_TRUE(in.open(dir.path("wide.bmp"), true));
  xbuffer rows;
  EXPECT_FALSE(in.read_rows(rows, 0, 1));
  bytes far = file;
  // Offset 10 is the pixel offset. Adding one 16-byte row to 0xFFFFFFF0 gives 2^32, so an end
  // position kept in 32 bits would wrap to 0 and seem to lie inside the file.
  put32(far, 10, 0xFFFFFFF0);
  dir.file("far.bmp", std::string(far.begin(), far.end()));
  ASSERT_TRUE(in.open(dir.path("far.bmp"), true));
  EXPECT_FALSE(in.read_rows(rows, 0, 1));
  // The first row plus the count would overflow a signed int here, so the range check must not
  // depend on that sum.
  EXPECT_FALSE(in.read_rows(rows, 0x7FFFFFFF, 1));
}

}  // namespace bmp_io_test
