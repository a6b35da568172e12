// Tile-server locations and URL templates as found in dataset descriptions:
// the first 9 bytes pick the tile (x, y, zoom), the rest is the template and,
// with a prefix, a whole location; a tile name is read from the same text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/data/gmt_data_source.h"
#include "kernel/data/gmt_tile_math.h"
#include "kernel/data/metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  uint32_t x, y;
  std::memcpy(&x, data, 4);
  std::memcpy(&y, data + 4, 4);
  const unsigned z = data[8] % 40;
  const CKeloString text = Kelo::from_utf8(std::string(reinterpret_cast<const char*>(data + 9), size - 9));
  const CKeloString url = Kelo::gmt_expand_template(text.GetString(), x, y, z);
  if (z > Kelo::gmt_max_zoom && url.GetLength() != 0) __builtin_trap();

  static const Kelo::data_source_ptr parent = Kelo::data_source_factory::create(Kelo::pathname(u"/nonexistent/"), nullptr);
  static const Kelo::metadata_ptr md = [] {
    Kelo::METADATA_DATA d;
    d.tiles = {8, 4};
    d.extension = u".png";
    return Kelo::metadata_impl::create(d);
  }();
  const Kelo::pathname location(CKeloString(u"gmt:") + text);
  // Only local folders as inner sources: no request leaves the process.
  if (Kelo::data_source_ptr s = Kelo::data_source_factory::create(parent, location, md.get())) {
    auto* gmt = dynamic_cast<Kelo::gmt_data_source_impl*>(s.get());
    if (gmt && gmt->zoom() > Kelo::gmt_max_zoom) __builtin_trap();
  }
  Kelo::gmt_tile_tables tables;
  Kelo::gmt_build_tables(double(int32_t(x)) * 1e-9, double(int32_t(y)) * 1e-9, double(int32_t(x)) * 1e-9 + 0.01,
                         double(int32_t(y)) * 1e-9 + 0.01, z, tables);
  return 0;
}
