#pragma once
// Floor 6 of the run, loop/: the calculation control, the time loop and its per-step outputs, the summary.
// The calculation of a loaded project: the launcher's process and events are
// taken over, the conditions checked and collected, the simulation context
// and its engine built, the log sets opened, and the time loop run on a
// thread of its own while the main thread watches the launcher, the abort
// event and the calculation time limit.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "calc/conditions/condition.h"
#include "calc/run/loop/run_summary.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/launcher.h"
#include "calc/run/sets/log_writer.h"

class CVelProject;
struct CVelCalcSettings;
class IVelGroundSources;

// What the command line gave of the launcher: a pid and up to three event
// descriptors (0: not given).
struct VelLauncherArgs {
  uint32_t parentProcessId = 0;
  uintptr_t abortEvent = 0;
  uintptr_t resumeEvent = 0;
  uintptr_t drawingEvent = 0;
  bool Given() const { return abortEvent || resumeEvent || drawingEvent; }
};

// The parts of a run that tests replace and that the program fills from its
// data environment.
struct VelRunSeams {
  // Milliseconds of a steady clock for the time limit; the system's when empty.
  std::function<int64_t()> clock;
  int sliceMs = 10000;
  // Whether standard output is a console; asked of the descriptor when unset.
  std::optional<bool> console;
  // After a wait slice without a signal: release cached data not used since
  // the given kernel time.
  std::function<void(int64_t)> purgeDataset;
  const IVelGroundSources* groundSources = nullptr;
  // The set-up steps of later parts of the run (rivers, terrain cache ...).
  VelPrepareSteps prepareSteps;
  // Writes the river state files at the finish; none when empty.
  std::function<bool(CVelSimulation&)> saveRiverState;
};

class CVelCalcControl {
 public:
  CVelCalcControl(CVelProject& project, const CVelCalcSettings& settings, const VelLauncherArgs& launcher,
                  bool noBuffering);
  ~CVelCalcControl();
  CVelCalcControl(const CVelCalcControl&) = delete;
  CVelCalcControl& operator=(const CVelCalcControl&) = delete;

  // The whole calculation; false when it failed (the exit code says why
  // when a specific one was recorded).
  bool Calculate();
  // Waits for the simulation thread (its end event), the abort event and the
  // parent process (-1 when not given). A stop signal (the read end of
  // CVelStopSignals, -1 for none) stops the run as the abort event does.
  bool WaitForSimulation(std::thread& thread, int threadEnd, int abortEvent, int parent, int stopSignals = -1);
  static int SimulationThreadProc(CVelCalcControl* control);
  void SimulationLoop();

  VelRunSeams& Seams() { return m_seams; }
  CVelSimulation* Simulation() { return m_sim.get(); }
  bool RunSucceeded() const { return m_runSucceeded.load(); }
  CVelLogWriter& ResultWriter() { return m_resultWriter; }

 private:
  bool ConnectLauncher(CVelFd& parent, CVelFd& abort);
  bool CreateSimulation();
  void DescribeCoordinates();
  bool OpenLogSets();
  bool RunThread(const CVelFd& abort, const CVelFd& parent);
  // The loop's start up to the first output; false when it stopped.
  bool StartLoop(bool console);
  void FinishLoop(bool console);
  bool RunFlagCleared();
  int64_t Now() const;

  CVelProject& m_project;
  const CVelCalcSettings& m_settings;
  VelLauncherArgs m_launcher;
  bool m_noBuffering;
  VelRunSeams m_seams;

  CVelConditionPtrList m_pending;  // sorted by appearTime
  CVelFd m_resumeEvent;
  CVelFd m_drawingEvent;
  CVelLogWriter m_resultWriter;
  CVelLogWriter m_drawingWriter;
  std::unique_ptr<CVelSimulation> m_sim;
  std::atomic<bool> m_runSucceeded{false};
  VelRunTally m_tally;  // the loop's counts for the closing summary
};

// The project attributes the simulation context takes.
VelProjectOptions VelProjectOptionsOf(const CVelProject& project);
