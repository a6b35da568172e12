/*
 * Runs a tree view with check boxes that can be mixed or radio style, along with dragging and
 * item-drawn icons. The check state of an item comes from the handler, is combined with the states
 * of its children from the leaves upwards, and is then written into the control as a state image.
 * A click or the space bar does not change that state: it sends a request to the parent window,
 * and the boxes change when UpdateState or UpdateChildState runs. WindowProc routes the messages,
 * and the item data is expected to point at a property item.
 */
#include "ui/property/tree_ctrl.h"

#include "platform/ui/dc.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/cursors.h"
#include "ui/property/property_item.h"

using namespace kwin;

namespace Kelo {

namespace {

// WM_TIMER messages with any other id go on to the default handling.
constexpr std::uintptr_t SCROLL_TIMER = 1;

using kwin::point_of;

}  // namespace

CKeloTreeCtrl::CKeloTreeCtrl(IKeloTreeCtrl_ItemHandler* handler) : m_handler(handler) {}

CKeloTreeCtrl::~CKeloTreeCtrl() {
  // A tree destroyed in the middle of a drag ends the drag before it releases the image being
  // dragged.
  if (IsDragging()) {
    ImageList_EndDrag();
    m_dragImage.reset();
  }
}

CKeloTreeItem CKeloTreeCtrl::GetRootItem() const {
  return CKeloTreeItem(const_cast<CKeloTreeCtrl&>(*this), CTreeCtrl::GetRootItem());
}

CKeloTreeItem CKeloTreeCtrl::GetSelectedItem() const {
  return CKeloTreeItem(const_cast<CKeloTreeCtrl&>(*this), CTreeCtrl::GetSelectedItem());
}

CKeloTreeItem CKeloTreeCtrl::HitTest(POINT point, UINT* flags) const {
  return CKeloTreeItem(const_cast<CKeloTreeCtrl&>(*this), CTreeCtrl::HitTest(point, flags));
}

CKeloTreeItem CKeloTreeCtrl::RootParent() { return CKeloTreeItem(*this, TVI_ROOT); }

// Deleting TVI_ROOT removes all items at once. Without a window there is nothing to delete and the
// result is false.
bool CKeloTreeCtrl::DeleteAllItems() {
  if (!GetWxWindow()) return false;
  return CTreeCtrl::DeleteItem(TVI_ROOT);
}

// Turns state bits into a state number: 1 is unchecked, 2 checked, 3 both and so mixed, 4 marks a
// radio item and 8 means no box. Bits 1, 2, 3 give 0, 1, 2, and the radio forms 5, 6, 7 give 3, 4,
// 5. Zero and anything with bit 8 give -1.
int CKeloTreeCtrl::TIStateToState(int flags) {
  if (flags & 8) return -1;
  return flags <= 4 ? flags - 1 : flags - 2;
}

// These answers stand for a tree without checks: state 0 gives an item no box, SetTreeItemState
// turns down a change by returning the current state, and mode 0 lets updates pass in both
// directions.
int CKeloTreeCtrl::GetTreeItemState(const CKeloTreeItem&) { return 0; }
bool CKeloTreeCtrl::SetTreeItemState(const CKeloTreeItem&, bool current, bool) { return current; }
int CKeloTreeCtrl::PreventPropagationMode(const CKeloTreeItem&) { return 0; }

tree_item_source::handle CKeloTreeCtrl::first_child(handle parent) const {
  // A null parent stands for the top level, which the control addresses as TVI_ROOT.
  return CTreeCtrl::GetChildItem(parent ? static_cast<HTREEITEM>(parent) : TVI_ROOT);
}

tree_item_source::handle CKeloTreeCtrl::next_sibling(handle item) const {
  return item ? CTreeCtrl::GetNextSiblingItem(static_cast<HTREEITEM>(item)) : nullptr;
}

uintptr_t CKeloTreeCtrl::item_data(handle item) const {
  return item ? static_cast<uintptr_t>(CTreeCtrl::GetItemData(static_cast<HTREEITEM>(item))) : 0;
}

// --- check states --------------------------------------------------------

int CKeloTreeCtrl::GetItemCheckState(const CKeloTreeItem& item) {
  // Zero means the item has no box and is passed through. Otherwise exactly one of the two low
  // bits is left set: a 4 becomes 5, an unchecked radio item, and a 3 becomes 1.
  int v = m_handler->GetTreeItemState(item);
  if (v != 0) {
    if ((v & 3) == 0) v |= 1;
    if ((v & 3) == 3) v &= ~2;  // mixed is the control's own answer
  }
  return v;
}

// childBits is the OR of the children's low bits: 1 all unchecked, 2 all checked, 3 mixed, 0 no
// child with a box. When the children agree with each other but not with the item, the handler is
// asked to follow them and returns the state it settled on. If an unchecked item with checked
// children refuses, the result is 1 | 2 = 3, shown as mixed; if it accepts, the result is 2.
int CKeloTreeCtrl::UpdateVisibleState(const CKeloTreeItem& item, int v, int childBits) {
  bool c = (v & 2) != 0;
  if ((childBits == 1 || childBits == 2) && (childBits == 2) != c) c = m_handler->SetTreeItemState(item, c, childBits == 2);
  return (v & ~3) | ((c ? 2 : 1) | childBits);
}

void CKeloTreeCtrl::WriteState(const CKeloTreeItem& item, int v) {
  // State images are counted from 1, and 0 means none, hence the + 1. The index sits in bits 12 to
  // 15: a checked item has v = 2, index 2, and is written as 0x2000. An item without a box gets 0.
  const int index = TIStateToState(v) + 1;
  SetItemState(item.TreeItem(), static_cast<UINT>(index) << 12, TVIS_STATEIMAGEMASK);
}

int CKeloTreeCtrl::UpdateStateBelow(const CKeloTreeItem& item) {
  int v = GetItemCheckState(item);
  // Bit 2 of the mode keeps the update from going down past this item; bit 1, tested elsewhere,
  // stops it going up.
  const bool descend = !(m_handler->PreventPropagationMode(item) & 2);
  if (v != 0) {
    int childBits = 0;
    // Radio children normally differ from each other, so 5 and 6 combine to 3 and would make the
    // parent look mixed. When all children are radio items and none is mixed itself, the 3 is
    // reduced to 2, checked.
    int radioSettled = 0, other = 0;
    if (descend) {
      for (HTREEITEM h = GetChildItem(item.TreeItem()); h; h = GetNextSiblingItem(h)) {
        const int r = UpdateStateBelow(CKeloTreeItem(*this, h));
        childBits |= r & 3;
        if ((r & 4) && (r & 3) != 3)
          ++radioSettled;
        else
          ++other;
      }
    }
    v = UpdateVisibleState(item, v, childBits);
    // Radio children with one chosen count as checked.
    if (radioSettled > 0 && other == 0 && (v & 3) == 3) v &= ~1;
  } else if (descend) {
    // An item without a box still has its subtree updated, but it returns 0, so the states below
    // it do not reach its parent.
    for (HTREEITEM h = GetChildItem(item.TreeItem()); h; h = GetNextSiblingItem(h))
      UpdateStateBelow(CKeloTreeItem(*this, h));
  }
  WriteState(item, v);
  return v;
}

// Climbs from the item to the top, reading the states already written to the children. The subtree
// below must therefore be up to date before this is called.
void CKeloTreeCtrl::UpdateStateAbove(CKeloTreeItem item) {
  while (item.TreeItem() && item.TreeItem() != TVI_ROOT) {
    int v = GetItemCheckState(item);
    if (v & 3) {
      int childBits = 0;
      for (HTREEITEM h = GetChildItem(item.TreeItem()); h; h = GetNextSiblingItem(h))
        childBits |= (CKeloTreeItem(*this, h).GetState() + 1) & 3;
      v = UpdateVisibleState(item, v, childBits);
    }
    WriteState(item, v);
    // The test comes after the write, so an item with bit 1 is still updated itself and only its
    // ancestors are left alone.
    if (m_handler->PreventPropagationMode(item) & 1) break;
    item = item.GetNextItem(TVGN_PARENT);
  }
}

bool CKeloTreeCtrl::UpdateState(const CKeloTreeItem& item) {
  if (!m_handler) return false;
  if (!item.TreeItem()) return true;
  // Going down first matters, because the climb afterwards reads this item's written state. A null
  // item counts as done, while a missing handler is a failure.
  UpdateStateBelow(item);
  if (!(m_handler->PreventPropagationMode(item) & 1)) UpdateStateAbove(item.GetNextItem(TVGN_PARENT));
  return true;
}

// Refreshes the children's subtrees and leaves the item itself to the climb, which starts at the
// item and not at its parent. The item's own mode bit 2 is not consulted on this path.
bool CKeloTreeCtrl::UpdateChildState(const CKeloTreeItem& item) {
  if (!m_handler) return false;
  if (!item.TreeItem()) return true;
  for (HTREEITEM h = GetChildItem(item.TreeItem()); h; h = GetNextSiblingItem(h))
    UpdateStateBelow(CKeloTreeItem(*this, h));
  UpdateStateAbove(item);
  return true;
}

void CKeloTreeCtrl::ToggleState(const CKeloTreeItem& item) {
  const int s = item.GetState();
  const HWND parent = GetParent(m_hWnd);
  if (!parent) return;
  // The request lives on the stack. That is enough because SendMessage returns only after the
  // parent has handled it, but the parent must not keep the pointer.
  KeloTreeCheckRequest request;
  request.hdr.hwndFrom = m_hWnd;
  request.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  request.hdr.code = KELO_TREE_CHECK_REQUEST;
  request.item = item.TreeItem();
  request.currentState = s;
  // Only state 0, unchecked, asks for a check. Each other state, mixed included, asks for the
  // check to be cleared.
  request.requestedCheck = s == 0 ? 1 : 0;
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&request));
}

// --- messages ----------------------------------------------------------------

LRESULT CKeloTreeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only a click on the check box is used up here. Others go on to the control, which needs
      // them for selecting and expanding.
      if (OnLButtonDown(point_of(lParam))) return 0;
      break;
    case WM_RBUTTONDOWN:
      DragCancel();
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DragCancel();
      // The key is used up even when nothing is selected, so that the control does not toggle the
      // box by itself. The WM_CHAR that follows the key is swallowed below for the same key.
      if (wParam == VK_SPACE && (GetStyle() & TVS_CHECKBOXES)) {
        const CKeloTreeItem caret = GetSelectedItem();
        if (caret) ToggleState(caret);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == u' ' && (GetStyle() & TVS_CHECKBOXES)) return 0;
      break;
    case WM_MOUSEMOVE:
      if (IsDragging() && m_dragInfo.dragItem) OnDragMouseMove(point_of(lParam));
      break;
    case WM_LBUTTONUP:
      OnDrop();
      break;
    case WM_MOUSEWHEEL: {
      // The drag image is taken off the window before the control scrolls. Afterwards the move
      // handler runs at the current cursor position, because a different item may now lie under a
      // mouse that has not moved.
      if (IsDragging()) ImageList_DragLeave(m_hWnd);
      const LRESULT r = DefWindowProc(msg, wParam, lParam);
      if (IsDragging() && m_dragInfo.dragItem) OnDragMouseMove(ScreenToClient(m_hWnd, GetCursorPos()));
      return r;
    }
    case WM_TIMER:
      if (wParam == SCROLL_TIMER) {
        OnDragTimer();
        return 0;
      }
      break;
    case WM_CANCELMODE: {
      const LRESULT r = DefWindowProc(msg, wParam, lParam);
      DragCancel();
      return r;
    }
    case WM_CONTEXTMENU:
      OnContextMenu(HWND{static_cast<std::uint32_t>(wParam)}, point_of(lParam));
      return 0;
    case WM_SETREDRAW:
      // Windows has no message to ask whether redrawing is on, so the setting is noted as it
      // passes through.
      m_redraw = wParam != 0;
      break;
    case OCM_NOTIFY: {
      // The tree's own notifications, sent to the parent and reflected back to this window. Those
      // not handled here take the default path.
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->code == TVN_BEGINDRAG) return OnBeginDrag(*reinterpret_cast<NMTREEVIEW*>(lParam));
      if (hdr && hdr->code == NM_CUSTOMDRAW) return OnCustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
      break;
    }
    default: break;
  }
  return DefWindowProc(msg, wParam, lParam);
}

bool CKeloTreeCtrl::OnLButtonDown(POINT point) {
  if (!(GetStyle() & TVS_CHECKBOXES)) return false;
  UINT flags = 0;
  const CKeloTreeItem item = HitTest(point, &flags);
  if (!item || !(flags & TVHT_ONITEMSTATEICON)) return false;
  // The item is selected before the request goes out, so the parent already sees it as the current
  // one.
  Select(item.TreeItem(), TVGN_CARET);
  ToggleState(item);
  return true;
}

LRESULT CKeloTreeCtrl::OnCustomDraw(NMTVCUSTOMDRAW& nm) {
  // The item stages arrive only if this first stage asks for them, and the stage after painting
  // only for items that can draw themselves. That way the icon is drawn last, on top of the
  // control's own painting.
  if (nm.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  // The item data must be null or a CKeloPropertyItemImpl pointer. The cast does not check this,
  // and the dynamic_cast calls below depend on it.
  const auto* item = reinterpret_cast<CKeloPropertyItemImpl*>(nm.lItemlParam);
  if (nm.dwDrawStage == CDDS_ITEMPREPAINT)
    return item && dynamic_cast<const IKeloCustomDrawTreeItem*>(item) ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
  if (nm.dwDrawStage == CDDS_ITEMPOSTPAINT && item && nm.hdc) {
    RECT label;
    // The last argument asks for the rectangle of the text alone. The icon gets 16 pixels to its
    // left with a gap of 2: a label starting at 40 gives an icon from 22 to 38.
    if (GetItemRect(reinterpret_cast<HTREEITEM>(nm.dwItemSpec), &label, true))
      if (auto* custom = dynamic_cast<IKeloCustomDrawTreeItem*>(const_cast<CKeloPropertyItemImpl*>(item)))
        custom->DrawTreeItemIcon(nm.hdc, RECT{label.left - 18, label.top, label.left - 2, label.bottom});
  }
  return 0;
}

// --- redraw guard ------------------------------------------------------------

CKeloTreeCtrl::CDisableRedraw::CDisableRedraw(CKeloTreeCtrl* tree) : m_tree(tree) {
  // Guards can be nested. One that finds redrawing already off leaves m_switched unset, so only
  // the guard that turned it off turns it on again.
  if (m_tree && m_tree->IsRedrawEnabled()) {
    m_switched = true;
    if (m_tree->GetWxWindow()) m_tree->SendMessage(WM_SETREDRAW, 0, 0);
  }
}

CKeloTreeCtrl::CDisableRedraw::~CDisableRedraw() {
  // The window is checked again because it may have been destroyed while the guard was alive. The
  // tree object itself must outlive the guard.
  if (m_switched && m_tree && m_tree->GetWxWindow()) SetRedraw(true);
}

void CKeloTreeCtrl::CDisableRedraw::SetRedraw(bool redraw) {
  if (!m_tree->GetWxWindow()) return;
  if (redraw) InvalidateRect(m_tree->GetSafeHwnd(), nullptr, true);
  m_tree->SendMessage(WM_SETREDRAW, redraw ? 1 : 0, 0);
}

}  // namespace Kelo
