#pragma once
// CVelCalcSettings: everything a calculation run needs besides the project.
// Filled in three layers, each overriding the one before: the defaults built
// here, the settings file ("TidewellSettings") and the command-line options;
// then checked and completed by the settings resolution.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"

// Ground parameters of one land-use class.
struct LandUseRow {
  double roughness = 0;
  double buildingCoverage = 0;
  double sewageAbility = 0;
  double effectiveTime = 0;
  double initialAbstraction = 0;
  double channelRoughness = 0;
  bool isSoil = false;

  bool operator==(const LandUseRow&) const = default;
};

// One classification's rows, the rows as they stood before the settings
// file was applied, and the classification's kind (1 land use, 0 GLCC).
struct LandUseTable {
  std::vector<LandUseRow> rows;
  std::vector<LandUseRow> rowsBeforeFile;
  int32_t kind = 0;
  bool flag = false;
};

struct LandUseTableSet {
  LandUseTable landuse;  // 17 rows
  LandUseTable glcc;     // 25 rows
  // The kernel's translation of stored land-use codes to classes.
  const uint8_t* translateTable = nullptr;
  size_t translateTableSize = 0;

  static std::vector<LandUseRow> DefaultLandUseRows();
  static std::vector<LandUseRow> DefaultGlccRows();
};

struct CVelCalcSettings {
  // "settings" section.
  Kelo::pathname dataSet;
  Kelo::pathname projectFileName;
  Kelo::pathname outputFileName;
  Kelo::pathname dataFolder;
  Kelo::pathname workDataFolder;
  CKeloString appLogPrefix;
  CKeloString appLogFileName = u"hydrorun";
  Kelo::pathname appLogFolder;
  int32_t appLogPurgeDays = -1;
  CKeloString simLogFileName;
  Kelo::pathname simLogFolder;
  Kelo::pathname terrainCacheFolder;
  Kelo::pathname sourceLogFolder;
  Kelo::pathname alertFileName;
  Kelo::pathname ravlonFolder;
  int32_t logInterval = 60;                  // seconds
  uint32_t calcTime = kCalcTimeNotGiven;     // seconds
  float meshSize = 50;
  float terrainResolX = 50;
  float terrainResolY = 50;
  int32_t calcLimitMinutes = -1;             // negative: no limit
  bool calcInitialState = false;
  bool fromTarvel = false;

  // "ombrix" section: the rainfall-product area.
  Kelo::pathname ombrixFolder;
  Kelo::pathname radarFolder;
  Kelo::systime referenceTime = Kelo::systime(-1);  // -1: not given
  uint32_t nHours = 0;
  uint32_t forecastHours = 0;
  uint32_t sw[2] = {0, 0};  // latitude, longitude in arc seconds
  uint32_t ne[2] = {0, 0};
  bool watershedDelineation = true;

  // "landuse" and "glcc" sections.
  LandUseTableSet landUse;

  // "threeLayerParam" section.
  double layer1Depth = 0.037;
  double coefPermeability21 = 6.0;
  double layer2Depth = 0.081;
  double layer2CoefPermeability = 0.065;
  double layer3Ebot = 0.1;

  float extraPrecip = 0;
  int32_t extraHours = 0;
  float timestep = 0;  // 0: the engine chooses
  bool useLocalSysLog = false;

  static constexpr uint32_t kCalcTimeNotGiven = 0xFFFFFFFFu;
  static constexpr uint32_t kCalcTimeMax = 21600;

  CVelCalcSettings();
};
