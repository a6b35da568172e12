// Fuzz entry: a settings file's bytes through the loader that fills the
// settings record, then the resolution that checks it.
#include <cstddef>
#include <cstdint>

#include "calc/run/calc_app.h"
#include "calc/run/calc_log.h"
#include "calc/run/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    CalcOwnLog().set_disable_output(true);
    Kelo::KeloGetSysLog().set_disable_output(true);
    return true;
  }();
  (void)quiet;
  CVelCalcSettings settings;
  if (LoadSettingsBuffer(settings, data, size)) CVelCalcApp::ResolveSettings(settings);
  return 0;
}
