/*
 * Stands in for the plane engine in tests: each function of the table appends its name and
 * arguments to one shared log and returns a made-up result, without touching the plane handle. A
 * test calls RecordPlaneCalls on its context first, runs the code under test, then compares the
 * lines in PlaneLog(). The log also steers the results, through the next boundary index and the
 * tunnel refusal code.
 */
#pragma once
// A plane-calls table that records every call as a line of text ("AddQaVar
// 3 4 0.5"), for tests that compare the exact engine calls with a table.
#include <cstdio>
#include <string>
#include <vector>

#include "calc/run/model/simulation.h"

namespace calc_test {

struct PlaneCallLog {
  std::vector<std::string> calls;
  int32_t nextIndex = 0;     // the next boundary index handed out
  int32_t tunnelResult = 0;  // >= 0: hand out indexes; < 0: refuse with it
};

// Being inline, the function has one static log for the whole program, so the lines of an earlier
// test stay until RecordPlaneCalls clears them.
inline PlaneCallLog& PlaneLog() {
  static PlaneCallLog log;
  return log;
}

// Numbers at 9 significant digits, so that floats read back exactly.
inline std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Each argument goes through double, so a uint8_t flag is written as a number and not as a
// character.
template <class... Args>
void Record(const char* name, Args... args) {
  std::string line = name;
  ((line += ' ', line += Num(double(args))), ...);
  PlaneLog().calls.push_back(std::move(line));
}

inline const VelPlaneCalls& RecordingPlaneCalls() {
  // The entries are matched to the members of VelPlaneCalls by position, so their order must
  // follow that struct. The lambdas capture nothing and reach their state through PlaneLog().
  static const VelPlaneCalls calls = {
      [](FcPlaneHandle*, int32_t i, int32_t j, float q) { Record("SetQaVar", i, j, q); },
      [](FcPlaneHandle*, int32_t i, int32_t j, float q) { Record("AddQaVar", i, j, q); },
      [](FcPlaneHandle*, int32_t i, int32_t j, float r) { Record("SetQmEnv", i, j, r); },
      [](FcPlaneHandle*, int32_t i, int32_t j, float r) { Record("AddQmEnv", i, j, r); },
      [](FcPlaneHandle*, uint8_t flag) { Record("EnableQaEnvMinus", flag); },
      [](FcPlaneHandle*, int32_t i, int32_t j, float r) { Record("SetPrecip", i, j, r); },
      // The bulk form is recorded as the calls it stands for.
      [](FcPlaneHandle*, const int32_t* cells, int32_t count, float r, uint64_t) {
        // The cells are i, j pairs. The last argument leaves no trace in the log, and a count of 0
        // records nothing.
        for (int32_t k = 0; k < count; ++k) Record("SetPrecip", cells[2 * k], cells[2 * k + 1], r);
      },
      [](FcPlaneHandle*, int32_t i, int32_t j, float z) -> int32_t {
        Record("SetGroundLevel", i, j, z);
        return 0;
      },
      [](FcPlaneHandle*, int32_t i, int32_t j, float h) { Record("SetDepth", i, j, h); },
      [](FcPlaneHandle*, int32_t i, int32_t j, uint8_t flag) {
        Record("ActivateCellU", i, j, flag);
        return true;
      },
      [](FcPlaneHandle*, int32_t i, int32_t j, uint8_t flag) {
        Record("ActivateCellV", i, j, flag);
        return true;
      },
      [](FcPlaneHandle*, double x0, double y0, double x1, double y1, float w, float h) -> int32_t {
        Record("AddBCondTunnel", x0, y0, x1, y1, w, h);
        PlaneCallLog& log = PlaneLog();
        // A refused tunnel is still in the log, but uses up no index.
        if (log.tunnelResult < 0) return log.tunnelResult;
        const int32_t index = log.nextIndex;
        // A tunnel takes two indexes: if it gets 0, the next boundary gets 2.
        log.nextIndex += 2;
        return index;
      },
      [](FcPlaneHandle*, int32_t index, int32_t mode) {
        Record("SetBCondTunnelEquationMode", index, mode);
        return true;
      },
      [](FcPlaneHandle*, int32_t index, float length, uint8_t circular, float diameter, float roughness, float loss) {
        Record("SetBCondTunnelParameterForSiphon", index, length, circular, diameter, roughness, loss);
        return true;
      },
      [](FcPlaneHandle*, double x0, double y0, double x1, double y1, const float* series, int32_t count) -> int32_t {
        Record("AddBCondPumpTs", x0, y0, x1, y1, count);
        // The series holds count pairs of values; each becomes a line of its own, marked by a
        // leading space.
        for (int32_t k = 0; k < count; ++k) Record(" row", series[2 * k], series[2 * k + 1]);
        return PlaneLog().nextIndex++;
      },
      [](FcPlaneHandle*, int32_t i, int32_t j, float level, uint8_t mode, uint8_t keep) -> int32_t {
        Record("AddBCondFixedWaterLevel", i, j, level, mode, keep);
        return PlaneLog().nextIndex++;
      },
      [](FcPlaneHandle*, int32_t index, double t, float level, float depth, float u, float v) {
        Record("UpdateBCondFixedWaterLevel", index, t, level, depth, u, v);
      },
      [](FcPlaneHandle*, const double* points, int32_t count) -> int32_t {
        Record("AddBCondWall", count);
        for (int32_t k = 0; k < count; ++k) Record(" vertex", points[3 * k], points[3 * k + 1], points[3 * k + 2]);
        // Walls return their vertex count and leave nextIndex alone.
        return count;
      },
  };
  return calls;
}

// Puts the recording table into a context and empties the log.
inline void RecordPlaneCalls(CVelSimulation& sim) {
  sim.planeCalls = &RecordingPlaneCalls();
  // This also resets nextIndex and tunnelResult to 0, so a test must set its refusal code after
  // this call.
  PlaneLog() = PlaneCallLog();
}

}  // namespace calc_test
