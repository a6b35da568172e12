/*
 * Asks the user for a favourite's name, either typed or picked in a combo box for storing a view,
 * or chosen from a list box of existing favourites. Both dialogs fill their control from the
 * caller's list, enable OK according to what is entered or selected, and set m_name just before
 * closing with IDOK, so it is meaningful only after that answer. The list is held by reference and
 * only read, so it must outlive the dialog. Replacing a favourite of the same name is confirmed
 * here but carried out by the caller.
 */
#include "plugins/std/std_favorite_dialogs.h"

#include <wx/listbox.h>
#include <wx/textentry.h>

#include <mutex>

#include "kernel/foundation/message_box.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "stdnav_dialogs.h"

namespace std_plugin {

using namespace Kelo;

// Every dialog constructor calls this; call_once makes the repeats harmless, even from several
// threads. The static's address, not its value, serves as the key the templates are registered
// under.
void register_nav_dialogs() {
  static std::once_flag once;
  static const char module = 0;
  std::call_once(once, [] {
    stdnav_register_dialogs(&module);
    kwin::add_resource_module(&module);
  });
}

namespace {
}  // namespace

// --- Name.

CFavoriteNameDialog::CFavoriteNameDialog(const CFavoriteList& list, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_list(list) {
  register_nav_dialogs();
}

bool CFavoriteNameDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_combo.SubclassDlgItem(control::cmbName, *this);
  for (const CFavoriteItem& item : m_list.items) m_combo.AddString(u16(item.name));
  if (auto* entry = dynamic_cast<wxTextEntry*>(m_combo.GetWxWindow())) entry->SetMaxLength(max_name);
  // Nothing has been entered yet, so OK starts disabled and OnCommand enables it.
  kwin::EnableWindow(GetDlgItem(kwin::IDOK), false);
  return true;
}

bool CFavoriteNameDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::cmbName && code == kwin::EN_CHANGE) {
    // The text is tested untrimmed, so OK can be enabled for a name that OnOK then trims to
    // nothing and refuses.
    kwin::EnableWindow(GetDlgItem(kwin::IDOK), !GetDlgItemText(int(id)).empty());
    return true;
  }
  if (id == control::cmbName && code == kwin::CBN_SELCHANGE) {
    kwin::EnableWindow(GetDlgItem(kwin::IDOK), m_combo.GetCurSel() >= 0);
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CFavoriteNameDialog::OnOK() {
  const CKeloString name = TrimFavoriteName(CKeloString(GetDlgItemText(control::cmbName).c_str()));
  if (name.IsEmpty()) {
    KeloMessageBox(resources().getString(text::noFavoriteName).GetString(), MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  // A name already in the list needs a Yes; with any other answer the dialog stays open and m_name
  // unchanged.
  if (m_list.Find(name) >= 0 &&
      KeloMessageBox(resources().formatString(text::queryReplace, name.GetString()).GetString(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  m_name = name;
  EndDialog(kwin::IDOK);
}

// --- Choice.

CSelectFavoriteDialog::CSelectFavoriteDialog(const CFavoriteList& list, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_list(list) {
  register_nav_dialogs();
}

bool CSelectFavoriteDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_box.SubclassDlgItem(control::list, *this);
  // OnOK uses the box's index as an index into items, so the box has to keep this order.
  for (const CFavoriteItem& item : m_list.items) m_box.AddString(u16(item.name));
  if (wxWindow* w = m_box.GetWxWindow())
    w->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
      // A double click accepts like OK, but only with an entry selected.
      if (m_box.GetCurSel() >= 0) OnOK();
    });
  UpdateOk();
  return true;
}

void CSelectFavoriteDialog::UpdateOk() { kwin::EnableWindow(GetDlgItem(kwin::IDOK), m_box.GetCurSel() >= 0); }

bool CSelectFavoriteDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::list && code == kwin::LBN_SELCHANGE) {
    UpdateOk();
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CSelectFavoriteDialog::OnOK() {
  const int sel = m_box.GetCurSel();
  // Without a valid selection the dialog simply stays open.
  if (sel < 0 || std::size_t(sel) >= m_list.items.size()) return;
  m_name = m_list.items[std::size_t(sel)].name;
  EndDialog(kwin::IDOK);
}

}  // namespace std_plugin
