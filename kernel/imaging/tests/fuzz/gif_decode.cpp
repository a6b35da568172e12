// GIF data of any shape through the reader, with and without alpha.
#include <cstdint>

#include "kernel/imaging/image_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A few header bytes must not ask for gigabytes of pixels.
  Kelo::set_image_pixel_limit(1u << 20);
  if (size < 3 || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') return 0;
  Kelo::image_buffer img;
  if (img.load(data, size, 0)) (void)img.pixels();
  img.load(data, size, Kelo::load_no_alpha | Kelo::load_texture_size);
  return 0;
}
