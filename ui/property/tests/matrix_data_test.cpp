// The matrix control's data without a window: labels, index conventions,
// attributes, colours, alignment, rows, fonts, layout and hit-testing.
#include <gtest/gtest.h>

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "ui/property/matrix_ctrl.h"
#include "ui/property/tests/matrix_test_support.h"

namespace matrix_data_test {

using namespace Kelo;
using namespace kwin;
using matrix_test::narrow;
using matrix_test::recording_matrix;

namespace {

using M = CKeloMatrixCtrl;

// Row 0 holds the column labels and column 0 the row labels. A label's last letter is (col - 1) %
// 26 and its first is (col - 1) / 26, both counted from A = 0, with a zero first letter dropped.
// Column 27 is therefore "BA", not "AA", and column 100 gives 99 = 3 * 26 + 21, "DV".
TEST(MatrixData, NewControlIsLabelled100By100) {
  M m;
  EXPECT_EQ(m.get_row_max(), 100);
  EXPECT_EQ(m.get_col_max(), 100);
  const struct {
    int col;
    const char* label;
  } cols[] = {{1, "A"}, {26, "Z"}, {27, "BA"}, {52, "BZ"}, {53, "CA"}, {78, "CZ"}, {79, "DA"}, {100, "DV"}};
  for (const auto& c : cols) EXPECT_EQ(narrow(m.get_text(0, c.col)), c.label) << c.col;
  EXPECT_EQ(narrow(m.get_text(1, 0)), "1");
  EXPECT_EQ(narrow(m.get_text(100, 0)), "100");
  EXPECT_EQ(m.get_width(3), 50);
  EXPECT_EQ(m.get_height(3), 18);
  EXPECT_EQ(m.get_width(0), 50);
  EXPECT_EQ(m.get_height(0), 16);

  m.set_text(5, 5, u"x");
  m.set_width(2, 80);
  // Resizing starts afresh: labels, texts and widths set before are dropped and the current cell
  // returns to 1,1. The new headers stay empty, unlike the ones of a new control. An empty cell
  // reads as "", an index outside the matrix as null.
  ASSERT_TRUE(m.set_rowcol_max(3, 4));
  EXPECT_EQ(narrow(m.get_text(0, 1)), "");
  EXPECT_EQ(narrow(m.get_text(1, 0)), "");
  EXPECT_EQ(m.get_width(2), 50);
  EXPECT_EQ(m.get_text(5, 5), nullptr);
  int r = 0, c = 0;
  m.get_pos(r, c);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(c, 1);
}

// Indices are 1-based for cells; a zero row or column addresses a header and 0,0 the corner. The
// writes cover both sides of each limit, and a refused write answers false.
TEST(MatrixData, IndexConventionsAndNeutralValues) {
  M m;
  m.set_rowcol_max(2, 3);
  const struct {
    int row, col;
    const char16_t* text;
    bool ok;
  } writes[] = {{0, 0, u"corner", true}, {2, 0, u"row2", true}, {0, 3, u"col3", true}, {2, 3, u"cell", true},
                {3, 0, u"x", false},     {0, 4, u"x", false},  {-1, 1, u"x", false}, {1, -1, u"x", false},
                {3, 3, u"x", false}};
  for (const auto& w : writes) EXPECT_EQ(m.set_text(w.row, w.col, w.text), w.ok) << w.row << "," << w.col;
  EXPECT_EQ(narrow(m.get_text(0, 0)), "corner");
  EXPECT_EQ(narrow(m.get_text(2, 0)), "row2");
  EXPECT_EQ(narrow(m.get_text(0, 3)), "col3");
  EXPECT_EQ(narrow(m.get_text(2, 3)), "cell");
  for (auto [r, c] : {std::pair{3, 0}, {0, 4}, {3, 1}, {1, 4}, {-1, 0}})
    EXPECT_EQ(m.get_text(r, c), nullptr) << r << "," << c;

  // Getters outside the matrix answer a default instead of failing. Sizes there are 0, so the
  // columns and rows past the end take up no room.
  EXPECT_EQ(m.get_cell_type(9, 9), M::cell_text);
  EXPECT_EQ(m.get_text_align(9, 9), M::align_left);
  EXPECT_FALSE(m.get_readonly(9, 9));
  EXPECT_FALSE(m.get_editable(9, 9));
  EXPECT_EQ(m.get_width(4), 0);
  EXPECT_EQ(m.get_height(3), 0);
  EXPECT_EQ(m.get_back_color(9, 9), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(m.get_text_color(0, 1), GetSysColor(COLOR_WINDOWTEXT));
  // Read-only state belongs to cells, so the header at 0,1 refuses it; row 3 is past the last row
  // here.
  EXPECT_FALSE(m.set_readonly(0, 1, true));
  EXPECT_FALSE(m.set_limit(3, 1, 5));

  // A bool is stored as the text "true" and read back by an exact comparison, so "True" with a
  // capital counts as false.
  EXPECT_TRUE(m.set_value(1, 1, true));
  EXPECT_EQ(narrow(m.get_text(1, 1)), "true");
  EXPECT_TRUE(m.get_value_bool(1, 1));
  m.set_text(1, 1, u"True");
  EXPECT_FALSE(m.get_value_bool(1, 1));
  EXPECT_FALSE(m.set_value(0, 1, true));
}

// In the colour setters a zero row means the whole column and a zero column the whole row. Cell
// 3,2 lies in both coloured ranges and ends up blue.
TEST(MatrixData, ColoursByCellRowAndColumn) {
  M m;
  m.set_rowcol_max(3, 3);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
  EXPECT_TRUE(m.set_back_color(0, 2, red));   // column 2
  EXPECT_TRUE(m.set_back_color(3, 0, blue));  // row 3 (over column 2's red)
  EXPECT_TRUE(m.set_text_color(1, 1, green));
  // The corner takes no colour, and 4,1 and 0,4 are just past the 3 x 3 limits.
  EXPECT_FALSE(m.set_back_color(0, 0, red));
  EXPECT_FALSE(m.set_text_color(4, 1, red));
  EXPECT_FALSE(m.set_back_color(0, 4, red));
  const struct {
    int row, col;
    COLORREF back;
  } expect[] = {{1, 2, red}, {2, 2, red}, {3, 2, blue}, {3, 1, blue}, {1, 1, GetSysColor(COLOR_WINDOW)}};
  for (const auto& e : expect) EXPECT_EQ(m.get_back_color(e.row, e.col), e.back) << e.row << "," << e.col;
  EXPECT_EQ(m.get_text_color(1, 1), green);
}

// With integer division the focused colour of 200,100,0 comes out as 177,152,127. For red, 200 / 2
// = 100, then (100 + 255) / 2 = 177. Without the focus the cell's own back colour is used
// unchanged.
TEST(MatrixData, CurrentCellColourBlendsWithTheFocusColour) {
  M m;
  m.set_rowcol_max(2, 2);
  m.set_back_color(1, 1, RGB(200, 100, 0));
  EXPECT_EQ(m.current_cell_color(false), RGB(200, 100, 0));
  // Before any paint the focus colour is black: ((c + 0) / 2 + 255) / 2.
  EXPECT_EQ(m.current_cell_color(true), RGB((100 + 255) / 2, (50 + 255) / 2, 255 / 2));
  // Position 0,0 means that no cell is current, so the plain window colour is answered.
  m.set_pos(0, 0);
  EXPECT_EQ(m.current_cell_color(false), GetSysColor(COLOR_WINDOW));
}

// The last argument of set_text_align matters for headers: true leaves the cells' alignments
// alone, false turns them into followers of that header. get_text_align answers the stored value,
// which may be a follow marker, while resolved_align looks up the header behind it.
TEST(MatrixData, AlignmentFollowsHeadersUnlessCellsAreKept) {
  M m;
  m.set_rowcol_max(2, 2);
  m.set_text_align(1, 2, M::align_center, false);
  ASSERT_TRUE(m.set_text_align(0, 2, M::align_right, true));  // keep the cells' own
  EXPECT_EQ(m.resolved_align(1, 2), M::align_center);
  EXPECT_EQ(m.resolved_align(2, 2), M::align_left);
  EXPECT_EQ(m.get_text_align(0, 2), M::align_right);

  ASSERT_TRUE(m.set_text_align(0, 2, M::align_right, false));
  EXPECT_EQ(m.get_text_align(1, 2), M::align_follow_col);
  EXPECT_EQ(m.resolved_align(1, 2), M::align_right);
  EXPECT_EQ(m.resolved_align(2, 2), M::align_right);
  m.set_text_align(2, 2, M::align_left, false);  // a cell's own again
  EXPECT_EQ(m.resolved_align(2, 2), M::align_left);

  // Setting a row header makes that row's cells follow the row, even cell 1,2, which followed its
  // column until now.
  ASSERT_TRUE(m.set_text_align(1, 0, M::align_center, false));
  EXPECT_EQ(m.resolved_align(1, 1), M::align_center);
  EXPECT_EQ(m.resolved_align(1, 2), M::align_center);
  // The corner accepts an alignment of its own, though it refuses a colour or a cell type.
  EXPECT_TRUE(m.set_text_align(0, 0, M::align_right, false));
  EXPECT_EQ(m.get_text_align(0, 0), M::align_right);
  EXPECT_FALSE(m.set_text_align(0, 3, M::align_right, false));
}

// Setting a header's type makes its cells follow it. The header set last decides: 2,2 followed
// column 2's check type until row 2 was set to text.
TEST(MatrixData, CellTypesFollowHeaders) {
  M m;
  m.set_rowcol_max(2, 2);
  EXPECT_FALSE(m.set_cell_type(0, 0, M::cell_check));
  ASSERT_TRUE(m.set_cell_type(0, 2, M::cell_check));
  EXPECT_EQ(m.get_cell_type(1, 2), M::cell_follow_col);
  EXPECT_EQ(m.resolved_cell_type(1, 2), M::cell_check);
  ASSERT_TRUE(m.set_cell_type(2, 0, M::cell_text));
  EXPECT_EQ(m.resolved_cell_type(2, 2), M::cell_text);
  EXPECT_EQ(m.resolved_cell_type(1, 1), M::cell_text);

  // A new row copies the type and alignment of the cell above.
  m.set_cell_type(2, 1, M::cell_check);
  // Both values are set on the last row because append_row takes it as the model for the new one.
  m.set_text_align(2, 1, M::align_center, false);
  m.append_row();
  EXPECT_EQ(m.get_row_max(), 3);
  EXPECT_EQ(m.resolved_cell_type(3, 1), M::cell_check);
  EXPECT_EQ(m.resolved_align(3, 1), M::align_center);
  // What is copied is the follow marker itself, not the type it stood for in row 2. Height and
  // label are not taken from the row above in the same way: the new label is empty.
  EXPECT_EQ(m.get_cell_type(3, 2), M::cell_follow_row);
  EXPECT_EQ(m.get_height(3), 18);
  EXPECT_EQ(narrow(m.get_text(3, 0)), "");
}

// Deleting the current last row moves the current cell to the new last row and reports the change
// through on_selchanged. The row headers and heights move up together with their rows.
TEST(MatrixData, DeleteRowMovesHeadersAndKeepsACurrentRow) {
  recording_matrix m;
  m.set_rowcol_max(3, 1);
  for (int r = 1; r <= 3; ++r) m.set_text(r, 0, std::u16string(1, char16_t(u'a' + r - 1)));
  m.set_height(2, 30);
  m.set_pos(3, 1);
  // Drops what set_pos and the setup reported. The later check that calls is not empty must come
  // before back(), which is undefined on an empty vector.
  m.calls.clear();
  m.delete_row(3);
  EXPECT_EQ(m.get_row_max(), 2);
  int r = 0, c = 0;
  m.get_pos(r, c);
  EXPECT_EQ(r, 2);
  ASSERT_FALSE(m.calls.empty());
  EXPECT_EQ(m.calls.back(), "selchanged 2,1 from 3,1");

  m.delete_row(1);
  EXPECT_EQ(narrow(m.get_text(1, 0)), "b");
  EXPECT_EQ(m.get_height(1), 30);
  m.delete_row(5);  // out of range: nothing
  EXPECT_EQ(m.get_row_max(), 1);
  // Removing the only row leaves row 0, no current row, while the column stays 1.
  m.delete_row(1);
  m.get_pos(r, c);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(m.calls.back(), "selchanged 0,1 from 1,1");
}

// ensure_font answers true only when it had to make a font. Face names are compared without regard
// to case, so the lower-case name keeps the existing one.
TEST(MatrixData, FontsAreMadeOnlyWhenTheirDescriptionChanges) {
  matrix_font f;
  f.face = u"MS UI Gothic";
  EXPECT_TRUE(f.ensure_font());
  EXPECT_EQ(f.font.LogFont().lfHeight, -12);  // 9 points at 96 dpi
  EXPECT_FALSE(f.ensure_font());
  f.face = u"ms ui gothic";
  EXPECT_FALSE(f.ensure_font());
  // Size counts tenths of a point: 100 is 10 points, and 10 * 96 / 72 = 13.3 gives a height of 13,
  // negative as it is a character height.
  f.size = 100;
  EXPECT_TRUE(f.ensure_font());
  EXPECT_EQ(f.font.LogFont().lfHeight, -13);
  // LOGFONT's face name has room for 32 units including the terminator, so a longer name is cut to
  // 31.
  f.face = std::u16string(40, u'x');
  EXPECT_TRUE(f.ensure_font());
  EXPECT_EQ(std::u16string(f.font.LogFont().lfFaceName).size(), 31u);
}

TEST(MatrixData, WidthOperations) {
  M m;
  m.set_rowcol_max(3, 2);
  m.set_client_extent(300, 200);
  m.set_text(0, 1, u"A rather long header text");
  m.set_text(1, 2, u"a much longer cell text than its header");
  m.set_text(0, 2, u"B");
  CDC dc;
  // Measured once and reused below, as the pixel width depends on the font that is installed.
  const int h1 = m.get_header_text_width(dc, 1);
  EXPECT_GT(h1, 40);
  EXPECT_EQ(m.get_header_text_width(dc, 3), -1);
  EXPECT_EQ(m.get_header_text_width(dc, -1), -1);
  // The maximum covers the cells only: column 1 has a long header but empty cells, hence 0.
  EXPECT_EQ(m.get_max_width(dc, 1), 0);
  EXPECT_GT(m.get_max_width(dc, 2), 100);

  // The second argument is a minimum width. Column 1's text plus 8 exceeds 10 and wins, while the
  // short "B" plus 8 stays below 60, so column 2 gets 60.
  ASSERT_TRUE(m.adjust_header_width(1, 10));
  EXPECT_EQ(m.get_width(1), h1 + 8);
  ASSERT_TRUE(m.adjust_header_width(2, 60));
  EXPECT_EQ(m.get_width(2), 60);
  EXPECT_FALSE(m.adjust_header_width(3, 0));

  // Column width: the widest text + 8, but at most what the client offers.
  EXPECT_EQ(m.get_max_column_width(2), 300 - 2 - 50);
  ASSERT_TRUE(m.adjust_column_width(2, 0, 0));
  EXPECT_EQ(m.get_width(2), std::min(m.get_max_width(dc, 2) + 8, 248));
  // A ratio caps the cells' width at that many header widths.
  const int hb = m.get_header_text_width(dc, 2);
  // The long cell text would need over 100 pixels, but twice the width of "B" is less, so the cap
  // decides. The 8 pixels of padding are added after it.
  ASSERT_TRUE(m.adjust_column_width(2, 0, 2.0));
  EXPECT_EQ(m.get_width(2), std::max(static_cast<int>(hb * 2.0), hb) + 8);

  // Both operations on all columns end with redraw switched on, even when the caller had switched
  // it off. A caller batching more changes has to switch it off again.
  m.SetRedraw(false);
  EXPECT_TRUE(m.adjust_all_column_widths(20, 0));
  EXPECT_TRUE(m.redraw_on());
  m.SetRedraw(false);
  m.adjust_all_header_widths(20);
  EXPECT_TRUE(m.redraw_on());
}

// A 5 x 4 matrix in a 200 x 100 client area: rows of 18 below a header of
// 16 (four rows fully visible), columns of 50 right of a 50 wide header.
struct laid_out : recording_matrix {
  // Clearing calls last keeps the hooks fired by the setup out of the tests. Four rows end at 16 +
  // 4 * 18 = 88 and a fifth would reach 106, past the 100 pixel height.
  laid_out() {
    set_client_extent(200, 100);
    set_rowcol_max(10, 6);
    calls.clear();
  }
};

TEST(MatrixLayout, CellRectanglesAndHitTesting) {
  laid_out m;
  RECT r;
  ASSERT_TRUE(m.get_cell_rect(2, 3, r));
  // Left is 50 + 2 * 50 = 150 and top is 16 + 18 = 34; right and bottom are the next cell's start.
  EXPECT_EQ(r, (RECT{150, 34, 200, 52}));
  ASSERT_TRUE(m.get_cell_rect(0, 2, r));
  EXPECT_EQ(r, (RECT{100, 0, 150, 16}));
  EXPECT_FALSE(m.get_cell_rect(0, 0, r));
  EXPECT_FALSE(m.get_cell_rect(11, 1, r));

  m.set_readonly(2, 2, true);
  m.set_cell_type(0, 3, M::cell_check);
  // Points near an edge tell the narrow zones from the wide ones: x = 47 and x = 98 lie just
  // before the borders at 50 and 100. Cell 1,1 ends at 100,34, so 98,32 hits its handle, and
  // 195,20 is in a check cell but beside its box.
  const struct {
    POINT p;
    int kind, row, col;
  } hits[] = {
      {{10, 5}, hit_corner, 0, 0},         {{47, 5}, hit_row_header_border, 0, 0},
      {{10, 40}, hit_row_header, 2, 0},    {{75, 5}, hit_col_header, 0, 1},
      {{98, 5}, hit_col_border, 0, 1},     {{60, 20}, hit_cell, 1, 1},
      {{98, 32}, hit_fill_handle, 1, 1},   {{148, 50}, hit_cell, 2, 2},  // read-only: no handle
      {{156, 22}, hit_check, 1, 3},        {{195, 20}, hit_cell, 1, 3},
  };
  for (const auto& h : hits) {
    const matrix_hittest_info got = m.hittest(h.p);
    EXPECT_EQ(got.kind, h.kind) << h.p.x << "," << h.p.y;
    EXPECT_EQ(got.row, h.row) << h.p.x << "," << h.p.y;
    EXPECT_EQ(got.col, h.col) << h.p.x << "," << h.p.y;
  }
}

TEST(MatrixLayout, MovingAndScrolling) {
  laid_out m;
  const matrix_scroll_info& v = m.scroll_info(true);
  // The page counts fully visible rows only, so the partly shown fifth row is left out.
  EXPECT_EQ(v.page, 4);
  EXPECT_EQ(v.max, 10);
  m.move_current(1, 0);
  EXPECT_EQ(m.calls.back(), "selchanged 2,1 from 1,1");
  m.move_current(1, 0, true);  // Ctrl+Down: the last row
  int r = 0, c = 0;
  m.get_pos(r, c);
  EXPECT_EQ(r, 10);
  // With a page of 4 the top row is 10 - 4 + 1 = 7.
  EXPECT_EQ(m.get_top_row(), 7);  // the bar keeps a full page
  m.calls.clear();
  m.move_current(1, 0);  // stays on the last row, no change reported
  m.get_pos(r, c);
  EXPECT_EQ(r, 10);
  EXPECT_TRUE(m.calls.empty());
  m.move_current(0, -1, true);
  m.get_pos(r, c);
  EXPECT_EQ(c, 1);

  // The last fully visible row scrolls one row further.
  m.set_top_row(1);
  // The result tells whether the view had to scroll. From top row 1, row 3 needs nothing, but row
  // 4 is the last full one and moves the top to 2.
  EXPECT_FALSE(m.ensurevisible(3, 1));
  EXPECT_TRUE(m.ensurevisible(4, 1));
  EXPECT_EQ(m.get_top_row(), 2);
  EXPECT_TRUE(m.ensurevisible(1, 1));
  EXPECT_EQ(m.get_top_row(), 1);
  EXPECT_FALSE(m.ensurevisible(0, 1));

  // Columns: the first left column that shows column 6 whole.
  EXPECT_TRUE(m.ensurevisible(1, 6));
  // Beside the 50 wide row header 150 pixels remain, three columns of 50, so columns 4 to 6 fit.
  EXPECT_EQ(m.get_left_col(), 4);
  EXPECT_TRUE(m.set_left_col(99));
  // Positions out of range are clamped. The left column may go up to the last column itself,
  // without keeping a full page in view.
  EXPECT_EQ(m.get_left_col(), 6);
  EXPECT_TRUE(m.set_top_row(-3));
  EXPECT_EQ(m.get_top_row(), 1);
}

// A drag changes the width by the distance from the point where it started. Column 2 ends at 150,
// so moving to 170 gives 50 + 20 = 70, and moving to 90 would give -10, which is raised to the
// minimum of 2. A second start is refused while one is running.
TEST(MatrixLayout, WidthDragKeepsWithinLimits) {
  laid_out m;
  m.set_client_extent(300, 100);
  ASSERT_TRUE(m.width_drag_start(2, POINT{150, 5}));
  EXPECT_FALSE(m.width_drag_start(2, POINT{150, 5}));
  m.width_drag_move(POINT{170, 5});
  EXPECT_EQ(m.get_width(2), 70);
  m.width_drag_move(POINT{90, 5});  // left of the column's left edge
  EXPECT_EQ(m.get_width(2), 2);
  m.width_drag_move(POINT{1000, 5});  // never wider than the client offers
  EXPECT_EQ(m.get_width(2), 300 - 2 - 50);
  EXPECT_TRUE(m.width_drag_cancel());
  EXPECT_FALSE(m.width_drag_cancel());
}

// Column 1's text exceeds its 50 pixels and is returned whole; "B" fits and needs no tooltip.
// Column 0 has no column header to explain.
TEST(MatrixLayout, HeaderTooltipOnlyForCutHeaders) {
  laid_out m;
  m.set_text(0, 1, u"A header far too long for fifty pixels");
  m.set_text(0, 2, u"B");
  EXPECT_EQ(narrow(m.header_tooltip_text(1)), "A header far too long for fifty pixels");
  EXPECT_EQ(m.header_tooltip_text(2), u"");
  EXPECT_EQ(m.header_tooltip_text(3), u"");  // empty text
  EXPECT_EQ(m.header_tooltip_text(0), u"");
}

TEST(MatrixFill, DragCopiesTheSourceOverTheBlock) {
  laid_out m;
  m.set_drag_mode(M::drag_rows | M::drag_cols);
  m.set_text(1, 1, u"x");
  m.set_text(2, 2, u"x");
  m.set_readonly(3, 1, true);
  m.set_text(3, 1, u"ro");
  ASSERT_TRUE(m.drag_start(1, 1));
  // The start already reports a move with the target equal to the source.
  EXPECT_EQ(m.calls.back(), "drag_move 1,1 1,1");
  ASSERT_TRUE(m.drag_move(0, POINT{120, 60}));  // cell (3, 2)
  int r = 0, c = 0;
  m.get_drag_target(r, c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 2);
  m.calls.clear();
  ASSERT_TRUE(m.drag_end(0, POINT{120, 60}));
  EXPECT_FALSE(m.dragging());
  // The block is walked row by row. Source 1,1 is left out, 2,2 already holds "x" and 3,1 is
  // read-only, so three cells are edited. No validate call occurs in a fill. The space ending the
  // before_edit entries comes from the cells' empty old text.
  const std::vector<std::string> expected = {"drag_end 1,1",          "drag_apply 1,1 3,2",
                                             "before_drag_apply",     "before_edit 1,2 ",
                                             "after_edit 1,2 x",      "before_edit 2,1 ",
                                             "after_edit 2,1 x",      "before_edit 3,2 ",
                                             "after_edit 3,2 x",      "after_drag_apply"};
  EXPECT_EQ(m.calls, expected);
  for (auto [row, col] : {std::pair{1, 2}, {2, 1}, {2, 2}, {3, 2}}) EXPECT_EQ(narrow(m.get_text(row, col)), "x");
  EXPECT_EQ(narrow(m.get_text(3, 1)), "ro");

  // Rows only: the column stays at the source; the owner may take over.
  m.set_drag_mode(M::drag_rows);
  // A true answer from on_drag_apply stops the built-in copying, so 4,3 stays empty although the
  // drag ended there.
  m.drag_apply_handled = true;
  m.set_text(1, 3, u"y");
  ASSERT_TRUE(m.drag_start(1, 3));
  m.drag_end(0, POINT{60, 80});  // cell (4, 1)
  m.get_drag_target(r, c);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(narrow(m.get_text(4, 3)), "");
  EXPECT_TRUE(m.heard("drag_apply 1,3 4,3"));

  // No drag from a read-only cell or while the owner forbids changes.
  EXPECT_FALSE(m.drag_start(3, 1));
  m.editable = false;
  EXPECT_FALSE(m.drag_start(1, 1));
  // The refused starts left no drag behind, so there is nothing to cancel.
  EXPECT_FALSE(m.drag_cancel());
}

// Each scroll step beyond the edge sets a timer, and further moves are ignored until it fires.
// This keeps the scrolling speed independent of how many mouse messages arrive.
TEST(MatrixFill, MovingBeyondTheEdgeScrollsAndWaitsForTheTimer) {
  laid_out m;
  ASSERT_TRUE(m.drag_start(1, 1));
  ASSERT_TRUE(m.drag_move(0, POINT{60, 150}));  // below the client area
  EXPECT_TRUE(m.drag_timer_pending());
  EXPECT_EQ(m.drag_steps(), 1);
  EXPECT_EQ(m.drag_interval(), 300);
  EXPECT_EQ(m.get_top_row(), 4);  // row 6, after the partly shown row 5, kept above the bottom
  EXPECT_FALSE(m.drag_move(0, POINT{60, 150}));  // waits for the timer
  EXPECT_TRUE(m.drag_cancel());
  EXPECT_FALSE(m.drag_timer_pending());
  // Cancelling ends with drag_end for the source cell; no drag_apply follows it, so nothing is
  // copied.
  EXPECT_EQ(m.calls.back(), "drag_end 1,1");
}

}  // namespace

}  // namespace matrix_data_test
