/*
 * Gives dialog edits text completion and lets a push button fill a file-name edit through the file
 * dialog. An edit is bound first with SubclassDlgItem and then given its completion source with
 * Init, which fails when no edit can take it. The list variant supplies a file-system source and
 * keeps sharing it with the edit, so its working folder can be changed later. The button turns its
 * own reflected click into a notice to the parent, followed by the file dialog.
 */
#include "ui/controls/auto_complete.h"

#include "kernel/foundation/syslog.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/file_dialogs.h"

namespace Kelo {

using namespace kwin;

bool CKeloAutoCompleteEditCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!h) return false;
  Attach(window_of(h));
  // Tab is handled in WindowProc, so key messages have to reach this object and not just the
  // toolkit's window.
  RouteKeysToObject(h);
  return true;
}

bool CKeloAutoCompleteEditCtrl::Init(unsigned options, std::shared_ptr<completion_source> source) {
  m_initialised = false;
  if (!SetTextCompletion(GetSafeHwnd(), std::move(source))) {
    KeloSysLog(syslog_error, "CKeloAutoCompleteEditCtrl::Init: %s\n", "no edit to complete in");
    return false;
  }
  // Stored only once the edit has taken the source; after a failure Options() still returns the
  // earlier value.
  m_options = options;
  m_initialised = true;
  return true;
}

bool CKeloAutoCompleteEditCtrl::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_KEYDOWN || wParam != VK_TAB) return false;
  SetNextFocus(GetSafeHwnd(), HWND{}, (lParam & KEYDATA_SHIFT) != 0);
  return true;
}

LRESULT CKeloAutoCompleteEditCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (PreTranslateMessage(msg, wParam, lParam)) return 1;
  return CWnd::WindowProc(msg, wParam, lParam);
}

bool CKeloAutoCompleteListEditCtrl::Init(unsigned options, unsigned listOptions) {
  auto list = std::make_shared<filesystem_completion>();
  if (!CKeloAutoCompleteEditCtrl::Init(options, list)) {
    // Dropping an older list makes SetCurrentWorkingDirectory report failure until an Init
    // succeeds.
    m_list.reset();
    return false;
  }
  m_list = list;
  m_listOptions = listOptions;
  return true;
}

bool CKeloAutoCompleteListEditCtrl::SetCurrentWorkingDirectory(const pathname& folder) {
  if (!m_list) {
    KeloSysLog(syslog_error, "CKeloAutoCompleteListEditCtrl::SetCurrentWorkingDirectory: %s\n", "no list");
    return false;
  }
  // The fallback also returns true: the result tells whether a list exists, not whether the folder
  // was accepted.
  if (!folder.empty() && folder.is_directory()) {
    m_listOptions = ACLO_CURRENTDIR;
    m_list->set_working_folder(folder.c_str());
  } else {
    m_listOptions = ACLO_NONE;
    m_list->set_working_folder(u"");
  }
  // The next completion reads the new place: the source is asked afresh
  // for every text.
  return true;
}

CKeloBrowseFileNameButton::CKeloBrowseFileNameButton(unsigned editId, int open, const CKeloString& defaultExt,
                                                     const CKeloString& filter, const pathname& initialDir,
                                                     DWORD flags, bool relative)
    : m_editId(editId), m_open(open), m_defaultExt(defaultExt), m_filter(filter), m_initialDir(initialDir),
      m_flags(flags), m_relative(relative) {}

bool CKeloBrowseFileNameButton::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!h) return false;
  Attach(window_of(h));
  return true;
}

void CKeloBrowseFileNameButton::SetInitialDir(const pathname& folder) {
  // An empty folder stays empty instead of being resolved or given a separator; "C:/data" becomes
  // "C:\data\".
  pathname full = folder.empty() ? folder : folder.get_full_pathname();
  if (!full.empty()) {
    full.append_sepchar_gracefully(u'\\');
    full.slash_to_backsl();
  }
  m_initialDir = full;
}

void CKeloBrowseFileNameButton::OnBnClicked() {
  const HWND parent = GetParent(GetSafeHwnd());
  CWnd* dialog = object_of(parent);
  // Sent, not posted: a SetInitialDir call in the parent's handler must take effect before
  // m_initialDir is read below.
  if (!parent || !dialog) return;
  // The parent may prepare first, for example set the initial folder.
  kwin::SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID()), BN_KELO_BROWSE_PREPARE),
                    static_cast<LPARAM>(GetSafeHwnd().value));
  KeloBrowseFileName(dialog, m_editId, m_open, m_defaultExt.IsEmpty() ? nullptr : m_defaultExt.GetString(),
                     m_filter.IsEmpty() ? nullptr : m_filter.GetString(), m_initialDir, m_flags, m_relative);
}

LRESULT CKeloBrowseFileNameButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == OCM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    OnBnClicked();
    return 1;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
