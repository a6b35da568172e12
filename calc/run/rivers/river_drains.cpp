/*
 * Ties a river to the channel network by connecting each drain to the river cell nearest its
 * negated distance, then sets sump water and rain rate over the drain range. The range settings
 * are made even when the river has no cells and no connection is created.
 */
#include "calc/run/rivers/river_drains.h"

#include <algorithm>
#include <cmath>

int32_t NearestIndex(const double* values, int32_t count, double x) {
  if (count <= 0) return 0;
  // The search finds the first value not below x, so the nearest is that one or the one before. In
  // -30, -20, -10, x = -24 gives index 1 (distances 6 and 4).
  const double* found = std::lower_bound(values, values + count, x);
  if (found == values + count) return count - 1;
  if (found == values) return 0;
  const int32_t k = int32_t(found - values);
  return std::fabs(values[k - 1] - x) > std::fabs(values[k] - x) ? k : k - 1;
}

Flowcore::CDRConn* ConnectRiverDrains(CVelSimulation& sim, const VelRiverDrains& r) {
  if (!sim.channelNet || !r.river || r.drains.empty()) return nullptr;
  Flowcore::CDRConn* conn = nullptr;
  const int32_t cells = FcRiver_GetCellNum(r.river);
  if (cells > 0) {
    conn = FcDRConn_Create(sim.ctrl);
    FcDRConn_SetSims(conn, r.river, sim.channelNet);
    const double* s = FcRiver_GetOgs(r.river);
    for (const VelDelineationDrain& d : r.drains)
      FcDRConn_Connect(conn, d.drainId, NearestIndex(s, cells, -d.distance));
    FcDRConn_Configurate(conn);
  }
  const int first = r.drains.front().drainId, last = r.drains.back().drainId;
  const double sump = r.initialPrecip >= 0 ? r.initialPrecip : sim.initialPrecip;
  FcChannelNetSim_SetSumpWater(sim.channelNet, first, last, float(sump / 3.6));
  const double rate = r.precipCorrectionFactor >= 0 ? r.precipCorrectionFactor : sim.precipCorrectionFactor;
  FcChannelNetSim_SetEffPrecipRate(sim.channelNet, first, last, float(rate));
  return conn;
}
