#pragma once
// Kelo::CKeloImportProjectDialog: the tree of a project about to be
// imported, with a check box per item that may be imported. Ticking marks a
// whole branch; Import is enabled while anything is marked; OK prunes the
// source project to the marked items of classes that allow import.
#include "kernel/foundation/intrusive_ptr.h"
#include "platform/ui/image_list.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/framework/project_item.h"
#include "ui/keloview_export.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

class CKeloProjectImpl;

// The import mark of a project item.
constexpr int PROJECT_ITEM_IMPORT_MARK = 1;

// Removes what is not to be imported: an item stays when it allows import
// and is marked, or when something below it stays.
class KELOVIEW_API ImportPred : public IKeloProjectItemPredicate {
 public:
  explicit ImportPred(CKeloTreeCtrl* tree) : m_tree(tree) {}
  bool Test(CKeloProjectItemImpl* item) override;

 private:
  CKeloTreeCtrl* m_tree;
};

class KELOVIEW_API CKeloImportProjectDialog : public CKeloDialog, public IKeloTreeCtrl_ItemHandler {
 public:
  enum : unsigned { IDD = 2020, IDC_TREE = 3086 };

  explicit CKeloImportProjectDialog(wxWindow* parent = nullptr);
  ~CKeloImportProjectDialog() override;

  void SetImageList(kwin::CImageList* list) { m_imageList = list; }
  intrusive_ptr<CKeloProjectImpl> m_sourceProject;

  // -1 without a source project.
  std::intptr_t DoModal() override;
  CKeloTreeCtrl& Tree() { return m_tree; }

  int GetTreeItemState(const CKeloTreeItem& item) override;
  bool SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) override;
  int PreventPropagationMode(const CKeloTreeItem& item) override;

  void OnProjectTreeCheckStateChanged(kwin::HTREEITEM item, int requested);
  void UpdateUIState() override;
  void OnOK() override;

 protected:
  bool OnInitDialog() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  CKeloTreeCtrl m_tree;
  kwin::CImageList* m_imageList = nullptr;
  kwin::CImageList m_stateImages;
};

}  // namespace Kelo
