// Fuzz entry: a settings file's bytes through the loader that fills the
// settings record, then the resolution that checks it.
#include <cstddef>
#include <cstdint>

#include "calc/run/shell/calc_app.h"
#include "calc/run/shell/settings_file.h"
#include "calc/run/tests/fuzz/calc_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  calc_fuzz::quiet_logs();
  CVelCalcSettings settings;
  if (LoadSettingsBuffer(settings, data, size)) CVelCalcApp::ResolveSettings(settings);
  return 0;
}
