/*
 * Tests the parts of the paged list that work without a window: sharing a width among weighted
 * columns, and counting and turning pages. set_items fixes the page count from the current page
 * size and goes back to the first page, and moves past either end change nothing.
 */
#include "ui/controls/paged_list_ctrl.h"

#include <gtest/gtest.h>

namespace paged_list_test {

using namespace Kelo;

// Column edges are rounded, not widths, so the widths add up to the whole: 33, 67 - 33 = 34 and
// 100 - 67 = 33. Weights that sum to zero give zero widths.
TEST(PagedList, ColumnWidthsByWeight) {
  struct {
    std::vector<double> weights;
    int width;
    std::vector<int> widths;
  } cases[] = {
      {{1, 1, 2}, 400, {100, 100, 200}},
      {{1, 1, 1}, 100, {33, 34, 33}},  // edges at 33.3 and 66.7 round to 33 and 67
      {{1}, 57, {57}},
      {{0, 0}, 100, {0, 0}},
      {{}, 100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(paged_list_column_widths(c.weights, c.width), c.widths) << c.width;
}

TEST(PagedList, PagesWithoutAWindow) {
  CKeloPagedListCtrl list;
  EXPECT_EQ(list.items_per_page(), 1u);
  EXPECT_EQ(list.label_height(), 16);
  list.set_item_count_per_page(10);
  list.set_item_count_per_page(0);  // ignored
  EXPECT_EQ(list.items_per_page(), 10u);
  list.set_items(25, 77);
  // Rounded up: 25 items at 10 a page fill two pages and part of a third.
  EXPECT_EQ(list.get_page_count(), 3u);
  EXPECT_EQ(list.get_page(), 0u);
  // No selection is the largest unsigned value, so it must not be used as an index.
  EXPECT_EQ(list.get_selected_index(), unsigned(-1));
  EXPECT_FALSE(list.can_move_prev_page());
  list.move_prev_page();
  EXPECT_EQ(list.get_page(), 0u);
  list.move_next_page();
  list.move_next_page();
  EXPECT_EQ(list.get_page(), 2u);
  EXPECT_FALSE(list.can_move_next_page());
  list.move_next_page();
  EXPECT_EQ(list.get_page(), 2u);
  // The page count follows set_items, not a later page size.
  list.set_item_count_per_page(5);
  EXPECT_EQ(list.get_page_count(), 3u);
  list.set_items(25, 77);
  EXPECT_EQ(list.get_page_count(), 5u);
  EXPECT_EQ(list.get_page(), 0u);
  list.set_items(0, 1);
  // No items means no pages, yet the page index stays 0, so code that uses the page must check the
  // count first.
  EXPECT_EQ(list.get_page_count(), 0u);
  EXPECT_FALSE(list.can_move_next_page());
  list.set_items(1, 1);
  EXPECT_EQ(list.get_page_count(), 1u);
  list.clear_items();
  EXPECT_EQ(list.item_count(), 0u);
  EXPECT_FALSE(list.is_visible_selected());
}

}  // namespace paged_list_test
