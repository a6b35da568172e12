#pragma once
// What ties a diffusional river to the rest of the calculation besides its
// structures: the drain cells along its bank lines, the assimilation of its
// water gauges and the catchment inflow along its course.
#include <cstdint>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "kernel/geo/latlon.h"
#include "Flowcore.h"

class CVelSimulation;
class IVelRiverAdapter;

// A cross section's distance and its crossings with the bank lines.
struct VelBankCrossing {
  double distance = 0;
  Kelo::latlon left, right;
};

// A terrain cell on a bank line: plane position of its centre and the river
// distance there.
struct VelBankDrainCell {
  double distance = 0;
  double x = 0, y = 0;
  bool operator==(const VelBankDrainCell&) const = default;
};

// The terrain cells along the left crossings, then along the right ones, of
// the sections in their order, each with the distance interpolated along its
// segment.
std::vector<VelBankDrainCell> BankLineDrainCells(const CVelSimulation& sim, const std::vector<VelBankCrossing>& sections);

// Registers the valid gauges as observation points of the river's
// assimilation (made, with the context's controller, on first need) and
// tells each gauge so; null when the river has no valid gauge, no cells or
// only serves watershed delineation.
RiverOne::CAssim* SetupRiverAssimilation(CVelSimulation& sim, RiverOne::CRiverOneSim* river,
                                         const CVelDiffusionalRiver& condition, IVelRiverAdapter* adapter);

// A drain cell of the river and the catchment unit made for it (-1: none).
struct VelCatchmentDrain {
  double distance = 0;
  double x = 0, y = 0;
  int32_t unit = -1;
};

// The catchment-river connection of the drains that a conditional-inflow
// row covers; null when the river takes no conditional inflow, has no drains
// or cells, or only serves watershed delineation. Units that came about are
// drawn as green points.
Flowcore::CCaRConn* ConnectRiverCatchments(CVelSimulation& sim, RiverOne::CRiverOneSim* river,
                                           const CVelDiffusionalRiver& condition, std::vector<VelCatchmentDrain>& drains);
