// Fuzz entry of the surge data reader over the unpacked bytes: the header,
// its texts and times, then the frames in order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/conditions/surge_data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVelMemorySource src(data, size);
  VelSurgeGrid grid;
  std::vector<int64_t> times;
  VelDataFault fault;
  if (!ReadSurgeHeader(src, grid, times, fault)) return 0;
  std::vector<float> frame;
  for (int32_t k = 0; k < grid.frames && k < 8; ++k)
    if (!ReadSurgeFrame(src, grid, frame, fault)) break;
  return 0;
}
