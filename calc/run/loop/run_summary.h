#pragma once
// The few lines every run ends with after its progress line: times, steps,
// volumes, the largest plane depth and the files the run used.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Flowcore.h"

class CVelSimulation;
struct CVelCalcSettings;

// The water on the plane: the same interior cells of the active units that
// the wet-unit records are made of.
struct VelPlaneWater {
  double depthSum = 0;  // m, over all interior cells, films below the valid depth included
  bool wet = false;
  float maxDepth = 0;
  int32_t maxI = 0, maxJ = 0;  // cell of the largest depth
};
VelPlaneWater VelMeasurePlaneWater(FcPlaneHandle* plane);

// The largest plane depth of the run's output steps, and when it was.
struct VelPlanePeak {
  VelPlaneWater water;
  double seconds = 0;  // since the start
  // Keeps the plane's largest depth now when it is the largest so far.
  void Note(FcPlaneHandle* plane, double secondsNow);
};

// What the time loop counts for the summary.
struct VelRunTally {
  bool resultWritten = false;  // the first output step is in the result set
  int64_t wallStartMs = 0;
  int64_t loopSteps = 0;
  int64_t outputSteps = 0;
  VelPlanePeak peak;
};

// The water the engine models hold now (m3).
struct VelHeldWater {
  double plane = 0, rivers = 0, storages = 0, channelNetwork = 0;
  double Total() const { return plane + rivers + storages + channelNetwork; }
};
VelHeldWater VelMeasureHeldWater(CVelSimulation& sim, VelPlaneWater* planeWater = nullptr);
// Notes what the models hold as the opening volume of the balance, once:
// before the first advance (or at the summary when none came).
void VelNoteOpeningWater(CVelSimulation& sim);

struct VelRunSummary {
  double wallSeconds = 0;
  double simSeconds = 0;
  int64_t outputSteps = 0, loopSteps = 0;
  // m3; an empty value is one the run does not count yet.
  std::optional<double> rain, inflow, outflow, balanceError;
  double sinks = 0;  // m3 the plane's sinks and drainage took out
  double fixedLevels = 0;  // m3 the plane's fixed water levels put in (negative: took out)
  double plane = 0, rivers = 0, storages = 0, channelNetwork = 0;
  VelHeldWater opening;      // in the models before the first advance
  double placedLater = 0;    // set on the plane by conditions as they appear or disappear
  double closedCellRain = 0;  // m3 of the rain, on cells the plane closed
  double notTakenRain = 0;    // m3 of the rain, on cells outside the calculation domain
  double nowhereRain = 0;     // m3 of the rain, of catchment sources without a catchment
  int64_t sinkCells = 0;      // plane cells that take water out
  int64_t noDataCells = 0;        // plane cells whose DEM sample has no value
  bool noDataSinks = false;       // those cells are sinks (excludeWaters)
  VelPlaneWater water;            // at the end
  double maxLat = 0, maxLon = 0;  // degrees, centre of the largest depth's cell
  VelPlanePeak peak;              // of the run
  double peakLat = 0, peakLon = 0;
  std::u16string resultSet, appLog, terrainCache;
  std::vector<std::u16string> riverStates;
};

VelRunSummary VelComposeRunSummary(CVelSimulation& sim, const CVelCalcSettings& settings, const VelRunTally& tally,
                                   int64_t wallNowMs);
// Logs the summary at Info.
void VelLogRunSummary(const VelRunSummary& summary);
