#pragma once
// The run's river adapter factory: the river conditions' Build asks it for
// the adapter of their kind.
#include "calc/run/model/river_adapters.h"

class CVelRunRiverFactory : public IVelRiverAdapterFactory {
 public:
  bool CreateFallingRiver(CVelSimulation& sim, CVelFallingRiver& river) override;
  std::unique_ptr<IVelDiffusionalRiverAdapter> MakeDiffusionalRiver(CVelDiffusionalRiver& river) override;
  std::unique_ptr<IVelRiverAdapter> MakeDitch(CVelDitch& ditch) override;
};

// The factory every run installs in its context.
IVelRiverAdapterFactory& VelRunRiverFactory();
