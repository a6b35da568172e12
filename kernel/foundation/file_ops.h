#pragma once
// File operations on path names: the retry policy of delete, rename and copy,
// and Kelo::CTemporaryPathName, a path whose file dies with the object. The
// operations themselves are members of Kelo::pathname (file_ops.cpp).
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Deleting, renaming and copying make up to this many tries, this far apart.
inline constexpr int file_retry_count = 10;
inline constexpr unsigned file_retry_pause_ms = 50;

// The pause between tries; tests replace it so that they never wait. Returns
// the previous function; nullptr restores the real sleep.
using file_retry_sleep_fn = void (*)(unsigned milliseconds);
KELOBASE_API file_retry_sleep_fn set_file_retry_sleep(file_retry_sleep_fn fn);

// Shell folder ids understood by pathname::get_special_folder, mapped to the
// per-user folders of this platform.
namespace shell_folder {
inline constexpr int personal = 5;             // the desktop's documents folder (user-dirs.dirs), else $HOME/Documents
inline constexpr int desktop = 16;             // the desktop's desktop folder, else $HOME/Desktop
inline constexpr int appdata = 26;             // $XDG_CONFIG_HOME
inline constexpr int local_appdata = 28;       // $XDG_DATA_HOME
inline constexpr int common_appdata = 35;      // $XDG_DATA_HOME as well: no shared folder is writable
}  // namespace shell_folder

class KELOBASE_API CTemporaryPathName {
 public:
  CTemporaryPathName() = default;
  explicit CTemporaryPathName(const pathname& p) : m_path(p) {}
  CTemporaryPathName(const CTemporaryPathName&) = default;
  // Takes the other's name; the previous file is not deleted.
  CTemporaryPathName& operator=(const CTemporaryPathName&) = default;
  ~CTemporaryPathName() { DeleteFileW(); }

  operator const pathname&() const { return m_path; }  // NOLINT
  operator pathname&() { return m_path; }              // NOLINT
  const pathname* operator->() const { return &m_path; }
  pathname* operator->() { return &m_path; }

  void Attach(const pathname& p) { m_path = p; }
  pathname Detach();
  void Clear() { m_path.clear(); }
  bool IsEmpty() const { return m_path.empty(); }
  // Takes the name out of the object, then deletes the file with retries.
  bool DeleteFileW();

 private:
  pathname m_path;
};

}  // namespace Kelo
