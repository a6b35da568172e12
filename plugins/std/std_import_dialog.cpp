/*
 * Maps the columns of a CSV file to the four fields of a mark, working from a preview and a column
 * count that the caller sets before the dialog opens. OnInitDialog derives the header names and
 * default columns from them, then fills the lists and the preview. Each list item carries its
 * column number as item data, so the current choices live in the combo boxes and reach m_columns
 * only when the exchange saves. Changing a list or the coordinate system ends in UpdateOk, which
 * lets MissingChoice decide whether OK is enabled.
 */
#include "plugins/std/std_import_dialog.h"

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/coordinate_system_dialog.h"
#include "ui/controls/dialog_hint.h"
#include "ui/controls/list_helpers.h"

namespace std_plugin {

using namespace Kelo;
using kwin::CDataExchange;

namespace {

constexpr unsigned field_lists[4] = {control::cmbField1, control::cmbField2, control::cmbField3, control::cmbField4};
constexpr int preview_column_width = 80;

// The order here must match field_lists, since one list number picks both the combo box and the
// member. Returning a reference lets callers read and write through the same function; list must
// be 0 to 3, as nothing checks it.
std::int32_t& column_of(mark_columns& c, int list) {
  std::int32_t* v[4] = {&c.name, &c.first, &c.second, &c.description};
  return *v[list];
}

// A column by its number, and by its header's name where the file has one
// (worded as the point-data import words it).
std::u16string field_label(int column, const std::vector<CKeloString>& names) {
  // Columns count from 0 in the code and from 1 on screen, so column 0 is labelled with 1.
  const CKeloString number = FormatCString(u"%u", unsigned(column + 1));
  // The header may have fewer names than there are columns, so the size is tested before the name
  // is read. A column past the end, or with an empty name, gets the plain numbered label.
  if (std::size_t(column) < names.size() && !names[std::size_t(column)].IsEmpty())
    return u16(keloview_resources().formatString(keloview_text::lpDataNamedColumn, number.GetString(),
                                                 names[std::size_t(column)].GetString()));
  return u16(resources().formatString(text::fieldN, number.GetString()));
}

void refuse(CDataExchange* dx, unsigned id, unsigned message) {
  dx->PrepareCtrl(int(id));
  KeloMessageBox(resources().getString(message).GetString(), MB_ICONEXCLAMATION | MB_OK);
  dx->Fail();
}

}  // namespace

CKmlImportDialog::CKmlImportDialog(const intrusive_ptr<KML::Kml>& kml, const pathname& iconFolder, wxWindow* parent)
    : CKmlIconButtonDialog(kml, iconFolder, IDD, parent) {}

// The order matters: the default columns are worked out from the header names, the lists preselect
// those defaults, and UpdateOk reads the selections back from the filled lists.
bool CKmlImportDialog::OnInitDialog() {
  CKmlIconButtonDialog::OnInitDialog();
  m_names = HeaderNames(m_preview);
  DefaultImportColumns(m_columns, m_columnCount, m_names);
  m_csEdit.SubclassDlgItem(control::edtCoordinateSystem, *this);
  ShowCoordinateSystem();
  FillColumnLists();
  FillPreview();
  UpdateOk();
  return true;
}

void CKmlImportDialog::ShowCoordinateSystem() {
  if (!m_cs) m_cs = CoordinateSystem();
  SetDlgItemText(control::edtCoordinateSystem, u16(m_cs.name()));
  // The captions follow the kind of system: latitude before longitude for a geographic one, X
  // before Y for a projected one. A system that is neither leaves the captions as they stand.
  if (m_cs.is_geog()) {
    SetDlgItemText(control::stcField2, u16(resources().getString(text::labelLatitude)));
    SetDlgItemText(control::stcField3, u16(resources().getString(text::labelLongitude)));
  } else if (m_cs.is_proj()) {
    SetDlgItemText(control::stcField2, u16(resources().getString(text::labelX)));
    SetDlgItemText(control::stcField3, u16(resources().getString(text::labelY)));
  }
}

void CKmlImportDialog::FillColumnLists() {
  for (int list = 0; list < 4; ++list) {
    kwin::CComboBox& box = m_fields[list];
    // A box that is already attached is not attached a second time, and one that cannot be
    // attached is left out.
    if (!box.GetSafeHwnd() && !box.SubclassDlgItem(int(field_lists[list]), *this)) continue;
    const std::int32_t chosen = column_of(m_columns, list);
    // Only the description is optional, so its list alone starts with an item for "no column",
    // stored as -1. That item shifts the rest: column 0 sits at position 1 there but at position 0
    // in the other lists, which is why choices are read from item data and not from positions.
    if (list == 3) {
      const int at = box.InsertString(-1, u16(resources().getString(text::empty)));
      box.SetItemData(at, std::uintptr_t(std::intptr_t(-1)));
      if (chosen == -1) box.SetCurSel(at);
    }
    for (int j = 0; j < m_columnCount; ++j) {
      const int at = box.InsertString(-1, field_label(j, m_names));
      box.SetItemData(at, std::uintptr_t(j));
      if (chosen == j) box.SetCurSel(at);
    }
  }
}

void CKmlImportDialog::FillPreview() {
  if (!m_list.SubclassDlgItem(control::list, *this)) return;
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | kwin::LVS_EX_INFOTIP);
  // A header shows as the columns' captions, not as a row.
  const csv_records rows(m_preview.begin() + (m_names.empty() ? 0 : 1), m_preview.end());
  // List column 0 is an empty one of zero width, so file column j is always shown in list column j
  // + 1, both in the captions here and in the cells below.
  m_list.InsertColumn(0, u"", kwin::LVCFMT_LEFT, 0);
  for (int j = 0; j < m_columnCount; ++j)
    m_list.InsertColumn(j + 1, field_label(j, m_names), IsNumericColumn(rows, j) ? kwin::LVCFMT_RIGHT : kwin::LVCFMT_LEFT,
                        preview_column_width);
  for (const auto& record : rows) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), u"");
    // Records may differ in length. With four columns, a record of six cells shows its first four,
    // and a record of two leaves the last two blank.
    const int cells = std::min(int(record.size()), m_columnCount);
    for (int j = 0; j < cells; ++j) m_list.SetItemText(row, j + 1, u16(record[std::size_t(j)]));
  }
  FitListColumns(m_list, 1, preview_column_width);
}


int CKmlImportDialog::SelectedColumn(int list) const {
  const kwin::CComboBox& box = m_fields[list];
  const int sel = box.GetCurSel();
  // -2 means nothing is selected, which is distinct from -1, the deliberate "no description"
  // choice.
  return sel < 0 ? -2 : int(std::intptr_t(box.GetItemData(sel)));
}

// A value that no item carries leaves the selection unchanged. UpdateOk is called directly because
// Win32 sends no CBN_SELCHANGE for a selection made from code.
void CKmlImportDialog::SelectColumn(int list, int value) {
  kwin::CComboBox& box = m_fields[list];
  for (int i = 0; i < box.GetCount(); ++i)
    if (int(std::intptr_t(box.GetItemData(i))) == value) box.SetCurSel(i);
  UpdateOk();
}

bool CKmlImportDialog::ChoicesValid() const { return MissingChoice().empty(); }

// Reports the first problem found: no coordinate system, then a list without a selection, then a
// combination ImportColumnsValid refuses. The choices are gathered in a local copy, so asking
// never alters m_columns.
std::u16string CKmlImportDialog::MissingChoice() const {
  if (!m_cs) return u16(resources().getString(text::noOutputCoordinateSystem));
  mark_columns chosen;
  for (int list = 0; list < 4; ++list) {
    const int v = SelectedColumn(list);
    if (v == -2) return u16(resources().getString(text::noFieldsSelected));
    column_of(chosen, list) = v;
  }
  if (ImportColumnsValid(chosen, m_columnCount)) return {};
  return u16(keloview_resources().getString(keloview_text::lpDataColumnTwice));
}

void CKmlImportDialog::UpdateOk() {
  // One text drives both the button and the hint, so OK is enabled exactly when there is nothing
  // to report.
  const std::u16string missing = MissingChoice();
  kwin::EnableWindow(GetDlgItem(kwin::IDOK), missing.empty());
  SetDialogHint(*this, control::stcMissing, missing);
}

void CKmlImportDialog::TakeCoordinateSystem(const CoordinateSystem& cs) {
  m_cs = cs;
  ShowCoordinateSystem();
  UpdateOk();
}

bool CKmlImportDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  for (unsigned list : field_lists)
    if (id == list && code == kwin::CBN_SELCHANGE) {
      UpdateOk();
      return true;
    }
  if (id == control::btnCoordinateSystemRef && code == kwin::BN_CLICKED) {
    CKeloCoordinateSystemDialog dialog(GetWxWindow());
    dialog.init(m_cs);
    // Leaving the dialog by anything but OK keeps the present coordinate system.
    if (dialog.DoModal() == kwin::IDOK) TakeCoordinateSystem(dialog.result());
    return true;
  }
  return CKmlIconButtonDialog::OnCommand(wParam, lParam);
}

void CKmlImportDialog::DoDataExchange(CDataExchange* dx) {
  CKmlIconButtonDialog::DoDataExchange(dx);
  // Nothing is loaded here, because OnInitDialog fills the lists and selects the defaults.
  if (!dx->m_bSaveAndValidate) return;
  if (!m_cs) refuse(dx, control::edtCoordinateSystem, text::noOutputCoordinateSystem);
  for (int list = 0; list < 4; ++list) {
    const int v = SelectedColumn(list);
    if (v == -2) refuse(dx, field_lists[list], text::noFieldsSelected);
    column_of(m_columns, list) = v;
  }
}

}  // namespace std_plugin
