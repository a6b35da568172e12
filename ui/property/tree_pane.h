#pragma once
// Kelo::CKeloTreePane_Base: a docking pane filled with one tree control of
// property items; Kelo::CKeloTreePaneT owns a tree of its own class, which is
// also its own item handler. Becoming the active pane is told to the pane's
// window as WM_NOTIFY code 1001 from the tree.
#include <string>

#include "platform/ui/tree_ctrl.h"
#include "ui/controls/kelo_pane.h"
#include "ui/keloview_export.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

class KELOVIEW_API CKeloTreePane_Base : public CKeloDockablePane {
 public:
  ~CKeloTreePane_Base() override;

  // Stores the tree's id, then makes the pane (whose creation makes the tree).
  bool Create(const std::u16string& caption, const kwin::RECT& rect, kwin::UINT treeId,
              kwin::DWORD style = kwin::AFX_DEFAULT_PANE_STYLE, kwin::DWORD extraStyle = 0, bool hasGripper = true,
              kwin::DWORD tabbedStyle = kwin::AFX_CBRS_REGULAR_TABS,
              kwin::DWORD controlBarStyle = kwin::AFX_DEFAULT_DOCKING_PANE_STYLE);
  // Either list may be null (left as it is); the folder indices always change.
  void SetImageList(kwin::CImageList* normal, kwin::CImageList* state, kwin::UINT openFolderIndex,
                    kwin::UINT closeFolderIndex);
  void OnPaneActivate() override;

  CKeloTreeCtrl& TreeCtrl() { return m_tree; }
  const CKeloTreeCtrl& TreeCtrl() const { return m_tree; }
  explicit operator bool() const { return m_tree.GetWxWindow() != nullptr; }
  kwin::UINT TreeId() const { return m_treeId; }

 protected:
  CKeloTreePane_Base(CKeloModule& module, CKeloTreeCtrl& tree);
  bool OnCreate() override;
  void OnSize(const kwin::SIZE& size) override;

  kwin::DWORD m_treeStyle = 0x50800127;  // child, visible, border, buttons, lines, lines at root, selection shown, check boxes

 private:
  CKeloTreeCtrl& m_tree;
  kwin::UINT m_treeId = static_cast<kwin::UINT>(-1);
};

template <class T>
class CKeloTreePaneT : public CKeloTreePane_Base {
 public:
  explicit CKeloTreePaneT(CKeloModule& module)
      : CKeloTreePane_Base(module, m_treeMember), m_treeMember(static_cast<IKeloTreeCtrl_ItemHandler*>(&m_treeMember)) {}
  ~CKeloTreePaneT() override = default;

 private:
  T m_treeMember;
};

}  // namespace Kelo
