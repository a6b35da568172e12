// The sorted snapshot of a tree item's children.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ui/controls/tree_item_cache.h"

namespace tree_item_cache_test {

namespace {

using namespace Kelo;

// Items are indices into a table of (parent, data); 0 is the root.
struct fake_tree : tree_item_source {
  // A small in-memory tree feeds the cache, which collects a folder's direct children once and
  // then finds them by their data without asking the tree again. A handle is an index cast to a
  // pointer, so index 0, the root, is also the null handle that ends a sibling walk. The root is
  // listed as its own parent, which is why first_child searches from 1.
  std::vector<std::pair<size_t, uintptr_t>> items{{0, 0}};
  // Mutable because first_child is const and still has to count its calls.
  mutable int walks = 0;
  size_t add(size_t parent, uintptr_t data) {
    items.push_back({parent, data});
    return items.size() - 1;
  }
  static handle h(size_t i) { return reinterpret_cast<handle>(i); }
  static size_t i(handle h) { return reinterpret_cast<size_t>(h); }
  handle first_child(handle parent) const override {
    ++walks;
    return next_from(i(parent), 1);
  }
  handle next_sibling(handle item) const override { return next_from(items[i(item)].first, i(item) + 1); }
  uintptr_t item_data(handle item) const override { return items[i(item)].second; }
  handle next_from(size_t parent, size_t from) const {
    for (size_t k = from; k < items.size(); ++k)
      if (items[k].first == parent) return h(k);
    return nullptr;
  }
};

TEST(TreeItemCache, FindsTheChildShowingAFeatureByItsAddress) {
  fake_tree tree;
  const size_t folder = tree.add(0, 0x500);
  const size_t a = tree.add(folder, 0x300);
  tree.add(0, 0x100);
  const size_t b = tree.add(folder, 0x200);
  const size_t c = tree.add(folder, UINTPTR_MAX);
  tree.add(a, 0x250);  // a grandchild is not in the cache
  CKeloTreeItemCache cache(&tree, fake_tree::h(folder));
  // Building the cache asks for the first child twice.
  EXPECT_EQ(tree.walks, 2);
  ASSERT_EQ(cache.items().size(), 3u);
  // Added as 0x300, 0x200 and the largest address, the children come out in ascending order.
  EXPECT_EQ(cache.items()[0].first, 0x200u);
  EXPECT_EQ(cache.find(uintptr_t(0x300)), fake_tree::h(a));
  EXPECT_EQ(cache.find(uintptr_t(0x200)), fake_tree::h(b));
  EXPECT_EQ(cache.find(uintptr_t(UINTPTR_MAX)), fake_tree::h(c));  // unsigned order
  EXPECT_EQ(cache.find(uintptr_t(0x250)), nullptr);
  EXPECT_EQ(cache.find(uintptr_t(0x100)), nullptr);
  // A snapshot: later items are not in it.
  tree.add(folder, 0x400);
  EXPECT_EQ(cache.find(uintptr_t(0x400)), nullptr);

  // A null tree gives an empty cache, and a lookup in it finds nothing.
  CKeloTreeItemCache none(nullptr, fake_tree::h(folder));
  EXPECT_TRUE(none.items().empty());
  EXPECT_EQ(none.find(uintptr_t(0x300)), nullptr);
}

}  // namespace

}  // namespace tree_item_cache_test
