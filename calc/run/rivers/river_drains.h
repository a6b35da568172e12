#pragma once
// Where a river meets the channel network: its connection drains, and the
// sump water and rain rates of its drain range, once the network is ready
// (the rivers' ConnectChannelNetwork).
#include <cstdint>
#include <vector>

#include "calc/run/model/simulation.h"

// The river cell whose S is nearest to x in an ascending list (a tie takes
// the lower index); 0 for an empty list.
int32_t NearestIndex(const double* values, int32_t count, double x);

// A river's side of the channel network: a drain-river connection over its
// connection drains (when the engine river has cells), then sump water and
// effective rain rates over its drain range. Negative river values take the
// project's. Returns the connection or null.
struct VelRiverDrains {
  RiverOne::CRiverOneSim* river = nullptr;
  std::vector<VelDelineationDrain> drains;  // connection cells, in order
  double initialPrecip = -1;                // mm/h; negative: the project's
  double precipCorrectionFactor = -1;       // negative: the project's
};
Flowcore::CDRConn* ConnectRiverDrains(CVelSimulation& sim, const VelRiverDrains& river);
