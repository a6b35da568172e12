#pragma once
// What the shell uses of the data environment (initialising it, loading the
// dataset of the run) and of the calculation control (calculating a loaded
// project). Kept behind these interfaces because the data layer (world,
// dataset manager) and the calculation are not part of this program yet;
// tests install their own.
#include <memory>

#include "kernel/foundation/pathname.h"

class CVelCalcApp;
class CVelProject;

// Progress of a loading step goes to the log at Info.
class CNotifyHandler {
 public:
  virtual ~CNotifyHandler() = default;
  virtual void notify(const char16_t* title, const char16_t* message, bool redraw);
};

class IVelDataEnvironment {
 public:
  virtual ~IVelDataEnvironment() = default;
  virtual bool Initialize() = 0;
  // False when the dataset cannot be loaded.
  virtual bool LoadDataset(const Kelo::pathname& path, CNotifyHandler& handler) = 0;
};

// The environment runs use; the built-in one loads no dataset.
IVelDataEnvironment& VelDataEnvironment();
// Installs another (null: the built-in one); returns the previous one.
std::unique_ptr<IVelDataEnvironment> SetVelDataEnvironment(std::unique_ptr<IVelDataEnvironment> env);

class IVelCalculation {
 public:
  virtual ~IVelCalculation() = default;
  // Runs the calculation of a loaded project; false when it failed.
  virtual bool Calculate(CVelCalcApp& app, CVelProject& project) = 0;
};

// The calculation runs use; the built-in one reports that it cannot run.
IVelCalculation& VelCalculation();
std::unique_ptr<IVelCalculation> SetVelCalculation(std::unique_ptr<IVelCalculation> calculation);
