/*
 * Turns source pictures into rows of red, green, blue and alpha bytes, north row first, and halves
 * such pictures for mipmaps. The two converters check their input before allocating and return an
 * empty tile_pixels when they cannot use it, so callers test empty(). half_picture keeps the same
 * layout, so its result can be passed back in for the next level.
 */
#include "draw/gl_tile_texture.h"

#include <algorithm>
#include <cstdlib>

namespace Kelo::draw {

tile_pixels half_picture(const tile_pixels& picture) {
  tile_pixels out;
  if (picture.empty()) return out;
  out.width = std::max(picture.width / 2, 1);
  out.height = std::max(picture.height / 2, 1);
  out.rgba.resize(size_t(out.width) * out.height * 4);
  // A side of 1 has no second texel, so its step becomes 0 and the same texel is read twice
  // instead of one past the end.
  const int dx = picture.width > 1 ? 1 : 0, dy = picture.height > 1 ? 1 : 0;
  // A half rounds up in both rounds, so the result can exceed the true mean: 0 and 1 over 0 and 0
  // give 1 and 0, then 1, where the mean is 0.25.
  const auto halve = [](int a, int b) { return (a + b + 1) >> 1; };
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* top = &picture.rgba[(size_t(2 * y * dy) * picture.width + size_t(2 * x * dx)) * 4];
      const uint8_t* bottom = top + size_t(dy) * picture.width * 4;
      uint8_t* d = &out.rgba[(size_t(y) * out.width + x) * 4];
      for (int k = 0; k < 4; ++k)
        d[k] = uint8_t(halve(halve(top[k], top[k + dx * 4]), halve(bottom[k], bottom[k + dx * 4])));
    }
  return out;
}

tile_pixels pixels_of_image(const image_buffer& image) {
  tile_pixels out;
  const int w = image.width(), h0 = image.height(), bits = image.bit_count();
  const int h = std::abs(h0);
  if (w <= 0 || h == 0 || (bits != 8 && bits != 24 && bits != 32)) return out;
  const unsigned char* px = image.pixels();
  if (!px) return out;
  // One byte per pixel is taken as a grey level and copied to all three colours; no palette is
  // consulted.
  const int bpp = bits / 8;
  // The file type "MB" marks red-green-blue bytes; "BM" is blue-green-red.
  const xbuffer& whole = image.buffer();
  const bool rgb = whole.size() >= 2 && whole.cdata()[0] == 'M' && whole.cdata()[1] == 'B';
  const int r = rgb ? 0 : 2, b = rgb ? 2 : 0;
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * h * 4);
  // Alpha of 32-bit pictures, unless none of it is set (then it was never written).
  bool alpha = false;
  // Any one alpha byte that is not zero settles the question, so rows are scanned as stored,
  // whichever way up.
  if (bpp == 4)
    for (int y = 0; y < h && !alpha; ++y) {
      const unsigned char* row = px + size_t(image.scanline_bytes()) * size_t(y);
      for (int x = 0; x < w && !alpha; ++x) alpha = row[size_t(x) * 4 + 3] != 0;
    }
  for (int y = 0; y < h; ++y) {
    // A positive height stores the bottom row first.
    const unsigned char* row = px + size_t(image.scanline_bytes()) * size_t(h0 < 0 ? y : h - 1 - y);
    uint8_t* dst = out.rgba.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = row + size_t(x) * bpp;
      dst[x * 4 + 0] = bpp == 1 ? p[0] : p[r];
      dst[x * 4 + 1] = bpp == 1 ? p[0] : p[1];
      dst[x * 4 + 2] = bpp == 1 ? p[0] : p[b];
      dst[x * 4 + 3] = alpha ? p[3] : 255;
    }
  }
  return out;
}

tile_pixels pixels_of_landuse(const landuse_data& tile, const landuse_colour& colour, bool classes) {
  tile_pixels out;
  if (!tile.is_initialized() || !colour) return out;
  const landuse_header* h = tile.header();
  const int w = h->columns, rows = h->rows;
  if (w <= 0 || rows <= 0) return out;
  const uint8_t* table = landuse_data::get_translate_table();
  const size_t table_size = landuse_data::get_translate_table_size();
  out.width = w;
  out.height = rows;
  out.rgba.resize(size_t(w) * rows * 4);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x) {
      // Row 0 of the tile lies south.
      const uint8_t code = tile.value(x, rows - 1 - y);
      // A code past the table's end becomes class 0 rather than reading beyond the table.
      const unsigned cls = !classes ? code : code < table_size ? table[code] : 0;
      const auto c = colour(cls);
      uint8_t* d = out.rgba.data() + (size_t(y) * w + x) * 4;
      d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = 255;
    }
  return out;
}

}  // namespace Kelo::draw
