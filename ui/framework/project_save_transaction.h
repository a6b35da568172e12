#pragma once
// The names and moves of one project save: the new file and data folder are
// written under temporary names in the target folder, the old ones are moved
// to backup names, the new ones moved into place and the backups deleted.
// Until it is committed, ending the transaction puts everything back.
#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloProjectSaveTransaction {
 public:
  enum class Prepare { ok, declined, no_temp_file, no_temp_folder };

  // target: the normalised project file; withData: the data manager is enabled.
  CKeloProjectSaveTransaction(const pathname& target, bool withData);
  ~CKeloProjectSaveTransaction();
  CKeloProjectSaveTransaction(const CKeloProjectSaveTransaction&) = delete;
  CKeloProjectSaveTransaction& operator=(const CKeloProjectSaveTransaction&) = delete;

  // Chooses the backup names (asking before an old backup is replaced) and
  // makes the temporary file and data folder; a failure shows its message.
  Prepare Prepare_();
  // Moves the new file and folder into place; false after a message.
  bool Commit();
  // Puts the old file and data folder back (the destructor does it when
  // not committed).
  void Rollback();

  const pathname& TempFile() const { return m_tempFile; }
  const pathname& TempDataFolder() const { return m_tempDataFolder; }
  const pathname& TargetDataFolder() const { return m_targetDataFolder; }
  bool IsCommitted() const { return m_committed; }

 private:
  pathname m_target;
  pathname m_targetDataFolder;
  pathname m_targetFolder;
  pathname m_backupFile;
  pathname m_backupDataFolder;
  pathname m_tempFile;
  pathname m_tempDataFolder;
  pathname m_movedFile;
  pathname m_movedDataFolder;
  bool m_committed = false;
  bool m_rolledBack = false;
  bool m_withData;
};

}  // namespace Kelo
