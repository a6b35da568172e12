/*
 * Both editors work on copies in public members and do not write to a pattern themselves; applying
 * the result is left to the caller. Set the members before DoModal, since the controls are filled
 * from them once when the window initialises. Read them after OK, as saving is what writes them
 * back.
 */
#pragma once
// The two small editors of the legend setting dialog:
// Kelo::CKeloLegendPatternEditDialog edits one pattern's name, unit, kind,
// boundary mode, field and interpolation; Kelo::CKeloLegendItemEditDialog
// edits one item's value (or infinity), legend text and style, and refuses
// an empty, mistyped or repeated value on OK.
#include <cstdint>
#include <vector>

#include "kernel/data/legend_pattern.h"
#include "platform/ui/item_boxes.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/graph/legend_setting_rules.h"
#include "ui/graph/style_picker_buttons.h"
#include "ui/keloview_export.h"

namespace Kelo {

// The choice lists depend on m_editing and m_valueType, so both must be set along with the other
// values before DoModal.
class KELOVIEW_API CKeloLegendPatternEditDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2012 };
  // These ids must match the controls of the dialog resource, because controls are looked up by
  // them and missing ones are silently skipped in places.
  enum : unsigned {
    IDC_NAME = 3058, IDC_UNIT = 3059, IDC_STYLE = 3056, IDC_BOUNDARY = 3053, IDC_FIELD = 3054,
    IDC_INTERP = 3055, IDC_INTERP_LABEL = 3074
  };
  static constexpr int text_limit = 18;

  CKeloLegendPatternEditDialog(const legend_field_names& fields, std::uint32_t kinds, wxWindow* parent = nullptr);

  // Values in and out.
  CKeloString m_name, m_unit, m_fieldName;
  // 0 is colour, the one kind for which the interpolation controls are shown.
  KeloLegendType m_style = 0;
  // 0 means no boundary, the one setting that the editor allows for a text field.
  KeloLegendBoundary m_boundary = 0;
  // Changes together with m_fieldName, as both come from the selected field row.
  KeloLegendValueType m_valueType = legend_value_none;
  bool m_interpolation = true;
  // True makes the lists start on the pattern's present settings instead of their first rows.
  bool m_editing = false;

  std::intptr_t DoModal() override;
  // The entries the lists offer (filled when the window initialises).
  const std::vector<legend_choice>& style_choices() const { return m_styles; }
  const std::vector<legend_choice>& boundary_choices() const { return m_boundaries; }
  const std::vector<legend_choice>& field_choices() const { return m_fields; }
  kwin::CComboBox& style_box() { return m_styleBox; }
  kwin::CComboBox& boundary_box() { return m_boundaryBox; }
  kwin::CComboBox& field_box() { return m_fieldBox; }
  kwin::CComboBox& interpolation_box() { return m_interpBox; }

  void OnCbnSelchangeStyle();
  void OnCbnSelchangeBoundaryOrField();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  // Turns the selected row into the data of its entry; 0 when no valid row is selected.
  int selected_data(const kwin::CComboBox& box, const std::vector<legend_choice>& choices) const;
  void show_interpolation();

  // Held by reference, so the caller's list must outlive the editor; a temporary must not be
  // passed to the constructor.
  const legend_field_names& m_fieldNames;
  std::uint32_t m_kinds;
  // Parallel to the boxes below: entry i belongs to row i, so neither may be reordered alone.
  std::vector<legend_choice> m_styles, m_boundaries, m_fields;
  kwin::CComboBox m_styleBox, m_boundaryBox, m_fieldBox, m_interpBox;
};

// Which style member counts depends on the kind: m_color for 0, m_line for 1, and both m_line and
// m_fill for 2.
class KELOVIEW_API CKeloLegendItemEditDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2013 };
  enum : unsigned {
    IDC_PLUS_INF = 3069, IDC_VALUE_RADIO = 3071, IDC_MINUS_INF = 3070, IDC_VALUE = 3060, IDC_TEXT = 3057,
    IDC_LINE_LABEL = 3075, IDC_LINE = 3049, IDC_COLOR = 3042, IDC_FILL_LABEL = 3065, IDC_FILL = 3044
  };
  static constexpr int text_limit = 18;

  CKeloLegendItemEditDialog(KeloLegendType kind, const legend_pattern_ptr& pattern, std::uint32_t operations,
                            wxWindow* parent = nullptr);

  // Values in and out.
  CKeloString m_value, m_text;
  shape_line_style m_line{0, 1, {0, 0, 0, 255}};
  shape_fill_style m_fill{0, 40, {0, 0, 0, 255}};
  color_4<unsigned char> m_color{0, 0, 0, 128};
  bool m_editing = false;
  // The value and class before editing. They must be set when m_editing is true, because the check
  // on OK receives them.
  CKeloString m_previousValue;
  KeloLegendValueClass m_previousClass = 0;
  // 0 plus infinity, 1 a value, 2 minus infinity.
  int m_radio = 1;
  KeloLegendValueClass value_class() const { return legend_class_of_radio(m_radio); }

  std::intptr_t DoModal() override;
  // Takes the index used by m_radio, not a control id.
  void OnBnClickedRadio(int index);
  void OnEnSetfocusValue();
  CKeloEditCtrl& value_edit() { return m_valueEdit; }
  CKeloColorPicker& color_picker() { return m_colorPicker; }
  CKeloLineStylePicker& line_picker() { return m_linePicker; }
  CKeloFillStylePicker& fill_picker() { return m_fillPicker; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  // Passes the arrival of the focus on to the dialog, which then selects the value button. It
  // holds its owner by reference and so must live inside it.
  class value_edit_ctrl : public CKeloEditCtrl {
   public:
    explicit value_edit_ctrl(CKeloLegendItemEditDialog& owner) : m_owner(owner) {}
    kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

   private:
    CKeloLegendItemEditDialog& m_owner;
  };
  void set_radio(int index);
  void colour_value_text();

  KeloLegendType m_kind;
  // Supplies the value type for the input filter and is handed to the check on OK. It may be null,
  // in which case no type filter is set.
  legend_pattern_ptr m_pattern;
  // Bit flags; legend_op_edit_item_value decides whether the value and its radio buttons can be
  // used.
  std::uint32_t m_operations;
  value_edit_ctrl m_valueEdit{*this};
  CKeloColorPicker m_colorPicker;
  CKeloLineStylePicker m_linePicker;
  CKeloFillStylePicker m_fillPicker;
};

}  // namespace Kelo
