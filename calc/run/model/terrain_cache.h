#pragma once
// The terrain cache: the analysed channel network kept in a file named by
// the digest of everything the analysis depends on, so that a later run with
// the same set-up skips the analysis. A file with another set-up, a damaged
// body or bytes after the model is rebuilt; a new file is written beside the
// old one and renamed over it, so a failed save never destroys a good cache.
#include <cstdint>
#include <vector>

#include "calc/run/model/simulation.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"

// The cache file of a digest in the settings' terrain cache folder:
// "<32 lower-case hex digits>.xtrc".
Kelo::pathname TerrainCachePath(const Kelo::pathname& folder, const unsigned char digest[16]);

enum class VelCacheLoad {
  loaded,        // sim.channelNet holds the model (not yet registered)
  notOpened,     // error holds the file's error text
  headDiffers,   // another set-up
  groundChanged, // the same set-up over other ground tiles; error names one
  bodyRefused,   // the model did not load, or bytes follow it
};
// Reads a cache file whose head must be the context's HashAll stream and,
// with ground sources that keep an account of their tiles, the account of
// the tiles the analysis read, each of which must answer as it did then.
VelCacheLoad LoadTerrainCacheFile(CVelSimulation& sim, const Kelo::pathname& path, CKeloString& error);
// Writes sim.channelNet with the context's HashAll head (and the sources'
// account of the tiles read) through a temporary
// file in the same folder; false with the error text when anything failed
// (no file is left behind then, and an old file stays as it was).
bool SaveTerrainCacheFile(CVelSimulation& sim, const Kelo::pathname& path, CKeloString& error);

// The channel network of the run: loaded from the cache, else analysed and
// saved; then initialised, joined to the rivers and written to the log set.
// True without a channel network when the factory holds no terrain.
bool LoadOrBuildTerrainCache(CVelSimulation& sim, CTerrainFactory& factory);
