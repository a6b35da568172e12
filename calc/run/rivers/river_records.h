#pragma once
// The river records of the simulation log set: static records written once
// after the rivers are connected (extension file) and the river step block
// written at every output (data file). Little-endian; latitudes and
// longitudes in radians.
#include <array>
#include <cstdint>
#include <vector>

#include "Flowcore.h"

class CVelLogWriter;
struct RiverSectionEntry;
struct BankPoint;

// Record kinds of the extension file.
enum VelRiverRecordKind : int32_t {
  kRiverCellsRecord = 1,
  kDitchCellsRecord = 4,
  kPlaneRiverUnitsRecord = 9,
  kOverlayGroundRecord = 10,
  kBankLinesRecord = 12,
  kPumpsRecord = 13,
  kBreachesRecord = 15,
  kMovableWeirsRecord = 16,
};

inline constexpr size_t kRiverCellRowSize = 72;
inline constexpr size_t kBankRowSize = 24;

// Kind 1: one 72-byte row per engine cell. Engine cells run by ascending S,
// that is by descending distance, while the sections are sorted by ascending
// distance: the row of cell i pairs S(i) with section n - 1 - i, so that
// every row describes the cell it names.
bool VelWriteRiverCells(CVelLogWriter& writer, int32_t riverId, RiverOne::CRiverOneSim* river,
                        const std::vector<RiverSectionEntry>& sections);
// Kind 12: the left then the right bank points, each sorted by S.
bool VelWriteBankLines(CVelLogWriter& writer, int32_t riverId, const std::array<std::vector<BankPoint>, 2>& banks);

// The river step block: {riverId, n, 0}, then depth, level, velocity and
// discharge per cell (floats) and the depth code per cell (bits 2-3 of the
// engine's code). Depth and level come from the arrays given, else from the
// engine.
bool VelWriteRiverStep(CVelLogWriter& writer, int32_t riverId, RiverOne::CRiverOneSim* river,
                       const float* depth = nullptr, const float* level = nullptr);
