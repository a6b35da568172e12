#pragma once
// Builds small BMP and icon files byte by byte for the imaging tests, and
// reads pixels back.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/imaging/image_buffer.h"

namespace kelo_test {

using bytes = std::vector<unsigned char>;

inline void put16(bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void put32(bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 40-byte info header.
inline bytes info_header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                         uint32_t colours_used = 0) {
  bytes h(40, 0);
  put32(h, 0, 40);
  put32(h, 4, static_cast<uint32_t>(width));
  put32(h, 8, static_cast<uint32_t>(height));
  put16(h, 12, 1);
  put16(h, 14, bits);
  put32(h, 16, compression);
  put32(h, 32, colours_used);
  return h;
}

// A BMP file: headers, then `between` (palette or masks), then the pixel bytes.
inline bytes bmp_file(int32_t width, int32_t height, uint16_t bits, const bytes& between, const bytes& pixels,
                      uint32_t compression = 0, uint32_t colours_used = 0) {
  bytes f(14, 0);
  f[0] = 'B';
  f[1] = 'M';
  bytes h = info_header(width, height, bits, compression, colours_used);
  f.insert(f.end(), h.begin(), h.end());
  f.insert(f.end(), between.begin(), between.end());
  put32(f, 10, static_cast<uint32_t>(f.size()));
  f.insert(f.end(), pixels.begin(), pixels.end());
  put32(f, 2, static_cast<uint32_t>(f.size()));
  return f;
}

// Palette entries (blue, green, red, 0) from 0xRRGGBB values.
inline bytes palette(const std::vector<uint32_t>& rgb) {
  bytes p;
  for (uint32_t c : rgb) p.insert(p.end(), {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                            static_cast<unsigned char>(c >> 16), 0});
  return p;
}

inline bytes grey_palette(unsigned n) {
  std::vector<uint32_t> rgb;
  for (unsigned i = 0; i < n; ++i) rgb.push_back(i * 0x010101u);
  return palette(rgb);
}

// Pixel (x, y) of an image, y counted from the top of the picture, as its
// bytes (1 to 4).
inline bytes pixel_at(const Kelo::image_buffer& img, int x, int y) {
  const int bpp = img.bit_count() / 8;
  const unsigned char* row = img.pixels() + static_cast<size_t>(img.height() - 1 - y) * img.scanline_bytes();
  return bytes(row + x * bpp, row + (x + 1) * bpp);
}

// The pixels of an image as top-down rows of R,G,B (grey and palette images
// through their palette), for comparison with netpbm's output.
inline bytes rgb_rows(const Kelo::image_buffer& img) {
  bytes out;
  const int bpp = img.bit_count() / 8;
  const bool rgb_order = img.bf().type() == Kelo::bmp_type_rgb;
  const unsigned char* pal = img.buffer().cdata() + 54;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      bytes p = pixel_at(img, x, y);
      if (bpp == 1) out.insert(out.end(), {pal[4 * p[0] + 2], pal[4 * p[0] + 1], pal[4 * p[0]]});
      else if (rgb_order) out.insert(out.end(), {p[0], p[1], p[2]});
      else out.insert(out.end(), {p[2], p[1], p[0]});
    }
  return out;
}

}  // namespace kelo_test
