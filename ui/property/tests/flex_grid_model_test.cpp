// The flex grid's data: ranges, the cell container, copy-on-write cells,
// shared formats and ruled-line sets, merged blocks and their geometry, and
// containers that share their cells.
#include <gtest/gtest.h>

#include <memory>

#include "kernel/foundation/fonts.h"
#include "platform/ui/system_metrics.h"
#include "ui/property/flex_grid_container.h"

namespace flex_grid_model_test {

using namespace Kelo;

namespace {

using cell_ptr = CKeloFlexGridContainer::cell_ptr;

color_3<unsigned char> rgb(unsigned char r, unsigned char g, unsigned char b) { return {r, g, b}; }

struct grid {
  explicit grid(int rows = 3, int cols = 4) { c.resize(rows, cols); }
  const cell_ptr& at(int r, int col) const { return c.cells()->at(r, col); }
  CKeloFlexGridContainer c{nullptr, nullptr};
};

}  // namespace

TEST(FlexGridRange, Measures) {
  struct {
    KeloFlexGridRange r;
    std::int64_t cells;
    int width, height;
  } const cases[] = {
      {{5, 5, 2, 3}, 12, 2, 3}, {{2, 3, 5, 5}, 12, 2, 3}, {{4, 1, 9, 1}, 6, 0, 5},
      {{0, 0, 0, 0}, 1, 0, 0},  {{-2, 0, 0, 0}, 3, 0, 2}, {{0, 0, 2147483647, 2147483647}, 2147483648LL * 2147483648LL, 2147483647, 2147483647},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(t.r.cells(), t.cells) << t.r.r1 << "," << t.r.c1 << "," << t.r.r2 << "," << t.r.c2;
    EXPECT_EQ(t.r.width(), t.width);
    EXPECT_EQ(t.r.height(), t.height);
  }
}

TEST(FlexGridRange, ContainsNormalizeAndIntersect) {
  KeloFlexGridRange r(5, 4, 1, 2);
  EXPECT_EQ(r.normalize(), KeloFlexGridRange(1, 2, 5, 4));
  EXPECT_TRUE(r.contains(KeloFlexGridPos(1, 2)));
  EXPECT_TRUE(r.contains(KeloFlexGridPos(5, 4)));
  EXPECT_FALSE(r.contains(KeloFlexGridPos(0, 3)));
  EXPECT_FALSE(r.contains(KeloFlexGridPos(3, 5)));
  EXPECT_TRUE(r.contains(KeloFlexGridRange(2, 2, 3, 3)));
  EXPECT_FALSE(r.contains(KeloFlexGridRange(2, 2, 6, 3)));
  EXPECT_TRUE(r.contains_row(5));
  EXPECT_FALSE(r.contains_col(5));
  EXPECT_EQ(r & KeloFlexGridRange(3, 0, 9, 3), KeloFlexGridRange(3, 2, 5, 3));
  EXPECT_EQ(KeloFlexGridRange(KeloFlexGridPos(2, 7)), KeloFlexGridRange(2, 7, 2, 7));
  EXPECT_EQ(KeloFlexGridRange(KeloFlexGridPos(2, 7), KeloFlexGridPos(1, 0)), KeloFlexGridRange(2, 7, 1, 0));
  EXPECT_NE(KeloFlexGridSelection{}, (KeloFlexGridSelection{{0, 0}, {0, 0, 0, 1}}));
}

TEST(FlexGridSizes, PointsBecomeTruncatedPixels) {
  struct {
    float points;
    int pixels;
  } const cases[] = {{13.5f, 18}, {54.0f, 72}, {9.0f, 12}, {10.0f, 13}, {0.7f, 0}, {-5.0f, 0}, {1e30f, 100000000}};
  for (const auto& t : cases) EXPECT_EQ(flex_grid_pixels(t.points), t.pixels) << t.points;
}

TEST(FlexGridContainer, ResizeSharesTheDefaultCellUntilWritten) {
  grid g(3, 4);
  ASSERT_EQ(g.c.cells()->row_size(), 3);
  ASSERT_EQ(g.c.cells()->col_size(), 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.at(r, c).get(), g.c.default_cell().get());
  EXPECT_EQ(g.c.cells()->row_header(2)->size(), 13.5f);
  EXPECT_EQ(g.c.cells()->col_header(3)->pixels(), 72);

  EXPECT_TRUE(g.c.set_string({1, 2}, CKeloString(u"x")));
  int own = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      if (g.at(r, c) != g.c.default_cell()) ++own;
      if (r != 1 || c != 2) { EXPECT_TRUE(g.at(r, c)->get_string().IsEmpty()); }
    }
  EXPECT_EQ(own, 1);
  EXPECT_EQ(g.at(1, 2)->get_string(), u"x");
  EXPECT_TRUE(g.c.default_cell()->get_string().IsEmpty());
  // A new cell starts from the defaults.
  EXPECT_EQ(g.at(1, 2)->format(), g.c.default_format());
  EXPECT_EQ(g.at(1, 2)->lines(), g.c.default_lines());
  EXPECT_EQ(g.at(1, 2)->image(), -1);
}

TEST(FlexGridContainer, EqualTextIsNoChangeButCaseIs) {
  grid g;
  EXPECT_TRUE(g.c.set_string({0, 0}, CKeloString(u"Depth")));
  EXPECT_FALSE(g.c.set_string({0, 0}, CKeloString(u"Depth")));
  EXPECT_TRUE(g.c.set_string({0, 0}, CKeloString(u"depth")));
  EXPECT_TRUE(g.c.set_image({0, 0}, 3));
  EXPECT_FALSE(g.c.set_image({0, 0}, 3));
}

TEST(FlexGridContainer, FormatsAreSharedAndDroppedWhenUnused) {
  grid g;
  const auto red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  EXPECT_TRUE(g.c.set_back_color({0, 0}, red));
  EXPECT_TRUE(g.c.set_back_color({2, 3}, red));
  EXPECT_EQ(g.c.format_count(), 1u);
  EXPECT_EQ(g.at(0, 0)->format(), g.at(2, 3)->format());
  EXPECT_FALSE(g.c.set_back_color({0, 0}, red));

  // The other cell still uses red: it stays.
  EXPECT_TRUE(g.c.set_back_color({0, 0}, blue));
  EXPECT_EQ(g.c.format_count(), 2u);
  EXPECT_EQ(g.at(2, 3)->format()->back.red, 255);

  // Blue back to red: the blue format is no longer used anywhere.
  EXPECT_TRUE(g.c.set_back_color({0, 0}, red));
  EXPECT_EQ(g.c.format_count(), 1u);
  EXPECT_EQ(g.at(0, 0)->format(), g.at(2, 3)->format());

  // Several attributes on one cell, then each back: one format per state.
  EXPECT_TRUE(g.c.set_align({1, 1}, 0x12));
  EXPECT_TRUE(g.c.set_fore_color({1, 1}, blue));
  EXPECT_EQ(g.c.format_count(), 2u);
  EXPECT_EQ(g.at(1, 1)->format()->align, 0x12);
  EXPECT_EQ(g.at(1, 1)->format()->text.blue, 255);
  EXPECT_EQ(g.c.default_format()->align, 9);

  // The face compares without regard to case.
  shape_font_style f = g.at(1, 1)->format()->font;
  f.set_face(u"NOTO SANS CJK JP");
  shape_font_style same = f;
  same.set_face(u"noto sans cjk jp");
  EXPECT_TRUE(g.c.set_font({1, 1}, f));
  EXPECT_FALSE(g.c.set_font({1, 1}, same));
  same.attributes = 0x400A0 | 0x405A;
  EXPECT_TRUE(g.c.set_font({1, 1}, same));
}

TEST(FlexGridContainer, RuledLineSetsAreShared) {
  grid g;
  EXPECT_TRUE(g.c.set_lines({0, 0}, KFGRL_TOP | KFGRL_LEFT));
  EXPECT_TRUE(g.c.set_lines({0, 1}, KFGRL_TOP | KFGRL_LEFT));
  EXPECT_FALSE(g.c.set_lines({0, 1}, KFGRL_TOP | KFGRL_LEFT));
  EXPECT_EQ(g.c.lines_count(), 1u);
  EXPECT_EQ(g.at(0, 0)->lines(), g.at(0, 1)->lines());
  EXPECT_TRUE(g.c.set_lines({0, 0}, 0));
  EXPECT_TRUE(g.c.set_lines({0, 1}, KFGRL_BOTTOM));
  EXPECT_EQ(g.c.lines_count(), 2u);  // flags 0 (a copy, not the default) and the bottom edge
  EXPECT_EQ(g.c.default_lines()->flags, 0);
}

TEST(FlexGridContainer, DefaultFormatTakesTheSystemColoursOnce) {
  kwin::SetSysColor(kwin::COLOR_WINDOW, kwin::RGB(10, 20, 30));
  CKeloFlexGridContainer c(nullptr, nullptr);
  kwin::ResetSysColors();
  EXPECT_EQ(c.default_format()->back.red, 10);
  EXPECT_EQ(c.default_format()->back.blue, 30);
  const kwin::COLORREF text = kwin::GetSysColor(kwin::COLOR_WINDOWTEXT);
  EXPECT_EQ(c.default_format()->text.green, kwin::GetGValue(text));
  EXPECT_EQ(compare_face_names(c.default_format()->font.face, KeloGetUIFontFaceName()), 0);
  EXPECT_EQ(c.default_format()->font.attributes, 0x405Au);
}

TEST(FlexGridContainer, MergedBlocks) {
  grid g(6, 6);
  ASSERT_TRUE(g.c.union_cells({1, 1, 2, 2}));
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) {
      ASSERT_TRUE(g.at(r, c)->is_union());
      EXPECT_EQ(g.at(r, c)->union_info()->range, KeloFlexGridRange(1, 1, 2, 2));
    }
  // Each covered cell holds its own record of the block.
  EXPECT_NE(g.at(1, 1)->union_info(), g.at(2, 2)->union_info());

  // Overlapping one cell of the block: refused, nothing changes.
  EXPECT_FALSE(g.c.union_cells({2, 2, 4, 4}));
  EXPECT_EQ(g.at(3, 3), g.c.default_cell());
  EXPECT_EQ(g.at(2, 2)->union_info()->range, KeloFlexGridRange(1, 1, 2, 2));

  // A reversed range covers nothing.
  EXPECT_TRUE(g.c.union_cells({4, 4, 3, 3}));
  EXPECT_EQ(g.at(3, 3), g.c.default_cell());
  EXPECT_EQ(g.at(4, 4), g.c.default_cell());

  // Corners outside the grid are refused.
  EXPECT_FALSE(g.c.union_cells({4, 4, 6, 5}));
  EXPECT_FALSE(g.c.union_cells({-1, 0, 0, 0}));

  // One cell of the block frees all four.
  EXPECT_FALSE(g.c.release_union_cells({0, 0, 0, 5}));
  EXPECT_TRUE(g.c.release_union_cells({2, 2, 2, 2}));
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_FALSE(g.at(r, c)->is_union());
  EXPECT_TRUE(g.c.union_cells({2, 2, 4, 4}));
}

TEST(FlexGridContainer, BlockGeometryInPixels) {
  grid g(6, 6);
  g.c.cells()->row_header(2)->set_size(30.0f);  // 40 pixels
  g.c.cells()->col_header(1)->set_size(10.0f);  // 13 pixels
  ASSERT_TRUE(g.c.union_cells({1, 1, 3, 2}));
  const cell_ptr& cell = g.at(3, 2);
  // Drawn at (200, 100) from (3, 2): back over row 2 and 1, column 1.
  EXPECT_EQ(cell->union_top_left_pos({3, 2}, {200, 100}), (kwin::POINT{200 - 13, 100 - 40 - 18}));
  EXPECT_EQ(cell->union_top_left_pos({1, 1}, {5, 6}), (kwin::POINT{5, 6}));
  EXPECT_EQ(cell->union_bottom_right_size(nullptr), (kwin::SIZE{13 + 72, 18 + 40 + 18}));
  const KeloFlexGridPos from{2, 2};
  EXPECT_EQ(cell->union_bottom_right_size(&from), (kwin::SIZE{72, 40 + 18}));
  // A plain cell has no block geometry.
  EXPECT_EQ(g.at(0, 0)->union_bottom_right_size(nullptr), (kwin::SIZE{0, 0}));
}

TEST(FlexGridContainer, ClampAndBadInput) {
  grid g(4, 5);
  struct {
    KeloFlexGridPos in, out;
  } const cases[] = {{{-3, 99}, {0, 4}}, {{2, 3}, {2, 3}}, {{99, -1}, {3, 0}}};
  for (const auto& t : cases) EXPECT_EQ(g.c.clamp(t.in), t.out);

  for (const KeloFlexGridPos p : {KeloFlexGridPos{-1, 0}, KeloFlexGridPos{4, 0}, KeloFlexGridPos{0, 5}}) {
    EXPECT_FALSE(g.c.set_string(p, CKeloString(u"x")));
    EXPECT_FALSE(g.c.set_back_color(p, rgb(1, 2, 3)));
    EXPECT_FALSE(g.c.set_lines(p, 1));
    EXPECT_FALSE(g.c.set_image(p, 1));
  }
  g.c.resize(-1, 3);
  g.c.resize(2000000000, 2000000000);
  EXPECT_EQ(g.c.cells()->row_size(), 4);
  EXPECT_EQ(g.c.cells()->col_size(), 5);
  g.c.clear();
  EXPECT_EQ(g.c.cells()->row_size(), 0);
  EXPECT_EQ(g.c.clamp({3, 3}), (KeloFlexGridPos{-1, -1}));
}

TEST(FlexGridContainer, CopiesShareTheCellsAndTheLastOneDeletesThem) {
  auto first = std::make_unique<CKeloFlexGridContainer>(nullptr, nullptr);
  first->resize(2, 2);
  first->set_back_color({0, 0}, rgb(1, 2, 3));
  CKeloFlexGridContainer copy(*first);
  EXPECT_EQ(copy.cells(), first->cells());
  EXPECT_EQ(copy.default_cell(), first->default_cell());
  EXPECT_EQ(copy.format_count(), 1u);
  {
    CKeloFlexGridContainer assigned(nullptr, nullptr);
    assigned = copy;
    EXPECT_EQ(assigned.cells(), first->cells());
    const CKeloFlexGridContainer& same = assigned;
    assigned = same;  // self-assignment keeps the cells
    EXPECT_EQ(assigned.cells()->row_size(), 2);
  }
  first.reset();
  // The cells live on with the copy.
  EXPECT_TRUE(copy.set_string({1, 1}, CKeloString(u"still here")));
  EXPECT_EQ(copy.cells()->at(1, 1)->get_string(), u"still here");
  // A cell the first container made still finds its grid.
  EXPECT_TRUE(copy.set_string({0, 0}, CKeloString(u"made by the first")));
  EXPECT_EQ(copy.cells()->at(0, 0)->get_string(), u"made by the first");
}

TEST(FlexGridCellContainer, RowsColumnsAndHeaders) {
  KeloFlexGridCellsImpl m;
  CKeloFlexGridContainer owner(nullptr, nullptr);
  const intrusive_ptr<CKeloFlexGridRowHeader> rh = new CKeloFlexGridRowHeader(&owner);
  const intrusive_ptr<CKeloFlexGridColHeader> ch = new CKeloFlexGridColHeader(&owner);
  m.assign(3, 2, owner.default_cell(), rh, ch);
  EXPECT_EQ(m.row_size(), 3);
  EXPECT_TRUE(m.exists(2, 1));
  EXPECT_FALSE(m.exists(3, 0));
  EXPECT_FALSE(m.exists(-1, 0));
  EXPECT_EQ(m.row_header(2), rh);

  // Rows behind an erased row move down with their headers.
  const intrusive_ptr<CKeloFlexGridRowHeader> tall = new CKeloFlexGridRowHeader(&owner, 40.0f);
  m.row_header(2, nullptr) = tall;
  m.erase_row(1);
  EXPECT_EQ(m.row_size(), 2);
  EXPECT_EQ(m.row_header(1), tall);
  EXPECT_FALSE(m.row_header(2));
  m.erase_row(7);
  m.erase_row(-1);
  EXPECT_EQ(m.row_size(), 2);

  // A pushed row gets a null header; a pushed column none at all.
  m.push_back_row(owner.default_cell());
  EXPECT_EQ(m.row_size(), 3);
  EXPECT_FALSE(m.row_header(2));
  m.push_back_col(owner.default_cell());
  EXPECT_EQ(m.col_size(), 3);
  EXPECT_TRUE(m.exists(2, 2));
  EXPECT_FALSE(m.col_header(2));

  // Inserting a column moves the headers from there on up by one.
  const intrusive_ptr<CKeloFlexGridColHeader> wide = new CKeloFlexGridColHeader(&owner, 100.0f);
  m.col_header(1, nullptr) = wide;
  m.insert_col(1, owner.default_cell());
  EXPECT_EQ(m.col_size(), 4);
  EXPECT_EQ(m.col_header(2), wide);
  EXPECT_FALSE(m.col_header(1));
  EXPECT_EQ(m.col_header(1, ch), ch);  // filled in on demand
  m.erase_col(0);
  EXPECT_EQ(m.col_size(), 3);
  EXPECT_EQ(m.col_header(1), wide);

  m.assign(-4, 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(m.row_size(), 0);
  m.clear();
  EXPECT_EQ(m.col_size(), 0);
}

TEST(FlexGridFont, LogicalFontFromTheStyle) {
  shape_font_style s = shape_font_style::ui_default();
  s.attributes = 120 | (7u << 12) | (1u << 17) | (450u << 18) | (1u << 31);  // 12 pt bold italic, 45, underline
  const kwin::LOGFONTW lf = flex_grid_logfont(s, 96);
  EXPECT_EQ(lf.lfHeight, 16);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfEscapement, 45);
  EXPECT_EQ(lf.lfCharSet, KeloGetUIFontCharSet());
  const kwin::LOGFONTW def = flex_grid_logfont(shape_font_style::ui_default(), 96);
  EXPECT_EQ(def.lfHeight, 12);
  EXPECT_EQ(def.lfWeight, 400);
  EXPECT_EQ(def.lfItalic, 0);
}

}  // namespace flex_grid_model_test
