#pragma once
// Value handles of tree items: Kelo::CTreeItem names one item of one tree
// (a null handle names none, TVI_ROOT the invisible root) and forwards the
// tree's item operations; Kelo::CKeloTreeItem is the same on a tree of
// property items, whose item data is a raw Kelo::CKeloPropertyItemImpl
// pointer that the tree does not count (whoever inserts an item keeps its
// property item alive while the tree item exists).
#include <cstdint>

#include "kernel/foundation/intrusive_ptr.h"
#include "platform/ui/canvas.h"
#include "platform/ui/tree_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPropertyItemImpl;
class CKeloTreeCtrl;

class KELOVIEW_API CTreeItem {
 public:
  CTreeItem() = default;
  CTreeItem(kwin::CTreeCtrl& tree, kwin::HTREEITEM item) : m_tree(&tree), m_item(item) {}

  friend bool operator==(const CTreeItem& a, const CTreeItem& b) { return a.m_item == b.m_item; }
  friend bool operator!=(const CTreeItem& a, const CTreeItem& b) { return a.m_item != b.m_item; }
  explicit operator bool() const { return m_item != nullptr; }
  kwin::CTreeCtrl* TreeCtrl() const { return m_tree; }
  kwin::HTREEITEM TreeItem() const { return m_item; }

  // A child of this item: after `insertAfter` (last when null), with the
  // image indices when not negative and the overlay when positive.
  CTreeItem InsertItem(const char16_t* text, std::int64_t data, int image = -1, int selectedImage = -1,
                       const CTreeItem* insertAfter = nullptr, int overlay = 0) const;
  bool DeleteItem(bool update = false) const;
  bool DeleteChildren() const;
  bool Expand() const;
  bool Collapse() const;
  bool Select(int code = kwin::TVGN_CARET) const;
  // Depth first over this item, its following siblings and their children.
  CTreeItem FindItem(std::int64_t data) const;
  CTreeItem GetNextItem(kwin::UINT code) const;
  bool ItemHasChildren() const;
  std::int64_t GetItemData() const;
  bool SetText(const char16_t* text) const;
  bool SetImage(int image, int selectedImage) const;
  bool SetOverlayImage(int overlay) const;
  bool SetCheck(bool check) const;
  bool GetCheck() const;
  // State image index s + 1.
  bool SetState(int s) const;
  // -1 none, 0 unchecked, 1 checked, 2 mixed (either image set).
  int GetState() const;
  kwin::UINT GetItemState(kwin::UINT mask) const;
  // The whole row, not only the label; nothing is erased.
  bool Invalidate() const;

 private:
  kwin::CTreeCtrl* m_tree = nullptr;
  kwin::HTREEITEM m_item = nullptr;
};

class KELOVIEW_API CKeloTreeItem : public CTreeItem {
 public:
  using item_ptr = intrusive_ptr<CKeloPropertyItemImpl>;

  CKeloTreeItem() = default;
  CKeloTreeItem(CKeloTreeCtrl& tree, kwin::HTREEITEM item);

  CKeloTreeCtrl* KeloTreeCtrl() const;

  CKeloTreeItem InsertItem(const char16_t* text, const CKeloPropertyItemImpl* item, int image = -1,
                           int selectedImage = -1, const CKeloTreeItem* after = nullptr, int overlay = 0) const;
  CKeloTreeItem InsertItem(const char16_t* text, const item_ptr& item, int image = -1, int selectedImage = -1,
                           const CKeloTreeItem* after = nullptr, int overlay = 0) const {
    return InsertItem(text, item.get(), image, selectedImage, after, overlay);
  }
  // The text is the item's name.
  CKeloTreeItem InsertItem(const CKeloPropertyItemImpl* item, int image = -1, int selectedImage = -1,
                           const CKeloTreeItem* after = nullptr, int overlay = 0) const;
  CKeloTreeItem InsertItem(const item_ptr& item, int image = -1, int selectedImage = -1,
                           const CKeloTreeItem* after = nullptr, int overlay = 0) const {
    return InsertItem(item.get(), image, selectedImage, after, overlay);
  }
  // With the tree's closed- and open-folder images.
  CKeloTreeItem InsertFolder(const char16_t* text, const CKeloPropertyItemImpl* item,
                             const CKeloTreeItem* after = nullptr) const;
  CKeloTreeItem InsertFolder(const char16_t* text, const item_ptr& item, const CKeloTreeItem* after = nullptr) const {
    return InsertFolder(text, item.get(), after);
  }
  CKeloTreeItem InsertFolder(const CKeloPropertyItemImpl* item, const CKeloTreeItem* after = nullptr) const;
  CKeloTreeItem InsertFolder(const item_ptr& item, const CKeloTreeItem* after = nullptr) const {
    return InsertFolder(item.get(), after);
  }
  CKeloTreeItem FindItem(const CKeloPropertyItemImpl* item) const;
  CKeloTreeItem FindItem(const item_ptr& item) const { return FindItem(item.get()); }
  CKeloTreeItem GetNextItem(kwin::UINT code) const;
  // Null for a null handle or the root.
  CKeloPropertyItemImpl* GetRawItemPtr() const;
  item_ptr GetItemPtr() const;
  bool UpdateName(const CKeloPropertyItemImpl* item) const;
  bool UpdateName(const item_ptr& item) const { return UpdateName(item.get()); }

 protected:
  explicit CKeloTreeItem(const CTreeItem& item) : CTreeItem(item) {}
};

// What a drag passes to the property items: the dragged item, the drop
// target and the item to select after a successful drop.
struct KeloDragInfo {
  CTreeItem dragItem;
  CTreeItem dropTarget;
  CTreeItem selectAfterDrop;
};

// A property item that draws its own icon in a tree also derives from this.
class KELOVIEW_API IKeloCustomDrawTreeItem {
 public:
  virtual void DrawTreeItemIcon(kwin::canvas* dc, const kwin::RECT& box) = 0;

 protected:
  ~IKeloCustomDrawTreeItem() = default;
};

}  // namespace Kelo
