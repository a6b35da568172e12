#pragma once
// Shared by the decoders behind image_buffer::load (inside the kernel only).
#include <cstdint>

#include "kernel/imaging/image_buffer.h"

namespace Kelo {

// Bytes to decode. `holder` is the xbuffer whose data they are, when the load
// came from an xbuffer or a file: an uncompressed BMP can then be adopted.
struct image_source {
  const unsigned char* data;
  uint64_t size;
  const xbuffer* holder;
};

// Whether an image of this size and pixel size, after `header` bytes of
// headers and palette, fits a BMP file (the 32-bit file-size field) and the
// thread's pixel limit, and during a decode the process's decode budget.
// Decoders ask before they allocate.
bool image_fits(uint64_t width, uint64_t height, unsigned bits, uint64_t header) noexcept;

// The bytes the running decode may take in all (0: no limit), for libraries
// that allocate on their own.
uint64_t image_decode_bytes_allowed() noexcept;

// Replaces the target with a blank image: headers of the form every decoder
// writes, the grey ramp for 1 byte per pixel, pixels not initialised. Throws
// std::bad_alloc when it does not fit or memory runs out.
void make_image(image_buffer& target, int width, int height, int bytes_per_pixel, uint16_t type = bmp_type_bgr);

// Row r (0 = bottom) of a writable image; the image must be unshared already.
inline unsigned char* image_row(unsigned char* pixels, uint32_t stride, uint64_t r) { return pixels + r * stride; }

// The decoders. False: not an image of that kind, or damaged.
bool decode_image(const image_source& source, image_buffer& target, const size2i* size, int flags);
bool decode_bmp(const image_source& source, image_buffer& target, int flags);
bool decode_ico(const image_source& source, image_buffer& target, const size2i* size, int flags);
bool decode_jpeg(const image_source& source, image_buffer& target, int flags);
bool decode_png(const image_source& source, image_buffer& target, int flags);
bool decode_tiff(const image_source& source, image_buffer& target, int flags);
bool decode_gif(const image_source& source, image_buffer& target, int flags);

// Exchanges bytes 0 and 2 of every pixel of `count` pixels of `bytes` bytes.
inline void swap_red_blue(unsigned char* p, uint64_t count, unsigned bytes) {
  for (uint64_t i = 0; i < count; ++i, p += bytes) {
    unsigned char t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
}

}  // namespace Kelo
