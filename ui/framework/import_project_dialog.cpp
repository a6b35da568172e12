/*
 * Lets the user tick which items of a source project to import, then prunes the rest from that
 * project. The ticks are not kept in the dialog: they are the import mark flag on the project
 * items, which the tree reads to choose its state images and the check requests change for whole
 * branches. OK is enabled only while some item carries the mark, and pressing it runs ImportPred
 * over the project's children. The source project must be set before DoModal.
 */
#include "ui/framework/import_project_dialog.h"

#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/tree_check_images.h"
#include "ui/framework/module_images.h"
#include "ui/framework/project.h"

namespace Kelo {

namespace {

CKeloProjectItemImpl* project_item_of(const CKeloTreeItem& item) {
  return dynamic_cast<CKeloProjectItemImpl*>(item.GetRawItemPtr());
}

const CKeloLayoutMgr::LayoutData import_layout[] = {
    {CKeloImportProjectDialog::IDC_TREE, 15},
    {kwin::IDOK, 10},
    {kwin::IDCANCEL, 10},
    {CKeloLayoutMgr::END_ID, 0},
};

}  // namespace

// Decides whether an item is to be removed. An importable item with the mark answers false and
// stays, with its subtree not visited. Any other item first passes this same predicate on to its
// children, and their result becomes its own answer, so a marked item deeper down is still
// reached.
bool ImportPred::Test(CKeloProjectItemImpl* item) {
  if (item->AllowImport() && item->HasMiscFlag(PROJECT_ITEM_IMPORT_MARK)) return false;
  return item->RemoveChildren(this, m_tree);
}

CKeloImportProjectDialog::CKeloImportProjectDialog(wxWindow* parent)
    : CKeloDialog(IDD, parent, true), m_tree(this) {}

CKeloImportProjectDialog::~CKeloImportProjectDialog() = default;

const CKeloLayoutMgr::LayoutInfo& CKeloImportProjectDialog::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutInfo info = {import_layout, &CKeloDialog::m_layoutInfo};
  return info;
}

std::intptr_t CKeloImportProjectDialog::DoModal() {
  // Without a source project no dialog is opened, and the caller gets -1 rather than a button id.
  if (!m_sourceProject) return -1;
  return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources()));
}

bool CKeloImportProjectDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // The tree control must be attached before it can take image lists or items.
  m_tree.SubclassDlgItem(IDC_TREE, *this);
  if (m_imageList) m_tree.SetImageList(m_imageList, kwin::TVSIL_NORMAL);
  if (m_sourceProject)
    check_state_images(m_sourceProject->Module(), m_stateImages);
  else
    MakeTreeCheckImages(m_stateImages);
  m_tree.SetImageList(&m_stateImages, kwin::TVSIL_STATE);
  if (m_sourceProject) {
    const CKeloTreeItem inserted = m_sourceProject->InsertTree(m_tree.RootParent(), nullptr);
    m_tree.UpdateState(inserted);
  }
  UpdateUIState();
  return true;
}

int CKeloImportProjectDialog::GetTreeItemState(const CKeloTreeItem& item) {
  CKeloProjectItemImpl* p = project_item_of(item);
  if (!p) return 0;
  // A marked item gives 2 and an unmarked one 1; without an import state 8 is added, making 10 or
  // 9. Nodes that are not project items give 0.
  return (p->HasMiscFlag(PROJECT_ITEM_IMPORT_MARK) ? 2 : 1) + (p->HasImportState() ? 0 : 8);
}

bool CKeloImportProjectDialog::SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) {
  CKeloProjectItemImpl* p = project_item_of(item);
  if (!p) return current;
  // The first argument holds the flags to clear and the second those to set, so exactly one of
  // them carries the mark.
  p->ModifyMiscFlagsHierarchically(requested ? 0 : PROJECT_ITEM_IMPORT_MARK, requested ? PROJECT_ITEM_IMPORT_MARK : 0);
  // Reports the flag as the item now has it, not the requested value.
  return p->HasMiscFlag(PROJECT_ITEM_IMPORT_MARK);
}

int CKeloImportProjectDialog::PreventPropagationMode(const CKeloTreeItem& /*item*/) { return 0; }

void CKeloImportProjectDialog::OnProjectTreeCheckStateChanged(kwin::HTREEITEM handle, int requested) {
  const CKeloTreeItem item(m_tree, handle);
  if (CKeloProjectItemImpl* p = project_item_of(item)) {
    p->ModifyMiscFlagsHierarchically(requested ? 0 : PROJECT_ITEM_IMPORT_MARK, requested ? PROJECT_ITEM_IMPORT_MARK : 0);
    m_tree.UpdateState(item);
  }
  UpdateUIState();
}

void CKeloImportProjectDialog::UpdateUIState() {
  const bool marked = m_sourceProject && m_sourceProject->HasMiscFlagHierarchically(PROJECT_ITEM_IMPORT_MARK);
  enable_window(GetDlgItem(kwin::IDOK), marked);
}

void CKeloImportProjectDialog::OnOK() {
  if (m_sourceProject) {
    // The tree is passed along with the predicate at each level of the removal. This runs before
    // EndDialog, while the tree control still exists.
    ImportPred predicate(&m_tree);
    m_sourceProject->RemoveChildren(&predicate, &m_tree);
  }
  EndDialog(kwin::IDOK);
}

kwin::LRESULT CKeloImportProjectDialog::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const kwin::NMHDR*>(lParam);
    // The control id and code are checked first, because only this notification carries the larger
    // request structure behind lParam.
    if (hdr->idFrom == IDC_TREE && hdr->code == KELO_TREE_CHECK_REQUEST) {
      const auto* request = reinterpret_cast<const KeloTreeCheckRequest*>(lParam);
      OnProjectTreeCheckStateChanged(request->item, request->requestedCheck);
      return 0;
    }
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
