// One output step of the simulation: the block header, the plane unit
// records, the channel depths and the figures drawn since the last output.
#include "calc/run/simulation.h"

bool CVelSimulation::WriteStepOutputs(int64_t simTime, int64_t wallMs) {
  if (outputFailed || !logWriter) return false;
  for (IVelPrecipHandler* handler : precipHandlers)
    if (handler->IsActive()) handler->OnRainfallData(*this);

  VelLog::BlockHeader header;
  header.simTime = simTime;
  header.wallMs = wallMs;
  header.dt = float(FcCtrl_GetDt(ctrl));
  header.wetUnits = planeOutput.ComposeOverlay(plane);
  header.channels = channelNet && writeChannelDepths ? FcChannelNetSim_GetChannelNum(channelNet) : 0;
  {
    Kelo::ex_lock guard(recorder.Lock());
    header.drawPoints = int32_t(recorder.StepBuffer().points.size());
    header.drawLines = int32_t(recorder.StepBuffer().lines.size());
  }

  const int64_t position = logWriter->BeginBlock();
  if (!logWriter->WriteBlockHeader(header)) return false;
  if (!planeOutput.WriteRecords(*logWriter)) return false;
  // River steps, exchanges, breaches, basins, storages and structures come
  // here once rivers and reservoirs are part of the run.
  if (header.channels > 0) {
    std::vector<uint8_t> depths;
    if (!WriteChannelDepths(depths) || !logWriter->WriteData(depths.data(), depths.size())) return false;
  }
  if (!WriteDrawRecords(recorder, *logWriter, recorder.StepBuffer())) return false;
  if (!logWriter->EndBlock(position)) return false;
  return !flushEachOutput || logWriter->FlushBlocks();
}
