// The grid file reader: the table layout it builds, and the files it refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "datum/grid_table.h"
#include "datum_test_support.h"

namespace grid_text_test {

namespace {

using namespace datum_test;
using Kelo::datum::GridRow;
using Kelo::datum::GridTable;
using Kelo::datum::kFirstRow;
using Kelo::datum::kNoValue;
using Kelo::datum::kRowCount;

// Multiplies in double and rounds to float once at the end; the table test compares stored values
// with this for exact equality.
float radians(double arcsec) { return static_cast<float>(arcsec * kSec); }

TEST(GridText, BuildsRowAndPointTables) {
  // CR LF endings, a header line that starts with seven digits, tabs, a
  // leading '+', nodes out of order, a gap inside a row and a blank last line.
  const std::string text =
      "JGD2000-TokyoDatum Ver.2.1.1\r\n"
      "1234567 header\r\n"
      "MeshCode dB(sec) dL(sec)\r\n" +
      mesh_code(4260, 3162) + "\t12.5\t-9.25\r\n" +              // line 4
      mesh_code(4260, 3160) + "  +10.0  -10.0  \r\n" +          // line 5
      mesh_code(2884, 1901) + " 1 2\r\n" +                       // first table row
      mesh_code(5463, 3356) + " 3 4\r\n" + mesh_code(5463, 3353) + " 5 6\r\n" + "\r\n";
  GridTable g;
  std::string error;
  ASSERT_TRUE(Kelo::datum::parse_grid_text(text, "grid.txt", g, error)) << error;
  ASSERT_EQ(g.rows.size(), kRowCount);

  // A row's index is the number of points in the spans before it: row 2884 spans one column, so
  // row 4260 starts at 1, and its three columns put row 5463 at 4.
  const GridRow& first = g.row(2884);
  EXPECT_EQ(first.first, 1901);
  EXPECT_EQ(first.last, 1901);
  EXPECT_EQ(first.index, 0u);
  const GridRow& mid = g.row(4260);
  EXPECT_EQ(mid.first, 3160);
  EXPECT_EQ(mid.last, 3162);
  EXPECT_EQ(mid.index, 1u);
  const GridRow& last = g.row(5463);
  EXPECT_EQ(last.first, 3353);
  EXPECT_EQ(last.last, 3356);
  EXPECT_EQ(last.index, 4u);
  // Rows without nodes hold first 1 and last 0, a span that no column can fall into.
  for (unsigned r : {2885u, 4259u, 4261u, 5462u}) {
    EXPECT_EQ(g.row(r).first, 1) << r;
    EXPECT_EQ(g.row(r).last, 0) << r;
    EXPECT_EQ(g.row(r).index, 0u) << r;
  }

  // The spans give 1 + 3 + 4 = 8 points, gaps included. A node sits at index + column - first:
  // column 3162 of row 4260 is at 1 + 2 = 3, although its line comes before that of column 3160.
  ASSERT_EQ(g.points.size(), 8u);
  const struct {
    std::size_t at;
    float dlat, dlon;
  } expected[] = {
      {0, radians(1), radians(2)},        {1, radians(10), radians(-10)}, {2, kNoValue, kNoValue},
      {3, radians(12.5), radians(-9.25)}, {4, radians(5), radians(6)},    {5, kNoValue, kNoValue},
      {6, kNoValue, kNoValue},            {7, radians(3), radians(4)},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(g.points[e.at].dlat, e.dlat) << e.at;
    EXPECT_EQ(g.points[e.at].dlon, e.dlon) << e.at;
  }
}

// Plain decimals take a quicker road than other number forms; both give the
// value to the float's precision.
TEST(GridText, ValuesInEveryWrittenForm) {
  // Each value is written as both dB and dL of the node at column 3160 + i. The list mixes signs,
  // bare points, exponents and digit strings of 15, 16 and more characters, so that both ways of
  // reading are used.
  const char* values[] = {"11.65000", "-11.64000", "0",      "-0.00001", ".5",        "5.",        "+7.25",
                          "1e1",      "-2.5E-1",   "0x1p3",  "123456789012345", "1234567890123456", "00000000000000000012.5",
                          "9.87654321098765", "-45.000000000000000001"};
  // Leaves out the value at one position; 99 is past the end of the list and so keeps them all.
  const auto text_without = [&](std::size_t skip) {
    std::string text = "H\n";
    for (std::size_t i = 0; i < std::size(values); ++i)
      if (i != skip) text += mesh_code(4260, 3160 + unsigned(i)) + " " + values[i] + " " + values[i] + "\n";
    return text;
  };
  GridTable g;
  std::string error;
  // Hexadecimal is not a form of the file.
  EXPECT_FALSE(Kelo::datum::parse_grid_text(text_without(99), "v.txt", g, error));
  EXPECT_EQ(error, "v.txt:11: the dB value 0x1p3 is not a number");
  const std::string text = text_without(9);
  ASSERT_TRUE(Kelo::datum::parse_grid_text(text, "v.txt", g, error)) << error;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Leaving out value 9 makes a gap but does not shorten the row's span, so points[i] still
    // belongs to values[i].
    if (i == 9) continue;
    const float expected = static_cast<float>(std::strtod(values[i], nullptr) * kSec);
    const float got = g.points[i].dlat;
    // 6e-8 is just above 2^-24, the relative rounding error of a float. For the value 0 the limit
    // is 0 too, so that one must match exactly.
    EXPECT_LE(std::fabs(got - expected), std::fabs(expected) * 6e-8f) << values[i];
    EXPECT_EQ(g.points[i].dlon, got) << values[i];
  }
}

TEST(GridText, ByteOrderMarkBeforeTheFirstNode) {
  GridTable g;
  std::string error;
  // There is no header here. If the mark were left on, the first line would not begin with eight
  // digits and would pass for a header, and the row would start at 3161 with a single point.
  ASSERT_TRUE(Kelo::datum::parse_grid_text("\xEF\xBB\xBF" + mesh_code(4260, 3160) + " 1 2\n" +
                                               mesh_code(4260, 3161) + " 3 4\n",
                                           "bom.txt", g, error))
      << error;
  EXPECT_EQ(g.row(4260).first, 3160);
  EXPECT_EQ(g.points.size(), 2u);
}

TEST(GridText, RefusesBrokenFilesWholeNamingFileLineAndReason) {
  const std::string head = "JGD2000-TokyoDatum Ver.2.1.1\n" + mesh_code(4260, 3160) + " 1.0 -1.0\n";
  const std::string code = mesh_code(4260, 3161);
  // Rows follow from the code: 36390030 gives 36*80 + 0*10 + 3 = 2883, one below the table, and
  // 68402040 gives 68*80 + 2*10 + 4 = 5464, one above. 1e999 overflows a double, while 1e45 fits a
  // double but is still too large for a float once turned into radians.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "grid.txt: no grid nodes (no line begins with an eight-digit mesh code)"},
      {"header only\n1234567 x\n", "grid.txt: no grid nodes (no line begins with an eight-digit mesh code)"},
      {head + "5339461a 1 2\n", "grid.txt:3: the mesh code 5339461a is not eight digits"},
      {head + "533946111 1 2\n", "grid.txt:3: the mesh code 533946111 is not eight digits"},
      {head + "bad line\n", "grid.txt:3: the mesh code bad is not eight digits"},
      {head + "53398611 1 2\n", "grid.txt:3: mesh code 53398611: its fifth digit 8 is above 7"},
      {head + "53394911 1 2\n", "grid.txt:3: mesh code 53394911: its sixth digit 9 is above 7"},
      {head + "36390030 1 2\n", "grid.txt:3: mesh code 36390030: row 2883 lies outside the table (2884 to 5463)"},
      {head + "68402040 1 2\n", "grid.txt:3: mesh code 68402040: row 5464 lies outside the table (2884 to 5463)"},
      {head + code + " 1\n" + mesh_code(4260, 3160) + " 2 3\n", "grid.txt:3: the dL value is missing"},
      {head + code + "\n", "grid.txt:3: the dB value is missing"},
      {head + code + " nan 1\n", "grid.txt:3: the dB value nan is not finite"},
      {head + code + " 1 -inf\n", "grid.txt:3: the dL value -inf is not finite"},
      {head + code + " 1e999 1\n", "grid.txt:3: the dB value 1e999 is out of range"},
      {head + code + " 1e45 1\n", "grid.txt:3: the dB value 1e45 is out of range"},
      {head + code + " 1x 1\n", "grid.txt:3: the dB value 1x is not a number"},
      {head + code + " 0x10 1\n", "grid.txt:3: the dB value 0x10 is not a number"},
      {head + code + " 1\r2 3\n", "grid.txt:3: the dB value 1?2 is not a number"},
      {head + code + " 1 2 3\n", "grid.txt:3: unexpected text after the dL value: 3"},
      // A repeat is found after every line has been read.
      {head + code + " 1 2\n" + mesh_code(4260, 3160) + " 2 3\n",
       "grid.txt:4: mesh code " + mesh_code(4260, 3160) + " repeats line 2"},
  };
  for (const auto& c : cases) {
    GridTable g;
    g.points.push_back({1.0f, 2.0f});  // must survive a refusal untouched
    std::string error;
    EXPECT_FALSE(Kelo::datum::parse_grid_text(c.text, "grid.txt", g, error)) << c.message;
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(g.rows.empty());
    // An assertion that ends the test, because the next line reads the first point.
    ASSERT_EQ(g.points.size(), 1u);
    EXPECT_EQ(g.points[0].dlat, 1.0f);
  }
}

// The two failures must stay apart because the search for a grid moves on after a missing file but
// ends at a refused one. A missing parent folder counts as missing too.
TEST(GridText, FileLoadTellsMissingFromRefused) {
  ScratchDir dir;
  GridTable g;
  std::string error;
  EXPECT_EQ(Kelo::datum::load_grid_file(dir.path("none.txt"), g, error), Kelo::datum::grid_file_result::missing);
  EXPECT_EQ(Kelo::datum::load_grid_file(dir.path("none/grid.txt"), g, error),
            Kelo::datum::grid_file_result::missing);

  // The folder exists, so it is refused, not reported as missing.
  EXPECT_EQ(Kelo::datum::load_grid_file(dir.path(), g, error), Kelo::datum::grid_file_result::refused);
  EXPECT_EQ(error, dir.path() + ": not a regular file");

  // A named pipe in the file's place is refused without waiting for a writer.
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(Kelo::datum::load_grid_file(dir.path("fifo"), g, error), Kelo::datum::grid_file_result::refused);
  EXPECT_EQ(error, dir.path("fifo") + ": not a regular file");

  // Above 64 MiB (a sparse file): refused before it is read.
  const std::string big = dir.write("big.txt", "");
  // Sets the length without writing data: 64 * 1048576 + 1 = 67108865 bytes, one over the limit.
  ASSERT_EQ(truncate(big.c_str(), (64 << 20) + 1), 0);
  EXPECT_EQ(Kelo::datum::load_grid_file(big, g, error), Kelo::datum::grid_file_result::refused);
  EXPECT_EQ(error, big + ": 67108865 bytes, larger than the 64 MiB a grid file may have");

  const std::string bad = dir.write("bad.txt", "H\n53394611 1 x\n");
  EXPECT_EQ(Kelo::datum::load_grid_file(bad, g, error), Kelo::datum::grid_file_result::refused);
  EXPECT_EQ(error, bad + ":2: the dL value x is not a number");
  // None of the failed loads above has put anything into the shared table.
  EXPECT_TRUE(g.rows.empty());

  const std::string good = dir.write("good.txt", grid_text(block(4260, 4261, 3160, 3161, 1.0, 2.0)));
  // The same table is filled after several refusals, so an earlier failure does not hinder a later
  // load.
  ASSERT_EQ(Kelo::datum::load_grid_file(good, g, error), Kelo::datum::grid_file_result::loaded) << error;
  EXPECT_EQ(g.points.size(), 4u);
  // Row 4260 takes the first two of the four points, so row 4261 starts at 2; the table's first
  // row has no nodes and keeps last at 0.
  EXPECT_EQ(g.row(4261).index, 2u);
  EXPECT_EQ(g.row(kFirstRow).last, 0);
}

}  // namespace

}  // namespace grid_text_test
