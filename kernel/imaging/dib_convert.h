#pragma once
// Conversions of device-independent bitmap pixels into an image, shared by
// the BMP and the icon decoders (inside the kernel only).
#include <cstdint>

#include "kernel/imaging/image_codec.h"

namespace Kelo {

// A bitmap in memory: the bytes (headers and palette at offset 54 included)
// and what its headers say. The caller has checked that the pixel rows lie
// inside the bytes.
struct dib_source {
  const unsigned char* base;
  uint64_t size;
  uint64_t pixel_offset;
  int width;
  int height;
  unsigned bits;
  uint16_t type;
  uint32_t colors_used;
  const xbuffer* holder;  // the load's own buffer, when base is its data
};

struct channel_mask {
  uint32_t shift;
  uint32_t max;
};
struct colour_masks {
  channel_mask red, green, blue, alpha;
};

// False when red, green or blue has no bits.
bool make_colour_masks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, colour_masks& out) noexcept;

// 24-bit (or 8-bit grey under the grey test, or 32-bit with an alpha byte left
// for apply_and_mask when `alpha`) through the palette at offset 54.
bool expand_palette(const dib_source& s, image_buffer& target, bool alpha, int flags);
bool expand_bitfields16(const dib_source& s, image_buffer& target, const colour_masks& m, bool alpha);
bool expand_bitfields32(const dib_source& s, image_buffer& target, const colour_masks& m, int flags);
bool decode_rle(const dib_source& s, image_buffer& target, unsigned bits);
// Shares the load's buffer when the source is exactly its bytes, else copies
// the rows into a new image of the same pixel size.
bool adopt_or_copy_dib(const dib_source& s, image_buffer& target);

}  // namespace Kelo
