#pragma once
// Kelo::CKeloTreeCtrl: the tree view of property items. Check values belong
// to the host's model: the control asks an item handler for each item's
// state, combines every item with its children into checked, unchecked or
// mixed, asks the handler to accept a change where all children agree, and
// writes the result as state images. A click on a check box or Space asks
// the parent (WM_NOTIFY code 1000) to toggle; the parent changes its model
// and calls UpdateState. Drag and drop between items is decided by the
// property items; items that draw their own icon do so after the tree has
// painted their row.
#include <cstdint>
#include <memory>

#include "platform/ui/tree_ctrl.h"
#include "ui/controls/tree_item_cache.h"
#include "ui/keloview_export.h"
#include "ui/property/tree_item.h"

namespace Kelo {

// State flags of an item: bits 0-1 the check (0 none, 1 unchecked,
// 2 checked, 3 mixed), bit 2 a radio item, bit 3 a hidden check box.
class KELOVIEW_API IKeloTreeCtrl_ItemHandler {
 public:
  virtual int GetTreeItemState(const CKeloTreeItem& item) = 0;
  // Called when all children agree on a check that differs from the item's
  // own; returns the check the item has now.
  virtual bool SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) = 0;
  // Bit 0: no propagation to the parent; bit 1: the downward pass leaves
  // the children alone.
  virtual int PreventPropagationMode(const CKeloTreeItem& item) = 0;

 protected:
  ~IKeloTreeCtrl_ItemHandler() = default;
};

constexpr kwin::UINT KELO_TREE_CHECK_REQUEST = 1000;
constexpr kwin::UINT KELO_TREE_PANE_ACTIVATE = 1001;

// The toggle request sent to the parent (code 1000).
struct KeloTreeCheckRequest {
  kwin::NMHDR hdr;
  kwin::HTREEITEM item = nullptr;
  int currentState = -1;  // -1, 0, 1 or 2 as read back from the image
  int requestedCheck = 0;
};

class KELOVIEW_API CKeloTreeCtrl : public kwin::CTreeCtrl, public IKeloTreeCtrl_ItemHandler, public tree_item_source {
 public:
  explicit CKeloTreeCtrl(IKeloTreeCtrl_ItemHandler* handler = nullptr);
  ~CKeloTreeCtrl() override;

  void SetItemHandler(IKeloTreeCtrl_ItemHandler* handler) { m_handler = handler; }
  IKeloTreeCtrl_ItemHandler* ItemHandler() const { return m_handler; }

  CKeloTreeItem GetRootItem() const;
  CKeloTreeItem GetSelectedItem() const;
  CKeloTreeItem HitTest(kwin::POINT point, kwin::UINT* flags = nullptr) const;
  // The invisible root, to insert top-level items under.
  CKeloTreeItem RootParent();

  void SetFolderImage(int openIndex, int closeIndex) {
    m_openFolder = openIndex;
    m_closeFolder = closeIndex;
  }
  int OpenFolderIndex() const { return m_openFolder; }
  int CloseFolderIndex() const { return m_closeFolder; }

  // The item and its subtree, then its ancestors (unless the item stops
  // propagation). False without a handler.
  bool UpdateState(const CKeloTreeItem& item);
  // Each child's subtree, then the item and its ancestors.
  bool UpdateChildState(const CKeloTreeItem& item);

  void DragCancel();
  bool IsDragging() const { return m_dragImage != nullptr; }
  const KeloDragInfo& DragInfo() const { return m_dragInfo; }
  std::uint32_t DropEffect() const { return m_dropEffect; }
  bool ScrollTimerRunning() const { return m_scrollTimer; }
  int ScrollTimerInterval() const { return m_scrollInterval; }
  kwin::HCURSOR DragCursor() const { return m_dragCursor; }

  bool DeleteAllItems();
  bool IsRedrawEnabled() const { return m_redraw; }

  // -1 with a hidden box; the state image written is this + 1.
  static int TIStateToState(int flags);

  // The default handler: no check states, every change refused.
  int GetTreeItemState(const CKeloTreeItem& item) override;
  bool SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) override;
  int PreventPropagationMode(const CKeloTreeItem& item) override;

  // tree_item_source (null parent: the top level).
  handle first_child(handle parent) const override;
  handle next_sibling(handle item) const override;
  uintptr_t item_data(handle item) const override;

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  // Switches redraw off for its lifetime; nested guards restore it only at
  // the outermost one.
  class KELOVIEW_API CDisableRedraw {
   public:
    explicit CDisableRedraw(CKeloTreeCtrl* tree);
    ~CDisableRedraw();
    CDisableRedraw(const CDisableRedraw&) = default;
    CDisableRedraw& operator=(const CDisableRedraw&) = default;

   private:
    void SetRedraw(bool redraw);
    CKeloTreeCtrl* m_tree;
    bool m_switched = false;
  };

 protected:
  virtual void OnContextMenu(kwin::HWND, kwin::POINT) {}

 private:
  int GetItemCheckState(const CKeloTreeItem& item);
  int UpdateVisibleState(const CKeloTreeItem& item, int v, int childBits);
  int UpdateStateBelow(const CKeloTreeItem& item);
  void UpdateStateAbove(CKeloTreeItem item);
  void WriteState(const CKeloTreeItem& item, int v);
  void ToggleState(const CKeloTreeItem& item);

  bool OnLButtonDown(kwin::POINT point);
  kwin::LRESULT OnBeginDrag(const kwin::NMTREEVIEW& nm);
  kwin::LRESULT OnCustomDraw(kwin::NMTVCUSTOMDRAW& nm);
  void OnDragMouseMove(kwin::POINT point);
  void OnDragTimer();
  void OnDrop();
  void EndDragCommon();
  void SetScrollTimer(bool wanted, int interval);
  void SetDragCursor(kwin::HCURSOR cursor);

  IKeloTreeCtrl_ItemHandler* m_handler;
  int m_openFolder = -1;
  int m_closeFolder = -1;
  KeloDragInfo m_dragInfo;
  std::unique_ptr<kwin::CImageList> m_dragImage;
  std::uint32_t m_dropEffect = 0;
  CTreeItem m_firstVisible;
  int m_savedTooltipStyle = 0;
  bool m_scrollTimer = false;
  int m_scrollInterval = 0;
  bool m_redraw = true;
  kwin::HCURSOR m_dragCursor = nullptr;
};

}  // namespace Kelo
