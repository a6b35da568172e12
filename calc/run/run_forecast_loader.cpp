#include "calc/run/run_forecast_loader.h"

#include "calc/run/calc_log.h"
#include "calc/run/forecast_inputs.h"

namespace {

class RunForecastLoader : public IVelForecastLoader {
 public:
  bool LoadForecastInputs(const CVelCalcSettings& settings, CVelProject& project,
                          const Kelo::pathname& workDataFolder) override {
    return ::LoadForecastInputs(settings, project, workDataFolder);
  }
  // Telemeter files are not read by this program yet: the gauges keep no
  // observations, and the log says so.
  void CollectTelemeterFiles(const Kelo::pathname&, const CVelGaugeMap&) override {
    PrintLog(Kelo::syslog_error, u"No telemeter readings can be read by this program.\n");
  }
  void LoadTelemeterWaterLevels(int64_t, int64_t, const CKeloString&) override {}
};

}  // namespace

IVelForecastLoader& VelRunForecastLoader() {
  static RunForecastLoader loader;
  return loader;
}
