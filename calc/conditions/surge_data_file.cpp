// Surge data file reader (see surge_data_file.h).
#include "calc/conditions/surge_data_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "calc/run/sets/log_bytes.h"

namespace {

// Reads `bytes` bytes into out, growing it a piece at a time so that a count
// the data does not back allocates no more than what arrived.
bool ReadGrowing(IVelByteSource& src, uint64_t bytes, std::vector<uint8_t>& out) {
  // 4 MiB a piece: 10 MiB from a source of unknown length arrive as 4, 4 and 2.
  constexpr uint64_t kPiece = uint64_t(1) << 22;
  out.clear();
  const int64_t left = src.Left();
  // A negative Left() stands for an unknown length. When the length is known, a count beyond it is
  // refused before anything is allocated, and otherwise one read is enough.
  if (left >= 0 && bytes > uint64_t(left)) return false;
  if (left >= 0) {
    if (bytes > SIZE_MAX / 2) return false;
    out.resize(size_t(bytes));
    return src.ReadAll(out.data(), out.size());
  }
  while (uint64_t(out.size()) < bytes) {
    const size_t at = out.size();
    const size_t n = size_t(std::min(kPiece, bytes - at));
    out.resize(at + n);
    if (!src.ReadAll(out.data() + at, n)) return false;
  }
  return true;
}

}  // namespace

// Fills grid before checking it, so after a failure grid may hold refused values, while times is
// left empty. On success the source stands at the first frame. The positions given to the range
// faults are the byte offsets of the fields concerned.
bool ReadSurgeHeader(IVelByteSource& src, VelSurgeGrid& grid, std::vector<int64_t>& times, VelDataFault& fault) {
  using F = VelDataFault;
  using namespace VelBytes;
  times.clear();
  uint8_t h[kVelSurgeHeaderSize];
  if (!src.ReadAll(h, sizeof h)) return fault.Set(F::kInvalidFormat, 0, "header shorter than 120 bytes");
  if (GetU32(h) != kVelSurgeMagic) return fault.Set(F::kInvalidFormat, 0, "not a surge data file");
  grid.rows = GetI32(h + 4);
  grid.columns = GetI32(h + 8);
  grid.valuesPerCell = GetI32(h + 12);
  grid.frames = GetI32(h + 16);
  grid.x0 = GetF64(h + 24);
  grid.y0 = GetF64(h + 32);
  grid.width = GetF64(h + 40);
  grid.height = GetF64(h + 48);
  grid.semiMajor = GetF64(h + 56);
  grid.inverseFlattening = GetF64(h + 64);
  grid.originLat = GetF64(h + 72);
  grid.originLon = GetF64(h + 80);
  grid.scale = GetF64(h + 88);
  grid.offsetX = GetF64(h + 96);
  grid.offsetY = GetF64(h + 104);
  if (grid.rows <= 0) return fault.Set(F::kInvalidFormat, 4, "rows " + std::to_string(grid.rows));
  if (grid.columns <= 0) return fault.Set(F::kInvalidFormat, 8, "columns " + std::to_string(grid.columns));
  // FrameBytes counts 16 bytes a cell and the surge condition steps through a frame by four
  // floats, so no other count can be read.
  if (grid.valuesPerCell != 4)
    return fault.Set(F::kInvalidFormat, 12, "values per cell " + std::to_string(grid.valuesPerCell));
  if (grid.frames <= 0) return fault.Set(F::kInvalidFormat, 16, "frame count " + std::to_string(grid.frames));
  // Cells against the limit, not their product: 2^30 x 2^30 cells of 16 bytes
  // pass the range of 64 bits.
  if (grid.Cells() > INT64_MAX / 16)
    return fault.Set(F::kInvalidFormat, 4,
                     "a frame of " + std::to_string(grid.rows) + " x " + std::to_string(grid.columns) +
                         " cells is beyond any file");

  // Five wide strings, each ended by a 16-bit zero; their contents are not used.
  int ended = 0;
  // Reads the texts one 16-bit unit at a time, so they need no length limit and no buffer; an
  // empty text is just its closing zero.
  uint8_t word[2];
  while (ended < 5) {
    if (!src.ReadAll(word, 2)) return fault.Set(F::kInvalidFormat, src.Pos(), "the header's texts are cut short");
    if (GetU16(word) == 0) ++ended;
  }
  // Taken before the read, so that the fault names the start of the times and not the place where
  // the data ran out.
  const int64_t timesAt = src.Pos();
  std::vector<uint8_t> bytes;
  // frames is known to be positive here, so the cast to unsigned cannot turn it into a huge count.
  if (!ReadGrowing(src, 8 * uint64_t(grid.frames), bytes))
    return fault.Set(F::kInvalidFormat, timesAt, std::to_string(grid.frames) + " frame times are cut short");
  times.resize(size_t(grid.frames));
  for (size_t k = 0; k < times.size(); ++k) times[k] = GetI64(bytes.data() + 8 * k);
  return true;
}

// Needs a grid that ReadSurgeHeader has accepted, since the size comes from its rows and columns:
// 2 x 3 cells take 96 bytes and give 24 floats. On failure values keeps its old content, but the
// source may have moved.
bool ReadSurgeFrame(IVelByteSource& src, const VelSurgeGrid& grid, std::vector<float>& values, VelDataFault& fault) {
  const int64_t at = src.Pos();
  std::vector<uint8_t> bytes;
  if (!ReadGrowing(src, uint64_t(grid.FrameBytes()), bytes))
    return fault.Set(VelDataFault::kShortRead, at, "a frame is cut short");
  values.resize(bytes.size() / 4);
  for (size_t k = 0; k < values.size(); ++k) values[k] = VelBytes::GetF32(bytes.data() + 4 * k);
  return true;
}
