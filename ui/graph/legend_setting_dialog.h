#pragma once
// Kelo::CKeloLegendSettingDialog: edits a whole legend on a copy of it; only
// OK writes the copy back into the legend property value it was opened for.
// Before it shows, the module may name the attribute fields and limit the
// pattern kinds offered.
#include <cstdint>
#include <functional>
#include <list>

#include "kernel/data/legend_pattern.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/property/property_value_typed.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloLegendSettingDialog {
 public:
  enum pattern_type : std::uint32_t { pattern_color = 1, pattern_line = 2, pattern_fill = 4 };
  enum operation_bits : std::uint32_t {
    op_new_pattern = 0x1,
    op_copy_pattern = 0x2,
    op_pattern_settings = 0x4,
    op_delete_pattern = 0x8,
    op_add_item = 0x10,
    op_edit_item = 0x20,
    op_delete_item = 0x40,
    op_import = 0x100,
    op_export = 0x200,
    op_edit_item_value = 0x1000,
    op_default = 0x137F
  };
  struct field_name {
    KeloLegendValueType type;
    CKeloString name;
  };
  // Runs the dialog modally and returns its end code (IDOK = 1); replaceable
  // so that the procedure around the dialog runs without a window.
  using modal_runner = std::function<int(CKeloLegendSettingDialog&)>;

  explicit CKeloLegendSettingDialog(CKeloPropertyLegendValue& value);
  virtual ~CKeloLegendSettingDialog();

  void set_pattern_type(std::uint32_t kinds) { m_patternType = kinds; }
  std::uint32_t get_pattern_type() const { return m_patternType; }
  void set_field_name(KeloLegendValueType type, const CKeloString& name);
  const std::list<field_name>& field_names() const { return m_fieldNames; }
  void set_operation(std::uint32_t ops) { m_operation = ops; }
  std::uint32_t operation() const { return m_operation; }

  // The working copy the dialog edits.
  CKeloPropertyLegendValue& work() { return m_work; }
  // Writes the working copy back (what OK does).
  void apply();

  int DoModal();
  static modal_runner set_modal_runner(modal_runner runner);

 private:
  CKeloPropertyLegendValue& m_value;
  CKeloPropertyLegendValue m_work;
  std::uint32_t m_patternType = pattern_color | pattern_line | pattern_fill;
  std::list<field_name> m_fieldNames;
  std::uint32_t m_operation = op_default;
};

}  // namespace Kelo
