// The run's river adapter factory (see river_factory.h). Each kind's adapter
// lives in its own file; a kind without one cannot be built yet.
#include "calc/run/river_factory.h"

#include "calc/run/calc_log.h"
#include "calc/run/simulation.h"

bool CVelRunRiverFactory::CreateFallingRiver(CVelSimulation&, CVelFallingRiver&) { return false; }

std::unique_ptr<IVelDiffusionalRiverAdapter> CVelRunRiverFactory::MakeDiffusionalRiver(CVelDiffusionalRiver&) {
  return nullptr;
}

std::unique_ptr<IVelRiverAdapter> CVelRunRiverFactory::MakeDitch(CVelDitch&) { return nullptr; }

IVelRiverAdapterFactory& VelRunRiverFactory() {
  static CVelRunRiverFactory factory;
  return factory;
}
