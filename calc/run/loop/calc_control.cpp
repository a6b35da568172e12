// The calculation of a loaded project, up to and around the simulation
// thread (see calc_control.h); the loop itself is in time_loop.cpp.
#include "calc/run/loop/calc_control.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <numbers>

#include "calc/conditions/condition_timeline.h"
#include "calc/conditions/project.h"
#include "calc/conditions/river_managers.h"
#include "calc/conditions/watershed_source.h"
#include "calc/run/inputs/exchange_outputs.h"
#include "calc/run/rivers/river_factory.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "calc/run/services/stop_signals.h"
#include "kernel/foundation/systime.h"
#include "kernel/geo/spheroid.h"
#include "kernel/geo/transverse_mercator.h"

namespace {

using std::numbers::pi;
constexpr double kDegToRad = pi / 180;

using vel_log::Error;
using vel_log::Warning;

// A valid diffusional-river folder that holds a valid river.
bool HasValidDiffusionalRiver(const CVelProject& p) {
  // Managers of other types give a null cast and are passed over; the first match settles the
  // answer.
  for (const CVelCondition* manager : p.Folder().Children()) {
    const auto* rivers = dynamic_cast<const CVelDiffusionalRiverMgr*>(manager);
    if (rivers && rivers->IsValid() && rivers->HasValidCondition()) return true;
  }
  return false;
}

}  // namespace

// Most attributes are copied as they are. Those tested with "has" are taken only when the project
// gives them; otherwise the default of VelProjectOptions stands.
VelProjectOptions VelProjectOptionsOf(const CVelProject& p) {
  VelProjectOptions o;
  o.useMainRiverWaterLevelWithHq = p.m_useMainRiverWaterLevelWithHq.value;
  o.useDrainageWaterLevelWithHq = p.m_useDrainageWaterLevelWithHq.value;
  o.weirGlevMode = p.m_weirGlevMode.value;
  o.enableBackwardCompatibleLeveeIndexes = p.m_enableBackwardCompatibleLeveeIndexes.value;
  o.enableBackwardCompatibleUseHq = p.m_enableBackwardCompatibleUseHq.value;
  o.sideOverFlowCoefThetaMode = p.m_sideOverFlowCoefThetaMode.value;
  o.equationMode = p.m_equationMode.value;
  if (p.m_planeDepthValidMin.has) o.planeDepthValidMin = p.m_planeDepthValidMin.value;
  if (p.m_stopCalcEqMotTime.has) o.stopCalcEqMotTime = p.m_stopCalcEqMotTime.value;
  o.riverConnectionMode = p.m_riverConnectionMode.value;
  o.enablePRConn = p.m_enablePRConn.value;
  o.coefDragBuilding = p.m_coefDragBuilding.value;
  if (p.m_speedMax.has) o.speedMax = p.m_speedMax.value;
  o.excludeWaters = p.m_excludeWaters.value;
  o.excludeInlandWaters = p.m_excludeInlandWaters.value;
  o.useLanduseDrainage = p.m_useLanduseDrainage.value;
  o.landuseDrainageTimeEnabled = p.m_landuseDrainageTimeEnabled.value;
  o.landuseInitialAbstractionEnabled = p.m_landuseInitialAbstractionEnabled.value;
  o.initialPrecip = p.m_initialPrecip.value;
  o.precipCorrectionFactor = p.m_precipCorrectionFactor.value;
  o.truncateByDrainGlev = p.m_truncateByDrainGlev.value;
  o.maxCatchmentSize = p.m_maxCatchmentSize.value;
  o.useThreeLayerModel = p.m_useThreeLayerModel.value;
  o.calcBuildingSweptAwayIndex = p.m_calcBuildingSweptAwayIndex.value;
  o.logBuildingSweptAwayIndex = p.m_logBuildingSweptAwayIndex.value;
  o.allowNegativeWaterDepth = p.m_allowNegativeWaterDepth.value;
  o.usesWatershedDelineation = false;
  // One manager that uses watershed delineation is enough to switch it on for the whole run.
  for (const CVelCondition* manager : p.Folder().Children()) {
    const auto* source = dynamic_cast<const IWatershedDelineationSource*>(manager);
    if (source && source->UsesWatershedDelineation()) o.usesWatershedDelineation = true;
  }
  return o;
}

// The project and the settings are kept by reference and must outlive this object; the launcher's
// arguments are copied.
CVelCalcControl::CVelCalcControl(CVelProject& project, const CVelCalcSettings& settings,
                                 const VelLauncherArgs& launcher, bool noBuffering)
    : m_project(project), m_settings(settings), m_launcher(launcher), m_noBuffering(noBuffering) {}

CVelCalcControl::~CVelCalcControl() {
  // The writers refer to nothing of the context; the context refers to them.
  m_sim.reset();
}

// A steady clock keeps the time limit independent of changes to the system's date and time.
int64_t CVelCalcControl::Now() const {
  if (m_seams.clock) return m_seams.clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Given() looks at the events alone, so a pid without any event leaves parent empty and the
// process unwatched. The parent and abort descriptors belong to the caller, while the resume and
// drawing events stay in members.
bool CVelCalcControl::ConnectLauncher(CVelFd& parent, CVelFd& abort) {
  if (!m_launcher.Given()) return true;
  // An event that is a pipe whose launcher has gone must fail to be set,
  // not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  int err = 0;
  parent = VelOpenProcess(m_launcher.parentProcessId, err);
  if (!parent) {
    SetExitCode(exitOpenProcess);
    CKeloString pid;
    pid.Format(u"%u", unsigned(m_launcher.parentProcessId));
    Error(VelMsg::openProcessFailed, pid.GetString(), VelSystemErrorText(err).GetString());
    return false;
  }
  struct Event {
    uintptr_t value;
    CVelFd* out;
    int32_t code;
    unsigned message;
  };
  // Each event has its own exit code and message, so the launcher can tell which one could not be
  // taken over.
  const Event events[] = {
      {m_launcher.abortEvent, &abort, exitOpenAbortEvent, VelMsg::openAbortEventFailed},
      {m_launcher.resumeEvent, &m_resumeEvent, exitOpenResumeEvent, VelMsg::openResumeEventFailed},
      {m_launcher.drawingEvent, &m_drawingEvent, exitOpenDrawingEvent, VelMsg::openDrawingEventFailed},
  };
  for (const Event& e : events) {
    // An event that was not given leaves its descriptor empty, which later steps read as absent:
    // without a drawing event, OpenLogSets opens no drawing set.
    if (!e.value) continue;
    *e.out = VelDuplicateEvent(e.value, err);
    if (!*e.out) {
      SetExitCode(e.code);
      Error(e.message, VelSystemErrorText(err).GetString());
      return false;
    }
  }
  return true;
}

bool CVelCalcControl::CreateSimulation() {
  const CVelProject& p = m_project;
  const std::unique_ptr<Projection::IProjection> projection = p.CreateProjection();
  const Kelo::latlon origin = projection->GetOrigin();
  // The context keeps pointers to the land-use settings and to both writers, which are not open
  // yet at this point.
  m_sim = std::make_unique<CVelSimulation>(m_seams.groundSources, p.m_coordMode.value, origin, &m_settings.landUse,
                                           &m_resultWriter, &m_drawingWriter);
  // The options and the river factory are set before CreateEngine, so that they are in place when
  // the engine is built.
  m_sim->ApplyOptions(VelProjectOptionsOf(p), m_settings, m_noBuffering);
  m_sim->rivers.factory = &VelRunRiverFactory();
  if (!m_sim->CreateEngine()) {
    // The run cannot go on without its engine objects.
    SetExitCode(exitCalculationFailed);
    PrintLog(Kelo::syslog_error, u"The calculation engine could not be created.\n");
    return false;
  }
  if (m_sim->logBuildingSweptAwayIndex) DescribeCoordinates();
  return true;
}

void CVelCalcControl::DescribeCoordinates() {
  PrintLog(Kelo::syslog_info, u"Enable log dzoneFlag setting\n");
  const CVelProject& p = m_project;
  if (p.m_coordMode.value == 1) {
    const double lat = p.m_centerLatitude.value;
    const Kelo::latlon centre(lat * kDegToRad, 0);
    const Kelo::CSpheroid& grs = Kelo::CSpheroid::GRS80();
    // 30 seconds of arc are 1/120 of a degree, so 120 times that distance is the length of one
    // degree: about 925 m gives roughly 111 km. The longitude line does the same with 45 seconds,
    // 1/80 of a degree, along the parallel of the centre.
    const double perLat = 120 * grs.GeodeticDistance(centre, Kelo::latlon((lat + 30.0 / 3600) * kDegToRad, 0));
    const double perLon = 80 * grs.GeodeticDistance(centre, Kelo::latlon(lat * kDegToRad, 45.0 / 3600 * kDegToRad));
    const double m = p.m_meshSize.value;
    // The mesh is named as a fraction of the next standard one: 250 m prints 1/4 of the 1000 m
    // mesh, and 2000 m prints 1/5 of the 10000 m mesh.
    if (m < 1000)
      PrintLog(Kelo::syslog_info, u"基準地域メッシュの分割地域メッシュ(1/%.*g), centerLat=%.*g (degree)\n", 15,
               1000 / m, 15, lat);
    else if (m == 1000)
      PrintLog(Kelo::syslog_info, u"基準地域メッシュ, centerLat=%.*g (degree)\n", 15, lat);
    else
      PrintLog(Kelo::syslog_info, u"第2次地域区画の分割地域メッシュ(1/%.*g), centerLat=%.*g (degree)\n", 15,
               10000 / m, 15, lat);
    PrintLog(Kelo::syslog_info, u"Coordinate conversion equation:\n");
    PrintLog(Kelo::syslog_info, u"  lat = y / %.*g + %.*g, units=degree\n", 15, perLat, 15, lat);
    PrintLog(Kelo::syslog_info, u"  lon = x / %.*g, units=degree\n", 15, perLon);
  } else {
    PrintLog(Kelo::syslog_info, u"Coordinate: WGS 84 / UTM zone %uN\n",
             Kelo::CTmUTM::NearestZone(m_sim->projection->GetOrigin()));
  }
}

// Needs the context of CreateSimulation, since the origin and two of the flags are read from it.
// On failure no set is left open.
bool CVelCalcControl::OpenLogSets() {
  const CVelProject& p = m_project;
  VelLog::RunDescriptor run;
  run.meshSize = m_settings.meshSize;
  run.terrainResolX = m_settings.terrainResolX;
  run.terrainResolY = m_settings.terrainResolY;
  run.logInterval = m_settings.logInterval;
  run.calcTime = m_settings.calcTime;
  run.simTime = p.m_simTime.value;
  const Kelo::latlon origin = m_sim->projection->GetOrigin();
  // The origin goes into the descriptor in radians, the unit Kelo::latlon is given in here.
  run.originLat = origin.lat;
  run.originLon = origin.lon;
  if (m_sim->usesWatershedDelineation) run.flags |= VelLog::kFlagWatershed;
  if (HasValidDiffusionalRiver(p)) run.flags |= VelLog::kFlagDiffusionalRiver;
  if (m_sim->calcBuildingSweptAwayIndex) run.flags |= VelLog::kFlagSweptAwayIndex;
  if (p.m_coordMode.value == 1) run.flags |= VelLog::kFlagLatLon;
  // Filled in for latitude/longitude runs too; kFlagLatLon tells the two kinds apart. The zone
  // comes from the centre of the project's range, not from the projection's origin.
  run.utmZone = uint8_t(Kelo::CTmUTM::NearestZone(p.GetRange().center()));

  // Both sets share this base name and differ in the extensions of their kind.
  const Kelo::pathname base = m_settings.simLogFolder + m_settings.simLogFileName.GetString();
  if (!m_resultWriter.Open(base, run, VelLog::kResultSet)) return false;
  if (m_drawingEvent) {
    if (!m_drawingWriter.Open(base, run, VelLog::kDrawingSet)) {
      // The result set was opened just before; discarding it also brings back an earlier set that
      // was moved aside for it.
      m_resultWriter.SetDeleteOnClose(true);
      m_resultWriter.Close();
      return false;
    }
    // The drawing set serves only while the run lasts, so closing it deletes it.
    m_drawingWriter.SetDeleteOnClose(true);
  }
  return true;
}

// The checks and the engine's set-up come before OpenLogSets, so a run refused by them leaves the
// results of an earlier run untouched. The parent and abort descriptors are locals that stay open
// until the thread has been joined.
bool CVelCalcControl::Calculate() {
  m_tally = VelRunTally{};
  m_tally.wallStartMs = Kelo::systime::current_time().value();
  CVelFd parent, abort;
  if (!ConnectLauncher(parent, abort)) return false;

  // An empty folder is the current one.
  if (!m_settings.simLogFolder.empty() && !m_settings.simLogFolder.mkdirheir()) {
    SetExitCode(exitCreateLogFolder);
    Error(VelMsg::createDirectoryFailed, VelShownPath(m_settings.simLogFolder).GetString());
    return false;
  }
  if (!m_project.Verify()) {
    SetExitCode(exitVerifyFailed);
    return false;
  }
  m_project.GetRange();
  m_pending.clear();
  m_project.CollectConditions(m_pending);
  if (m_pending.empty()) {
    SetExitCode(exitNoConditions);
    Error(VelMsg::noValidBoundaryConditions);
    return false;
  }
  CVelConditionTimeline::SortByAppearTime(m_pending);

  if (!CreateSimulation()) return false;

  // A saved project records what was run.
  m_project.m_calcSeconds = m_settings.calcTime;
  m_project.m_meshSize = m_settings.meshSize;
  m_project.m_terrainResol = CVelIntPair{int32_t(m_settings.terrainResolX), int32_t(m_settings.terrainResolY)};
  m_project.m_saveInterval = uint32_t(m_settings.logInterval);

  if (!OpenLogSets()) return false;
  const bool ran = RunThread(abort, parent);
  // The thread has ended: its counts and the engine's state can be read.
  m_sim->NameMissingTiles();
  // Logged for a failed or interrupted run as well, provided the tally says that a result was
  // written.
  if (m_tally.resultWritten)
    VelLogRunSummary(VelComposeRunSummary(*m_sim, m_settings, m_tally, Kelo::systime::current_time().value()));
  // A failed run ends here, after its summary but before the exchange outputs.
  if (!ran) return false;
  m_drawingWriter.Close();
  m_resultWriter.Close();
  // What these outputs report does not change the run's result.
  VelWriteExchangeOutputs(m_project, m_settings.simLogFolder + m_settings.simLogFileName.GetString(),
                          m_settings.alertFileName, m_settings.ravlonFolder);
  return true;
}

// Starts the loop's thread and returns only once it has been joined. That lets the thread use this
// object and the raw descriptor of threadEnd without owning either.
bool CVelCalcControl::RunThread(const CVelFd& abort, const CVelFd& parent) {
  int err = 0;
  CVelFd threadEnd = VelCreateEndEvent(err);
  std::thread thread;
  if (threadEnd) {
    // Both flags are set before the thread exists, because the loop may look at or change them
    // from its first moment.
    m_sim->running = true;
    m_runSucceeded = false;
    try {
      thread = std::thread([this, end = threadEnd.Get()] {
        SimulationThreadProc(this);
        // The event is set after the loop has returned, so the waiting side wakes to a finished
        // loop and its join is short.
        int ignored = 0;
        VelSetEvent(end, ignored);
      });
    } catch (const std::system_error& e) {
      // A failed end event and a failed thread start both leave thread not joinable and meet in
      // the branch below; err holds the reason of whichever it was.
      err = e.code().value();
    }
  }
  // Signals stop the run only while the loop can be stopped cleanly.
  CVelStopSignals signals;
  if (thread.joinable()) signals.Install();
  if (!thread.joinable()) {
    m_sim->running = false;
    SetExitCode(exitCreateThread);
    Error(VelMsg::createSimulationThreadFailed, VelSystemErrorText(err).GetString());
    // Nothing was calculated, so the new result set is discarded and an earlier one returns. The
    // drawing set already has this flag from OpenLogSets.
    m_resultWriter.SetDeleteOnClose(true);
    m_drawingWriter.Close();
    m_resultWriter.Close();
    return false;
  }
  const bool ran = WaitForSimulation(thread, threadEnd.Get(), abort.Get(), parent.Get(), signals.Descriptor());
  signals.Remove();
  return ran;
}

// The return value says nothing about success; the loop reports that through m_runSucceeded.
int CVelCalcControl::SimulationThreadProc(CVelCalcControl* control) {
  control->SimulationLoop();
  return 0;
}

// Waits until the thread ends or something asks it to stop, then clears the running flag if needed
// and joins. The thread is joined on every path, so the caller can read its results without a
// lock.
bool CVelCalcControl::WaitForSimulation(std::thread& thread, int threadEnd, int abortEvent, int parent,
                                        int stopSignals) {
  pollfd list[4];
  int count = 0;
  // The thread's end holds slot 0 whatever else is given. Absent descriptors take no slot, so the
  // places of the others vary.
  list[count++] = {threadEnd, POLLIN, 0};
  if (abortEvent >= 0) list[count++] = {abortEvent, POLLIN, 0};
  if (parent >= 0) list[count++] = {parent, POLLIN, 0};
  if (stopSignals >= 0) list[count++] = {stopSignals, POLLIN, 0};

  const bool limited = m_settings.calcLimitMinutes > 0;
  // Zero or fewer minutes mean no limit. The cast widens the product: 40000 minutes are 2400000000
  // ms, more than 32 signed bits hold.
  const int64_t deadline = limited ? Now() + int64_t(m_settings.calcLimitMinutes) * 60000 : 0;
  enum { kSignalled, kTimedOut, kFailed } outcome = kFailed;
  int which = -1;
  int err = 0;
  for (;;) {
    // The timeout makes the loop come round for the purge and the time limit, so an exceeded limit
    // is noticed up to about one slice late.
    const int n = ::poll(list, nfds_t(count), m_seams.sliceMs);
    if (n < 0) {
      // A signal handler that ran during the wait is no failure; if it wrote to the stop
      // descriptor, the next poll reports that.
      if (errno == EINTR) continue;
      err = errno;
      outcome = kFailed;
      break;
    }
    if (n > 0) {
      // The lowest ready slot wins, so a thread that ends in the same moment as an abort counts as
      // ended by itself. Any event bit counts, a hang-up included.
      for (int k = 0; k < count && which < 0; ++k)
        if (list[k].revents) which = k;
      // A descriptor that cannot be waited on fails the wait.
      if (list[which].revents & POLLNVAL) {
        // poll reports a closed descriptor as ready and leaves errno alone, so the error for the
        // message is supplied here.
        err = EBADF;
        which = -1;
        outcome = kFailed;
      } else {
        outcome = kSignalled;
      }
      break;
    }
    // Runs while the simulation thread is working, so the function must cope with that. It frees
    // what went unused for the last 10 seconds, in kernel time and not in that of Now().
    if (m_seams.purgeDataset) m_seams.purgeDataset(Kelo::systime::current_time().value() - 10000);
    if (limited && Now() > deadline) {
      outcome = kTimedOut;
      break;
    }
  }

  // The loop finished on its own, so its own verdict is the result and the running flag needs no
  // change.
  if (outcome == kSignalled && which == 0) {
    thread.join();
    return m_runSucceeded;
  }
  // A stop signal ends the run as the abort event does, but the launcher
  // did not ask for it: the run counts as interrupted and says by what.
  const bool stopSignal = outcome == kSignalled && list[which].fd == stopSignals;
  if (stopSignal) {
    unsigned char number = 0;
    // The descriptor carries the signal's number as one byte; 0 stands for a number that could not
    // be read.
    if (::read(stopSignals, &number, 1) != 1) number = 0;
    PrintLog(Kelo::syslog_warning,
             u"%s received: the run stops after the current step; the result set keeps the steps computed so far.\n",
             VelSignalName(number));
  } else if (outcome == kSignalled) {
    if (list[which].fd == abortEvent)
      Warning(VelMsg::simulationInterrupted);
    else
      Warning(VelMsg::parentProcessTerminated);
  } else if (outcome == kTimedOut) {
    SetExitCode(exitCalcLimit);
    Warning(VelMsg::calcLimitExceeded);
  } else {
    SetExitCode(exitWaitThread);
    Error(VelMsg::waitThreadError, VelSystemErrorText(err).GetString());
  }
  // Clearing the flag is only a request: join waits until the loop has noticed it and left. The
  // flag is a plain bool, hence the atomic_ref for the store from this thread.
  std::atomic_ref<bool>(m_sim->running).store(false);
  thread.join();
  // The exit code says interrupted even if the loop ended well, but the loop's verdict is still
  // returned, so Calculate can go on to close the sets and write the exchange outputs.
  if (stopSignal) {
    SetExitCode(exitInterrupted);
    return m_runSucceeded;
  }
  if (outcome == kSignalled && which == 1) {
    if (m_runSucceeded) return true;
    SetExitCode(exitInterrupted);
  }
  // A run cut off by the time limit or by a failed wait has failed, even if the loop reported
  // success while stopping.
  return false;
}
