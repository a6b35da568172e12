// Mesh data file reader (see mesh_data_file.h).
#include "calc/conditions/mesh_data_file.h"

#include <bit>
#include <cstring>

#include "calc/run/sets/log_bytes.h"

// Checks the header, then the size, and only then allocates and reads. The values are cleared at
// the start and again when a row fails, so a failed read leaves none behind.
bool ReadMeshData(IVelByteSource& src, uint32_t expectedRows, uint32_t expectedColumns, std::vector<int32_t>& values,
                  VelDataFault& fault) {
  using F = VelDataFault;
  values.clear();
  uint8_t head[kVelMeshDataHeaderSize];
  if (!src.ReadAll(head, sizeof head)) return fault.Set(F::kInvalidFormat, 0, "header shorter than 12 bytes");
  const uint32_t magic = VelBytes::GetU32(head);
  if (magic != kVelMeshDataMagic) return fault.Set(F::kInvalidFormat, 0, "magic " + std::to_string(magic) + " is not a mesh data file's");
  const int32_t rows = VelBytes::GetI32(head + 4);
  const int32_t columns = VelBytes::GetI32(head + 8);
  // Both sides are widened to 64 bits, so a stored -1 cannot match an expected 4294967295. Past
  // these two checks rows and columns are known not to be negative.
  if (int64_t(rows) != int64_t(expectedRows))
    return fault.Set(F::kInvalidFormat, 4,
                     "rows " + std::to_string(rows) + " differ from the resolution's " + std::to_string(expectedRows));
  if (int64_t(columns) != int64_t(expectedColumns))
    return fault.Set(F::kInvalidFormat, 8,
                     "columns " + std::to_string(columns) + " differ from the resolution's " +
                         std::to_string(expectedColumns));
  const uint64_t rowBytes = uint64_t(columns) * 4;
  // Cannot overflow: two counts below 2^31 times 4 stay below 2^64.
  const uint64_t bytes = rowBytes * uint64_t(rows);
  const int64_t left = src.Left();
  // A negative Left gives no length to compare with; a short file is then noticed by the row reads
  // below.
  if (left >= 0 && bytes > uint64_t(left))
    return fault.Set(F::kShortRead, kVelMeshDataHeaderSize,
                     "the values need " + std::to_string(bytes) + " bytes, the file holds " + std::to_string(left));
  if (bytes > SIZE_MAX / 2) return fault.Set(F::kShortRead, kVelMeshDataHeaderSize, "the values do not fit in memory");
  values.resize(size_t(uint64_t(rows) * uint64_t(columns)));
  // Rows of no columns hold no bytes: nothing to read, however many rows.
  if (bytes == 0) return true;
  auto* out = reinterpret_cast<uint8_t*>(values.data());
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = out + uint64_t(r) * rowBytes;
    if (!src.ReadAll(row, size_t(rowBytes))) {
      values.clear();
      // The offset is where the failed row begins: with 100 columns, row 3 starts at 12 + 3 * 400
      // = 1212.
      return fault.Set(F::kShortRead, kVelMeshDataHeaderSize + int64_t(r) * int64_t(rowBytes),
                       "row " + std::to_string(r) + " is cut short");
    }
  }
  // The bytes were read straight into the integers, so a big-endian machine has to turn each one
  // round in place.
  if constexpr (std::endian::native != std::endian::little)
    for (int32_t& v : values) v = VelBytes::GetI32(reinterpret_cast<const uint8_t*>(&v));
  return true;
}
