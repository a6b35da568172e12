// One output step of the simulation: the block header, the plane unit
// records, the channel depths and the figures drawn since the last output.
#include "calc/run/model/simulation.h"

#include "calc/run/rivers/sim_base_river.h"
#include "calc/run/rivers/storage_links.h"

bool CVelSimulation::WriteStepOutputs(int64_t simTime, int64_t wallMs) {
  if (outputFailed || !logWriter) return false;
  for (IVelPrecipHandler* handler : precipHandlers)
    if (handler->IsActive()) handler->OnRainfallData(*this);

  VelLog::BlockHeader header;
  header.simTime = simTime;
  header.wallMs = wallMs;
  header.dt = float(FcCtrl_GetDt(ctrl));
  // The rivers count first: falling rivers take their sections' values
  // there, which the overlay then lays onto the plane.
  const VelRiverOutputCounts counts = VelCountRiverOutputs(*this);
  header.wetUnits = planeOutput.ComposeOverlay(plane);
  header.channels = channelNet && writeChannelDepths ? FcChannelNetSim_GetChannelNum(channelNet) : 0;
  header.riverSteps = counts.riverSteps;
  header.prConnUnits = counts.prConnUnits;
  header.drConnUnits = counts.drConnUnits;
  header.movableWeirs = counts.movableWeirs;
  header.breaches = counts.breaches;
  header.pumps = counts.pumps;
  header.basins = int32_t(basins.size());
  header.storages = int32_t(storages.size());
  {
    Kelo::ex_lock guard(recorder.Lock());
    header.drawPoints = int32_t(recorder.StepBuffer().points.size());
    header.drawLines = int32_t(recorder.StepBuffer().lines.size());
  }

  const int64_t position = logWriter->BeginBlock();
  if (!logWriter->WriteBlockHeader(header)) return false;
  if (!planeOutput.WriteRecords(*logWriter)) return false;
  std::vector<CVelBaseSimRiver*> riverAdapters;
  for (const std::unique_ptr<IVelRiverAdapter>& adapter : rivers.adapters)
    if (auto* river = dynamic_cast<CVelBaseSimRiver*>(adapter.get())) riverAdapters.push_back(river);
  for (CVelBaseSimRiver* river : riverAdapters)
    if (!river->WriteStep(*logWriter)) return false;
  if (header.channels > 0) {
    std::vector<uint8_t> depths;
    if (!WriteChannelDepths(depths) || !logWriter->WriteData(depths.data(), depths.size())) return false;
  }
  for (CVelBaseSimRiver* river : riverAdapters)
    if (!river->WritePlaneExchangeStep(*logWriter)) return false;
  for (CVelBaseSimRiver* river : riverAdapters)
    if (!river->WriteDrainExchangeStep(*logWriter)) return false;
  for (CVelBaseSimRiver* river : riverAdapters)
    if (!river->WriteBreachStep(*logWriter)) return false;
  {
    std::vector<uint8_t> levels;
    AppendBasinSteps(*this, levels);
    AppendStorageSteps(*this, levels);
    if (!levels.empty() && !logWriter->WriteData(levels.data(), levels.size())) return false;
  }
  for (CVelBaseSimRiver* river : riverAdapters)
    if (!river->WritePumpStep(*logWriter)) return false;
  for (CVelBaseSimRiver* river : riverAdapters)
    if (!river->WriteWeirStep(*logWriter)) return false;
  {
    std::vector<uint8_t> flows;
    AppendStorageFlows(*this, flows);
    if (!flows.empty() && !logWriter->WriteData(flows.data(), flows.size())) return false;
  }
  if (!WriteDrawRecords(recorder, *logWriter, recorder.StepBuffer())) return false;
  // Every block reaches the disk whole (with or without "no-buffering"), so
  // that a run killed outright leaves its finished steps readable.
  return logWriter->EndBlock(position);
}
