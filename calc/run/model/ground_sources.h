#pragma once
// What ground data needs of the kernel's DEM and land-use caches: the pitch
// chosen for a cell size, the nearest DEM sample and the land-use value of a
// point. A run over a dataset reads them through the kernel's caches
// (dataset_ground.h); a run without sources gets the defaults of missing
// data, and tests install sources of their own.
// Implementations are called from the terrain analysis's worker threads and
// must be safe for that.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "calc/run/model/tiles_read.h"
#include "kernel/geo/latlon.h"

struct VelPitchInfo {
  float maxPitch = 0;
  int32_t level = 0;
  int32_t category = 0;
};

class IVelGroundSources {
 public:
  virtual ~IVelGroundSources() = default;
  // {max pitch, level, category} of the DEM tiles for a cell size in metres.
  virtual VelPitchInfo GetPitchInfo(float pitch) const = 0;
  // The nearest DEM sample of the tile of (category, level) at p: false when
  // there is no tile. The sample is -99999 where the tile has no value;
  // water reports a masked inland-water sample when asked for.
  virtual bool DemNearest(const Kelo::latlon& p, int32_t category, int32_t level, double& value,
                          bool* water) const = 0;
  // The DEM interpolated between the samples around p; sources without
  // interpolation answer with the nearest sample.
  virtual bool DemInterpolated(const Kelo::latlon& p, int32_t category, int32_t level, double& value) const {
    return DemNearest(p, category, level, value, nullptr);
  }
  // The land-use value at p from the tile of (category, level): false when
  // there is no tile; codeSystem is the tile's code system: 1000 GLCC
  // classes, 100 codes to translate into land-use classes, else classes.
  virtual bool Landuse(const Kelo::latlon& p, int32_t category, int32_t level, uint8_t& value,
                       int32_t& codeSystem) const = 0;
  // For each of n points, whether the land-use data has no tile there when
  // asked afresh, without a tile kept from an earlier lookup; it may be
  // asked from several threads while the lookups above go on. False where
  // not known.
  virtual void LanduseMissing(const Kelo::latlon* /*points*/, size_t n, int32_t /*category*/, int32_t /*level*/,
                              bool* missing) const {
    std::fill_n(missing, n, false);
  }
  // Landuse at a point LanduseMissing said has no tile: the same answer and
  // account, without the lookup where no kept tile could answer instead.
  virtual bool LanduseKnownMissing(const Kelo::latlon& p, int32_t category, int32_t level, uint8_t& value,
                                   int32_t& codeSystem) const {
    return Landuse(p, category, level, value, codeSystem);
  }
  // The account of the tiles the lookups have read; null for sources that
  // keep none (their ground is known by other means).
  virtual const CVelTilesRead* TilesRead() const { return nullptr; }
  // What a tile of the account answers now; the account stays as it is.
  virtual VelTileRead AskAgain(const VelTileRead& asked) const { return asked; }
};
