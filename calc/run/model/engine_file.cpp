/*
 * Saves engine state through a temporary file and words the errors of loading and saving. A save
 * writes the head, then the engine's body, then flushes, closes and renames, and a failure at one
 * step prevents the rename. Callers get the reason as text.
 */
#include "calc/run/model/engine_file.h"

#include <cstdio>

#include "calc/run/services/calc_log.h"

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/last_error.h"

CKeloString VelFileError(const Kelo::stdio_file_ex& file) {
  CKeloString text = file.get_raw_error_message();
  text.Trim();
  return text;
}

void VelLogLoadFailed(const Kelo::pathname& path, const CKeloString& error) {
  if (VelNoSuchFile(path))
    PrintLogFileOnly(Kelo::syslog_info, u"Load %s failed: %s\n", VelShownPath(path).GetString(), error.GetString());
  else
    PrintLog(Kelo::syslog_warning, u"Load %s failed: %s\n", VelShownPath(path).GetString(), error.GetString());
}

bool VelSaveEngineFile(const Kelo::pathname& path, const std::function<bool(Kelo::stdio_file_ex&)>& writeHead,
                       const std::function<void(FlowcoreStream*)>& writeBody, CKeloString& error) {
  Kelo::CTemporaryPathName temp;
  Kelo::stdio_file_ex file;
  file.set_filename(path);
  if (!static_cast<Kelo::pathname&>(temp).temporary_file_name(path, u".tmp")) {
    file.set_win32_error(Kelo::get_last_error());
    error = VelFileError(file);
    return false;
  }
  if (!file.open(temp, u"wb", false, Kelo::share::deny_rw)) {
    error = VelFileError(file);
    return false;
  }
  bool ok = writeHead(file);
  if (ok) {
    // The guard lives only in this block, so the stream is disconnected before the file is flushed
    // and closed below.
    VelStreamGuard guard{FlowcoreStream_Connect(static_cast<FILE*>(file), &WriteStreamBytes, nullptr)};
    ok = guard.stream != nullptr;
    if (ok) writeBody(guard.stream);
  }
  // Flushing here brings out write errors still hidden in the buffer, while they can still stop
  // the rename.
  ok = ok && std::fflush(file) == 0 && !std::ferror(file);
  // A failed callback may leave no error on the file; this supplies one for the message.
  if (!ok && !file.is_failed()) file.set_write_error();
  if (!file.close()) ok = false;
  if (!ok) {
    if (!file.is_failed()) file.set_write_error();
    error = VelFileError(file);
    return false;
  }
  if (!temp->rename_file(path, true)) {
    file.set_win32_error(Kelo::get_last_error());
    error = VelFileError(file);
    return false;
  }
  temp.Detach();
  return true;
}
