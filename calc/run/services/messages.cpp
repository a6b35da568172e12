/*
 * Turns message ids into text. The id-to-key table feeds both the resource manager's description
 * and the fallback used while no texts are loaded. VelMessageText asks the manager handed in
 * through UseCalcResources, and otherwise builds a line from the key and the arguments.
 * UseCalcResources must therefore come before any request for a text.
 */
#include "calc/run/services/messages.h"

#include <iterator>

namespace {

// Ids must match VelMsg::Id, and the names are the lookup keys of the resource file. Ids 49 to 52
// have no row, so from id 53 on a row's position is no longer its id: id 53 stands at position 49.
// The last row ends the table for readers that walk it without a count.
constexpr Kelo::resource_id_name_pair kMessageTable[] = {
    {0, u"openProjectFileFailed"},
    {1, u"loadProjectFileFailed"},
    {2, u"saveProjectFileFailed"},
    {3, u"loadDatasetFailed"},
    {4, u"createDirectoryFailed"},
    {5, u"noValidBoundaryConditions"},
    {6, u"openResumeEventFailed"},
    {7, u"setResumeEventFailed"},
    {8, u"openProcessFailed"},
    {9, u"openAbortEventFailed"},
    {10, u"openDrawingEventFailed"},
    {11, u"setDrawingEventFailed"},
    {12, u"createSimulationLogFileFailed"},
    {13, u"openLogFailed"},
    {14, u"createSimulationThreadFailed"},
    {15, u"beginSimulation"},
    {16, u"saveLogFileFailed"},
    {17, u"interruptSimulation"},
    {18, u"parentProcessTerminated"},
    {19, u"arithmeticError"},
    {20, u"simulationTerminated"},
    {21, u"outOfMemory"},
    {22, u"waitThreadError"},
    {23, u"calcLimitExceeded"},
    {24, u"simulationInterrupted"},
    {25, u"notIntersectWithLeftLine"},
    {26, u"notIntersectWithRightLine"},
    {27, u"conditionError"},
    {28, u"riverCellCountMismatch"},
    {29, u"openDataFileFailed"},
    {30, u"readDataFileFailed"},
    {31, u"invalidDataIdentifier"},
    {32, u"invalidMeshType"},
    {33, u"coordModeMismatch"},
    {34, u"coordOriginMismatch"},
    {35, u"readLogFileFailed"},
    {36, u"invalidLogInterval"},
    {37, u"invalidCalcTime"},
    {38, u"invalidMeshSize"},
    {39, u"invalidCalcLimitMinutes"},
    {40, u"invalidTerrainResol"},
    {41, u"terrainResolRatioTooLarge"},
    {42, u"tooManyArguments"},
    {43, u"isNotSpecified"},
    {44, u"dataSetFileName"},
    {45, u"projectFileName"},
    {46, u"simulationLogFileName"},
    {47, u"calcTime"},
    {48, u"invalidDataFileFormat"},
    {53, u"useMeshForPlane"},
    {54, u"useMeshForTerrain"},
    {55, u"usage"},
    {56, u"initializing"},
    {57, u"openSimulationLogFailed"},
    {58, u"invalidSimulationLogFormat"},
    {59, u"getWaterGaugeLocationFailed"},
    {60, u"createOutputFolderFailed"},
    {61, u"readSimulationLogFailed"},
    {62, u"readFileFailed"},
    {63, u"readZipFileFailed"},
    {64, u"createTempFileFailed"},
    {65, u"createRiverMFileFailed"},
    {66, u"createRiverPFileFailed"},
    {67, u"createAlertLogFileFailed"},
    {68, u"createCommonDatFileFailed"},
    {69, u"createRadarPrecipFileFailed"},
    {70, u"saveRadarPrecipFileFailed"},
    {71, u"openTelemeterFileFailed"},
    {72, u"invalidTelemeterFileFormat"},
    {73, u"cannotGetStationCode"},
    {74, u"readRiverDataFailed"},
    {75, u"riverDataDoesNotExist"},
    {76, u"cannotGetWaterGaugeData"},
    {77, u"saveFileFailed"},
    {78, u"rainfallItemName"},
    {79, u"savingAlertLogFile"},
    {80, u"savingRavlonData"},
    {81, u"savingRadarPrecipData"},
    {82, u"precipDataDoesNotExist"},
    {83, u"precipParameterHeader"},
    {84, u"invalidReferenceTime"},
    {85, u"invalidForecastHours"},
    {86, u"invalidOmbrixHours"},
    {87, u"noRailfallScenarios"},
    {88, u"invalidTimestep"},
    {89, u"usingTimestep"},
    {VelMsg::idLimit, nullptr},
};

// The row count includes the closing row: 86 messages and the terminator make 87, while the id
// limit is 90 because of the gap in the ids.
constexpr Kelo::resource_initialize_data kResourceData = {
    kMessageTable, std::size(kMessageTable), VelMsg::idLimit, nullptr, 0, nullptr, 0};

// The program's texts, handed in by the application object at start-up.
Kelo::resource_mgr* g_handedResources = nullptr;

}  // namespace

// Only the address is kept, so the manager has to outlive every later call for a text.
void UseCalcResources(Kelo::resource_mgr& resources) { g_handedResources = &resources; }
Kelo::resource_mgr& CalcResources() { return *g_handedResources; }

const Kelo::resource_id_name_pair* VelMessageTable() { return kMessageTable; }
uint64_t VelMessageTableRows() { return std::size(kMessageTable); }

// Searches by id instead of indexing, because of the gap. An id in the gap runs through to the
// final null; idLimit matches the closing row and gives its null name.
const char16_t* VelMessageKey(unsigned id) {
  for (const auto& row : kMessageTable)
    if (row.id == id) return row.name;
  return nullptr;
}

const Kelo::resource_initialize_data& VelResourceData() { return kResourceData; }

CKeloString VelMessageText(unsigned id, const char16_t* const* args, unsigned count) {
  const Kelo::resource_mgr& resources = CalcResources();
  // The manager tests false while it has no texts to offer, which lets messages be written before
  // loading.
  if (resources) return resources.formatString(id, args, count);
  const char16_t* key = VelMessageKey(id);
  // An id without a key starts from an empty text, so the arguments are still shown.
  CKeloString text = key ? key : u"";
  for (unsigned i = 0; i < count; ++i) {
    // For id 71 with the arguments "a" and "b" the result is "openTelemeterFileFailed: a, b". A
    // null argument adds its separator and nothing else.
    text += i == 0 ? u": " : u", ";
    text += args[i] ? args[i] : u"";
  }
  return text;
}
