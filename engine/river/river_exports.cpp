// Exported functions of the river model, its structures and its assimilation.

#include <memory>

#include "Flowcore.h"
#include "core/ctrl.h"
#include "river_assim.h"
#include "river_bcond.h"
#include "river_sim.h"
#include "river_structures.h"
#include "river/sections/traverse_circle.h"

using RiverOne::CBCond;
using RiverOne::CRiverOneSim;
using RiverOne::CRiverTraverse;

namespace {

// Adds a structure without a time series. The id doubles as the index into bconds, which is how
// the object is found again; on a negative id the handle is set to null. `out` may be null when
// only the id is wanted.
int AddStructure(CRiverOneSim* river, int cell, int kind, CBCond** out) {
  const int id = river->AddBCondInlet(cell, kind, nullptr, 0);
  if (out) *out = id >= 0 ? river->bconds[static_cast<size_t>(id)].get() : nullptr;
  return id;
}

// The cast is unchecked: the handle must come from FcRiver_AddBcondMovableWeir, as any other kind
// of condition would be read with the wrong layout.
RiverOne::CMovableWeir& Movable(CBCond* b) { return static_cast<RiverOne::CMovableWeir&>(*b); }

}  // namespace

// The control receives the new river through a unique_ptr, so the caller must not delete the
// returned pointer.
FLOWCORE_API CRiverOneSim* FcRiver_Create(Flowcore::CCtrl* ctrl) {
  return ctrl->RegisterSim(std::make_unique<CRiverOneSim>());
}

FLOWCORE_API void FcRiver_SetRiverId(CRiverOneSim* river, int id) { river->riverId = id; }

// The largest step comes first, then the smallest. Both are stored as given, without checking
// their order.
FLOWCORE_API void FcRiver_SetDtRange(CRiverOneSim* river, float dtMax, float dtMin) {
  river->dtMax = dtMax;
  river->dtMin = dtMin;
}

FLOWCORE_API void FcRiver_SetDxMax(CRiverOneSim* river, float dxMax) { river->dxMax = dxMax; }
FLOWCORE_API void FcRiver_SetDepthValidMin(CRiverOneSim* river, float d) { river->depthValidMin = d; }
FLOWCORE_API void FcRiver_SetAreaValidMin(CRiverOneSim* river, float a) { river->areaValidMin = a; }
FLOWCORE_API void FcRiver_SetSteadyFlowAlpha(CRiverOneSim* river, float a) { river->steadyAlpha = a; }
FLOWCORE_API void FcRiver_SetSteadyFlowBeta(CRiverOneSim* river, float b) { river->steadyBeta = b; }

// These are static members, so the setting applies to every river and the river argument is
// ignored. The second value is kept at twice the first: 5 steps also store 10.
FLOWCORE_API void FcRiver_SetCflMinStepsToZero(CRiverOneSim*, float steps) {
  CRiverOneSim::cflMinSteps = steps;
  CRiverOneSim::cflMinSteps2 = 2.0f * steps;
}

FLOWCORE_API void FcRiver_EnableBackwardCompatiblemUseHq(CRiverOneSim* river, uint8_t flag) {
  river->backwardHq = flag;
}

// Each call appends another section and leaves earlier ones in place. The initialiser is
// positional and puts flagB before flagA, so it depends on the member order of the struct.
FLOWCORE_API void FcRiver_SetEnableOverflowSection(CRiverOneSim* river, double from, double to,
                                                   uint8_t flagA, uint8_t flagB) {
  river->overflowSections.push_back({flagB, flagA, from, to});
}

// Only the value 1 has an effect; passing 0 leaves an earlier setting on.
FLOWCORE_API void FcRiver_SetEnableReverseOverflow(CRiverOneSim* river, uint8_t flag) {
  if (flag == 1) river->reverseOverflow = 1;
}

FLOWCORE_API void FcRiver_AddLg(CRiverOneSim* river, double distance, double x, double y) {
  river->mainLine.Add(distance, x, y);
}

// Side 0 adds to sideLine1, any other value to sideLine2.
FLOWCORE_API void FcRiver_AddSideLg(CRiverOneSim* river, uint8_t side, double distance, double x,
                                    double y) {
  (side ? river->sideLine2 : river->sideLine1).Add(distance, x, y);
}

FLOWCORE_API CRiverTraverse* FcRiver_AddTr(CRiverOneSim* river, double distance, float roughness,
                                           const float* points, int numFloats, float depthStep) {
  return river->builder.AddTr(distance, roughness, points, numFloats, depthStep);
}

// Roughness is an array here and follows the points, whereas FcRiver_AddTr takes a single value
// before them. Both arrays are float pointers, so the compiler does not catch a swap.
FLOWCORE_API CRiverTraverse* FcRiver_AddTrDistributedRoughness(CRiverOneSim* river, double distance,
                                                               const float* points,
                                                               const float* roughness, int numFloats,
                                                               int leveeIndex1, int leveeIndex2,
                                                               float depthStep) {
  return river->builder.AddTrDistributedRoughness(distance, points, roughness, numFloats,
                                                  leveeIndex1, leveeIndex2, depthStep);
}

// Roughness, bed elevation and diameter are all plain floats, so only their order tells them
// apart.
FLOWCORE_API CRiverTraverse* FcRiver_AddTrCircle(CRiverOneSim* river, double distance,
                                                 float roughness, float bedElevation,
                                                 float diameter) {
  return river->builder.AddTrCircle(distance, roughness, bedElevation, diameter);
}

// The result is turned into an explicit 1 or 0 for callers across the C interface.
FLOWCORE_API uint8_t FcRiver_FinishLgTr(CRiverOneSim* river) { return river->FinishLgTr() ? 1 : 0; }

FLOWCORE_API int FcRiver_Configurate(CRiverOneSim* river) { return river->Configurate() ? 1 : 0; }

// The index is a cell index, from 0 to FcRiver_GetTrN - 1; anything outside gives null.
FLOWCORE_API CRiverTraverse* FcRiver_GetTr(CRiverOneSim* river, int i) {
  if (i < 0 || i >= river->CellCount()) return nullptr;
  return river->Section(i);
}

// Gives the same number as FcRiver_GetCellNum, because sections are looked up by cell.
FLOWCORE_API int FcRiver_GetTrN(CRiverOneSim* river) { return river->CellCount(); }

// Returns what AddBCondInlet gives, the condition's id; the same holds for the other functions
// that add conditions.
FLOWCORE_API int FcRiver_AddBCondInletQTs(CRiverOneSim* river, int cell, const float* pairs,
                                          int count) {
  return river->AddBCondInlet(cell, RiverOne::kBcInletQ, pairs, count);
}

FLOWCORE_API int FcRiver_AddBCondQaTs(CRiverOneSim* river, int cell, const float* pairs, int count) {
  return river->AddBCondInlet(cell, RiverOne::kBcLateral, pairs, count);
}

// A wall has no series, hence the null pointer and zero count.
FLOWCORE_API int FcRiver_AddBCondClose(CRiverOneSim* river, int cell) {
  return river->AddBCondInlet(cell, RiverOne::kBcClosed, nullptr, 0);
}

FLOWCORE_API int FcRiver_AddBCondSemiperU(CRiverOneSim* river, int cell) {
  return river->AddBCondInlet(cell, RiverOne::kBcCriticalOutlet, nullptr, 0);
}

FLOWCORE_API int FcRiver_AddBCondEstuary(CRiverOneSim* river, int cell, const float* pairs,
                                         int count) {
  return river->AddBCondInlet(cell, RiverOne::kBcEstuary, pairs, count);
}

// The structure functions differ only in the kind they pass. The handle written to `out` points to
// an object the river owns.
FLOWCORE_API int FcRiver_AddBcondWeir(CRiverOneSim* river, int cell, CBCond** out) {
  return AddStructure(river, cell, RiverOne::kBcWeir, out);
}

FLOWCORE_API int FcRiver_AddBcondSluice(CRiverOneSim* river, int cell, CBCond** out) {
  return AddStructure(river, cell, RiverOne::kBcSluice, out);
}

FLOWCORE_API int FcRiver_AddBcondIntake(CRiverOneSim* river, int cell, CBCond** out) {
  return AddStructure(river, cell, RiverOne::kBcIntake, out);
}

// The handle from this call is the one the FcRiverBCondMovableWeir functions expect.
FLOWCORE_API int FcRiver_AddBcondMovableWeir(CRiverOneSim* river, int cell, CBCond** out) {
  return AddStructure(river, cell, RiverOne::kBcMovableWeir, out);
}

FLOWCORE_API void FcRiverBCondMovableWeir_SetActionWaterDepth(CBCond* weir, float lower,
                                                              float upper) {
  Movable(weir).SetActionWaterDepth(lower, upper);
}

// The speeds are written straight into the object, raising first, with no check of sign or size.
FLOWCORE_API void FcRiverBCondMovableWeir_SetSpeed(CBCond* weir, float raising, float lowering) {
  Movable(weir).raisingSpeed = raising;
  Movable(weir).loweringSpeed = lowering;
}

FLOWCORE_API void FcRiverBCondMovableWeir_SetUsualHeight(CBCond* weir, float height) {
  Movable(weir).SetUsualHeight(height);
}

// The width belongs to the object returned by Weir(), not to the movable weir itself.
FLOWCORE_API void FcRiverBCondMovableWeir_SetWidth(CBCond* weir, float width) {
  Movable(weir).Weir().width = width;
}

FLOWCORE_API float FcRiverBCondMovableWeir_GetElevation(CBCond* weir) {
  return Movable(weir).crestElevation;
}

FLOWCORE_API int FcRiver_GetCellNum(CRiverOneSim* river) { return river->CellCount(); }
// Cell values live in separate units, so the float getters have the river gather them, with the
// kOut constant choosing the quantity.
FLOWCORE_API float* FcRiver_GetA(CRiverOneSim* river) { return river->GatherFloat(CRiverOneSim::kOutA); }
FLOWCORE_API float* FcRiver_GetQ(CRiverOneSim* river) { return river->GatherFloat(CRiverOneSim::kOutQ); }
FLOWCORE_API double FcRiver_GetOutflowVolume(CRiverOneSim* river) { return river->OutflowVolume(); }
FLOWCORE_API double FcRiver_GetHeldVolume(CRiverOneSim* river) { return river->HeldVolume(); }
FLOWCORE_API float* FcRiver_GetU(CRiverOneSim* river) { return river->GatherFloat(CRiverOneSim::kOutU); }
FLOWCORE_API float* FcRiver_GetWlev(CRiverOneSim* river) {
  return river->GatherFloat(CRiverOneSim::kOutWlev);
}
FLOWCORE_API float* FcRiver_GetDep(CRiverOneSim* river) {
  return river->GatherFloat(CRiverOneSim::kOutDep);
}
FLOWCORE_API float* FcRiver_GetBedz(CRiverOneSim* river) {
  return river->GatherFloat(CRiverOneSim::kOutBed);
}
FLOWCORE_API uint8_t* FcRiver_GetIsOver(CRiverOneSim* river) { return river->GatherOverflow(); }
FLOWCORE_API uint8_t* FcRiver_GetDepthCode(CRiverOneSim* river) { return river->GetDepthCode(); }

// The centres are handed out as a flat run of doubles, which holds only while their element type
// consists of doubles without padding.
FLOWCORE_API const double* FcRiver_GetOg(CRiverOneSim* river) {
  return reinterpret_cast<const double*>(river->centres.data());
}

// This points into the river's own vector, so it becomes invalid once that vector reallocates.
FLOWCORE_API const double* FcRiver_GetOgs(CRiverOneSim* river) { return river->distances.data(); }

// An index out of range gives 0.0, which can also be a real distance, so callers should check the
// index themselves.
FLOWCORE_API double FcRiver_IToS(CRiverOneSim* river, int i) {
  if (i < 0 || i >= river->CellCount()) return 0.0;
  return river->distances[static_cast<size_t>(i)];
}

// The centre of the returned cell can lie on either side of the distance.
FLOWCORE_API int FcRiver_SToI(CRiverOneSim* river, double distance) { return river->SToI(distance); }

// The stream is dereferenced at once and must not be null; the same goes for loading.
FLOWCORE_API void FcRiver_SaveVar(CRiverOneSim* river, FlowcoreStream* stream) { river->SaveVar(*stream); }
FLOWCORE_API void FcRiver_LoadVar(CRiverOneSim* river, FlowcoreStream* stream) { river->LoadVar(*stream); }

// The assimilation control takes ownership of the object, which keeps a plain pointer to the
// river, so the river must outlive it. The river's id is copied here, and a later change does not
// reach the copy.
FLOWCORE_API RiverOne::CAssim* FcRiver_CreateAssim(Flowcore::CAssimCtrl* assim, CRiverOneSim* river) {
  return assim->Register(std::make_unique<RiverOne::CAssim>(river));
}

// The river's cells must exist by now: the index is checked against the current count and the
// cell's section pointer is stored.
FLOWCORE_API int FcRiverAssim_Register(RiverOne::CAssim* assim, int cell, int tag) {
  return assim->Register(cell, tag);
}

// Both arrays must hold `count` values. A bad point or a count of zero or less is ignored, and a
// second call replaces the earlier table.
FLOWCORE_API void FcRiverAssim_RegisterHQTable(RiverOne::CAssim* assim, int point, float* levels,
                                               float* discharges, int count) {
  assim->RegisterHqTable(point, levels, discharges, count);
}

// The depth is only stored here; the correction changes at the next Update.
FLOWCORE_API void FcRiverAssim_UpdateObservation(RiverOne::CAssim* assim, int point, float depth) {
  assim->UpdateObservation(point, depth);
}

// Nothing is left to finish, since each point is usable as soon as it is registered.
FLOWCORE_API void FcRiverAssim_FinishRegister(RiverOne::CAssim*) {}
