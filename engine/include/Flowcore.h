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

#ifdef __cplusplus
namespace LeveeOne {
class CLeveeOneSim;
class CBreach;
}  // namespace LeveeOne
namespace Flowcore {
class CPRConn;
}  // namespace Flowcore
#endif

// Breaches of one bank of one river (made by FcRiver_CreateLeveeOneSim).
// Set-up: AddBreach per breach, the breach's series and flags, Configurate,
// then hand the model to the plane-river connection.
FLOWCORE_API LeveeOne::CBreach* FcLeveeOneSim_AddBreach(LeveeOne::CLeveeOneSim* sim, double distance);
FLOWCORE_API void FcLeveeOneSim_Configurate(LeveeOne::CLeveeOneSim* sim);
// Series of (time, value) float pairs counted from the moment the breach opens.
FLOWCORE_API void FcLeveeOneBreach_SetBreachLengthTs(LeveeOne::CBreach* b, const float* pairs, int count);
FLOWCORE_API void FcLeveeOneBreach_SetBreachedLeveeGlevTs(LeveeOne::CBreach* b, const float* pairs, int count);
FLOWCORE_API void FcLeveeOneBreach_SetBreachQaTs(LeveeOne::CBreach* b, const float* pairs, int count);
FLOWCORE_API void FcLeveeOneBreach_SetBreachingRiverWlev(LeveeOne::CBreach* b, float z);
// angle in degrees
FLOWCORE_API void FcLeveeOneBreach_SetSideOverFlowCoef(LeveeOne::CBreach* b, float coefficient, float angle);
FLOWCORE_API void FcLeveeOneBreach_SetOnewayRToP(LeveeOne::CBreach* b, int flag);
FLOWCORE_API void FcLeveeOneBreach_SetBreachingOnewayRToP(LeveeOne::CBreach* b, int flag);
FLOWCORE_API void FcLeveeOneBreach_SetPlaneGlev(LeveeOne::CBreach* b, float z);
FLOWCORE_API bool FcLeveeOneBreach_CalcPwriEqIsConfluenceZone(LeveeOne::CBreach* b);
FLOWCORE_API void FcLeveeOneBreach_SetPwriEqIsConfluenceZone(LeveeOne::CBreach* b, int flag);
FLOWCORE_API bool FcLeveeOneBreach_GetIsBreachedAndActive(LeveeOne::CBreach* b);
FLOWCORE_API double FcLeveeOneBreach_GetCurrentBreachLength(LeveeOne::CBreach* b);
FLOWCORE_API double FcLeveeOneBreach_GetBreachQa(LeveeOne::CBreach* b);
FLOWCORE_API float FcLeveeOneBreach_GetCurrentBreachedLeveeGlev(LeveeOne::CBreach* b);
FLOWCORE_API float FcLeveeOneBreach_GetCurrentRiverWlev(LeveeOne::CBreach* b);
FLOWCORE_API float FcLeveeOneBreach_GetRiverBedGlev(LeveeOne::CBreach* b);
FLOWCORE_API float FcLeveeOneBreach_GetCurrentPlaneWlev(LeveeOne::CBreach* b);
FLOWCORE_API float FcLeveeOneBreach_GetPlaneGlev(LeveeOne::CBreach* b);





//////////////////////////////////////////////////////////////////////////////
// plane model (FcPlane_*)
// (engine/plane)
//////////////////////////////////////////////////////////////////////////////

#include <stdbool.h>

#ifdef __cplusplus
namespace PlaneTwo {
class CPlaneTwoSim;
}  // namespace PlaneTwo
typedef PlaneTwo::CPlaneTwoSim FcPlaneHandle;
#else
typedef struct FcPlaneHandle FcPlaneHandle;
#endif

// Ground data of a new unit: nine pointers to 1024 elements each in the
// unit's cell order (c = col + 32 * row, halo included): ground level,
// Manning roughness (floats), cell valid, cell code (bytes), building ratio,
// x and y face opening ratios, environmental inflow rate per area (m/s) and
// loss depth (floats). (x0, y0) is the lower-left corner of the unit's cell 0.
// Arrays left untouched keep their defaults.
typedef void (*PlaneGroundDataCallback)(void* user, double x0, double y0, void** record);
// A unit about to be made, told ahead of its PlaneGroundDataCallback call so
// that the client may work out what its ground needs beforehand. The plane
// tells several units at once, from several threads, and makes each of them
// before the call that told it returns; their ground calls still come one
// by one, in the order the units are made, and must give what they would
// without the warning.
typedef void (*PlaneGroundDataAheadCallback)(void* user, double x0, double y0);

// Set-up.
FLOWCORE_API FcPlaneHandle* FcPlane_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API void FcPlane_SetDxy(FcPlaneHandle* plane, double dx, double dy);
FLOWCORE_API bool FcPlane_SetCallbackUserData(FcPlaneHandle* plane, void* user);
FLOWCORE_API bool FcPlane_SetCallbackGetGroundData(FcPlaneHandle* plane, PlaneGroundDataCallback callback);
FLOWCORE_API bool FcPlane_SetCallbackGetGroundDataAhead(FcPlaneHandle* plane, PlaneGroundDataAheadCallback callback);
FLOWCORE_API void FcPlane_SetDtRange(FcPlaneHandle* plane, float dtMax, float dtMin);
// dt = dtMax, time = 0, kernels from the stored equation mode.
FLOWCORE_API void FcPlane_Configurate(FcPlaneHandle* plane);
// 2, 6 and 14 are stored as 34, 38 and 46; 66, 70 and 78 are their eight-lane
// forms; 0 and 1 the cell-by-cell modes.
FLOWCORE_API void FcPlane_SetEquationMode(FcPlaneHandle* plane, int32_t mode);
FLOWCORE_API void FcPlane_SetCflMinStepsToZero(FcPlaneHandle* plane, float steps);
FLOWCORE_API void FcPlane_SetTimeOfStopCallingCalcEqMotAnyMore(FcPlaneHandle* plane, double time);
FLOWCORE_API void FcPlane_SetDtAfterStopCallingCalcEqMotAnyMore(FcPlaneHandle* plane, float value);
FLOWCORE_API void FcPlane_SetEnableBuildingSweptAwayIndex(FcPlaneHandle* plane, uint8_t flag);
FLOWCORE_API void FcPlane_SetLogBuildingSweptAwayIndex(FcPlaneHandle* plane, uint8_t flag);
FLOWCORE_API void FcPlane_SetDepthValidMin(FcPlaneHandle* plane, float depth, uint8_t clip);
FLOWCORE_API void FcPlane_SetSpeedMax(FcPlaneHandle* plane, float speed);
FLOWCORE_API void FcPlane_SetGammaValidMin(FcPlaneHandle* plane, float gamma);
FLOWCORE_API void FcPlane_SetCoefDragBuilding(FcPlaneHandle* plane, float coefficient);
FLOWCORE_API void FcPlane_SetEnableIndependentGammaXY(FcPlaneHandle* plane, uint8_t flag);

// Sources (m3/s per cell; rates in m/s over the cell; precipitation in mm/h)
// and cell edits. Every call creates the cell's unit when it is missing.
FLOWCORE_API void FcPlane_SetQaVar(FcPlaneHandle* plane, int32_t i, int32_t j, float q);
FLOWCORE_API void FcPlane_AddQaVar(FcPlaneHandle* plane, int32_t i, int32_t j, float q);
FLOWCORE_API void FcPlane_SetQmEnv(FcPlaneHandle* plane, int32_t i, int32_t j, float rate);
FLOWCORE_API void FcPlane_AddQmEnv(FcPlaneHandle* plane, int32_t i, int32_t j, float rate);
FLOWCORE_API void FcPlane_EnableQaEnvMinus(FcPlaneHandle* plane, uint8_t flag);
FLOWCORE_API void FcPlane_SetPrecip(FcPlaneHandle* plane, int32_t i, int32_t j, float mmPerHour);
// The same rate on count cells, given as (i, j) pairs: as many FcPlane_SetPrecip
// calls in that order, without a call per cell. A list set again at every
// advance may carry a stamp (not 0) of the caller's that changes whenever the
// list does: a later call with the same stamp and count is taken to have the
// same cells, which are then not compared again. 0 has them compared.
FLOWCORE_API void FcPlane_SetPrecipCells(FcPlaneHandle* plane, const int32_t* cells, int32_t count, float mmPerHour,
                                         uint64_t cellsStamp);
FLOWCORE_API int32_t FcPlane_SetGroundLevel(FcPlaneHandle* plane, int32_t i, int32_t j, float z);
FLOWCORE_API void FcPlane_SetDepth(FcPlaneHandle* plane, int32_t i, int32_t j, float h);
FLOWCORE_API bool FcPlane_ActivateCell(FcPlaneHandle* plane, int32_t i, int32_t j, uint8_t flag);
FLOWCORE_API bool FcPlane_ActivateCellU(FcPlaneHandle* plane, int32_t i, int32_t j, uint8_t flag);
FLOWCORE_API bool FcPlane_ActivateCellV(FcPlaneHandle* plane, int32_t i, int32_t j, uint8_t flag);

// Unit output: a cursor over the units; the array getters return 1024
// elements of the current unit, valid until the next step.
FLOWCORE_API int32_t FcPlane_GetUnitNum(FcPlaneHandle* plane);
// What the plane's negative sources (sinks, drainage) took so far (m3).
FLOWCORE_API double FcPlane_GetSinkVolume(FcPlaneHandle* plane);
// What the fixed water levels (water depths, domain boundaries, surges) put
// into the plane so far (m3, negative when they took out more).
FLOWCORE_API double FcPlane_GetFixedLevelVolume(FcPlaneHandle* plane);
FLOWCORE_API bool FcPlane_SetFirstUnit(FcPlaneHandle* plane);
FLOWCORE_API bool FcPlane_SetNextUnit(FcPlaneHandle* plane);
FLOWCORE_API void FcPlane_GetIj0(FcPlaneHandle* plane, int32_t* i0, int32_t* j0);
FLOWCORE_API int32_t FcPlane_GetIm(FcPlaneHandle* plane);
FLOWCORE_API int32_t FcPlane_GetJm(FcPlaneHandle* plane);
FLOWCORE_API bool FcPlane_IsActive(FcPlaneHandle* plane);
FLOWCORE_API const float* FcPlane_GetWlev(FcPlaneHandle* plane);
FLOWCORE_API const float* FcPlane_GetGlev(FcPlaneHandle* plane);
FLOWCORE_API const float* FcPlane_GetDep(FcPlaneHandle* plane);
// The depths the unit holds, films below the valid minimum included whether
// or not FcPlane_GetDep clips them: what the plane's water is made of.
FLOWCORE_API const float* FcPlane_GetDepUnclipped(FcPlaneHandle* plane);
FLOWCORE_API const float* FcPlane_GetU(FcPlaneHandle* plane);
FLOWCORE_API const float* FcPlane_GetV(FcPlaneHandle* plane);
FLOWCORE_API const uint8_t* FcPlane_GetIsSlopeUV(FcPlaneHandle* plane);
FLOWCORE_API const uint8_t* FcPlane_GetValidS(FcPlaneHandle* plane);
FLOWCORE_API const uint8_t* FcPlane_GetValidU(FcPlaneHandle* plane);
FLOWCORE_API const uint8_t* FcPlane_GetValidV(FcPlaneHandle* plane);





//////////////////////////////////////////////////////////////////////////////
// plane attachments (FcPlaneTwoWaterLevelGauge_*, boundary conditions)
// (engine/plane)
//////////////////////////////////////////////////////////////////////////////

#ifdef __cplusplus
namespace PlaneTwo {
class CPlaneTwoWaterLevelGauge;
}  // namespace PlaneTwo
typedef PlaneTwo::CPlaneTwoWaterLevelGauge FcPlaneGaugeHandle;
#else
typedef struct FcPlaneGaugeHandle FcPlaneGaugeHandle;
#endif

// Tunnel between the cells holding (x0, y0) and (x1, y1); returns the index
// of the first end, or -1 when both points lie in one cell.
FLOWCORE_API int32_t FcPlane_AddBCondTunnel(FcPlaneHandle* plane, double x0, double y0, double x1, double y1,
                                            float width, float height);
// Mode 1 weir, 2 sluice, 3 orifice, 4 circular siphon, 5 box siphon; false
// for a bad mode or an index that is not a tunnel.
FLOWCORE_API bool FcPlane_SetBCondTunnelEquationMode(FcPlaneHandle* plane, int32_t index, int32_t mode);
FLOWCORE_API bool FcPlane_SetBCondTunnelParameterForSiphon(FcPlaneHandle* plane, int32_t index, float length,
                                                           uint8_t circular, float diameter, float roughness,
                                                           float loss);
// Pump from the cell of (x0, y0) to that of (x1, y1) by (time, discharge)
// float pairs; returns the index of the source end.
FLOWCORE_API int32_t FcPlane_AddBCondPumpTs(FcPlaneHandle* plane, double x0, double y0, double x1, double y1,
                                            const float* series, int32_t count);
// modeBits: 1 fix the level, 2 impose the U face flow, 4 the V face flow.
FLOWCORE_API int32_t FcPlane_AddBCondFixedWaterLevel(FcPlaneHandle* plane, int32_t i, int32_t j, float restLevel,
                                                     uint8_t modeBits, uint8_t keepValues);
// Appends one record to the condition's window of the two latest records.
FLOWCORE_API void FcPlane_UpdateBCondFixedWaterLevel(FcPlaneHandle* plane, int32_t index, double t, float level,
                                                     float depth, float u, float v);
// Walls along a polyline of {x, y, crest} triples; returns the number of
// boundary conditions after the call.
FLOWCORE_API int32_t FcPlane_AddBCondWall(FcPlaneHandle* plane, const double* points, int32_t count);

FLOWCORE_API float FcPlaneTwoWaterLevelGauge_GetWaterLevel(FcPlaneGaugeHandle* gauge);
FLOWCORE_API float FcPlaneTwoWaterLevelGauge_GetWaterDepth(FcPlaneGaugeHandle* gauge);





//////////////////////////////////////////////////////////////////////////////
// river model (FcRiver_*, FcRiverTraverse_*, FcRiverBCondMovableWeir_*, FcRiverAssim_*)
// (engine/river)
//////////////////////////////////////////////////////////////////////////////

#ifdef __cplusplus
namespace RiverOne {
// A river cross section, returned by the river's section constructors and
// FcRiver_GetTr; owned by its river.
class CRiverTraverse;
}  // namespace RiverOne
#endif

// Checks a point list (offset, elevation pairs) before it becomes a section.
// errorBits receives the reasons, badStep the first level step (1..101) at
// which the shape holds water without a top width, else -1.
FLOWCORE_API bool FcRiverTraverse_IsValidShape(const float* points, int numFloats, int leveeIndex1,
                                               int leveeIndex2, int* errorBits, int* badStep);
// Mode bit 2 ignores levee 1, bit 1 levee 2 in the depth code.
FLOWCORE_API void FcRiverTraverse_SetMode(RiverOne::CRiverTraverse* section, int mode);
// angleDegrees < 0 switches the overflow angle off.
FLOWCORE_API void FcRiverTraverse_SetSideOverFlowCoef(RiverOne::CRiverTraverse* section,
                                                      float coefficient, float angleDegrees);
// Rating Q = a (H + b)^2 within [dischargeFrom, dischargeTo]; replaces any earlier one.
FLOWCORE_API void FcRiverTraverse_SetHqTableCoef(RiverOne::CRiverTraverse* section, float a,
                                                 float b, float dischargeFrom, float dischargeTo);
// Measured (discharge, level) rows, discharges ascending; needs
// FcRiverTraverse_SetHqTableCoef first and is ignored otherwise.
FLOWCORE_API void FcRiverTraverse_RegisterHqTable(RiverOne::CRiverTraverse* section, float* levels,
                                                  float* discharges, int count);
// Tabulates all points instead of those between the levees (arbitrary sections
// only); returns the section type, 1 arbitrary or 2 circle.
FLOWCORE_API int FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(
    RiverOne::CRiverTraverse* section, uint8_t flag);

#ifdef __cplusplus
namespace RiverOne {
class CRiverOneSim;
class CBCond;
class CAssim;
}  // namespace RiverOne
#endif

// Creation and set-up, in this order: create, line rows and sections,
// FcRiver_FinishLgTr, boundary conditions and structures, FcRiver_Configurate.
// Parameters (dt range, dx maximum, valid minima) before FcRiver_FinishLgTr.
FLOWCORE_API RiverOne::CRiverOneSim* FcRiver_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API void FcRiver_SetRiverId(RiverOne::CRiverOneSim* river, int id);
// The first value is the largest (and first) sub-step, the second the
// smallest before a step fails.
FLOWCORE_API void FcRiver_SetDtRange(RiverOne::CRiverOneSim* river, float dtMax, float dtMin);
FLOWCORE_API void FcRiver_SetDxMax(RiverOne::CRiverOneSim* river, float dxMax);
FLOWCORE_API void FcRiver_SetDepthValidMin(RiverOne::CRiverOneSim* river, float depth);
FLOWCORE_API void FcRiver_SetAreaValidMin(RiverOne::CRiverOneSim* river, float area);
FLOWCORE_API void FcRiver_SetSteadyFlowAlpha(RiverOne::CRiverOneSim* river, float alpha);
FLOWCORE_API void FcRiver_SetSteadyFlowBeta(RiverOne::CRiverOneSim* river, float beta);
// Process-wide for every river (the handle is not used): the minimum number
// of sub-steps in which an outflowing exchange may empty a cell.
FLOWCORE_API void FcRiver_SetCflMinStepsToZero(RiverOne::CRiverOneSim* river, float steps);
FLOWCORE_API void FcRiver_EnableBackwardCompatiblemUseHq(RiverOne::CRiverOneSim* river, uint8_t flag);
FLOWCORE_API void FcRiver_SetEnableOverflowSection(RiverOne::CRiverOneSim* river, double from, double to,
                                                   uint8_t flagA, uint8_t flagB);
// Sets the flag when the value is 1; any other value leaves it.
FLOWCORE_API void FcRiver_SetEnableReverseOverflow(RiverOne::CRiverOneSim* river, uint8_t flag);
FLOWCORE_API void FcRiver_AddLg(RiverOne::CRiverOneSim* river, double distance, double x, double y);
FLOWCORE_API void FcRiver_AddSideLg(RiverOne::CRiverOneSim* river, uint8_t side, double distance, double x,
                                    double y);
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_AddTr(RiverOne::CRiverOneSim* river, double distance,
                                                     float roughness, const float* points, int numFloats,
                                                     float depthStep);
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_AddTrDistributedRoughness(
    RiverOne::CRiverOneSim* river, double distance, const float* points, const float* roughness, int numFloats,
    int leveeIndex1, int leveeIndex2, float depthStep);
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_AddTrCircle(RiverOne::CRiverOneSim* river, double distance,
                                                           float roughness, float bedElevation, float diameter);
FLOWCORE_API uint8_t FcRiver_FinishLgTr(RiverOne::CRiverOneSim* river);
// 1 when configured; 0 when refused (largest time step unset or not
// positive, fewer than two cells, an inlet without a discharge series): a
// refused river fails every step instead of running.
FLOWCORE_API int FcRiver_Configurate(RiverOne::CRiverOneSim* river);
// Null for an index outside 0 .. N-1.
FLOWCORE_API RiverOne::CRiverTraverse* FcRiver_GetTr(RiverOne::CRiverOneSim* river, int i);
FLOWCORE_API int FcRiver_GetTrN(RiverOne::CRiverOneSim* river);

// Boundary conditions and structures; each returns its id (its index in the
// river's list), or -1 when refused: a cell outside 0 .. N-1, or an inlet
// without a series added after configuration. Series are (time s, value) pairs.
FLOWCORE_API int FcRiver_AddBCondInletQTs(RiverOne::CRiverOneSim* river, int cell, const float* pairs, int count);
FLOWCORE_API int FcRiver_AddBCondQaTs(RiverOne::CRiverOneSim* river, int cell, const float* pairs, int count);
FLOWCORE_API int FcRiver_AddBCondClose(RiverOne::CRiverOneSim* river, int cell);
FLOWCORE_API int FcRiver_AddBCondSemiperU(RiverOne::CRiverOneSim* river, int cell);
FLOWCORE_API int FcRiver_AddBCondEstuary(RiverOne::CRiverOneSim* river, int cell, const float* pairs, int count);
FLOWCORE_API int FcRiver_AddBcondWeir(RiverOne::CRiverOneSim* river, int cell, RiverOne::CBCond** out);
FLOWCORE_API int FcRiver_AddBcondSluice(RiverOne::CRiverOneSim* river, int cell, RiverOne::CBCond** out);
FLOWCORE_API int FcRiver_AddBcondIntake(RiverOne::CRiverOneSim* river, int cell, RiverOne::CBCond** out);
FLOWCORE_API int FcRiver_AddBcondMovableWeir(RiverOne::CRiverOneSim* river, int cell, RiverOne::CBCond** out);
// Action levels = bed + depths; re-applies the current crest.
FLOWCORE_API void FcRiverBCondMovableWeir_SetActionWaterDepth(RiverOne::CBCond* weir, float lower, float upper);
FLOWCORE_API void FcRiverBCondMovableWeir_SetSpeed(RiverOne::CBCond* weir, float raising, float lowering);
// Crest = bed + height.
FLOWCORE_API void FcRiverBCondMovableWeir_SetUsualHeight(RiverOne::CBCond* weir, float height);
FLOWCORE_API void FcRiverBCondMovableWeir_SetWidth(RiverOne::CBCond* weir, float width);
FLOWCORE_API float FcRiverBCondMovableWeir_GetElevation(RiverOne::CBCond* weir);

// Results: N entries, cell 0 first, in buffers owned by the river. The float
// getters share one buffer, valid until the next float getter.
FLOWCORE_API int FcRiver_GetCellNum(RiverOne::CRiverOneSim* river);
FLOWCORE_API float* FcRiver_GetA(RiverOne::CRiverOneSim* river);
FLOWCORE_API float* FcRiver_GetQ(RiverOne::CRiverOneSim* river);
FLOWCORE_API float* FcRiver_GetU(RiverOne::CRiverOneSim* river);
FLOWCORE_API float* FcRiver_GetWlev(RiverOne::CRiverOneSim* river);
FLOWCORE_API float* FcRiver_GetDep(RiverOne::CRiverOneSim* river);
FLOWCORE_API float* FcRiver_GetBedz(RiverOne::CRiverOneSim* river);
FLOWCORE_API uint8_t* FcRiver_GetIsOver(RiverOne::CRiverOneSim* river);
FLOWCORE_API uint8_t* FcRiver_GetDepthCode(RiverOne::CRiverOneSim* river);
// N (x, y) pairs: the cell centres.
FLOWCORE_API const double* FcRiver_GetOg(RiverOne::CRiverOneSim* river);
FLOWCORE_API const double* FcRiver_GetOgs(RiverOne::CRiverOneSim* river);
FLOWCORE_API double FcRiver_IToS(RiverOne::CRiverOneSim* river, int i);
FLOWCORE_API int FcRiver_SToI(RiverOne::CRiverOneSim* river, double distance);
// Water (m3) the conditions at the last cell took out of the river since it
// was made (negative: put in): the flow through the end and what a level or
// depth held there added to or removed from the cell; at an end that no
// condition holds, the flow through it.
FLOWCORE_API double FcRiver_GetOutflowVolume(RiverOne::CRiverOneSim* river);
// Water (m3) handed to the river's cells by connections that its next
// sub-step takes in.
FLOWCORE_API double FcRiver_GetHeldVolume(RiverOne::CRiverOneSim* river);

// State record: tag 7, time and dt, then per unit tag 8 and its arrays, then
// the boundary conditions' records. Loading sets the current time to 0.
FLOWCORE_API void FcRiver_SaveVar(RiverOne::CRiverOneSim* river, FlowcoreStream* stream);
FLOWCORE_API void FcRiver_LoadVar(RiverOne::CRiverOneSim* river, FlowcoreStream* stream);

// Data assimilation: observed depths at gauge cells.
FLOWCORE_API RiverOne::CAssim* FcRiver_CreateAssim(Flowcore::CAssimCtrl* assim, RiverOne::CRiverOneSim* river);
// The levee model of one bank (side non-zero: right bank) of the river of a
// plane-river connection; null when the connection has no river yet.
FLOWCORE_API LeveeOne::CLeveeOneSim* FcRiver_CreateLeveeOneSim(Flowcore::CCtrl* ctrl, Flowcore::CPRConn* conn,
                                                               int side);
// The point's index, or -1 for a cell outside the river.
FLOWCORE_API int FcRiverAssim_Register(RiverOne::CAssim* assim, int cell, int tag);
FLOWCORE_API void FcRiverAssim_RegisterHQTable(RiverOne::CAssim* assim, int point, float* levels,
                                               float* discharges, int count);
FLOWCORE_API void FcRiverAssim_UpdateObservation(RiverOne::CAssim* assim, int point, float depth);
FLOWCORE_API void FcRiverAssim_FinishRegister(RiverOne::CAssim* assim);

// Steady state at time 0 for every river of the controller, in flow order.
// An int thrown by a river's solve (2: a depth not finite) reaches the caller.
FLOWCORE_API void FcCtrl_InitByRiverSteadyFlow(Flowcore::CCtrl* ctrl);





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

// The runoff model of the network the terrain analysis built.
#ifdef __cplusplus
namespace ChannelNet {
class CChannelNetSim;
class CChannel;
class CCatchment;
struct CDrain;
}  // namespace ChannelNet
#endif

// Precipitation rate (m/s) of a precipitation id; may be called from several
// threads at once.
typedef double (*PrecipCallback)(uint64_t userData, int32_t precipId);
// True when the precipitation rates changed since the last call.
typedef bool (*IsUpdatedPrecipCallback)(uint64_t userData);
// Precipitation id of raster cell (i, j), asked when a loaded network is set up.
typedef int32_t (*ReconfigurateCallback)(uint64_t userData, int32_t i, int32_t j);

// Moves the analysed network out of the terrain into a new runoff model
// (not registered, not configured).
FLOWCORE_API ChannelNet::CChannelNetSim* FcChannelNetTerrain_CreateSim(ChannelNet::CTerrain* terrain);

FLOWCORE_API void FcChannelNetSim_Register(Flowcore::CCtrl* ctrl, ChannelNet::CChannelNetSim* sim);
FLOWCORE_API void FcChannelNetSim_SetCallbackGetPrecip(ChannelNet::CChannelNetSim* sim, PrecipCallback cb);
FLOWCORE_API void FcChannelNetSim_SetCallbackIsUpdatedPrecip(ChannelNet::CChannelNetSim* sim, IsUpdatedPrecipCallback cb);
FLOWCORE_API void FcChannelNetSim_SetCallbackUserData(ChannelNet::CChannelNetSim* sim, uint64_t userData);
FLOWCORE_API void FcChannelNetSim_SetDtRange(ChannelNet::CChannelNetSim* sim, float dtMax, float dtMin);
// Both throw the int 1 when dtMax < dtMin.
FLOWCORE_API void FcChannelNetSim_Configurate(ChannelNet::CChannelNetSim* sim);
FLOWCORE_API void FcChannelNetSim_Reconfigurate(ChannelNet::CChannelNetSim* sim, uint64_t userData,
                                                ReconfigurateCallback cb);
// Rates in micrometres per second.
FLOWCORE_API void FcChannelNetSim_Initialize(ChannelNet::CChannelNetSim* sim, float rate);
FLOWCORE_API void FcChannelNetSim_SetSumpWater(ChannelNet::CChannelNetSim* sim, int firstDrain, int lastDrain, float rate);
FLOWCORE_API void FcChannelNetSim_SetEffPrecipRate(ChannelNet::CChannelNetSim* sim, int firstDrain, int lastDrain,
                                                   float rate);
// 1: Manning flow everywhere; 2: the three-layer relation on soil cells.
FLOWCORE_API void FcChannelNetSim_SetEquationMode(ChannelNet::CChannelNetSim* sim, int mode);
FLOWCORE_API void FcChannelNetSim_SetEntireChannelParametersTachikawa2004(ChannelNet::CChannelNetSim* sim, float n,
                                                                         float dm, float da, float ka, float beta);
FLOWCORE_API void FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(ChannelNet::CChannelNetSim* sim,
                                                                               int firstDrain, int lastDrain, float n,
                                                                               float dm, float da, float ka,
                                                                               float beta);
FLOWCORE_API void FcChannelNetSim_SaveEnv(ChannelNet::CChannelNetSim* sim, FlowcoreStream* stream);
FLOWCORE_API ChannelNet::CChannelNetSim* FcChannelNetSim_LoadEnv(FlowcoreStream* stream);
// The same record through the stream's formatter entry points.
FLOWCORE_API void FlowcoreFormmatter_Save(FlowcoreStream* stream, ChannelNet::CChannelNetSim* sim);
FLOWCORE_API ChannelNet::CChannelNetSim* FlowcoreFormmatter_Load(FlowcoreStream* stream,
                                                                 ChannelNet::CChannelNetSim** out);

FLOWCORE_API int FcChannelNetSim_GetChannelNum(ChannelNet::CChannelNetSim* sim);
// Null for an index outside the list (or an empty catchment slot).
FLOWCORE_API ChannelNet::CChannel* FcChannelNetSim_FetchChannel(ChannelNet::CChannelNetSim* sim, int index);
FLOWCORE_API int FcCatchmentNetSim_GetCatchmentNum(ChannelNet::CChannelNetSim* sim);
FLOWCORE_API ChannelNet::CCatchment* FcChannelNetSim_FetchCatchment(ChannelNet::CChannelNetSim* sim, int index);
FLOWCORE_API int FcChannelNetSim_GetDrainNum(ChannelNet::CChannelNetSim* sim);

// Channel arrays start at the first cell in use and hold GetChannelCellNum
// values; depth, celerity and discharge must be fetched again after a step.
FLOWCORE_API int FcChannelNetChannel_GetChannelCellNum(ChannelNet::CChannel* ch);
FLOWCORE_API int32_t* FcChannelNetChannel_GetI(ChannelNet::CChannel* ch);
FLOWCORE_API int32_t* FcChannelNetChannel_GetJ(ChannelNet::CChannel* ch);
FLOWCORE_API float* FcChannelNetChannel_GetDep(ChannelNet::CChannel* ch);
FLOWCORE_API float* FcChannelNetChannel_GetUa(ChannelNet::CChannel* ch);
FLOWCORE_API float* FcChannelNetChannel_GetMa(ChannelNet::CChannel* ch);
FLOWCORE_API int FcChannelNetChannel_GetDownChannelI(ChannelNet::CChannel* ch);
FLOWCORE_API int FcChannelNetChannel_GetDownChannelJ(ChannelNet::CChannel* ch);
FLOWCORE_API int FcChannelNetChannel_GetDownChannelId(ChannelNet::CChannel* ch);
FLOWCORE_API int FcChannelNetChannel_GetDownChannelSeq(ChannelNet::CChannel* ch);

FLOWCORE_API int FcChannelNetCatchment_GetCellNum(ChannelNet::CCatchment* c);
FLOWCORE_API int32_t* FcChannelNetCatchment_GetI(ChannelNet::CCatchment* c);
FLOWCORE_API int32_t* FcChannelNetCatchment_GetJ(ChannelNet::CCatchment* c);
FLOWCORE_API int32_t* FcChannelNetCatchment_GetDownI(ChannelNet::CCatchment* c);
FLOWCORE_API int32_t* FcChannelNetCatchment_GetDownJ(ChannelNet::CCatchment* c);
FLOWCORE_API int FcChannelNetCatchment_GetDownChannelId(ChannelNet::CCatchment* c);
FLOWCORE_API int FcChannelNetCatchment_GetDownChannelSeq(ChannelNet::CCatchment* c);

FLOWCORE_API int FcChannelNetDrain_GetI(ChannelNet::CDrain* d);
FLOWCORE_API int FcChannelNetDrain_GetJ(ChannelNet::CDrain* d);
FLOWCORE_API float FcChannelNetDrain_GetOutletQa(ChannelNet::CDrain* d);





//////////////////////////////////////////////////////////////////////////////
// connections (FcBPConn_*, FcBRConn_*, FcPRConn_*, FcDRConn_*, FcCaRConn_*, FcDPConn_*, FcRRConn_*)
// (engine/conn)
//////////////////////////////////////////////////////////////////////////////

#ifdef __cplusplus
namespace Flowcore {
class CBPConn;
class CBRConn;
class CBRConnUnit;
class CRRConn;
}  // namespace Flowcore
#endif

// Storage-plane connection: a drainage pump station between a storage gauge
// and a group of plane cells. Set-up order: create, SetSims,
// CreateDrainagePump, the pump's parameters, AddPlaneCell per cell, Configurate.
FLOWCORE_API Flowcore::CBPConn* FcBPConn_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API bool FcBPConn_SetSims(Flowcore::CBPConn* conn, BldgZero::CBldgZeroSim* storage, FcPlaneHandle* plane);
// Null for a bad storage gauge index; calling it again replaces the station.
FLOWCORE_API BldgZero::CDrainagePump* FcBPConn_CreateDrainagePump(Flowcore::CBPConn* conn, int storageGaugeIndex,
                                                                  int i, int j);
FLOWCORE_API bool FcBPConn_AddPlaneCell(Flowcore::CBPConn* conn, int i, int j);
FLOWCORE_API bool FcBPConn_Configurate(Flowcore::CBPConn* conn);
FLOWCORE_API FcPlaneGaugeHandle* FcBPConn_GetPlaneTwoWaterLevelGauge(Flowcore::CBPConn* conn);
FLOWCORE_API BldgZero::CBldgZeroWaterLevelGauge* FcBPConn_GetBldgZeroWaterLevelGauge(Flowcore::CBPConn* conn);

#ifdef __cplusplus
namespace Flowcore {
class CPRConnUnit;
class CPRConnUnitTerminalCell;
class CDRConn;
struct CDRConnUnit;
class CCaRConn;
struct CCaRConnUnit;
class CDPConn;
struct CDPConnUnit;
}  // namespace Flowcore
#endif

// Plane-river connection. Set-up: Create, SetSims, the settings,
// Configurate, SetEnable; then AddLeveeOneSim and ConfigurateWithLeveeOneSim
// per levee model. Units and terminal cells live as long as the connection.
FLOWCORE_API Flowcore::CPRConn* FcPRConn_Create(Flowcore::CCtrl* ctrl);
// True when both models were stored.
FLOWCORE_API bool FcPRConn_SetSims(Flowcore::CPRConn* conn, RiverOne::CRiverOneSim* river, FcPlaneHandle* plane);
FLOWCORE_API bool FcPRConn_Configurate(Flowcore::CPRConn* conn);
FLOWCORE_API void FcPRConn_SetLinkUpdateInterval(Flowcore::CPRConn* conn, double interval);
// side 1: right bank, other: left bank
FLOWCORE_API void FcPRConn_SetEnableLateralUnits(Flowcore::CPRConn* conn, uint8_t side, uint8_t value);
// end 1: river cell 0, other: the last cell; axis non-zero: face width dx
FLOWCORE_API void FcPRConn_SetEnableTerminalUnit(Flowcore::CPRConn* conn, uint8_t end, int32_t i, int32_t j,
                                                 uint8_t axis);
FLOWCORE_API void FcPRConn_SetRiverConnectionMode(Flowcore::CPRConn* conn, int32_t mode);
FLOWCORE_API void FcPRConn_SetSideOverFlowCoefThetaMode(Flowcore::CPRConn* conn, int32_t mode);
FLOWCORE_API void FcPRConn_SetExpressionOfRiverLine(Flowcore::CPRConn* conn, int32_t expression);
FLOWCORE_API void FcPRConn_SetEnable(Flowcore::CPRConn* conn, uint8_t flag);
FLOWCORE_API void FcPRConn_SetOnewayRToP(Flowcore::CPRConn* conn, uint8_t flag);
FLOWCORE_API void FcPRConn_SetEnableRiverWidth(Flowcore::CPRConn* conn, uint8_t flag);
FLOWCORE_API int32_t FcPRConn_GetUnitNum(Flowcore::CPRConn* conn);
// 16 bytes, little-endian: river cell, isRight, planeI, planeJ (int32 each).
// False, record untouched, for an index outside the units.
FLOWCORE_API bool FcPRConn_GetState(Flowcore::CPRConn* conn, int32_t index, void* record);
// Null when there is no unit (first) or no further unit (next).
FLOWCORE_API Flowcore::CPRConnUnit* FcPRConn_GetFirstConnUnit(Flowcore::CPRConn* conn);
FLOWCORE_API Flowcore::CPRConnUnit* FcPRConn_GetNextConnUnit(Flowcore::CPRConn* conn);
FLOWCORE_API bool FcPRConn_AddLeveeOneSim(Flowcore::CPRConn* conn, LeveeOne::CLeveeOneSim* levee);
// False (nothing attached) without breaches or without units on the levee's bank.
FLOWCORE_API bool FcPRConn_ConfigurateWithLeveeOneSim(Flowcore::CPRConn* conn, LeveeOne::CLeveeOneSim* levee);
FLOWCORE_API Flowcore::CPRConnUnitTerminalCell* FcPRConn_GetTerminalUnitAtFront(Flowcore::CPRConn* conn);
FLOWCORE_API Flowcore::CPRConnUnitTerminalCell* FcPRConn_GetTerminalUnitAtBack(Flowcore::CPRConn* conn);
FLOWCORE_API void FcPRConnUnit_SetEnable(Flowcore::CPRConnUnit* unit, uint8_t flag);
FLOWCORE_API float FcPRConnUnit_GetLength(Flowcore::CPRConnUnit* unit);
FLOWCORE_API float FcPRConnUnit_GetRiverGlev(Flowcore::CPRConnUnit* unit);
FLOWCORE_API float FcPRConnUnit_GetLeveelev(Flowcore::CPRConnUnit* unit);
FLOWCORE_API float FcPRConnUnit_GetPlaneGlev(Flowcore::CPRConnUnit* unit);
FLOWCORE_API uint8_t FcPRConnUnit_GetIsRight(Flowcore::CPRConnUnit* unit);
FLOWCORE_API int32_t FcPRConnUnit_GetPlaneI(Flowcore::CPRConnUnit* unit);
FLOWCORE_API int32_t FcPRConnUnit_GetPlaneJ(Flowcore::CPRConnUnit* unit);
FLOWCORE_API int32_t FcPRConnUnit_GetRiverI(Flowcore::CPRConnUnit* unit);
// Volume (m3) moved from the river to the plane since the last clear.
FLOWCORE_API float FcPRConnUnit_GetSumQa(Flowcore::CPRConnUnit* unit);
FLOWCORE_API void FcPRConnUnit_ClearSumQa(Flowcore::CPRConnUnit* unit);
FLOWCORE_API float FcPRConnUnitTerminalCell_GetSumQa(Flowcore::CPRConnUnitTerminalCell* cell);
FLOWCORE_API void FcPRConnUnitTerminalCell_ClearSumQa(Flowcore::CPRConnUnitTerminalCell* cell);
FLOWCORE_API int32_t FcPRConnUnitTerminalCell_GetRiverI(Flowcore::CPRConnUnitTerminalCell* cell);
// Storage-river connection: units of weirs, sluices or intakes (or one plain
// link) between a storage gauge and a stretch of a river. A unit's exchange
// is positive from the river into the storage.
FLOWCORE_API Flowcore::CBRConn* FcBRConn_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API bool FcBRConn_SetSims(Flowcore::CBRConn* conn, BldgZero::CBldgZeroSim* storage,
                                   RiverOne::CRiverOneSim* river);
// A structure at `position` drawing on [from, to] (distances along the river)
// and the storage gauge `gaugeIndex` (the first gauge when out of range). The
// unit's index goes to `unitIndex` when given. A unit whose range is empty
// or does not hold the position exchanges nothing.
FLOWCORE_API BldgZero::CWeir* FcBRConn_CreateWeir(Flowcore::CBRConn* conn, double position, double from,
                                                  double to, uint8_t flag, int gaugeIndex, int* unitIndex);
FLOWCORE_API BldgZero::CSluice* FcBRConn_CreateSluice(Flowcore::CBRConn* conn, double position, double from,
                                                      double to, uint8_t flag, int gaugeIndex, int* unitIndex);
FLOWCORE_API BldgZero::CIntake* FcBRConn_CreateIntake(Flowcore::CBRConn* conn, double position, double from,
                                                      double to, uint8_t flag, int gaugeIndex, int* unitIndex);
// Everything the storage receives passes on to the river at `position`; the
// gauge takes the river bed there as its ground level and shows the river's level.
FLOWCORE_API void FcBRConn_DirectConnect(Flowcore::CBRConn* conn, double position, uint8_t flag, int gaugeIndex);
FLOWCORE_API void FcBRConn_Configurate(Flowcore::CBRConn* conn);
FLOWCORE_API void FcBRConn_SetUseMainRiverWaterLevelWithHq(Flowcore::CBRConn* conn, int use);
// Null for an index outside 0 .. count - 1.
FLOWCORE_API Flowcore::CBRConnUnit* FcBRConn_GetUnit(Flowcore::CBRConn* conn, int index);
FLOWCORE_API int FcBRConn_GetUnitNum(Flowcore::CBRConn* conn);
FLOWCORE_API void FcBRConnUnit_SetRiverIsLower(Flowcore::CBRConnUnit* unit, int lower);
// Switches off the plane-river units whose river cell lies along the stretch
// of every unit (or of one unit), so the storage alone exchanges water there.
FLOWCORE_API void FcBRConn_SetPriorityThanPRConn(Flowcore::CBRConn* conn, Flowcore::CPRConn* prConn);
FLOWCORE_API void FcBRConnUnit_SetPriorityThanPRConn(Flowcore::CBRConnUnit* unit, Flowcore::CPRConn* prConn);

// River-river connection: one unit between a main river (may be null for a
// pump station into an estuary) and a second river. Discharges are positive
// from the second river into the main river.
FLOWCORE_API Flowcore::CRRConn* FcRRConn_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API bool FcRRConn_SetSims(Flowcore::CRRConn* conn, RiverOne::CRiverOneSim* mainRiver,
                                   RiverOne::CRiverOneSim* secondRiver);
// Confluence: the second river's last cell flows into main-river cell `mainCell`.
FLOWCORE_API bool FcRRConn_Connect(Flowcore::CRRConn* conn, int mainCell);
// Diversion from the main river's reach [from, to] (shifted into the river
// keeping its length) into the second river's first cell. False for an empty
// range or a main river with fewer than two cells: the structure is then
// freed, null is handed out and the previous unit stays.
FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithWeir(Flowcore::CRRConn* conn, double refPosition, double from,
                                                      double to, bool unused, BldgZero::CWeir** weir);
FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithSluice(Flowcore::CRRConn* conn, double refPosition, double from,
                                                        double to, bool unused, BldgZero::CSluice** sluice);
FLOWCORE_API bool FcRRConn_ConnectAsDiversionWithIntake(Flowcore::CRRConn* conn, double refPosition, double from,
                                                        double to, bool unused, BldgZero::CIntake** intake);
// Confluence through a drainage pump station owned by the unit.
FLOWCORE_API bool FcRRConn_ConnectAsConfluenceWithDrainagePump(Flowcore::CRRConn* conn, int mainCell,
                                                               BldgZero::CDrainagePump** pump);
FLOWCORE_API void FcRRConn_SetUseMainRiverWaterLevelWithHq(Flowcore::CRRConn* conn, bool use);
// A confluence that would make a river its own tributary, or names a cell
// that does not exist, is refused (logged) and exchanges nothing.
FLOWCORE_API void FcRRConn_Configurate(Flowcore::CRRConn* conn);
FLOWCORE_API float FcRRConn_GetCurrentConnQa(Flowcore::CRRConn* conn);
FLOWCORE_API float FcRRConn_GetRiver0CurrentWaterLevel(Flowcore::CRRConn* conn);
FLOWCORE_API float FcRRConn_GetRiver0CurrentDepth(Flowcore::CRRConn* conn);
FLOWCORE_API float FcRRConn_GetRiver1CurrentWaterLevel(Flowcore::CRRConn* conn);
FLOWCORE_API float FcRRConn_GetRiver1CurrentDepth(Flowcore::CRRConn* conn);

// Drain-river connection: drains hand their outlet discharge to river cells;
// drains merged into one group share the group drain's discharge. Set-up
// order: create, SetSims, Connect per drain, Configurate. GetSumQa is the
// volume (m3) passed since the last ClearSumQa.
FLOWCORE_API Flowcore::CDRConn* FcDRConn_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API void FcDRConn_SetSims(Flowcore::CDRConn* conn, RiverOne::CRiverOneSim* river,
                                   ChannelNet::CChannelNetSim* net);
FLOWCORE_API void FcDRConn_Connect(Flowcore::CDRConn* conn, int drainIndex, int riverCell);
FLOWCORE_API void FcDRConn_Configurate(Flowcore::CDRConn* conn);
FLOWCORE_API int FcDRConn_GetUnitNum(Flowcore::CDRConn* conn);
// Null on an empty connection and past the last unit.
FLOWCORE_API Flowcore::CDRConnUnit* FcDRConn_GetFirstConnUnit(Flowcore::CDRConn* conn);
FLOWCORE_API Flowcore::CDRConnUnit* FcDRConn_GetNextConnUnit(Flowcore::CDRConn* conn);
FLOWCORE_API float FcDRConnUnit_GetSumQa(Flowcore::CDRConnUnit* unit);
FLOWCORE_API void FcDRConnUnit_ClearSumQa(Flowcore::CDRConnUnit* unit);

// Catchment-river connection: runoff above lossRate (m/s) at a catchment or
// channel cell, times the area upstream of it and ratio, leaves the network
// and enters a river cell. Connect returns the unit id or -1.
FLOWCORE_API Flowcore::CCaRConn* FcCaRConn_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API void FcCaRConn_SetSims(Flowcore::CCaRConn* conn, RiverOne::CRiverOneSim* river,
                                    ChannelNet::CChannelNetSim* net);
FLOWCORE_API int FcCaRConn_Connect(Flowcore::CCaRConn* conn, double x, double y, int riverCell, float lossRate,
                                   float ratio, bool searchCatchments, bool searchChannels);
// Keeps one unit per catchment and per channel cell.
FLOWCORE_API void FcCaRConn_Configurate(Flowcore::CCaRConn* conn);
FLOWCORE_API int FcCaRConn_GetUnitNum(Flowcore::CCaRConn* conn);
// Null for an id never made or removed as a duplicate.
FLOWCORE_API Flowcore::CCaRConnUnit* FcCaRConn_GetUnit(Flowcore::CCaRConn* conn, int id);
FLOWCORE_API float FcCaRConnUnit_GetSumQa(Flowcore::CCaRConnUnit* unit);
FLOWCORE_API void FcCaRConnUnit_ClearSumQa(Flowcore::CCaRConnUnit* unit);

// Drain-plane connection: each drain hands its own outlet discharge to a
// plane cell, whose unit Connect creates when missing.
FLOWCORE_API Flowcore::CDPConn* FcDPConn_Create(Flowcore::CCtrl* ctrl);
FLOWCORE_API void FcDPConn_SetSims(Flowcore::CDPConn* conn, FcPlaneHandle* plane, ChannelNet::CChannelNetSim* net);
FLOWCORE_API void FcDPConn_Connect(Flowcore::CDPConn* conn, int drainIndex, int i, int j);
FLOWCORE_API void FcDPConn_Configurate(Flowcore::CDPConn* conn);
FLOWCORE_API int FcDPConn_GetUnitNum(Flowcore::CDPConn* conn);
FLOWCORE_API Flowcore::CDPConnUnit* FcDPConn_GetFirstConnUnit(Flowcore::CDPConn* conn);
FLOWCORE_API Flowcore::CDPConnUnit* FcDPConn_GetNextConnUnit(Flowcore::CDPConn* conn);
FLOWCORE_API float FcDPConnUnit_GetSumQa(Flowcore::CDPConnUnit* unit);
FLOWCORE_API void FcDPConnUnit_ClearSumQa(Flowcore::CDPConnUnit* unit);




