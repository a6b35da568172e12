/*
 * Checks and browses for path settings held as an edited copy beside the variable they are bound
 * to. Browse and SetValue change just the copy; Verify judges it and reports a missing entry or
 * file in a message box.
 */
#include "ui/controls/profile_data.h"

#include "kernel/foundation/message_box.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/file_dialogs.h"

namespace Kelo {

namespace {

// Returns false so that a Verify can show the message and refuse in one statement.
bool refuse(unsigned textId, const char16_t* argument) {
  const CKeloString text = keloview_resources().formatString(textId, argument);
  KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION | MB_OK);
  return false;
}

}  // namespace

// Keeps the addresses of the bound variable and the resources, so both must outlive this object.
CKeloProfileData::CKeloProfileData(unsigned id, const resource_mgr& mgr, pathname& bound, bool readOnly)
    : m_name(mgr.getString(id)), m_id(id), m_mgr(&mgr), m_value(bound), m_bound(&bound), m_readOnly(readOnly) {}

// Pure virtual in the class, yet defined because the derived destructors call it.
CKeloProfileData::~CKeloProfileData() = default;

void CKeloProfileData::SetValue(const pathname& value) {
  CKeloString text = value.string();
  text.Trim(u' ');
  m_value = pathname(text);
}

bool CKeloFolderData::Verify() const {
  // An unchanged value passes unchecked, even when it is empty or its folder is gone.
  if (Unchanged()) return true;
  if (!m_value.empty()) return m_value.ensure_directory();
  return refuse(keloview_text::folderNotSpecified, m_name.GetString());
}

bool CKeloFolderData::Browse(kwin::CWnd* parent) {
  const CKeloString title = keloview_resources().getString(keloview_text::selectFolder);
  const pathname chosen = KeloBrowseFolder(parent, m_value, title.GetString(), nullptr, false);
  // An empty result leaves the old value in place.
  if (chosen.empty()) return false;
  m_value = chosen;
  return true;
}

bool CKeloPathData::Verify() const {
  if (Unchanged()) return true;
  if (!m_value.empty()) return m_value.exists() ? true : refuse(keloview_text::fileNotExists, m_value.c_str());
  return refuse(keloview_text::fileNotSpecified, m_name.GetString());
}

bool CKeloPathData::Browse(kwin::CWnd* parent) {
  CKeloFileDialog dlg(1, nullptr, m_value.c_str(), m_filter.GetString(), CKeloFileDialog::default_open_flags, parent);
  if (dlg.DoModal() != kwin::IDOK) return false;
  m_value = pathname(dlg.GetPathName());
  return true;
}

}  // namespace Kelo
