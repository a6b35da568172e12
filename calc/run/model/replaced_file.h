#pragma once
// Output files written whole through a temporary file in the same folder,
// which replaces the target only when every byte was written and the file
// closed: a failed write never leaves a truncated file under the real name
// nor loses the file that was there.
#include <functional>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/stdio_file.h"

enum class VelReplaceResult {
  saved,
  openFailed,   // the temporary file could not be made
  writeFailed,  // a write, the flush, the close or the rename failed
};

// `write` writes the content; false when it failed. error says why a save
// failed, as one line.
VelReplaceResult VelWriteReplacing(const Kelo::pathname& path, const std::function<bool(Kelo::stdio_file_ex&)>& write,
                                   CKeloString& error);
