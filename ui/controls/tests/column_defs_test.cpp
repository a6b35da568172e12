// Column definitions: widths filling the client, the definition's fields,
// stretching, and definitions found in the XML dialog resources (inserted
// into the matrix's column model).
#include "ui/controls/column_defs.h"

#include <gtest/gtest.h>

#include "ui/controls/tests/resource_fixture.h"
#include "ui/property/matrix_ctrl.h"

namespace column_defs_test {

using namespace Kelo;

namespace {

// Checks how a definition text such as "Name,100*,left;Value,80,right" becomes column widths,
// titles and alignments. BuildColumnRecords does the parsing and the sharing out of width, and the
// helpers here reduce its records to plain widths for the table of cases. FindColumnDefinition
// fetches such a text from the dialog resources by dialog and control id, and InitMatrixColumns
// applies it to a matrix. The matrix needs its column count and client extent set first, because
// the widths are worked out from them.
std::vector<int> widths(const std::vector<ColumnRecord>& r) {
  std::vector<int> w;
  for (const auto& c : r) w.push_back(c.width);
  return w;
}

std::vector<int> build(int width, int count, int min, const char16_t* def) {
  // A null def must arrive as a null pointer, meaning no definition at all, which is not the same
  // as an empty one. The string still needs a valid value, as it cannot be built from null.
  const std::u16string text = def ? def : u"";
  return widths(BuildColumnRecords(width, count, min, def ? &text : nullptr));
}

}  // namespace

TEST(ColumnDefinitions, WidthsAndStretching) {
  struct row {
    int width, count, min;
    const char16_t* def;
    std::vector<int> expected;
  } rows[] = {
      {301, 3, 0, nullptr, {100, 100, 101}},
      {300, 2, 0, u"A,50*;B,50", {250, 50}},
      {300, 2, 20, u"A,*;B,*", {150, 150}},
      {57, 3, 0, u"A,10*;B,20*;C,20", {13, 24, 20}},  // surplus 7: 3 then 4
      {300, 2, 0, u"A,10;B,20;C,30;D,40", {10, 20}},
      {300, 3, 0, u"A,abc,Right", {100, 100, 100}},
      {90, 3, 40, nullptr, {40, 40, 40}},  // raised to the minimum; nothing shrinks
      {300, 2, 0, u"A,500;B,500*", {500, 500}},
      {-5, 2, 0, nullptr, {0, 0}},
  };
  // Without a definition the width is split evenly and the last column takes the remainder: 301
  // gives 100, 100, 101. Surplus goes to the starred columns, so "A,50*;B,50" in 300 gives 50 +
  // 200 and 50. Without a star the surplus stays unused, definitions beyond the count are dropped,
  // and a width that is no number keeps the even share.
  for (const row& r : rows)
    EXPECT_EQ(build(r.width, r.count, r.min, r.def), r.expected) << (r.def ? "def" : "none") << " " << r.width;
}

TEST(ColumnDefinitions, TitlesAndAlignment) {
  const std::u16string def = u"  Name , 120* , LEFT ;Value,80,right; Mid,,Center;Odd,1,sideways";
  const auto r = BuildColumnRecords(400, 5, 0, &def);
  // The even share is 400 / 5 = 80, which Mid and the undefined fifth column keep. The widths 120
  // + 80 + 80 + 1 + 80 make 361, so the starred column takes the surplus of 39 and ends at 159.
  EXPECT_EQ(r[0], (ColumnRecord{u"Name", 400 - 80 - 80 - 1 - 80, 0, true}));
  EXPECT_EQ(r[1].title, u"Value");
  EXPECT_EQ(r[1].alignment, 1);
  EXPECT_EQ(r[2].alignment, 2);
  EXPECT_EQ(r[2].width, 80);  // empty width keeps the computed one
  // An unknown alignment word falls back to 0, the value for left.
  EXPECT_EQ(r[3].alignment, 0);
  EXPECT_EQ(r[4].title, u"");
}

TEST(ColumnDefinitions, FromTheResourceTexts) {
  kv_test::resource_texts res(
      "<resources><dialogs>"
      "<defaults><control id='list' columns='Default,*'/></defaults>"
      "<dialog id='sample'><control id='list' columns=' Name,100*,left;Value,80,right '/>"
      "<control id='nameEdit' columns=''/></dialog>"
      "</dialogs></resources>");
  ASSERT_TRUE(res.loaded);
  std::u16string def;
  ASSERT_TRUE(FindColumnDefinition(*res.mgr, 100, 1002, def));
  // Blanks around the whole attribute are trimmed, while the text between them is passed on
  // unparsed.
  EXPECT_EQ(def, u"Name,100*,left;Value,80,right");
  // An empty attribute is a definition; the defaults are not consulted.
  ASSERT_TRUE(FindColumnDefinition(*res.mgr, 100, 1001, def));
  EXPECT_EQ(def, u"");
  // Another dialog finds the defaults' element; an unnamed control nothing.
  ASSERT_TRUE(FindColumnDefinition(*res.mgr, 101, 1002, def));
  EXPECT_EQ(def, u"Default,*");
  EXPECT_FALSE(FindColumnDefinition(*res.mgr, 100, 4242, def));

  CKeloMatrixCtrl matrix;
  matrix.set_rowcol_max(1, 2);
  matrix.set_client_extent(317, 100);
  ASSERT_TRUE(FindColumnDefinition(*res.mgr, 100, 1002, def));
  // The last two arguments are the title row and the first column, so Name goes to column 1 and
  // the row header column 0 is left alone. Name starts at 100 and takes the 120 that Value leaves
  // over, which gives 220.
  ASSERT_TRUE(InitMatrixColumns(matrix, def.c_str(), 2, true, 0, 1));
  EXPECT_EQ(std::u16string(matrix.get_text(0, 1)), u"Name");
  EXPECT_EQ(matrix.get_width(1), 300 - 80);  // 317 less the scroll bar's 17
  EXPECT_EQ(matrix.get_text_align(0, 2), CKeloMatrixCtrl::align_right);
  // The cells keep their own alignment.
  EXPECT_EQ(matrix.get_text_align(1, 2), CKeloMatrixCtrl::align_left);
}

TEST(ColumnDefinitions, MatrixRowHeaderAndBounds) {
  CKeloMatrixCtrl matrix;
  matrix.set_rowcol_max(1, 1);
  matrix.set_client_extent(100, 100);
  // Starting at column 0 puts the first definition on the row header. The matrix ends at column 1,
  // so the third definition has no column to go to, and the call succeeds all the same.
  ASSERT_TRUE(InitMatrixColumns(matrix, u"Row,30;Col,,center;Extra,5", 3, false, 0, 0));
  EXPECT_EQ(std::u16string(matrix.get_text(0, 0)), u"Row");
  EXPECT_EQ(matrix.get_width(0), 30);
  EXPECT_EQ(matrix.get_text_align(0, 1), CKeloMatrixCtrl::align_center);
  EXPECT_FALSE(matrix.set_width(2, 10));
  EXPECT_FALSE(matrix.set_width(-1, 10));
  EXPECT_FALSE(matrix.set_text_align(1, 2, CKeloMatrixCtrl::align_left, false));
  // A column count of zero and a negative first column are refused.
  EXPECT_FALSE(InitMatrixColumns(matrix, u"x", 0, false, 0, 0));
  EXPECT_FALSE(InitMatrixColumns(matrix, u"x", 1, false, 0, -1));
}

}  // namespace column_defs_test
