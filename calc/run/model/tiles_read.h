#pragma once
// The account of the ground tiles a run's lookups read: for each tile asked
// for (the tile of the asked level that holds the point), whether a tile
// answered and the digest of the one that did. The terrain cache keeps the
// account of the analysis it holds, so that a cache built from other ground
// (changed tiles, tiles missing then or now) is not taken for this one.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "calc/run/model/cache_updater.h"
#include "kernel/foundation/kelo_string.h"

struct VelTileRead {
  enum Kind : uint8_t { kDem = 0, kLanduse = 1 };
  uint8_t kind = kDem;
  int32_t category = 0;
  int32_t level = 0;  // as asked, within the tile grid's levels
  uint32_t x = 0, y = 0;
  bool present = false;
  uint8_t digest[16] = {};  // of the answering tile's place and bytes; zero without one
  // Not kept in a cache file: for a tile that did not answer although the
  // dataset lists it, the file it should have been read from.
  CKeloString unreadFile;

  auto Key() const { return std::make_tuple(kind, category, level, x, y); }
  bool SameAnswer(const VelTileRead& other) const;
  // "DEM tile 8254_5574 of level 11" (as the tile files are named), for
  // messages.
  CKeloString Name() const;
};

// The digest of an answering tile: its level, x and y, then its bytes.
struct VelBytesSpan {
  const void* data;
  uint64_t size;
};
void VelTileDigest(uint32_t level, uint32_t x, uint32_t y, std::initializer_list<VelBytesSpan> bytes,
                   uint8_t out[16]);

// The tiles read, by what was asked; safe for the analysis's worker threads.
class CVelTilesRead {
 public:
  // True when the tile asked for is already in the account (its answer
  // need not be worked out again).
  bool Has(const VelTileRead& asked) const;
  void Note(const VelTileRead& read);
  // In a fixed order: kind, category, level, x, y.
  std::vector<VelTileRead> List() const;
  // The tiles the dataset lists that could not be read.
  std::vector<VelTileRead> Unread() const;

 private:
  mutable std::mutex m_lock;
  std::map<std::tuple<uint8_t, int32_t, int32_t, uint32_t, uint32_t>, VelTileRead> m_reads;
};

// The account as bytes after a cache file's head: "TILE", an int32 count,
// then per tile kind (1), category, level, x, y (4 each), present (1) and
// the digest (16).
void VelWriteTilesRead(CCacheUpdater& sink, const std::vector<VelTileRead>& reads);
// Reads an account written so; false when the bytes are not one.
bool VelReadTilesRead(FILE* file, std::vector<VelTileRead>& reads);
