#pragma once
// Lateral inflows and movable weirs of a diffusional river: each placed on
// the engine cell nearest to its distance.
#include <cstdint>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/run/model/water_tally.h"
#include "Flowcore.h"

struct WeirRecord {
  int32_t id = -1;
  RiverOne::CBCond* weir = nullptr;
  double distance = 0;
};

// A lateral discharge series per valid inflow.
void AddLateralInflows(RiverOne::CRiverOneSim* river, const CVelLateralInflowList& inflows, VelWaterTally& tally);

// A movable weir per valid item, with its action depths, speeds, width and
// usual height; items the engine refuses get no record.
std::vector<WeirRecord> AddMovableWeirs(RiverOne::CRiverOneSim* river, const CVelMovableWeirList& weirs);
