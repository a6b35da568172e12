#pragma once
// The mesh data file: a 12-byte header (magic, rows, columns) and the values
// as little-endian int32, row after row.
#include <cstdint>
#include <vector>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/data_file_fault.h"

inline constexpr uint32_t kVelMeshDataMagic = 0x701C2337;
inline constexpr int64_t kVelMeshDataHeaderSize = 12;

// Reads a file whose rows and columns must equal the expected ones. The
// values' size is checked against the file's length before anything is
// allocated.
bool ReadMeshData(IVelByteSource& src, uint32_t expectedRows, uint32_t expectedColumns, std::vector<int32_t>& values,
                  VelDataFault& fault);
