/*
 * Connects the shell to the calculation control. VelCalculation hands out the calculation a run
 * uses: the one held in a single static slot if there is one, otherwise the built-in one. The
 * built-in one fills the control's seams with functions and with the application's run data, then
 * runs it, so the dataset must be loaded first.
 */
#include "calc/run/shell/run_services.h"

#include "calc/run/loop/calc_control.h"
#include "calc/run/model/dataset_ground.h"
#include "calc/run/model/terrain_cache.h"
#include "calc/run/rivers/river_state.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/shell/calc_app.h"

namespace {

class BuiltInCalculation : public IVelCalculation {
 public:
  bool Calculate(CVelCalcApp& app, CVelProject& project) override {
    const VelLauncherArgs launcher{app.ParentProcessId(), app.AbortEvent(), app.ResumeEvent(), app.DrawingEvent()};
    CVelCalcControl control(project, app.Settings(), launcher, app.NoBuffering());
    CVelRunData& data = app.Data();
    control.Seams().purgeDataset = [&data](int64_t before) { data.PurgeDataset(before); };
    VelPrepareSteps& steps = control.Seams().prepareSteps;
    steps.hashSetup = [](CVelSimulation& sim, CTerrainFactory& factory) { sim.HashSetup(factory); };
    steps.loadRiverState = &LoadRiverState;
    steps.loadOrBuildTerrainCache = &LoadOrBuildTerrainCache;
    control.Seams().saveRiverState = &SaveRiverState;
    // The seam gets a bare pointer; this local owns the sources and must live until Calculate
    // returns.
    const std::unique_ptr<IVelGroundSources> ground = VelMakeDatasetGroundSources(data.Dataset());
    control.Seams().groundSources = ground.get();
    return control.Calculate();
  }
};

std::unique_ptr<IVelCalculation>& InstalledCalculation() {
  static std::unique_ptr<IVelCalculation> calculation;
  return calculation;
}

}  // namespace

IVelCalculation& VelCalculation() {
  static BuiltInCalculation built_in;
  std::unique_ptr<IVelCalculation>& calculation = InstalledCalculation();
  return calculation ? *calculation : built_in;
}

// The caller receives the previous calculation and can put it back later. Passing null brings the
// built-in one back.
std::unique_ptr<IVelCalculation> SetVelCalculation(std::unique_ptr<IVelCalculation> calculation) {
  std::unique_ptr<IVelCalculation> previous = std::move(InstalledCalculation());
  InstalledCalculation() = std::move(calculation);
  return previous;
}
