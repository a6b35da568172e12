#pragma once
// What the shell uses of the calculation control (calculating a loaded
// project), kept behind an interface because the calculation is not part of
// this program yet; tests install their own.
#include <memory>

#include "kernel/foundation/pathname.h"

class CVelCalcApp;
class CVelProject;

class IVelCalculation {
 public:
  virtual ~IVelCalculation() = default;
  // Runs the calculation of a loaded project; false when it failed.
  virtual bool Calculate(CVelCalcApp& app, CVelProject& project) = 0;
};

// The calculation runs use; the built-in one reports that it cannot run.
IVelCalculation& VelCalculation();
std::unique_ptr<IVelCalculation> SetVelCalculation(std::unique_ptr<IVelCalculation> calculation);
