/*
 * Provides one process-wide forecast loader that passes forecast inputs to a free function and
 * telemeter files to a reader it keeps.
 */
#include "calc/run/run_forecast_loader.h"

#include "calc/run/calc_log.h"
#include "calc/run/forecast_inputs.h"
#include "calc/run/telemeter.h"

namespace {

class RunForecastLoader : public IVelForecastLoader {
 public:
  bool LoadForecastInputs(const CVelCalcSettings& settings, CVelProject& project,
                          const Kelo::pathname& workDataFolder) override {
    // Without the leading :: the name would find this method and call itself without end.
    return ::LoadForecastInputs(settings, project, workDataFolder);
  }
  // The query lives from the collection to the last slot of the project load.
  void CollectTelemeterFiles(const Kelo::pathname& folder, const CVelGaugeMap& gauges) override {
    m_telemeter.Collect(folder, gauges);
  }
  void LoadTelemeterWaterLevels(int64_t time, int64_t seconds, const CKeloString& code) override {
    m_telemeter.Load(time, seconds, code);
  }

 private:
  CVelTelemeterReader m_telemeter;
};

}  // namespace

IVelForecastLoader& VelRunForecastLoader() {
  // Made on the first call and shared, so collected files remain for later loads.
  static RunForecastLoader loader;
  return loader;
}
