/*
 * Runs three dependent lists below an area combo box. Control notifications arrive in OnCommand
 * and keys in OnKey; both lead to SelectArea, SelectRow or FilterChanged, and choosing an entry
 * refills the next level through Fill. Each level keeps all its rows in m_rows, while its list may
 * show only some, with the row's index stored as the entry's client data. The result, its flag and
 * the OK button change together.
 */
#include "plugins/std/std_address_dialog.h"

#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/window.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"
#include "plugins/std/std_favorite_dialogs.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"

namespace std_plugin {

using namespace Kelo;

namespace {
// Both tables are indexed by level minus one, as are m_rows and m_lists.
constexpr unsigned list_ids[3] = {control::lstLevel1, control::lstLevel2, control::lstLevel3};
constexpr unsigned edit_ids[3] = {control::edtLevel1, control::edtLevel2, control::edtLevel3};

// Null when the control has no toolkit window or the window holds no items; callers check for it.
wxItemContainer* items_of(const kwin::CWnd& w) { return dynamic_cast<wxItemContainer*>(w.GetWxWindow()); }
}  // namespace

CSearchAddressDialog::CSearchAddressDialog(SQLiteDatabase& db, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_db(db) {
  register_nav_dialogs();
}

bool CSearchAddressDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // Our own combo box, whose open list the keys below must leave alone.
  const kwin::HWND combo = GetDlgItem(control::cmbLevel0);
  // Done before the subclassing below, so that m_combo is attached to the replacement and not to
  // the window it replaces.
  if (!kwin::IsComboWindow(combo)) kwin::ReplaceWithComboWindow(combo, kwin::GetWindowStyle(combo));
  m_combo.SubclassDlgItem(control::cmbLevel0, *this);
  for (int i = 0; i < 3; ++i) m_lists[std::size_t(i)].SubclassDlgItem(int(list_ids[i]), *this);
  kwin::EnableWindow(GetDlgItem(kwin::IDOK), false);
  m_area = AddressArea();
  try {
    address_source(m_db).Areas([&](AddressArea&& a) {
      // Areas and combo entries are added in step, because the combo's selection is used directly
      // as an index into m_areas.
      m_areas.push_back(std::move(a));
      m_combo.AddString(u16(m_areas.back().name));
    });
  } catch (const SQLiteException& e) {
    KeloMessageBox(e.GetErrorText().GetString(), MB_ICONEXCLAMATION);
  }
  // The first two characters of a municipality code are its area's code: 13101 selects area 13 and
  // then looks for 13101 among its rows. A shorter value preselects nothing.
  if (m_initialAddress.GetLength() >= 2) {
    const CKeloString code0 = m_initialAddress.Left(2);
    for (std::size_t i = 0; i < m_areas.size(); ++i) {
      if (m_areas[i].code0 != code0) continue;
      m_combo.SetCurSel(int(i));
      // Has to come before the loop below, as it is what fills m_rows[0]. The list is unfiltered
      // at this point, so a row's index is also its list position.
      SelectArea(int(i));
      const std::vector<AddressRow>& rows = m_rows[0];
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].code1 != m_initialAddress) continue;
        m_lists[0].SetCurSel(int(r));
        SelectRow(1, int(r));
        break;
      }
      break;
    }
  }
  // The char hook sees a key before the focused control and before the dialog's own handling of
  // Return and Escape.
  if (wxWindow* w = GetWxWindow()) w->Bind(wxEVT_CHAR_HOOK, &CSearchAddressDialog::OnKey, this);
  for (kwin::CListBox& list : m_lists)
    if (wxWindow* w = list.GetWxWindow())
      w->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        // OnOK is called directly here, past the disabled button, so the flag is checked first.
        if (m_hasResult) OnOK();
      });
  return true;
}

void CSearchAddressDialog::ClearResult() {
  m_result = AddressRow();
  m_hasResult = false;
  kwin::EnableWindow(GetDlgItem(kwin::IDOK), false);
}

// Empties the given level and those below it. Setting an edit field's text can raise EN_CHANGE,
// which would run FilterChanged halfway through; m_quiet makes it return at once.
void CSearchAddressDialog::ClearFrom(int level) {
  m_quiet = true;
  for (int l = level; l <= 3; ++l) {
    if (wxItemContainer* c = items_of(m_lists[std::size_t(l - 1)])) c->Clear();
    m_rows[std::size_t(l - 1)].clear();
    SetDlgItemText(int(edit_ids[l - 1]), u"");
  }
  m_quiet = false;
}

// Replaces a level's rows and list, and empties the deeper levels and the result. After a database
// error the rows already read stay listed, but false tells SelectRow to offer no result.
bool CSearchAddressDialog::Fill(int level, const AddressRow* parent) {
  wxWindow* list = m_lists[std::size_t(level - 1)].GetWxWindow();
  if (list) list->Freeze();
  ClearFrom(level);
  ClearResult();
  std::vector<AddressRow>& rows = m_rows[std::size_t(level - 1)];
  wxItemContainer* items = items_of(m_lists[std::size_t(level - 1)]);
  bool failed = false;
  try {
    address_source(m_db).Rows(level, m_area.code0, parent, [&](AddressRow&& r) {
      rows.push_back(std::move(r));
      // The row's index goes with the entry, so that SelectRow still finds the right row once a
      // filter has changed the list positions.
      if (items) items->Append(kwin::to_wx_text(u16(rows.back().name)), reinterpret_cast<void*>(rows.size() - 1));
    });
  } catch (const SQLiteException& e) {
    failed = true;
    KeloMessageBox(e.GetErrorText().GetString(), MB_ICONEXCLAMATION);
  }
  if (list) list->Thaw();
  ClearResult();
  return !failed;
}

void CSearchAddressDialog::SelectArea(int index) {
  // The combo gives a negative index when nothing is selected; the current area and lists then
  // stay.
  if (index < 0 || std::size_t(index) >= m_areas.size()) return;
  // Set before Fill, which binds this area's code in the level 1 query.
  m_area = m_areas[std::size_t(index)];
  Fill(1, nullptr);
  ClearResult();
}

void CSearchAddressDialog::SelectRow(int level, int listIndex) {
  if (level < 1 || level > 3 || listIndex < 0) return;
  wxItemContainer* items = items_of(m_lists[std::size_t(level - 1)]);
  if (!items || unsigned(listIndex) >= items->GetCount()) return;
  // Turns the list position into a row index. With rows 0 to 4 filtered down to 1 and 3, position
  // 1 gives row 3.
  const std::size_t at = reinterpret_cast<std::size_t>(items->GetClientData(unsigned(listIndex)));
  const std::vector<AddressRow>& rows = m_rows[std::size_t(level - 1)];
  if (at >= rows.size()) return;
  const AddressRow row = rows[at];
  // A level the database could not give leaves no result.
  const bool filled = level == 3 || Fill(level + 1, &row);
  // The result is stored only after the next level is filled, because Fill clears it.
  if (filled && row.HasPosition()) {
    m_result = row;
    m_hasResult = true;
    kwin::EnableWindow(GetDlgItem(kwin::IDOK), true);
  } else {
    ClearResult();
  }
}

std::vector<std::size_t> CSearchAddressDialog::Listed(int level) const {
  std::vector<std::size_t> out;
  if (wxItemContainer* items = items_of(m_lists[std::size_t(level - 1)]))
    for (unsigned i = 0; i < items->GetCount(); ++i)
      out.push_back(reinterpret_cast<std::size_t>(items->GetClientData(i)));
  return out;
}

void CSearchAddressDialog::ShowRows(int level, const std::vector<std::size_t>& indices) {
  wxItemContainer* items = items_of(m_lists[std::size_t(level - 1)]);
  if (!items) return;
  const std::vector<AddressRow>& rows = m_rows[std::size_t(level - 1)];
  items->Clear();
  for (std::size_t i : indices) items->Append(kwin::to_wx_text(u16(rows[i].name)), reinterpret_cast<void*>(i));
}

// Filters the rows already in memory, without a new query. Deeper levels are emptied, as they
// belonged to an earlier selection. A single match is selected at once; this refills only deeper
// levels, so the text being typed is kept.
void CSearchAddressDialog::FilterChanged(int level) {
  if (m_quiet) return;
  const CKeloString text(GetDlgItemText(int(edit_ids[level - 1])).c_str());
  if (level < 3) ClearFrom(level + 1);
  const std::vector<std::size_t> shown = filter_address_rows(m_rows[std::size_t(level - 1)], text);
  ShowRows(level, shown);
  if (shown.size() == 1) {
    m_lists[std::size_t(level - 1)].SetCurSel(0);
    SelectRow(level, 0);
  }
}

bool CSearchAddressDialog::AreaFieldReturn() {
  const int found = find_area_by_prefix(m_areas, CKeloString(m_combo.GetWindowText().c_str()));
  if (found >= 0) {
    m_combo.SetCurSel(found);
    SelectArea(found);
  }
  return true;
}

// When typing has left the combo without a selection, puts back the entry of the current area. The
// lists are not reloaded, since m_area has not changed.
bool CSearchAddressDialog::AreaFieldEscape() {
  if (m_combo.GetCurSel() >= 0 || m_area.code0.IsEmpty()) return true;
  for (std::size_t i = 0; i < m_areas.size(); ++i)
    if (m_areas[i].code0 == m_area.code0) {
      m_combo.SetCurSel(int(i));
      break;
    }
  return true;
}

// Returning without Skip consumes the key, so Return and Escape in the area field do not reach the
// dialog's default handling and close it.
void CSearchAddressDialog::OnKey(wxKeyEvent& e) {
  wxWindow* focus = wxWindow::FindFocus();
  wxWindow* combo = m_combo.GetWxWindow();
  // With its list open, Return and Escape belong to the combo box.
  const bool inCombo = combo && focus && (focus == combo || focus->GetParent() == combo) &&
                       !kwin::GetDroppedState(m_combo.GetSafeHwnd());
  const int key = e.GetKeyCode();
  if (inCombo && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    AreaFieldReturn();
    return;
  }
  if (inCombo && key == WXK_ESCAPE) {
    AreaFieldEscape();
    return;
  }
  // Down in a filter field moves the focus to the list of the same level.
  if (key == WXK_DOWN && focus) {
    for (int l = 0; l < 3; ++l)
      if (focus == kwin::window_of(GetDlgItem(int(edit_ids[l])))) {
        m_lists[std::size_t(l)].GetWxWindow()->SetFocus();
        return;
      }
  }
  e.Skip();
}

bool CSearchAddressDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::cmbLevel0 && code == kwin::CBN_SELCHANGE) {
    SelectArea(m_combo.GetCurSel());
    return true;
  }
  for (int l = 0; l < 3; ++l) {
    if (id == list_ids[l] && code == kwin::LBN_SELCHANGE) {
      SelectRow(l + 1, m_lists[std::size_t(l)].GetCurSel());
      return true;
    }
    if (id == edit_ids[l] && code == kwin::EN_CHANGE) {
      FilterChanged(l + 1);
      return true;
    }
  }
  // Typing in the area field selects nothing by itself; the text is looked up on Return.
  if (id == control::cmbLevel0 && code == kwin::EN_CHANGE) return true;
  return CKeloDialog::OnCommand(wParam, lParam);
}

}  // namespace std_plugin
