// The matrix control's clipboard text (quoting, splitting, paste modes) and
// its undo records, without a window.
#include <gtest/gtest.h>

#include "kernel/foundation/intrusive_ptr.h"
#include "ui/controls/undo_manager.h"
#include "ui/property/matrix_ctrl.h"
#include "ui/property/matrix_undo.h"
#include "ui/property/tests/matrix_test_support.h"

namespace matrix_text_test {

using namespace Kelo;
using matrix_test::narrow;
using matrix_test::recording_matrix;

namespace {

using M = CKeloMatrixCtrl;

// All fields of a text with their separators, "field|sep" each.
std::vector<std::string> split(const char16_t* text) {
  std::vector<std::string> out;
  std::u16string field;
  const char16_t* p = text;
  // The cap of 100 fields ends the loop even if strdiv never reports the end of the text, so such
  // a fault shows up as a wrong list and not as a hang.
  for (int guard = 0; guard < 100; ++guard) {
    const char16_t* next = nullptr;
    // The return value is the character that ended the field: 9 for a TAB, 10 for a line feed, 0
    // at the end of the text. A CR LF pair counts as one separator and reports 10. The field is
    // overwritten on each call, so it has to be stored before the next one.
    const int sep = M::strdiv(p, field, &next);
    out.push_back(narrow(field) + "|" + std::to_string(sep));
    if (sep == 0) break;
    p = next;
  }
  return out;
}

TEST(MatrixText, FieldsAreQuotedAndSplit) {
  const struct {
    const char16_t* text;
    std::vector<std::string> fields;
  } cases[] = {
      {u"a\tb\r\nc", {"a|9", "b|10", "c|0"}},
      {u"\"a\"\"b\"\t\"\"", {"a\"b|9", "|0"}},                // doubled quote, empty quoted field
      {u"\"x\ty\r\nz\"\tw", {"x\ty\r\nz|9", "w|0"}},           // quoted TAB, CR and LF are kept
      {u"a\rb\tc\"d\"", {"ab|9", "c\"d\"|0"}},                 // unquoted: CR dropped, quotes kept
      {u"\"ab\"cd\te", {"abcd|9", "e|0"}},                     // text after the closing quote
      {u"\"open\tnever\nclosed", {"open\tnever\nclosed|0"}},  // an odd quote runs on
      {u"", {"|0"}},
      {u"\r", {"|0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text), c.fields) << narrow(c.text);

  // Both outputs start with stale values, so the null call passes only if strdiv resets them
  // itself.
  std::u16string field = u"left over";
  const char16_t* next = u"x";
  EXPECT_EQ(M::strdiv(nullptr, field, &next), 0);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(field, u"");

  std::u16string quoted;
  M::strdq_surround(u"say \"hi\"", quoted);
  EXPECT_EQ(quoted, u"\"say \"\"hi\"\"\"");
  M::strdq_surround(u"", quoted);
  EXPECT_EQ(quoted, u"\"\"");
}

TEST(MatrixText, RowAndColumnCounts) {
  const struct {
    const char16_t* text;
    // Both numbers are the highest zero-based index, not a count: "a" gives 0, 0. A line break at
    // the very end opens no further row, so "a\r\nb\r\n" gives 1, while "\n\n\n" gives 2 for its
    // three empty rows. The widest row decides the columns.
    int rows, cols;
  } cases[] = {{u"a", 0, 0},       {u"a\tb\tc", 0, 2},       {u"a\r\nb\r\n", 1, 0},
               {u"a\tb\r\nc\t\td", 1, 2}, {u"\"x\ny\"\tz\n", 0, 1}, {u"\n\n\n", 2, 0}};
  for (const auto& c : cases) {
    int r = -1, k = -1;
    M::str_to_rowcol(c.text, r, k);
    EXPECT_EQ(r, c.rows) << narrow(c.text);
    EXPECT_EQ(k, c.cols) << narrow(c.text);
  }
  int r = -1, k = -1;
  M::str_to_rowcol(nullptr, r, k);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(k, 0);
}

TEST(MatrixText, CopyTextAndPasteRoundTrip) {
  M m;
  m.set_rowcol_max(3, 2);
  m.set_text(1, 1, u"a");
  m.set_text(2, 1, u"b\"c");
  m.set_text(2, 2, u"d");
  m.set_text(3, 1, u"keep");
  std::u16string text;
  m.get_range_text(1, 1, 2, 2, text);
  // Each existing cell is quoted, even an empty one, and each row ends in CR LF, the last one
  // included.
  EXPECT_EQ(text, u"\"a\"\t\"\"\r\n\"b\"\"c\"\t\"d\"\r\n");
  m.get_range_text(1, 2, 1, 3, text);  // a position without a cell adds nothing
  EXPECT_EQ(text, u"\"\"\t\r\n");

  M other;
  other.set_rowcol_max(3, 2);
  // The pasted block is two by two. Its empty quoted field must clear this cell, while row 3 lies
  // below the block and has to survive.
  other.set_text(1, 2, u"gone");
  other.set_text(3, 1, u"row 3");
  other.set_readonly(1, 1, true);  // paste writes it all the same
  ASSERT_TRUE(other.paste_text(u"\"a\"\t\"\"\r\n\"b\"\"c\"\t\"d\"\r\n"));
  for (auto [r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}})
    EXPECT_EQ(narrow(other.get_text(r, c)), narrow(m.get_text(r, c))) << r << "," << c;
  EXPECT_EQ(narrow(other.get_text(3, 1)), "row 3");
  EXPECT_EQ(narrow(other.get_text(3, 2)), "");
  EXPECT_TRUE(other.redraw_on());
}

TEST(MatrixText, PasteModes) {
  M m;
  m.set_rowcol_max(4, 4);
  // Row 0 holds the headers. The resizing paste below brings one row of three fields, sets the
  // size to 1 by 3 and leaves no trace of this text.
  m.set_text(0, 1, u"header");
  m.set_paste_mode(M::paste_resize);
  ASSERT_TRUE(m.paste_text(u"x\ty\tz"));
  EXPECT_EQ(m.get_row_max(), 1);
  EXPECT_EQ(m.get_col_max(), 3);
  EXPECT_EQ(narrow(m.get_text(0, 1)), "");
  EXPECT_EQ(narrow(m.get_text(1, 3)), "z");

  // Only the row count follows the text in this mode: three lines give 3 rows, and the 5 columns
  // stay although each line has a single field.
  m.set_rowcol_max(2, 5);
  m.set_paste_mode(M::paste_resize_rows);
  ASSERT_TRUE(m.paste_text(u"1\n2\n3\n"));
  EXPECT_EQ(m.get_row_max(), 3);
  EXPECT_EQ(m.get_col_max(), 5);
  EXPECT_EQ(narrow(m.get_text(3, 1)), "3");

  m.set_paste_mode(M::paste_resize_cols);
  ASSERT_TRUE(m.paste_text(u"a\tb"));
  EXPECT_EQ(m.get_row_max(), 3);
  EXPECT_EQ(m.get_col_max(), 2);

  // An unknown mode makes the paste fail, yet drawing must be on again afterwards, so the failing
  // path has to restore it too.
  m.set_paste_mode(static_cast<M::paste_mode>(7));
  EXPECT_FALSE(m.paste_text(u"q"));
  EXPECT_TRUE(m.redraw_on());
  EXPECT_FALSE(m.paste_text(u""));
}

TEST(MatrixText, PasteAtTheCornerWritesHeaders) {
  M m;
  m.set_rowcol_max(2, 2);
  // Fields are laid out from the current cell, so position 0, 0 puts the first line into the
  // header row and the first field of later lines into the header column. The fourth field falls
  // on column 3, past the maximum of 2, and the paste still succeeds.
  m.set_pos(0, 0);
  ASSERT_TRUE(m.paste_text(u"corner\tA\tB\tbeyond\r\nrow1\tv\r\n"));
  EXPECT_EQ(narrow(m.get_text(0, 0)), "corner");
  EXPECT_EQ(narrow(m.get_text(0, 1)), "A");
  EXPECT_EQ(narrow(m.get_text(0, 2)), "B");
  EXPECT_EQ(narrow(m.get_text(1, 0)), "row1");
  EXPECT_EQ(narrow(m.get_text(1, 1)), "v");
}

TEST(MatrixText, BadClipboardTextsPasteByTheRules) {
  M m;
  m.set_rowcol_max(3, 3);
  m.set_pos(1, 1);
  ASSERT_TRUE(m.paste_text(u"\"unbalanced\tstill\nthe same field"));
  EXPECT_EQ(narrow(m.get_text(1, 1)), "unbalanced\tstill\nthe same field");
  ASSERT_TRUE(m.paste_text(u"lone\rCR\tx"));
  EXPECT_EQ(narrow(m.get_text(1, 1)), "loneCR");
  // The explicit length of 7 keeps the characters after the NUL in the string; without it the
  // constructor would stop there and the case would test nothing.
  const std::u16string with_nul(u"a\tb\0c\td", 7);
  ASSERT_TRUE(m.paste_text(with_nul.c_str()));  // the text ends at the NUL
  EXPECT_EQ(narrow(m.get_text(1, 2)), "b");
  EXPECT_EQ(narrow(m.get_text(1, 3)), "");
  std::u16string wide;
  // 5000 fields, each followed by a TAB, leave one more empty field at the end, hence 5001 columns
  // below.
  for (int i = 0; i < 5000; ++i) wide += u"w\t";
  m.set_paste_mode(M::paste_resize);
  ASSERT_TRUE(m.paste_text(wide.c_str()));
  EXPECT_EQ(m.get_col_max(), 5001);
}

TEST(MatrixUndo, CellRecordsReplayThroughASession) {
  recording_matrix m;
  m.set_rowcol_max(3, 3);
  m.set_text(2, 2, u"old");
  CKeloUndoManager manager;
  CKeloUndoSession session;
  session.add(new CKeloMatrixCellUndoInfoImpl(m, 2, 2, true));  // holds "old"
  m.set_text(2, 2, u"new");
  // The record was made before the text changed, so it carries the old value. Undoing it must also
  // produce the opposite record with "new", which the redo below replays.
  manager.commit(session, false);
  m.calls.clear();

  manager.undo(true);
  EXPECT_EQ(narrow(m.get_text(2, 2)), "old");
  int r = 0, c = 0;
  m.get_pos(r, c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(m.calls.back(), "after_undo 2,2");
  ASSERT_TRUE(manager.can_redo());
  manager.redo(manager.is_modified());
  EXPECT_EQ(narrow(m.get_text(2, 2)), "new");

  // A record of a cell that no longer exists changes nothing and calls no hook.
  m.set_rowcol_max(1, 1);
  m.calls.clear();
  CKeloUndoSession inverse;
  intrusive_ptr<CKeloUndoInfoBaseImpl> gone(new CKeloMatrixCellUndoInfoImpl(m, 2, 2, u"x", true));
  (*gone)(inverse);
  EXPECT_TRUE(m.calls.empty());
  // Replaying adds one record to the inverse session even though the cell is gone.
  EXPECT_EQ(inverse.size(), 1u);
}

TEST(MatrixUndo, PositionRecordsRestoreTheCurrentCell) {
  recording_matrix m;
  m.set_rowcol_max(3, 3);
  // The position is replayed directly on a session, without a manager, which shows both effects at
  // once: the current cell moves, and one record for the way back is added.
  CKeloUndoSession session, inverse;
  intrusive_ptr<CKeloUndoInfoBaseImpl> at(new CKeloMatrixPositionUndoInfoImpl(m, 3, 2));
  (*at)(inverse);
  int r = 0, c = 0;
  m.get_pos(r, c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(inverse.size(), 1u);
}

}  // namespace

}  // namespace matrix_text_test
