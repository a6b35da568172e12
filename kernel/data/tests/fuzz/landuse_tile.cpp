// Land-use tile files as found on disk: a tile loads only when every cell lies
// inside the file, and then every lookup stays inside it too.
#include <cstddef>
#include <cstdint>

#include "kernel/data/landuse_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer bytes;
  bytes.append(data, size);
  Kelo::landuse_data_ptr tile(new Kelo::landuse_data({}, Kelo::datum_id(), Kelo::metadata_ptr()));
  if (!tile->load(bytes)) return 0;
  const Kelo::landuse_header* h = tile->header();
  const double lats[] = {h->min_lat, h->max_lat, (h->min_lat + h->max_lat) / 2, h->min_lat - 1, h->max_lat + 7};
  const double lons[] = {h->min_lon, h->max_lon, (h->min_lon + h->max_lon) / 2, h->min_lon - 4, h->max_lon + 9};
  unsigned sink = 0;
  for (double lat : lats)
    for (double lon : lons) sink += tile->value(Kelo::latlon(lat, lon));
  volatile unsigned keep = sink;
  (void)keep;
  return 0;
}
