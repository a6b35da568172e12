#pragma once
// Detention basins and river dams enter the calculation as engine storages
// (a zero-dimensional storage model with one water-level gauge) joined to
// the 1-D rivers: a basin over the weirs and sluices of diffusional rivers,
// a dam by intakes at the end of the river that flows into it and at the
// head of the river it releases into.
#include <cstdint>
#include <vector>

#include "calc/run/model/simulation.h"

class CVelDeversoir;

// What a storage needs of a river adapter.
struct VelStorageRiver {
  const CVelCondition* condition = nullptr;  // the river condition
  RiverOne::CRiverOneSim* river = nullptr;   // null: not built
  Flowcore::CPRConn* planeConnection = nullptr;
};

// The context's river adapters in list order, one entry each.
std::vector<VelStorageRiver> VelStorageRivers(const CVelSimulation& sim);

// One weir or sluice of a basin's connection to a river; e0 < e1 are
// distances along the river.
struct DeversoirRecord {
  double e0 = 0, e1 = 0;
  uint8_t leftBank = 1;
  double crestLevel = 0;
  double gateHeight = 0;
  double coef1 = 1.55;
  double weirCoef2 = 4.03;
  double sluiceCoef2 = 3.320391543;
  double sluiceCoef3 = 2.257866249;
  double sluiceCoef4 = 3.497479092;
  double sideFlowCoef = 1.0;
  uint8_t priority = 1;
  int32_t operationMode = 3;
};

// The deversoirs of one basin on one river, in link order.
struct DeversoirGroup {
  const VelStorageRiver* river = nullptr;
  std::vector<DeversoirRecord> records;
};

// Adds the deversoir to its river's group (a new group at the end when the
// river has none yet). Its ends are ordered by distance; a deversoir
// without a place on its bank line is left out, and so, with a warning, is
// one of zero width. False when it was left out.
bool CollectDeversoir(const CVelSimulation& sim, std::vector<DeversoirGroup>& groups, const VelStorageRiver& river,
                      const CVelDeversoir& deversoir);

// False, with nothing made in the engine, when no link of the basin reaches
// a deversoir of a built diffusional river.
bool ConnectBasin(VelStorageRecord& record, CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers);
// False, with nothing made in the engine, when the dam has no valid link. A
// dam whose valid links reach no usable river keeps its storage.
bool ConnectStorage(VelStorageRecord& record, CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers);

// Joins every record in list order and keeps those joined; no rivers at all
// empty the list. Then the list's extension record (kind 8 for basins, 7
// for dams) unless the list is empty. False when the record could not be
// written.
bool VelWriteBasins(CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers);
bool VelWriteStorages(CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers);

// The storages' parts of a step block, appended to out: per basin depth,
// level, volume, discharge in and out; per dam volume and level; per dam
// discharge in and out.
void AppendBasinSteps(const CVelSimulation& sim, std::vector<uint8_t>& out);
void AppendStorageSteps(const CVelSimulation& sim, std::vector<uint8_t>& out);
void AppendStorageFlows(const CVelSimulation& sim, std::vector<uint8_t>& out);
