#pragma once
// For fuzz targets of readers that take a path: the input's bytes written to
// a file in a folder of this process's own, made once and reused by every run.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelo_fuzz {

inline const std::string& scratch_folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/kelo-fuzz-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return folder;
}

// Writes the bytes to <scratch folder>/<name> (replacing it) and returns the path.
inline std::string write_input(const std::string& name, const void* data, std::size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace kelo_fuzz
