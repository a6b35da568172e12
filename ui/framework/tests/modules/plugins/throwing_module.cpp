// An entry point that throws.
#include <stdexcept>

#include "ui/framework/module.h"

extern "C" __attribute__((visibility("default"))) Kelo::CKeloModule* KeloInitModule(Kelo::CKeloModuleMgr&) {
  throw std::runtime_error("cannot start");
}
