/*
 * Reads a tree item's children once into an array sorted by item data and answers lookups from it.
 * The array is not updated, so build a new cache after children or their data change.
 */
#include "ui/controls/tree_item_cache.h"

#include <algorithm>

namespace Kelo {

tree_item_source::~tree_item_source() = default;

CKeloTreeItemCache::CKeloTreeItemCache(const tree_item_source* tree, handle parent) : m_tree(tree) {
  if (!tree) return;
  size_t count = 0;
  for (handle h = tree->first_child(parent); h; h = tree->next_sibling(h)) ++count;
  m_items.reserve(count);
  for (handle h = tree->first_child(parent); h; h = tree->next_sibling(h)) m_items.emplace_back(tree->item_data(h), h);
  // Stable, so that among children with equal data lower_bound lands on the first in tree order.
  std::stable_sort(m_items.begin(), m_items.end(), [](const entry& a, const entry& b) { return a.first < b.first; });
}

CKeloTreeItemCache::handle CKeloTreeItemCache::find(uintptr_t data) const {
  auto it = std::lower_bound(m_items.begin(), m_items.end(), data,
                             [](const entry& e, uintptr_t d) { return e.first < d; });
  return it != m_items.end() && it->first == data ? it->second : nullptr;
}

}  // namespace Kelo
