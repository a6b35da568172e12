// Tiles of a source log set (see source_log_tiles.h).
#include "calc/conditions/source_log_tiles.h"

#include <bit>
#include <cstring>

#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_reader.h"

using namespace VelBytes;

// The old tiles are dropped first. After a false result the maps may hold the tiles read up to the
// failure.
bool CVelSourceGround::Scan(CVelLogReader& reader) {
  m_elevation.clear();
  m_flags.clear();
  if (!reader.SeekExt(int64_t(VelLog::kExtHeaderSize))) return false;
  // Sized for the longer of the two stored records. The exact length test before each read keeps
  // the flag record, 908 bytes, inside it as well.
  uint8_t payload[kVelElevationLength];
  for (;;) {
    uint8_t head[VelLog::kRecordHeadSize];
    if (reader.ExtSize() - reader.ExtPos() < int64_t(sizeof head)) return true;
    if (!reader.ReadExt(head, sizeof head)) return true;
    const int32_t kind = GetI32(head), length = GetI32(head + 4);
    if (kind == kVelElevationRecord || kind == kVelFlagRecord) {
      const int32_t want = kind == kVelElevationRecord ? kVelElevationLength : kVelFlagLength;
      if (length != want || !reader.ReadExt(payload, size_t(length))) return false;
      const int64_t key = VelTileKey(GetI32(payload), GetI32(payload + 4));
      if (kind == kVelElevationRecord) {
        // The subscript creates the tile or finds the earlier one, whose values are then
        // overwritten. The record is 8 bytes of origin and 900 floats: 8 + 4 * 900 = 3608.
        auto& tile = m_elevation[key];
        for (size_t k = 0; k < 900; ++k) tile[k] = GetF32(payload + 8 + 4 * k);
      } else {
        std::memcpy(m_flags[key].data(), payload + 8, 900);
      }
    } else if (length < 0 || length > reader.ExtSize() - reader.ExtPos() ||
               !reader.SeekExt(reader.ExtPos() + length)) {
      return false;
    }
  }
}

float CVelSourceGround::Elevation(int32_t i, int32_t j) const {
  // Cell (-1, 31) lies in the tile with origin (-30, 30), at entry 1 * 30 + 29 = 59.
  auto it = m_elevation.find(VelTileKey(VelTileOrigin(i), VelTileOrigin(j)));
  return it == m_elevation.end() ? kVelNoElevation : it->second[size_t(VelTileEntry(i, j))];
}

uint8_t CVelSourceGround::Flags(int32_t i, int32_t j) const {
  auto it = m_flags.find(VelTileKey(VelTileOrigin(i), VelTileOrigin(j)));
  return it == m_flags.end() ? uint8_t(7) : it->second[size_t(VelTileEntry(i, j))];
}

bool CVelSourceBlock::Read(CVelLogReader& reader, int32_t count) {
  m_tiles.clear();
  m_index.clear();
  if (count < 0) return false;
  const int64_t left = reader.DataSize() - reader.File(CVelLogFileSet::kData).Pos();
  // The count comes from the caller and is held against the bytes left before any memory is
  // reserved. The product is taken in 64 bits, as it can exceed the int32 range.
  if (int64_t(count) * kVelResultTileSize > left) return false;
  m_bytes.resize(size_t(count) * kVelResultTileSize);
  if (count && !reader.ReadData(m_bytes.data(), m_bytes.size())) return false;
  m_tiles.reserve(size_t(count));
  for (int32_t t = 0; t < count; ++t) {
    const uint8_t* p = m_bytes.data() + size_t(t) * kVelResultTileSize;
    const int64_t key = VelTileKey(GetI32(p), GetI32(p + 4));
    // A new origin gets the index of the tile appended next; a repeated one gets its existing
    // index, so its tile is overwritten.
    auto [it, added] = m_index.try_emplace(key, m_tiles.size());
    if (added) m_tiles.emplace_back();
    VelResultTile& tile = m_tiles[it->second];
    tile.i0 = GetI32(p);
    tile.j0 = GetI32(p + 4);
    if constexpr (std::endian::native == std::endian::little) {
      // The three arrays lie back to back up to the end of the record: 916 + 3600 = 4516, 4516 +
      // 3600 = 8116, 8116 + 7200 = 15316.
      std::memcpy(tile.depth.data(), p + 916, 3600);
      std::memcpy(tile.level.data(), p + 4516, 3600);
      std::memcpy(tile.discharge.data(), p + 8116, 7200);
    } else {
      for (size_t k = 0; k < 900; ++k) tile.depth[k] = GetF32(p + 916 + 4 * k);
      for (size_t k = 0; k < 900; ++k) tile.level[k] = GetF32(p + 4516 + 4 * k);
      for (size_t k = 0; k < 1800; ++k) tile.discharge[k] = GetF32(p + 8116 + 4 * k);
    }
  }
  return true;
}

// The pointer is valid until the next Read, which clears the tiles. On null, entry is left
// unchanged.
const VelResultTile* CVelSourceBlock::Find(int32_t i, int32_t j, int32_t& entry) const {
  auto it = m_index.find(VelTileKey(VelTileOrigin(i), VelTileOrigin(j)));
  if (it == m_index.end()) return nullptr;
  entry = VelTileEntry(i, j);
  return &m_tiles[it->second];
}
