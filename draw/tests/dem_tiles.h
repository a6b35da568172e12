#pragma once
// Test fixtures of the 3-D view: "!DEM" elevation tiles written from a
// function of position (16-bit samples, decimetres above -100 m; NaN writes
// no data), small BMP pictures, and a dataset description that lists them.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/data/tile_grid.h"
#include "kernel/geo/latlon.h"

namespace draw_test {

inline void put_u16(std::string& b, unsigned v) {
  b += char(v & 0xFF);
  b += char(v >> 8 & 0xFF);
}
inline void put_u32(std::string& b, uint32_t v) {
  put_u16(b, v & 0xFFFF);
  put_u16(b, v >> 16);
}
inline void put_f64(std::string& b, double d) {
  uint64_t v;
  static_assert(sizeof v == sizeof d);
  __builtin_memcpy(&v, &d, 8);
  put_u32(b, uint32_t(v));
  put_u32(b, uint32_t(v >> 32));
}

// cells x cells intervals over the tile, one margin sample on every side.
inline std::string dem_tile(const Kelo::datum_id& id, int cells,
                            const std::function<double(const Kelo::latlon&)>& elevation) {
  const Kelo::latlon_range b = Kelo::tile_bounds(id);
  const int n = cells + 3;
  std::string out = "!DEM";
  put_u16(out, unsigned(n));  // rows
  put_u16(out, unsigned(n));  // columns
  put_u16(out, 10);           // scale: decimetres
  put_u16(out, 16);           // bits
  put_u32(out, 0);            // reserved
  put_u16(out, 0);            // max elevation
  put_u16(out, 0);            // min elevation
  put_u32(out, 0);            // top radius
  put_u32(out, 0);            // bottom radius
  put_u32(out, 1000);         // offset: -100 m reads as raw 0
  put_f64(out, b.min.lat);
  put_f64(out, b.max.lat);
  put_f64(out, b.min.lon);
  put_f64(out, b.max.lon);
  const double dlat = b.height() / cells, dlon = b.width() / cells;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double e = elevation(Kelo::latlon(b.min.lat + (i - 1) * dlat, b.min.lon + (j - 1) * dlon));
      unsigned raw = 0;
      if (std::isfinite(e)) raw = unsigned(std::clamp(std::lround(e * 10) + 1000, 1L, 65535L));
      put_u16(out, raw);
    }
  return out;
}

// A 24-bit bitmap of one colour.
inline std::string bmp_solid(int size, uint8_t r, uint8_t g, uint8_t bl) {
  const int row = (size * 3 + 3) / 4 * 4;
  std::string b = "BM";
  put_u32(b, uint32_t(54 + row * size));
  put_u32(b, 0);
  put_u32(b, 54);
  put_u32(b, 40);
  put_u32(b, uint32_t(size));
  put_u32(b, uint32_t(size));
  put_u16(b, 1);
  put_u16(b, 24);
  put_u32(b, 0);
  put_u32(b, uint32_t(row * size));
  put_u32(b, 2835);
  put_u32(b, 2835);
  put_u32(b, 0);
  put_u32(b, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      b += char(bl);
      b += char(g);
      b += char(r);
    }
    b.append(size_t(row - size * 3), '\0');
  }
  return b;
}

// Tiles of one level that cover a range: [x0, x1) x [y0, y1).
struct tile_span {
  int level;
  uint32_t x0, y0, x1, y1;
};
inline tile_span span_of(const Kelo::latlon_range& r, int level) {
  const Kelo::tile_position a = Kelo::tile_of_position(Kelo::latlon(r.max.lat, r.min.lon), level);
  const Kelo::tile_position b = Kelo::tile_of_position(Kelo::latlon(r.min.lat, r.max.lon), level);
  return {level, a.id.x(), a.id.y(), b.id.x() + 1, b.id.y() + 1};
}

// One description block: "[name]" with the level's tiles in folder `location`.
inline std::string block(const std::string& name, const std::string& type, const tile_span& s,
                         const std::string& location, const std::string& extension) {
  return "[" + name + "]\ndataType=" + type + "\nlevel=" + std::to_string(s.level) + "\nlocation=" + location +
         "\nextension=" + extension + "\nbounds=" + std::to_string(s.x0) + "," + std::to_string(s.y0) + "," +
         std::to_string(s.x1) + "," + std::to_string(s.y1) + "\n";
}

}  // namespace draw_test
