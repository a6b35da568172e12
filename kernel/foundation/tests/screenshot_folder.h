#pragma once
// Where a test keeps the pictures it takes for review: the folder of its own
// ctest entry (KELO_SCREENSHOTS, screenshots/<test> in the build folder), so
// that tests running side by side never write the same file; run by hand,
// the build's screenshots/ folder beside bin/, which holds the test
// programs. Made when missing.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelo_test {

inline std::string screenshot_folder() {
  std::error_code error;
  std::filesystem::path folder;
  if (const char* own = std::getenv("KELO_SCREENSHOTS"); own && *own)
    folder = own;
  else
    folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "screenshots";
  std::filesystem::create_directories(folder, error);
  return folder.string();
}

}  // namespace kelo_test
