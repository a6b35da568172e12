// Fuzz entry: a grid file's bytes through the tile maker's grid reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "examples/olinda/ascii_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AsciiGrid grid;
  std::string error;
  ReadAsciiGrid(std::string_view(reinterpret_cast<const char*>(data), size), "grid.asc", grid, error);
  return 0;
}
