/*
 * Lets the user say which columns of a point data file hold the position, elevation and colours,
 * and in which coordinate system they are. The installed callback copies the request into the
 * dialog's members before DoModal, because OnInitDialog builds the combos and the preview from
 * them. After that the combos hold the current choice, and each change runs through UpdateButtons,
 * which enables the import buttons or shows what is lacking. m_columns takes the choice only when
 * DoDataExchange saves, and the callback copies it back to the request only after OK or Import
 * All.
 */
#include "ui/gis/pointdata/import_lp_data_dialog.h"

#include <wx/window.h>

#include <algorithm>

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/coordinate_system_dialog.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/dialog_hint.h"
#include "ui/controls/list_helpers.h"
#include "ui/gis/pointdata/lp_data.h"

namespace Kelo {

namespace {

// Index of the first colour kind. Kinds below it are position and elevation, which must be
// assigned; from here on a kind may be left without a column.
constexpr int red = 3;
// Item data is an unsigned integer of pointer size. Cast back through intptr_t this value becomes
// -1, the same mark that m_columns uses for an unassigned kind.
constexpr std::uintptr_t no_column = static_cast<std::uintptr_t>(-1);

// The number counts from 1 as the user sees it, while names counts from 0. A column with no name,
// or an empty one, gets the title with just its number.
std::u16string column_title(std::uint32_t number, const std::vector<CKeloString>& names) {
  CKeloString n;
  n.Format(u"%u", number);
  const bool named = number - 1 < names.size() && !names[number - 1].IsEmpty();
  const CKeloString text =
      named ? keloview_resources().formatString(keloview_text::lpDataNamedColumn, n.GetString(),
                                                names[number - 1].GetString())
            : keloview_resources().formatString(keloview_text::lpDataColumn, n.GetString());
  return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

std::u16string text_of(unsigned id) {
  const CKeloString text = keloview_resources().getString(id);
  return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

}  // namespace

CKeloImportLPDataDialog::CKeloImportLPDataDialog(wxWindow* parent) : CKeloDialog(IDD, parent, false) {}
CKeloImportLPDataDialog::~CKeloImportLPDataDialog() = default;

// Negative entries mean unassigned. With three columns, {0, 1, 2, -1, -1, -1} is valid; {0, 1, 2,
// 3, -1, -1} fails even with four columns, since one colour alone is not allowed.
bool CKeloImportLPDataDialog::IsValidAssignment(const std::int32_t (&columns)[column_kinds], std::uint32_t count) {
  for (std::int32_t c : columns)
    if (c >= 0 && static_cast<std::uint32_t>(c) >= count) return false;
  if (columns[0] < 0 || columns[1] < 0 || columns[2] < 0) return false;
  const int colours = (columns[3] >= 0) + (columns[4] >= 0) + (columns[5] >= 0);
  if (colours != 0 && colours != 3) return false;
  for (int i = 0; i < column_kinds; ++i)
    for (int j = i + 1; j < column_kinds; ++j)
      if (columns[i] >= 0 && columns[i] == columns[j]) return false;
  return true;
}

void CKeloImportLPDataDialog::DefaultAssignment(std::int32_t (&columns)[column_kinds], std::uint32_t count) {
  // Six columns fit the six kinds one to one, colours included.
  if (count == 6) {
    for (int i = 0; i < column_kinds; ++i) columns[i] = i;
    return;
  }
  columns[3] = columns[4] = columns[5] = -1;
  columns[0] = count == 4 ? 1 : 0;
  columns[1] = columns[0] + 1;
}

bool CKeloImportLPDataDialog::GuessAssignment(std::int32_t (&columns)[column_kinds], std::uint32_t count,
                                              const std::vector<CKeloString>& names, bool geographic) {
  // The guess is made in a local array, so the caller's columns stay untouched when the names give
  // no valid assignment.
  std::int32_t guess[column_kinds];
  if (!LPData::guess_columns(guess, count, names, geographic) || !IsValidAssignment(guess, count)) return false;
  std::copy(std::begin(guess), std::end(guess), std::begin(columns));
  return true;
}

bool CKeloImportLPDataDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // An assignment handed in with the request wins if it fits this file's column count. Next comes
  // a guess from the header names, and the default is used only when both fail.
  if (!IsValidAssignment(m_columns, m_columnCount) &&
      !GuessAssignment(m_columns, m_columnCount, m_columnNames, m_cs.is_geog()))
    DefaultAssignment(m_columns, m_columnCount);
  if (!m_cs) m_cs.type = cs_undefined;
  ShowCoordinateSystem();

  for (int k = 0; k < column_kinds; ++k) {
    kwin::CComboBox& combo = m_combos[k];
    combo.SubclassDlgItem(static_cast<int>(IDC_CMB_FIRST) + k, *this);
    // Only the colour combos offer "none", so the user cannot set a position or elevation back to
    // unassigned.
    if (k >= red) {
      const int at = combo.AddString(text_of(keloview_text::lpDataColumnNone));
      combo.SetItemData(at, no_column);
      if (m_columns[k] == -1) combo.SetCurSel(at);
    }
    for (std::uint32_t j = 0; j < m_columnCount; ++j) {
      const int at = combo.AddString(column_title(j + 1, m_columnNames));
      // The title counts from 1 but the item data from 0: the entry shown as column 1 stores 0.
      combo.SetItemData(at, j);
      if (m_columns[k] == static_cast<std::int32_t>(j)) combo.SetCurSel(at);
    }
  }

  m_preview_list.SubclassDlgItem(IDC_LST_PREVIEW, *this);
  if (wxWindow* w = kwin::window_of(m_preview_list.GetSafeHwnd())) {
    w->SetWindowStyleFlag((w->GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_SIMPLE);
    w->Refresh();
  }
  // An empty column of zero width comes first, so field f of a row belongs in list column f + 1.
  m_preview_list.InsertColumn(0, u"", kwin::LVCFMT_LEFT, 0);
  for (std::uint32_t j = 1; j <= m_columnCount; ++j)
    m_preview_list.InsertColumn(static_cast<int>(j), column_title(j, m_columnNames), kwin::LVCFMT_RIGHT, 80);
  for (std::size_t row = 0; row < m_preview.size(); ++row) {
    const std::vector<CKeloString>& fields = m_preview[row];
    if (fields.empty()) continue;
    // Empty rows are skipped, so the row number can run ahead of the items in the list. The texts
    // below must use the index that InsertItem returns.
    const int item = m_preview_list.InsertItem(static_cast<int>(row), u"");
    // Fields beyond the known column count have no list column and are dropped; a shorter row
    // leaves its last cells blank.
    const std::size_t n = std::min<std::size_t>(fields.size(), m_columnCount);
    for (std::size_t f = 0; f < n; ++f)
      m_preview_list.SetItemText(item, static_cast<int>(f + 1),
                                 std::u16string(fields[f].GetString(), static_cast<std::size_t>(fields[f].GetLength())));
  }
  FitListColumns(m_preview_list, 1, 80);

  UpdateButtons();
  // Only Cancel All is disabled here, because UpdateButtons already takes m_allEnabled into
  // account for Import All.
  if (!m_allEnabled) kwin::EnableWindow(GetDlgItem(IDC_BTN_CANCEL_ALL), false);
  if (!m_allShown) {
    for (unsigned id : {unsigned(IDC_BTN_IMPORT_ALL), unsigned(IDC_BTN_CANCEL_ALL)})
      if (wxWindow* w = kwin::window_of(GetDlgItem(static_cast<int>(id)))) w->Show(false);
  }
  return true;
}

void CKeloImportLPDataDialog::ShowCoordinateSystem() {
  // The kernel's name, as every other dialog shows a coordinate system.
  SetDlgItemText(IDC_EDT_CS, m_cs.name().GetString());
  const bool geographic = m_cs.is_geog();
  // The first kind is labelled latitude for a geographic system and X for others, so the meaning
  // of the first two combos changes with the system.
  SetDlgItemText(IDC_STC_X, text_of(geographic ? keloview_text::lpDataLabelLatitude : keloview_text::lpDataLabelX));
  SetDlgItemText(IDC_STC_Y, text_of(geographic ? keloview_text::lpDataLabelLongitude : keloview_text::lpDataLabelY));
}

// Stops at the first combo without a selection and reports its kind, leaving the later entries
// unwritten. Callers must not use the array after false unless they filled it beforehand. Choosing
// "none" counts as a selection and gives -1.
bool CKeloImportLPDataDialog::ReadColumns(std::int32_t (&columns)[column_kinds], int* missing) const {
  for (int k = 0; k < column_kinds; ++k) {
    const int sel = m_combos[k].GetCurSel();
    if (sel < 0) {
      if (missing) *missing = k;
      return false;
    }
    columns[k] = static_cast<std::int32_t>(static_cast<std::intptr_t>(m_combos[k].GetItemData(sel)));
  }
  return true;
}

// Tells two cases apart: -1 means "none" was chosen, -2 that nothing is selected or the kind is
// out of range.
int CKeloImportLPDataDialog::SelectedColumn(int kind) const {
  if (kind < 0 || kind >= column_kinds) return -2;
  const int sel = m_combos[kind].GetCurSel();
  return sel < 0 ? -2 : static_cast<int>(static_cast<std::intptr_t>(m_combos[kind].GetItemData(sel)));
}

// Looks the column up by item data, because the "none" entry shifts the list positions of the
// colour combos. If the column is not offered, the selection stays as it was.
bool CKeloImportLPDataDialog::SelectColumn(int kind, int column) {
  if (kind < 0 || kind >= column_kinds) return false;
  kwin::CComboBox& combo = m_combos[kind];
  for (int i = 0; i < combo.GetCount(); ++i) {
    if (static_cast<int>(static_cast<std::intptr_t>(combo.GetItemData(i))) != column) continue;
    combo.SetCurSel(i);
    UpdateButtons();
    return true;
  }
  return false;
}

// Returns the text id of the first thing to put right, or 0 when the import can go ahead. The
// order matters: {0, 1, 1, -1, -1, -1} passes the position, elevation and colour checks, so with
// everything selected the last line can name the column used twice.
unsigned CKeloImportLPDataDialog::MissingText(bool cs_defined, const std::int32_t (&columns)[column_kinds],
                                              bool all_selected, std::uint32_t count) {
  if (!cs_defined) return keloview_text::lpDataNoCoordinateSystem;
  if (all_selected && IsValidAssignment(columns, count)) return 0;
  if (columns[0] < 0 || columns[1] < 0) return keloview_text::lpDataMissingPosition;
  if (columns[2] < 0) return keloview_text::lpDataMissingElevation;
  const int colours = (columns[3] >= 0) + (columns[4] >= 0) + (columns[5] >= 0);
  if (colours != 0 && colours != 3) return keloview_text::lpDataColoursAllOrNone;
  return all_selected ? keloview_text::lpDataColumnTwice : keloview_text::lpDataNoColumn;
}

void CKeloImportLPDataDialog::UpdateButtons() {
  std::int32_t columns[column_kinds];
  // Fills all entries first, turning -2 into -1, because ReadColumns stops at the first empty
  // combo and MissingText reads the whole array.
  for (int k = 0; k < column_kinds; ++k) columns[k] = std::max(SelectedColumn(k), -1);
  const bool selected = ReadColumns(columns, nullptr);
  const unsigned missing = MissingText(bool(m_cs), columns, selected, m_columnCount);
  const bool ok = missing == 0;
  enable_window(GetDlgItem(kwin::IDOK), ok);
  enable_window(GetDlgItem(IDC_BTN_IMPORT_ALL), ok && m_allEnabled);
  // Says beside the disabled OK what it waits for.
  SetDialogHint(*this, IDC_STC_MISSING, missing ? text_of(missing) : std::u16string());
}

void CKeloImportLPDataDialog::SetCoordinateSystem(const CoordinateSystem& cs) {
  // A position still as the header's names told it follows the system:
  // latitude first for a geographic one, easting first for any other.
  std::int32_t before[column_kinds], after[column_kinds];
  // Both guesses are compared while m_cs still holds the old system, so this must come before the
  // assignment below. If the user has picked other position columns than the old guess, they are
  // left alone.
  if (cs.is_geog() != m_cs.is_geog() && GuessAssignment(before, m_columnCount, m_columnNames, m_cs.is_geog()) &&
      GuessAssignment(after, m_columnCount, m_columnNames, cs.is_geog()) && SelectedColumn(0) == before[0] &&
      SelectedColumn(1) == before[1]) {
    // When the two columns swap, say from 0 and 1 to 1 and 0, both combos hold column 1 after this
    // call and the buttons are briefly disabled. The UpdateButtons at the end judges the finished
    // state.
    SelectColumn(0, after[0]);
    SelectColumn(1, after[1]);
  }
  m_cs = cs;
  ShowCoordinateSystem();
  UpdateButtons();
}

void CKeloImportLPDataDialog::OnBnClickedCoordinateSystem() {
  CKeloCoordinateSystemDialog dlg(GetWxWindow());
  dlg.init(m_cs);
  if (dlg.DoModal() != kwin::IDOK) return;
  const int type = dlg.type();
  CoordinateSystem chosen(static_cast<CoordinateSystemType>(type), 0);
  // Only the plane rectangular and UTM systems take a zone from the dialog; others keep zone 0.
  if (type == cs_proj_jpr_jgd || type == cs_proj_jpr_tky) chosen.zone = static_cast<std::uint32_t>(dlg.plane_zone());
  if (type == cs_proj_utm_n || type == cs_proj_utm_s) chosen.zone = static_cast<std::uint32_t>(dlg.utm_zone());
  SetCoordinateSystem(chosen);
}

bool CKeloImportLPDataDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  // The combos must have consecutive ids in the order of the kinds, as OnInitDialog also assumes.
  if (id >= IDC_CMB_FIRST && id < IDC_CMB_FIRST + column_kinds && code == kwin::CBN_SELCHANGE) {
    UpdateButtons();
    return true;
  }
  if (code == kwin::BN_CLICKED) {
    switch (id) {
      case IDC_BTN_CS:
        OnBnClickedCoordinateSystem();
        return true;
      case IDC_BTN_IMPORT_ALL:
        // UpdateData(true) runs DoDataExchange, which fills m_columns. If it fails, the dialog
        // stays open.
        if (m_allEnabled && UpdateData(true)) EndDialog(IMPORT_ALL);
        return true;
      case IDC_BTN_CANCEL_ALL:
        // Nothing is saved on this way out, as the callback ignores the columns for this result.
        if (m_allEnabled) EndDialog(CANCEL_ALL);
        return true;
      default:
        break;
    }
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CKeloImportLPDataDialog::DoDataExchange(kwin::CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) {
    SetDlgItemText(IDC_STC_FILENAME, m_file.c_str());
    return;
  }
  if (!m_cs) {
    // PrepareCtrl names the control at fault before the message is shown.
    dx->PrepareCtrl(IDC_EDT_CS);
    KeloMessageBox(keloview_resources().getString(keloview_text::lpDataNoCoordinateSystem).GetString(),
                   MB_ICONEXCLAMATION | MB_OK);
    dx->Fail();
  }
  std::int32_t columns[column_kinds];
  int missing = 0;
  if (!ReadColumns(columns, &missing)) {
    dx->PrepareCtrl(static_cast<int>(IDC_CMB_FIRST) + missing);
    KeloMessageBox(keloview_resources().getString(keloview_text::lpDataNoColumn).GetString(),
                   MB_ICONEXCLAMATION | MB_OK);
    // Fail has to leave the function here, since the copy below would otherwise take entries that
    // ReadColumns never set.
    dx->Fail();
  }
  std::copy(std::begin(columns), std::end(columns), std::begin(m_columns));
}

void install_lp_data_import_dialog() {
  LPData::set_import_dialog([](LPData::import_request& request) {
    CKeloImportLPDataDialog dlg;
    dlg.m_file = request.path;
    dlg.m_cs = request.conf.cs;
    // A negative count would turn into a huge unsigned number, so it is taken as 0.
    dlg.m_columnCount = request.column_count > 0 ? static_cast<std::uint32_t>(request.column_count) : 0;
    std::copy(std::begin(request.conf.indices), std::end(request.conf.indices), std::begin(dlg.m_columns));
    dlg.m_preview = request.preview;
    dlg.m_columnNames = request.column_names;
    dlg.m_allEnabled = request.all_buttons_act;
    dlg.m_allShown = request.show_all_buttons;
    const int result = static_cast<int>(dlg.DoModal(keloview_resources()));
    // For other results the request keeps its own system and indices. The result itself is
    // returned in each case, so the importer can tell one file from all files.
    if (result == kwin::IDOK || result == CKeloImportLPDataDialog::IMPORT_ALL) {
      request.conf.cs = dlg.m_cs;
      std::copy(std::begin(dlg.m_columns), std::end(dlg.m_columns), std::begin(request.conf.indices));
    }
    return result;
  });
}

}  // namespace Kelo
