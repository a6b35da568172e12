#pragma once
// The file operations of project saves and data-file copies, behind one
// replaceable object so that tests can make any single step fail. The
// default goes to the kernel's path operations with their retries.
#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API IKeloProjectFileOps {
 public:
  virtual ~IKeloProjectFileOps() = default;
  virtual bool Exists(const pathname& path);
  virtual bool DeleteFile(const pathname& file);
  // A folder with all its content.
  virtual bool DeleteTree(const pathname& folder);
  // A file or a folder, never replacing the target.
  virtual bool Move(const pathname& from, const pathname& to);
  // Replacing the target.
  virtual bool Copy(const pathname& from, const pathname& to);
  // A new empty file in folder with the suffix ".tmp".
  virtual bool TemporaryFile(pathname& out, const pathname& folder);
  // A new folder in folder whose name begins with prefix.
  virtual bool TemporaryFolder(pathname& out, const char16_t* prefix, const pathname& folder);
};

// The operations in force; null restores the default. Returns the previous.
KELOVIEW_API IKeloProjectFileOps* SetProjectFileOps(IKeloProjectFileOps* ops);
KELOVIEW_API IKeloProjectFileOps& ProjectFileOps();

}  // namespace Kelo
