// The run's river adapter factory (see river_factory.h). Each kind's adapter
// lives in its own file; a kind without one cannot be built yet.
#include "calc/run/rivers/river_factory.h"

#include "calc/run/model/simulation.h"
#include "calc/run/rivers/sim_diffusional_river.h"
#include "calc/run/rivers/sim_ditch.h"
#include "calc/run/rivers/sim_falling_river.h"
#include "calc/run/services/calc_log.h"

bool CVelRunRiverFactory::CreateFallingRiver(CVelSimulation& sim, CVelFallingRiver& river) {
  return CVelSimFallingRiver::Create(sim, river);
}

std::unique_ptr<IVelDiffusionalRiverAdapter> CVelRunRiverFactory::MakeDiffusionalRiver(CVelDiffusionalRiver& river) {
  return std::make_unique<CVelSimDiffusionalRiver>(river);
}

std::unique_ptr<IVelRiverAdapter> CVelRunRiverFactory::MakeDitch(CVelDitch& ditch) {
  return std::make_unique<CVelSimDitch>(ditch);
}

IVelRiverAdapterFactory& VelRunRiverFactory() {
  static CVelRunRiverFactory factory;
  return factory;
}
