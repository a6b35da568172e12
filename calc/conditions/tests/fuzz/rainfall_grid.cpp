// Fuzz entry of the rainfall grid reader: the header, then the first frames
// and one far beyond.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/conditions/rainfall_grid_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVelMemorySource src(data, size);
  VelRainfallGrid grid;
  std::vector<int64_t> times;
  VelDataFault fault;
  if (!ReadRainfallHeader(src, grid, times, fault)) return 0;
  std::vector<float> frame;
  for (int32_t k = 0; k < grid.frames && k < 4; ++k) ReadRainfallFrame(src, grid, k, frame, fault);
  ReadRainfallFrame(src, grid, grid.frames - 1, frame, fault);
  (void)grid.IndexOf(Kelo::latlon(grid.minLat, grid.maxLon));
  return 0;
}
