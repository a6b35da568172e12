// Drag and drop of the tree's items: the property items decide whether a
// drag starts, which effect a target gets and what a drop does; the control
// shows the drag picture, the drop highlight and the cursor, and scrolls
// while the cursor is above or below the client area.
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/cursors.h"
#include "ui/property/property_item.h"
#include "ui/property/tree_ctrl.h"

using namespace kwin;

namespace Kelo {

namespace {

constexpr std::uintptr_t DRAG_SCROLL_TIMER = 1;

CKeloPropertyItemImpl* property_of(CKeloTreeCtrl& tree, const CTreeItem& item) {
  return CKeloTreeItem(tree, item.TreeItem()).GetRawItemPtr();
}

}  // namespace

LRESULT CKeloTreeCtrl::OnBeginDrag(const NMTREEVIEW& nm) {
  const HTREEITEM h = nm.itemNew.hItem;
  if (!h || h == TVI_ROOT) return 1;
  CKeloPropertyItemImpl* item = CKeloTreeItem(*this, h).GetRawItemPtr();
  if (!item || !item->OnBeginDrag()) return 1;
  m_dragInfo.dragItem = CTreeItem(*this, h);
  m_firstVisible = CTreeItem(*this, GetFirstVisibleItem());
  std::unique_ptr<CImageList> image(CreateDragImage(h));
  if (!image) return 0;
  m_dragImage = std::move(image);
  m_savedTooltipStyle = static_cast<int>(GetStyle() & TVS_NOTOOLTIPS);
  ModifyStyle(0, TVS_NOTOOLTIPS);
  SetCapture(m_hWnd);
  RECT label;
  GetItemRect(h, &label, true);
  int imageIndex = 0, selected = 0;
  GetItemImage(h, imageIndex, selected);
  const int hotX = nm.ptDrag.x - label.left + (imageIndex != 0 ? 19 : 0);
  const int hotY = nm.ptDrag.y - label.top;
  ImageList_BeginDrag(m_dragImage.get(), 0, hotX, hotY);
  m_dragInfo.dropTarget = CTreeItem();
  m_dropEffect = 0;
  Select(h, TVGN_CARET);
  SetItemState(h, 0, TVIS_SELECTED);
  InvalidateRect(m_hWnd, nullptr, true);
  UpdateWindow(m_hWnd);
  const POINT screen = ClientToScreen(m_hWnd, nm.ptDrag);
  ImageList_DragEnter(HWND{}, screen.x, screen.y);
  return 0;
}

void CKeloTreeCtrl::SetDragCursor(HCURSOR cursor) {
  m_dragCursor = cursor;
  SetWindowCursor(m_hWnd, cursor);
}

void CKeloTreeCtrl::SetScrollTimer(bool wanted, int interval) {
  if (wanted == m_scrollTimer && interval == m_scrollInterval) return;
  m_scrollTimer = wanted;
  m_scrollInterval = interval;
  if (wanted)
    SetTimer(m_hWnd, DRAG_SCROLL_TIMER, static_cast<UINT>(interval));
  else
    KillTimer(m_hWnd, DRAG_SCROLL_TIMER);
}

void CKeloTreeCtrl::OnDragMouseMove(POINT point) {
  ImageList_DragLeave(m_hWnd);
  const HTREEITEM first = GetFirstVisibleItem();
  if (first != m_firstVisible.TreeItem()) {
    UpdateWindow(m_hWnd);
    m_firstVisible = CTreeItem(*this, first);
  }
  bool autoScroll = false;
  std::uint32_t effect = 0;
  if (CKeloPropertyItemImpl* item = property_of(*this, m_dragInfo.dragItem)) {
    UINT flags = 0;
    const HTREEITEM hit = CTreeCtrl::HitTest(point, &flags);
    autoScroll = true;
    const RECT client = GetClientRect();
    if (point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom) {
      m_dragInfo.dropTarget =
          (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? CTreeItem(*this, hit) : CTreeItem();
      effect = item->OnDragMove(m_dragInfo);
      autoScroll = false;
    }
  }
  m_dropEffect = effect;
  if (effect == 1 || effect == 2 || effect == 4) {
    if (m_dragInfo.dropTarget) SelectDropTarget(m_dragInfo.dropTarget.TreeItem());
    SetDragCursor(effect == 1   ? LoadArrowNormalCopyCursor()
                  : effect == 2 ? LoadArrowNormalMoveCursor()
                                : LoadArrowNormalLinkCursor());
  } else {
    SelectDropTarget(nullptr);
    SetDragCursor(LoadSystemCursor(IDC_NO));
  }
  const POINT screen = ClientToScreen(m_hWnd, point);
  ImageList_DragMove(screen.x, screen.y);
  ImageList_DragEnter(HWND{}, screen.x, screen.y);
  SetScrollTimer(autoScroll, autoScroll ? 100 : 0);
}

void CKeloTreeCtrl::OnDragTimer() {
  if (!IsDragging()) {
    SetScrollTimer(false, 0);
    return;
  }
  const POINT p = ScreenToClient(m_hWnd, GetCursorPos());
  const RECT client = GetClientRect();
  int interval = 0;
  UINT code = 0;
  if (p.y < client.top) {
    code = SB_LINEUP;
    interval = client.top - p.y > 30 ? 50 : 100;
  } else if (p.y >= client.bottom) {
    code = SB_LINEDOWN;
    interval = p.y - client.bottom > 30 ? 50 : 100;
  } else {
    SetScrollTimer(false, 0);
    return;
  }
  ImageList_DragLeave(m_hWnd);
  SendMessage(WM_VSCROLL, code, 0);
  const POINT screen = GetCursorPos();
  ImageList_DragMove(screen.x, screen.y);
  ImageList_DragEnter(HWND{}, screen.x, screen.y);
  if (interval != m_scrollInterval) {
    m_scrollInterval = interval;
    SetTimer(m_hWnd, DRAG_SCROLL_TIMER, static_cast<UINT>(interval));
  }
}

void CKeloTreeCtrl::EndDragCommon() {
  ImageList_EndDrag();
  if (GetCapture() == m_hWnd) ReleaseCapture();
  m_dragImage.reset();
  m_dragInfo.dropTarget = CTreeItem();
  m_dragInfo.dragItem = CTreeItem();
  SetDragCursor(nullptr);
}

void CKeloTreeCtrl::OnDrop() {
  if (m_scrollTimer) SetScrollTimer(false, 0);
  if (!IsDragging()) return;
  ImageList_DragLeave(m_hWnd);
  SelectDropTarget(nullptr);
  m_dragInfo.selectAfterDrop = CTreeItem();
  // The drag ends and the tooltip bit comes back also when a drop handler throws.
  struct finish {
    CKeloTreeCtrl* tree;
    ~finish() {
      tree->EndDragCommon();
      tree->ModifyStyle(TVS_NOTOOLTIPS, static_cast<DWORD>(tree->m_savedTooltipStyle));
    }
  } done{this};
  const HTREEITEM dragged = m_dragInfo.dragItem.TreeItem();
  CKeloPropertyItemImpl* item = property_of(*this, m_dragInfo.dragItem);
  if (dragged && dragged != TVI_ROOT && item && m_dropEffect != 0 && item->OnDrop(m_dragInfo)) {
    if (const CTreeItem target = m_dragInfo.dropTarget; target && target.TreeCtrl())
      target.TreeCtrl()->Expand(target.TreeItem(), TVE_EXPAND);
    if (const CTreeItem after = m_dragInfo.selectAfterDrop; after && after.TreeCtrl())
      after.TreeCtrl()->Select(after.TreeItem(), TVGN_CARET);
  } else if (dragged) {
    Select(dragged, TVGN_CARET);
    SetItemState(dragged, TVIS_SELECTED, TVIS_SELECTED);
  }
}

void CKeloTreeCtrl::DragCancel() {
  if (!IsDragging()) return;
  ImageList_DragLeave(m_hWnd);
  SelectDropTarget(nullptr);
  if (const HTREEITEM dragged = m_dragInfo.dragItem.TreeItem()) {
    Select(dragged, TVGN_CARET);
    SetItemState(dragged, TVIS_SELECTED, TVIS_SELECTED);
  }
  EndDragCommon();
  // A cancelled drag gives the tooltip bit back as a drop does.
  ModifyStyle(TVS_NOTOOLTIPS, static_cast<DWORD>(m_savedTooltipStyle));
}

}  // namespace Kelo
