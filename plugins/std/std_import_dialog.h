#pragma once
// The CSV mark import dialog: the file's coordinate system, the columns of
// the mark name, the two coordinates and the description, the icon of the
// new marks, and a preview of the file's first records.
#include "kernel/geo/coordinate_system.h"
#include "platform/ui/item_boxes.h"
#include "plugins/std/std_mark_dialogs.h"
#include "plugins/std/std_mark_import.h"
#include "ui/controls/control_templates.h"

namespace std_plugin {

class CKmlImportDialog : public CKmlIconButtonDialog {
 public:
  enum : unsigned { IDD = 3007 };
  CKmlImportDialog(const Kelo::intrusive_ptr<Kelo::KML::Kml>& kml, const Kelo::pathname& iconFolder,
                   wxWindow* parent = nullptr);

  Kelo::CoordinateSystem m_cs;
  int m_columnCount = 0;
  mark_columns m_columns;
  csv_records m_preview;
  // The header's column names (empty: the file has no header).
  std::vector<CKeloString> m_names;

  // Whether OK is enabled by the current choices.
  bool ChoicesValid() const;
  // What keeps OK disabled, as the line beside it says; empty when nothing.
  std::u16string MissingChoice() const;
  // The value selected in a column list (-2: no selection).
  int SelectedColumn(int list) const;
  void SelectColumn(int list, int value);
  // Takes a coordinate system as the "..." button does after its dialog.
  void TakeCoordinateSystem(const Kelo::CoordinateSystem& cs);
  const kwin::CListCtrl& Preview() const { return m_list; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void ShowCoordinateSystem();
  void FillColumnLists();
  void FillPreview();
  void UpdateOk();

  Kelo::CKeloColorEdit m_csEdit{kwin::COLORREF(-1), kwin::COLORREF(-1), 50};
  kwin::CListCtrl m_list;
  kwin::CComboBox m_fields[4];
};

}  // namespace std_plugin
