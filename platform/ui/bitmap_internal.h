#pragma once
// What a bitmap handle stands for (not exported): the pixels a canvas draws
// into, and for a DIB section the bits in their own layout beside them.
#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ui/bitmap.h"

namespace kwin {

struct bitmap_data {
  std::atomic<int> refs{1};
  int width = 0, height = 0;
  // The drawing pixels: a 24-bit image. For a DIB section it is a copy of
  // the bits, loaded before drawing and written back by GdiFlush.
  cairo_surface_t* surface = nullptr;
  bool dib = false;
  bool top_down = false;
  int bit_count = 32;
  std::int64_t stride = 0;
  unsigned char* bits = nullptr;
  std::vector<RGBQUAD> palette;
  bool mono = false;          // a monochrome bitmap (pattern brushes)
  bool copy_loaded = false;   // the drawing copy holds the bits' pixels
  bool copy_dirty = false;    // drawn into since the bits were written
  ~bitmap_data();
};

void bitmap_retain(bitmap_data* b);
void bitmap_release(bitmap_data* b);
// Before drawing into or reading from a DIB section's drawing copy.
void bitmap_prepare(bitmap_data* b);
// After drawing into it.
void bitmap_touched(bitmap_data* b);
// Writes the drawing copy back into the bits when it was drawn into.
void bitmap_sync_bits(bitmap_data* b);
// Colour of a DIB pixel as 0x00RRGGBB, and the alpha byte of a 32-bit one.
std::uint32_t dib_pixel(const bitmap_data* b, int x, int y_from_top);

}  // namespace kwin

namespace kwin {

// A view of DIB bits in their own layout.
struct dib_view {
  int width = 0, height = 0;  // height positive
  bool top_down = false;
  int bit_count = 0;
  std::int64_t stride = 0;
  const unsigned char* bits = nullptr;
  const RGBQUAD* palette = nullptr;
  int palette_size = 0;
  const unsigned char* row(int y_from_top) const {
    return bits + stride * (top_down ? y_from_top : height - 1 - y_from_top);
  }
  std::uint32_t pixel(int x, int y_from_top) const;  // 0x00RRGGBB
};

// The view of a header and its bits; false for a header the canvas cannot read.
bool make_dib_view(const BITMAPINFO* info, const void* bits, dib_view& out);

}  // namespace kwin
