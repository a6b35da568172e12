/*
 * Lets a whole group of project items answer as a single one: calls such as Save, SetVisible or
 * GetBounds are overrides of the item interface, and the children are reached through
 * m_collections. That list stores plain pointers, so a registered collection has to stay alive and
 * at the same address while it is listed. Derived classes adapt saving, loading and deleting
 * through the virtual methods near the end of the public part.
 */
#pragma once
// Kelo::CKeloProjectItemMgrImpl: a project item with children. The children
// live in collections that the concrete manager declares as members and adds
// with Add; every hierarchical operation runs over the collections in order.
#include <vector>

#include "ui/framework/item_collection.h"
#include "ui/framework/project_item.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloProjectItemMgrImpl : public CKeloProjectItemImpl {
 public:
  using collection_list = std::vector<CKeloProjectItemCollection*>;

  CKeloProjectItemMgrImpl(CKeloProjectItemImpl* parent, const CKeloString& name);
  // The members of a derived class are already destroyed when this destructor runs, so pointers in
  // m_collections that lead to such members must not be followed here.
  ~CKeloProjectItemMgrImpl() override;

  void Add(CKeloProjectItemCollection& collection);
  void Remove(CKeloProjectItemCollection& collection);
  // These are plain vector iterators: an Add or Remove during a walk can invalidate them.
  collection_list::const_iterator beginCollection() const { return m_collections.begin(); }
  collection_list::const_iterator endCollection() const { return m_collections.end(); }

  dom::node Save(const dom::document& doc, const dom::node& parent) const override;
  void SaveCSV(csv_file_writer& writer) const override;
  bool Load(const dom::node& element) override;
  void Canonicalize() override;

  bool LookupOnDblClk() const override { return false; }
  // The argument is ignored, so a manager refuses deletion unless a derived class overrides this.
  bool DenyDelete(bool) const override { return true; }
  bool HasImportState() const override;
  bool SetVisible(bool visible) override;
  bool SetValid(bool valid, bool force) override;
  void ModifyMiscFlagsHierarchically(int clear, int set) override;
  bool HasMiscFlagHierarchically(int mask) const override;
  bool WalkItemsHierarchically(IKeloWalkItemsHandler* handler) override;
  CKeloTreeItem InsertTree(const CKeloTreeItem& parent, const CKeloTreeItem* after) override;
  void OnObjectRemoved() override;
  void OnProjectClosed() override;
  void OnBeforeSaveProject() override;
  void OnAfterLoadProject() override;
  bool Contains(const CKeloProjectItemImpl* item, const CKeloString& name) const override;
  void UpdateView() override;
  bool RemoveChildren(IKeloProjectItemPredicate* predicate, CKeloTreeCtrl* tree) override;
  void OnAfterImport() override;
  latlon_range GetBounds() const override;
  latlon_range GetDisplayBounds() const override;
  CKeloProjectItemImpl* FindLoadableItem(const char16_t* tag) override;

  virtual bool HasChildren() const;
  virtual bool AutoExpandTree() const { return false; }
  // The save hooks are const because Save is; the load hooks may change the object, as Load does.
  virtual void OnBeforeSave() const {}
  virtual void OnAfterSave() const {}
  virtual void OnBeforeLoad() {}
  virtual bool OnAfterLoad() { return true; }
  virtual bool DeleteSelectedObject();
  virtual bool DeleteAllObjects();

 protected:
  // For message maps of derived classes.
  void OnDeleteSelectedObject();
  void OnUpdateDeleteSelectedObject(CKeloCmdUI* ui);
  void OnDeleteAllObjects();
  void OnUpdateDeleteAllObjects(CKeloCmdUI* ui);

 private:
  collection_list m_collections;
  bool m_settingVisible = false;
};

}  // namespace Kelo
