/*
 * Passes the project's requests for forecast inputs and telemeter water levels on to the functions
 * and the reader that do the work. The telemeter reader is kept between calls, so collection has
 * to come before the slots are loaded.
 */
#include "calc/run/inputs/run_forecast_loader.h"

#include "calc/run/inputs/forecast_inputs.h"
#include "calc/run/inputs/telemeter.h"
#include "calc/run/services/calc_log.h"

namespace {

class RunForecastLoader : public IVelForecastLoader {
 public:
  bool LoadForecastInputs(const CVelCalcSettings& settings, CVelProject& project,
                          const Kelo::pathname& workDataFolder) override {
    // The leading :: matters: without it the name would find this method, which would call itself.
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
  static RunForecastLoader loader;
  return loader;
}
