/*
 * Builds the docking pane's tree and passes what happens in it to the shape manager. OnCreate
 * fills the image lists and inserts three roots without item data; the tree control recognises
 * roots by that missing data and treats their check state differently from that of real items.
 */
#include "plugins/std/std_object_pane.h"

#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_shape_mgr.h"
#include "ui/framework/module_images.h"

namespace std_plugin {

using namespace Kelo;

// Document open and closed, folder open and closed, layer, placemark with a
// point, line string, polygon, linear ring, point data.
const IconIndices CObjectTreeCtrl::icon_indices{{29, 29, 28, 23, 30, 31, -1, -1, -1, 37}};

int CObjectTreeCtrl::GetTreeItemState(const CKeloTreeItem& item) {
  // Only a root that has children reports 1 here; an empty root goes to the base class like the
  // items with data.
  if (item.GetRawItemPtr() || !item.ItemHasChildren()) return CKeloShapeItemTreeCtrl::GetTreeItemState(item);
  return 1;
}

bool CObjectTreeCtrl::SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) {
  if (item.GetRawItemPtr()) return CKeloShapeItemTreeCtrl::SetTreeItemState(item, current, requested);
  // A root has no shape item to ask, so the requested state is accepted as it is.
  return requested;
}

CObjectPane::CObjectPane(CStdModule& module, CStdShapeMgr& manager)
    : CKeloTreePaneT<CObjectTreeCtrl>(module), m_manager(&manager) {}

CObjectPane::~CObjectPane() = default;

bool CObjectPane::OnCreate() {
  if (!CKeloTreePane_Base::OnCreate()) return false;
  CStdModule& m = static_cast<CStdModule&>(module());
  // Both lists are filled before SetImageList receives pointers to them.
  copy_to_icon_list(m.default_image_list(), m_images);
  check_state_images(m, m_states);
  SetImageList(&m_images, &m_states, folder_open_image, folder_closed_image);
  const CKeloTreeItem top = TreeCtrl().RootParent();
  // Runs parallel to the roots array below; the two must keep the same order.
  const unsigned texts[3] = {text::kmlTree, text::shapeTree, text::lpDataTree};
  CKeloTreeItem* roots[3] = {&m_kmlRoot, &m_shpRoot, &m_lpDataRoot};
  for (int i = 0; i < 3; ++i) {
    const CKeloString caption = resources().getString(texts[i]);
    *roots[i] = top.InsertItem(caption.GetString(), static_cast<const CKeloPropertyItemImpl*>(nullptr), root_image,
                               root_image);
    roots[i]->SetState(-1);
  }
  return true;
}

void CObjectPane::OnPaneActivate() {
  m_manager->ShowSelectedProperties();
  CKeloTreePane_Base::OnPaneActivate();
}

kwin::LRESULT CObjectPane::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY && lParam) {
    auto& hdr = *reinterpret_cast<kwin::NMHDR*>(lParam);
    // The activation code is left to the base class; the manager's result answers the tree's other
    // notifications.
    if (hdr.hwndFrom == TreeCtrl().GetSafeHwnd() && hdr.code != KELO_TREE_PANE_ACTIVATE)
      return m_manager->OnTreeNotify(hdr);
  }
  return CKeloTreePaneT<CObjectTreeCtrl>::WindowProc(msg, wParam, lParam);
}

}  // namespace std_plugin
