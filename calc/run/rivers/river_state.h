#pragma once
// River state files "river<id>.xfsenv": the state of each river after a
// calculation of the initial state, for later calculations to start from.
// The head keys the state to the river's set-up:
//   0  "FENV"
//   4  uint32 3 (version)
//   8  uint64 bytes hashed (the river's set-up bytes + 4)
//   16 MD5 of the river's set-up followed by traverseParam (float)
//   32 the engine's state record of the river
// A file is taken only when its head, every tag of the record and its length
// match what the river would write now.
#include <cstdint>

#include "calc/run/model/simulation.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"

class IVelCachedRiver;

constexpr size_t kRiverStateHeadSize = 32;

Kelo::pathname RiverStatePath(const Kelo::pathname& folder, int32_t riverId);
// The 32-byte head the river would be saved with now.
void MakeRiverStateHead(CVelSimulation& sim, IVelCachedRiver& river, uint8_t head[kRiverStateHeadSize]);

enum class VelStateLoad { loaded, notOpened, attributesChanged };
// Loads one river's state when the file matches it; the river is untouched
// otherwise. error holds the file's error text for notOpened.
VelStateLoad LoadRiverStateFile(CVelSimulation& sim, IVelCachedRiver& river, const Kelo::pathname& path,
                                CKeloString& error);
// Writes one river's state through a temporary file renamed over the old one.
bool SaveRiverStateFile(CVelSimulation& sim, IVelCachedRiver& river, const Kelo::pathname& path,
                        CKeloString& error);

// At the end of a run that computed the initial state: every river's file.
// False at the first river that could not be saved.
bool SaveRiverState(CVelSimulation& sim);
// Before a run with watershed delineation: every river whose file matches
// starts from it; the others keep their ordinary initial state. Always true.
bool LoadRiverState(CVelSimulation& sim);
