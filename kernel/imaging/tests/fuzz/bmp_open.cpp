// BMP file images opened as writable bitmaps: the headers, palette and rows
// the accessors then hand out must lie inside the bytes.
#include <cstdint>
#include <cstring>

#include "kernel/imaging/bmp_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer bytes;
  if (size) bytes.append(data, size);
  Kelo::bmp_io bmp;
  if (!bmp.open(bytes)) return 0;
  // Touch every byte the bitmap claims as its own.
  volatile unsigned sum = 0;
  for (unsigned i = 0; i < bmp.size(); ++i) sum = sum + bmp.bits()[i];
  if (bmp.palette()) {
    for (int i = 0; i < 4 * bmp.palette_size(); ++i) sum = sum + bmp.palette()[i];
  }
  if (bmp.bi().bit_count() == 24 && bmp.size() <= (1u << 16)) {
    Kelo::bmp_io out;
    bmp.quantize(out, data[size - 1] % 5);
  }
  bmp.clear();
  return 0;
}
