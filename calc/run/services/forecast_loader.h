#pragma once
// The forecast and telemeter calls that loading a project makes of the
// calculation run: the rainfall scenarios and radar and analysis products of
// a reference time, and the telemeter readings of the project's gauges.
#include <cstdint>

#include "calc/conditions/project_links.h"
#include "kernel/foundation/pathname.h"

struct CVelCalcSettings;
class CVelProject;

class IVelForecastLoader {
 public:
  virtual ~IVelForecastLoader() = default;
  // False on failure; the loader logs its own messages.
  virtual bool LoadForecastInputs(const CVelCalcSettings& settings, CVelProject& project,
                                  const Kelo::pathname& workDataFolder) = 0;
  // Opens the telemeter reader over the map's gauges in the forecast folder.
  virtual void CollectTelemeterFiles(const Kelo::pathname& folder, const CVelGaugeMap& gauges) = 0;
  // Reads the station's telemeter file of the time into the map's gauges;
  // offsetSeconds is the time's distance from the first of the grid.
  virtual void LoadTelemeterWaterLevels(int64_t time, int64_t offsetSeconds, const CKeloString& stationCode) = 0;
};
