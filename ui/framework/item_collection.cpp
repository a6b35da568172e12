/*
 * Keeps an owner's child items in one ordered list and mirrors edits in the project tree, provided
 * the tree has a window and a node for the owner. Insertions go through InsertToContainer first;
 * PlaceInTree then derives the node's position from the item's neighbours in the list. Removals
 * end in the RemoveObject that takes an iterator. m_updateState silences check-box refreshes
 * during a bulk removal, so that one refresh at the end can replace many. Load touches neither the
 * tree nor the modified flag; InsertTree builds the nodes from the list afterwards.
 */
#include "ui/framework/item_collection.h"

#include <cwchar>
#include <string_view>

#include "platform/ui/window_class.h"
#include "ui/framework/item_mgr.h"
#include "ui/framework/project.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

namespace {

// The match is exact, case included, and covers the full length. A null b counts as the empty
// name.
bool SameName(const CKeloString& a, const char16_t* b) {
  return std::u16string_view(a.GetString(), size_t(a.GetLength())) == std::u16string_view(b ? b : u"");
}

// Reads an unsigned decimal number from [first, last) as wcstoul does
// (leading blanks and a plus sign allowed); false unless the whole range was
// read and the value fits.
bool ReadDecimal(const char16_t* first, const char16_t* last, unsigned& value) {
  const char16_t* p = first;
  while (p != last && (*p == u' ' || (*p >= u'\t' && *p <= u'\r'))) ++p;
  if (p != last && *p == u'+') ++p;
  // At least one digit must follow the blanks and the sign: " +7" gives 7, while "" and "+" fail
  // here.
  if (p == last) return false;
  unsigned long long v = 0;
  for (; p != last; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    v = v * 10 + unsigned(*p - u'0');
    // Testing after each digit keeps v below 2^32 before the next multiplication, so the 64-bit
    // sum cannot overflow however long the text is. 4294967295 passes, 4294967296 fails.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = unsigned(v);
  return true;
}

}  // namespace

// Construction does not register the list with its owner. A manager reaches it only after
// CKeloProjectItemMgrImpl::Add. The loader may be null, in which case Load fills fixed items only.
CKeloProjectItemCollection::CKeloProjectItemCollection(CKeloProjectItemImpl* owner, IKeloProjectItemLoader* loader)
    : m_owner(owner), m_loader(loader) {}

// The copy points to the same item objects rather than to clones, and it is not added to the
// owner's manager.
CKeloProjectItemCollection::CKeloProjectItemCollection(const CKeloProjectItemCollection& other)
    : m_owner(other.m_owner),
      m_loader(other.m_loader),
      m_items(other.m_items),
      m_updateState(other.m_updateState),
      m_hasFixed(other.m_hasFixed) {}

CKeloProjectItemCollection& CKeloProjectItemCollection::operator=(const CKeloProjectItemCollection& other) {
  if (this != &other) {
    m_owner = other.m_owner;
    m_loader = other.m_loader;
    m_items = other.m_items;
    m_updateState = other.m_updateState;
    m_hasFixed = other.m_hasFixed;
  }
  return *this;
}

// A manager stores the plain address of each list, so the address must be withdrawn before it
// dangles. For an owner that is not a manager the cast gives null and nothing happens.
CKeloProjectItemCollection::~CKeloProjectItemCollection() {
  if (auto* mgr = dynamic_cast<CKeloProjectItemMgrImpl*>(m_owner)) mgr->Remove(*this);
}

// Inserts before position, so end() appends. An override may choose another place, which is why
// callers go on with the returned iterator and not with the one they passed.
CKeloProjectItemCollection::iterator CKeloProjectItemCollection::InsertToContainer(const item_ptr& item,
                                                                                    iterator position, bool fixed) {
  return m_items.insert(position, ItemData{item, fixed});
}

void CKeloProjectItemCollection::MarkModified(bool markModified) const {
  if (markModified && m_owner->Project()) m_owner->Project()->SetModified(true);
}

// Gives an empty node when there is no tree, no window, no root or no node for the owner. Callers
// take that as "not displayed" and change the list alone.
CKeloTreeItem CKeloProjectItemCollection::OwnerNode(CKeloTreeCtrl* tree) const {
  if (!tree || !tree->GetSafeHwnd()) return CKeloTreeItem();
  CKeloTreeItem root = tree->GetRootItem();
  if (!root) return CKeloTreeItem();
  return root.FindItem(m_owner);
}

void CKeloProjectItemCollection::UpdateStatesFrom(CKeloTreeCtrl* tree, const CKeloTreeItem& node) const {
  if (tree && node && tree->ItemHandler()) tree->UpdateState(node);
}

// Expects the item to be in the list already, since the neighbours of position decide where the
// node goes. The owner is asked first through GetInsertBefore; only if it declines does the list
// order count.
void CKeloProjectItemCollection::PlaceInTree(const CKeloTreeItem& ownerNode, iterator position) {
  CKeloProjectItemImpl* item = position->item.get();
  CKeloTreeItem after;
  bool chosen = m_owner->GetInsertBefore(ownerNode, item, after);
  CKeloTreeItem node;
  if (!chosen) {
    // This test precedes the one for the last place, so an item that is alone in the list is
    // inserted with TVI_FIRST.
    if (position == m_items.begin()) {
      CKeloTreeItem first(*static_cast<CKeloTreeCtrl*>(ownerNode.TreeCtrl()), kwin::TVI_FIRST);
      node = item->InsertTree(ownerNode, &first);
    } else if (std::next(position) == m_items.end()) {
      node = item->InsertTree(ownerNode, nullptr);
    } else {
      // For a middle place the node follows that of the previous item: inserting B into A, C looks
      // up A's node. If A has no node, the call falls back to the form used for the last item.
      CKeloTreeItem previous = ownerNode.FindItem(std::prev(position)->item.get());
      node = item->InsertTree(ownerNode, previous ? &previous : nullptr);
    }
  } else {
    node = item->InsertTree(ownerNode, &after);
  }
  (void)node;
}

// The common path of single insertions. The list is changed and the project marked even if no tree
// is shown; the tree steps follow only when the owner has a node.
CKeloProjectItemCollection::item_ptr CKeloProjectItemCollection::InsertObject(CKeloTreeCtrl* tree,
                                                                              const item_ptr& item,
                                                                              iterator position, bool noSelect,
                                                                              bool markModified, bool fixed) {
  // The flag spares lists without fixed items a scan. It is not reset when a fixed item is
  // removed, which does no harm because the scans also test each entry's own fixed flag.
  if (fixed) m_hasFixed = true;
  iterator at = InsertToContainer(item, position, fixed);
  MarkModified(markModified);
  CKeloTreeItem ownerNode = OwnerNode(tree);
  if (ownerNode) {
    PlaceInTree(ownerNode, at);
    CKeloTreeItem node = ownerNode.FindItem(item.get());
    if (node) {
      if (item->HasVisibleState()) {
        if (m_updateState && tree->ItemHandler()) UpdateStatesFrom(tree, node);
      } else {
        // Clearing the state image bits takes the check box away from an item that has no visible
        // state.
        tree->SetItemState(node.TreeItem(), 0, kwin::TVIS_STATEIMAGEMASK);
      }
      if (!noSelect) node.Select();
    }
  }
  return item;
}

CKeloProjectItemCollection::item_ptr CKeloProjectItemCollection::AddObject(CKeloTreeCtrl* tree,
                                                                           const item_ptr& item, bool noSelect,
                                                                           bool markModified, bool fixed) {
  return InsertObject(tree, item, m_items.end(), noSelect, markModified, fixed);
}

// Passes no tree and leaves the project unmodified, so setting up an owner's fixed children does
// not count as an edit.
CKeloProjectItemCollection::item_ptr CKeloProjectItemCollection::AddFixedObject(const item_ptr& item) {
  return InsertObject(nullptr, item, m_items.end(), true, false, true);
}

void CKeloProjectItemCollection::AddObjects(CKeloTreeCtrl* tree, IKeloProjectItemEnumerator& items,
                                            bool markModified, bool fixed) {
  // Leaving here keeps the project unmodified when there is nothing to add.
  if (items.IsEmpty()) return;
  MarkModified(markModified);
  if (fixed) m_hasFixed = true;
  CKeloTreeItem ownerNode = OwnerNode(tree);
  for (;;) {
    item_ptr item;
    items.Next(item);
    if (!item) break;
    iterator at = InsertToContainer(item, m_items.end(), fixed);
    if (ownerNode) PlaceInTree(ownerNode, at);
  }
  // One refresh from the owner's node after the loop covers the whole batch, unlike InsertObject,
  // which refreshes from the new node.
  if (tree && m_updateState && m_owner->HasVisibleState()) UpdateStatesFrom(tree, ownerNode);
}

bool CKeloProjectItemCollection::RemoveObject(CKeloTreeCtrl* tree, const CKeloProjectItemImpl* item,
                                              bool markModified, bool notify) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it)
    if (it->item.get() == item) return RemoveObject(tree, it, markModified, notify);
  return false;
}

// Order matters here: the item is notified while still in the list, then erased, and its node is
// deleted last. The position is invalid after the call.
bool CKeloProjectItemCollection::RemoveObject(CKeloTreeCtrl* tree, iterator position, bool markModified,
                                              bool notify) {
  // Erasing the entry may drop the last reference held elsewhere, and the item is still needed
  // below to find its node and test its state.
  item_ptr item = position->item;
  if (notify) item->OnObjectRemoved();
  m_items.erase(position);
  MarkModified(markModified);
  CKeloTreeItem ownerNode = OwnerNode(tree);
  if (ownerNode) {
    CKeloTreeItem node = ownerNode.FindItem(item.get());
    if (node) node.DeleteItem(true);
    // The item's own node is gone by now, so the refresh starts at the owner.
    if (m_updateState && item->HasVisibleState()) UpdateStatesFrom(tree, ownerNode);
  }
  m_owner->OnAfterRemoveChildren();
  return true;
}

// Climbs from the selected node to the nearest one that stands for a project item, so a selected
// sub-node acts for its item. Only that item is considered: if it denies deletion or belongs to
// another list, the result is null and no ancestor is tried.
CKeloProjectItemCollection::item_ptr CKeloProjectItemCollection::RemoveSelectedObject(CKeloTreeCtrl* tree,
                                                                                      bool markModified,
                                                                                      bool notify) {
  if (!tree || !tree->GetSafeHwnd()) return nullptr;
  for (CKeloTreeItem node = tree->GetSelectedItem(); node; node = node.GetNextItem(kwin::TVGN_PARENT)) {
    auto* item = dynamic_cast<CKeloProjectItemImpl*>(node.GetRawItemPtr());
    if (!item) continue;
    if (item->DenyDelete(false)) return nullptr;
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
      if (it->item.get() == item) {
        // Keeps the item alive for the caller after its list entry is gone.
        item_ptr held = it->item;
        RemoveObject(tree, it, markModified, notify);
        return held;
      }
    }
    return nullptr;
  }
  return nullptr;
}

// Judges the nearest project item at or above the selection without checking that it is in this
// list. No selection means no denial.
bool CKeloProjectItemCollection::DenyRemoveSelectedObject(CKeloTreeCtrl* tree) const {
  if (!tree || !tree->GetSafeHwnd()) return false;
  for (CKeloTreeItem node = tree->GetSelectedItem(); node; node = node.GetNextItem(kwin::TVGN_PARENT))
    if (auto* item = dynamic_cast<CKeloProjectItemImpl*>(node.GetRawItemPtr())) return item->DenyDelete(false);
  return false;
}

void CKeloProjectItemCollection::RemoveAllObjects(CKeloTreeCtrl* tree, bool markModified, bool notify) {
  RemoveChildren(nullptr, tree, markModified, notify);
}

// Removes the items the predicate accepts or, without a predicate, those that do not deny bulk
// deletion. The result is true when the list ends up empty, including when it was empty from the
// start.
bool CKeloProjectItemCollection::RemoveChildren(IKeloProjectItemPredicate* predicate, CKeloTreeCtrl* tree,
                                                bool markModified, bool notify) {
  bool previous = m_updateState;
  m_updateState = false;
  for (auto it = m_items.begin(); it != m_items.end();) {
    // Taken before the removal because erasing invalidates only the erased iterator. Callbacks run
    // from here must therefore not remove the following item from this list.
    auto next = std::next(it);
    CKeloProjectItemImpl* item = it->item.get();
    bool remove = predicate ? predicate->Test(item) : !item->DenyDelete(true);
    if (remove) RemoveObject(tree, it, markModified, notify);
    it = next;
  }
  // EnableUpdateState returns early if the value does not change. Forcing false first ensures that
  // the refresh runs when updates were on before, even if a callback switched them on meanwhile.
  // If they were off before, they stay off and no refresh runs.
  m_updateState = false;
  EnableUpdateState(tree, previous);
  if (tree && tree->GetSafeHwnd()) kwin::InvalidateRect(tree->GetSafeHwnd(), nullptr, false);
  return m_items.empty();
}

void CKeloProjectItemCollection::EnableUpdateState(CKeloTreeCtrl* tree, bool on) {
  if (m_updateState == on) return;
  m_updateState = on;
  if (on && tree && tree->ItemHandler()) UpdateStatesFrom(tree, OwnerNode(tree));
}

// The first match in list order wins. With mask 0 and value 0 each item qualifies; with
// PROJECT_ITEM_IMPORTED and 0 only items without that mark do.
CKeloProjectItemCollection::item_ptr CKeloProjectItemCollection::Find(const char16_t* name, int mask,
                                                                      int value) const {
  for (const ItemData& d : m_items)
    if (Considered(d.item.get(), mask, value) && SameName(d.item->Name(), name)) return d.item;
  return nullptr;
}

bool CKeloProjectItemCollection::Contains(const CKeloProjectItemImpl* item) const {
  for (const ItemData& d : m_items)
    if (d.item.get() == item) return true;
  return false;
}

// Only fixed items can receive an element, because the others are created by the loader as their
// elements are read.
CKeloProjectItemImpl* CKeloProjectItemCollection::FindLoadableItem(const char16_t* tag) const {
  if (!m_hasFixed) return nullptr;
  for (const ItemData& d : m_items)
    if (d.fixed)
      if (CKeloProjectItemImpl* found = d.item->FindLoadableItem(tag)) return found;
  return nullptr;
}

// Finds the highest number directly after base. For base "Map" and the names "Map", "Map3",
// "Map10" and "Map7b" the result is 10: the first has no digits and the last does not read as a
// number to its end. 0 means none was found.
unsigned CKeloProjectItemCollection::GetMaxIndex(const char16_t* base, int mask, int value) const {
  std::u16string_view b(base ? base : u"");
  unsigned best = 0;
  for (const ItemData& d : m_items) {
    if (!Considered(d.item.get(), mask, value)) continue;
    const CKeloString& name = d.item->Name();
    std::u16string_view n(name.GetString(), size_t(name.GetLength()));
    if (n.size() <= b.size() || n.substr(0, b.size()) != b) continue;
    unsigned v;
    if (ReadDecimal(n.data() + b.size(), n.data() + n.size(), v) && v > best) best = v;
  }
  return best;
}

CKeloString CKeloProjectItemCollection::UniqueName(const char16_t* base, int mask, int value) const {
  unsigned c = GetMaxIndex(base, mask, value) + 1;
  // Normally the first candidate is free, being one above the maximum. After 4294967295 the count
  // wraps to 0, and the loop then looks for a gap.
  for (;; ++c) {
    CKeloString candidate;
    candidate.Format(u"%s%u", base ? base : u"", c);
    if (!Find(candidate, mask, value)) return candidate;
  }
}

// Counts names of the form base(number); the length test demands at least one character between
// the brackets. "Map(12)" with base "Map" gives 12, while "Map()" is passed over.
unsigned CKeloProjectItemCollection::GetSimpleMaxIndex(const char16_t* base, int mask, int value) const {
  std::u16string_view b(base ? base : u"");
  unsigned best = 0;
  for (const ItemData& d : m_items) {
    if (!Considered(d.item.get(), mask, value)) continue;
    const CKeloString& name = d.item->Name();
    std::u16string_view n(name.GetString(), size_t(name.GetLength()));
    if (n.size() <= b.size() + 2 || n.substr(0, b.size()) != b || n[b.size()] != u'(' || n.back() != u')')
      continue;
    unsigned v;
    if (ReadDecimal(n.data() + b.size() + 1, n.data() + n.size() - 1, v) && v > best) best = v;
  }
  return best;
}

// A free name is returned unchanged. If "Map" is taken the count starts at 2, giving "Map(2)"; if
// "Map(5)" is the highest, 5 is tried first, found taken, and "Map(6)" is returned.
CKeloString CKeloProjectItemCollection::SimpleUniqueName(const CKeloString& name, int mask, int value) const {
  if (!Find(name, mask, value)) return name;
  unsigned c = GetSimpleMaxIndex(name, mask, value);
  if (c < 2) c = 2;
  for (;; ++c) {
    CKeloString candidate;
    candidate.Format(u"%s(%d)", name.GetString(), int(c));
    if (!Find(candidate, mask, value)) return candidate;
  }
}

void CKeloProjectItemCollection::OnObjectRemoved() {
  for (ItemData& d : m_items) d.item->OnObjectRemoved();
}
void CKeloProjectItemCollection::OnProjectClosed() {
  for (ItemData& d : m_items) d.item->OnProjectClosed();
}
void CKeloProjectItemCollection::OnBeforeSaveProject() {
  for (ItemData& d : m_items) d.item->OnBeforeSaveProject();
}
void CKeloProjectItemCollection::OnAfterLoadProject() {
  for (ItemData& d : m_items) d.item->OnAfterLoadProject();
}
void CKeloProjectItemCollection::UpdateView() {
  for (ItemData& d : m_items) d.item->UpdateView();
}
void CKeloProjectItemCollection::SetVisible(bool visible) {
  for (ItemData& d : m_items) d.item->SetVisible(visible);
}
void CKeloProjectItemCollection::SetValid(bool valid, bool force) {
  for (ItemData& d : m_items) d.item->SetValid(valid, force);
}
void CKeloProjectItemCollection::ModifyMiscFlagsHierarchically(int clear, int set) {
  for (ItemData& d : m_items) d.item->ModifyMiscFlagsHierarchically(clear, set);
}
void CKeloProjectItemCollection::Canonicalize() {
  for (ItemData& d : m_items) d.item->Canonicalize();
}
void CKeloProjectItemCollection::SaveCSV(csv_file_writer& writer) const {
  for (const ItemData& d : m_items) d.item->SaveCSV(writer);
}
void CKeloProjectItemCollection::Save(const dom::document& doc, const dom::node& parent) const {
  for (const ItemData& d : m_items) d.item->Save(doc, parent);
}
void CKeloProjectItemCollection::InsertTree(const CKeloTreeItem& parent) {
  for (ItemData& d : m_items) d.item->InsertTree(parent, nullptr);
}
void CKeloProjectItemCollection::UpdateBounds(latlon_range& range) const {
  for (const ItemData& d : m_items) d.item->UpdateBounds(range);
}
void CKeloProjectItemCollection::UpdateDisplayBounds(latlon_range& range) const {
  for (const ItemData& d : m_items) d.item->UpdateDisplayBounds(range);
}
bool CKeloProjectItemCollection::HasImportState() const {
  for (const ItemData& d : m_items)
    if (d.item->HasImportState()) return true;
  return false;
}
bool CKeloProjectItemCollection::HasMiscFlagHierarchically(int mask) const {
  for (const ItemData& d : m_items)
    if (d.item->HasMiscFlagHierarchically(mask)) return true;
  return false;
}
int CKeloProjectItemCollection::CountValidItems() const {
  int n = 0;
  for (const ItemData& d : m_items)
    if (d.item->IsValid()) ++n;
  return n;
}
bool CKeloProjectItemCollection::HasValidItems() const { return CountValidItems() > 0; }
bool CKeloProjectItemCollection::HasInvalidItems() const { return CountValidItems() < int(m_items.size()); }
// A false from an item stops the walk at once and is passed up, so the handler can end the
// traversal of the whole tree.
bool CKeloProjectItemCollection::WalkItemsHierarchically(IKeloWalkItemsHandler* handler) const {
  for (const ItemData& d : m_items)
    if (!d.item->WalkItemsHierarchically(handler)) return false;
  return true;
}

// A false from the item's own Load is reported like an unclaimed tag, and Load then offers the
// element to m_loader.
bool CKeloProjectItemCollection::LoadFixedObject(const dom::node& element, const CKeloString& tag) {
  if (!m_hasFixed) return false;
  for (ItemData& d : m_items) {
    if (!d.fixed) continue;
    if (CKeloProjectItemImpl* found = d.item->FindLoadableItem(tag)) return found->Load(element);
  }
  return false;
}

// Fixed items get the first chance at an element, so they are filled in place and not created
// twice. An element that nobody takes is skipped, and the result is true regardless.
bool CKeloProjectItemCollection::Load(const dom::node& element) {
  // Comments and text among the children are passed over: stopping at the
  // first of them would drop every item after it at the next save.
  for (dom::node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != dom::node_element) continue;
    CKeloString tag = child.name();
    if (LoadFixedObject(child, tag)) continue;
    if (!m_loader) continue;
    item_ptr item = m_loader->Load(m_owner, child, tag);
    if (item) InsertToContainer(item, m_items.end(), false);
  }
  return true;
}

// Compares each imported item only with unmarked ones, so it does not clash with itself. With
// "Map" present, an imported "Map" becomes "Map(2)". The item's OnAfterImport must follow the
// renaming: once its mark is cleared, later imported siblings see the new name as taken.
void CKeloProjectItemCollection::OnAfterImport() {
  for (ItemData& d : m_items) {
    if (d.item->HasMiscFlag(PROJECT_ITEM_IMPORTED))
      d.item->Rename(SimpleUniqueName(d.item->Name(), PROJECT_ITEM_IMPORTED, 0));
    d.item->OnAfterImport();
  }
}

}  // namespace Kelo
