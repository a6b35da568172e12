#pragma once
// The surge data file (unpacked from gzip): a 120-byte header, five wide
// strings, one kernel time per frame, then the frames: rows x columns cells
// of four floats (water level, depth, discharge along the first and along
// the second coordinate).
#include <cfloat>
#include <cstdint>
#include <vector>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/data_file_fault.h"

inline constexpr uint32_t kVelSurgeMagic = 0x1F0944F3;
inline constexpr int64_t kVelSurgeHeaderSize = 120;
// A level or depth of this value marks a cell without data.
inline constexpr float kVelSurgeNoData = FLT_MAX;

struct VelSurgeGrid {
  int32_t rows = 0, columns = 0, valuesPerCell = 0, frames = 0;
  double x0 = 0, y0 = 0;  // centre of data cell (0, 0)
  double width = 0, height = 0;
  double semiMajor = 0, inverseFlattening = 0;  // semiMajor <= 0: a latitude/longitude grid
  double originLat = 0, originLon = 0;          // radians
  double scale = 0;
  double offsetX = 0, offsetY = 0;

  bool IsLatLon() const { return !(semiMajor > 0); }
  int64_t Cells() const { return int64_t(rows) * columns; }
  int64_t FrameBytes() const { return Cells() * 16; }
};

// The header, the strings and the frame times. Rows, columns and frames
// must be positive and four values per cell. A stream of unknown length is
// read piece by piece, so a count it does not back costs no memory.
bool ReadSurgeHeader(IVelByteSource& src, VelSurgeGrid& grid, std::vector<int64_t>& times, VelDataFault& fault);
// The next frame at the source's position: 4 floats per cell.
bool ReadSurgeFrame(IVelByteSource& src, const VelSurgeGrid& grid, std::vector<float>& values, VelDataFault& fault);
