#pragma once
// The engine's exported interface: plain C functions over opaque handles.
// Each family has its section below; keep additions inside their section.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define FLOWCORE_EXTERN_C extern "C"
#else
#define FLOWCORE_EXTERN_C
#endif
#define FLOWCORE_API FLOWCORE_EXTERN_C __attribute__((visibility("default")))

//////////////////////////////////////////////////////////////////////////////
// controller (FcCtrl_*, FcAssimCtrl_*)
// (engine/core)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// callbacks and the state stream (FlowcoreStream_*, FlowcoreFormmatter_*)
// (engine/core)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// time series and lookup tables
// (engine/core)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// storages and gauges (BldgZero*)
// (engine/core)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// structures and pumps
// (engine/core)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// levee breaches (LeveeOne*)
// (engine/levee)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// plane model (FcPlane_*)
// (engine/plane)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// plane attachments (FcPlaneTwoWaterLevelGauge_*, boundary conditions)
// (engine/plane)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// river model (FcRiver_*, FcRiverTraverse_*, FcRiverBCondMovableWeir_*, FcRiverAssim_*)
// (engine/river)
//////////////////////////////////////////////////////////////////////////////

// A river cross section, returned by the river's section constructors and
// FcRiver_GetTr; owned by its river.
#ifndef __cplusplus
#include <stdbool.h>
#endif
typedef struct FcRiverTraverse FcRiverTraverse;

// Checks a point list (offset, elevation pairs) before it becomes a section.
// errorBits receives the reasons, badStep the first level step (1..101) at
// which the shape holds water without a top width, else -1.
FLOWCORE_API bool FcRiverTraverse_IsValidShape(const float* points, int numFloats, int leveeIndex1,
                                               int leveeIndex2, int* errorBits, int* badStep);
// Mode bit 2 ignores levee 1, bit 1 levee 2 in the depth code.
FLOWCORE_API void FcRiverTraverse_SetMode(FcRiverTraverse* section, int mode);
// angleDegrees < 0 switches the overflow angle off.
FLOWCORE_API void FcRiverTraverse_SetSideOverFlowCoef(FcRiverTraverse* section, float coefficient,
                                                      float angleDegrees);
// Rating Q = a (H + b)^2 within [dischargeFrom, dischargeTo]; replaces any earlier one.
FLOWCORE_API void FcRiverTraverse_SetHqTableCoef(FcRiverTraverse* section, float a, float b,
                                                 float dischargeFrom, float dischargeTo);
// Measured (discharge, level) rows, discharges ascending; needs
// FcRiverTraverse_SetHqTableCoef first and is ignored otherwise.
FLOWCORE_API void FcRiverTraverse_RegisterHqTable(FcRiverTraverse* section, float* levels,
                                                  float* discharges, int count);
// Tabulates all points instead of those between the levees (arbitrary sections
// only); returns the section type, 1 arbitrary or 2 circle.
FLOWCORE_API int FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(FcRiverTraverse* section,
                                                                      uint8_t flag);





//////////////////////////////////////////////////////////////////////////////
// channel-network terrain and runoff (FcChannelNet*_*, FcCatchmentNetSim_*)
// (engine/terrain/channel)
//////////////////////////////////////////////////////////////////////////////





//////////////////////////////////////////////////////////////////////////////
// connections (FcBPConn_*, FcBRConn_*, FcPRConn_*, FcDRConn_*, FcCaRConn_*, FcDPConn_*, FcRRConn_*)
// (engine/conn)
//////////////////////////////////////////////////////////////////////////////




