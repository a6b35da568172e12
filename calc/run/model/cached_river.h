#pragma once
// What the terrain cache and the river-state files need of a river adapter.
// The adapters implement it and the simulation context lists them in
// `cachedRivers`, in the order of its river-adapter list.
#include <cstdint>

#include "calc/run/model/cache_updater.h"
#include "kernel/foundation/md5.h"
#include "Flowcore.h"

class CVelSimulation;

class IVelCachedRiver {
 public:
  virtual ~IVelCachedRiver() = default;
  // The river condition's id: it names the river-state file.
  virtual int32_t StateRiverId() const = 0;
  virtual RiverOne::CRiverOneSim* EngineRiver() const = 0;
  // Feeds the river's set-up into the digest; returns the bytes fed.
  virtual uint64_t HashSetup(Kelo::MD5_CTX& md5) = 0;
  // Feeds what the river adds to the terrain cache key (its drains).
  virtual void HashWatershedInputs(CCacheUpdater& sink) = 0;
  // Once the channel network is ready: the river's drain-river connection,
  // sump water and rates, then its boundaries.
  virtual void ConnectChannelNetwork(CVelSimulation& sim) = 0;
};
