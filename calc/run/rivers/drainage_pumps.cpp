// Drainage pumps (see drainage_pumps.h).
#include "calc/run/rivers/drainage_pumps.h"

#include <cfloat>
#include <cmath>

#include "calc/run/model/simulation.h"
#include "calc/run/rivers/series_helpers.h"

namespace {

// An unset level becomes the limit the caller names, so the engine gets a plain number and no
// separate flag for a missing value.
float Level(const CVelOptAttr<float>& level, float unset) { return level.has ? level.value : unset; }

// The series as the engine takes it (series rule).
CVelPairTable Pairs(const CVelPairTable& rows) {
  CVelPairTable pairs;
  MakeSeriesPairs(rows, pairs);
  return pairs;
}

// The cast reads the table as one flat run of floats, two per row, and the assertion stops the
// build if a row ever grows. The pointer is good only while the table lives, so callers hold the
// table in a local across the engine call.
const float* Floats(const CVelPairTable& rows) {
  static_assert(sizeof(CVelTableRow) == 2 * sizeof(float));
  return reinterpret_cast<const float*>(rows.data());
}

}  // namespace

// Modes 0 and 2 set the pump part, modes 1 and 2 the sluice part and mode 3 the weir part. Both
// Add functions call this before they configure the connection that holds the pump.
void ConfigurePump(BldgZero::CDrainagePump* pump, const CVelDrainagePump& item, int32_t weirGlevMode) {
  const int32_t m = item.m_operationMode.value;
  FcBldgZeroDrainagePump_SetMode(pump, m);
  FcBldgZeroDrainagePump_SetWeirGlevMode(pump, weirGlevMode);
  // Only a flow-end pump in mode 2, which has both a pump and a sluice, takes the rule and the two
  // switching levels. The unset limits lie at opposite ends: closing at FLT_MAX, above every
  // finite water level, and opening at -FLT_MAX, below every one.
  if (item.m_isFlowEnd.value && m == 2) {
    FcBldgZeroDrainagePump_SetOperationRule(pump, item.m_operationRule.value);
    FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel(pump, Level(item.m_sluiceClosingWaterLevel, FLT_MAX));
    FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel(pump, Level(item.m_sluiceOpeningWaterLevel, -FLT_MAX));
  }
  if (m == 0 || m == 2) {
    const CVelPairTable& series = item.m_pumpDischargeTimeseries.value;
    // The constant maximum discharge counts only without a series; when there are rows, the
    // maximum is not passed at all.
    if (series.empty()) {
      FcBldgZeroDrainagePump_SetPumpDischargeMax(pump, item.m_maxDischarge.value);
    } else {
      const CVelPairTable pairs = Pairs(series);
      FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(pump, Floats(pairs), int(pairs.size()));
    }
    FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(pump, Level(item.m_failWaterLevel, FLT_MAX));
    FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(pump, Level(item.m_highWaterLevel, FLT_MAX));
  }
  if (m == 1 || m == 2) {
    FcBldgZeroDrainagePump_SetSluiceWidth(pump, item.m_sluiceWidth.value);
    FcBldgZeroDrainagePump_SetSluiceHeight(pump, item.m_sluiceHeight.value);
    FcBldgZeroDrainagePump_SetSluiceGroundLevel(pump, item.m_sluiceGroundLevel.value);
    FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(pump, Level(item.m_sluiceFailWaterLevel, FLT_MAX));
    FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(pump, Level(item.m_sluiceHighWaterLevel, FLT_MAX));
    FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(pump, item.m_sluiceDischargeLowerBound.value);
    FcBldgZeroDrainagePump_SetSluiceEnableOneway(pump, item.m_sluicePreventBackflow.value ? 1 : 0);
    const CVelPairTable& rate = item.m_sluiceOpenRateTimeseries.value;
    // Without rows the call is left out, so the engine keeps whatever open rate it already has.
    if (!rate.empty()) {
      const CVelPairTable pairs = Pairs(rate);
      FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(pump, Floats(pairs), int(pairs.size()));
    }
  }
  if (m == 3) {
    FcBldgZeroDrainagePump_SetWeirWidth(pump, item.m_weirWidth.value);
    FcBldgZeroDrainagePump_SetWeirGroundLevel(pump, item.m_weirGroundLevel.value);
  }
}

// Two connections share the storage s and its gauge g: b joins them to the river and p to the
// plane. The storage is configured before either connection is made, and the pump and its cells
// are in place before p is configured.
PumpRecord AddPlanePump(CVelSimulation& sim, RiverOne::CRiverOneSim* river, const CVelDrainagePump& item,
                        std::set<std::pair<int32_t, int32_t>>& claimed) {
  PumpRecord record;
  record.id = item.m_id.value;
  BldgZero::CBldgZeroSim* s = FcBldgZero_CreateSim(sim.ctrl);
  FcBldgZeroSim_SetDt(s, 1.0f);
  const int g = FcBldgZeroSim_AddWaterLevelGauge(s);
  FcBldgZeroWaterLevelGauge_Invalidate(FcBldgZeroSim_GetWaterLevelGauge(s, g));
  FcBldgZeroSim_Configurate(s);

  Flowcore::CBRConn* b = FcBRConn_Create(sim.ctrl);
  FcBRConn_SetSims(b, s, river);
  // Engine positions run against the distance, so a pump at distance 250 is connected at -250.
  FcBRConn_DirectConnect(b, -item.m_distance.value, item.m_isLeft.value ? 0 : 1, g);
  FcBRConn_SetUseMainRiverWaterLevelWithHq(b, sim.useDrainageWaterLevelWithHq ? 1 : 0);
  FcBRConn_Configurate(b);

  Flowcore::CBPConn* p = FcBPConn_Create(sim.ctrl);
  FcBPConn_SetSims(p, s, sim.plane);
  const Kelo::latlon at(item.m_pumpPos.value.first, item.m_pumpPos.value.second);
  const PlanePoint xy = sim.Proj().ToXY(at);
  // Rounding down keeps negative coordinates in the right cell: x = -3 with dx = 10 gives cell -1,
  // where a plain cast would give 0.
  BldgZero::CDrainagePump* pump =
      FcBPConn_CreateDrainagePump(p, g, int(std::floor(xy.x / sim.dx)), int(std::floor(xy.y / sim.dy)));
  if (item.m_operationMode.value <= 3) {
    VelCellList cells;
    sim.RasterizePolygon(item.m_pts.value, cells, nullptr, &item);
    // The insertion succeeds only for a cell not yet claimed, so where polygons overlap the order
    // of the calls decides which pump gets the cell.
    for (const VelCell& c : cells)
      if (claimed.insert({c.i, c.j}).second) FcBPConn_AddPlaneCell(p, c.i, c.j);
  }
  // A refused pump leaves a null pointer in the record, while the connection is still configured
  // and the gauges are still filled in.
  if (pump) ConfigurePump(pump, item, sim.weirGlevMode);
  FcBPConn_Configurate(p);
  record.storage = s;
  record.pump = pump;
  record.planeGauge = FcBPConn_GetPlaneTwoWaterLevelGauge(p);
  record.storageGauge = FcBPConn_GetBldgZeroWaterLevelGauge(p);
  return record;
}

// The connection between the two rivers carries the pump itself, so the record's storage and
// gauges stay null. The pump comes back through a pointer that starts as null, which is how a
// refusal shows.
PumpRecord AddFlowEndPump(CVelSimulation& sim, RiverOne::CRiverOneSim* receiving, int32_t receivingCell,
                          RiverOne::CRiverOneSim* river, const CVelDrainagePump& item) {
  PumpRecord record;
  record.id = item.m_id.value;
  Flowcore::CRRConn* q = FcRRConn_Create(sim.ctrl);
  FcRRConn_SetSims(q, receiving, river);
  BldgZero::CDrainagePump* pump = nullptr;
  FcRRConn_ConnectAsConfluenceWithDrainagePump(q, receivingCell, &pump);
  if (pump) ConfigurePump(pump, item, sim.weirGlevMode);
  FcRRConn_SetUseMainRiverWaterLevelWithHq(q, sim.useDrainageWaterLevelWithHq);
  FcRRConn_Configurate(q);
  record.pump = pump;
  record.riverConnection = q;
  return record;
}
