#pragma once
// Floor 4 of the run, rivers/: the rivers, ditches and storages built on the simulation context.
// The root of the run's river adapters: one adapter turns one river condition
// into an engine river and ties it to the other rivers (confluence,
// diversion), to the plane (plane-river connection) and to the channel
// network (drain points). The simulation context drives every adapter
// through the virtual operations below, declared in the order all adapters
// share.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "calc/run/model/cache_updater.h"
#include "calc/run/model/cached_river.h"
#include "calc/run/model/river_adapters.h"
#include "calc/run/model/simulation.h"
#include "kernel/foundation/md5.h"
#include "Flowcore.h"

class CVelBaseRiver;
class CVelSimulation;
class CVelLogWriter;
struct CTerrainFactory;

// One cell of the channel-network terrain grid on a bank line, where the
// river takes water from the channel network.
struct DrainPoint {
  int32_t drainId = -1;         // from FcChannelNetSim_SetDrain; -1 until registered
  double distance = 0;          // along the river
  double x = 0, y = 0;          // plane position of the terrain cell centre
  int32_t catchmentUnit = -1;   // catchment-river unit of the point; -1 for none
};

// What Connect receives, built once per calculation.
struct RiverConnectContext {
  CVelSimulation& sim;
  CTerrainFactory& terrainFactory;  // keys the terrain cache; owns the channel-network terrain
  // Plane cells (i, j) already drained by a pump: the first pump keeps a cell.
  std::set<std::pair<int32_t, int32_t>>& claimedCells;
};

// What the adapters add to the counts of a step block's header.
struct VelRiverOutputCounts {
  int32_t riverSteps = 0;
  int32_t prConnUnits = 0;
  int32_t drConnUnits = 0;
  int32_t movableWeirs = 0;
  int32_t breaches = 0;
  int32_t pumps = 0;
};

class CVelBaseSimRiver : public virtual IVelRiverAdapter, public IVelCachedRiver {
 public:
  explicit CVelBaseSimRiver(CVelBaseRiver& condition);
  ~CVelBaseSimRiver() override;
  CVelBaseSimRiver(const CVelBaseSimRiver&) = delete;
  CVelBaseSimRiver& operator=(const CVelBaseSimRiver&) = delete;

  // The static records of the river (kind 9 here); false on a write failure.
  virtual bool WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer);
  // Confluence, diversion and drains; the subclasses run this first.
  virtual bool Connect(RiverConnectContext& context);
  virtual void CountOutputs(VelRiverOutputCounts& counts);
  virtual bool WriteStep(CVelLogWriter& writer) = 0;
  virtual bool WriteBreachStep(CVelLogWriter& writer);
  virtual bool WritePumpStep(CVelLogWriter& writer);
  virtual bool WriteWeirStep(CVelLogWriter& writer);
  virtual void ConnectCatchments(CVelSimulation& sim);
  void HashWatershedInputs(CCacheUpdater& sink) override;
  virtual void BuildBoundaries(CVelSimulation& sim);
  // Cell count, cell positions and S values; returns the bytes fed.
  uint64_t HashSetup(Kelo::MD5_CTX& md5) override;

  // What the cache and the river-state files ask.
  int32_t StateRiverId() const override;
  RiverOne::CRiverOneSim* EngineRiver() const override { return m_river; }
  void ConnectChannelNetwork(CVelSimulation& sim) override;

  // The adapter of the river this one flows into, and its cell nearest to
  // the confluence distance; null with cell -1 when that river was not built.
  CVelBaseSimRiver* FindReceivingRiverCell(CVelSimulation& sim, int32_t& cell) const;
  // The diversion with intake from the main river, when that one was built.
  void ConnectDiversion(CVelSimulation& sim);
  // The plane-river connection when the project enables it; always true.
  bool CreatePlaneConnection(CVelSimulation& sim, bool keepEnabled);
  // The drain points as drains of the channel-network terrain, which the
  // first river with drains creates in the factory.
  void RegisterDrains(CVelSimulation& sim, CTerrainFactory& factory);

  // The accumulated exchanges of the step block, read and cleared.
  bool WritePlaneExchangeStep(CVelLogWriter& writer);
  bool WriteDrainExchangeStep(CVelLogWriter& writer);

  CVelBaseRiver& Condition() const { return *m_condition; }
  Flowcore::CPRConn* PlaneConnection() const { return m_prConn; }
  Flowcore::CDRConn* DrainConnection() const { return m_drConn; }
  std::vector<DrainPoint>& DrainPoints() { return m_drainPoints; }
  const std::vector<DrainPoint>& DrainPoints() const { return m_drainPoints; }

 protected:
  // The engine river's cell count once its sections are finished, or -1 with
  // an Error line when it is not the `expected` one section per cell.
  int32_t FinishedCellCount(size_t expected) const;

  RiverOne::CRiverOneSim* m_river = nullptr;  // owned by the engine controller
  Flowcore::CPRConn* m_prConn = nullptr;      // null: none
  Flowcore::CDRConn* m_drConn = nullptr;      // only the diffusional adapter makes one
  std::vector<DrainPoint> m_drainPoints;
  std::vector<VelThreeLayerRow> m_threeLayerRows;  // the river's, by distance limit
  CVelBaseRiver* m_condition;                 // not owned; outlives the adapter
};

// The adapter of a river condition, or null for another adapter.
CVelBaseSimRiver* VelFindRiverAdapter(CVelSimulation& sim, const CVelBaseRiver* condition);

// After an arithmetic failure of the engine: the first river whose state is
// no longer a number, logged at Error with its name, id and cell; false
// when every river's state is whole.
bool VelNameBrokenRiver(CVelSimulation& sim);

// The nearest cell for S value a among the river's cells (ties: the later cell).
int32_t VelNearestRiverCell(RiverOne::CRiverOneSim* river, double a);

// Connect then WriteGeometry of every adapter in list order, after listing
// them for the cache and river-state files; false at the first failure.
bool VelConnectRivers(CVelSimulation& sim, CTerrainFactory& factory);

// The river adapters' counts added into a step header's fields.
VelRiverOutputCounts VelCountRiverOutputs(CVelSimulation& sim);
