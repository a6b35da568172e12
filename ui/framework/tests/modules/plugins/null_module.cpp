// An entry point that makes no module.
#include "ui/framework/module.h"

extern "C" __attribute__((visibility("default"))) Kelo::CKeloModule* KeloInitModule(Kelo::CKeloModuleMgr&) {
  return nullptr;
}
