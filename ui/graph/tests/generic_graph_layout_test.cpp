/*
 * Checks where the bar between graph and grid lies and how far it can be dragged, how wide a
 * custom button grows, and how a combo property carries its choice limit. In the split test
 * place_split derives the bar from the two rectangles and drag_split moves all three together, so
 * each row starts from what the row before left.
 */
#include "ui/graph/generic_graph_layout.h"

#include <gtest/gtest.h>

namespace generic_graph_layout_test {

namespace {

using kwin::RECT;

TEST(GenericGraphLayout, SplitBetweenGraphAndGrid) {
  std::list<Kelo::vertical_split_info> splits(1);
  auto& s = splits.front();
  s.min_left = 100;
  s.min_right = 80;
  RECT graph{0, 0, 400, 300}, grid{406, 0, 600, 300};
  Kelo::place_split(s, graph, grid);
  EXPECT_EQ(s.x, 403);
  EXPECT_EQ(s.left_offset, -3);
  EXPECT_EQ(s.right_offset, 3);
  EXPECT_EQ(Kelo::hit_split(splits, 398), &s);
  EXPECT_EQ(Kelo::hit_split(splits, 408), &s);
  EXPECT_EQ(Kelo::hit_split(splits, 409), nullptr);

  struct row {
    int x;
    bool moved;
    int graph_right, grid_left;
  } rows[] = {
      {300, true, 297, 303},
      {100, true, 97, 103},   // the graph at its minimum width
      {99, false, 97, 103},   // past it: nothing moves
      {521, false, 97, 103},  // the grid would go under its minimum
      {520, true, 517, 523},
  };
  // The minimums are measured from the bar, not from the rectangle's edge: at 100 the graph is 97
  // wide and still accepted, and at 520 the bar is 600 - 520 = 80 from the grid's right.
  for (const row& r : rows) {
    EXPECT_EQ(Kelo::drag_split(s, r.x, graph, grid), r.moved) << r.x;
    EXPECT_EQ(graph.right, r.graph_right) << r.x;
    EXPECT_EQ(grid.left, r.grid_left) << r.x;
    EXPECT_LE(graph.right, grid.left);
  }
}

TEST(GenericGraphLayout, CustomButtonWidth) {
  const RECT print{500, 400, 580, 424}, grid{420, 0, 600, 390};
  struct row {
    RECT button;
    int text;
    int left;
  } rows[] = {
      {{520, 430, 600, 454}, 40, 520},  // fits already
      {{520, 430, 600, 454}, 100, 488},  // widened leftwards
      {{560, 430, 600, 454}, 10, 520},   // at least as wide as the print button
      {{520, 430, 600, 454}, 400, 420},  // never left of the grid
  };
  // The right edge stays put and the text needs 12 pixels more than its width: 100 gives 600 - 112
  // = 488, while 400 would give 188 and stops at the grid's left, 420.
  for (const row& r : rows) {
    const RECT got = Kelo::custom_button_rect(r.button, print, grid, r.text);
    EXPECT_EQ(got.left, r.left) << r.text;
    EXPECT_EQ(got.right, r.button.right);
  }
}

TEST(GenericGraphLayout, ChoiceLimit) {
  Kelo::CKeloPropertyGGPCombo combo(6);
  EXPECT_EQ(combo.GetLimitCount(), -1);
  combo.SetLimitCount(8);
  Kelo::CKeloPropertyGGPCombo copy = combo;
  EXPECT_EQ(copy.GetLimitCount(), 8);
  EXPECT_EQ(*copy, 6);
  const Kelo::CKeloPropertySelectableInt& base = copy;
  EXPECT_EQ(base.GetLimitCount(), 8);
}

}  // namespace

}  // namespace generic_graph_layout_test
