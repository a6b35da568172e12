#pragma once
// The address search dialog: a first-level area chosen in a combo box, then
// municipality, town and block lists filled from the application's database
// as their parents are chosen. Typed text filters a list by name or reading;
// a row with a position becomes the result.
#include <array>
#include <vector>

#include "platform/ui/item_boxes.h"
#include "plugins/std/std_address.h"
#include "ui/controls/kelo_dialog.h"

namespace std_plugin {

class CSearchAddressDialog : public Kelo::CKeloDialog {
 public:
  enum : unsigned { IDD = 3012 };
  explicit CSearchAddressDialog(Kelo::SQLiteDatabase& db, wxWindow* parent = nullptr);

  // Set before the run: the CODE1 of the municipality to preselect.
  CKeloString m_initialAddress;
  // The result after OK; HasResult() false while there is none.
  AddressRow m_result;
  bool HasResult() const { return m_hasResult; }

  const std::vector<AddressArea>& Areas() const { return m_areas; }
  const std::vector<AddressRow>& Rows(int level) const { return m_rows[std::size_t(level - 1)]; }
  // The rows a level's list shows now, as indices into Rows(level).
  std::vector<std::size_t> Listed(int level) const;
  const AddressArea& CurrentArea() const { return m_area; }

  // The user's steps, as the controls' notifications run them.
  void SelectArea(int index);
  void SelectRow(int level, int listIndex);
  void FilterChanged(int level);
  // Return and Escape in the area field; true when consumed.
  bool AreaFieldReturn();
  bool AreaFieldEscape();

 protected:
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  bool Fill(int level, const AddressRow* parent);
  void ClearFrom(int level);
  void ClearResult();
  void ShowRows(int level, const std::vector<std::size_t>& indices);
  void OnKey(wxKeyEvent& e);

  Kelo::SQLiteDatabase& m_db;
  std::vector<AddressArea> m_areas;
  std::array<std::vector<AddressRow>, 3> m_rows;
  AddressArea m_area;
  bool m_hasResult = false;
  bool m_quiet = false;
  kwin::CComboBox m_combo;
  std::array<kwin::CListBox, 3> m_lists;
};

}  // namespace std_plugin
