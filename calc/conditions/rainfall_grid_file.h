#pragma once
// The rainfall grid file: a 56-byte header (the grid's range in radians,
// rows, columns and frame count), one kernel time per frame, then the frames
// of rows x columns floats (mm/h), southern row first, each row west to east.
#include <cstdint>
#include <vector>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/data_file_fault.h"
#include "kernel/geo/latlon.h"

inline constexpr uint32_t kVelRainfallMagic = 0x032F990C;
inline constexpr int64_t kVelRainfallHeaderSize = 56;

struct VelRainfallGrid {
  double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;  // radians
  int32_t rows = 0, columns = 0, frames = 0;

  int64_t Cells() const { return int64_t(rows) * columns; }
  int64_t FrameBytes() const { return Cells() * 4; }
  int64_t FrameOffset(int32_t index) const {
    return kVelRainfallHeaderSize + 8 * int64_t(frames) + int64_t(index) * FrameBytes();
  }
  // Within the range, minimum included and maximum excluded on both axes.
  bool Contains(const Kelo::latlon& p) const {
    return p.lat >= minLat && p.lat < maxLat && p.lon >= minLon && p.lon < maxLon;
  }
  // The cell of a position, each axis clamped to the grid.
  int32_t IndexOf(const Kelo::latlon& p) const;
};

// The rate of a stored value: negative values (and NaN) are no rain. Applied
// where a value is used rather than over the whole frame, which the run reads
// every few minutes.
inline float VelRainRate(float v) { return v > 0.0f ? v : 0.0f; }

// The header and the frame times. Rows, columns and frames must be positive,
// the range's extents positive, the times must fit in the file and every
// frame's offset in 64 bits; frames the file does not hold fail when read.
bool ReadRainfallHeader(IVelByteSource& src, VelRainfallGrid& grid, std::vector<int64_t>& times, VelDataFault& fault);
// Frame `index` into `values` (sized to the grid's cells once the file is
// known to hold the frame), as stored; see
// VelRainRate for the rate of a value.
bool ReadRainfallFrame(IVelByteSource& src, const VelRainfallGrid& grid, int32_t index, std::vector<float>& values,
                       VelDataFault& fault);
