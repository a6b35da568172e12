/*
 * Runs the caller's write callback on a temporary file, then flushes, closes and renames it,
 * turning the first failure into a result code and a one-line message.
 */
#include "calc/run/model/replaced_file.h"

#include <cstdio>

#include "calc/run/model/engine_file.h"
#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"

VelReplaceResult VelWriteReplacing(const Kelo::pathname& path, const std::function<bool(Kelo::stdio_file_ex&)>& write,
                                   CKeloString& error) {
  Kelo::CTemporaryPathName temp;
  Kelo::stdio_file_ex file;
  file.set_filename(path);
  if (!static_cast<Kelo::pathname&>(temp).temporary_file_name(path, u".tmp")) {
    file.set_win32_error(Kelo::get_last_error());
    error = VelFileError(file);
    return VelReplaceResult::openFailed;
  }
  if (!file.open(temp, u"wb", false, Kelo::share::deny_rw)) {
    error = VelFileError(file);
    return VelReplaceResult::openFailed;
  }
  // The flush comes before ferror, so that an error in writing out buffered bytes is seen while
  // the stream is still open.
  bool ok = write(file) && std::fflush(file) == 0 && !std::ferror(file);
  // The callback may return false without an error recorded in file; this gives the message a
  // cause.
  if (!ok && !file.is_failed()) file.set_write_error();
  if (!file.close()) ok = false;
  if (!ok) {
    if (!file.is_failed()) file.set_write_error();
    error = VelFileError(file);
    return VelReplaceResult::writeFailed;
  }
  if (!temp->rename_file(path, true)) {
    file.set_win32_error(Kelo::get_last_error());
    error = VelFileError(file);
    return VelReplaceResult::writeFailed;
  }
  // Reached only after the rename; the earlier returns leave temp attached.
  temp.Detach();
  return VelReplaceResult::saved;
}
