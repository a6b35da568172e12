// Rainfall product tiles: the crop and tile ranges of a corner pair, the
// value of a palette index, file-name patterns, and decoding Pillow's tiles
// (files and archive entries) into the product grid.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "calc/run/inputs/ombrix_product.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/tests/product_fixture.h"
#include "calc/run/tests/run_fixture.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/imaging/image_buffer.h"

namespace ombrix_product_test {

namespace {

using calc_test::N;
using calc_test::W;
using product_test::MakeFixtures;
using product_test::TileIndex;

// Corners are given in whole arc-seconds, latitude first: Dms(35, 10) is 35 x 3600 + 10 x 60 =
// 126600. The sum is cast to unsigned, so it must not be negative.
constexpr uint32_t Dms(int d, int m = 0, int s = 0) { return uint32_t(d * 3600 + m * 60 + s); }

TEST(ProductGrid, CropIsWidenedToWholeCellsAndBoundedByTheGrid) {
  struct Row {
    const char* name;
    uint32_t sw[2], ne[2];
    int32_t firstRow, firstColumn, endRow, endColumn;
  };
  // Rows count north from 20 N in steps of 30 seconds, columns east from 120 E in steps of 45, and
  // the ends are exclusive. For 35 N, (126000 - 72000) / 30 gives row 1800; a corner one second
  // past 35:10 moves the end row from 1820 to 1821.
  const Row rows[] = {
      {"35 N 139 E", {Dms(35), Dms(139)}, {Dms(35, 10), Dms(139, 15)}, 1800, 1520, 1820, 1540},
      // A corner inside a cell takes the whole cell.
      {"inside cells", {Dms(35) + 29, Dms(139) + 44}, {Dms(35, 10) + 1, Dms(139, 15) + 1}, 1800, 1520, 1821, 1541},
      // Corners on the grid's edges or beyond it stay inside the grid.
      {"whole grid", {Dms(20), Dms(120)}, {Dms(47, 59, 59), Dms(149, 59, 59)}, 0, 0, 3360, 2400},
      {"beyond the grid", {Dms(10), Dms(100)}, {Dms(60), Dms(170)}, 0, 0, 3360, 2400},
      {"south-west edge", {Dms(10), Dms(100)}, {Dms(20), Dms(120)}, 0, 0, 0, 0},
      {"north of the grid", {Dms(50), Dms(139)}, {Dms(51), Dms(140)}, 3360, 1520, 3360, 1600},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Ombrix::Crop c = Ombrix::CropOf(r.sw, r.ne);
    EXPECT_EQ(c.firstRow, r.firstRow);
    EXPECT_EQ(c.firstColumn, r.firstColumn);
    EXPECT_EQ(c.endRow, r.endRow);
    EXPECT_EQ(c.endColumn, r.endColumn);
    // 180 degrees are 648000 arc-seconds, so k turns seconds into radians. The crop's corners must
    // follow the widened and clamped cells, not the corners passed in.
    const double k = std::numbers::pi / 648000.0;
    EXPECT_DOUBLE_EQ(c.sw.lat, (72000.0 + 30.0 * r.firstRow) * k);
    EXPECT_DOUBLE_EQ(c.sw.lon, (432000.0 + 45.0 * r.firstColumn) * k);
    EXPECT_DOUBLE_EQ(c.ne.lat, (72000.0 + 30.0 * r.endRow) * k);
    EXPECT_DOUBLE_EQ(c.ne.lon, (432000.0 + 45.0 * r.endColumn) * k);
  }
  // Picks "north of the grid" by its position in the table, so a row inserted before it would
  // change what is checked. Its columns 1520 to 1600 are not empty; having no rows is enough.
  EXPECT_TRUE(Ombrix::CropOf(rows[5].sw, rows[5].ne).Empty());
}

TEST(ProductGrid, TileRangeStaysInsideTheGrid) {
  struct Row {
    const char* name;
    uint32_t sw[2], ne[2];
    int32_t firstRow, lastRow, firstColumn, lastColumn;  // lastRow -1: empty
  };
  // A tile spans 480 x 480 cells, which is 4 degrees of latitude by 6 of longitude. Tile rows
  // count from the north and the last ones are inclusive: 24 to 28 N is the second band from the
  // south, so row 6 - 1 = 5.
  const Row rows[] = {
      {"one tile", {Dms(35), Dms(139)}, {Dms(35, 10), Dms(139, 15)}, 3, 3, 3, 3},
      {"whole grid", {Dms(20), Dms(120)}, {Dms(47, 59, 59), Dms(149, 59, 59)}, 0, 6, 0, 4},
      // Ending on a tile's south or west edge does not take the next tile.
      {"tile edges", {Dms(24) + 1, Dms(126) + 1}, {Dms(28), Dms(132)}, 5, 5, 1, 1},
      // Corners clamped to the grid's south-west edge: the north and east
      // limits minus one must not wrap to huge tile numbers.
      {"south-west edge", {Dms(20), Dms(120)}, {Dms(20), Dms(120)}, 0, -1, 0, -1},
      {"beyond the grid", {Dms(10), Dms(100)}, {Dms(60), Dms(170)}, 0, 6, 0, 4},
      {"east of the grid", {Dms(35), Dms(151)}, {Dms(36), Dms(152)}, 0, -1, 0, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Ombrix::TileRange t = Ombrix::TilesOf(r.sw, r.ne);
    // Only Empty() is checked for an empty range; the other numbers in such a table row are not
    // compared.
    if (r.lastRow < 0) {
      EXPECT_TRUE(t.Empty());
      continue;
    }
    EXPECT_EQ(t.firstRow, r.firstRow);
    EXPECT_EQ(t.lastRow, r.lastRow);
    EXPECT_EQ(t.firstColumn, r.firstColumn);
    EXPECT_EQ(t.lastColumn, r.lastColumn);
  }
}

TEST(ProductGrid, IndexValuesAndNamePatterns) {
  // The pairs lie around the changes of step: they fit steps of 2 from index 2 to 6, of 5 up to 24
  // and of 10 up to 254. Index 23 is thus 10 + 17 x 5 = 95. Index 255 does not continue the scale
  // but gives 0.
  const std::pair<int, int> values[] = {{0, 0},   {1, 1},   {2, 2},    {5, 8},    {6, 10},
                                        {23, 95}, {24, 100}, {100, 860}, {254, 2400}, {255, 0}};
  for (auto [index, value] : values) EXPECT_EQ(Ombrix::ValueOfIndex(uint8_t(index)), value) << index;

  Kelo::dt utc;
  utc.year = 2026, utc.month = 7, utc.day = 5, utc.hour = 0, utc.minute = 30, utc.second = 7;
  struct Row {
    const char16_t* pattern;
    int32_t i, j, offset;
    const char* expected;
  };
  // %b writes i + 1 and j + 1 with two digits each, so 3 and 2 become 0403, and %e writes the
  // offset with four. In the last row i and the offset are -1 and %b and %e leave nothing, nor
  // does %C; the tail %%%q% comes out as %q.
  const Row rows[] = {
      {u"121192-00%b-0000-%y%m%d%H%M00.png", 3, 2, -1, "121192-000403-0000-20260705003000.png"},
      {u"121192-00%b-%e-%y%m%d%H%M00.png", 0, 6, 30, "121192-000107-0030-20260705003000.png"},
      {u"a%b%e%C%S%%%q%", -1, 2, -1, "a07%q"},
  };
  for (const Row& r : rows) EXPECT_EQ(N(Ombrix::ExpandPattern(r.pattern, utc, r.i, r.j, r.offset)), r.expected);
}

class ProductTiles : public calc_test::ShellTest {
 protected:
  // Filled with -7, which none of the expected palette values equals, so a cell that was never
  // written can be told from one that got 0.
  std::vector<int32_t> grid = std::vector<int32_t>(size_t(Ombrix::kRows) * Ombrix::kColumns, -7);

  Kelo::xbuffer Bytes(const std::string& name) {
    Kelo::xbuffer b;
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
    // load the test goes on with the buffer as it is.
    EXPECT_TRUE(b.load(Kelo::pathname(W(scratch.path(name)))));
    return b;
  }
  bool Untouched() const {
    for (int32_t v : grid)
      if (v != -7) return false;
    return true;
  }
};

TEST_F(ProductTiles, PaletteTilesLandInTheirPlaceOfTheGrid) {
  const std::string s = scratch.root();
  ASSERT_TRUE(MakeFixtures(s, "tile " + s + "/p.png P 480 480 5\ntile " + s + "/l.png L 480 480 9\n"));
  // Tile column 1, row 2 (from the north): grid rows 1920 to 2399, columns 480 to 959.
  ASSERT_TRUE(Ombrix::DecodeTile(Bytes("p.png"), 1, 2, grid.data()));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 480; ++x) {
      // Image rows run from north to south and grid rows from south to north, hence 479 - y: with
      // 2880 - 960 = 1920 as the tile's lowest row, y = 0 lands in row 2399 and y = 479 in row
      // 1920.
      const int32_t got = grid[size_t(2880 - 960 + 479 - y) * 2400 + 480 + x];
      if (got != Ombrix::ValueOfIndex(uint8_t(TileIndex(x, y, 5)))) FAIL() << "pixel " << x << ", " << y;
    }
  // The cells just south, north, west and east of the tile must keep their fill value.
  EXPECT_EQ(grid[size_t(1919) * 2400 + 480], -7);
  EXPECT_EQ(grid[size_t(2400) * 2400 + 480], -7);
  EXPECT_EQ(grid[size_t(1920) * 2400 + 479], -7);
  EXPECT_EQ(grid[size_t(1920) * 2400 + 960], -7);
  // A grey image of 8 bits is read by its grey values; corners of the grid.
  ASSERT_TRUE(Ombrix::DecodeTile(Bytes("l.png"), 4, 0, grid.data()));
  // The north-east tile: its first pixel is its north-west corner, in the grid's top row 3359 and
  // column 4 x 480 = 1920.
  EXPECT_EQ(grid[size_t(3359) * 2400 + 1920], Ombrix::ValueOfIndex(uint8_t(TileIndex(0, 0, 9))));
  ASSERT_TRUE(Ombrix::DecodeTile(Bytes("l.png"), 0, 6, grid.data()));
  // The south-west tile: its last pixel is its south-east corner, in grid row 0 and column 479.
  EXPECT_EQ(grid[479], Ombrix::ValueOfIndex(uint8_t(TileIndex(479, 479, 9))));
}

TEST_F(ProductTiles, OtherSizesDepthsAndDamagedFilesAreRefused) {
  const std::string s = scratch.root();
  ASSERT_TRUE(MakeFixtures(s, "tile " + s + "/rgb.png RGB 480 480 1\ntile " + s + "/wide.png P 481 480 1\n" + "tile " +
                                  s + "/half.png P 480 240 1\ntile " + s + "/big.png P 960 960 1\ntile " + s +
                                  "/ok.png P 480 480 1\n"));
  for (const char* name : {"rgb.png", "wide.png", "half.png", "big.png"})
    EXPECT_FALSE(Ombrix::DecodeTile(Bytes(name), 0, 0, grid.data())) << name;
  const Kelo::xbuffer ok = Bytes("ok.png");
  // The cuts leave nothing, the 8-byte PNG signature, the signature with the 25-byte header chunk,
  // half the file, and all but 13 bytes. The closing chunk has 12 bytes, so the last cut also
  // takes one byte of the chunk before it.
  for (uint64_t cut : {uint64_t(0), uint64_t(8), uint64_t(33), ok.size() / 2, ok.size() - 13}) {
    Kelo::xbuffer part;
    part.resize(cut, 0);
    // Skipped for an empty part, since memcpy needs valid pointers even for zero bytes.
    if (cut) std::memcpy(part.data(), ok.cdata(), cut);
    EXPECT_FALSE(Ombrix::DecodeTile(part, 0, 0, grid.data())) << cut;
  }
  // Indexes outside the tile range are refused, not written around the grid.
  EXPECT_FALSE(Ombrix::DecodeTile(ok, 5, 0, grid.data()));
  EXPECT_FALSE(Ombrix::DecodeTile(ok, 0, -1, grid.data()));
  // One check covers every refusal above: a decoder that wrote some rows before it noticed the
  // damage would fail here.
  EXPECT_TRUE(Untouched());
}

TEST_F(ProductTiles, DecodingKeepsTheCallersPixelLimit) {
  const std::string s = scratch.root();
  ASSERT_TRUE(MakeFixtures(s, "tile " + s + "/t.png P 480 480 3\n"));
  const Kelo::xbuffer tile = Bytes("t.png");
  // Above the 480 x 480 = 230400 pixels of a tile, so the decode passes; the 1000 used below is
  // under it.
  Kelo::set_image_pixel_limit(1u << 20);
  EXPECT_TRUE(Ombrix::DecodeTile(tile, 0, 0, grid.data()));
  EXPECT_EQ(Kelo::image_pixel_limit(), 1u << 20);
  // A stricter limit of the caller holds during the decode too.
  Kelo::set_image_pixel_limit(1000);
  EXPECT_FALSE(Ombrix::DecodeTile(tile, 0, 0, grid.data()));
  EXPECT_EQ(Kelo::image_pixel_limit(), 1000u);
  // A limit of 0 does not stop the tile, and it too must read back unchanged.
  Kelo::set_image_pixel_limit(0);
  EXPECT_TRUE(Ombrix::DecodeTile(tile, 0, 0, grid.data()));
  EXPECT_EQ(Kelo::image_pixel_limit(), 0u);
}

TEST_F(ProductTiles, ArchiveEntriesAreReadByNameAndHugeOnesRefused) {
  const std::string s = scratch.root();
  ASSERT_TRUE(MakeFixtures(s, "tile " + s + "/t.png P 480 480 3\nzip " + s + "/a.zip x/t.png " + s +
                                  "/t.png\nbigzip " + s + "/a.zip huge.png 16777217\nbigzip " + s +
                                  "/a.zip edge.png 16777216\n"));
  // The listing proves that the entries exist with these sizes. Without it, huge.png could be
  // refused merely for being absent.
  const std::string listing = product_test::Capture("unzip -l '" + s + "/a.zip'");
  ASSERT_NE(listing.find("16777217  "), std::string::npos) << listing;
  ASSERT_NE(listing.find("16777216  "), std::string::npos) << listing;
  ASSERT_NE(listing.find("x/t.png"), std::string::npos) << listing;

  Kelo::xbuffer bytes;
  const Kelo::pathname archive(W(s + "/a.zip"));
  ASSERT_TRUE(Ombrix::ReadTileBytes({archive, "x/t.png"}, bytes));
  EXPECT_EQ(bytes.size(), Bytes("t.png").size());
  EXPECT_TRUE(Ombrix::DecodeTile(bytes, 2, 3, grid.data()));
  EXPECT_FALSE(Ombrix::ReadTileBytes({archive, "huge.png"}, bytes));
  // The buffer still held the tile from the read before; a refused read must leave it empty rather
  // than with old bytes.
  EXPECT_EQ(bytes.size(), 0u);
  EXPECT_TRUE(Ombrix::ReadTileBytes({archive, "edge.png"}, bytes));
  // Entries match by their full name: the archive has x/t.png, not t.png. The next two reads fail
  // on an absent archive and on a PNG in place of one.
  EXPECT_FALSE(Ombrix::ReadTileBytes({archive, "t.png"}, bytes));
  EXPECT_FALSE(Ombrix::ReadTileBytes({Kelo::pathname(W(s + "/none.zip")), "x/t.png"}, bytes));
  EXPECT_FALSE(Ombrix::ReadTileBytes({Kelo::pathname(W(s + "/t.png")), "x/t.png"}, bytes));
}

}  // namespace

}  // namespace ombrix_product_test
