#pragma once
// Kelo::CKeloTreeItemCache: a sorted snapshot of the children of one tree
// item, (item data, item handle) ascending by item data, so that the item
// that already shows a feature (its data is the feature's address) is found
// by a binary search instead of a scan of the children for every child.
#include <cstdint>
#include <utility>
#include <vector>

#include "ui/keloview_export.h"

namespace Kelo {

// What the cache reads of a tree control; the tree control implements it.
class KELOVIEW_API tree_item_source {
 public:
  using handle = void*;  // null: no item
  virtual ~tree_item_source();
  virtual handle first_child(handle parent) const = 0;
  virtual handle next_sibling(handle item) const = 0;
  virtual uintptr_t item_data(handle item) const = 0;
};

class KELOVIEW_API CKeloTreeItemCache {
 public:
  using handle = tree_item_source::handle;
  using entry = std::pair<uintptr_t, handle>;

  // Without a tree the cache is empty.
  CKeloTreeItemCache(const tree_item_source* tree, handle parent);

  const tree_item_source* tree() const { return m_tree; }
  const std::vector<entry>& items() const { return m_items; }
  // The first child whose data is the value; null when none.
  handle find(uintptr_t data) const;
  handle find(const void* data) const { return find(reinterpret_cast<uintptr_t>(data)); }

 private:
  const tree_item_source* m_tree;
  std::vector<entry> m_items;
};

}  // namespace Kelo
