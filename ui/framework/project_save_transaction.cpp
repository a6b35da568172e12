/*
 * Replaces a project file, and its data folder if asked, in steps that can be undone. The caller
 * runs Prepare_, writes the new content under TempFile and TempDataFolder, then calls Commit,
 * which works with the names Prepare_ chose. An empty path member means there is nothing to do for
 * that item, and m_movedFile and m_movedDataFolder are filled only once an old item has been moved
 * aside. Rollback reads these members to see how far the save got.
 */
#include "ui/framework/project_save_transaction.h"

#include "ui/framework/project.h"
#include "ui/framework/project_file_ops.h"
#include "ui/framework/project_messages.h"

namespace Kelo {

using project_detail::AskProjectQuestion;
using project_detail::ShowProjectMessage;

namespace {
constexpr unsigned save_warning_icon = MB_ICONEXCLAMATION;

// Folder members carry a trailing separator so that names can be appended; the file operations get
// the folder's own name through this copy.
pathname WithoutSep(const pathname& p) {
  pathname q(p);
  q.remove_trail_sepchars();
  return q;
}
}  // namespace

CKeloProjectSaveTransaction::CKeloProjectSaveTransaction(const pathname& target, bool withData)
    : m_target(target), m_withData(withData) {
  CKeloProjectImpl::DataFolderFromFileName(m_targetDataFolder, m_target);
  m_targetFolder = m_target.dirname();
  m_targetFolder.append_sepchar_gracefully(u'/');
}

CKeloProjectSaveTransaction::~CKeloProjectSaveTransaction() {
  if (!m_committed) Rollback();
}

// Leaves the target and any old backup untouched. After no_temp_folder the temporary file already
// exists; its name stays in m_tempFile for Rollback to delete.
CKeloProjectSaveTransaction::Prepare CKeloProjectSaveTransaction::Prepare_() {
  IKeloProjectFileOps& ops = ProjectFileOps();
  // If filename() yields a.prj, the backup is ~TMP.a.prj beside the target and the data backup is
  // ~TMP.a.prj.data/.
  pathname backupName = m_targetFolder + u"~TMP." + m_target.filename().c_str();
  if (ops.Exists(m_target)) m_backupFile = backupName;
  if (m_withData && ops.Exists(WithoutSep(m_targetDataFolder))) {
    m_backupDataFolder = backupName + u".data";
    m_backupDataFolder.append_sepchar(u'/');
  }
  // Asked before anything temporary is made, so a refusal leaves nothing to clean up.
  bool oldBackup = (!m_backupFile.empty() && ops.Exists(m_backupFile)) ||
                   (!m_backupDataFolder.empty() && ops.Exists(WithoutSep(m_backupDataFolder)));
  if (oldBackup && !AskProjectQuestion(keloview_text::projectBackupExists, m_target.c_str())) return Prepare::declined;
  if (!ops.TemporaryFile(m_tempFile, m_targetFolder)) {
    m_tempFile.clear();
    ShowProjectMessage(keloview_text::projectNoTempFile, save_warning_icon, m_targetFolder.c_str());
    return Prepare::no_temp_file;
  }
  if (m_withData) {
    if (!ops.TemporaryFolder(m_tempDataFolder, u"TMP", m_targetFolder)) {
      m_tempDataFolder.clear();
      ShowProjectMessage(keloview_text::projectNoTempFolder, save_warning_icon, m_targetFolder.c_str());
      return Prepare::no_temp_folder;
    }
    m_tempDataFolder.append_sepchar_gracefully(u'/');
  }
  return Prepare::ok;
}

bool CKeloProjectSaveTransaction::Commit() {
  IKeloProjectFileOps& ops = ProjectFileOps();
  if (!m_backupFile.empty()) {
    // A stale backup has to go first, to free the name for the move.
    if (ops.Exists(m_backupFile)) ops.DeleteFile(m_backupFile);
    if (ops.Exists(m_target)) {
      if (!ops.Move(m_target, m_backupFile)) {
        ShowProjectMessage(keloview_text::projectMoveToBackupFailed, save_warning_icon, m_target.c_str());
        return false;
      }
      m_movedFile = m_backupFile;
    }
  }
  if (!m_backupDataFolder.empty()) {
    pathname backup = WithoutSep(m_backupDataFolder);
    if (ops.Exists(backup)) ops.DeleteTree(backup);
    pathname data = WithoutSep(m_targetDataFolder);
    if (ops.Exists(data)) {
      if (!ops.Move(data, backup)) {
        ShowProjectMessage(keloview_text::projectMoveDataToBackupFailed, save_warning_icon, m_targetDataFolder.c_str());
        return false;
      }
      m_movedDataFolder = m_backupDataFolder;
    }
  }
  if (!ops.Move(m_tempFile, m_target)) {
    ShowProjectMessage(keloview_text::projectMoveTempFailed, save_warning_icon, m_target.c_str());
    return false;
  }
  // The temporary name no longer exists; from here a rollback of the file goes through
  // m_movedFile.
  m_tempFile.clear();
  if (m_withData) {
    if (!ops.Move(WithoutSep(m_tempDataFolder), WithoutSep(m_targetDataFolder))) {
      ShowProjectMessage(keloview_text::projectMoveTempDataFailed, save_warning_icon, m_targetDataFolder.c_str());
      // The new file is in place without its data: the rollback deletes it
      // and brings the old pair back.
      m_tempFile = m_target;
      return false;
    }
    m_tempDataFolder.clear();
  }
  // Set before the backups are deleted: if a deletion throws, the destructor must not roll back a
  // save that is already in place.
  m_committed = true;
  // The old file and folder are no longer needed; a backup that cannot be
  // deleted is left behind rather than failing a save that succeeded.
  if (!m_movedFile.empty()) ops.DeleteFile(m_movedFile);
  if (!m_movedDataFolder.empty()) ops.DeleteTree(WithoutSep(m_movedDataFolder));
  m_movedFile.clear();
  m_movedDataFolder.clear();
  return true;
}

// Each step has its own try block, so one failure does not stop the later ones and no exception
// from them leaves the destructor.
void CKeloProjectSaveTransaction::Rollback() {
  if (m_committed || m_rolledBack) return;
  // Set first, so the destructor does nothing after an explicit call.
  m_rolledBack = true;
  IKeloProjectFileOps& ops = ProjectFileOps();
  try {
    if (!m_tempFile.empty() && ops.Exists(m_tempFile)) ops.DeleteFile(m_tempFile);
  } catch (...) {
  }
  try {
    if (!m_movedFile.empty() && !m_target.empty() && ops.Exists(m_movedFile)) {
      // Whatever took the old file's place is removed to free the name. Without a moved backup the
      // target is not touched here.
      if (ops.Exists(m_target)) ops.DeleteFile(m_target);
      if (!ops.Move(m_movedFile, m_target))
        ShowProjectMessage(keloview_text::projectRestoreFailed, save_warning_icon, m_target.c_str());
    }
  } catch (...) {
  }
  if (!m_withData) return;
  try {
    if (!m_tempDataFolder.empty() && ops.Exists(WithoutSep(m_tempDataFolder))) ops.DeleteTree(WithoutSep(m_tempDataFolder));
    pathname moved = WithoutSep(m_movedDataFolder);
    pathname data = WithoutSep(m_targetDataFolder);
    if (!m_movedDataFolder.empty() && !data.empty() && ops.Exists(moved)) {
      if (ops.Exists(data)) ops.DeleteTree(data);
      if (!ops.Move(moved, data))
        ShowProjectMessage(keloview_text::projectRestoreDataFailed, save_warning_icon, m_targetDataFolder.c_str());
    }
  } catch (...) {
  }
}

}  // namespace Kelo
