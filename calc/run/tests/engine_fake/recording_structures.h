#pragma once
// The recording stand-in's answers for a river's structures (breaches,
// pumps, weirs, walls, lateral inflows): one river whose cells have the given
// S values, named handles for what the calls create, and the values getters
// return. Calls are recorded in RecordingEngine::Get().calls with handles by
// name ("breach0") and series as their numbers.
//
// Its exports are weak, so that another part of the stand-in may define the
// same name; that definition then wins.
#include <map>
#include <string>
#include <vector>

#include "calc/run/tests/engine_fake/recording_engine.h"

namespace RecordingEngine {

struct StructureState {
  std::vector<double> s;                   // S of the river's cells, ascending
  std::vector<float> bed;                  // bed levels of the cells
  std::vector<int> missingUnits;           // catchment units FcCaRConn_GetUnit does not find
  std::map<std::string, double> values;    // "Getter:handle" -> value; 0 when missing
  bool refuseWeirs = false;                // FcRiver_AddBcondMovableWeir hands out null
};

RECORDING_ENGINE_API StructureState& Structures();
// Clears the state and the handle names.
RECORDING_ENGINE_API void ResetStructures();
// A handle with a name of its own ("river", "plane"); the same name gives the same handle.
RECORDING_ENGINE_API void* NamedHandle(const std::string& name);
// The name of a handle; "0" for null, "?" for one the stand-in never made.
RECORDING_ENGINE_API std::string HandleName(const void* handle);

}  // namespace RecordingEngine
