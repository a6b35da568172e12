/*
 * Connects a tree control to shape items: check states are read from and written to the items'
 * visibility, and custom drawing gives the rows their icons. Before a row is painted, the item is
 * asked for an image index; a negative one requests a second call after painting, in which a small
 * geometry glyph is drawn over the icon's place. Rows whose data is not a shape item keep the
 * tree's default drawing.
 */
#include "ui/graph/shape_item_tree_ctrl.h"

#include <wx/window.h>

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/image_list.h"

namespace Kelo {

using namespace kwin;

namespace {

// The row data must be a CKeloPropertyItemImpl pointer, because the cast back from the integer is
// unchecked. The dynamic_cast then yields null for items of other kinds and for null data.
CKeloShapeItemImpl* shape_item_of(LPARAM data) {
  return dynamic_cast<CKeloShapeItemImpl*>(reinterpret_cast<CKeloPropertyItemImpl*>(data));
}

CKeloShapeItemImpl* shape_item_of(const CKeloTreeItem& item) { return dynamic_cast<CKeloShapeItemImpl*>(item.GetRawItemPtr()); }

void dot(canvas& dc, int x, int y, int radius) { dc.Ellipse(x - radius, y - radius, x + radius, y + radius); }

}  // namespace

int CKeloShapeItemTreeCtrl::GetTreeItemState(const CKeloTreeItem& item) {
  const CKeloShapeItemImpl* shape = shape_item_of(item);
  if (!shape) return 0;
  // 1 is hidden and 2 visible, with 4 added for a radio item: a visible radio item gives 6, a
  // hidden one 5. Items that are not shapes give 0.
  int state = shape->IsVisible() ? 2 : 1;
  if (shape->IsRadio()) state |= 4;
  return state;
}

bool CKeloShapeItemTreeCtrl::SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) {
  CKeloShapeItemImpl* shape = shape_item_of(item);
  if (!shape) return current;
  shape->UpdateVisible(requested);
  // Reports what the item really did, not what was requested: an item that ignores UpdateVisible,
  // as the base class does, keeps its old state.
  return shape->IsVisible();
}

int CKeloShapeItemTreeCtrl::PreventPropagationMode(const CKeloTreeItem&) { return 0; }

LRESULT CKeloShapeItemTreeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == OCM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // Custom draw is answered here and does not reach the base class; other notifications do.
    if (hdr && hdr->code == NM_CUSTOMDRAW) return OnNMCustomDraw(*reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
  }
  return CKeloTreeCtrl::WindowProc(msg, wParam, lParam);
}

LRESULT CKeloShapeItemTreeCtrl::OnNMCustomDraw(NMTVCUSTOMDRAW& nm) {
  switch (nm.dwDrawStage) {
    // Without this answer the control sends no notifications for single items, and neither item
    // stage below would run.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return itemPrePaint(nm);
    case CDDS_ITEMPOSTPAINT: itemPostPaint(nm); return 0;
    default: return 0;
  }
}

LRESULT CKeloShapeItemTreeCtrl::itemPrePaint(const NMTVCUSTOMDRAW& nm) {
  // Without icon indices no glyph is painted either, since the post-paint stage is never
  // requested.
  if (!m_icons) return CDRF_DODEFAULT;
  const auto handle = reinterpret_cast<HTREEITEM>(nm.dwItemSpec);
  TVITEM tv{};
  tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_STATE;
  tv.hItem = handle;
  tv.stateMask = TVIS_EXPANDED;
  if (!GetItem(tv)) return CDRF_DODEFAULT;
  const CKeloShapeItemImpl* shape = shape_item_of(nm.lItemlParam);
  if (!shape) return CDRF_DODEFAULT;
  // An expanded flag on an item without children does not count, so it shows its closed icon.
  const bool expanded = ItemHasChildren(handle) && (tv.state & TVIS_EXPANDED);
  int index = 0;
  if (!shape->IconImageIndex(expanded, *m_icons, index)) return CDRF_DODEFAULT;
  if (index < 0) {
    // The glyph takes the icon's place: an item inserted without an image
    // gets the first one, which the glyph's box covers, as a system tree
    // with an image list shows every item with one.
    if (tv.iImage < 0 && GetImageList(TVSIL_NORMAL)) SetItemImage(handle, 0, 0);
    return CDRF_NOTIFYPOSTPAINT;
  }
  // Written only when it differs, so that repainting an unchanged row does not modify the item.
  if (index != tv.iImage) SetItemImage(handle, index, index);
  return CDRF_DODEFAULT;
}

void CKeloShapeItemTreeCtrl::itemPostPaint(const NMTVCUSTOMDRAW& nm) {
  const CKeloShapeItemImpl* shape = shape_item_of(nm.lItemlParam);
  GeometryType type{};
  uint32_t color = 0;
  // An item without a geometry type and colour keeps whatever the tree painted.
  if (!shape || !nm.hdc || !shape->GeometryTypeAndColor(type, color)) return;
  RECT text;
  // True asks for the rectangle of the text alone; the icon's box is worked out leftwards from it.
  if (!GetItemRect(reinterpret_cast<HTREEITEM>(nm.dwItemSpec), &text, true)) return;
  COLORREF background = RGB(255, 255, 255);
  if (wxWindow* w = GetWxWindow()) {
    const wxColour c = w->GetBackgroundColour();
    background = RGB(c.Red(), c.Green(), c.Blue());
  }
  // In the icon's place and at its size (16 x 15 without a list), centred in
  // the row as the tree centres its icons: a row is taller than an icon.
  SIZE icon{16, 15};
  if (const CImageList* list = GetImageList(TVSIL_NORMAL); list && list->created()) icon = list->GetImageSize();
  // A row from 100 to 120 with an icon 15 high gives top 102. An icon taller than its row starts
  // at the row's top, and the box is cut at its bottom.
  const int top = text.top + std::max(0, (text.bottom - text.top - icon.cy) / 2);
  DrawGlyph(*nm.hdc, RECT{text.left - 3 - icon.cx, top, text.left - 3, top + std::min(icon.cy, text.bottom - top)}, type,
            color, background);
}

void CKeloShapeItemTreeCtrl::DrawGlyph(canvas& dc, const RECT& box, GeometryType type, uint32_t color,
                                       COLORREF background) {
  // Wipes out the icon the tree has painted here. Types without a glyph leave just this blank box.
  dc.FillSolidRect(box, background);
  CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
  // Only the three colour bytes are kept, because the top byte of a COLORREF has a meaning of its
  // own.
  CBrush brush(COLORREF(color & 0xFFFFFF));
  CPen* old_pen = dc.SelectObject(&pen);
  CBrush* old_brush = dc.SelectObject(&brush);
  const int l = box.left, t = box.top;
  switch (type) {
    case geometry_line_string: {
      // Vertices are fixed pixel offsets from the box's top left corner, made for 16 x 15; they do
      // not scale with a larger icon. Only the point marker is centred in the box.
      const POINT p[] = {{l + 1, t + 5}, {l + 4, t + 12}, {l + 9, t + 3}, {l + 14, t + 7}};
      dc.Polyline(p, 4);
      for (const POINT& v : p) dot(dc, v.x, v.y, 3);
      break;
    }
    case geometry_polygon: {
      const POINT p[] = {{l, t + 7}, {l + 7, t + 14}, {l + 12, t + 12}, {l + 15, t + 6}, {l + 6, t + 1}};
      dc.Polygon(p, 5);
      break;
    }
    case geometry_linear_ring: {
      // The fifth point repeats the first to close the outline, so dots are drawn on the first
      // four only.
      const POINT p[] = {{l + 1, t + 7}, {l + 7, t + 13}, {l + 14, t + 6}, {l + 6, t + 2}, {l + 1, t + 7}};
      dc.Polyline(p, 5);
      for (int i = 0; i < 4; ++i) dot(dc, p[i].x, p[i].y, 3);
      break;
    }
    case geometry_point_marker: dot(dc, (box.left + box.right) / 2, (box.top + box.bottom) / 2, 5); break;
    default: break;
  }
  // The old objects go back before the local pen and brush are destroyed, so the canvas is not
  // left with them selected.
  dc.SelectObject(old_pen);
  dc.SelectObject(old_brush);
}

}  // namespace Kelo
