#pragma once
// Files of the engine's state (the terrain cache, river states): the engine
// stream over an open file, and saving through a temporary file in the same
// folder so that a failed save leaves the last good file in place.
#include <functional>

#include "Flowcore.h"
#include "calc/run/model/engine_callbacks.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/stdio_file.h"

// Disconnects an engine stream when it goes out of scope.
struct VelStreamGuard {
  FlowcoreStream* stream;
  ~VelStreamGuard() { DisconnectStream(stream); }
};

// The file's last error as one line, for a log message.
CKeloString VelFileError(const Kelo::stdio_file_ex& file);

// "Load <path> failed: <error>" for a cache or state file that could not be
// taken. A file that is not there yet (the first run of a set-up) is normal:
// the line then goes to the log only, as information.
void VelLogLoadFailed(const Kelo::pathname& path, const CKeloString& error);

// Writes path: writeHead writes what comes before the engine's stream (false
// when it failed), then writeBody writes through the stream. The bytes go to
// a temporary file that replaces path only when all were written and closed.
// error says why it failed.
bool VelSaveEngineFile(const Kelo::pathname& path, const std::function<bool(Kelo::stdio_file_ex&)>& writeHead,
                       const std::function<void(FlowcoreStream*)>& writeBody, CKeloString& error);
