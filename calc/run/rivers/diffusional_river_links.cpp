// Drain cells, assimilation and catchments of a diffusional river (see
// diffusional_river_links.h).
#include "calc/run/rivers/diffusional_river_links.h"

#include <algorithm>

#include "calc/conditions/water_gauge.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/river_drains.h"
#include "calc/run/rivers/series_helpers.h"

// Each pair of successive sections gives one segment per bank, so fewer than two sections yield no
// cells. Cells are appended as they come, without a check for repeats where segments meet.
std::vector<VelBankDrainCell> BankLineDrainCells(const CVelSimulation& sim, const std::vector<VelBankCrossing>& sections) {
  std::vector<VelBankDrainCell> cells;
  if (!(sim.terrainDx > 0) || !(sim.terrainDy > 0)) return cells;
  for (int side = 0; side < 2; ++side) {
    for (size_t k = 1; k < sections.size(); ++k) {
      const VelBankCrossing& a = sections[k - 1];
      const VelBankCrossing& b = sections[k];
      const PlanePoint p = sim.Proj().ToXY(side ? a.right : a.left);
      const PlanePoint q = sim.Proj().ToXY(side ? b.right : b.left);
      std::vector<VelChainCell> chain;
      CollectSegmentCells(p, q, sim.terrainDx, sim.terrainDy, chain);
      // c.t weights the two section distances: 100 and 200 with t = 0.25 give 125. Adding 0.5
      // moves to the cell's centre, so i = 3 at a width of 10 gives x = 35.
      for (const VelChainCell& c : chain)
        cells.push_back({a.distance + (b.distance - a.distance) * c.t, (c.i + 0.5) * sim.terrainDx,
                         (c.j + 0.5) * sim.terrainDy});
    }
  }
  return cells;
}

RiverOne::CAssim* SetupRiverAssimilation(CVelSimulation& sim, RiverOne::CRiverOneSim* river,
                                         const CVelDiffusionalRiver& condition, IVelRiverAdapter* adapter) {
  if (condition.m_watershedDelineationOnly.value) return nullptr;
  std::vector<CVelWaterGauge*> gauges;
  // The cast is unchecked: the condition's gauge list must hold nothing but CVelWaterGauge
  // objects.
  for (CVelCondition* item : condition.m_waterGauges)
    if (item->IsValid()) gauges.push_back(static_cast<CVelWaterGauge*>(item));
  if (gauges.empty()) return nullptr;
  const int32_t n = FcRiver_GetTrN(river);
  if (n < 1) return nullptr;
  const float* bed = FcRiver_GetBedz(river);
  // The controller stays on the context for later rivers to share; the early returns above keep a
  // river without gauges or cells from creating it.
  if (!sim.assimCtrl) sim.assimCtrl = FcAssimCtrl_Create(sim.ctrl);
  RiverOne::CAssim* assim = FcRiver_CreateAssim(sim.assimCtrl, river);
  if (!assim) return nullptr;
  for (CVelWaterGauge* gauge : gauges) {
    // The river coordinate is minus the distance. Clamping puts a gauge beyond either end on the
    // end cell and keeps bed[k] in range; the check for n < 1 above keeps the bounds in order.
    const int32_t k = std::clamp(FcRiver_SToI(river, -gauge->m_distance.value), 0, n - 1);
    const int32_t id = FcRiverAssim_Register(assim, k, 2);
    gauge->Register(adapter, id, bed ? double(bed[k]) : 0.0);
    if (!gauge->m_hqTable.value.empty()) {
      std::vector<float> levels, discharges;
      const size_t rows = MakeSeriesArrays(gauge->m_hqTable.value, levels, discharges, true);
      FcRiverAssim_RegisterHQTable(assim, id, levels.data(), discharges.data(), int(rows));
    }
    FcRiverAssim_FinishRegister(assim);
  }
  return assim;
}

Flowcore::CCaRConn* ConnectRiverCatchments(CVelSimulation& sim, RiverOne::CRiverOneSim* river,
                                           const CVelDiffusionalRiver& condition, std::vector<VelCatchmentDrain>& drains) {
  const std::vector<CVelConditionalInflow>& rows = condition.m_conditionalInflowData;
  if (drains.empty() || condition.m_watershedDelineationOnly.value || !condition.m_conditionalInflow.value ||
      rows.empty())
    return nullptr;
  const int32_t n = FcRiver_GetCellNum(river);
  const double* s = FcRiver_GetOgs(river);
  if (n < 1 || !s) return nullptr;
  Flowcore::CCaRConn* q = FcCaRConn_Create(sim.ctrl);
  FcCaRConn_SetSims(q, river, sim.channelNet);
  for (VelCatchmentDrain& d : drains) {
    // The first matching row wins and both bounds count: with rows 0 to 5 and 5 to 10, a drain at
    // 5 takes the first. A drain that no row covers keeps the unit value it came with.
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const CVelConditionalInflow& r) { return r.kpStart <= d.distance && d.distance <= r.kpEnd; });
    if (row == rows.end()) continue;
    // The factor is 1 / 3,600,000, from mm/h to m/s: 36 becomes 1e-5.
    d.unit = FcCaRConn_Connect(q, d.x, d.y, NearestIndex(s, n, -d.distance), row->precip * 2.7777778e-7f, row->rate,
                               row->catchment, row->channel);
  }
  FcCaRConn_Configurate(q);
  // Units are looked up only after the connection is configured, and an id alone is not enough for
  // a point to be drawn.
  for (const VelCatchmentDrain& d : drains)
    if (d.unit >= 0 && FcCaRConn_GetUnit(q, d.unit)) sim.recorder.AddPoint(PlanePoint{d.x, d.y}, {0, 128, 0, 255});
  return q;
}
