// Fuzz entry of the rainfall product tiles. The first byte chooses the form:
// even, the rest is a tile's PNG; odd, the rest is an archive whose entry
// "t.png" is the tile. The second byte picks the tile's place in the grid.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "calc/run/inputs/ombrix_product.h"
#include "kernel/foundation/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static std::vector<int32_t> grid(size_t(Ombrix::kRows) * Ombrix::kColumns);
  const int32_t place = data[1] % (Ombrix::kTileRows * Ombrix::kTileColumns);
  const int32_t column = place % Ombrix::kTileColumns, row = place / Ombrix::kTileColumns;
  Kelo::xbuffer bytes;
  if (data[0] & 1) {
    Kelo::CUnzip archive;
    if (!archive.open(data + 2, size - 2) || !Ombrix::ExtractTileEntry(archive, "t.png", bytes)) return 0;
  } else {
    bytes.resize(size - 2, 0);
    if (size > 2) std::memcpy(bytes.data(), data + 2, size - 2);
  }
  Ombrix::DecodeTile(bytes, column, row, grid.data());
  return 0;
}
