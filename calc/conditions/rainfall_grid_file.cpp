// Rainfall grid file reader (see rainfall_grid_file.h).
#include "calc/conditions/rainfall_grid_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "calc/run/sets/log_bytes.h"

// Decodes a rainfall grid file in two steps: the header reader checks the range, counts and frame
// times and fills the grid, then the frame reader uses that grid to find and load one frame.
// Failures go out through the fault with the byte offset concerned. The position lookup relies on
// the header's checks, since it divides by the extents and needs at least one row and one column.
int32_t VelRainfallGrid::IndexOf(const Kelo::latlon& p) const {
  auto cell = [](double v, double lo, double hi, int32_t n) {
    const double f = std::floor(double(n) * (v - lo) / (hi - lo));
    // The negated test sends NaN to cell 0 along with negative values. Comparing as doubles before
    // the cast keeps a far-off position from overflowing the int: with n = 4 over 0 to 2, 1.2
    // gives 2.4 and cell 2, while 2.0 gives 4 and is held at cell 3.
    if (!(f >= 0)) return int32_t(0);
    return f >= double(n - 1) ? n - 1 : int32_t(f);
  };
  return cell(p.lat, minLat, maxLat, rows) * columns + cell(p.lon, minLon, maxLon, columns);
}

bool ReadRainfallHeader(IVelByteSource& src, VelRainfallGrid& grid, std::vector<int64_t>& times, VelDataFault& fault) {
  using F = VelDataFault;
  times.clear();
  uint8_t h[kVelRainfallHeaderSize];
  if (!src.ReadAll(h, sizeof h)) return fault.Set(F::kInvalidFormat, 0, "header shorter than 56 bytes");
  if (VelBytes::GetU32(h) != kVelRainfallMagic) return fault.Set(F::kInvalidFormat, 0, "not a rainfall grid file");
  grid.minLat = VelBytes::GetF64(h + 8);
  grid.minLon = VelBytes::GetF64(h + 16);
  grid.maxLat = VelBytes::GetF64(h + 24);
  grid.maxLon = VelBytes::GetF64(h + 32);
  grid.rows = VelBytes::GetI32(h + 40);
  grid.columns = VelBytes::GetI32(h + 44);
  grid.frames = VelBytes::GetI32(h + 48);
  // Written as negations so that a NaN corner fails as well.
  if (!(grid.maxLat - grid.minLat > 0) || !(grid.maxLon - grid.minLon > 0))
    return fault.Set(F::kInvalidFormat, 8, "the grid's range is empty");
  if (grid.rows <= 0) return fault.Set(F::kInvalidFormat, 40, "rows " + std::to_string(grid.rows));
  if (grid.columns <= 0) return fault.Set(F::kInvalidFormat, 44, "columns " + std::to_string(grid.columns));
  if (grid.frames <= 0) return fault.Set(F::kInvalidFormat, 48, "frame count " + std::to_string(grid.frames));
  // Two positive 32-bit counts cannot overflow the 64-bit product, but four bytes per cell could;
  // this bound keeps FrameBytes in range.
  if (grid.Cells() > INT64_MAX / 4)
    return fault.Set(F::kInvalidFormat, 40,
                     "a frame of " + std::to_string(grid.rows) + " x " + std::to_string(grid.columns) +
                         " cells is beyond any file");
  const int64_t timeBytes = 8 * int64_t(grid.frames);
  // Every frame's offset must be a number; frames the file does not hold
  // are the reader's to skip, one by one.
  if (grid.Cells() > (INT64_MAX - kVelRainfallHeaderSize - timeBytes) / 4 / grid.frames)
    return fault.Set(F::kInvalidFormat, 40,
                     "frames of " + std::to_string(grid.rows) + " x " + std::to_string(grid.columns) +
                         " cells pass any file's length");
  // A negative count is taken as an unknown length; the check is then skipped and the read below
  // catches a short file. Otherwise a false frame count is refused before its buffer is allocated.
  const int64_t left = src.Left();
  if (left >= 0 && timeBytes > left)
    return fault.Set(F::kInvalidFormat, 48, "the times of " + std::to_string(grid.frames) + " frames do not fit in the file");
  std::vector<uint8_t> bytes(static_cast<size_t>(timeBytes));
  if (!src.ReadAll(bytes.data(), bytes.size()))
    return fault.Set(F::kShortRead, kVelRainfallHeaderSize, "the frame times are cut short");
  times.resize(size_t(grid.frames));
  for (size_t k = 0; k < times.size(); ++k) times[k] = VelBytes::GetI64(bytes.data() + 8 * k);
  return true;
}

bool ReadRainfallFrame(IVelByteSource& src, const VelRainfallGrid& grid, int32_t index, std::vector<float>& values,
                       VelDataFault& fault) {
  using F = VelDataFault;
  const int64_t at = grid.FrameOffset(index);
  // Checked before anything is allocated: a frame the file cannot hold is
  // never sized.
  const int64_t size = src.Size();
  if (index < 0 || index >= grid.frames || (size >= 0 && at >= size))
    return fault.Set(F::kShortRead, at, "frame " + std::to_string(index) + " lies beyond the file");
  // The offset is known to be below the size here, so the subtraction cannot go negative, whereas
  // adding the frame's bytes to the offset might overflow.
  if (size >= 0 && grid.FrameBytes() > size - at)
    return fault.Set(F::kShortRead, at, "frame " + std::to_string(index) + " is cut short");
  if (!src.Seek(at)) return fault.Set(F::kShortRead, at, "frame " + std::to_string(index) + " lies beyond the file");
  values.resize(size_t(grid.Cells()));
  if (!src.ReadAll(values.data(), values.size() * 4))
    return fault.Set(F::kShortRead, at, "frame " + std::to_string(index) + " is cut short");
  // The floats are stored little-endian and were read straight into the vector, so other hosts
  // decode each one in place.
  if constexpr (std::endian::native != std::endian::little)
    for (float& v : values) v = VelBytes::GetF32(reinterpret_cast<const uint8_t*>(&v));
  return true;
}
