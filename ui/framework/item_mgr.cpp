/*
 * Makes a project item the parent of several child lists and carries operations such as saving,
 * loading, visibility and removal down to them. Most calls handle the item itself first, then pass
 * to the lists in the order of their Add calls; the lists call their items, which may be managers
 * again, so the recursion covers the whole branch. The lists are held by plain pointer, and each
 * withdraws itself in its destructor.
 */
#include "ui/framework/item_mgr.h"

#include <algorithm>

#include "ui/framework/project.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

CKeloProjectItemMgrImpl::CKeloProjectItemMgrImpl(CKeloProjectItemImpl* parent, const CKeloString& name)
    : CKeloProjectItemImpl(parent, name) {}

CKeloProjectItemMgrImpl::~CKeloProjectItemMgrImpl() = default;

// Stores the address without taking ownership, so the list must not move while registered. The
// order of Add calls fixes the order of the children in the saved XML and in the tree.
void CKeloProjectItemMgrImpl::Add(CKeloProjectItemCollection& collection) { m_collections.push_back(&collection); }

void CKeloProjectItemMgrImpl::Remove(CKeloProjectItemCollection& collection) {
  m_collections.erase(std::remove(m_collections.begin(), m_collections.end(), &collection), m_collections.end());
}

dom::node CKeloProjectItemMgrImpl::Save(const dom::document& doc, const dom::node& parent) const {
  OnBeforeSave();
  // A transparent manager writes no element of its own: its children land directly in the parent's
  // element, and the parent node is what the caller gets back.
  dom::node node = IsXmlTransparent() ? parent : CKeloProjectItemImpl::Save(doc, parent);
  for (const CKeloProjectItemCollection* c : m_collections) c->Save(doc, node);
  OnAfterSave();
  return node;
}

void CKeloProjectItemMgrImpl::SaveCSV(csv_file_writer& writer) const {
  CKeloProjectItemImpl::SaveCSV(writer);
  for (const CKeloProjectItemCollection* c : m_collections) c->SaveCSV(writer);
}

bool CKeloProjectItemMgrImpl::Load(const dom::node& element) {
  OnBeforeLoad();
  CKeloProjectImpl* project = Project();
  // During an import, an item that was already in the project keeps its own properties and takes
  // in only the children. Items marked as imported read their properties as in a normal load.
  if (!project || !project->IsImporting() || HasMiscFlag(PROJECT_ITEM_IMPORTED)) {
    // A failure here ends the load before any child is read and before OnAfterLoad.
    if (!CKeloPropertyItemImpl::Load(element)) return false;
  }
  for (CKeloProjectItemCollection* c : m_collections) c->Load(element);
  return OnAfterLoad();
}

void CKeloProjectItemMgrImpl::Canonicalize() {
  CKeloProjectItemImpl::Canonicalize();
  for (CKeloProjectItemCollection* c : m_collections) c->Canonicalize();
}

bool CKeloProjectItemMgrImpl::HasImportState() const {
  if (AllowImport()) return true;
  for (const CKeloProjectItemCollection* c : m_collections)
    if (c->HasImportState()) return true;
  return false;
}

bool CKeloProjectItemMgrImpl::SetVisible(bool visible) {
  if (!CKeloProjectItemImpl::SetVisible(visible)) return false;
  // A shortcut child sets its parent's visibility: coming back here while
  // the children are being set must not start over (endless recursion).
  if (m_settingVisible) return true;
  // Bit 2 of the mode keeps a change of this item from reaching its children.
  if (!(PreventPropagationMode() & 2)) {
    m_settingVisible = true;
    for (CKeloProjectItemCollection* c : m_collections) c->SetVisible(visible);
    m_settingVisible = false;
  }
  return true;
}

bool CKeloProjectItemMgrImpl::SetValid(bool valid, bool force) {
  if (!CKeloProjectItemImpl::SetValid(valid, force)) return false;
  for (CKeloProjectItemCollection* c : m_collections) c->SetValid(valid, force);
  return true;
}

void CKeloProjectItemMgrImpl::ModifyMiscFlagsHierarchically(int clear, int set) {
  ModifyMiscFlags(clear, set);
  for (CKeloProjectItemCollection* c : m_collections) c->ModifyMiscFlagsHierarchically(clear, set);
}

bool CKeloProjectItemMgrImpl::HasMiscFlagHierarchically(int mask) const {
  if (HasMiscFlag(mask)) return true;
  for (const CKeloProjectItemCollection* c : m_collections)
    if (c->HasMiscFlagHierarchically(mask)) return true;
  return false;
}

// Visits the item before its children. A false from the handler at any depth ends the whole walk.
bool CKeloProjectItemMgrImpl::WalkItemsHierarchically(IKeloWalkItemsHandler* handler) {
  if (!handler->OnWalkItem(this)) return false;
  for (CKeloProjectItemCollection* c : m_collections)
    if (!c->WalkItemsHierarchically(handler)) return false;
  return true;
}

// Without a node of its own the item adds no children. They are inserted before Expand because a
// tree view cannot open a node that has none yet.
CKeloTreeItem CKeloProjectItemMgrImpl::InsertTree(const CKeloTreeItem& parent, const CKeloTreeItem* after) {
  CKeloTreeItem node = CKeloProjectItemImpl::InsertTree(parent, after);
  if (!node) return node;
  for (CKeloProjectItemCollection* c : m_collections) c->InsertTree(node);
  if (AutoExpandTree()) node.Expand();
  return node;
}

// Reports from the bottom up: the children are notified before the project hears of this item.
void CKeloProjectItemMgrImpl::OnObjectRemoved() {
  for (CKeloProjectItemCollection* c : m_collections) c->OnObjectRemoved();
  if (Project()) Project()->OnProjectItemRemoved(this);
}

void CKeloProjectItemMgrImpl::OnProjectClosed() {
  for (CKeloProjectItemCollection* c : m_collections) c->OnProjectClosed();
  OnObjectRemoved();
  // Must come last, since OnObjectRemoved needs the project pointer to report the removal.
  SetProject(nullptr);
}

void CKeloProjectItemMgrImpl::OnBeforeSaveProject() {
  for (CKeloProjectItemCollection* c : m_collections) c->OnBeforeSaveProject();
}

void CKeloProjectItemMgrImpl::OnAfterLoadProject() {
  for (CKeloProjectItemCollection* c : m_collections) c->OnAfterLoadProject();
}

void CKeloProjectItemMgrImpl::UpdateView() {
  for (CKeloProjectItemCollection* c : m_collections) c->UpdateView();
}

// The list that holds the item decides alone: the result tells whether the name occurs there, the
// item's own name included. The same name in another list does not count.
bool CKeloProjectItemMgrImpl::Contains(const CKeloProjectItemImpl* item, const CKeloString& name) const {
  for (const CKeloProjectItemCollection* c : m_collections)
    if (c->Contains(item)) return c->Find(name) != nullptr;
  return false;
}

// Goes through every list even after one has kept items, and returns true only if all of them end
// up empty.
bool CKeloProjectItemMgrImpl::RemoveChildren(IKeloProjectItemPredicate* predicate, CKeloTreeCtrl* tree) {
  bool all = true;
  for (CKeloProjectItemCollection* c : m_collections)
    if (!c->RemoveChildren(predicate, tree, true, true)) all = false;
  return all;
}

void CKeloProjectItemMgrImpl::OnAfterImport() {
  // The calling list has already renamed this item while the mark was set. Clearing it now makes
  // the new name count for the siblings that follow.
  ModifyMiscFlags(PROJECT_ITEM_IMPORTED, 0);
  for (CKeloProjectItemCollection* c : m_collections) c->OnAfterImport();
}

latlon_range CKeloProjectItemMgrImpl::GetBounds() const {
  latlon_range range;
  // Starts from an invalidated range, which is also the result when no child contributes.
  range.invalidate();
  for (const CKeloProjectItemCollection* c : m_collections) c->UpdateBounds(range);
  return range;
}

latlon_range CKeloProjectItemMgrImpl::GetDisplayBounds() const {
  latlon_range range;
  range.invalidate();
  for (const CKeloProjectItemCollection* c : m_collections) c->UpdateDisplayBounds(range);
  return range;
}

CKeloProjectItemImpl* CKeloProjectItemMgrImpl::FindLoadableItem(const char16_t* tag) {
  if (CKeloProjectItemImpl* own = CKeloProjectItemImpl::FindLoadableItem(tag)) return own;
  // Children of a transparent manager are saved in the parent's element, so the parent's search
  // must reach through to them. Otherwise they sit inside this item's own element and are found
  // when that is loaded.
  if (!IsXmlTransparent()) return nullptr;
  for (CKeloProjectItemCollection* c : m_collections)
    if (CKeloProjectItemImpl* found = c->FindLoadableItem(tag)) return found;
  return nullptr;
}

bool CKeloProjectItemMgrImpl::HasChildren() const {
  for (const CKeloProjectItemCollection* c : m_collections)
    if (!c->empty()) return true;
  return false;
}

// Stops at the first list that removes something; lists that do not hold the selected item return
// null and leave the tree alone.
bool CKeloProjectItemMgrImpl::DeleteSelectedObject() {
  for (CKeloProjectItemCollection* c : m_collections)
    if (c->RemoveSelectedObject(ProjectTree(), true, true)) return true;
  return false;
}

// Items that deny bulk deletion stay, and the result is true even then.
bool CKeloProjectItemMgrImpl::DeleteAllObjects() {
  for (CKeloProjectItemCollection* c : m_collections) c->RemoveAllObjects(ProjectTree(), true, true);
  return true;
}

void CKeloProjectItemMgrImpl::OnDeleteSelectedObject() {
  // The query comes last, so it is not run when the project is absent or does not permit deletion.
  if (Project() && Project()->CanDeleteItems() && QueryDeleteSelectedObject()) DeleteSelectedObject();
}

void CKeloProjectItemMgrImpl::OnUpdateDeleteSelectedObject(CKeloCmdUI* ui) {
  bool on = Project() && Project()->CanDeleteItems();
  for (CKeloProjectItemCollection* c : m_collections)
    if (on && c->DenyRemoveSelectedObject(ProjectTree())) on = false;
  ui->Enable(on);
}

void CKeloProjectItemMgrImpl::OnDeleteAllObjects() {
  if (Project() && Project()->CanDeleteItems() && QueryDeleteAllObjects()) DeleteAllObjects();
}

void CKeloProjectItemMgrImpl::OnUpdateDeleteAllObjects(CKeloCmdUI* ui) {
  ui->Enable(Project() && Project()->CanDeleteItems() && HasChildren());
}

}  // namespace Kelo
