/*
 * Runs the prompt for the data folder: the exchange moves the edit's text into m_folder and then
 * checks it. Browsing only fills the edit, so a browsed folder has to pass the same check as a
 * typed one.
 */
#include "ui/framework/data_folder_dialog.h"

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/file_dialogs.h"
#include "ui/controls/ui_helpers.h"

namespace Kelo {

CDataFolderDialog::CDataFolderDialog(wxWindow* parent) : CKeloDialog(IDD, parent, false) {}

CDataFolderDialog::~CDataFolderDialog() = default;

pathname CDataFolderDialog::DescriptionIn(const pathname& folder) {
  pathname path = folder;
  path.backsl_to_slash();
  if (!path.has_trail_sepchar()) path.append(u'/');
  return path + u"dataset.ini";
}

bool CDataFolderDialog::OnInitDialog() {
  ForceSetForegroundWindow(GetSafeHwnd());
  return CKeloDialog::OnInitDialog();
}

void CDataFolderDialog::DoDataExchange(kwin::CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  DDX_PathName(dx, IDC_FOLDER, m_folder, pathname(), false);
  // Checked only when values leave the dialog, and after the transfer above, since it needs the
  // new m_folder. The empty test comes first because DescriptionIn would still make a path to look
  // up from an empty folder.
  if (dx->m_bSaveAndValidate && (m_folder.empty() || !DescriptionIn(m_folder).is_regular_file())) {
    KeloMessageBox(keloview_resources().getString(keloview_text::noDatasetDescription).GetString(),
                   MB_ICONEXCLAMATION);
    dx->Fail();
  }
}

bool CDataFolderDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (kwin::LOWORD(wParam) == IDC_BROWSE && kwin::HIWORD(wParam) == kwin::BN_CLICKED) {
    const CKeloString title = keloview_resources().getString(keloview_text::selectDataFolder);
    KeloBrowseFolder(this, IDC_FOLDER, title.GetString(), nullptr, pathname(), false);
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

}  // namespace Kelo
