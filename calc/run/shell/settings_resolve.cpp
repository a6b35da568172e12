// Checks, clamps and completions of the settings before anything runs.
#include "calc/run/shell/settings_resolve.h"

#include <algorithm>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/calc_app.h"

namespace {

// The message looked up for what is the setting's name, which is then put into the isNotSpecified
// message.
void LogNotSpecified(unsigned what) {
  const CKeloString name = VelMessageText(what);
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(VelMsg::isNotSpecified, name.GetString()).GetString());
}

void LogError(unsigned id) { PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(id).GetString()); }

// The length test comes first, so a path shorter than four characters is never compared; https
// passes too, having the same four letters.
bool StartsWithHttp(const Kelo::pathname& path) {
  return path.length() >= 4 && Kelo::pathname::compare(path.c_str(), u"http", 4) == 0;
}

// Leaves the record untouched, without a message, unless both folder and time conditions and a
// properly ordered pair of corners are present. Index 0 of a corner is latitude and index 1
// longitude, in arc seconds.
void ResolveRainfallArea(CVelCalcSettings& s) {
  if (s.ombrixFolder.empty() || !s.referenceTime.is_valid() || s.nHours == 0) return;
  // A zero in any coordinate counts as a corner that was not given.
  if (s.sw[0] == 0 || s.sw[1] == 0 || s.ne[0] == 0 || s.ne[1] == 0) return;
  if (!(s.sw[0] < s.ne[0] && s.sw[1] < s.ne[1])) return;
  for (Kelo::pathname* folder : {&s.ombrixFolder, &s.radarFolder}) {
    folder->slash_to_backsl();
    folder->append_sepchar_gracefully();
  }
  // 20 degrees to just under 48 in latitude, 120 to just under 150 in longitude.
  for (uint32_t* lat : {&s.sw[0], &s.ne[0]}) *lat = std::clamp<uint32_t>(*lat, 72000, 172799);
  // A western edge of 430000 becomes 432000 (120 x 3600), while 504000 (140 degrees) stays.
  for (uint32_t* lon : {&s.sw[1], &s.ne[1]}) *lon = std::clamp<uint32_t>(*lon, 432000, 539999);
}

}  // namespace

void SplitFolderAndName(Kelo::pathname& folder, CKeloString& name) {
  if (!name.IsEmpty()) {
    const Kelo::pathname whole = Kelo::pathname(name).combine(folder);
    const int sep = whole.find_last_sepchar();
    if (sep < 0) {
      folder.clear();
      name = whole.string();
    } else {
      name = whole.substr(sep + 1).string();
      // The cut drops the separator itself; the append at the end puts it back.
      folder = whole.substr(0, sep);
    }
  }
  folder.append_sepchar_gracefully();
}

// Errors up to the calculation time are collected in ok, so one call logs them all. Values out of
// range that can be mended are changed in s with a warning and do not make the result false.
bool CVelCalcApp::ResolveSettings(CVelCalcSettings& s) {
  bool ok = true;
  if (s.dataSet.empty()) {
    LogNotSpecified(VelMsg::dataSetFileName);
    ok = false;
  }
  if (s.projectFileName.empty()) {
    LogNotSpecified(VelMsg::projectFileName);
    ok = false;
  }
  if (s.simLogFileName.IsEmpty()) {
    LogNotSpecified(VelMsg::simulationLogFileName);
    ok = false;
  }
  static constexpr float kMeshSizes[] = {25, 50, 100, 250, 500, 1000, 5000};
  // Exact comparison works because these sizes are whole numbers that a float holds exactly.
  if (std::find(std::begin(kMeshSizes), std::end(kMeshSizes), s.meshSize) == std::end(kMeshSizes)) {
    LogError(VelMsg::invalidMeshSize);
    ok = false;
  }
  // Both bounds are allowed, and NaN fails the comparisons and is rejected.
  auto resolution_ok = [](float r) { return r >= 25 && r <= 99999; };
  if (!resolution_ok(s.terrainResolX) || !resolution_ok(s.terrainResolY)) {
    LogError(VelMsg::invalidTerrainResol);
    ok = false;
  } else {
    const double ratio = double(s.terrainResolX) / double(s.terrainResolY);
    if (!(ratio >= 0.1 && ratio <= 10.0)) {
      LogError(VelMsg::terrainResolRatioTooLarge);
      ok = false;
    }
  }
  // Returns at once, so none of the clamps and folder completions below are applied to s.
  if (s.calcTime == CVelCalcSettings::kCalcTimeNotGiven) {
    LogNotSpecified(VelMsg::calcTime);
    return false;
  }
  if (s.calcTime == 0 || s.calcTime > CVelCalcSettings::kCalcTimeMax) {
    PrintLog(Kelo::syslog_warning, u"The calculation time %u s is %s: the run calculates %u s.\n", unsigned(s.calcTime),
             s.calcTime == 0 ? u"0" : u"above the longest there is", unsigned(CVelCalcSettings::kCalcTimeMax));
    s.calcTime = CVelCalcSettings::kCalcTimeMax;
  }

  s.dataFolder.append_sepchar_gracefully();
  s.workDataFolder.append_sepchar_gracefully();
  // The fallback copies simLogFolder before the separator is added and before slashes are
  // converted, so the copy gets both treatments.
  if (s.terrainCacheFolder.empty()) s.terrainCacheFolder = s.simLogFolder;
  s.terrainCacheFolder.append_sepchar_gracefully();
  if (s.sourceLogFolder.empty()) s.sourceLogFolder = s.simLogFolder;
  s.sourceLogFolder.append_sepchar_gracefully();
  // Relies on append_sepchar_gracefully leaving an empty path empty. The suffix brings its own
  // backslash: olinda.xml gives olinda.xml.data\.
  if (s.dataFolder.empty() && !s.fromTarvel && !s.projectFileName.empty())
    s.dataFolder = s.projectFileName + u".data\\";
  const int32_t interval = std::clamp(s.logInterval, 1, 600);
  if (interval != s.logInterval)
    PrintLog(Kelo::syslog_warning, u"The output interval %d s is outside 1 to 600 s: the run writes every %d s.\n",
             int(s.logInterval), int(interval));
  // Stored before the remainder is taken below, so the divisor is at least 1.
  s.logInterval = interval;
  // The run ends with an output; outputs come at whole intervals.
  if (ok && s.calcTime % uint32_t(s.logInterval) != 0) {
    // For 100 s at an interval of 30 s, 100 / 30 is 3, so the last output is at 4 x 30 = 120 s.
    // Only the warning uses this; calcTime keeps its value.
    const uint32_t last = (s.calcTime / uint32_t(s.logInterval) + 1) * uint32_t(s.logInterval);
    PrintLog(Kelo::syslog_warning,
             u"The calculation time %u s is not a whole number of output intervals (%d s): the run ends with the "
             u"output at %u s.\n",
             unsigned(s.calcTime), int(s.logInterval), unsigned(last));
  }
  s.ravlonFolder.append_sepchar_gracefully();

  // A web address needs forward slashes, so dataSet is kept out of the backslash conversion below.
  if (StartsWithHttp(s.dataSet))
    s.dataSet.backsl_to_slash();
  else
    s.dataSet.slash_to_backsl();
  for (Kelo::pathname* path : {&s.projectFileName, &s.outputFileName, &s.dataFolder, &s.workDataFolder,
                               &s.appLogFolder, &s.simLogFolder, &s.terrainCacheFolder, &s.sourceLogFolder,
                               &s.alertFileName, &s.ravlonFolder})
    path->slash_to_backsl();

  ResolveRainfallArea(s);
  return ok;
}
