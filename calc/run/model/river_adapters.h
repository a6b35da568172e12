#pragma once
// The seam between the river conditions and the run's river adapters. A
// river's Build asks the factory that the run installs in the context for its
// adapter; the adapters that come up are handed to the context, which owns
// them. Water gauges find the assimilation of their river through the
// adapter that registered them.
#include <memory>
#include <vector>

class CVelSimulation;
class CVelFallingRiver;
class CVelDiffusionalRiver;
class CVelDitch;
namespace RiverOne {
class CAssim;
}

class IVelRiverAdapter {
 public:
  virtual ~IVelRiverAdapter() = default;
  // Creates and configures the engine river; false, with a message naming
  // the river, when it cannot be set up.
  virtual bool CreateRiver(CVelSimulation& sim) = 0;
  // The river's assimilation object; null when it has none.
  virtual RiverOne::CAssim* Assimilation() const { return nullptr; }
};

// Virtual: the adapters also reach IVelRiverAdapter through their base class.
class IVelDiffusionalRiverAdapter : public virtual IVelRiverAdapter {
 public:
  // Connects the bank lines to the drains of watershed delineation.
  virtual void ConnectBankLines(CVelSimulation& sim) = 0;
  // Registers the river's valid gauges as observation points (and records
  // the registration in each gauge).
  virtual void SetupAssimilation(CVelSimulation& sim) = 0;
};

class IVelRiverAdapterFactory {
 public:
  virtual ~IVelRiverAdapterFactory() = default;
  // Creates the falling river's adapter and engine river and appends the
  // adapter to the context's list; false when the engine river cannot be set up.
  virtual bool CreateFallingRiver(CVelSimulation& sim, CVelFallingRiver& river) = 0;
  // Adapters without engine objects yet.
  virtual std::unique_ptr<IVelDiffusionalRiverAdapter> MakeDiffusionalRiver(CVelDiffusionalRiver& river) = 0;
  virtual std::unique_ptr<IVelRiverAdapter> MakeDitch(CVelDitch& ditch) = 0;
};

// The rivers of a calculation, held by the context.
struct CVelRiverRun {
  IVelRiverAdapterFactory* factory = nullptr;               // not owned; null: no river can be built
  std::vector<std::unique_ptr<IVelRiverAdapter>> adapters;  // owned, in the order the rivers were built
};
