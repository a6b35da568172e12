#pragma once
// Kelo::CKeloColorTableComboBox: an owner-drawn combo box whose entries show
// each colour table's image beside its name. The entries point at tables the
// manager holds; the box keeps no reference of its own.
#include "platform/ui/control_codes.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/std_controls.h"
#include "ui/graph/color_table_defs.h"

namespace Kelo {

class KELOVIEW_API CKeloColorTableComboBox : public kwin::CComboBox {
 public:
  // The width of the image part of an entry.
  static constexpr int image_part_width = 150;

  // One entry per table in order; the current table selected (appended last
  // when it was not among them).
  void InitItems(IKeloColorTableDefEnumerator& tables, const CKeloColorTableDefImpl* current);
  void InitItems(const CKeloColorTableDefMgr& mgr, const CKeloColorTableDefImpl* current);
  // Binds a dialog's combo box, made an owner-drawn one of ours when it is not.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);
  // A new reference to the selected entry's table; null without a selection.
  CKeloColorTableDefPtr GetSelectedItem() const;

  // The entry height: the box's font height + 2. A null window leaves it.
  static void MeasureItem(kwin::CWnd* window, kwin::MEASUREITEMSTRUCT* mis);
  virtual void DrawItem(kwin::DRAWITEMSTRUCT* dis);
  // Paints one entry: the table's image (none for the empty edit part) and name.
  static void PaintItem(kwin::canvas& dc, const kwin::RECT& item, const CKeloColorTableDefImpl* def, bool selected,
                        bool disabled, bool focused);

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
};

}  // namespace Kelo
