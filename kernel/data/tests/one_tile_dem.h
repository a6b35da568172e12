#pragma once
// Synthetic DEM tiles for tests and benchmarks: the bytes of a 32-bit tile
// (centimetres above -9999 m) over given bounds, and a DEM dataset of one
// such tile over [10, 12] x [20, 22] degrees that records the searches made
// of it. Samples run by rows from the south, columns from the west.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/data/dem_data.h"
#include "kernel/data/loader.h"
#include "kernel/foundation/xbuffer.h"

namespace kelo_test {

// The raw sample of a height in metres.
inline uint32_t dem_raw(double metres) { return uint32_t(std::lround(metres * 100) + 999900); }

// rows x columns samples over [lat0, lat1] x [lon0, lon1] degrees; raw(column,
// row) is a sample's raw value; with `flags`, a flag byte a sample follows.
inline std::string dem_tile_bytes(int rows, int columns, double lat0, double lat1, double lon0, double lon1,
                                  const std::function<uint32_t(int column, int row)>& raw,
                                  const std::function<uint8_t(int column, int row)>& flags = {}) {
  constexpr double deg = std::numbers::pi / 180;
  Kelo::dem_header h{};
  std::memcpy(h.magic, "!DEM", 4);
  h.rows = uint16_t(rows);
  h.columns = uint16_t(columns);
  h.scale = 100;
  h.bits = 32;
  h.offset = 999900;
  h.min_lat = lat0 * deg;
  h.max_lat = lat1 * deg;
  h.min_lon = lon0 * deg;
  h.max_lon = lon1 * deg;
  std::string s(reinterpret_cast<const char*>(&h), sizeof h);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const uint32_t v = raw(c, r);
      s.append(reinterpret_cast<const char*>(&v), 4);
    }
  if (flags)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) s += char(flags(c, r));
  return s;
}

class one_tile_dem : public Kelo::dem_dataset_impl {
 public:
  static constexpr double deg = std::numbers::pi / 180;
  static constexpr double south = 10, north = 12, west = 20, east = 22;  // degrees

  // Metres at a sample; whether a sample is water.
  using heights = std::function<double(int column, int row)>;
  using water = std::function<bool(int column, int row)>;

  struct search {
    Kelo::category_id cat;
    int level, lowest;
    bool exact;
  };

  // samples x samples heights; with a mask the tile carries it.
  one_tile_dem(Kelo::loader* l, int samples, const heights& height, const water& mask = {})
      : Kelo::dem_dataset_impl(u"DEM", 1, l) {
    std::function<uint8_t(int, int)> flags;
    if (mask) flags = [&](int c, int r) { return uint8_t(mask(c, r) ? 1 : 0); };
    const std::string bytes = dem_tile_bytes(samples, samples, south, north, west, east,
                                             [&](int c, int r) { return dem_raw(height(c, r)); }, flags);
    Kelo::xbuffer b;
    b.append(bytes.data(), bytes.size());
    tile = new Kelo::dem_data({}, Kelo::datum_id(), Kelo::metadata_ptr());
    tile->load(b);
  }

  tile_ptr find_datum_at(Kelo::category_id cat, const Kelo::latlon& p, int level, Kelo::latlon_range* bounds,
                               int lowest, bool exact) override {
    if (recording) searches.push_back({cat, level, lowest, exact});
    if (p.lat < south * deg || p.lat >= north * deg || p.lon < west * deg || p.lon >= east * deg) return {};
    if (bounds) *bounds = Kelo::latlon_range(south * deg, west * deg, north * deg, east * deg);
    return tile;
  }

  tile_ptr tile;
  std::vector<search> searches;
  // Off where searches are too many to keep (benchmarks).
  bool recording = true;
};

}  // namespace kelo_test
