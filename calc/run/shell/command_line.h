#pragma once
// The command line of hydrorun: the option table, the short-option text built
// from it and the fixed engine time step.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/xml/cmdline.h"

// Option values: letters for the options that have one, 256 and above for
// the others.
enum VelOption : int32_t {
  optConfigFile = 'c',
  optDataset = 'd',
  optVersion = 'v',
  optHelp = 'h',
  optAppLogPrefix = 'l',
  optAppLogFolder = 'L',
  optSimLogName = 'o',
  optSimLogFolder = 'O',
  optLogInterval = 'I',
  optCalcTime = 't',
  optMeshSize = 'm',
  optTerrainResolution = 'r',
  optParentProcessId = 256,
  optAbortEventHandle = 257,
  optResumeEventHandle = 258,
  optDrawingEventHandle = 259,
  optNoBuffering = 260,
  optInvokeDebugger = 261,
  optTerrainCacheFolder = 262,
  optSourceLogFolder = 263,
  optDataFolder = 264,
  optTerrainResolutionX = 265,
  optTerrainResolutionY = 266,
  optCalcLimitMinutes = 267,
  optSaveProject = 268,
  optReferenceTime = 269,
  optForecastHours = 270,
  optAlertFile = 271,
  optOmbrixFolder = 272,
  optOmbrixHours = 273,
  optWorkDataFolder = 274,
  optRavlonFolder = 275,
  optTimestep = 276,
};

// The 33 rows in table order; rows without a long name have a null name.
const Kelo::CGetOptions::Option* VelOptionTable();
constexpr size_t kVelOptionCount = 33;

// What the parser is given: the rows with a long name, then an all-zero row.
std::vector<Kelo::CGetOptions::Option> VelLongOptions();
// Every row whose value is a character, in table order, with ':' after the
// letter when the row takes an argument.
std::u16string VelShortOptions();

// The fixed time step for a "timestep" argument v: 2^-k with k the integer
// nearest log2(1/v), ties to even. False unless 1e-6 < v <= 1.
bool RoundTimestep(double v, float& step);
