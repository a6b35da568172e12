#pragma once
// Kelo::CKeloLegendSettingDialog: edits a whole legend on a copy of it, one
// tab per pattern and the selected pattern's items in a list; only OK writes
// the copy back into the legend property value it was opened for. Before it
// shows, the module may name the attribute fields and limit the pattern
// kinds offered. Patterns go to and come from ".legend" files. The rules
// behind the buttons are legend_setting_rules.h's.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "kernel/data/legend_pattern.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/list_ctrl.h"
#include "ui/controls/themed_tabs.h"
#include "ui/graph/legend_setting_rules.h"
#include "ui/keloview_export.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

class CKeloLegendPatternEditDialog;
class CKeloLegendItemEditDialog;

class KELOVIEW_API CKeloLegendSettingDialog : public CKeloThemedTabDialog {
 public:
  enum : unsigned { IDD = 2011 };
  enum : unsigned {
    IDC_LIST = 3035, IDC_TAB = 3077, IDC_INFO_GROUP = 3061,
    IDC_FIELD_LABEL = 3073, IDC_FIELD = 3064, IDC_STYLE_LABEL = 3075, IDC_STYLE = 3067,
    IDC_UNIT_LABEL = 3076, IDC_UNIT = 3068, IDC_INTERP_LABEL = 3074, IDC_INTERP = 3066,
    IDC_BOUNDARY_LABEL = 3072, IDC_BOUNDARY = 3063,
    IDC_PATTERN_NEW = 3052, IDC_PATTERN_COPY = 3079, IDC_PATTERN_EDIT = 3051, IDC_PATTERN_DELETE = 3050,
    IDC_IMPORT = 3045, IDC_EXPORT = 3043, IDC_ITEM_NEW = 3048, IDC_ITEM_EDIT = 3047, IDC_ITEM_DELETE = 3046
  };
  enum pattern_type : std::uint32_t { pattern_color = 1, pattern_line = 2, pattern_fill = 4 };
  enum operation_bits : std::uint32_t {
    op_new_pattern = legend_op_new_pattern,
    op_copy_pattern = legend_op_copy_pattern,
    op_pattern_settings = legend_op_pattern_settings,
    op_delete_pattern = legend_op_delete_pattern,
    op_add_item = legend_op_add_item,
    op_edit_item = legend_op_edit_item,
    op_delete_item = legend_op_delete_item,
    op_import = legend_op_import,
    op_export = legend_op_export,
    op_edit_item_value = legend_op_edit_item_value,
    op_default = legend_op_default
  };
  using field_name = legend_field_name;
  // Runs the dialog in place of the window (tests of the procedures around
  // it); returns the end code. The working copy is filled before it runs
  // and written back on IDOK.
  using modal_runner = std::function<int(CKeloLegendSettingDialog&)>;

  explicit CKeloLegendSettingDialog(CKeloPropertyLegendValue& value, wxWindow* parent = nullptr);
  CKeloLegendSettingDialog(CKeloPropertyLegendValue& value, const std::list<field_name>& fields,
                           std::uint32_t kinds, wxWindow* parent = nullptr);
  ~CKeloLegendSettingDialog() override;

  // The field list becomes that one entry.
  void set_field_name(KeloLegendValueType type, const CKeloString& name);
  void set_field_name(const field_name& field) { set_field_name(field.type, field.name); }
  void add_field_name(KeloLegendValueType type, const CKeloString& name);
  void add_field_name(const field_name& field) { add_field_name(field.type, field.name); }
  void set_field_names(const std::list<field_name>& fields) { m_fieldNames = fields; }
  const std::list<field_name>& field_names() const { return m_fieldNames; }
  void set_pattern_type(std::uint32_t kinds) { m_patternType = kinds; }
  std::uint32_t get_pattern_type() const { return m_patternType; }
  void set_operation(std::uint32_t ops) { m_operation = ops; }
  std::uint32_t operation() const { return m_operation; }

  legend_pattern_ptr find_pattern(const CKeloString& name) const { return legend_find_pattern(*m_work, name); }
  legend_pattern_ptr get_selected_pattern() const;
  legend_pattern_ptr get_selected_pattern(int& index) const;

  // The working copy the dialog edits.
  CKeloPropertyLegendValue& work() { return m_work; }
  const CKeloPropertyLegendValue& work() const { return m_work; }
  // Writes the working copy back (what OK does).
  void apply();

  using CKeloDialog::DoModal;
  std::intptr_t DoModal() override;
  static modal_runner set_modal_runner(modal_runner runner);

  // Handlers of the buttons, tabs and list.
  void OnBnClickedPatternNew();
  void OnBnClickedPatternCopy();
  void OnBnClickedPatternEdit();
  void OnBnClickedPatternDelete();
  void OnBnClickedItemNew();
  void OnBnClickedItemEdit();
  void OnBnClickedItemDelete();
  void OnBnClickedExport();
  void OnBnClickedImport();
  void OnTcnSelchangingTab();
  void OnTcnSelchangeTab();
  void OnLvnItemchangedList();
  void OnNMDblclkList();
  kwin::LRESULT OnNMCustomdrawList(kwin::NMLVCUSTOMDRAW& cd);
  void OnLvnGetdispinfoList(kwin::NMLVDISPINFO& info);

  // The export and import once a file is chosen; false when nothing was
  // written or added (the user was told why).
  bool ExportTo(const CKeloString& path);
  bool ImportFrom(const CKeloString& path);

  // The state the enabling is computed from, as the controls show it now.
  legend_setting_state current_state() const;
  kwin::CListCtrl& list() { return m_list; }
  CKeloThemedTabCtrl& tabs() { return m_tabs; }
  int selected_row() const;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  // Runs an editor modally; the end code. Tests script the editors here.
  virtual int run_editor(CKeloLegendPatternEditDialog& editor);
  virtual int run_editor(CKeloLegendItemEditDialog& editor);

 private:
  void add_pattern(const legend_pattern_ptr& pattern);
  void refresh_information();
  void refresh_list();
  void refresh_enabling();
  void select_row(int row);
  // Refreshes the list and selects the row of item n.
  void show_item(const CLegendPatternImpl& pattern, size_t n);
  int fit_column(int column, int minimum);
  const CKeloString& row_text(int row, int column);

  CKeloThemedTabCtrl m_tabs;
  kwin::CListCtrl m_list;
  CKeloPropertyLegendValue& m_value;
  CKeloPropertyLegendValue m_work;
  std::uint32_t m_patternType = pattern_color | pattern_line | pattern_fill;
  std::list<field_name> m_fieldNames;
  std::map<const CLegendPatternImpl*, int> m_rows;
  // The pattern the list shows (its row is remembered when the tab changes).
  const CLegendPatternImpl* m_shown = nullptr;
  CKeloString m_text;
  std::uint32_t m_operation = op_default;
};

}  // namespace Kelo
