#pragma once
// Kelo::CKeloProjectItemCollection: one ordered list of child items of a
// project item, with the loader that creates children from XML elements.
// It keeps the project tree and the check-box states in step with
// insertions and removals and makes names unique.
#include <cstdint>
#include <list>

#include "kernel/dom/dom.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/framework/project_item.h"
#include "ui/keloview_export.h"

namespace Kelo {

class csv_file_writer;

class KELOVIEW_API IKeloProjectItemLoader {
 public:
  virtual ~IKeloProjectItemLoader() = default;
  // Creates the item for tag under parent and loads it; null for an unknown tag.
  virtual intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                                   const CKeloString& tag) = 0;
};

class KELOVIEW_API CKeloNullProjectItemLoader : public IKeloProjectItemLoader {
 public:
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl*, const dom::node&, const CKeloString&) override {
    return nullptr;
  }
};

class KELOVIEW_API IKeloProjectItemEnumerator {
 public:
  virtual ~IKeloProjectItemEnumerator() = default;
  virtual bool IsEmpty() = 0;
  // The next item, null at the end.
  virtual void Next(intrusive_ptr<CKeloProjectItemImpl>& item) = 0;
};

class KELOVIEW_API CKeloProjectItemCollection {
 public:
  using item_ptr = intrusive_ptr<CKeloProjectItemImpl>;
  struct ItemData {
    item_ptr item;
    bool fixed = false;
  };
  using list_type = std::list<ItemData>;
  using iterator = list_type::iterator;
  using const_iterator = list_type::const_iterator;

  CKeloProjectItemCollection(CKeloProjectItemImpl* owner, IKeloProjectItemLoader* loader);
  CKeloProjectItemCollection(const CKeloProjectItemCollection& other);
  CKeloProjectItemCollection& operator=(const CKeloProjectItemCollection& other);
  ~CKeloProjectItemCollection();

  iterator begin() { return m_items.begin(); }
  iterator end() { return m_items.end(); }
  const_iterator begin() const { return m_items.begin(); }
  const_iterator end() const { return m_items.end(); }
  const_iterator cbegin() const { return m_items.cbegin(); }
  const_iterator cend() const { return m_items.cend(); }
  bool empty() const { return m_items.empty(); }
  std::size_t size() const { return m_items.size(); }
  ItemData& front() { return m_items.front(); }
  ItemData& back() { return m_items.back(); }
  const list_type& Items() const { return m_items; }
  CKeloProjectItemImpl* Owner() const { return m_owner; }
  bool HasFixedObjects() const { return m_hasFixed; }

  // Insertion; every form returns the item.
  item_ptr InsertObject(CKeloTreeCtrl* tree, const item_ptr& item, iterator position, bool noSelect,
                        bool markModified, bool fixed);
  item_ptr AddObject(CKeloTreeCtrl* tree, const item_ptr& item, bool noSelect, bool markModified, bool fixed = false);
  item_ptr AddFixedObject(const item_ptr& item);
  void AddObjects(CKeloTreeCtrl* tree, IKeloProjectItemEnumerator& items, bool markModified, bool fixed);

  // Removal.
  bool RemoveObject(CKeloTreeCtrl* tree, const CKeloProjectItemImpl* item, bool markModified, bool notify);
  bool RemoveObject(CKeloTreeCtrl* tree, iterator position, bool markModified, bool notify);
  item_ptr RemoveSelectedObject(CKeloTreeCtrl* tree, bool markModified, bool notify);
  bool DenyRemoveSelectedObject(CKeloTreeCtrl* tree) const;
  void RemoveAllObjects(CKeloTreeCtrl* tree, bool markModified, bool notify);
  bool RemoveChildren(IKeloProjectItemPredicate* predicate, CKeloTreeCtrl* tree, bool markModified, bool notify);
  void EnableUpdateState(CKeloTreeCtrl* tree, bool on);
  bool IsUpdateStateEnabled() const { return m_updateState; }

  // Lookup and naming over the items whose misc flags AND mask equal value.
  item_ptr Find(const char16_t* name, int mask = 0, int value = 0) const;
  bool Contains(const CKeloProjectItemImpl* item) const;
  CKeloProjectItemImpl* FindLoadableItem(const char16_t* tag) const;
  CKeloString UniqueName(const char16_t* base, int mask = 0, int value = 0) const;
  CKeloString SimpleUniqueName(const CKeloString& name, int mask = 0, int value = 0) const;
  unsigned GetMaxIndex(const char16_t* base, int mask = 0, int value = 0) const;
  unsigned GetSimpleMaxIndex(const char16_t* base, int mask = 0, int value = 0) const;

  // Forwarding over the items in list order.
  void OnObjectRemoved();
  void OnProjectClosed();
  void OnBeforeSaveProject();
  void OnAfterLoadProject();
  void UpdateView();
  void SetVisible(bool visible);
  void SetValid(bool valid, bool force);
  void ModifyMiscFlagsHierarchically(int clear, int set);
  void Canonicalize();
  void SaveCSV(csv_file_writer& writer) const;
  void Save(const dom::document& doc, const dom::node& parent) const;
  void InsertTree(const CKeloTreeItem& parent);
  void UpdateBounds(latlon_range& range) const;
  void UpdateDisplayBounds(latlon_range& range) const;
  bool HasImportState() const;
  bool HasMiscFlagHierarchically(int mask) const;
  int CountValidItems() const;
  bool HasValidItems() const;
  bool HasInvalidItems() const;
  bool WalkItemsHierarchically(IKeloWalkItemsHandler* handler) const;

  // Reads the element's child elements (comments and text are passed over).
  bool Load(const dom::node& element);
  // Gives imported items unique names and clears their imported mark.
  void OnAfterImport();

 protected:
  virtual iterator InsertToContainer(const item_ptr& item, iterator position, bool fixed);

 private:
  bool Considered(const CKeloProjectItemImpl* item, int mask, int value) const {
    return (item->GetMiscFlags() & mask) == value;
  }
  bool LoadFixedObject(const dom::node& element, const CKeloString& tag);
  CKeloTreeItem OwnerNode(CKeloTreeCtrl* tree) const;
  void PlaceInTree(const CKeloTreeItem& ownerNode, iterator position);
  void UpdateStatesFrom(CKeloTreeCtrl* tree, const CKeloTreeItem& node) const;
  void MarkModified(bool markModified) const;

  CKeloProjectItemImpl* m_owner;
  IKeloProjectItemLoader* m_loader;
  list_type m_items;
  bool m_updateState = true;
  bool m_hasFixed = false;
};

}  // namespace Kelo
