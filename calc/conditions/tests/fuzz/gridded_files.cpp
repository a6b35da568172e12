// The gridded data readers through the sources a run reads them from: the
// input written to a file, then read as mesh data and as a rainfall grid
// through the file source, and as surge data through the gzip source (which
// also passes bytes that are not compressed).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/mesh_data_file.h"
#include "calc/conditions/rainfall_grid_file.h"
#include "calc/conditions/surge_data_file.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Kelo::pathname;
  const pathname path(Kelo::from_utf8(kelo_fuzz::write_input("gridded.bin", data, size)));
  {
    Kelo::stdio_file_ex file;
    if (file.open(path, u"rb", false, Kelo::share::secure)) {
      CVelFileSource source(file);
      std::vector<int32_t> values;
      VelDataFault fault;
      // The resolution a project would give: the header's own rows and columns.
      const uint32_t rows = size >= 12 ? uint32_t(data[4] | data[5] << 8 | data[6] << 16 | uint32_t(data[7]) << 24) : 2;
      const uint32_t columns = size >= 12 ? uint32_t(data[8] | data[9] << 8 | data[10] << 16 | uint32_t(data[11]) << 24) : 2;
      ReadMeshData(source, rows, columns, values, fault);
    }
  }
  {
    Kelo::stdio_file_ex file;
    if (file.open(path, u"rb", false, Kelo::share::secure)) {
      CVelFileSource source(file);
      VelRainfallGrid grid;
      std::vector<int64_t> times;
      std::vector<float> frame;
      VelDataFault fault;
      if (ReadRainfallHeader(source, grid, times, fault))
        for (int32_t k = 0; k < grid.frames && k < 4; ++k)
          if (!ReadRainfallFrame(source, grid, k, frame, fault)) break;
    }
  }
  {
    Kelo::gzip_file file;
    if (file.open(path, u"rb", false)) {
      CVelGzipSource source(file);
      VelSurgeGrid grid;
      std::vector<int64_t> times;
      std::vector<float> frame;
      VelDataFault fault;
      if (ReadSurgeHeader(source, grid, times, fault))
        for (int32_t k = 0; k < grid.frames && k < 4; ++k)
          if (!ReadSurgeFrame(source, grid, frame, fault)) break;
    }
  }
  return 0;
}
