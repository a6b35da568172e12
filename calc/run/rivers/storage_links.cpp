// Detention basins and river dams joined to their rivers (see
// storage_links.h).
#include "calc/run/rivers/storage_links.h"

#include <utility>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/storages.h"
#include "calc/run/rivers/series_helpers.h"
#include "calc/run/services/calc_log.h"

namespace {

// The adapter of the first river (over all river managers) with the link's
// id; null when that river has none or the adapter has no engine river.
const VelStorageRiver* FindRiver(const CVelStorageLink& link, const std::vector<VelStorageRiver>& rivers) {
  const CVelCondition* river = link.FindRiver();
  if (!river) return nullptr;
  // Matching is by the address of the condition, and the first match decides: when that adapter
  // has no engine river the answer is null and no later entry is tried.
  for (const VelStorageRiver& adapter : rivers)
    if (adapter.condition == river) return adapter.river ? &adapter : nullptr;
  return nullptr;
}

// The volume at the initial level, in single precision; a basin takes the
// lower row's volume on a step of the table, a dam always interpolates.
float InitialVolume(const std::vector<float>& h, const std::vector<float>& v, float level, bool stepAtFlat) {
  // Stops at the first row above the level, so the levels have to ascend. With levels 10 and 12,
  // volumes 0 and 100 and a level of 11, k is 1 and the result 0 + 100 / 2 * 1 = 50.
  size_t k = 0;
  while (k < h.size() && !(h[k] > level)) ++k;
  // A level at or above the last row gets the last volume; nothing is extrapolated.
  if (k == h.size()) return v.back();
  // Below the table the first volume holds, which also keeps k - 1 a valid index further down.
  if (k == 0) return v[0];
  // Row k - 1 is at or below the level and row k above it, so the rise is positive and the
  // division cannot be by zero.
  const float rise = h[k] - h[k - 1];
  if (stepAtFlat && rise <= 1e-5f) return v[k - 1];
  return v[k - 1] + (v[k] - v[k - 1]) / rise * (level - h[k - 1]);
}

// The storage model and its gauge; the gauge's index for the structures.
bool SetUpStorage(VelStorageRecord& record, CVelSimulation& sim, bool basin, int& gaugeIndex) {
  // Both callers come here only after finding something to connect, because the engine model is
  // made at once and stored in the record.
  const CVelReservoirBase& reservoir = *record.condition;
  BldgZero::CBldgZeroSim* s = FcBldgZero_CreateSim(sim.ctrl);
  if (!s) return false;
  record.storage = s;
  FcBldgZeroSim_SetDt(s, 1.0f);
  gaugeIndex = FcBldgZeroSim_AddWaterLevelGauge(s);
  record.gauge = FcBldgZeroSim_GetWaterLevelGauge(s, gaugeIndex);

  std::vector<float> levels, volumes;
  // The table yields levels first and volumes second, while the engine call takes the volumes
  // first; swapping either pair would exchange the axes.
  const size_t rows = MakeSeriesArrays(reservoir.m_hvTable.value, levels, volumes, true);
  FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(record.gauge, volumes.data(), levels.data(), int(rows));
  // The largest finite float, so in practice the volume has no upper limit.
  FcBldgZeroWaterLevelGauge_SetMaxWaterVolume(record.gauge, 3.4028235e38f);
  FcBldgZeroWaterLevelGauge_SetGroundLevel(record.gauge, reservoir.m_minWaterLevel.value);

  // Read from the same arrays the gauge received, so the starting volume agrees with the gauge's
  // table.
  FcBldgZeroSim_SetWaterVolume(s, InitialVolume(levels, volumes, reservoir.m_initialWaterLevel.value, basin));
  FcBldgZeroSim_Configurate(s);
  return true;
}

// The record holds distances along the river, the engine takes S, which is minus the distance.
// Ends of 100 and 120 give lower -120, centre -110, upper -100 and a width of 20; the larger
// distance therefore becomes the lower end.
void AddDeversoir(Flowcore::CBRConn* q, const DeversoirRecord& d, int gauge, Flowcore::CPRConn* planeConnection) {
  int unit = -1;
  const double centre = -(d.e0 + d.e1) / 2, lower = -d.e1, upper = -d.e0;
  const uint8_t right = d.leftBank ? 0 : 1;
  const float width = float(d.e1 - d.e0);
  // Mode 3 makes a weir and every other value a sluice, which alone uses the gate height and has
  // coefficients of its own.
  if (d.operationMode == 3) {
    BldgZero::CWeir* w = FcBRConn_CreateWeir(q, centre, lower, upper, right, gauge, &unit);
    FcBldgZeroWeir_SetWidth(w, width);
    FcBldgZeroWeir_SetGroundLevel(w, float(d.crestLevel));
    FcBldgZeroWeir_SetCoef(w, float(d.coef1), float(d.weirCoef2), float(d.sideFlowCoef));
  } else {
    BldgZero::CSluice* w = FcBRConn_CreateSluice(q, centre, lower, upper, right, gauge, &unit);
    FcBldgZeroSluice_SetWidth(w, width);
    FcBldgZeroSluice_SetHeight(w, float(d.gateHeight));
    FcBldgZeroSluice_SetGroundLevel(w, float(d.crestLevel));
    FcBldgZeroSluice_SetCoef(w, float(d.coef1), float(d.sluiceCoef2), float(d.sluiceCoef3), float(d.sluiceCoef4),
                             float(d.sideFlowCoef));
  }
  // The index filled in by the create call finds the unit again, so priority over the plane
  // connection is set for each deversoir separately.
  if (planeConnection && d.priority) FcBRConnUnit_SetPriorityThanPRConn(FcBRConn_GetUnit(q, unit), planeConnection);
}

// The release rule of a dam into the head of a river.
void SetRelease(BldgZero::CIntake* intake, const CVelRiverDamLink& link) {
  std::vector<float> keys, values;
  // Mode 1 releases by the upper discharge and mode 2 by time; any other value falls back to the
  // water level table.
  switch (link.m_dischargeMode.value) {
    case 1:
      MakeSeriesArrays(link.m_qinQoutTable.value, keys, values, true);
      FcBldgZeroIntake_SetFunctionOfUpperDischarge(intake, keys.data(), values.data(), int(keys.size()));
      break;
    case 2:
      MakeSeriesArrays(link.m_timeQoutTable.value, keys, values, true);
      FcBldgZeroIntake_SetFunctionOfTime(intake, keys.data(), values.data(), int(keys.size()));
      break;
    default:
      MakeSeriesArrays(link.m_hqTable.value, keys, values, true);
      FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(intake, keys.data(), values.data(), int(keys.size()));
      break;
  }
}

}  // namespace

bool CollectDeversoir(const CVelSimulation& sim, std::vector<DeversoirGroup>& groups, const VelStorageRiver& river,
                      const CVelDeversoir& deversoir) {
  std::pair<double, double> ends;
  if (!deversoir.GetBankPosition(sim, ends)) return false;
  // A bank line drawn against the river's distances gives its ends the
  // other way round; the engine needs the stretch in order.
  if (ends.second < ends.first) std::swap(ends.first, ends.second);
  // Tested in single precision because AddDeversoir hands the width on as a float: a difference
  // too small for a float would arrive there as zero. The negated comparison also turns away a
  // NaN.
  if (!(float(ends.second - ends.first) > 0)) {
    CKeloString riverName;
    if (river.condition) riverName = river.condition->m_name.value;
    PrintLog(Kelo::syslog_warning, u"The deversoir %d of the river \"%s\" has no width and is left out\n",
             int(deversoir.m_id.value), riverName.GetString());
    return false;
  }
  DeversoirGroup* group = nullptr;
  // Groups are told apart by the adapter's address, and they keep that address, so the list of
  // rivers must not be rebuilt while the groups are in use.
  for (DeversoirGroup& g : groups)
    if (g.river == &river) group = &g;
  if (!group) group = &groups.emplace_back(DeversoirGroup{&river, {}});
  // The coefficients not assigned below, coef1 and those of the weir and the sluice, keep the
  // defaults of the record.
  DeversoirRecord d;
  d.e0 = ends.first;
  d.e1 = ends.second;
  d.leftBank = deversoir.m_isLeft.value ? 1 : 0;
  d.crestLevel = deversoir.m_glev.value;
  d.gateHeight = deversoir.m_sluiceHeight.value;
  d.sideFlowCoef = deversoir.m_coefSideFlowRate.value;
  d.priority = deversoir.m_priorityThanPrConn.value ? 1 : 0;
  d.operationMode = deversoir.m_operationMode.value;
  group->records.push_back(d);
  return true;
}

// Works in two passes: the links are first resolved into groups, and only then is anything made in
// the engine, so a basin without a usable deversoir can be refused with nothing to undo.
bool ConnectBasin(VelStorageRecord& record, CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers) {
  auto* basin = dynamic_cast<CVelDetentionBasin*>(record.condition);
  if (!basin) return false;
  std::vector<DeversoirGroup> groups;
  for (CVelCondition* item : basin->m_links) {
    auto* link = static_cast<CVelDetentionBasinLink*>(item);
    if (!link->IsValid()) continue;
    const VelStorageRiver* adapter = FindRiver(*link, rivers);
    if (!adapter) continue;
    auto* river = dynamic_cast<const CVelDiffusionalRiver*>(adapter->condition);
    if (!river) continue;
    const CVelDeversoir* deversoir = nullptr;
    // The first deversoir with the id is taken; if that one is not valid the link is dropped, even
    // if a later one shares the id.
    for (CVelCondition* d : river->m_deversoirs)
      if (static_cast<CVelDeversoir*>(d)->m_id.value == link->m_deversoirId.value) {
        deversoir = static_cast<CVelDeversoir*>(d);
        break;
      }
    if (!deversoir || !deversoir->IsValid()) continue;
    // The result can be ignored: a deversoir left out adds neither a record nor a group, so an
    // empty list afterwards means that nothing can be joined.
    CollectDeversoir(sim, groups, *adapter, *deversoir);
  }
  if (groups.empty()) return false;

  int gauge = 0;
  if (!SetUpStorage(record, sim, true, gauge)) return false;
  // One connection per river carries all its deversoirs, and all connections of the basin share
  // the storage and its single gauge.
  for (const DeversoirGroup& group : groups) {
    Flowcore::CBRConn* q = FcBRConn_Create(sim.ctrl);
    FcBRConn_SetSims(q, record.storage, group.river->river);
    for (const DeversoirRecord& d : group.records) AddDeversoir(q, d, gauge, group.river->planeConnection);
    FcBRConn_SetUseMainRiverWaterLevelWithHq(q, sim.useDrainageWaterLevelWithHq);
    FcBRConn_Configurate(q);
  }
  return true;
}

bool ConnectStorage(VelStorageRecord& record, CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers) {
  auto* dam = dynamic_cast<CVelRiverDam*>(record.condition);
  if (!dam) return false;
  std::vector<const CVelRiverDamLink*> links;
  for (CVelCondition* item : dam->m_links)
    if (item->IsValid()) links.push_back(static_cast<const CVelRiverDamLink*>(item));
  if (links.empty()) return false;

  int gauge = 0;
  if (!SetUpStorage(record, sim, false, gauge)) return false;
  for (const CVelRiverDamLink* link : links) {
    const VelStorageRiver* adapter = FindRiver(*link, rivers);
    // Only this link is skipped; the storage already exists and stays.
    if (!adapter) continue;
    const double* s = FcRiver_GetOgs(adapter->river);
    const int n = FcRiver_GetCellNum(adapter->river);
    // Each intake spans two neighbouring cells, so a river with fewer than two cannot be joined.
    // With 5 cells the inflow uses s[3] and s[4], the release s[0] and s[1].
    if (n < 2 || !s) continue;
    Flowcore::CBRConn* q = FcBRConn_Create(sim.ctrl);
    FcBRConn_SetSims(q, record.storage, adapter->river);
    int unit = -1;
    if (link->m_isUpper.value) {
      // The river ends in the dam: all of its flow goes in.
      BldgZero::CIntake* intake = FcBRConn_CreateIntake(q, s[n - 2], s[n - 2], s[n - 1], 1, gauge, &unit);
      FcBldgZeroIntake_SetFixedRate(intake, 1.0f);
    } else {
      BldgZero::CIntake* intake = FcBRConn_CreateIntake(q, s[0], s[0], s[1], 1, gauge, &unit);
      // At the head the river lies below the dam, the reverse of the branch above, so the unit has
      // to be told.
      FcBRConnUnit_SetRiverIsLower(FcBRConn_GetUnit(q, unit), 1);
      SetRelease(intake, *link);
      FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation(intake, dam->m_maxWaterLevel.value);
    }
    FcBRConn_SetUseMainRiverWaterLevelWithHq(q, sim.useDrainageWaterLevelWithHq);
    FcBRConn_Configurate(q);
    // Here the priority covers the whole connection and does not depend on a setting, unlike the
    // deversoirs of a basin.
    if (adapter->planeConnection) FcBRConn_SetPriorityThanPRConn(q, adapter->planeConnection);
  }
  return true;
}
