#include "draw/gl_tile_texture.h"

#include <cstdlib>

namespace Kelo::draw {

tile_pixels pixels_of_image(const image_buffer& image) {
  tile_pixels out;
  const int w = image.width(), h0 = image.height(), bits = image.bit_count();
  const int h = std::abs(h0);
  if (w <= 0 || h == 0 || (bits != 8 && bits != 24 && bits != 32)) return out;
  const unsigned char* px = image.pixels();
  if (!px) return out;
  const int bpp = bits / 8;
  // The file type "MB" marks red-green-blue bytes; "BM" is blue-green-red.
  const xbuffer& whole = image.buffer();
  const bool rgb = whole.size() >= 2 && whole.cdata()[0] == 'M' && whole.cdata()[1] == 'B';
  const int r = rgb ? 0 : 2, b = rgb ? 2 : 0;
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // A positive height stores the bottom row first.
    const unsigned char* row = px + size_t(image.scanline_bytes()) * size_t(h0 < 0 ? y : h - 1 - y);
    uint8_t* dst = out.rgba.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = row + size_t(x) * bpp;
      dst[x * 4 + 0] = bpp == 1 ? p[0] : p[r];
      dst[x * 4 + 1] = bpp == 1 ? p[0] : p[1];
      dst[x * 4 + 2] = bpp == 1 ? p[0] : p[b];
      dst[x * 4 + 3] = 255;
    }
  }
  return out;
}

std::array<uint8_t, 3> default_landuse_colour(unsigned c) {
  static const std::array<uint8_t, 3> table[17] = {
      {128, 128, 128},  // 0 none
      {240, 220, 120},  // 1 paddy
      {200, 230, 140},  // 2 field
      {150, 200, 90},   // 3 orchard
      {40, 120, 50},    // 4 forest
      {170, 160, 120},  // 5 waste land
      {200, 90, 80},    // 6 buildings
      {160, 160, 170},  // 7 roads
      {150, 130, 160},  // 8 railways
      {220, 180, 200},  // 9 other land
      {70, 130, 200},   // 10 rivers and lakes
      {230, 220, 180},  // 11 beaches
      {30, 80, 160},    // 12 sea
      {120, 180, 120},  // 13 golf courses
      {110, 170, 200},  // 14 wetland
      {190, 200, 210},  // 15 ice
      {100, 100, 100},  // 16 other
  };
  return c < 17 ? table[c] : table[0];
}

tile_pixels pixels_of_landuse(const landuse_data& tile, const landuse_colour& colour) {
  tile_pixels out;
  if (!tile.is_initialized()) return out;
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
      const unsigned cls = code < table_size ? table[code] : 0;
      const auto c = colour ? colour(cls) : default_landuse_colour(cls);
      uint8_t* d = out.rgba.data() + (size_t(y) * w + x) * 4;
      d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = 255;
    }
  return out;
}

}  // namespace Kelo::draw
