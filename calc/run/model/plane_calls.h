#pragma once
// The engine's plane functions that conditions call, reached through a table
// of function pointers held by the simulation context: the engine's own
// exports by default, so that tests can put a recording table in their place.
#include <cstdint>

#include "Flowcore.h"

struct VelPlaneCalls {
  void (*SetQaVar)(FcPlaneHandle*, int32_t i, int32_t j, float q);
  void (*AddQaVar)(FcPlaneHandle*, int32_t i, int32_t j, float q);
  void (*SetQmEnv)(FcPlaneHandle*, int32_t i, int32_t j, float rate);
  void (*AddQmEnv)(FcPlaneHandle*, int32_t i, int32_t j, float rate);
  void (*EnableQaEnvMinus)(FcPlaneHandle*, uint8_t flag);
  void (*SetPrecip)(FcPlaneHandle*, int32_t i, int32_t j, float mmPerHour);
  void (*SetPrecipCells)(FcPlaneHandle*, const int32_t* cells, int32_t count, float mmPerHour, uint64_t cellsStamp);
  int32_t (*SetGroundLevel)(FcPlaneHandle*, int32_t i, int32_t j, float z);
  void (*SetDepth)(FcPlaneHandle*, int32_t i, int32_t j, float h);
  bool (*ActivateCellU)(FcPlaneHandle*, int32_t i, int32_t j, uint8_t flag);
  bool (*ActivateCellV)(FcPlaneHandle*, int32_t i, int32_t j, uint8_t flag);
  int32_t (*AddBCondTunnel)(FcPlaneHandle*, double x0, double y0, double x1, double y1, float width, float height);
  bool (*SetBCondTunnelEquationMode)(FcPlaneHandle*, int32_t index, int32_t mode);
  bool (*SetBCondTunnelParameterForSiphon)(FcPlaneHandle*, int32_t index, float length, uint8_t circular,
                                           float diameter, float roughness, float loss);
  int32_t (*AddBCondPumpTs)(FcPlaneHandle*, double x0, double y0, double x1, double y1, const float* series,
                            int32_t count);
  int32_t (*AddBCondFixedWaterLevel)(FcPlaneHandle*, int32_t i, int32_t j, float restLevel, uint8_t modeBits,
                                     uint8_t keepValues);
  void (*UpdateBCondFixedWaterLevel)(FcPlaneHandle*, int32_t index, double t, float level, float depth, float u,
                                     float v);
  int32_t (*AddBCondWall)(FcPlaneHandle*, const double* points, int32_t count);
};

// The engine's exports.
const VelPlaneCalls& VelEnginePlaneCalls();
