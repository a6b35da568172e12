// The second pass over the command line and the options that set values.
#include "calc/run/shell/command_line.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/calc_app.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/systime.h"

namespace {

using Option = Kelo::CGetOptions::Option;

// A new option needs a row here, a larger kVelOptionCount and a case in ParseCommandLine or
// ApplySettingsOption; without the case it falls to the default branch and the run stops with the
// usage text. A null name makes the option a letter only. More rows than the count do not compile,
// and missing ones become all-zero rows, which both builders below skip.
constexpr Option kOptionTable[kVelOptionCount] = {
    {u"config-file", 1, nullptr, optConfigFile},
    {u"dataset", 1, nullptr, optDataset},
    {u"version", 0, nullptr, optVersion},
    {u"help", 0, nullptr, optHelp},
    {u"data-folder", 1, nullptr, optDataFolder},
    {nullptr, 1, nullptr, optAppLogPrefix},
    {nullptr, 1, nullptr, optAppLogFolder},
    {nullptr, 1, nullptr, optSimLogName},
    {nullptr, 1, nullptr, optSimLogFolder},
    {u"terrain-cache-folder", 1, nullptr, optTerrainCacheFolder},
    {u"source-log-folder", 1, nullptr, optSourceLogFolder},
    {u"log-interval", 1, nullptr, optLogInterval},
    {u"calc-time", 1, nullptr, optCalcTime},
    {u"mesh-size", 1, nullptr, optMeshSize},
    {u"calc-limit-minutes", 1, nullptr, optCalcLimitMinutes},
    {u"terrain-resolution", 1, nullptr, optTerrainResolution},
    {u"terrain-resolution-x", 1, nullptr, optTerrainResolutionX},
    {u"terrain-resolution-y", 1, nullptr, optTerrainResolutionY},
    {u"timestep", 1, nullptr, optTimestep},
    {u"parent-process-id", 1, nullptr, optParentProcessId},
    {u"abort-event-handle", 1, nullptr, optAbortEventHandle},
    {u"resume-event-handle", 1, nullptr, optResumeEventHandle},
    {u"drawing-event-handle", 1, nullptr, optDrawingEventHandle},
    {u"no-buffering", 0, nullptr, optNoBuffering},
    {u"invoke-debugger", 0, nullptr, optInvokeDebugger},
    {u"save-project", 1, nullptr, optSaveProject},
    {u"reference-time", 1, nullptr, optReferenceTime},
    {u"forecast-hours", 1, nullptr, optForecastHours},
    {u"alert-file", 1, nullptr, optAlertFile},
    {u"ombrix-folder", 1, nullptr, optOmbrixFolder},
    {u"ombrix-hours", 1, nullptr, optOmbrixHours},
    {u"work-data-folder", 1, nullptr, optWorkDataFolder},
    {u"ravlon-folder", 1, nullptr, optRavlonFolder},
};

// Ties go to the even integer, as Python's round() does.
double NearestEven(double v) { return std::nearbyint(v); }

// The format must hold exactly one %s, which receives the argument as UTF-8.
void ErrorLine(const char* fmt, const char16_t* arg) {
  std::fprintf(stderr, fmt, Kelo::to_utf8(arg).c_str());
}

// Handles are read in base 16, so "1f" gives 31. Text that does not read leaves the output as it
// was.
bool ParseHandle(const char16_t* text, uintptr_t& out) {
  unsigned long long value = 0;
  if (!Kelo::parse_number(text, value, 16)) return false;
  out = uintptr_t(value);
  return true;
}

// Every date-time field down to the minute must be in the recognised format.
constexpr unsigned kReferenceTimeFields = 0xF8;

}  // namespace

// No all-zero row closes this array, so a reader has to stop at kVelOptionCount.
const Option* VelOptionTable() { return kOptionTable; }

std::vector<Option> VelLongOptions() {
  std::vector<Option> rows;
  for (const Option& row : kOptionTable)
    if (row.name && *row.name) rows.push_back(row);
  // Run hands the parser only a pointer to these rows, without a count, so this closing row marks
  // the end. A nameless row left in the middle would look like that end, which is why the loop
  // drops them.
  rows.push_back(Option{nullptr, 0, nullptr, 0});
  return rows;
}

std::u16string VelShortOptions() {
  std::u16string text;
  for (const Option& row : kOptionTable) {
    // Values from 256 up have no letter and are left out. The present table gives
    // "c:d:vhl:L:o:O:I:t:m:r:", where v and h stand without a colon because they take no argument.
    if (row.val < 33 || row.val > 255) continue;
    text += char16_t(row.val);
    if (row.has_arg == 1) text += u':';
  }
  return text;
}

// Rounding happens on the exponent and not on the step itself. For 0.3, log2(1/0.3) is about 1.74,
// so k is 2 and the step 0.25; for 0.75 it is about 0.42, so k is 0 and the step 1. The accepted
// range keeps k between 0 and 20, and such powers of two are exact in a float.
bool RoundTimestep(double v, float& step) {
  // The test is written as a negation so that NaN, which fails both comparisons, is refused too.
  // The output is not touched on refusal.
  if (!(v > 1e-6 && v <= 1.0)) return false;
  const double k = NearestEven(std::log2(1.0 / v));
  step = float(std::exp2(-k));
  return true;
}

void CVelCalcApp::PrintUsage() const {
  const CKeloString usage = VelMessageText(VelMsg::usage, m_programName.c_str());
  std::fprintf(stderr, "%s\n", Kelo::to_utf8(usage).c_str());
}

// Applies the options in the order given, so a later one replaces an earlier one. False ends the
// run before the log is set up, and help and version answer false as well, since nothing is to be
// calculated.
bool CVelCalcApp::ParseCommandLine(Kelo::CGetOptions& options) {
  for (int option; (option = options.GetNext()) != -1;) {
    const char16_t* arg = options.GetArgument();
    switch (option) {
      // Run has loaded the settings file before rewinding the options. Loading it again here would
      // overwrite what options to its left have set.
      case optConfigFile:
      case optInvokeDebugger:
        break;
      case optHelp:
        PrintUsage();
        return false;
      case optVersion:
        std::printf("Build %s (%s)\n", Kelo::to_utf8(Kelo::GetGitCommitDate()).c_str(),
                    Kelo::to_utf8(Kelo::GetGitCommitID()).c_str());
        std::fflush(stdout);
        return false;
      // The process id is decimal while the event handles below are hexadecimal: "10" is ten here
      // and sixteen there.
      case optParentProcessId: {
        uint32_t pid = 0;
        if (!Kelo::parse_number(arg, pid, 10)) {
          ErrorLine("Invalid process id: %s\n", arg);
          return false;
        }
        m_parentProcessId = pid;
        break;
      }
      case optAbortEventHandle:
        if (!ParseHandle(arg, m_abortEvent)) {
          ErrorLine("Invalid abort event: %s\n", arg);
          return false;
        }
        break;
      case optResumeEventHandle:
        if (!ParseHandle(arg, m_resumeEvent)) {
          ErrorLine("Invalid resume event: %s\n", arg);
          return false;
        }
        break;
      case optDrawingEventHandle:
        if (!ParseHandle(arg, m_drawingEvent)) {
          ErrorLine("Invalid drawing event: %s\n", arg);
          return false;
        }
        break;
      case optNoBuffering:
        m_noBuffering = true;
        break;
      // Values that no case above handles end up here, the parser's error value among them.
      // ApplySettingsOption logs its own message for a bad value first, and the usage text follows
      // it.
      default:
        if (!ApplySettingsOption(option, options)) {
          PrintUsage();
          return false;
        }
        break;
    }
  }
  // What remains after the options is the project file. With nothing left, the name from the
  // settings file or the default stays in force.
  const int left = options.GetArgumentCount() - options.GetIndex();
  if (left <= 0) return true;
  if (left == 1) {
    m_settings.projectFileName = options.WholeArguments()[options.GetIndex()];
    return true;
  }
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(VelMsg::tooManyArguments).GetString());
  PrintUsage();
  return false;
}

// Writes straight into m_settings. Text options are stored as given, numbers must read, and false
// tells the caller to print the usage text and stop.
bool CVelCalcApp::ApplySettingsOption(int option, Kelo::CGetOptions& options) {
  const char16_t* arg = options.GetArgument();
  CVelCalcSettings& s = m_settings;
  // Each case that breaks out of the switch first puts its own message id here, so the starting
  // value is not logged.
  unsigned failed = VelMsg::idLimit;
  switch (option) {
    case optDataset: s.dataSet = arg; return true;
    case optDataFolder: s.dataFolder = arg; return true;
    case optAppLogPrefix: s.appLogPrefix = arg; return true;
    case optAppLogFolder: s.appLogFolder = arg; return true;
    case optSimLogName: s.simLogFileName = arg; return true;
    case optSimLogFolder: s.simLogFolder = arg; return true;
    case optTerrainCacheFolder: s.terrainCacheFolder = arg; return true;
    case optSourceLogFolder: s.sourceLogFolder = arg; return true;
    case optSaveProject: s.outputFileName = arg; return true;
    case optAlertFile: s.alertFileName = arg; return true;
    case optOmbrixFolder: s.ombrixFolder = arg; return true;
    case optWorkDataFolder: s.workDataFolder = arg; return true;
    case optRavlonFolder: s.ravlonFolder = arg; return true;
    case optLogInterval:
      if (Kelo::parse_number(arg, s.logInterval, 10)) return true;
      failed = VelMsg::invalidLogInterval;
      break;
    case optCalcTime:
      if (Kelo::parse_number(arg, s.calcTime, 10)) return true;
      failed = VelMsg::invalidCalcTime;
      break;
    case optMeshSize:
      if (Kelo::parse_number(arg, s.meshSize)) return true;
      failed = VelMsg::invalidMeshSize;
      break;
    // Sets both directions at once, so its place among the options counts. A resolution of 50
    // followed by terrain-resolution-y 25 gives 50 by 25; in the reverse order the 25 is
    // overwritten and the result is 50 by 50.
    case optTerrainResolution:
      if (Kelo::parse_number(arg, s.terrainResolX)) {
        s.terrainResolY = s.terrainResolX;
        return true;
      }
      failed = VelMsg::invalidTerrainResol;
      break;
    case optTerrainResolutionX:
      if (Kelo::parse_number(arg, s.terrainResolX)) return true;
      failed = VelMsg::invalidTerrainResol;
      break;
    case optTerrainResolutionY:
      if (Kelo::parse_number(arg, s.terrainResolY)) return true;
      failed = VelMsg::invalidTerrainResol;
      break;
    case optCalcLimitMinutes:
      if (Kelo::parse_number(arg, s.calcLimitMinutes, 10)) return true;
      failed = VelMsg::invalidCalcLimitMinutes;
      break;
    case optReferenceTime: {
      Kelo::systime t;
      const Kelo::dtfmt format = arg ? t.parse(arg) : -1;
      // All five bits of the mask must be present, not just some, so a recognised format that
      // lacks one of the fields is refused. Parsing into a local keeps the earlier reference time
      // when that happens.
      if (format >= 0 && (Kelo::systime::get_dtfmt_spec(format) & kReferenceTimeFields) == kReferenceTimeFields) {
        s.referenceTime = t;
        return true;
      }
      failed = VelMsg::invalidReferenceTime;
      break;
    }
    case optForecastHours:
      if (Kelo::parse_number(arg, s.forecastHours, 10)) return true;
      failed = VelMsg::invalidForecastHours;
      break;
    // Zero hours are refused like unreadable text, and the local keeps nHours unchanged in both
    // cases.
    case optOmbrixHours: {
      uint32_t hours = 0;
      if (Kelo::parse_number(arg, hours, 10) && hours != 0) {
        s.nHours = hours;
        return true;
      }
      failed = VelMsg::invalidOmbrixHours;
      break;
    }
    // The stored step is the rounded one, so 0.3 is kept as 0.25, while 2 lies outside the range
    // and gets the error message.
    case optTimestep: {
      double v = 0;
      float step = 0;
      if (Kelo::parse_number(arg, v) && RoundTimestep(v, step)) {
        s.timestep = step;
        return true;
      }
      failed = VelMsg::invalidTimestep;
      break;
    }
    default:
      return false;  // not a settings option, or the parser's error value
  }
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(failed).GetString());
  return false;
}
