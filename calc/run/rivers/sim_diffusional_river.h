#pragma once
// The adapter of a diffusional river: the river of CVelSimRiver with levee
// breaches, drainage pumps, lateral inflows, movable weirs, river walls,
// water gauges for data assimilation, drain points towards the channel
// network and catchment inflow.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "calc/run/rivers/drainage_pumps.h"
#include "calc/run/rivers/river_breaches.h"
#include "calc/run/rivers/river_inflows_weirs.h"
#include "calc/run/rivers/sim_river.h"

class CVelDiffusionalRiver;

class CVelSimDiffusionalRiver : public CVelSimRiver, public IVelDiffusionalRiverAdapter {
 public:
  explicit CVelSimDiffusionalRiver(CVelDiffusionalRiver& condition);
  ~CVelSimDiffusionalRiver() override;

  bool CreateRiver(CVelSimulation& sim) override { return CVelSimRiver::CreateRiver(sim); }
  RiverOne::CAssim* Assimilation() const override { return m_assimilation; }
  void ConnectBankLines(CVelSimulation& sim) override;
  void SetupAssimilation(CVelSimulation& sim) override;

  // Kinds 15, 13 and 16 (those with rows), then the river's records.
  bool WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer) override;
  // The base connections, walls, the plane-river connection, lateral
  // inflows, breaches, pumps and movable weirs; false only when the base or
  // the plane-river connection fails.
  bool Connect(RiverConnectContext& context) override;
  void CountOutputs(VelRiverOutputCounts& counts) override;
  bool WriteStep(CVelLogWriter& writer) override;
  bool WriteBreachStep(CVelLogWriter& writer) override;
  bool WritePumpStep(CVelLogWriter& writer) override;
  bool WriteWeirStep(CVelLogWriter& writer) override;
  void ConnectCatchments(CVelSimulation& sim) override;
  // A flow-end pump's river ends in an estuary; else as any river.
  void AddDownstreamBoundary(int32_t cellCount) override;

  // Section modes and overflow ranges of the walls; always true.
  bool ApplyRiverWalls();
  void AddBreaches(CVelSimulation& sim);
  void AddDrainagePumps(CVelSimulation& sim, std::set<std::pair<int32_t, int32_t>>& claimedCells);

  CVelDiffusionalRiver& Diffusional() const;
  const std::vector<BreachRecord>& Breaches() const { return m_breaches; }
  const std::vector<PumpRecord>& Pumps() const { return m_pumps; }
  const std::vector<WeirRecord>& Weirs() const { return m_weirs; }
  Flowcore::CCaRConn* CatchmentConnection() const { return m_catchments; }

 private:
  RiverOne::CAssim* m_assimilation = nullptr;
  std::vector<BreachRecord> m_breaches;
  std::vector<PumpRecord> m_pumps;
  std::vector<WeirRecord> m_weirs;
  Flowcore::CCaRConn* m_catchments = nullptr;
};
