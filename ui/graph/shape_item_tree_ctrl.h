#pragma once
// Kelo::CKeloShapeItemTreeCtrl: the tree of drawable items. Check boxes and
// radio buttons follow the items' visibility (when the tree is its own item
// handler), each item's icon is brought into line with the item as it is
// painted, and items without an icon get a small geometry glyph in their
// colour left of their text.
#include "platform/ui/control_codes.h"
#include "ui/graph/shape_item.h"
#include "ui/keloview_export.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

class KELOVIEW_API CKeloShapeItemTreeCtrl : public CKeloTreeCtrl {
 public:
  CKeloShapeItemTreeCtrl() : CKeloTreeCtrl(nullptr) {}
  // Pass the tree itself as the handler for checks bound to visibility.
  CKeloShapeItemTreeCtrl(IKeloTreeCtrl_ItemHandler* handler, const IconIndices* icons)
      : CKeloTreeCtrl(handler), m_icons(icons) {}

  // Not owned; null switches icons and glyphs off.
  void SetIconIndices(const IconIndices* icons) { m_icons = icons; }
  const IconIndices* GetIconIndices() const { return m_icons; }

  // Bit 0 box off, bit 1 box on, bit 2 radio; 0 for other items.
  int GetTreeItemState(const CKeloTreeItem& item) override;
  bool SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) override;
  int PreventPropagationMode(const CKeloTreeItem& item) override;

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT OnNMCustomDraw(kwin::NMTVCUSTOMDRAW& nm);
  kwin::LRESULT itemPrePaint(const kwin::NMTVCUSTOMDRAW& nm);
  void itemPostPaint(const kwin::NMTVCUSTOMDRAW& nm);

  // The glyph of a geometry type in its 16-pixel box (left, top, right,
  // bottom) over the background colour.
  static void DrawGlyph(kwin::canvas& dc, const kwin::RECT& box, GeometryType type, uint32_t color,
                        kwin::COLORREF background);

 private:
  const IconIndices* m_icons = nullptr;
};

}  // namespace Kelo
