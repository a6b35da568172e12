// Fuzz entry of the mesh data reader: the input is the file; the expected
// dims are the header's own (so the values are read) and then fixed ones.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/conditions/mesh_data_file.h"
#include "calc/run/sets/log_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int32_t> values;
  VelDataFault fault;
  if (size >= 12) {
    CVelMemorySource src(data, size);
    ReadMeshData(src, VelBytes::GetU32(data + 4), VelBytes::GetU32(data + 8), values, fault);
  }
  CVelMemorySource again(data, size);
  ReadMeshData(again, 2, 3, values, fault);
  return 0;
}
