// Drawing surfaces: memory contexts and their growth, alpha surfaces
// (fill_alpha, coverage shrinking, blending), DIB sections saved as BMP
// files (read back by netpbm) and image drawing (tint and opacity blend).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "kernel/imaging/colour_convert.h"
#include "platform/ui/canvas.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dib_section.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/controls/image_draw.h"

namespace drawing_surfaces_test {

using namespace Kelo;
using namespace kwin;

namespace {

// The stream is not checked, so a path that cannot be opened gives an empty vector. Callers notice
// that through a size or load check.
std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian value, lowest byte first, as BMP headers store them. The top byte is cast
// before the shift because a byte promotes to a signed int, and a shift by 24 could run into its
// sign bit. The caller must make sure that four bytes exist from at onwards.
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// A fresh folder per test, removed with its files.
struct temp_dir {
  std::string path;
  temp_dir() {
    char t[] = "/tmp/kelo-surfaces-XXXXXX";
    // mkdtemp replaces the X letters inside t and returns null when it fails. The path is then
    // empty, which a test has to assert before it builds file names from it.
    path = mkdtemp(t) ? t : "";
  }
  ~temp_dir() {
    // With an empty path no folder was made, so there is nothing to remove.
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

// The pixels netpbm reads from a BMP file, as 0x00RRGGBB rows from the top.
bool netpbm_pixels(const std::string& bmp, int& w, int& h, std::vector<std::uint32_t>& out) {
  // pnmtoplainpnm turns the binary picture into decimal text, so the code below can parse it with
  // stream reads instead of handling packed samples.
  const std::string cmd = "bmptopnm '" + bmp + "' 2>/dev/null | pnmtoplainpnm";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  // The shell reports the status of the last command in a pipe, so this is the exit status of
  // pnmtoplainpnm, not that of bmptopnm.
  if (pclose(p) != 0) return false;
  std::istringstream in(text);
  std::string magic;
  in >> magic >> w >> h;
  int maxval = 1;
  // A plain bitmap (P1) has no maximum value in its header; reading one there would swallow the
  // first pixel.
  if (magic != "P1") in >> maxval;
  out.clear();
  for (int i = 0; i < w * h; ++i) {
    if (magic == "P3") {
      int r, g, b;
      in >> r >> g >> b;
      out.push_back((r << 16) | (g << 8) | b);
    } else if (magic == "P2") {
      int v;
      in >> v;
      // Grey samples are copied into all three channels, so that callers can compare one pixel
      // format whichever kind of file netpbm chose to write.
      out.push_back((v << 16) | (v << 8) | v);
    } else {
      int v;
      in >> v;
      // In a P1 file 1 means black and 0 means white, the reverse of a brightness.
      out.push_back(v ? 0 : 0xFFFFFF);
    }
  }
  // The stream goes bad when the text holds fewer numbers than width x height calls for, so a
  // truncated picture answers false.
  return bool(in);
}

// The rows lie bottom-up in memory: on a surface 100 high, y 0 is memory row 99. Both extents are
// raised to 1 because a surface created with a zero extent still holds one row or column of pixels
// while size() reports 0.
std::uint32_t pixel_at(const CKeloAlphaDC& dc, int x, int y_from_top) {
  return dc.bits()[std::size_t(std::max(dc.height(), 1) - 1 - y_from_top) * std::max(dc.width(), 1) + x];
}

// Writes the raw pixels, alpha byte included, without going through any drawing call. The count is
// at least 1 even for a zero size, so the surface must have been created first.
void fill_all(CKeloAlphaDC& dc, std::uint32_t value) {
  const int n = std::max(dc.width(), 1) * std::max(dc.height(), 1);
  for (int i = 0; i < n; ++i) dc.bits()[i] = value;
}

}  // namespace

TEST(ScreenSurfaces, SizesAreRaisedToOneAndReleased) {
  CKeloScreenDC dc;
  ASSERT_TRUE(dc.create({0, 0}));
  EXPECT_EQ(dc.size(), (SIZE{1, 1}));
  // The second create works on an object that already holds a surface, and the new size replaces
  // the old one. Only the negative extent is raised; the 30 is kept.
  ASSERT_TRUE(dc.create({-4, 30}));
  EXPECT_EQ(dc.size(), (SIZE{1, 30}));
  dc.FillSolidRect(RECT{0, 0, 1, 30}, RGB(1, 2, 3));
  // The bottom edge of a RECT is exclusive, so row 29 is the last one filled and the last one the
  // surface has.
  EXPECT_EQ(dc.GetPixel(0, 29), RGB(1, 2, 3));
  dc.destroy();
  EXPECT_EQ(dc.size(), (SIZE{0, 0}));
  EXPECT_EQ(dc.GetSafeHdc(), nullptr);
}

TEST(ScreenSurfaces, SharedMemorySurfaceGrowsToTheLargerExtentOnly) {
  CKeloMemDC dc;
  // The handles only need to differ from one another, since the test compares them and never draws
  // to a window.
  const HWND a{1}, b{2}, c{3};
  struct step {
    HWND window;
    SIZE request, size;
    HWND last;
  };
  // All steps run on the same surface, so each expected size builds on the rows before it and
  // their order matters. Each extent grows on its own: 100 x 50 followed by a request for 60 x 80
  // gives 100 x 80. The window is recorded only when the surface grows, which is why c never
  // becomes the last one.
  const std::vector<step> steps = {
      {a, {100, 50}, {100, 50}, a},
      {b, {60, 80}, {100, 80}, b},   // taller only: keeps the width
      {c, {90, 40}, {100, 80}, b},   // covered: nothing changes
      {c, {100, 80}, {100, 80}, b},
      {a, {120, 10}, {120, 80}, a},
  };
  for (const step& s : steps) {
    EXPECT_TRUE(dc.create(s.window, s.request));
    EXPECT_EQ(dc.size(), s.size) << s.request.cx << "x" << s.request.cy;
    EXPECT_EQ(dc.get_last_draw_wnd(), s.last);
  }
}

TEST(AlphaSurfaces, RecordTheRequestedSizeOverAtLeastOnePixel) {
  CKeloAlphaDC dc;
  // The zero width is kept in size(), while the bitmap behind it is 1 pixel wide, as the checks
  // below show.
  ASSERT_TRUE(dc.create({0, 5}));
  EXPECT_EQ(dc.size(), (SIZE{0, 5}));
  BITMAP bm;
  ASSERT_NE(dc.GetCurrentBitmap(), nullptr);
  dc.GetCurrentBitmap()->GetBitmap(&bm);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 5);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  fill_all(dc, 0x00808080u);
  // The recorded width of 0 leaves no area to fill, so the five pixels that really exist must keep
  // their value.
  dc.fill_alpha(100);
  // The overload with a rectangle answers false when nothing of it lies on the surface.
  EXPECT_FALSE(dc.fill_alpha(100, RGB(0, 0, 0), RECT{0, 0, 10, 10}));
  for (int y = 0; y < 5; ++y) EXPECT_EQ(dc.bits()[y], 0x00808080u);
  dc.destroy();
  EXPECT_EQ(dc.bits(), nullptr);
  dc.fill_alpha(10);  // no bits: nothing
  EXPECT_FALSE(dc.fill_alpha(10, 0, RECT{0, 0, 1, 1}));
}

TEST(AlphaSurfaces, FillAlphaRows) {
  // Premultiplying truncates channel x (alpha / 255.0) in double precision:
  // 85 x 147 / 255 is 49 exactly, but the rule gives 48.
  struct row {
    std::uint32_t before;
    std::uint8_t alpha;
    bool keyed;
    COLORREF key;
    std::uint32_t after;
  };
  // Worked example for the second row: 0xFF x 128 / 255 is 128 (0x80), and 0x80 x 128 / 255 is
  // 64.25, cut to 0x40, which gives 0x80804000. The key is a COLORREF with red in its lowest byte
  // while a pixel has red in bits 16 to 23, so RGB(255, 0, 0) has to match 0x00FF0000. The 0xAA
  // row shows that the old alpha byte takes no part in the match.
  const std::vector<row> rows = {
      {0x00FFFFFFu, 255, false, 0, 0xFFFFFFFFu},
      {0x00FF8000u, 128, false, 0, 0x80804000u},
      {0x00555555u, 147, false, 0, 0x93303030u},
      {0x12345678u, 0, false, 0, 0x00000000u},
      {0x00FF0000u, 200, true, RGB(255, 0, 0), 0x00FF0000u},   // the key: alpha 0, colour kept
      {0xAAFF0000u, 200, true, RGB(255, 0, 0), 0x00FF0000u},
      {0x000000FFu, 200, true, RGB(255, 0, 0), 0xC80000C8u},   // not the key (blue)
  };
  for (const row& r : rows) {
    CKeloAlphaDC dc;
    ASSERT_TRUE(dc.create({7, 3}));  // 7 columns: four at a time and three alone
    fill_all(dc, r.before);
    if (r.keyed) dc.fill_alpha(r.alpha, r.key);
    else dc.fill_alpha(r.alpha);
    for (int i = 0; i < 21; ++i) ASSERT_EQ(dc.bits()[i], r.after) << std::hex << r.before << " alpha " << std::dec << int(r.alpha);
  }
}

TEST(AlphaSurfaces, RectangleFillsCountRowsFromTheTopAndClip) {
  CKeloAlphaDC dc;
  ASSERT_TRUE(dc.create({10, 100}));
  fill_all(dc, 0x00FFFFFFu);
  // The rectangle counts from the top although memory runs bottom-up, so these 50 rows are the
  // second half of the bits.
  dc.fill_alpha(255, RECT{0, 0, 10, 50});
  for (int y = 0; y < 100; ++y) EXPECT_EQ(pixel_at(dc, 3, y) >> 24, y < 50 ? 255u : 0u) << y;
  // Clipped to the surface; an empty result answers false and changes nothing.
  fill_all(dc, 0x00FFFFFFu);
  // The surface is 10 x 100, so this clips to columns 0 to 2 and rows 98 to 99. The three checks
  // below look just inside it, just right of it and just above it.
  EXPECT_TRUE(dc.fill_alpha(255, RGB(0, 0, 0), RECT{-5, 98, 3, 300}));
  EXPECT_EQ(pixel_at(dc, 2, 99), 0xFFFFFFFFu);
  EXPECT_EQ(pixel_at(dc, 3, 99), 0x00FFFFFFu);
  EXPECT_EQ(pixel_at(dc, 2, 97), 0x00FFFFFFu);
  // The left edge equals the width of 10, so the rectangle only touches the surface and covers no
  // column.
  EXPECT_FALSE(dc.fill_alpha(255, RGB(0, 0, 0), RECT{10, 0, 20, 10}));
  EXPECT_FALSE(dc.fill_alpha(255, RGB(0, 0, 0), RECT{5, 5, 5, 10}));
  // Edges given in reverse order are not swapped. If they were, the rectangle would cover exactly
  // pixel (2, 2), the one checked next.
  dc.fill_alpha(255, RECT{3, 3, 2, 2});
  EXPECT_EQ(pixel_at(dc, 2, 2), 0x00FFFFFFu);
}

TEST(AlphaSurfaces, FillAlphaSeesWhatWasDrawn) {
  CKeloAlphaDC dc;
  ASSERT_TRUE(dc.create({4, 4}));
  dc.FillSolidRect(RECT{0, 0, 4, 2}, RGB(255, 0, 0));
  dc.FillSolidRect(RECT{0, 2, 4, 4}, RGB(0, 0, 0));
  // The drawing calls and fill_alpha work on the same memory. The red half becomes opaque, and the
  // black half matches the key and gets alpha 0.
  dc.fill_alpha(255, RGB(0, 0, 0));
  EXPECT_EQ(pixel_at(dc, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel_at(dc, 0, 3), 0x00000000u);
}

TEST(AlphaSurfaces, ShrinkAveragesBlocksByCoverage) {
  CKeloAlphaDC big, small;
  ASSERT_TRUE(big.create({64, 64}));
  ASSERT_TRUE(small.create({16, 16}));
  // The key for shrink is given in the pixel layout 0x00RRGGBB, unlike the COLORREF that
  // fill_alpha takes.
  const std::uint32_t key = 0x00FF00FFu;
  fill_all(big, key);
  // The top-left block (memory rows 0..3 are the bottom of the picture;
  // both images share the row order): 8 of 16 pixels white, 8 key.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) big.bits()[y * 64 + x] = (y < 2) ? 0x00FFFFFFu : key;
  // The next block: all 16 pixels (10, 20, 30).
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) big.bits()[y * 64 + x] = 0x000A141Eu;
  // 64 to 16 makes blocks of 4 x 4. Key pixels add nothing to the sums but still count in the
  // divisor of 16, so a half-covered block gets half the alpha and colours that are already
  // premultiplied.
  ASSERT_TRUE(big.shrink(small, 255, key));
  EXPECT_EQ(small.bits()[0], 0x7F7F7F7Fu);  // 8 x 255 / 16 in every sum
  EXPECT_EQ(small.bits()[1], 0xFF0A141Eu);
  EXPECT_EQ(small.bits()[2], 0x00000000u);  // all key
  ASSERT_TRUE(big.shrink(small, 200, key));
  // The alpha passed in is what each covered pixel adds: 8 x 200 / 16 = 100.
  EXPECT_EQ(small.bits()[0] >> 24, 8u * 200 / 16);
  // Factors that differ, do not divide, or define no block.
  CKeloAlphaDC wide, none, odd;
  // 64 / 16 is 4 across but 48 / 16 is 3 down, and a block must be square.
  ASSERT_TRUE(wide.create({64, 48}));
  EXPECT_FALSE(wide.shrink(small, 255, key));
  // 64 is not a multiple of 15, so the blocks would not fit the columns.
  ASSERT_TRUE(odd.create({15, 16}));
  EXPECT_FALSE(big.shrink(odd, 255, key));
  // A zero extent yields no usable factor, whether the surface is the target or the source.
  ASSERT_TRUE(none.create({0, 0}));
  EXPECT_FALSE(big.shrink(none, 255, key));
  EXPECT_FALSE(none.shrink(small, 255, key));
  // This one was never created, so there are no pixels to write to.
  CKeloAlphaDC empty;
  EXPECT_FALSE(big.shrink(empty, 255, key));
}

TEST(AlphaSurfaces, BltBlendsKeyedPixelsAway) {
  CKeloAlphaDC dc;
  ASSERT_TRUE(dc.create({4, 2}));
  // A black key: key pixels keep their colour with alpha 0, and the blend adds it.
  dc.FillSolidRect(RECT{0, 0, 4, 2}, RGB(0, 0, 0));
  dc.FillSolidRect(RECT{0, 0, 2, 2}, RGB(0, 0, 255));
  image_canvas target(6, 4);
  target.FillSolidRect(RECT{0, 0, 6, 4}, RGB(0, 255, 0));
  // The rectangle reaches past the 4 x 2 surface on all sides. The checks expect the surface's own
  // top-left pixel at target (0, 0) and nothing drawn in target row 2.
  dc.blt(target, RECT{-1, -1, 10, 10}, RGB(0, 0, 0), 255, 255);
  EXPECT_EQ(target.pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(target.pixel(3, 1), 0x00FF00u);
  EXPECT_EQ(target.pixel(0, 2), 0x00FF00u);
  // Half the constant alpha: blue over green halves both.
  target.FillSolidRect(RECT{0, 0, 6, 4}, RGB(0, 255, 0));
  dc.FillSolidRect(RECT{0, 0, 2, 2}, RGB(0, 0, 255));
  dc.blt(target, RECT{0, 0, 4, 2}, RGB(0, 0, 0), 255, 128);
  // Blue gives 255 x 128 / 255 = 128 (0x80), and the green beneath keeps 255 x 127 / 255 = 127
  // (0x7F).
  EXPECT_EQ(target.pixel(1, 1), 0x007F80u);
}

TEST(DibSections, SavedHeadersAndPixelsAsNetpbmReadsThem) {
  temp_dir dir;
  ASSERT_FALSE(dir.path.empty());
  struct row {
    int bits;
    SIZE size;
    std::uint32_t stride, file_size, offset;
  };
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and are stored as
  // 12. The pixels start after 14 + 40 header bytes, and for 1 bit also after two palette entries
  // of 4 bytes, hence 62. The first file is therefore 54 + 2 x 12 = 78 bytes long.
  const std::vector<row> rows = {
      {24, {3, 2}, 12, 78, 54},
      {1, {10, 10}, 4, 102, 62},
      {32, {5, 3}, 20, 114, 54},
      {16, {3, 3}, 8, 78, 54},
  };
  for (const row& r : rows) {
    CKeloDIBSection dib;
    RGBQUAD c0{}, c1{};
    c0.rgbRed = 255;   // colour 0 red
    c1.rgbBlue = 255;  // colour 1 blue
    const bool made = r.bits == 1    ? dib.create1(r.size, c0, c1)
                      : r.bits == 16 ? dib.create16(r.size)
                      : r.bits == 24 ? dib.create24(r.size)
                                     : dib.create32(r.size);
    ASSERT_TRUE(made) << r.bits;
    EXPECT_EQ(dib.size(), r.size);
    // Draw a known picture through a context: the top-left pixel white (blue for 1 bit).
    CDC dc;
    dc.SelectObject(&dib);
    dc.FillSolidRect(RECT{0, 0, r.size.cx, r.size.cy}, RGB(255, 0, 0));
    // One odd pixel in the top-left corner shows whether the rows are stored in the right order; a
    // picture saved upside down would have it in the last row.
    dc.SetPixel(0, 0, r.bits == 1 ? RGB(0, 0, 255) : RGB(255, 255, 255));
    const std::string path = dir.file(("dib" + std::to_string(r.bits) + ".bmp").c_str());
    // The path is widened character by character, which is enough because the temporary folder and
    // file names are plain ASCII.
    ASSERT_TRUE(dib.save(pathname(std::u16string(path.begin(), path.end()).c_str())));
    const auto bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), r.file_size) << r.bits;
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // The header fields checked here are the file size at 2, the reserved bytes at 6, the offset
    // of the pixels at 10 and, at 14, the length of the info header.
    EXPECT_EQ(le32(bytes, 2), r.file_size);
    EXPECT_EQ(le32(bytes, 6), 0u);
    EXPECT_EQ(le32(bytes, 10), r.offset);
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(r.file_size - r.offset, r.stride * std::uint32_t(r.size.cy));
    if (r.bits == 16) continue;  // netpbm's BMP reader takes 16-bit files as 5-6-5
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(netpbm_pixels(path, w, h, px)) << path;
    ASSERT_EQ(w, r.size.cx);
    ASSERT_EQ(h, r.size.cy);
    EXPECT_EQ(px[0], r.bits == 1 ? 0x0000FFu : 0xFFFFFFu);
    EXPECT_EQ(px[1], 0xFF0000u);
    EXPECT_EQ(px.back(), 0xFF0000u);
  }
}

TEST(DibSections, AFailedSaveLeavesTheOldFile) {
  temp_dir dir;
  const std::string path = dir.file("kept.bmp");
  { std::ofstream(path) << "old contents"; }
  CKeloDIBSection dib;
  EXPECT_FALSE(dib.save(pathname(std::u16string(path.begin(), path.end()).c_str())));  // no bitmap
  // 200 rows of 600 bytes make 120000 bytes of pixels, far beyond the limit set below, so the
  // write is certain to be cut off.
  ASSERT_TRUE(dib.create24({200, 200}));
  // Writes beyond 1000 bytes fail (file size limit), as on a full disk.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write that
  // crosses the limit returns an error instead, which is what save has to handle.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = dib.save(pathname(std::u16string(path.begin(), path.end()).c_str()));
  // The limit and the signal handler are put back before the first check, because the limit holds
  // for the whole process and would also affect later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved);
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old contents");
  // Nothing is left beside it.
  int files = 0;
  // The -A option lists hidden files too, so a leftover temporary file is counted whatever its
  // name. The one file expected is kept.bmp.
  FILE* ls = popen(("ls -A '" + dir.path + "' | wc -l").c_str(), "r");
  ASSERT_EQ(fscanf(ls, "%d", &files), 1);
  pclose(ls);
  EXPECT_EQ(files, 1);
  // Bad sizes make no section.
  EXPECT_FALSE(dib.create24({0, 5}));
  EXPECT_FALSE(dib.create24({-3, 5}));
  // The 200 x 200 section from above is gone as well: a create that fails leaves the object empty,
  // not with its earlier bitmap.
  EXPECT_EQ(dib.bits(), nullptr);
}

TEST(ImageDraw, LoadsThirtyTwoBitPicturesPlainOrCompressed) {
  const std::string dir = KELO_TEST_DATA_DIR;
  // Static, so that the bytes handed over by pointer below stay alive after the test body has
  // ended.
  static const auto rgba = read_bytes(dir + "/grey_marks.png");
  static const auto gz = read_bytes(dir + "/grey_marks.png.gz");
  static const auto rgb = read_bytes(dir + "/grey_marks_rgb.png");
  register_binary_resource(keloview_module(), 9101, "PNG", rgba.data(), rgba.size());
  register_binary_resource(keloview_module(), 9102, "PNG", gz.data(), gz.size());
  register_binary_resource(keloview_module(), 9103, "PNG", rgb.data(), rgb.size());
  CKeloImageDraw a, b, c, d;
  // The last argument says whether the resource is gzip-compressed. It has to agree with the data,
  // since a plain PNG loaded as compressed is refused further down.
  EXPECT_TRUE(a.LoadImageW(9101, u"PNG", false));
  EXPECT_TRUE(b.LoadImageW(9102, u"PNG", true));
  EXPECT_FALSE(c.LoadImageW(9103, u"PNG", false));  // 24-bit: loaded, but false
  EXPECT_EQ(c.image().width(), 4);
  EXPECT_FALSE(d.LoadImageW(9101, u"PNG", true));  // not gzip
  EXPECT_FALSE(d.LoadImageW(9199, u"PNG", false));
  EXPECT_EQ(a.image().buffer().size(), b.image().buffer().size());
}

TEST(ImageDraw, TintsGreyPixelsAndBlendsWithOpacity) {
  const auto rgba = read_bytes(std::string(KELO_TEST_DATA_DIR) + "/grey_marks.png");
  CKeloImageDraw img;
  ASSERT_TRUE(img.image().load(rgba.data(), rgba.size(), 0));
  ASSERT_EQ(img.image().bit_count(), 32);
  CKeloDIBSection dib;
  // 6 pixels of 3 bytes take 18 bytes, padded to 20 per row; this is the 20 in the pointer
  // arithmetic below.
  ASSERT_TRUE(dib.create24({6, 6}));
  auto* bits = static_cast<unsigned char*>(dib.bits());
  std::fill(bits, bits + 20 * 6, 100);
  // Weight 127 at opacity 0.5 for alpha 255: (255 x 127 + 100 x 128) / 255.
  struct row {
    int x, y;  // destination pixel (from the top)
    std::uint32_t bgr;
  };
  ASSERT_TRUE(img.Draw(dib, 1, 1, 4, 4, 0, 0, 0.5f));
  auto at = [&](int x, int y) {
    // Turns a row counted from the top into a bottom-up one: y 1 is memory row 4, so pixel (2, 1)
    // starts at byte 20 x 4 + 3 x 2 = 86. The bytes are blue, green, red.
    const unsigned char* p = static_cast<unsigned char*>(dib.bits()) + 20 * (5 - y) + 3 * x;
    return (std::uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
  };
  // The image is drawn at (1, 1), so destination (2, 1) shows image pixel (1, 0). For the red
  // pixel the empty channels give (0 x 127 + 100 x 128) / 255 = 50, which is 0x32.
  const std::vector<row> rows = {
      {2, 1, 0xB1B1B1},  // white: (255*127 + 100*128)/255 = 177
      {1, 1, 0x717171},  // grey 128: (128*127 + 100*128)/255 = 113
      {3, 1, 0x646464},  // transparent: unchanged
      {4, 1, 0xB13232},  // red
      {1, 4, 0x646464},  // alpha 0 grey
      {0, 0, 0x646464},  // outside the drawn rectangle
  };
  for (const row& r : rows) EXPECT_EQ(at(r.x, r.y), r.bgr) << r.x << "," << r.y;
  // Tinting: grey level c takes the colour's hue and saturation, lightness x c / 255.
  int h, l, s;
  RGB2HLS(RGB(0, 0, 255), h, l, s);
  img.ConvColor(RGB(0, 0, 255), RECT{0, 0, 2, 1});
  // Clears the earlier picture, so that the checks see only what the next Draw puts there.
  std::fill(bits, bits + 20 * 6, 0);
  ASSERT_TRUE(img.Draw(dib, 0, 0, 4, 1, 0, 0, 1.0f));
  // Image pixel (1, 0) has grey level 255 and keeps the full lightness l; pixel (0, 0) has level
  // 128 and gets about half of it.
  const COLORREF t255 = HLS2RGB(h, l * 255 / 255, s), t128 = HLS2RGB(h, l * 128 / 255, s);
  EXPECT_EQ(at(1, 0), (GetRValue(t255) << 16) | (GetGValue(t255) << 8) | GetBValue(t255));
  EXPECT_EQ(at(0, 0), (GetRValue(t128) << 16) | (GetGValue(t128) << 8) | GetBValue(t128));
  EXPECT_EQ(at(3, 0), 0xFF0000u);  // coloured: untouched
  // Rectangles reaching past either picture touch only what lies in both.
  img.ConvColor(RGB(0, 255, 0), RECT{-3, -3, 40, 40});
  EXPECT_TRUE(img.Draw(dib, -2, -2, 40, 40, 0, 0, 1.0f));
  EXPECT_TRUE(img.Draw(dib, 4, 4, 10, 10, 1, 1, 1.0f));
  EXPECT_TRUE(img.Draw(dib, 0, 0, 4, 4, -1, 3, 1.0f));
  // A rectangle without height draws nothing but still counts as success.
  EXPECT_TRUE(img.Draw(dib, 0, 0, 4, 0, 0, 0, 1.0f));
  CKeloDIBSection none, wrong;
  EXPECT_FALSE(img.Draw(none, 0, 0, 1, 1, 0, 0, 1.0f));
  // Draw needs a 24-bit section as its target and refuses one of 32 bits.
  ASSERT_TRUE(wrong.create32({2, 2}));
  EXPECT_FALSE(img.Draw(wrong, 0, 0, 1, 1, 0, 0, 1.0f));
  CKeloImageDraw empty;
  EXPECT_FALSE(empty.Draw(dib, 0, 0, 1, 1, 0, 0, 1.0f));
}

TEST(AlphaSurfaces, FastPathsFollowThePerPixelRule) {
  // Every alpha, keyed and not, over varied pixels (7 columns: four at a
  // time and three alone), against the rule written out per pixel.
  CKeloAlphaDC dc;
  ASSERT_TRUE(dc.create({7, 40}));
  std::vector<std::uint32_t> source(7 * 40);
  // Every fifth pixel has the key colour. The others are spread over many values by the
  // multiplication, and the exclusive-or varies the top byte, which the fill must ignore.
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = (i % 5 == 0) ? 0x00102030u : std::uint32_t(i * 2654435761u) ^ 0x55000000u;
  for (int alpha = 0; alpha < 256; ++alpha)
    for (bool keyed : {false, true}) {
      // fill_alpha overwrites the pixels with premultiplied ones, so each round has to start from
      // the untouched source again.
      std::copy(source.begin(), source.end(), dc.bits());
      if (keyed) dc.fill_alpha(std::uint8_t(alpha), RGB(0x10, 0x20, 0x30));
      else dc.fill_alpha(std::uint8_t(alpha));
      for (std::size_t i = 0; i < source.size(); ++i) {
        const std::uint32_t p = source[i];
        std::uint32_t want;
        // The mask leaves the old alpha out of the comparison, and a key pixel ends with alpha 0
        // and its colour as it was.
        if (keyed && (p & 0xFFFFFF) == 0x102030u) {
          want = p & 0xFFFFFF;
        } else {
          want = std::uint32_t(alpha) << 24;
          for (int k = 0; k < 3; ++k)
            want |= std::uint32_t(static_cast<std::uint8_t>(((p >> (8 * k)) & 0xFF) * (alpha / 255.0))) << (8 * k);
        }
        ASSERT_EQ(dc.bits()[i], want) << "alpha " << alpha << " keyed " << keyed << " pixel " << i;
      }
    }
  // Shrinking by factors 1 to 8, to even and odd widths, against the block
  // sums written out.
  for (int f : {1, 2, 3, 4, 5, 8})
    for (int w : {5, 6}) {
      CKeloAlphaDC big, small;
      ASSERT_TRUE(big.create({w * f, 3 * f}));
      ASSERT_TRUE(small.create({w, 3}));
      const std::uint32_t key = 0x00ABCDEFu;
      // Every third pixel is the key, so for most factors blocks mix covered and uncovered pixels.
      // The colours are cut to 24 bits.
      for (int i = 0; i < 3 * w * f * f; ++i) big.bits()[i] = (i % 3 == 0) ? key : std::uint32_t(i * 40503u) & 0xFFFFFF;
      ASSERT_TRUE(big.shrink(small, 190, key));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
          std::uint32_t s[4] = {0, 0, 0, 0};
          for (int j = 0; j < f; ++j)
            for (int i = 0; i < f; ++i) {
              // Row f * y + j of the large image, which is w * f pixels wide, and column f * x +
              // i: pixel (i, j) of the block that becomes (x, y).
              const std::uint32_t p = big.bits()[(f * y + j) * w * f + f * x + i];
              if ((p & 0xFFFFFF) == key) continue;
              s[0] += p & 0xFF, s[1] += (p >> 8) & 0xFF, s[2] += (p >> 16) & 0xFF, s[3] += 190;
            }
          // The divisor is the whole block, key pixels included. With factor 2 and one key pixel
          // the alpha is 3 x 190 / 4 = 142.
          const std::uint32_t a = f * f;
          ASSERT_EQ(small.bits()[y * w + x], (s[3] / a) << 24 | (s[2] / a) << 16 | (s[1] / a) << 8 | s[0] / a)
              << "factor " << f << " width " << w << " at " << x << "," << y;
        }
    }
}

}  // namespace drawing_surfaces_test
