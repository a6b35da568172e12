#pragma once
// The object pane: a docking pane of the main frame holding one tree with
// three roots (KML documents, Shapefile layers, point data). The tree's
// notifications go to the shape manager that owns the pane.
#include "platform/ui/image_list.h"
#include "ui/graph/shape_item_tree_ctrl.h"
#include "ui/property/tree_item.h"
#include "ui/property/tree_pane.h"

namespace std_plugin {

class CStdModule;
class CStdShapeMgr;

// The shape-item tree with the plug-in's icons; its own item handler.
class CObjectTreeCtrl : public Kelo::CKeloShapeItemTreeCtrl {
 public:
  // Image indices into the module's image list by item kind.
  static const Kelo::IconIndices icon_indices;
  explicit CObjectTreeCtrl(Kelo::IKeloTreeCtrl_ItemHandler* handler)
      : Kelo::CKeloShapeItemTreeCtrl(handler, &icon_indices) {}

  // A root (an item without data) shows a box once it has children, its
  // state following theirs; the items' own states are the shape items'.
  int GetTreeItemState(const Kelo::CKeloTreeItem& item) override;
  bool SetTreeItemState(const Kelo::CKeloTreeItem& item, bool current, bool requested) override;
};

class CObjectPane : public Kelo::CKeloTreePaneT<CObjectTreeCtrl> {
 public:
  // Images of the module's image list the pane uses.
  enum : int { root_image = 27, folder_open_image = 28, folder_closed_image = 23 };

  CObjectPane(CStdModule& module, CStdShapeMgr& manager);
  ~CObjectPane() override;

  const Kelo::CKeloTreeItem& kml_root() const { return m_kmlRoot; }
  const Kelo::CKeloTreeItem& shp_root() const { return m_shpRoot; }
  const Kelo::CKeloTreeItem& lpdata_root() const { return m_lpDataRoot; }

  void OnPaneActivate() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  bool OnCreate() override;

 private:
  Kelo::CKeloTreeItem m_kmlRoot;
  Kelo::CKeloTreeItem m_shpRoot;
  Kelo::CKeloTreeItem m_lpDataRoot;
  CStdShapeMgr* m_manager;
  // Copies of the module's pictures and the check boxes for the tree.
  kwin::CImageList m_images;
  kwin::CImageList m_states;
};

}  // namespace std_plugin
