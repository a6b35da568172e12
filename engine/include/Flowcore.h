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

#ifdef __cplusplus
namespace Flowcore {
class CCtrl;
class CAssimCtrl;
}  // namespace Flowcore
#endif

// The controller owns every model and connection registered with it.
FLOWCORE_API Flowcore::CCtrl* FcCtrl_Create(void);
// Deletes models, connections and assimilation objects; null does nothing.
FLOWCORE_API void FcCtrl_Destroy(Flowcore::CCtrl* ctrl);
// Steps with the common time step until the target is reached; returns the
// first step end at or beyond it, the current time when the target is not
// later, or -1.0 when a step failed (or a model gave no usable time step).
FLOWCORE_API double FcCtrl_AdvanceTime(Flowcore::CCtrl* ctrl, double target);
FLOWCORE_API double FcCtrl_GetCurrentTime(Flowcore::CCtrl* ctrl);
// The smallest stable time step of all models; 3.40282347e38 without models.
FLOWCORE_API double FcCtrl_GetDt(Flowcore::CCtrl* ctrl);

// A new, empty assimilation controller stored in the controller in place of
// any earlier one.
FLOWCORE_API Flowcore::CAssimCtrl* FcAssimCtrl_Create(Flowcore::CCtrl* ctrl);
// Updates every assimilation object in order; -1 when one failed, else 0.
FLOWCORE_API int FcAssimCtrl_Update(Flowcore::CAssimCtrl* assim, double t);





//////////////////////////////////////////////////////////////////////////////
// callbacks and the state stream (FlowcoreStream_*, FlowcoreFormmatter_*)
// (engine/core)
//////////////////////////////////////////////////////////////////////////////

// Drawing handlers: 11 pointer-size slots, user data first. The engine calls
// drawPoint, drawLine and flushBlock only (skipping unset ones); the other
// slots are copied along.
typedef struct DrawHandlers {
    void* userData;
    void (*drawPoint)(void* user, double x, double y, int32_t colour);
    void (*drawLine)(void* user, double x0, double y0, double x1, double y1, int32_t colour);
    void (*drawRect)(void* user, double x0, double y0, double x1, double y1, int32_t colour);
    void (*drawCrossedRect)(void* user, double x0, double y0, double x1, double y1, int32_t colour);
    void (*flushBlock)(void* user, int force);
    void (*clearAll)(void* user);
    void (*clearPoints)(void* user);
    void (*clearLines)(void* user);
    int (*selectTarget)(void* user, int which);
    void* (*getCallerObject)(void* user);
} DrawHandlers;

// printf-style log function; the engine always passes priority 5.
typedef void (*PrintLogCallback)(unsigned int priority, const char* format, ...);

// Copies all 11 slots into the engine-wide copy; null clears them.
FLOWCORE_API void FcCtrl_SetDrawHandlers(const DrawHandlers* handlers);
// Replaces the engine-wide log function (null drops messages).
FLOWCORE_API void FcCtrl_SetPrintLogCallback(PrintLogCallback log);

// State stream callbacks: saving consumes count bytes from the buffer,
// loading fills count bytes of it. The engine ignores the result.
typedef int64_t (*FlowcoreStreamCallback)(void* user, void* buffer, uint64_t count);
typedef struct FlowcoreStream FlowcoreStream;

// A null tag callback is replaced by the data callback.
FLOWCORE_API FlowcoreStream* FlowcoreStream_Connect(void* user, FlowcoreStreamCallback data,
                                                    FlowcoreStreamCallback tag);
FLOWCORE_API void FlowcoreStream_Disconnect(FlowcoreStream* stream);





//////////////////////////////////////////////////////////////////////////////
// time series and lookup tables
// (engine/core)
//////////////////////////////////////////////////////////////////////////////

// Time series and lookup tables are internal value types (core/tsrecord.h);
// they have no exported functions.





//////////////////////////////////////////////////////////////////////////////
// storages and gauges (BldgZero*)
// (engine/core)
//////////////////////////////////////////////////////////////////////////////

#ifdef __cplusplus
namespace BldgZero {
class CBldgZeroSim;
class CBldgZeroWaterLevelGauge;
}  // namespace BldgZero
#endif

FLOWCORE_API BldgZero::CBldgZeroSim* FcBldgZero_CreateSim(Flowcore::CCtrl* ctrl);
FLOWCORE_API void FcBldgZeroSim_SetDt(BldgZero::CBldgZeroSim* sim, float dt);
FLOWCORE_API void FcBldgZeroSim_SetHasCeil(BldgZero::CBldgZeroSim* sim, int hasCeil);
FLOWCORE_API int FcBldgZeroSim_AddWaterLevelGauge(BldgZero::CBldgZeroSim* sim);
// Null for an index outside 0 .. count - 1.
FLOWCORE_API BldgZero::CBldgZeroWaterLevelGauge* FcBldgZeroSim_GetWaterLevelGauge(BldgZero::CBldgZeroSim* sim,
                                                                                  int index);
FLOWCORE_API int FcBldgZeroSim_GetWaterLevelGaugeNum(BldgZero::CBldgZeroSim* sim);
FLOWCORE_API void FcBldgZeroSim_Configurate(BldgZero::CBldgZeroSim* sim);
FLOWCORE_API void FcBldgZeroSim_SetWaterVolume(BldgZero::CBldgZeroSim* sim, float volume);
FLOWCORE_API float FcBldgZeroSim_GetWaterVolume(BldgZero::CBldgZeroSim* sim);
FLOWCORE_API float FcBldgZeroSim_GetConnQa(BldgZero::CBldgZeroSim* sim);
FLOWCORE_API float FcBldgZeroSim_GetDischargeIn(BldgZero::CBldgZeroSim* sim);
FLOWCORE_API float FcBldgZeroSim_GetDischargeOut(BldgZero::CBldgZeroSim* sim);

FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetGroundLevel(BldgZero::CBldgZeroWaterLevelGauge* gauge, float z);
FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetGroundLevelTop(BldgZero::CBldgZeroWaterLevelGauge* gauge, float z);
FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetBottomArea(BldgZero::CBldgZeroWaterLevelGauge* gauge, float area);
FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetMaxWaterVolume(BldgZero::CBldgZeroWaterLevelGauge* gauge,
                                                              float volume);
FLOWCORE_API void FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(BldgZero::CBldgZeroWaterLevelGauge* gauge,
                                                                     const float* volumes, const float* levels,
                                                                     int count);
FLOWCORE_API void FcBldgZeroWaterLevelGauge_Invalidate(BldgZero::CBldgZeroWaterLevelGauge* gauge);
FLOWCORE_API float FcBldgZeroWaterLevelGauge_GetWaterLevel(BldgZero::CBldgZeroWaterLevelGauge* gauge);
FLOWCORE_API float FcBldgZeroWaterLevelGauge_GetWaterDepth(BldgZero::CBldgZeroWaterLevelGauge* gauge);





//////////////////////////////////////////////////////////////////////////////
// structures and pumps
// (engine/core)
//////////////////////////////////////////////////////////////////////////////

#ifdef __cplusplus
namespace BldgZero {
class CWeir;
class CSluice;
class CIntake;
class CDrainagePump;
}  // namespace BldgZero
#endif

// Structures are made by the connections that own them.
FLOWCORE_API void FcBldgZeroWeir_SetWidth(BldgZero::CWeir* weir, float width);
FLOWCORE_API void FcBldgZeroWeir_SetGroundLevel(BldgZero::CWeir* weir, float z);
FLOWCORE_API void FcBldgZeroWeir_SetCoef(BldgZero::CWeir* weir, float c1, float c2, float c3);

FLOWCORE_API void FcBldgZeroSluice_SetWidth(BldgZero::CSluice* sluice, float width);
FLOWCORE_API void FcBldgZeroSluice_SetHeight(BldgZero::CSluice* sluice, float h);
FLOWCORE_API void FcBldgZeroSluice_SetGroundLevel(BldgZero::CSluice* sluice, float z);
FLOWCORE_API void FcBldgZeroSluice_SetCoef(BldgZero::CSluice* sluice, float c1, float c2, float c3, float c4,
                                           float c5);

FLOWCORE_API void FcBldgZeroIntake_SetFixedRate(BldgZero::CIntake* intake, float rate);
FLOWCORE_API void FcBldgZeroIntake_SetFixedQuantity(BldgZero::CIntake* intake, float q);
FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfUpperDischarge(BldgZero::CIntake* intake, const float* keys,
                                                               const float* values, int count);
FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfUpperWaterVolume(BldgZero::CIntake* intake, const float* keys,
                                                                 const float* values, int count);
FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(BldgZero::CIntake* intake, const float* keys,
                                                                const float* values, int count);
FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfTime(BldgZero::CIntake* intake, const float* keys,
                                                     const float* values, int count);
FLOWCORE_API void FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(BldgZero::CIntake* intake, const float* keys,
                                                                   const float* values, int count);
FLOWCORE_API void FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation(BldgZero::CIntake* intake, float z);
FLOWCORE_API void FcBldgZeroIntake_SetUpperLimitDischarge(BldgZero::CIntake* intake, float q);
FLOWCORE_API void FcBldgZeroIntake_SetLowerLimitDischarge(BldgZero::CIntake* intake, float q);

// Drainage pump. The two series take (time, value) float pairs.
FLOWCORE_API void FcBldgZeroDrainagePump_SetMode(BldgZero::CDrainagePump* pump, int mode);
FLOWCORE_API void FcBldgZeroDrainagePump_SetOperationRule(BldgZero::CDrainagePump* pump, int rule);
FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpDischargeMax(BldgZero::CDrainagePump* pump, float q);
FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(BldgZero::CDrainagePump* pump,
                                                                    const float* pairs, int count);
FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(BldgZero::CDrainagePump* pump,
                                                                     const float* pairs, int count);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceWidth(BldgZero::CDrainagePump* pump, float width);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceHeight(BldgZero::CDrainagePump* pump, float h);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceGroundLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(BldgZero::CDrainagePump* pump, float q);
FLOWCORE_API void FcBldgZeroDrainagePump_SetSluiceEnableOneway(BldgZero::CDrainagePump* pump, int oneWay);
FLOWCORE_API void FcBldgZeroDrainagePump_SetWeirWidth(BldgZero::CDrainagePump* pump, float width);
FLOWCORE_API void FcBldgZeroDrainagePump_SetWeirGroundLevel(BldgZero::CDrainagePump* pump, float z);
FLOWCORE_API void FcBldgZeroDrainagePump_SetWeirGlevMode(BldgZero::CDrainagePump* pump, int mode);
FLOWCORE_API int FcBldgZeroDrainagePump_GetStatus(BldgZero::CDrainagePump* pump);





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

namespace ChannelNet {
class CTerrain;
}  // namespace ChannelNet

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

FLOWCORE_API ChannelNet::CTerrain* FcChannelNetTerrain_Create(void);
FLOWCORE_API void FcChannelNetTerrain_Destroy(ChannelNet::CTerrain* terrain);
FLOWCORE_API void FcChannelNetTerrain_SetResol(ChannelNet::CTerrain* terrain, double resol);
FLOWCORE_API bool FcChannelNetTerrain_EnableAnisotropicCell(ChannelNet::CTerrain* terrain, bool enable, double ratio);
FLOWCORE_API void FcChannelNetTerrain_SetAnimationMode(ChannelNet::CTerrain* terrain, int mode);
FLOWCORE_API void FcChannelNetTerrain_SetMaxCatchmentCellNum(ChannelNet::CTerrain* terrain, int n);
FLOWCORE_API void FcChannelNetTerrain_SetMinSlopeGrad(ChannelNet::CTerrain* terrain, float g);
FLOWCORE_API void FcChannelNetTerrain_SetTruncateByDrainGlev(ChannelNet::CTerrain* terrain, bool on);
FLOWCORE_API void FcChannelNetTerrain_SetWatershedGlevError(ChannelNet::CTerrain* terrain, float e);
FLOWCORE_API void FcChannelNetTerrain_SetDefaultEbot(ChannelNet::CTerrain* terrain, float v);
FLOWCORE_API void FcChannelNetTerrain_SetDefaultEffPrecipRate(ChannelNet::CTerrain* terrain, float v);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackUserData(ChannelNet::CTerrain* terrain, uint64_t userData);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGlev(ChannelNet::CTerrain* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEbot(ChannelNet::CTerrain* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetIsSoil(ChannelNet::CTerrain* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEffPrecipRate(ChannelNet::CTerrain* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetValid(ChannelNet::CTerrain* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetPrecipId(ChannelNet::CTerrain* terrain, FcTerrainCallback cb);
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGroundData(ChannelNet::CTerrain* terrain, FcTerrainGroundDataCallback cb);
// Places a drain at (x, y); returns its index.
FLOWCORE_API int32_t FcChannelNetSim_SetDrain(ChannelNet::CTerrain* terrain, double x, double y, bool buildNetwork);
// Analyses the terrain around the drains. keepRunning may be null (run to the
// end); a zero byte asks the analysis to stop, and the result is then false.
FLOWCORE_API bool FcChannelNetTerrain_Configurate(ChannelNet::CTerrain* terrain, const uint8_t* keepRunning);
FLOWCORE_API int FcChannelNetTerrain_GetIm(void);
FLOWCORE_API int FcChannelNetTerrain_GetJm(void);





//////////////////////////////////////////////////////////////////////////////
// connections (FcBPConn_*, FcBRConn_*, FcPRConn_*, FcDRConn_*, FcCaRConn_*, FcDPConn_*, FcRRConn_*)
// (engine/conn)
//////////////////////////////////////////////////////////////////////////////




