#pragma once
// A stand-in for the engine library that records every call it receives, for
// tests of the order in which the run sets the engine up. It exports the
// same Fc* names as the engine; a test program links it before the engine so
// that these names resolve here, and the engine's others stay reachable.
#include <cstdint>
#include <string>
#include <vector>

#define RECORDING_ENGINE_API __attribute__((visibility("default")))

namespace RecordingEngine {

struct Channel {
  std::vector<int32_t> i, j;
  std::vector<float> depth;
  int32_t downI = 0, downJ = 0, downId = -1, downSeq = -1;
};
struct Catchment {
  std::vector<int32_t> i, j, downI, downJ;
  int32_t downId = -1, downSeq = -1;
};

// What the fake answers; reset by Reset().
struct State {
  std::vector<std::string> calls;
  bool failCtrl = false;
  bool failPlane = false;
  std::vector<Channel> channels;
  std::vector<Catchment> catchments;
  std::vector<int> missingChannels;  // indexes fetched as none
};

RECORDING_ENGINE_API State& Get();
RECORDING_ENGINE_API void Reset();

}  // namespace RecordingEngine
