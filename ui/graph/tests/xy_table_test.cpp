/*
 * Checks the table helpers behind the XY input dialog without opening a dialog: CSV import and
 * export, keeping rows in x order, and turning rows into graph points and axis ranges. A small
 * table description parses the numbers and supplies the texts to export, and the helpers are
 * called with it directly. Import gives pairs sorted by x or fails as a whole; export writes the
 * description's texts. The tests that need files work in a temporary folder named after the
 * process id, so parallel runs keep apart, and remove it at the end.
 */
#include "ui/graph/xy_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/text_file.h"
#include "ui/graph/graph_scale.h"
#include <unistd.h>

namespace xy_table_test {

namespace {

using Kelo::point_2;
using P = point_2<double>;

// Widens byte by byte, so it is right for ASCII only. The step through unsigned char keeps a byte
// such as 0x82 at 0x0082 where a signed char would be extended to 0xFF82.
CKeloString u16(const std::string& s) {
  CKeloString out;
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// A table description whose parsers accept whatever the kernel reads as a
// double, so the non-finite check is the dialog's own.
struct table_info : Kelo::CKeloGenericXYInputInfo {
  std::vector<P> values;
  std::vector<std::string> x_texts, y_texts;
  // Zero asks for no minimum; a case that tests the limit sets its own.
  std::size_t required = 0;
  const char16_t* Caption() override { return u"table"; }
  const char16_t* XAxisTitle() override { return u"x"; }
  const char16_t* YAxisTitle() override { return u"y"; }
  const char16_t* XColumnHeader() override { return u"x"; }
  const char16_t* YColumnHeader() override { return u"y"; }
  bool ParseX(const CKeloString& t, double& v) override { return Kelo::parse_number(t.GetString(), v); }
  bool ParseY(const CKeloString& t, double& v) override { return Kelo::parse_number(t.GetString(), v); }
  std::size_t GetCount() override { return x_texts.size(); }
  // The text is stored in the caller's buffer and the pointer leads into it, so it lasts only
  // until that buffer changes or goes away.
  const char16_t* GetXText(std::size_t i, CKeloString& b) override { return (b = u16(x_texts[i])).GetString(); }
  const char16_t* GetYText(std::size_t i, CKeloString& b) override { return (b = u16(y_texts[i])).GetString(); }
  void SetValues(const P* p, std::size_t n) override { values.assign(p, p + n); }
  double GetScrollWidth() override { return 10; }
  double GetScrollPitch() override { return 1; }
  std::size_t RequiredCount() override { return required; }
};

struct import_case {
  const char* name;
  std::string text;
  std::size_t required;
  std::vector<P> pairs;  // empty: the import fails
};

// Only the first record may be a header, and it is one when it does not parse. That explains the
// quoted case: "1,5" is a single field and no number, so the record is skipped as a header and
// just 2,20 remains. In the duplicate case the two x values of 2 are apart in the file and meet
// only after sorting.
TEST(XYTable, ImportRecords) {
  const import_case cases[] = {
      {"header skipped", "depth,flow\n1,10\n2,20\n", 0, {{1, 10}, {2, 20}}},
      {"header on the second line fails", "1,10\ndepth,flow\n2,20\n", 0, {}},
      {"sorted by x", "3,30\n1,10\n2,20\n", 0, {{1, 10}, {2, 20}, {3, 30}}},
      {"duplicate after sorting", "2,1\n1,2\n2,3\n", 0, {}},
      {"one field", "1,10\n2\n", 0, {}},
      {"three fields", "1,10\n2,20,30\n", 0, {}},
      {"quoted separator is one field", "\"1,5\",10\n2,20\n", 0, {{2, 20}}},
      {"empty file", "", 0, {}},
      {"header only", "x,y\n", 0, {}},
      {"nan", "1,10\nnan,20\n", 0, {}},
      {"nan y", "1,10\n2,nan\n", 0, {}},
      {"inf", "1,10\n2,inf\n", 0, {}},
      {"too few pairs", "1,10\n2,20\n", 3, {}},
      {"enough pairs", "1,10\n2,20\n3,30\n", 3, {{1, 10}, {2, 20}, {3, 30}}},
      {"blank lines skipped", "1,10\n\n2,20\n", 0, {{1, 10}, {2, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table_info info;
    info.required = c.required;
    Kelo::csv_file_reader reader;
    // Held in a variable of its own, so the pointer given to the reader stays valid through the
    // import.
    const CKeloString text = u16(c.text);
    reader.from_string(text.GetString());
    // A marker pair: a failed import has to leave it, and a successful one has to replace it,
    // since the sizes are compared with the expected pairs alone.
    std::vector<P> pairs{{-1, -1}};
    const bool ok = Kelo::xy_import_records(info, reader, pairs);
    EXPECT_EQ(ok, !c.pairs.empty());
    if (!ok) {
      ASSERT_EQ(pairs.size(), 1u);  // untouched
      continue;
    }
    ASSERT_EQ(pairs.size(), c.pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].x, c.pairs[i].x);
      EXPECT_EQ(pairs[i].y, c.pairs[i].y);
    }
  }
}

// The y values repeat every seven rows while each x is new, so the size of the file is tested
// without running into the duplicate rule, which looks at x only.
TEST(XYTable, ImportAMillionRowsAndBadBytes) {
  table_info info;
  std::string text = "x,y\n";
  for (int i = 0; i < 1000000; ++i) text += std::to_string(i) + "," + std::to_string(i % 7) + "\n";
  const auto dir = std::filesystem::temp_directory_path() / ("xy_table_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto big = dir / "big.csv";
  // The unnamed stream is destroyed at the end of the statement, so the file is written out and
  // closed before the import opens it.
  std::ofstream(big) << text;
  std::vector<P> pairs;
  ASSERT_TRUE(Kelo::xy_import_csv(info, u16(big.string()).GetString(), pairs));
  EXPECT_EQ(pairs.size(), 1000000u);
  EXPECT_EQ(pairs.back().x, 999999);
  // Bytes that are not CP932 text: a failed import, no crash.
  const auto bad = dir / "bad.csv";
  // Binary mode, so the bytes reach the file exactly as written here.
  std::ofstream(bad, std::ios::binary) << "1,10\n\x82\xff\x80,20\n";
  pairs.clear();
  EXPECT_FALSE(Kelo::xy_import_csv(info, u16(bad.string()).GetString(), pairs));
  // A header line in CP932 is skipped.
  const auto japanese = dir / "header.csv";
  std::ofstream(japanese, std::ios::binary) << "\x90\x5b\x82\xb3,y\n1,2\n";
  ASSERT_TRUE(Kelo::xy_import_csv(info, u16(japanese.string()).GetString(), pairs));
  EXPECT_EQ(pairs.size(), 1u);
  // A file that is not there is reported as a failed import too.
  EXPECT_FALSE(Kelo::xy_import_csv(info, u16((dir / "missing.csv").string()).GetString(), pairs));
  std::filesystem::remove_all(dir);
}

TEST(XYTable, ExportRoundTripInContentCodePage) {
  const auto dir = std::filesystem::temp_directory_path() / ("xy_export_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "table.csv";
  // Something to replace: if the export appended, this line would show up in the text compared
  // below.
  std::ofstream(path) << "old content\n";
  table_info info;
  info.x_texts = {"1.5", "2", "10"};
  info.y_texts = {"-3", "4,5", "7"};  // a separator inside a field gets quoted
  ASSERT_TRUE(Kelo::xy_export_csv(info, u16(path.string()).GetString()));
  std::stringstream written;
  // Reads the bytes back as they are, so the comparison covers the CRLF line ends and the quotes
  // around 4,5.
  written << std::ifstream(path).rdbuf();
  EXPECT_EQ(written.str(), "1.5,-3\r\n2,\"4,5\"\r\n10,7\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left

  // The quoted 4,5 is good text for the export but no number, so it becomes 45 before the file is
  // read back.
  info.y_texts = {"-3", "45", "7"};
  ASSERT_TRUE(Kelo::xy_export_csv(info, u16(path.string()).GetString()));
  table_info back;
  std::vector<P> pairs;
  ASSERT_TRUE(Kelo::xy_import_csv(back, u16(path.string()).GetString(), pairs));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].x, 1.5);
  EXPECT_EQ(pairs[1].y, 45);
  EXPECT_EQ(pairs[2].x, 10);

  // A folder that cannot be written: failure, the old file stays.
  EXPECT_FALSE(Kelo::xy_export_csv(info, u16((dir / "no" / "such.csv").string()).GetString()));
  std::filesystem::remove_all(dir);
}

// Repeats by hand what the dialog does after an edit of x: parse, look up the place, move the row.
// For 1 typed below 5 the place is after row -1, so the row goes to index 0; for 3 typed below 1
// and 5 it is after row 0, so it goes to index 1.
TEST(XYTable, RowsStayInXOrder) {
  table_info info;
  std::vector<Kelo::xy_row> rows;
  // Typing 5, 1, 3 into the empty last row each time.
  for (const char* typed : {"5", "1", "3"}) {
    rows.push_back({u16(typed), u16("0")});
    const int edited = static_cast<int>(rows.size()) - 1;
    double x = 0;
    ASSERT_TRUE(Kelo::xy_parse_x(info, rows[edited].x, x));
    const auto place = Kelo::xy_place_for(info, rows, edited, x);
    ASSERT_FALSE(place.duplicate);
    // Copied before the erase. The edited row is the last one, so erasing it does not shift the
    // index worked out for the others.
    const Kelo::xy_row moved = rows[edited];
    rows.erase(rows.begin() + edited);
    rows.insert(rows.begin() + (place.after + 1), moved);
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].x, u16("1"));
  EXPECT_EQ(rows[1].x, u16("3"));
  EXPECT_EQ(rows[2].x, u16("5"));
  // An edited row of -1 leaves no row out of the search, so the existing 3 counts as a duplicate.
  EXPECT_TRUE(Kelo::xy_place_for(info, rows, -1, 3).duplicate);
  EXPECT_FALSE(Kelo::xy_place_for(info, rows, 1, 3).duplicate);  // the row itself
  double v = 0;
  for (const char* bad : {"nan", "inf", "-inf", "x"}) EXPECT_FALSE(Kelo::xy_parse_x(info, u16(bad), v)) << bad;
  EXPECT_FALSE(Kelo::xy_parse_y(info, u16("nan"), v));

  // The arguments are the rows shown and the pairs required, and the empty last row is part of the
  // first. Five rows are four pairs, so three remain after a deletion; four rows would leave only
  // two. With one row there is just the empty one, which cannot go.
  EXPECT_TRUE(Kelo::xy_delete_allowed(5, 3));
  EXPECT_FALSE(Kelo::xy_delete_allowed(4, 3));
  EXPECT_FALSE(Kelo::xy_delete_allowed(1, 0));
}

TEST(XYTable, GraphPointsAndAxes) {
  // One row of each kind: padded with blanks, empty, half filled, complete, and not finite.
  const std::vector<Kelo::xy_row> rows{{u16(" 1 "), u16("10")}, {u16(""), u16("")}, {u16("2"), u16("")},
                                       {u16("3"), u16("30")}, {u16("nan"), u16("1")}};
  // The result names the cell that is empty, not the one that is filled. Blanks count as empty, so
  // a row of a blank and an empty text is not half filled.
  const auto half = Kelo::xy_half_filled_cell(rows);
  EXPECT_EQ(half.row, 2);
  EXPECT_EQ(half.column, 1);
  EXPECT_EQ(Kelo::xy_half_filled_cell({{u16(" "), u16("")}, {u16("1"), u16("2")}}).row, -1);
  EXPECT_EQ(Kelo::xy_half_filled_cell({{u16(""), u16("4")}}).column, 0);
  // Only the first and fourth rows become points, (1, 10) and (3, 30); the others are left out
  // without an error.
  const auto points = Kelo::xy_graph_points(rows, false);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 1);
  const auto flipped = Kelo::xy_graph_points(rows, true);
  EXPECT_EQ(flipped[1].x, 30);
  EXPECT_EQ(flipped[1].y, 3);

  // x from 0 to 3: margin 0.3 of the width, widened to 7, clamped at 0.
  const std::vector<P> line{{0, 1}, {1, 2}, {3, 4}};
  const auto x = Kelo::xy_x_range(line, false);
  Kelo::graph_range expect;
  // The expected range goes through normalize_scale as well, so what is tested is the span handed
  // to it and not its rounding.
  ASSERT_TRUE(Kelo::normalize_scale(expect, 0, 7.3, 7, false));
  EXPECT_EQ(x.min, expect.min);
  EXPECT_EQ(x.max, expect.max);
  const auto bars = Kelo::xy_x_range(line, true);
  EXPECT_GT(bars.max, 7);
  EXPECT_DOUBLE_EQ(Kelo::xy_bar_width(line, 2), 0.8);
  EXPECT_EQ(Kelo::xy_bar_width(line, 1), 0);

  // y runs from 1 to 4, so a tenth of the span, 0.3, is kept free on each side: 0.7 and 4.3.
  const auto y = Kelo::xy_y_range(line, nullptr);
  EXPECT_LE(y.min, 0.7);
  EXPECT_GE(y.max, 4.3);
  EXPECT_EQ(Kelo::xy_y_range({{0, 0.1}, {1, 4}}, nullptr).min, 0);  // the margin would cross zero
  EXPECT_EQ(Kelo::xy_y_range({{0, -4}, {1, -0.1}}, nullptr).max, 0);
  EXPECT_EQ(Kelo::xy_y_range({}, nullptr).max, 10);
  // A fixed range wins over the points: the minimum is -1 although the lowest y is 1.
  const Kelo::graph_range fixed{-1, 1, 0.5};
  EXPECT_EQ(Kelo::xy_y_range(line, &fixed).min, -1);
}

}  // namespace

}  // namespace xy_table_test
