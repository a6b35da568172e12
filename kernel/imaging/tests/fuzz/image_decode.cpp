// Image data of every format the decode dispatcher recognises, with each
// flag set and through both the memory and the xbuffer forms of load.
#include <cstdint>

#include "kernel/imaging/image_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A few header bytes must not ask for gigabytes of pixels.
  Kelo::set_image_pixel_limit(1u << 20);
  const int flags = size ? data[size - 1] & 15 : 0;
  Kelo::image_buffer img;
  if (img.load(data, size, Kelo::size2i{16, 16}, flags)) {
    (void)img.pixels();
    (void)img.scanline_bytes();
  }
  Kelo::xbuffer copy;
  if (size) copy.append(data, size);
  Kelo::image_buffer other;
  other.load(copy, 0);
  return 0;
}
