// The storages in the result set: the records that list them before the
// loop and their values at every output step (see storage_links.h).
#include "calc/conditions/storages.h"
#include "calc/conditions/river_base.h"
#include "calc/run/rivers/sim_base_river.h"
#include "calc/run/rivers/storage_links.h"
#include "calc/run/sets/log_bytes.h"

namespace {

// Kinds 5 and 6 of the same result set are the catchments and the channels, written in
// channel_network.cpp.
enum : int32_t { kStorageRecord = 7, kBasinRecord = 8 };

// Without a result set there is nothing to write, which counts as success, so callers need no
// check of their own.
bool WriteRecord(CVelSimulation& sim, int32_t kind, const std::vector<uint8_t>& payload) {
  if (!sim.logWriter) return true;
  return sim.logWriter->WriteRecord(kind, payload.data(), payload.size());
}

// Drops the records that connect turns down and keeps the rest in their order. The step values
// carry no ids, so a reader matches them to the listed records by position alone.
template <class Connect>
void KeepConnected(std::vector<VelStorageRecord>& list, CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers,
                   Connect connect) {
  // Storages are reported only together with rivers.
  if (rivers.empty()) list.clear();
  // Each record is copied after connect has had it by reference, so whatever connect sets in it
  // goes into the kept list.
  std::vector<VelStorageRecord> kept;
  for (VelStorageRecord& record : list)
    if (connect(record, sim, rivers)) kept.push_back(record);
  list = std::move(kept);
}

}  // namespace

// Entry k belongs to adapter k. An adapter of another kind leaves a default entry in its place, so
// the indices stay aligned.
std::vector<VelStorageRiver> VelStorageRivers(const CVelSimulation& sim) {
  // One entry per adapter; one of another kind takes no storage.
  std::vector<VelStorageRiver> rivers(sim.rivers.adapters.size());
  for (size_t k = 0; k < rivers.size(); ++k)
    if (auto* adapter = dynamic_cast<const CVelBaseSimRiver*>(sim.rivers.adapters[k].get()))
      rivers[k] = {&adapter->Condition(), adapter->EngineRiver(), adapter->PlaneConnection()};
  return rivers;
}

// Shortens sim.basins itself before listing it. The block header's count and AppendBasinSteps go
// by the same list, so this has to come before the first output step, and the list must not change
// afterwards.
bool VelWriteBasins(CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers) {
  KeepConnected(sim.basins, sim, rivers, &ConnectBasin);
  if (sim.basins.empty()) return true;
  std::vector<uint8_t> payload;
  VelBytes::Appender out(payload);
  for (const VelStorageRecord& r : sim.basins) {
    out.I32(r.condition->m_id.value);
    out.F64(0);
    // The basin's usable height: levels from 10.0 to 12.5 give 2.5. Both are widened to double
    // before the subtraction.
    out.F64(double(r.condition->m_maxWaterLevel.value) - double(r.condition->m_minWaterLevel.value));
  }
  return WriteRecord(sim, kBasinRecord, payload);
}

// Works as VelWriteBasins does, on sim.storages, with one id and one capacity for each storage
// that stays connected.
bool VelWriteStorages(CVelSimulation& sim, const std::vector<VelStorageRiver>& rivers) {
  KeepConnected(sim.storages, sim, rivers, &ConnectStorage);
  if (sim.storages.empty()) return true;
  std::vector<uint8_t> payload;
  VelBytes::Appender out(payload);
  for (const VelStorageRecord& r : sim.storages) {
    out.I32(r.condition->m_id.value);
    out.F64(double(r.condition->Capacity()));
  }
  return WriteRecord(sim, kStorageRecord, payload);
}

bool CVelSimulation::WriteBasins() { return VelWriteBasins(*this, VelStorageRivers(*this)); }
bool CVelSimulation::WriteStorages() { return VelWriteStorages(*this, VelStorageRivers(*this)); }

// Five floats per basin, added behind what the buffer already holds. WriteStepOutputs puts the
// storages' levels into the same buffer right after them.
void AppendBasinSteps(const CVelSimulation& sim, std::vector<uint8_t>& bytes) {
  VelBytes::Appender out(bytes);
  for (const VelStorageRecord& r : sim.basins) {
    out.F32(FcBldgZeroWaterLevelGauge_GetWaterDepth(r.gauge));
    out.F32(FcBldgZeroWaterLevelGauge_GetWaterLevel(r.gauge));
    out.F32(FcBldgZeroSim_GetWaterVolume(r.storage));
    out.F32(FcBldgZeroSim_GetDischargeIn(r.storage));
    out.F32(FcBldgZeroSim_GetDischargeOut(r.storage));
  }
}

// Volume comes before level here, unlike in the basin values.
void AppendStorageSteps(const CVelSimulation& sim, std::vector<uint8_t>& bytes) {
  VelBytes::Appender out(bytes);
  for (const VelStorageRecord& r : sim.storages) {
    out.F32(FcBldgZeroSim_GetWaterVolume(r.storage));
    out.F32(FcBldgZeroWaterLevelGauge_GetWaterLevel(r.gauge));
  }
}

// The storages' flows are apart from their volumes and levels because the block has the pump and
// weir values in between. The order is again that of sim.storages.
void AppendStorageFlows(const CVelSimulation& sim, std::vector<uint8_t>& bytes) {
  VelBytes::Appender out(bytes);
  for (const VelStorageRecord& r : sim.storages) {
    out.F32(FcBldgZeroSim_GetDischargeIn(r.storage));
    out.F32(FcBldgZeroSim_GetDischargeOut(r.storage));
  }
}
