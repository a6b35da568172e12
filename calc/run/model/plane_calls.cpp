/*
 * Lists the engine's own plane functions in one constant table that all callers share; the entries
 * match the pointers of VelPlaneCalls by position alone, so both lists must keep the same order.
 */
#include "calc/run/model/plane_calls.h"

const VelPlaneCalls& VelEnginePlaneCalls() {
  static const VelPlaneCalls calls = {
      &FcPlane_SetQaVar,
      &FcPlane_AddQaVar,
      &FcPlane_SetQmEnv,
      &FcPlane_AddQmEnv,
      &FcPlane_EnableQaEnvMinus,
      &FcPlane_SetPrecip,
      &FcPlane_SetPrecipCells,
      &FcPlane_SetGroundLevel,
      &FcPlane_SetDepth,
      &FcPlane_ActivateCellU,
      &FcPlane_ActivateCellV,
      &FcPlane_AddBCondTunnel,
      &FcPlane_SetBCondTunnelEquationMode,
      &FcPlane_SetBCondTunnelParameterForSiphon,
      &FcPlane_AddBCondPumpTs,
      &FcPlane_AddBCondFixedWaterLevel,
      &FcPlane_UpdateBCondFixedWaterLevel,
      &FcPlane_AddBCondWall,
  };
  return calls;
}
