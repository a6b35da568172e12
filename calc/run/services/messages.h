#pragma once
// The messages of hydrorun: every user-visible text is a key of
// "hydrorun.res.xml", asked for by its index. A key without a text shows as
// the key itself.
#include <cstdint>
#include <type_traits>

#include "kernel/foundation/kelo_string.h"
#include "calc/run/services/calc_log.h"
#include "kernel/xml/resource_mgr.h"

namespace VelMsg {
enum Id : unsigned {
  openProjectFileFailed = 0,
  loadProjectFileFailed = 1,
  saveProjectFileFailed = 2,
  loadDatasetFailed = 3,
  createDirectoryFailed = 4,
  noValidBoundaryConditions = 5,
  openResumeEventFailed = 6,
  setResumeEventFailed = 7,
  openProcessFailed = 8,
  openAbortEventFailed = 9,
  openDrawingEventFailed = 10,
  setDrawingEventFailed = 11,
  createSimulationLogFileFailed = 12,
  openLogFailed = 13,
  createSimulationThreadFailed = 14,
  beginSimulation = 15,
  saveLogFileFailed = 16,
  interruptSimulation = 17,
  parentProcessTerminated = 18,
  arithmeticError = 19,
  simulationTerminated = 20,
  outOfMemory = 21,
  waitThreadError = 22,
  calcLimitExceeded = 23,
  simulationInterrupted = 24,
  notIntersectWithLeftLine = 25,
  notIntersectWithRightLine = 26,
  conditionError = 27,
  riverCellCountMismatch = 28,
  openDataFileFailed = 29,
  readDataFileFailed = 30,
  invalidDataIdentifier = 31,
  invalidMeshType = 32,
  coordModeMismatch = 33,
  coordOriginMismatch = 34,
  readLogFileFailed = 35,
  invalidLogInterval = 36,
  invalidCalcTime = 37,
  invalidMeshSize = 38,
  invalidCalcLimitMinutes = 39,
  invalidTerrainResol = 40,
  terrainResolRatioTooLarge = 41,
  tooManyArguments = 42,
  isNotSpecified = 43,
  dataSetFileName = 44,
  projectFileName = 45,
  simulationLogFileName = 46,
  calcTime = 47,
  invalidDataFileFormat = 48,
  useMeshForPlane = 53,
  useMeshForTerrain = 54,
  usage = 55,
  initializing = 56,
  openSimulationLogFailed = 57,
  invalidSimulationLogFormat = 58,
  getWaterGaugeLocationFailed = 59,
  createOutputFolderFailed = 60,
  readSimulationLogFailed = 61,
  readFileFailed = 62,
  readZipFileFailed = 63,
  createTempFileFailed = 64,
  createRiverMFileFailed = 65,
  createRiverPFileFailed = 66,
  createAlertLogFileFailed = 67,
  createCommonDatFileFailed = 68,
  createRadarPrecipFileFailed = 69,
  saveRadarPrecipFileFailed = 70,
  openTelemeterFileFailed = 71,
  invalidTelemeterFileFormat = 72,
  cannotGetStationCode = 73,
  readRiverDataFailed = 74,
  riverDataDoesNotExist = 75,
  cannotGetWaterGaugeData = 76,
  saveFileFailed = 77,
  rainfallItemName = 78,
  savingAlertLogFile = 79,
  savingRavlonData = 80,
  savingRadarPrecipData = 81,
  precipDataDoesNotExist = 82,
  precipParameterHeader = 83,
  invalidReferenceTime = 84,
  invalidForecastHours = 85,
  invalidOmbrixHours = 86,
  noRailfallScenarios = 87,
  invalidTimestep = 88,
  usingTimestep = 89,
  idLimit = 90,
};
}  // namespace VelMsg

// The message table, in index order, ended by {idLimit, null}.
const Kelo::resource_id_name_pair* VelMessageTable();
uint64_t VelMessageTableRows();
// The key of an index; null for an index without one.
const char16_t* VelMessageKey(unsigned id);

// The program's resource manager over "hydrorun.res.xml", handed in by the
// application object at start-up.
void UseCalcResources(Kelo::resource_mgr& resources);
Kelo::resource_mgr& CalcResources();
// The description the resource manager is built over.
const Kelo::resource_initialize_data& VelResourceData();

// The text of a message with its placeholders {0}, {1}... replaced. Before
// the texts are loaded (or for a key without a text) the key is shown, with
// the arguments after it.
CKeloString VelMessageText(unsigned id, const char16_t* const* args = nullptr, unsigned count = 0);
template <class... Args>
  requires(sizeof...(Args) >= 1 && sizeof...(Args) <= 10 && (std::is_convertible_v<Args, const char16_t*> && ...))
CKeloString VelMessageText(unsigned id, Args... args) {
  const char16_t* list[] = {static_cast<const char16_t*>(args)...};
  return VelMessageText(id, list, unsigned(sizeof...(Args)));
}

// A message's text as one line of the application log.
namespace vel_log {
template <class... Args>
void Message(int priority, unsigned id, Args... args) {
  PrintLog(priority, u"%s\n", VelMessageText(id, args...).GetString());
}
template <class... Args>
void Error(unsigned id, Args... args) {
  Message(Kelo::syslog_error, id, args...);
}
inline void Warning(unsigned id) { Message(Kelo::syslog_warning, id); }
}  // namespace vel_log
