#pragma once
// Kelo::CKeloLayerListCtrl: the style entries of one map layer, edited in
// place: an item list that is its own accessor over the host's vector of
// layer entries (number, name, line style, fill colour, font, two scale
// values and three flags). Only entries with the "listed" flag are rows.
#include <cstddef>
#include <string>
#include <vector>

#include "kernel/data/layer.h"
#include "ui/controls/item_list_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloLayerListCtrl : public CKeloItemListCtrl, public CKeloItemListAccessor {
 public:
  using ItemPtr = CKeloItemListAccessor::ItemPtr;
  enum Field : int {
    field_number = 0,
    field_name = 1,
    field_line = 2,
    field_fill_color = 3,
    field_font = 4,
    field_scale1 = 5,
    field_scale2 = 6,
    field_flag0 = 7,
    field_flag1 = 8,
    field_flag3 = 9,
    field_none = 10,
  };

  explicit CKeloLayerListCtrl(IKeloLayerListCtrlEvent* events);
  ~CKeloLayerListCtrl() override;

  // The default columns: first flag, number, name, line, fill colour, font,
  // the two scale values, the other two flags.
  void SetupColumns();
  // Stores the host's entries and rebuilds the list (after the columns).
  void SetLayerEntries(std::vector<layer_entry>* entries);
  std::u16string GetSelectedRangeString(bool unused = false) const;
  static std::uint32_t GetFlagBit(Field field);

  int GetColumnCount() const override;
  int GetItemCount() const override;
  ItemPtr* GetItemPtr(int index) const override;
  void SetupEditCtrl(CKeloEditCtrl& edit, int column) const override;
  KeloItemListColumnType GetColumnType(int column) override;
  bool IsEditable(int column) const override;
  bool IsMultipleEditable(int column) const override;
  const char16_t* GetText(ItemPtr* item, int column) const override;
  bool SetText(ItemPtr* item, int column, const char16_t* text) const override;
  const shape_line_style& GetLineStyle(ItemPtr* item, int column) const override;
  bool SetLineStyle(ItemPtr* item, int column, const shape_line_style& style) const override;
  const shape_fill_style& GetFillStyle(ItemPtr* item, int column) const override;
  bool SetFillStyle(ItemPtr* item, int column, const shape_fill_style& style) const override;
  font_type GetFont(ItemPtr* item, int column) override;
  bool SetFont(ItemPtr* item, int column, font_type font) const override;
  bool GetCheck(ItemPtr* item, int column) const override;
  bool SetCheck(ItemPtr* item, int column, bool check) const override;

 protected:
  void SetupColumns(const Field* fields, std::size_t count);
  Field GetField(int column) const;

 private:
  static layer_entry* entry(ItemPtr* item) { return reinterpret_cast<layer_entry*>(item); }

  std::vector<layer_entry>* m_entries = nullptr;
  std::vector<Field> m_columns;
  mutable std::u16string m_text;
  std::u16string m_string;
};

}  // namespace Kelo
