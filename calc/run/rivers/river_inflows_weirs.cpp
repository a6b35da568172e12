// Lateral inflows and movable weirs (see river_inflows_weirs.h).
#include "calc/run/rivers/river_inflows_weirs.h"

#include "calc/run/rivers/series_helpers.h"

// The engine and the tally get the same converted pairs, so the tally counts the series as the
// engine takes it.
void AddLateralInflows(RiverOne::CRiverOneSim* river, const CVelLateralInflowList& inflows, VelWaterTally& tally) {
  for (const CVelCondition* item : inflows) {
    if (!item->IsValid()) continue;
    const auto& inflow = static_cast<const CVelLateralInflow&>(*item);
    CVelPairTable pairs;
    MakeSeriesPairs(inflow.m_inflow.value, pairs);
    // Engine positions run against the distance, so an inflow at distance 120 goes to the cell
    // that FcRiver_SToI gives for -120.
    FcRiver_AddBCondQaTs(river, FcRiver_SToI(river, -inflow.m_distance.value),
                         reinterpret_cast<const float*>(pairs.data()), int(pairs.size()));
    tally.AddInflow(pairs);
  }
}

// The records keep the order of the list without its invalid or refused items, so look them up by
// id, not by list index.
std::vector<WeirRecord> AddMovableWeirs(RiverOne::CRiverOneSim* river, const CVelMovableWeirList& weirs) {
  std::vector<WeirRecord> records;
  for (const CVelCondition* item : weirs) {
    if (!item->IsValid()) continue;
    const auto& weir = static_cast<const CVelMovableWeir&>(*item);
    // Starting from null makes a refused weir recognisable after the call.
    RiverOne::CBCond* w = nullptr;
    FcRiver_AddBcondMovableWeir(river, FcRiver_SToI(river, -weir.m_distance.value), &w);
    if (!w) continue;
    FcRiverBCondMovableWeir_SetActionWaterDepth(w, weir.m_upWeirDepth.value, weir.m_downWeirDepth.value);
    FcRiverBCondMovableWeir_SetSpeed(w, weir.m_upSpeed.value, weir.m_downSpeed.value);
    FcRiverBCondMovableWeir_SetWidth(w, weir.m_width.value);
    FcRiverBCondMovableWeir_SetUsualHeight(w, weir.m_height.value);
    records.push_back({weir.m_id.value, w, weir.m_distance.value});
  }
  return records;
}
