// The layer and its legend items in a tree control.
#include "ui/gis/shp/shp_shape.h"
#include "ui/property/tree_ctrl.h"
#include "ui/property/tree_item.h"

namespace Kelo::SHP {

CKeloTreeItem Shape::refresh_tree(const CKeloTreeItem& parent) {
  // Lives until the function returns, so it spans the insertions and the expansion.
  CKeloTreeCtrl::CDisableRedraw quiet(parent.KeloTreeCtrl());
  CKeloTreeItem item = parent.InsertItem(m_filename->basename().c_str(), this);
  if (!item) return item;
  // The layer and its legends go in as raw pointers; redraw_tree_item later finds the layer's item
  // by that same pointer.
  for (const auto& legend : m_legends) item.InsertItem(legend->name().GetString(), legend.get());
  item.Expand();
  return item;
}

void Shape::redraw_tree_item() const {
  if (!m_tree || !m_tree->GetSafeHwnd()) return;
  if (CKeloTreeItem item = m_tree->RootParent().FindItem(this)) item.Invalidate();
}

}  // namespace Kelo::SHP
