#pragma once
// Drainage pumps of a diffusional river. A plane pump lifts water from the
// plane cells of its polygon into a small storage that passes it straight
// on to the river; a flow-end pump stands where the river joins the river it
// flows into.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/geometry/mesh_cells.h"
#include "Flowcore.h"

class CVelSimulation;

struct PumpRecord {
  int32_t id = -1;
  BldgZero::CBldgZeroSim* storage = nullptr;  // null for a flow-end pump
  BldgZero::CDrainagePump* pump = nullptr;
  FcPlaneGaugeHandle* planeGauge = nullptr;
  BldgZero::CBldgZeroWaterLevelGauge* storageGauge = nullptr;
  Flowcore::CRRConn* riverConnection = nullptr;  // flow-end pump only
};

// The pump's mode, levels, discharges and sluice or weir sizes as its mode
// needs them; unset stopping and breaking levels never act.
void ConfigurePump(BldgZero::CDrainagePump* pump, const CVelDrainagePump& item, int32_t weirGlevMode);

// A pump from the plane into the river at the item's distance. Cells of the
// polygon already in claimed belong to an earlier pump; the others are
// claimed for this one (operation modes up to 3).
PumpRecord AddPlanePump(CVelSimulation& sim, RiverOne::CRiverOneSim* river, const CVelDrainagePump& item,
                        std::set<std::pair<int32_t, int32_t>>& claimed);

// A pump station joining the river's end to cell receivingCell of the
// receiving river.
PumpRecord AddFlowEndPump(CVelSimulation& sim, RiverOne::CRiverOneSim* receiving, int32_t receivingCell,
                          RiverOne::CRiverOneSim* river, const CVelDrainagePump& item);
