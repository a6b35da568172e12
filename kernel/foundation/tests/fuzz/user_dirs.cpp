// The desktop's user-dirs.dirs file: every folder name the programs ask for.
#include <cstdint>
#include <string_view>

#include "kernel/foundation/user_dirs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view name : {"DOCUMENTS", "DESKTOP"}) {
    Kelo::user_dir_in_text(text, name, "/home/user");
    Kelo::user_dir_in_text(text, name, "");
  }
  return 0;
}
