// The FcPlane_ family: plain exported functions over the plane handle.
#include <memory>

#include "Flowcore.h"
#include "core/callbacks.h"
#include "core/ctrl.h"
#include "plane/plane_sim.h"

using PlaneTwo::CPlaneTwoSim;

namespace {

// An array of the output cursor's unit; null without a current unit.
template <class T>
const T* UnitArray(CPlaneTwoSim* plane, T (PlaneTwo::CPlaneTwoSimUnit::*array)[PlaneTwo::kUnitSize])
{
    // The result points into the unit's own storage, not at a copy, so it shows later changes and
    // belongs to the unit under the cursor at the time of the call.
    const PlaneTwo::CPlaneTwoSimUnit* u = plane->OutputUnit();
    return u ? u->*array : nullptr;
}

}  // namespace

// Ownership moves to the controller; the returned handle is for use only and the caller must not
// delete it.
FLOWCORE_API CPlaneTwoSim* FcPlane_Create(Flowcore::CCtrl* ctrl)
{
    auto sim = std::make_unique<CPlaneTwoSim>();
    // Keeps the getter's address rather than its result, so the callback can be fetched when it is
    // needed.
    sim->printLogSource = &Flowcore::GetPrintLogCallback;
    return ctrl->RegisterSim(std::move(sim));
}

FLOWCORE_API void FcPlane_SetDxy(CPlaneTwoSim* plane, double dx, double dy) { plane->SetDxy(dx, dy); }

FLOWCORE_API bool FcPlane_SetCallbackUserData(CPlaneTwoSim* plane, void* user)
{
    // Only the pointer is stored, so the data behind it must outlive its use by the callbacks.
    plane->callbackUserData = user;
    return true;
}

FLOWCORE_API bool FcPlane_SetCallbackGetGroundData(CPlaneTwoSim* plane, PlaneGroundDataCallback callback)
{
    // Replaces the earlier callback. The true returned is unconditional and says nothing about the
    // pointer, which may be null.
    plane->groundDataCallback = callback;
    return true;
}

FLOWCORE_API bool FcPlane_SetCallbackGetGroundDataAhead(CPlaneTwoSim* plane, PlaneGroundDataAheadCallback callback)
{
    plane->groundDataAheadCallback = callback;
    return true;
}

FLOWCORE_API void FcPlane_SetDtRange(CPlaneTwoSim* plane, float dtMax, float dtMin) { plane->SetDtRange(dtMax, dtMin); }
FLOWCORE_API void FcPlane_Configurate(CPlaneTwoSim* plane) { plane->Configurate(); }
FLOWCORE_API void FcPlane_SetEquationMode(CPlaneTwoSim* plane, int32_t mode) { plane->SetEquationMode(mode); }
FLOWCORE_API void FcPlane_SetCflMinStepsToZero(CPlaneTwoSim* plane, float steps) { plane->SetCflMinStepsToZero(steps); }

FLOWCORE_API void FcPlane_SetTimeOfStopCallingCalcEqMotAnyMore(CPlaneTwoSim* plane, double time)
{
    plane->timeOfStopCallingCalcEqMotAnyMore = time;
}

FLOWCORE_API void FcPlane_SetDtAfterStopCallingCalcEqMotAnyMore(CPlaneTwoSim*, float) {}

FLOWCORE_API void FcPlane_SetEnableBuildingSweptAwayIndex(CPlaneTwoSim* plane, uint8_t flag)
{
    plane->enableBuildingSweptAwayIndex = flag != 0;
}

FLOWCORE_API void FcPlane_SetLogBuildingSweptAwayIndex(CPlaneTwoSim* plane, uint8_t flag)
{
    plane->logBuildingSweptAwayIndex = flag != 0;
}

// Both settings are written at every call, so a caller that wants to change only the depth must
// repeat the clip flag; passing 0 turns clipping off.
FLOWCORE_API void FcPlane_SetDepthValidMin(CPlaneTwoSim* plane, float depth, uint8_t clip)
{
    plane->depthValidMin = depth;
    plane->clipDepthOutput = clip != 0;
}

FLOWCORE_API void FcPlane_SetSpeedMax(CPlaneTwoSim* plane, float speed) { plane->speedMax = speed; }
FLOWCORE_API void FcPlane_SetGammaValidMin(CPlaneTwoSim* plane, float gamma) { plane->gammaValidMin = gamma; }
// PrepareFaceCoefficients takes a coefficient of this name and computes a face's drag as (1 -
// gamma) * coefficient / 2 / gamma: an opening of 0.5 with a coefficient of 2 gives 1.0, and a
// fully open face gives none.
FLOWCORE_API void FcPlane_SetCoefDragBuilding(CPlaneTwoSim* plane, float coefficient)
{
    plane->coefDragBuilding = coefficient;
}
// While this is off, PrepareFaceCoefficients overwrites both face openings from the building
// ratios of the adjoining cells: 0.2 and 0.4 leave 1 - 0.3 = 0.7. Openings set separately for U
// and V survive only when it is on.
FLOWCORE_API void FcPlane_SetEnableIndependentGammaXY(CPlaneTwoSim* plane, uint8_t flag)
{
    plane->enableIndependentGammaXY = flag != 0;
}

FLOWCORE_API void FcPlane_SetQaVar(CPlaneTwoSim* plane, int32_t i, int32_t j, float q) { plane->SetQaVar(i, j, q); }
FLOWCORE_API void FcPlane_AddQaVar(CPlaneTwoSim* plane, int32_t i, int32_t j, float q) { plane->AddQaVar(i, j, q); }
FLOWCORE_API void FcPlane_SetQmEnv(CPlaneTwoSim* plane, int32_t i, int32_t j, float r) { plane->SetQmEnv(i, j, r); }
FLOWCORE_API void FcPlane_AddQmEnv(CPlaneTwoSim* plane, int32_t i, int32_t j, float r) { plane->AddQmEnv(i, j, r); }
// A gauge's SetCellsValue switches this back on whenever it finds it off, so turning it off here
// does not last while such a gauge is in use.
FLOWCORE_API void FcPlane_EnableQaEnvMinus(CPlaneTwoSim* plane, uint8_t flag) { plane->EnableQaEnvMinus(flag != 0); }
FLOWCORE_API void FcPlane_SetPrecip(CPlaneTwoSim* plane, int32_t i, int32_t j, float p) { plane->SetPrecip(i, j, p); }
FLOWCORE_API void FcPlane_SetPrecipCells(CPlaneTwoSim* plane, const int32_t* cells, int32_t count, float p,
                                         uint64_t cellsStamp)
{
    // A null or empty list is dropped together with its stamp. It therefore does not clear
    // precipitation set earlier; that takes a call with the cells and a rate of zero.
    if (cells && count > 0)
        plane->SetPrecipCells(cells, count, p, cellsStamp);
}

FLOWCORE_API int32_t FcPlane_SetGroundLevel(CPlaneTwoSim* plane, int32_t i, int32_t j, float z)
{
    return plane->SetGroundLevel(i, j, z);
}

FLOWCORE_API void FcPlane_SetDepth(CPlaneTwoSim* plane, int32_t i, int32_t j, float h) { plane->SetDepth(i, j, h); }

FLOWCORE_API bool FcPlane_ActivateCell(CPlaneTwoSim* plane, int32_t i, int32_t j, uint8_t flag)
{
    // The flag byte is passed on unreduced, and CellFlag selects the cell itself here, its U or V
    // face in the two functions below. True is returned whatever the call did.
    plane->ActivateCell(i, j, flag, CPlaneTwoSim::CellFlag::S);
    return true;
}

FLOWCORE_API bool FcPlane_ActivateCellU(CPlaneTwoSim* plane, int32_t i, int32_t j, uint8_t flag)
{
    plane->ActivateCell(i, j, flag, CPlaneTwoSim::CellFlag::U);
    return true;
}

FLOWCORE_API bool FcPlane_ActivateCellV(CPlaneTwoSim* plane, int32_t i, int32_t j, uint8_t flag)
{
    plane->ActivateCell(i, j, flag, CPlaneTwoSim::CellFlag::V);
    return true;
}

FLOWCORE_API int32_t FcPlane_GetUnitNum(CPlaneTwoSim* plane) { return plane->GetUnitNum(); }
FLOWCORE_API double FcPlane_GetSinkVolume(CPlaneTwoSim* plane) { return plane->SinkVolume(); }
FLOWCORE_API double FcPlane_GetFixedLevelVolume(CPlaneTwoSim* plane) { return plane->FixedLevelVolume(); }
// Places the output cursor that the getters below read through OutputUnit, so it must succeed
// before they can return a unit's data.
FLOWCORE_API bool FcPlane_SetFirstUnit(CPlaneTwoSim* plane) { return plane->SetFirstUnit(); }
FLOWCORE_API bool FcPlane_SetNextUnit(CPlaneTwoSim* plane) { return plane->SetNextUnit(); }

// Gives the plane indices of the unit's halo corner, array cell 0, not of its first inner cell: Iu
// of 2 gives 2 * 30 - 1 = 59, and inner column 1 is then plane column 60.
FLOWCORE_API void FcPlane_GetIj0(CPlaneTwoSim* plane, int32_t* i0, int32_t* j0)
{
    const PlaneTwo::CPlaneTwoSimUnit* u = plane->OutputUnit();
    // Without a current unit both outputs stay untouched, so the caller must initialise them to
    // notice this.
    if (!u)
        return;
    *i0 = u->Iu() * 30 - 1;
    *j0 = u->Ju() * 30 - 1;
}

// The row length of the unit arrays, halo included: it is the stride for indexing them, while
// neighbouring units lie only 30 cells apart.
FLOWCORE_API int32_t FcPlane_GetIm(CPlaneTwoSim*) { return PlaneTwo::kUnitSide; }
FLOWCORE_API int32_t FcPlane_GetJm(CPlaneTwoSim*) { return PlaneTwo::kUnitSide; }
FLOWCORE_API bool FcPlane_IsActive(CPlaneTwoSim* plane)
{
    const PlaneTwo::CPlaneTwoSimUnit* u = plane->OutputUnit();
    // False means either an inactive unit or no current unit at all.
    return u && u->IsActiveForExchange();
}
FLOWCORE_API const float* FcPlane_GetWlev(CPlaneTwoSim* plane) { return UnitArray(plane, &PlaneTwo::CPlaneTwoSimUnit::wlev); }
FLOWCORE_API const float* FcPlane_GetGlev(CPlaneTwoSim* plane) { return UnitArray(plane, &PlaneTwo::CPlaneTwoSimUnit::glev); }
FLOWCORE_API const float* FcPlane_GetDep(CPlaneTwoSim* plane) { return plane->OutputDep(); }
// CommitStep swaps curDep with nextDep, so a pointer fetched before a step may address the other
// buffer after it; fetch it again after each step. As curDep is a pointer and not an array member,
// UnitArray cannot serve it.
FLOWCORE_API const float* FcPlane_GetDepUnclipped(CPlaneTwoSim* plane)
{
    const PlaneTwo::CPlaneTwoSimUnit* u = plane->OutputUnit();
    return u ? u->curDep : nullptr;
}
FLOWCORE_API const float* FcPlane_GetU(CPlaneTwoSim* plane) { return plane->OutputU(); }
FLOWCORE_API const float* FcPlane_GetV(CPlaneTwoSim* plane) { return plane->OutputV(); }
// Holds bits rather than a plain flag: the cell-by-cell momentum kernels clear all but the bit of
// value 4 in the inner cells.
FLOWCORE_API const uint8_t* FcPlane_GetIsSlopeUV(CPlaneTwoSim* plane) { return UnitArray(plane, &PlaneTwo::CPlaneTwoSimUnit::isSlopeUV); }
FLOWCORE_API const uint8_t* FcPlane_GetValidS(CPlaneTwoSim* plane) { return UnitArray(plane, &PlaneTwo::CPlaneTwoSimUnit::validS); }
// PrepareFaces zeroes a face when either adjoining cell is invalid or its opening is below the
// threshold, so this can be zero although both cells are valid.
FLOWCORE_API const uint8_t* FcPlane_GetValidU(CPlaneTwoSim* plane) { return UnitArray(plane, &PlaneTwo::CPlaneTwoSimUnit::validU); }
FLOWCORE_API const uint8_t* FcPlane_GetValidV(CPlaneTwoSim* plane) { return UnitArray(plane, &PlaneTwo::CPlaneTwoSimUnit::validV); }
