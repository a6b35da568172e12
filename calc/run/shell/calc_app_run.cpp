// The start-up order of one run: command line, settings, log, then the
// dataset, the project and the calculation.
#include <string>
#include <vector>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/calc_app.h"
#include "calc/run/shell/command_line.h"
#include "calc/run/shell/run_services.h"
#include "calc/run/shell/settings_resolve.h"

namespace {

// The application log: its folder, file stem and daily files when a prefix
// is given.
void SetUpLog(const CVelCalcSettings& s, const Kelo::pathname& program) {
  if (s.useLocalSysLog) SetCalcLog(&Kelo::KeloGetSysLog());
  Kelo::syslog& log = CalcLog();
  const Kelo::pathname& folder = s.appLogFolder.empty() ? s.simLogFolder : s.appLogFolder;
  const CKeloString& stem = s.appLogPrefix.IsEmpty() ? s.appLogFileName : s.appLogPrefix;
  const unsigned flags = s.appLogPrefix.IsEmpty() ? 0 : 9;
  const bool kept = folder.empty() ? log.init_path(Kelo::CPathConf::GetAppPathCSIDL(), flags, stem.GetString(), u".log")
                                    : log.init_path(folder, flags, stem.GetString(), u".log");
  log.set_priority(Kelo::syslog_debug);
  // A folder named by a file, or one that cannot be made: the run goes on,
  // and the user hears why the summary names no application log.
  if (!kept && !folder.empty())
    PrintLog(Kelo::syslog_warning,
             u"The application log cannot be kept in %s: it is not a folder, or the folder cannot be made. The run "
             u"goes on without it.\n",
             VelShownPath(Kelo::pathname(folder).remove_trail_sepchars()).GetString());
  log.purge(s.appLogPurgeDays);
  PrintLogQuiet(Kelo::syslog_info, u"%s start.\n", program.c_str());
  if (s.useLocalSysLog) PrintLog(Kelo::syslog_info, u"Using local syslog.\n");
}

}  // namespace

bool CVelCalcApp::Run(int argc, const char16_t* const* argv) {
  const std::vector<Kelo::CGetOptions::Option> long_options = VelLongOptions();
  const std::u16string short_options = VelShortOptions();
  Kelo::CGetOptions options(argc, argv, short_options.c_str(), long_options.data());

  // First pass: only the settings file, which every other option overrides.
  const char16_t* config_file = nullptr;
  for (int option; (option = options.GetNext()) != -1;) {
    if (options.HasErrors()) break;
    if (option == optConfigFile) config_file = options.GetArgument();
  }
  if (options.HasErrors()) {
    PrintUsage();
    SetExitCode(exitCommandLine);
    return false;
  }
  if (config_file) {
    Kelo::pathname path(config_file);
    path.slash_to_backsl();
    if (!LoadSettingsFile(m_settings, path)) {
      SetExitCode(exitSettingsFile);
      return false;
    }
  }

  options.Rewind();
  if (!ParseCommandLine(options)) {
    SetExitCode(exitCommandLine);
    return false;
  }

  SplitFolderAndName(m_settings.simLogFolder, m_settings.simLogFileName);
  SplitFolderAndName(m_settings.appLogFolder, m_settings.appLogFileName);
  SetUpLog(m_settings, m_programName);

  if (!ResolveSettings(m_settings)) {
    SetExitCode(exitSettingsInvalid);
    return false;
  }
  return RunCalculation();
}
