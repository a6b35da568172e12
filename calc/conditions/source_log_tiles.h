#pragma once
// The tiles of an earlier calculation's log set that a nested calculation
// reads: ground elevations and cell flags from the extension file, and the
// depths, levels and face discharges of a block's plane tiles. Tiles are
// 30 x 30 cells, keyed by their origin cell; a later tile replaces an earlier
// one of the same origin.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CVelLogReader;

inline constexpr int32_t kVelTileCells = 30;
inline constexpr int32_t kVelElevationRecord = 10;
inline constexpr int32_t kVelElevationLength = 3608;
inline constexpr int32_t kVelFlagRecord = 14;
inline constexpr int32_t kVelFlagLength = 908;
inline constexpr int32_t kVelResultTileSize = 15316;
inline constexpr float kVelNoElevation = -99999.0f;

// The origin of the tile holding a cell, floor division also below 0.
// (64-bit: a cell near the int32 limits has an origin beyond them.)
inline int64_t VelTileOrigin(int64_t v) {
  const int64_t q = v / kVelTileCells;
  return kVelTileCells * ((v % kVelTileCells) < 0 ? q - 1 : q);
}
inline int64_t VelTileKey(int64_t i0, int64_t j0) { return int64_t(uint64_t(i0) << 32 | uint32_t(j0)); }
// The entry of a cell in its tile's arrays.
inline int32_t VelTileEntry(int64_t i, int64_t j) {
  return int32_t((j - VelTileOrigin(j)) * kVelTileCells + (i - VelTileOrigin(i)));
}

// Elevation and flag tiles of the extension file.
class CVelSourceGround {
 public:
  // Scans the extension file from offset 16: elevation and flag records of
  // their exact lengths are stored, others skipped by their length. The end
  // of the file or a short record head ends the scan; a bad length, a failed
  // skip or a short payload fails it.
  bool Scan(CVelLogReader& reader);
  // The elevation of a cell; -99999 when its tile is missing.
  float Elevation(int32_t i, int32_t j) const;
  // The flag byte of a cell; 7 when its tile is missing.
  uint8_t Flags(int32_t i, int32_t j) const;
  size_t ElevationTiles() const { return m_elevation.size(); }
  size_t FlagTiles() const { return m_flags.size(); }

 private:
  std::unordered_map<int64_t, std::array<float, 900>> m_elevation;
  std::unordered_map<int64_t, std::array<uint8_t, 900>> m_flags;
};

// The plane tiles of one result block.
struct VelResultTile {
  int32_t i0 = 0, j0 = 0;
  std::array<float, 900> depth{}, level{};
  std::array<float, 1800> discharge{};  // per cell: U face, V face
};

class CVelSourceBlock {
 public:
  // Reads `count` tile records at the data file's position; false when the
  // records do not fit in the file or a read fails.
  bool Read(CVelLogReader& reader, int32_t count);
  // The tile holding a cell, or null; entry is the cell's place in it.
  const VelResultTile* Find(int32_t i, int32_t j, int32_t& entry) const;
  size_t Tiles() const { return m_tiles.size(); }

 private:
  std::vector<VelResultTile> m_tiles;
  std::unordered_map<int64_t, size_t> m_index;
  std::vector<uint8_t> m_bytes;
};
