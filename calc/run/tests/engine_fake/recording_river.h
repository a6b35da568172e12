#pragma once
// The river part of the recording stand-in for the engine: rivers whose
// cells are the sections added (sorted by S at FinishLgTr), and the
// river-river, plane-river and channel-network terrain calls the adapters
// make. Calls go to RecordingEngine::Get().calls; handles are named handles
// of the structures' part (recording_structures.h): r1, t1, pr1, in1,
// terrain1 (the n-th made of their kind); that part makes the river-river
// connections. River calls on a handle this part did not make answer from
// the structures' river.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "calc/run/tests/engine_fake/recording_engine.h"
#include "Flowcore.h"

namespace RecordingEngine {

struct FakeRiver {
  int number = 0;                // 1 for the first river made
  std::vector<double> pending;   // S of the sections added so far
  std::vector<double> s;         // cell S values, ascending, from FinishLgTr
  std::vector<double> og;        // x, y per cell
  std::vector<float> depth, level, velocity, discharge;
  std::vector<uint8_t> depthCode;
};

struct RiverState {
  std::deque<FakeRiver> rivers;
  std::map<const void*, FakeRiver*> byHandle;
  int traverses = 0, rrConns = 0, prConns = 0, intakes = 0, terrains = 0, drains = 0;
  int32_t prUnits = 0;            // what FcPRConn_GetUnitNum answers
  int32_t extraCells = 0;         // added to every river's cell count
  bool refuseTraverse = false;    // FcRiver_AddTrDistributedRoughness gives null
  bool quiet = false;             // record nothing (large set-ups)
};

RECORDING_ENGINE_API RiverState& Rivers();
// Clears this part and the structures' part.
RECORDING_ENGINE_API void ResetRivers();
// The river behind a handle this part made; null for another handle.
RECORDING_ENGINE_API FakeRiver* RiverOf(RiverOne::CRiverOneSim* handle);

}  // namespace RecordingEngine
