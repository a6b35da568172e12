/*
 * Ties a project to its files, its tree and the property grid. A project is its own Project() from
 * construction until CloseProject, which detaches the views, removes the working folder and clears
 * that link. File names are prepared in a separate structure and then committed; the working
 * folder is made on first request. Tree operations look up an item's node through NodeOf and do
 * nothing when there is none. SaveTreeExpansion and RestoreTreeExpansion carry the open branches
 * across a RefreshTree by way of flags on the items.
 */
#include "ui/framework/project.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "kernel/xml/handler_manager.h"
#include "platform/ui/window_class.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/file_dialogs.h"
#include "ui/framework/project_file_ops.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

CKeloProjectImpl::CKeloProjectImpl(CKeloModule& module, const CKeloString& name, int flags)
    : CKeloProjectItemMgrImpl(nullptr, name), m_module(&module), m_dataMgr(this), m_flags(flags) {
  // Marks the project as open; the destructor and CloseProject rely on this link.
  SetProject(this);
}

CKeloProjectImpl::~CKeloProjectImpl() {
  // Skipped if the project was closed before. Derived parts are already destroyed here, so a
  // derived class that needs its own overrides to run during closing must have CloseProject called
  // before deletion.
  if (Project() == this) CloseProject();
  m_workDataFolder = nullptr;
  m_dataFolder = nullptr;
}

void CKeloProjectImpl::SetModified(bool modified) {
  // Setting the same state again does not touch the frame. The mark belongs to the active project,
  // so a change in another one is just stored.
  if (modified == m_modified) return;
  m_modified = modified;
  if (IsActiveProject()) UpdateFrameModifiedMark();
}

void CKeloProjectImpl::SetModifiedInternal(bool modified) { SetModified(modified); }

bool CKeloProjectImpl::OnQuerySaveProject(const pathname&) { return true; }

void CKeloProjectImpl::OnProjectItemRemoved(CKeloProjectItemImpl*) {}

bool CKeloProjectImpl::ShowRange(const latlon_range&) { return false; }

// ---- closing ----

void CKeloProjectImpl::CloseProject() {
  // The members are cleared before anything is called, so refresh requests arriving during the
  // close find no tree or grid and do nothing.
  CKeloTreeCtrl* tree = m_tree;
  CKeloPropertyCtrl* prop = m_propCtrl;
  m_tree = nullptr;
  m_propCtrl = nullptr;
  if (prop) {
    // The grid may be showing an item of another project, which has to stay.
    auto* shown = dynamic_cast<CKeloProjectItemImpl*>(prop->GetCurrentProperty().get());
    if (shown && shown->Project() == this) prop->SetProperty(nullptr);
  }
  // Runs while the tree nodes, the working folder and the Project() link still exist.
  OnProjectClosed();
  if (tree && tree->GetSafeHwnd()) tree->DeleteAllItems();
  // A failed creation leaves a folder object made without a path; the check keeps DeleteTree from
  // being given an empty one.
  if (m_workDataFolder && !m_workDataFolder->path().empty()) ProjectFileOps().DeleteTree(m_workDataFolder->path());
  m_workDataFolder = nullptr;
  SetProject(nullptr);
}

// ---- file names and folders ----

void CKeloProjectImpl::NormalizePath(pathname& path) {
  // Names on disk use '/' here; the full and long forms settle the rest.
  pathname full = path.get_full_pathname();
  // An empty result means the conversion gave nothing, and the path keeps its previous form.
  if (!full.empty()) path = full;
  pathname longer = path.get_long_pathname();
  if (!longer.empty()) path = longer;
}

// The suffix follows the complete file name, extension included: "/maps/a.prj" gives
// "/maps/a.prj.data/".
void CKeloProjectImpl::DataFolderFromFileName(pathname& out, const pathname& file) {
  out = file + u".data";
  out.append_sepchar(u'/');
}

// Works on the passed structure alone, so an exception here leaves the project with its old names.
// The folders derive from the normalized file, which must therefore be settled first.
void CKeloProjectImpl::SetupSetFileName(const pathname& file, SetFileNameData& data) {
  data.file = file;
  NormalizePath(data.file);
  data.folder = data.file.dirname();
  data.folder.append_sepchar_gracefully(u'/');
  pathname dataFolder;
  DataFolderFromFileName(dataFolder, data.file);
  data.dataFolder = new shared_pathname_impl(dataFolder);
}

void CKeloProjectImpl::CommitSetFileName(SetFileNameData& data) {
  // Replaces the shared object and does not edit its path, so whoever still holds the old one
  // keeps the old folder.
  m_dataFolder = data.dataFolder;
  *m_fileName = data.file;
  m_projectFolder = data.folder;
}

void CKeloProjectImpl::SetFileName(const pathname& file) {
  SetFileNameData data;
  SetupSetFileName(file, data);
  CommitSetFileName(data);
}

bool CKeloProjectImpl::SelectProjectFolder(pathname& path) {
  CKeloString title = keloview_resources().getString(keloview_text::selectProjectFolder);
  return KeloSelectSpecificFolder(path, title, nullptr, nullptr);
}

// The result is null if creation is declined, or if CreateWorkDataFolder decides that no folder is
// wanted. After a failed attempt it is an object without a path, so the attempt is not repeated.
const intrusive_ptr<shared_pathname_impl>& CKeloProjectImpl::WorkDataFolder(bool doNotCreate) {
  if (!m_workDataFolder && !doNotCreate) CreateWorkDataFolder();
  return m_workDataFolder;
}

bool CKeloProjectImpl::CreateWorkDataFolder() {
  const char16_t* prefix = WorkDataFolderPrefix();
  // Having no use for a folder is not a failure: the result is true and m_workDataFolder stays
  // null.
  if (!m_dataMgr.IsEnabled() || !prefix || !*prefix) return true;
  pathname temp;
  if (temp.get_temp_path()) {
    // mkdtemp makes the folder private (mode 0700) with a unique name.
    std::string pattern = (temp + prefix).native() + "XXXXXX";
    // mkdtemp overwrites the six X in place, so the pattern must be a writable buffer ending in
    // them: "/tmp/abcXXXXXX" may become "/tmp/abcq3Zt9L".
    if (::mkdtemp(pattern.data())) {
      pathname made(from_utf8(pattern.c_str()));
      NormalizePath(made);
      made.append_sepchar(u'/');
      m_workDataFolder = new shared_pathname_impl(made);
      return true;
    }
  }
  m_workDataFolder = new shared_pathname_impl();
  return false;
}

// ---- permissions ----

bool CKeloProjectImpl::CanDefineItems() const {
  // A running handler that can be terminated does not stand in the way here, whereas
  // CanDeleteItems refuses during any active handler.
  handler_manager* mgr = HandlerMgr();
  return !mgr || !mgr->active_handler() || mgr->is_handler_terminatable();
}

bool CKeloProjectImpl::CanDeleteItems() const {
  handler_manager* mgr = HandlerMgr();
  return !mgr || !mgr->active_handler();
}

bool CKeloProjectImpl::CanSaveProject() const { return CanDeleteItems(); }

// ---- the property grid ----

void CKeloProjectImpl::RefreshProperty(CKeloProjectItemImpl* item) {
  if (m_propCtrl && m_propCtrl->GetCurrentProperty().get() == item) m_propCtrl->invalidate(nullptr, false);
}

void CKeloProjectImpl::RefreshProperty(CKeloProjectItemImpl* item, const CKeloPropertyValue& value) {
  if (m_propCtrl) m_propCtrl->refresh_item(item, &value);
}

intrusive_ptr<CKeloPropertyItemImpl> CKeloProjectImpl::GetCurrentProperty() const {
  return m_propCtrl ? m_propCtrl->GetCurrentProperty() : intrusive_ptr<CKeloPropertyItemImpl>();
}

// ---- the tree ----

namespace {

// An empty result covers a missing tree, window, item or root as well as an item without a node,
// so callers need a single test.
CKeloTreeItem NodeOf(CKeloTreeCtrl* tree, const CKeloProjectItemImpl* item) {
  if (!tree || !tree->GetSafeHwnd() || !item) return CKeloTreeItem();
  CKeloTreeItem root = tree->GetRootItem();
  return root ? root.FindItem(item) : CKeloTreeItem();
}

// Depth first, a node's children before the node itself.
void WalkNodes(CKeloTreeCtrl& tree, kwin::HTREEITEM first, const std::function<void(kwin::HTREEITEM)>& visit) {
  // The next sibling is read after the visit, so the visitor must not delete the node it is given.
  for (kwin::HTREEITEM node = first; node; node = tree.GetNextSiblingItem(node)) {
    if (kwin::HTREEITEM child = tree.GetChildItem(node)) WalkNodes(tree, child, visit);
    visit(node);
  }
}

CKeloProjectItemImpl* ItemOfNode(CKeloTreeCtrl& tree, kwin::HTREEITEM node) {
  return dynamic_cast<CKeloProjectItemImpl*>(CKeloTreeItem(tree, node).GetRawItemPtr());
}

}  // namespace

// The result tells whether the item has a node, even if there is no item handler to update it.
bool CKeloProjectImpl::UpdateState(CKeloProjectItemImpl* item) {
  CKeloTreeItem node = NodeOf(m_tree, item);
  if (!node) return false;
  if (m_tree->ItemHandler()) m_tree->UpdateState(node);
  return true;
}

bool CKeloProjectImpl::RedrawTree(CKeloProjectItemImpl* item) {
  CKeloTreeItem node = NodeOf(m_tree, item);
  if (!node) return false;
  return node.Invalidate();
}

void CKeloProjectImpl::RefreshTree() {
  if (!m_tree) return;
  UpdateFrameModifiedMark();
  SetFrameDocumentName(Name());
  // The grid lets go of its item before the tree is rebuilt.
  if (m_propCtrl) m_propCtrl->SetProperty(nullptr);
  if (!m_tree->GetSafeHwnd()) return;
  {
    // Redrawing is off until the end of this block; the invalidation has to come after it to show
    // the finished tree.
    CKeloTreeCtrl::CDisableRedraw noRedraw(m_tree);
    m_tree->DeleteAllItems();
    CKeloTreeItem root(*m_tree, kwin::TVI_ROOT);
    CKeloTreeItem node = InsertTree(root, nullptr);
    if (node && m_tree->ItemHandler()) m_tree->UpdateState(node);
  }
  kwin::InvalidateRect(m_tree->GetSafeHwnd(), nullptr, false);
}

CKeloProjectItemImpl* CKeloProjectImpl::SaveTreeExpansion() {
  if (!m_tree || !m_tree->GetSafeHwnd()) return nullptr;
  // Old flags are cleared throughout the project first, otherwise a branch closed since the last
  // save would reopen.
  ModifyMiscFlagsHierarchically(PROJECT_ITEM_EXPANDED, 0);
  CKeloTreeCtrl& tree = *m_tree;
  WalkNodes(tree, tree.GetRootItem().TreeItem(), [&](kwin::HTREEITEM node) {
    if (!tree.GetChildItem(node) || !(tree.GetItemState(node, kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED)) return;
    if (CKeloProjectItemImpl* item = ItemOfNode(tree, node)) item->ModifyMiscFlags(0, PROJECT_ITEM_EXPANDED);
  });
  // The qualified call gets the raw node handle; the tree's own GetSelectedItem returns a
  // CKeloTreeItem.
  kwin::HTREEITEM selected = tree.CTreeCtrl::GetSelectedItem();
  return selected ? ItemOfNode(tree, selected) : nullptr;
}

// Takes the item returned by SaveTreeExpansion, or null for no selection. Leaves are skipped, and
// a branch whose item lacks the flag is collapsed. Selecting waits until the walk is over, so no
// later collapse can affect it.
void CKeloProjectImpl::RestoreTreeExpansion(CKeloProjectItemImpl* selected) {
  if (!m_tree || !m_tree->GetSafeHwnd()) return;
  CKeloTreeCtrl& tree = *m_tree;
  WalkNodes(tree, tree.GetRootItem().TreeItem(), [&](kwin::HTREEITEM node) {
    if (!tree.GetChildItem(node)) return;
    CKeloProjectItemImpl* item = ItemOfNode(tree, node);
    tree.Expand(node, item && item->HasMiscFlag(PROJECT_ITEM_EXPANDED) ? kwin::TVE_EXPAND : kwin::TVE_COLLAPSE);
  });
  if (selected)
    if (CKeloTreeItem node = NodeOf(m_tree, selected)) node.Select();
}

bool CKeloProjectImpl::RenameTree(CKeloProjectItemImpl* item) {
  CKeloTreeItem node = NodeOf(m_tree, item);
  if (!node) return false;
  node.SetText(item->Name());
  // The grid may be showing the old name.
  if (m_propCtrl) m_propCtrl->invalidate(nullptr, false);
  return true;
}

bool CKeloProjectImpl::SetOverlayImage(CKeloProjectItemImpl* item, int index) {
  CKeloTreeItem node = NodeOf(m_tree, item);
  return node && node.SetOverlayImage(index);
}

bool CKeloProjectImpl::UpdateOverlayImage(CKeloProjectItemImpl* item) {
  int index = item->OverlayImageIndex();
  // A negative index means there is no overlay to set; the node keeps its image and the result is
  // false.
  return index >= 0 && SetOverlayImage(item, index);
}

// ---- commands and names ----

bool CKeloProjectImpl::OnCmdMsg(unsigned id, int code, void* extra) {
  if (!m_tree) return false;
  if (!m_tree->GetSafeHwnd()) return false;
  // Offers the command to the selected item, then to its parents, until one handles it. Reaching
  // the project ends the walk, so it does not pass the command to itself.
  for (CKeloTreeItem node = m_tree->GetSelectedItem(); node; node = node.GetNextItem(kwin::TVGN_PARENT)) {
    auto* item = dynamic_cast<CKeloProjectItemImpl*>(node.GetRawItemPtr());
    if (!item || item == this) break;
    if (item->OnCmdMsg(id, code, extra)) return true;
  }
  return false;
}

bool CKeloProjectImpl::OnPropValidate(const CKeloPropertyExchange& px) {
  if (!CKeloProjectItemMgrImpl::OnPropValidate(px)) return false;
  if (!px(m_name)) return true;
  auto* edit = dynamic_cast<const CKeloPropertyExchangeEdit*>(&px);
  // A name can be judged only from the edited text; without it the change is refused.
  if (!edit || !edit->text()) return false;
  std::u16string text(edit->text());
  auto trimmed = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'.'; };
  while (!text.empty() && trimmed(text.front())) text.erase(text.begin());
  while (!text.empty() && trimmed(text.back())) text.pop_back();
  // Blanks and dots at both ends are ignored for the check: " .a. " is judged as "a", while "..."
  // becomes empty and is refused. The trimmed text is a local copy and is not stored.
  return !text.empty() && pathname::is_valid_filename(text.c_str());
}

void CKeloProjectImpl::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  CKeloProjectItemMgrImpl::OnPropAfterEdit(px);
  // The base class goes first, so the title and the tree are refreshed after its part of the edit
  // is done.
  if (px(m_name)) OnProjectNameChanged();
}

void CKeloProjectImpl::OnProjectNameChanged() {
  if (IsActiveProject()) SetFrameDocumentName(Name());
  RenameTree(this);
}

// ---- names of new projects ----

CKeloString CKeloProjectSequence::GenerateName() {
  // The counter grows with each call and numbers are not reused. With the base name "Project" the
  // calls give "Project", "Project(2)", "Project(3)".
  ++m_count;
  CKeloString base = keloview_resources().getString(keloview_text::projectDefaultName);
  if (m_count < 2) return base;
  CKeloString name;
  name.Format(u"%s(%d)", base.GetString(), int(m_count));
  return name;
}

}  // namespace Kelo
