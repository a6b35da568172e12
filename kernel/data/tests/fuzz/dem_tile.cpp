// DEM tile files as found on disk: a tile loads only when every sample lies
// inside the file, and then every lookup stays inside it too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel/data/dem_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer bytes;
  bytes.append(data, size);
  Kelo::dem_data_ptr tile(new Kelo::dem_data({}, Kelo::datum_id(), Kelo::metadata_ptr()));
  if (!tile->load(bytes)) return 0;
  const Kelo::dem_header* h = tile->cheader();
  const double lats[] = {h->min_lat, h->max_lat, (h->min_lat + h->max_lat) / 2, h->min_lat - 1, h->max_lat + 7};
  const double lons[] = {h->min_lon, h->max_lon, (h->min_lon + h->max_lon) / 2, h->min_lon - 4, h->max_lon + 9};
  double sink = 0;
  bool landside = false;
  for (double lat : lats)
    for (double lon : lons) {
      const Kelo::latlon at(lat, lon);
      sink += tile->elevation(at, &landside) + tile->elevation_nearest(at, &landside) + tile->elevation_max(at);
    }
  sink += tile->average() + tile->average(Kelo::latlon_range(h->min_lat, h->min_lon, h->max_lat, h->max_lon));
  if (size < 200000) {
    if (Kelo::dem_data_ptr scaled = tile->generate_scale(0.5)) sink += scaled->average();
  }
  volatile double keep = sink;
  (void)keep;
  return 0;
}
