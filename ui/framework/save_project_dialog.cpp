/*
 * Asks for a project's name and location and keeps the dialog in step with what is typed. Each
 * change of a field recomputes the Save button, the guide text and the folder in which the name
 * edit completes. DoDataExchange copies the members into the fields, and on the way back checks
 * name, location and target in that order, storing the members only at the end. Questions and
 * refusals appear from inside that exchange, which dx->Fail() breaks off.
 */
#include "ui/framework/save_project_dialog.h"

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/file_dialogs.h"

namespace Kelo {

namespace {

// Completion options: suggestions, the list dropped by the arrow keys; for
// the location, file-system folders only.
constexpr unsigned ACO_AUTOSUGGEST = 0x1, ACO_UPDOWNKEYDROPSLIST = 0x20;
constexpr unsigned ACLO_FILESYSONLY = 0x10, ACLO_FILESYSDIRS = 0x20;

// The dot counts as a blank for names only: " .roads. " becomes "roads", while "a.b" keeps its
// inner dot.
constexpr const char16_t* name_blanks = u" \t\r\n.";
constexpr const char16_t* blanks = u" \t\r\n";

CKeloString text_of(unsigned id) { return keloview_resources().getString(id); }

// Callers carry on without a return after this, so they count on Fail() not coming back.
// PrepareEditCtrl comes first to name the field that the failure belongs to.
void refuse(kwin::CDataExchange* dx, unsigned editId, unsigned textId) {
  dx->PrepareEditCtrl(static_cast<int>(editId));
  KeloMessageBox(text_of(textId).GetString(), MB_ICONEXCLAMATION | MB_OK);
  dx->Fail();
}

bool ask(unsigned textId, const pathname& path) {
  const CKeloString text = keloview_resources().formatString(textId, path.c_str());
  return KeloMessageBox(text.GetString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

CKeloSaveProjectDialog::CKeloSaveProjectDialog() : CKeloDialog(IDD, nullptr, false) {}
CKeloSaveProjectDialog::CKeloSaveProjectDialog(wxWindow* parent) : CKeloDialog(IDD, parent, false) {}
CKeloSaveProjectDialog::~CKeloSaveProjectDialog() = default;

CKeloString CKeloSaveProjectDialog::TrimName(const CKeloString& text) {
  CKeloString name = text;
  return name.Trim(name_blanks);
}

// A location such as "C:\maps" comes out as "C:/maps/", ready for a name to be appended. Blank
// text returns early and never reaches get_full_pathname.
pathname CKeloSaveProjectDialog::TargetFolder(const CKeloString& location) {
  CKeloString trimmed = location;
  trimmed.Trim(blanks);
  if (trimmed.IsEmpty()) return pathname();
  pathname folder = pathname(trimmed).get_full_pathname();
  folder.backsl_to_slash();
  if (!folder.has_trail_sepchar()) folder.append(u'/');
  return folder;
}

bool CKeloSaveProjectDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_nameEdit.SubclassDlgItem(IDC_EDT_NAME, *this);
  m_nameEdit.Init(ACO_AUTOSUGGEST | ACO_UPDOWNKEYDROPSLIST, CKeloAutoCompleteListEditCtrl::ACLO_NONE);
  m_locationEdit.SubclassDlgItem(IDC_EDT_LOCATION, *this);
  m_locationEdit.Init(ACO_AUTOSUGGEST | ACO_UPDOWNKEYDROPSLIST, ACLO_FILESYSONLY | ACLO_FILESYSDIRS);
  // Called once by hand so that the button, guide and completion folder match the fields before
  // the first keystroke.
  OnEnChangeEdit();
  return true;
}

void CKeloSaveProjectDialog::OnEnChangeEdit() {
  const CKeloString name = TrimName(CKeloString(GetDlgItemText(IDC_EDT_NAME).c_str()));
  CKeloString location(GetDlgItemText(IDC_EDT_LOCATION).c_str());
  location.Trim(blanks);

  const bool enable = !name.IsEmpty() && !location.IsEmpty();
  kwin::HWND save = GetDlgItem(kwin::IDOK);
  // The focus has to leave Save before it is disabled, or the keyboard would be left on a control
  // that takes no input.
  if (!enable && kwin::GetFocus() == save) SetNextFocus(save, kwin::HWND(), false);
  kwin::EnableWindow(save, enable);

  CKeloString shown;
  pathname folder;
  if (!location.IsEmpty()) {
    folder = TargetFolder(location);
    // With location "C:/work" and name "Roads" the guide shows "C:/work/Roads"; without a name,
    // the placeholder in angle brackets stands in its place.
    shown = folder.string() + (name.IsEmpty() ? u"<" + text_of(keloview_text::projectNamePlaceholder) + u">" : name);
  } else {
    shown = u"<" + text_of(keloview_text::projectLocationPlaceholder) + u">";
  }
  const CKeloString guide = keloview_resources().formatString(keloview_text::projectSaveGuide, shown.GetString());
  SetDlgItemText(IDC_STC_GUIDE, guide.GetString());

  // Typing in the name field leaves the folder as it was, so completion is pointed elsewhere only
  // when the location resolves to a different path.
  if (m_nameEdit.List() && folder.string() != m_completionFolder.string()) {
    m_nameEdit.SetCurrentWorkingDirectory(folder);
    m_completionFolder = folder;
  }
}

void CKeloSaveProjectDialog::OnBnClickedBtnRef() {
  KeloBrowseFolder(this, IDC_EDT_LOCATION, text_of(keloview_text::selectProjectFolder).GetString(), nullptr,
                   pathname(), true);
}

bool CKeloSaveProjectDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  // The low word carries the control id and the high word the notification code; both must match,
  // as an edit sends other notifications too.
  if ((id == IDC_EDT_NAME || id == IDC_EDT_LOCATION) && code == kwin::EN_CHANGE) {
    OnEnChangeEdit();
    return true;
  }
  if (id == IDC_BTN_REF && code == kwin::BN_CLICKED) {
    OnBnClickedBtnRef();
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CKeloSaveProjectDialog::DoDataExchange(kwin::CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) {
    SetDlgItemText(IDC_EDT_NAME, m_name.GetString());
    SetDlgItemText(IDC_EDT_LOCATION, m_location.c_str());
    return;
  }
  const CKeloString name = TrimName(CKeloString(GetDlgItemText(IDC_EDT_NAME).c_str()));
  if (name.IsEmpty()) refuse(dx, IDC_EDT_NAME, keloview_text::projectNamePlaceholder);
  if (!pathname::is_valid_filename(name.GetString())) refuse(dx, IDC_EDT_NAME, keloview_text::projectNameInvalid);
  CKeloString location(GetDlgItemText(IDC_EDT_LOCATION).c_str());
  location.Trim(blanks);
  if (location.IsEmpty()) refuse(dx, IDC_EDT_LOCATION, keloview_text::projectLocationPlaceholder);
  // Only the separators are changed here, not the path itself: a relative location is stored as
  // relative, whereas the guide shows it in full.
  pathname folder(location);
  folder.backsl_to_slash();
  // Yes only lets the exchange go on; the folder is not created here. The edit is prepared before
  // the question so that a No leads back to the location.
  if (!folder.exists()) {
    dx->PrepareEditCtrl(IDC_EDT_LOCATION);
    if (!ask(keloview_text::queryCreateProjectLocation, folder)) dx->Fail();
  }
  pathname target = folder;
  if (!target.has_trail_sepchar()) target.append(u'/');
  target.append(name.GetString());
  if (target.exists()) {
    dx->PrepareEditCtrl(IDC_EDT_NAME);
    if (!ask(keloview_text::projectFolderExists, target)) dx->Fail();
  }
  // Reached only when no check failed, so a refused OK leaves the earlier values. The location is
  // stored without the project name.
  m_name = name;
  m_location = folder;
}

}  // namespace Kelo
