/*
 * Shows a tree of layers whose check states live in a map from item handle to flags. The tree
 * answers state queries from that map, and fill() writes it side by side with the items. A check
 * request from the user changes the flags of a whole subtree first and then has the tree update
 * the item.
 */
#include "gallery_tree.h"

#include <map>

#include "ui/controls/tree_check_images.h"
#include "ui/property/tree_pane.h"

namespace gallery {

// A tree that keeps its items' check flags itself and accepts every change.
class layer_tree : public Kelo::CKeloTreeCtrl {
 public:
  using CKeloTreeCtrl::CKeloTreeCtrl;
  // In the low two bits 2 means checked and 1 unchecked; higher bits are left alone when the check
  // changes.
  std::map<kwin::HTREEITEM, int> flags;
  // Asking for an unknown item adds it to the map with flags 0.
  int GetTreeItemState(const Kelo::CKeloTreeItem& item) override { return flags[item.TreeItem()]; }
  bool SetTreeItemState(const Kelo::CKeloTreeItem& item, bool, bool requested) override {
    int& f = flags[item.TreeItem()];
    // Replaces the low two bits only: 5 (4 | 1) becomes 6 (4 | 2) when checked.
    f = (f & ~3) | (requested ? 2 : 1);
    return requested;
  }
  int PreventPropagationMode(const Kelo::CKeloTreeItem&) override { return 0; }
};

// The layers with check boxes: a group whose reaches are partly shown reads
// as mixed. A click or Space sets the item and everything below it.
class layer_pane : public Kelo::CKeloTreePaneT<layer_tree> {
 public:
  using CKeloTreePaneT::CKeloTreePaneT;

  void fill() {
    auto& tree = static_cast<layer_tree&>(TreeCtrl());
    const Kelo::CKeloTreeItem root = tree.RootParent();
    auto add = [&](const Kelo::CKeloTreeItem& under, const char16_t* text, int flags) {
      const Kelo::CKeloTreeItem made = under.InsertItem(text, static_cast<const Kelo::CKeloPropertyItemImpl*>(nullptr));
      // The handle is the key, so the flags can be stored only after the insertion.
      tree.flags[made.TreeItem()] = flags;
      return made;
    };
    const Kelo::CKeloTreeItem depth = add(root, u"Flood depth", 2);
    const Kelo::CKeloTreeItem rivers = add(root, u"Rivers", 1);
    add(rivers, u"Upper reach", 2);
    add(rivers, u"Middle reach", 2);
    add(rivers, u"Lower reach", 1);
    const Kelo::CKeloTreeItem gauges = add(root, u"Rain gauges", 2);
    const Kelo::CKeloTreeItem ground = add(root, u"Ground", 1);
    add(ground, u"Elevation", 4 | 2);
    add(ground, u"Land use", 4 | 1);
    // Runs after all children and their flags are in place, so that the groups' states can take
    // them into account.
    for (const Kelo::CKeloTreeItem& i : {depth, rivers, gauges, ground}) tree.UpdateState(i);
    rivers.Expand();
    ground.Expand();
    tree.SelectItem(depth.TreeItem());
  }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY. Check
    // requests end here; everything else goes to the base class.
    if (msg == kwin::WM_NOTIFY &&
        reinterpret_cast<const kwin::NMHDR*>(lParam)->code == Kelo::KELO_TREE_CHECK_REQUEST) {
      const auto* request = reinterpret_cast<const Kelo::KeloTreeCheckRequest*>(lParam);
      auto& tree = static_cast<layer_tree&>(TreeCtrl());
      const Kelo::CKeloTreeItem item(tree, request->item);
      // The flags must change before UpdateState, which would otherwise work from the old ones.
      set_below(tree, request->item, request->requestedCheck != 0);
      tree.UpdateState(item);
      return 0;
    }
    return CKeloTreePaneT::WindowProc(msg, wParam, lParam);
  }

 private:
  // Sets the item, then recurses into each child, so unchecking Rivers also unchecks its three
  // reaches.
  static void set_below(layer_tree& tree, kwin::HTREEITEM item, bool check) {
    int& f = tree.flags[item];
    f = (f & ~3) | (check ? 2 : 1);
    for (kwin::HTREEITEM h = tree.GetChildItem(item); h; h = tree.GetNextSiblingItem(h)) set_below(tree, h, check);
  }
};

struct layer_tree_pane::parts {
  explicit parts(Kelo::CKeloModule& module) : pane(module) {}
  kwin::CImageList checks;  // outlives the tree that shows it
  layer_pane pane;
};

layer_tree_pane::layer_tree_pane(Kelo::CKeloModule& module) : m_parts(std::make_unique<parts>(module)) {}

// Defined here because unique_ptr needs the complete type of parts to delete it.
layer_tree_pane::~layer_tree_pane() = default;

bool layer_tree_pane::create(const std::u16string& caption, const kwin::RECT& rect, unsigned treeId) {
  // The pane must exist before it gets its images and items; on failure nothing is filled.
  if (!m_parts->pane.Create(caption, rect, treeId)) return false;
  Kelo::MakeTreeCheckImages(m_parts->checks);
  m_parts->pane.SetImageList(nullptr, &m_parts->checks, static_cast<kwin::UINT>(-1), static_cast<kwin::UINT>(-1));
  m_parts->pane.fill();
  return true;
}

}  // namespace gallery
