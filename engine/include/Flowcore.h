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





//////////////////////////////////////////////////////////////////////////////
// channel-network terrain and runoff (FcChannelNet*_*, FcCatchmentNetSim_*)
// (engine/terrain/channel)
//////////////////////////////////////////////////////////////////////////////

#ifndef __cplusplus
#include <stdbool.h>
#endif

// Ground data of one terrain unit: six arrays of 32 x 32 cells (row * 32 + col,
// halo included) that the ground-data callback fills.
typedef struct TerrainGroundData {
    float* glev;
    float* ebot;
    uint8_t* isSoil;
    float* effPrecipRate;
    uint8_t* valid;
    int32_t* precipId;
} TerrainGroundData;

// Terrain callbacks: (user data, unit origin x0, y0, out) write 1024 values.
typedef void (*FcTerrainCallback)(uint64_t userData, double x0, double y0, void* out);
typedef void (*FcTerrainGroundDataCallback)(uint64_t userData, double x0, double y0, TerrainGroundData* out);

FLOWCORE_API void* FcChannelNetTerrain_Create(void);
FLOWCORE_API void FcChannelNetTerrain_Destroy(void* terrain);
FLOWCORE_API void FcChannelNetTerrain_SetResol(void* terrain, double resol);
FLOWCORE_API bool FcChannelNetTerrain_EnableAnisotropicCell(void* terrain, bool enable, double ratio);
FLOWCORE_API void FcChannelNetTerrain_SetAnimationMode(void* terrain, int mode);
FLOWCORE_API void FcChannelNetTerrain_SetMaxCatchmentCellNum(void* terrain, int n);
FLOWCORE_API void FcChannelNetTerrain_SetMinSlopeGrad(void* terrain, float g);
FLOWCORE_API void FcChannelNetTerrain_SetTruncateByDrainGlev(void* terrain, bool on);
FLOWCORE_API void FcChannelNetTerrain_SetWatershedGlevError(void* terrain, float e);
FLOWCORE_API void FcChannelNetTerrain_SetDefaultEbot(void* terrain, float v);
FLOWCORE_API void FcChannelNetTerrain_SetDefaultEffPrecipRate(void* terrain, float v);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackUserData(void* terrain, uint64_t userData);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGlev(void* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEbot(void* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetIsSoil(void* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEffPrecipRate(void* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetValid(void* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetPrecipId(void* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGroundData(void* terrain, FcTerrainGroundDataCallback cb);
// Places a drain at (x, y); returns its index.
FLOWCORE_API int32_t FcChannelNetSim_SetDrain(void* terrain, double x, double y, bool buildNetwork);
// Analyses the terrain around the drains. keepRunning may be null (run to the
// end); a zero byte asks the analysis to stop, and the result is then false.
FLOWCORE_API bool FcChannelNetTerrain_Configurate(void* terrain, const uint8_t* keepRunning);
FLOWCORE_API int FcChannelNetTerrain_GetIm(void);
FLOWCORE_API int FcChannelNetTerrain_GetJm(void);





//////////////////////////////////////////////////////////////////////////////
// connections (FcBPConn_*, FcBRConn_*, FcPRConn_*, FcDRConn_*, FcCaRConn_*, FcDPConn_*, FcRRConn_*)
// (engine/conn)
//////////////////////////////////////////////////////////////////////////////




