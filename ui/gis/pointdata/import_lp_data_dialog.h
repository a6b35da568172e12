#pragma once
// Kelo::CKeloImportLPDataDialog: how a point-data text file is read: its
// coordinate system and the columns of X, Y, elevation and the colour
// components, over a preview of its first rows. End codes: OK (read the
// file), Cancel (skip it), 100 (read it and the remaining files the same
// way), 101 (skip the remaining files).
#include <cstdint>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/geo/coordinate_system.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/list_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloImportLPDataDialog : public CKeloDialog {
 public:
  enum : unsigned {
    IDD = 2006,
    IDC_STC_FILENAME = 3009,
    IDC_EDT_CS = 3021,
    IDC_BTN_CS = 3022,
    IDC_STC_X = 3023,
    IDC_STC_Y = 3024,
    IDC_CMB_FIRST = 3029,  // X, Y, elevation, red, green, blue
    IDC_LST_PREVIEW = 3035,
    IDC_BTN_IMPORT_ALL = 3036,
    IDC_BTN_CANCEL_ALL = 3037,
    IDC_STC_MISSING = 3157,  // what keeps OK disabled
  };
  enum : int { IMPORT_ALL = 100, CANCEL_ALL = 101 };
  static constexpr int column_kinds = 6;

  explicit CKeloImportLPDataDialog(wxWindow* parent = nullptr);
  ~CKeloImportLPDataDialog() override;

  // Filled by the caller before the run; the system and columns are read
  // back after OK or import all.
  pathname m_file;
  CoordinateSystem m_cs;
  std::uint32_t m_columnCount = 0;
  std::int32_t m_columns[column_kinds] = {-1, -1, -1, -1, -1, -1};
  std::vector<std::vector<CKeloString>> m_preview;
  std::vector<CKeloString> m_columnNames;  // of a header line, may be empty
  bool m_allEnabled = false;
  bool m_allShown = false;

  // Every index below the count, X, Y and elevation set, the colours all
  // set or all unset, no index twice.
  static bool IsValidAssignment(const std::int32_t (&columns)[column_kinds], std::uint32_t count);
  // The assignment the dialog starts with when the given one is not valid.
  static void DefaultAssignment(std::int32_t (&columns)[column_kinds], std::uint32_t count);
  // The valid assignment the header's column names tell
  // (LPData::guess_columns); false when they tell none.
  static bool GuessAssignment(std::int32_t (&columns)[column_kinds], std::uint32_t count,
                              const std::vector<CKeloString>& names, bool geographic);
  // The text that says what a choice still lacks (0: nothing): the system,
  // a column of the position, the elevation, the colours or a column twice.
  static unsigned MissingText(bool cs_defined, const std::int32_t (&columns)[column_kinds], bool all_selected,
                              std::uint32_t count);

  void UpdateButtons();
  // The column a combo has selected: -1 for none, -2 without a selection.
  int SelectedColumn(int kind) const;
  // Selects the entry of the column (-1: none) as the user would.
  bool SelectColumn(int kind, int column);
  void OnBnClickedCoordinateSystem();
  // Applies a coordinate system as the choice button does after OK.
  void SetCoordinateSystem(const CoordinateSystem& cs);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void ShowCoordinateSystem();
  // The indices the combos hold; false when one has no selection (its
  // kind in `missing`).
  bool ReadColumns(std::int32_t (&columns)[column_kinds], int* missing) const;

  kwin::CComboBox m_combos[column_kinds];
  kwin::CListCtrl m_preview_list;
};

// Makes the point-data loader ask through this dialog.
KELOVIEW_API void install_lp_data_import_dialog();

}  // namespace Kelo
