// The simulation loop on its own thread (see calc_control.h): the start up to
// the first output, the steps, the outputs and the finish.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "calc/conditions/project.h"
#include "calc/run/loop/calc_control.h"
#include "calc/run/loop/run_summary.h"
#include "calc/run/rivers/sim_base_river.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_file.h"
#include "kernel/foundation/systime.h"

namespace {

void Log(int priority, unsigned id) { PrintLog(priority, u"%s\n", VelMessageText(id).GetString()); }
void Log(int priority, unsigned id, const CKeloString& arg) {
  PrintLog(priority, u"%s\n", VelMessageText(id, arg.GetString()).GetString());
}

// The output's failure with the system's words for it, when a file gave
// them: "Cannot write the simulation output. File too large."
void SayOutputFailed() {
  const std::string why = VelTakeLogFileFailure();
  if (why.empty()) return Log(Kelo::syslog_error, VelMsg::saveLogFileFailed);
  PrintLog(Kelo::syslog_error, u"%s %S.\n", VelMessageText(VelMsg::saveLogFileFailed).GetString(), why.c_str());
}

bool StdoutIsConsole() {
  struct stat st {};
  return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
}

int64_t WallNow() { return Kelo::systime::current_time().value(); }

void SortByDisappearTime(CVelConditionPtrList& list) {
  std::stable_sort(list.begin(), list.end(), [](const CVelCondition* a, const CVelCondition* b) {
    return a->m_disappearTime.value < b->m_disappearTime.value;
  });
}

}  // namespace

bool CVelCalcControl::RunFlagCleared() {
  // The main thread clears the flag while the loop runs.
  return !std::atomic_ref<bool>(m_sim->running).load();
}

bool CVelCalcControl::StartLoop(bool /*console*/) {
  CVelSimulation& sim = *m_sim;
  int err = 0;
  if (m_drawingEvent && !VelSetEvent(m_drawingEvent.Get(), err)) {
    SetExitCode(exitSetDrawingEvent);
    Log(Kelo::syslog_error, VelMsg::setDrawingEventFailed, VelSystemErrorText(err));
    return false;
  }
  if (!m_project.Prepare(sim) || !m_project.Build(sim)) {
    SetExitCode(exitCondition);
    Log(Kelo::syslog_error, VelMsg::conditionError);
    return false;
  }

  VelPrepareSteps steps = m_seams.prepareSteps;
  if (!steps.connectRivers) steps.connectRivers = &VelConnectRivers;
  if (!steps.listWetUnits)
    steps.listWetUnits = [](CVelSimulation& s) {
      s.planeOutput.ComposeOverlay(s.plane);
      return true;
    };
  // The cells the rivers cover are known once they have connected: mark
  // them and record the overlay units' ground.
  if (!steps.prepareOverlays)
    steps.prepareOverlays = [](CVelSimulation& s) {
      s.planeOutput.MarkCoverage();
      if (s.logWriter && !s.planeOutput.WriteOverlayGround(*s.logWriter)) s.outputFailed = true;
    };
  const bool written = sim.PrepareRun(steps) && m_resultWriter.WriteRecord(0, nullptr, 0) && m_resultWriter.FlushExt();
  if (!written) {
    if (!RunFlagCleared()) {
      SetExitCode(exitSaveLog);
      SayOutputFailed();
    } else {
      Log(Kelo::syslog_warning, VelMsg::interruptSimulation);
    }
    return false;
  }
  sim.recorder.AppendLogBlock(true);
  sim.recorder.SelectTarget(false);

  if (m_resumeEvent && !VelSetEvent(m_resumeEvent.Get(), err)) {
    SetExitCode(exitSetResumeEvent);
    Log(Kelo::syslog_error, VelMsg::setResumeEventFailed, VelSystemErrorText(err));
    return false;
  }
  return true;
}

void CVelCalcControl::FinishLoop(bool console) {
  if (console) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
  if (m_sim->saveRiverState && m_seams.saveRiverState && !m_seams.saveRiverState(*m_sim)) {
    // The state files were asked for: a run without them did not succeed.
    SetExitCode(exitSaveLog);
    SayOutputFailed();
    return;
  }
  Log(Kelo::syslog_info, VelMsg::simulationTerminated);
  m_runSucceeded = true;
}

void CVelCalcControl::SimulationLoop() {
  const bool console = m_seams.console ? *m_seams.console : StdoutIsConsole();
  CVelSimulation& sim = *m_sim;
  const CVelProject& project = m_project;
  m_runSucceeded = false;
  Log(Kelo::syslog_info, VelMsg::beginSimulation);
  // Until the first output is written a failed run leaves no result files
  // (and an earlier set comes back).
  m_resultWriter.SetDeleteOnClose(true);
  if (!StartLoop(console)) return;

  const int64_t simTime = project.m_simTime.value;
  const uint32_t calcTime = m_settings.calcTime;
  const int64_t endTime = simTime + int64_t(calcTime) * 1000;
  const int64_t interval = int64_t(m_settings.logInterval) * 1000;
  int64_t nextOutput = simTime + interval;
  const int32_t stepLimit = std::clamp(m_settings.logInterval, 1, 60);
  const int64_t wallStart = WallNow();
  CVelConditionPtrList active;
  size_t nextPending = 0;
  int64_t now = simTime;

  if (project.m_calcSteadyFlow.value) FcCtrl_InitByRiverSteadyFlow(sim.ctrl);
  if (!sim.WriteStepOutputs(now, 0)) {
    // A result set without its first step is broken: the run fails.
    SetExitCode(exitSaveLog);
    SayOutputFailed();
    return;
  }
  m_tally.outputSteps = 1;
  m_tally.peak.Note(sim.plane, 0);
  // The earlier set goes once the run has shown it computes: a run that
  // stops at its first step for want of ground leaves the earlier set, as a
  // failed start does. A stop asked for keeps what was written.
  bool newSetKept = false;
  const auto keepNewSet = [&] {
    if (newSetKept) return;
    newSetKept = true;
    m_resultWriter.SetDeleteOnClose(false);
    m_resultWriter.DropEarlierSet();
    m_tally.resultWritten = true;
  };
  if (project.m_calcSteadyFlow.value && project.m_calcOnlySteadyFlow.value) {
    keepNewSet();
    FinishLoop(console);
    return;
  }

  for (;;) {
    if (RunFlagCleared()) {
      keepNewSet();
      m_runSucceeded = true;
      return;
    }
    // Water that conditions set on the plane once the run is under way
    // (columns) is put in: measured across the phases that change them.
    const bool conditionsChange =
        sim.water.openingTaken &&
        ((!active.empty() && active.front()->m_disappearTime.value <= now) ||
         (nextPending < m_pending.size() && m_pending[nextPending]->m_appearTime.value <= now));
    const double heldBefore = conditionsChange ? VelMeasureHeldWater(sim).Total() : 0;
    bool changed = false;
    while (!active.empty() && active.front()->m_disappearTime.value <= now) {
      CVelCondition* c = active.front();
      c->Disappear(sim);
      c->m_active = false;
      active.erase(active.begin());
      changed = true;
      if (RunFlagCleared()) {
        keepNewSet();
        Log(Kelo::syslog_warning, VelMsg::interruptSimulation);
        return;
      }
    }
    if (changed) sim.UpdateRainGauges();

    bool appeared = false;
    while (nextPending < m_pending.size() && m_pending[nextPending]->m_appearTime.value <= now) {
      CVelCondition* c = m_pending[nextPending++];
      c->m_active = true;
      c->Appear(sim);
      active.push_back(c);
      appeared = true;
      if (RunFlagCleared()) {
        keepNewSet();
        Log(Kelo::syslog_warning, VelMsg::interruptSimulation);
        return;
      }
    }
    if (appeared) {
      SortByDisappearTime(active);
      sim.UpdateRainGauges();
    }

    if (conditionsChange) sim.water.placedLater += VelMeasureHeldWater(sim).Total() - heldBefore;

    const double seconds = double(now - simTime) / 1000.0;
    for (CVelCondition* c : active) c->ResetInputs(sim);
    for (CVelCondition* c : active) c->ApplyInputs(sim, seconds);
    // What the models hold before the first advance is the water the run
    // starts with: initial and steady states, storages, start depths.
    VelNoteOpeningWater(sim);

    // The channel network clears the flag, not the loop: without one every
    // step samples.
    if (sim.precipUpdated) sim.SampleRainGauges(simTime, FcCtrl_GetCurrentTime(sim.ctrl));
    const double t = FcCtrl_GetCurrentTime(sim.ctrl);
    if (sim.assimCtrl) FcAssimCtrl_Update(sim.assimCtrl, t);
    if (FcCtrl_AdvanceTime(sim.ctrl, t + std::min(double(stepLimit), sim.maxAdvance)) < 0) {
      SetExitCode(exitArithmetic);
      Log(Kelo::syslog_error, VelMsg::arithmeticError);
      VelNameBrokenRiver(sim);
      return;
    }
    ++m_tally.loopSteps;
    const double engineTime = FcCtrl_GetCurrentTime(sim.ctrl);
    // Before the tally: without ground the step computed nothing to count.
    if (sim.AllGroundMissing()) {
      sim.NameMissingTiles();
      SetExitCode(exitDataset);
      PrintLog(Kelo::syslog_error,
               u"No ground data was found for any of the %lld plane cells: the elevation tiles of the dataset %s "
               u"(in %s) are missing or cannot be read. The run stops.\n",
               (long long)sim.groundCellsDescribed, VelShownPath(m_settings.dataSet).GetString(),
               VelDatasetTilesFolder(m_settings.dataSet).GetString());
      return;
    }
    sim.water.Advance(sim.TallyInputs(), t, engineTime);
    if (!newSetKept) {
      keepNewSet();
      // Tiles the set-up and the first step could not read, in one line.
      sim.NameMissingTiles();
    }
    sim.WarnOnceIfGroundMissing();
    now = simTime + int64_t(engineTime * 1000);
    if (now < nextOutput) continue;

    if (console) {
      if (calcTime != 0)
        std::printf("\r%.0f/%d[s]", std::min(engineTime, double(calcTime)), int(calcTime));
      else
        std::printf("\r%.0f[s]", engineTime);
      std::fflush(stdout);
      VelCheckConsole();
    }
    if (!sim.WriteStepOutputs(now, WallNow() - wallStart)) {
      SetExitCode(exitSaveLog);
      SayOutputFailed();
      return;
    }
    ++m_tally.outputSteps;
    // The largest depth of the run, as the result set's steps hold it.
    m_tally.peak.Note(sim.plane, engineTime);
    nextOutput += interval;
    if (calcTime != 0 && now >= endTime) {
      FinishLoop(console);
      return;
    }
  }
}
