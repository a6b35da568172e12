#pragma once
// Shared pieces of the module tests: the process log captured in a scratch
// folder, and the test plug-ins' folder.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/log_capture.h"

namespace modules_test {

using log_capture = kelo_test::log_capture;

inline CKeloString plugin_folder() { return Kelo::from_utf8(KELO_TEST_PLUGIN_DIR); }

}  // namespace modules_test
