#include "calc/run/loop/run_summary.h"

#include <algorithm>
#include <utility>

#include "calc/run/model/cached_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/river_state.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/kelo_string.h"

namespace {

constexpr double kRadToDeg = 180 / 3.14159265358979323846;

inline size_t HaloIndex(size_t n) { return 32 * (n / 30 + 1) + (n % 30 + 1); }

// The run keeps paths with backslashes; a person reads them as the disk has them.
CKeloString DiskForm(const std::u16string& path) {
  if (path.empty()) return u"none";
  return VelShownPath(Kelo::pathname(path.c_str()));
}

CKeloString Volume(const std::optional<double>& v) {
  CKeloString text;
  if (v)
    text.Format(u"%.1f", *v);
  else
    text = u"not counted";
  return text;
}

}  // namespace

VelPlaneWater VelMeasurePlaneWater(FcPlaneHandle* plane) {
  VelPlaneWater w;
  if (!plane || !FcPlane_SetFirstUnit(plane)) return w;
  do {
    // Every unit's water counts; the largest depth is one the outputs show.
    const bool active = FcPlane_IsActive(plane);
    const float* depth = FcPlane_GetDep(plane);
    // The output depth reads 0 below the valid minimum; the volume takes
    // every film from the depths the plane holds. Not from level - ground: a
    // held cell keeps the level it is given over a depth given apart (a
    // coarser set's level over finer ground, say), and a depth set on a cell
    // reaches its level only with the next step.
    const float* held = FcPlane_GetDepUnclipped(plane);
    int32_t i0 = 0, j0 = 0;
    FcPlane_GetIj0(plane, &i0, &j0);
    for (size_t n = 0; n < 900; ++n) {
      const float d = depth[HaloIndex(n)];
      w.depthSum += std::max(double(held[HaloIndex(n)]), 0.0);
      if (!active || !(d > 0) || (w.wet && d <= w.maxDepth)) continue;
      w.wet = true;
      w.maxDepth = d;
      w.maxI = i0 + 1 + int32_t(n % 30);
      w.maxJ = j0 + 1 + int32_t(n / 30);
    }
  } while (FcPlane_SetNextUnit(plane));
  return w;
}

void VelPlanePeak::Note(FcPlaneHandle* plane, double secondsNow) {
  const VelPlaneWater now = VelMeasurePlaneWater(plane);
  if (!now.wet || (water.wet && now.maxDepth <= water.maxDepth)) return;
  water = now;
  seconds = secondsNow;
}

VelHeldWater VelMeasureHeldWater(CVelSimulation& sim, VelPlaneWater* planeWater) {
  VelHeldWater held;
  const VelPlaneWater water = VelMeasurePlaneWater(sim.plane);
  if (planeWater) *planeWater = water;
  // The engine's own cell area: plane units are metres in both projections.
  held.plane = water.depthSum * sim.dx * sim.dy;
  for (IVelCachedRiver* river : sim.cachedRivers)
    if (river) held.rivers += VelRiverVolume(river->EngineRiver());
  for (const std::vector<VelStorageRecord>* list : {&sim.basins, &sim.storages})
    for (const VelStorageRecord& r : *list)
      if (r.storage) held.storages += FcBldgZeroSim_GetWaterVolume(r.storage);
  held.channelNetwork = VelChannelNetworkVolume(sim.channelNet, sim.terrainDx * sim.terrainDy);
  return held;
}

void VelNoteOpeningWater(CVelSimulation& sim) {
  if (sim.water.openingTaken) return;
  const VelHeldWater held = VelMeasureHeldWater(sim);
  sim.water.openingPlane = held.plane;
  sim.water.openingRivers = held.rivers;
  sim.water.openingStorages = held.storages;
  sim.water.openingChannelNetwork = held.channelNetwork;
  sim.water.openingTaken = true;
}

VelRunSummary VelComposeRunSummary(CVelSimulation& sim, const CVelCalcSettings& settings, const VelRunTally& tally,
                                   int64_t wallNowMs) {
  VelNoteOpeningWater(sim);
  VelRunSummary s;
  s.wallSeconds = double(wallNowMs - tally.wallStartMs) / 1000.0;
  s.simSeconds = sim.ctrl ? FcCtrl_GetCurrentTime(sim.ctrl) : 0;
  s.outputSteps = tally.outputSteps;
  s.loopSteps = tally.loopSteps;

  const VelHeldWater held = VelMeasureHeldWater(sim, &s.water);
  s.plane = held.plane;
  s.rivers = held.rivers;
  s.storages = held.storages;
  s.channelNetwork = held.channelNetwork;
  s.peak = tally.peak;
  s.peak.Note(sim.plane, s.simSeconds);
  auto place = [&](const VelPlaneWater& w, double& lat, double& lon) {
    if (!w.wet || !sim.projection) return;
    const Kelo::latlon p = sim.projection->ToLatLon({(w.maxI + 0.5) * sim.dx, (w.maxJ + 0.5) * sim.dy});
    lat = p.lat * kRadToDeg;
    lon = p.lon * kRadToDeg;
  };
  place(s.water, s.maxLat, s.maxLon);
  place(s.peak.water, s.peakLat, s.peakLon);
  // What went in and out is the context's count over the loop's advances;
  // what is held is read from the engine models now.
  s.rain = sim.water.rain;
  s.inflow = sim.water.inflow;
  s.outflow = sim.water.outflow;
  s.opening.plane = sim.water.openingPlane;
  s.opening.rivers = sim.water.openingRivers;
  s.opening.storages = sim.water.openingStorages;
  s.opening.channelNetwork = sim.water.openingChannelNetwork;
  s.placedLater = sim.water.placedLater;
  // Rain on cells the plane closed, or on cells that hold no water, never
  // enters the model; the water there at the start was never put in.
  s.closedCellRain = sim.water.closedCellRain;
  s.notTakenRain = sim.water.notTakenRain;
  s.nowhereRain = sim.water.nowhereRain;
  // Sinks (cells without ground tiles, excluded waters) and land-use
  // drainage take water off the plane; the plane measures it.
  s.sinks = sim.plane ? FcPlane_GetSinkVolume(sim.plane) : 0;
  // Cells held at a level (water depths, domain boundaries, surges) give the
  // plane whatever keeps it and take what rises above it; the plane measures it.
  s.fixedLevels = sim.plane ? FcPlane_GetFixedLevelVolume(sim.plane) : 0;
  s.balanceError = *s.rain - s.closedCellRain - s.notTakenRain - s.nowhereRain + *s.inflow + s.fixedLevels +
                   s.opening.Total() + s.placedLater - held.Total() - *s.outflow - s.sinks;
  s.sinkCells = sim.water.CellsTakingOut();
  s.noDataCells = sim.groundCellsNoData;
  s.noDataSinks = sim.excludeWaters;

  s.resultSet = (settings.simLogFolder + settings.simLogFileName.GetString()).c_str();
  s.resultSet += u".fsxidx";
  if (CalcLog()) s.appLog = CalcLog().get_pattern().GetString();
  s.terrainCache = sim.terrainCacheFile.c_str();
  if (sim.saveRiverState)
    for (IVelCachedRiver* river : sim.cachedRivers)
      if (river) s.riverStates.emplace_back(RiverStatePath(sim.terrainCacheFolder, river->StateRiverId()).c_str());
  return s;
}

void VelLogRunSummary(const VelRunSummary& s) {
  const int info = Kelo::syslog_info;
  PrintLog(info, u"Summary: wall time %.1f s, simulated time %.0f s\n", s.wallSeconds, s.simSeconds);
  PrintLog(info, u"Summary: %lld output steps, %lld loop steps\n", (long long)s.outputSteps, (long long)s.loopSteps);
  // The volume line adds up as printed: rain - the rain that never enters the
  // model (on closed cells, outside the domain, with nowhere to go) + inflow
  // + fixed levels - the four stores - outflow - sinks is the balance error
  // (with the opening water and water set later, below).
  PrintLog(info, u"Summary: volumes (m3): rain %s, inflow %s, fixed levels %.1f, plane %.1f, rivers %.1f, "
                 u"storages %.1f, channel network %.1f, outflow %s, sinks %.1f, rain on closed cells %.1f, rain "
                 u"outside the domain %.1f, rain with nowhere to go %.1f, balance error %s\n",
           Volume(s.rain).GetString(), Volume(s.inflow).GetString(), s.fixedLevels, s.plane, s.rivers, s.storages,
           s.channelNetwork, Volume(s.outflow).GetString(), s.sinks, s.closedCellRain, s.notTakenRain, s.nowhereRain,
           Volume(s.balanceError).GetString());
  const VelHeldWater& o = s.opening;
  PrintLog(info, u"Summary: water in the models at the start (m3): plane %.1f, rivers %.1f, storages %.1f, "
                 u"channel network %.1f, total %.1f; the balance counts it as put in\n",
           o.plane, o.rivers, o.storages, o.channelNetwork, o.Total());
  if (s.placedLater != 0)
    PrintLog(info, u"Summary: %.1f m3 set on the plane by conditions as they appeared or disappeared during the run "
                   u"(columns); the balance counts it as put in\n",
             s.placedLater);
  if (s.fixedLevels != 0)
    PrintLog(info, u"Summary: %.1f m3 went into the plane through the cells held at a level (water depths, domain "
                   u"boundaries, surges; negative when they took out more); the balance counts it as put in\n",
             s.fixedLevels);
  // Rain that never enters the model, by what it fell on.
  const std::pair<double, const char16_t*> leftOut[] = {
      {s.closedCellRain, u"plane cells the plane closed (river beds, buildings)"},
      {s.notTakenRain, u"plane cells outside the calculation domain"},
      {s.nowhereRain, u"catchment areas (watershed delineation) where no river's catchment lies"},
  };
  for (const auto& [volume, fellOn] : leftOut)
    if (volume > 0)
      PrintLog(info, u"Summary: %.1f m3 of the rain fell on %s; it does not enter the model and the balance leaves "
                     u"it out\n",
               volume, fellOn);
  // Water that runs off the ground data into cells without tiles leaves the
  // model there: the user must hear where it went.
  if (s.sinkCells > 0)
    PrintLog(info, u"Summary: %.1f m3 left the plane through its %lld sink cells (cells without ground tiles, "
                   u"excluded waters) and land-use drainage, rain on them included; the balance counts it as "
                   u"taken out\n",
             s.sinks, (long long)s.sinkCells);
  // A hole in the DEM stands at ground level 0 unless waters are excluded:
  // a deep pit inland, so the user must hear of it.
  if (s.noDataCells > 0)
    PrintLog(info, u"Summary: %lld plane cells have no ground data (no-data samples of the DEM); %s\n",
             (long long)s.noDataCells,
             s.noDataSinks ? u"they are sinks (excludeWaters)"
                           : u"they stand at ground level 0 (excludeWaters=\"True\" makes them sinks)");
  // The depth at the end keeps the line scripts read; the run's deepest
  // water follows on a line no reader of that one takes for it.
  if (s.water.wet)
    PrintLog(info, u"Summary: largest plane depth %.3f m at %.6f, %.6f (cell %d, %d)\n", double(s.water.maxDepth),
             s.maxLat, s.maxLon, int(s.water.maxI), int(s.water.maxJ));
  else
    PrintLog(info, u"Summary: largest plane depth 0 m (the plane is dry)\n");
  if (s.peak.water.wet)
    PrintLog(info, u"Summary: deepest plane water during the run %.3f m at %.0f s, at %.6f, %.6f (cell %d, %d)\n",
             double(s.peak.water.maxDepth), s.peak.seconds, s.peakLat, s.peakLon, int(s.peak.water.maxI),
             int(s.peak.water.maxJ));
  PrintLog(info, u"Summary: result set %s\n", DiskForm(s.resultSet).GetString());
  PrintLog(info, u"Summary: application log %s\n", DiskForm(s.appLog).GetString());
  PrintLog(info, u"Summary: terrain cache %s\n", DiskForm(s.terrainCache).GetString());
  if (s.riverStates.empty()) PrintLog(info, u"Summary: river state none\n");
  for (const std::u16string& path : s.riverStates)
    PrintLog(info, u"Summary: river state %s\n", DiskForm(path).GetString());
}
