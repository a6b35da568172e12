#pragma once
// The kernel family of the plane model: seven per-unit phases of a step,
// chosen by the equation mode, and the lane kernels in their forms.

#include <cstdint>

#include "plane/plane_unit.h"

namespace PlaneTwo {

using UnitKernel = void (*)(CPlaneTwoSimUnit &);
using UnitCheck = int32_t (*)(CPlaneTwoSimUnit &);
// A halo exchange fills the unit's own halo from its neighbours in three
// phases, each run on every unit before the next begins: columns 0 and 31,
// then rows 0 and 31 (whole rows, so the corners come through the column
// phase of the unit below or above), then, in the modes with diagonal
// neighbours, the four corner cells directly. A unit writes only its own
// halo, so every phase runs on all units in parallel.
using UnitExchange = void (*)(CPlaneTwoSimUnit &, int phase);
inline constexpr int kHaloPhases = 3;
// Passed as the phase: all three phases in one pass, the same result when
// every unit runs it.
inline constexpr int kHaloOnePass = -1;

// Step-check answers.
inline constexpr int32_t kCheckNeither = 0;
inline constexpr int32_t kCheckReject = 3;
inline constexpr int32_t kCheckGrow = 4;

// Combination of two step-check answers; associative and commutative, so the
// result does not depend on how units are spread over threads.
inline int32_t CombineCheck(int32_t a, int32_t b)
{
    if (((a & 3) | (b & 3)) == 3)
        return kCheckReject;
    return ((a & 4) && (b & 4)) ? kCheckGrow : kCheckNeither;
}

struct PlaneKernelTable {
    UnitKernel depthUpdate = nullptr;
    UnitExchange exchangeState = nullptr;
    UnitKernel faceMask = nullptr;
    UnitExchange exchangeFaceMask = nullptr;
    UnitKernel momentum = nullptr;
    UnitExchange exchangeFlux = nullptr;
    UnitCheck stepCheck = nullptr;
    // The depth update weighs face discharges by the faces' porosity.
    bool porousDepths = false;
    // Face mask and momentum in one pass over the unit, where the momentum
    // reads no face mask of a halo cell; the face-mask exchange then goes
    // with the flux exchange. Null where the phases must stay apart.
    UnitKernel faceMaskMomentum = nullptr;
    // The step check in two parts: interior columns and halo columns of
    // rows 1 to 30. The answers joined by CombineCheck equal stepCheck's,
    // and the interior part sets the unit's nonFinite as stepCheck does.
    UnitCheck stepCheckInner = nullptr;
    UnitCheck stepCheckEdge = nullptr;
    // The momentum (with the face mask where faceMaskMomentum is set) and
    // the interior part of the step check in one pass, row by row: the
    // same values and answer as the two after each other. Null in the
    // modes whose momentum is cell by cell.
    UnitCheck momentumCheckInner = nullptr;
    // momentumCheckInner with the friction made from the roughness where the
    // unit's gn2 arrays are what it gives, and the slope flags read only
    // while they may hold more than swept-away marks: the same values and
    // answer from fewer arrays.
    UnitCheck momentumCheckInnerDerived = nullptr;
    // The depth update and momentumCheckInnerDerived in one pass, row by
    // row, before the state exchange (which then copies what the unit has
    // already worked out for its halo): the same values and answer as the
    // depth update, the state exchange and the momentum. Set where the face
    // mask goes with the momentum, the depth update has neither losses nor
    // porosity and the state exchange takes no corners; the state exchange
    // after it is then ExchangeStateLeftByDepthPass.
    UnitCheck depthMomentumCheckInnerDerived = nullptr;
};

// One form of the lane kernels (portable, 4, 8 or 16 lanes).
struct LaneKernels {
    const char *name;
    int lanes;
    UnitKernel depthUpdate[2][2]; // [porous][with losses]
    UnitKernel faceMask[3];       // plain, advective, porous
    UnitKernel momentum[3];       // inertial, advective, porous
    UnitCheck stepCheck;
    UnitKernel faceMaskMomentum; // plain face mask, then inertial momentum
    UnitCheck stepCheckInner;
    UnitCheck stepCheckEdge;
    UnitCheck momentumCheckInner[3];   // momentum[m], then stepCheckInner
    UnitCheck faceMaskMomentumCheckInner; // faceMaskMomentum, then stepCheckInner
    UnitCheck momentumCheckInnerDerived[3];      // momentumCheckInner[m], friction derived
    UnitCheck faceMaskMomentumCheckInnerDerived; // faceMaskMomentumCheckInner, the same
    UnitCheck depthFaceMaskMomentumCheckInnerDerived; // plain depth update, then the one above
};

const LaneKernels &LaneKernelsPortable();
const LaneKernels &LaneKernelsSse41();
// The four-lane form in the AVX encoding (processors with AVX).
const LaneKernels &LaneKernelsSse41Vex();
const LaneKernels &LaneKernelsAvx2();
// The eight-lane modes' kernels in sixteen lanes (processors with AVX-512 F,
// BW, VL and DQ).
const LaneKernels &LaneKernelsAvx512();

// Which forms may run. Auto takes the vector form of the mode's width when
// the processor has it, and for the eight-lane modes the sixteen-lane form
// where the processor has that; Upto256 stops at 256-bit registers;
// Portable always takes the portable form (results are the same bits in
// every form). The environment variable FLOWCORE_PLANE_SIMD=portable or
// FLOWCORE_PLANE_SIMD=avx2 sets Portable or Upto256 at load time.
enum class SimdChoice { Auto, Portable, Upto256 };
void SetSimdChoice(SimdChoice choice);
SimdChoice GetSimdChoice();
// The form that runs the kernels of a mode of the given width (4 or 8)
// under the choice.
const LaneKernels &SelectLaneKernels(int lanes);

// Which momentum the step's sweep runs: Derived (friction made again from
// the roughness, slope flags left alone once clean) or Stored (gn2 and the
// slope flags read every step, as the phases one after the other do). The
// same bits either way. The environment variable
// FLOWCORE_PLANE_FRICTION=stored sets Stored at load time.
enum class MomentumInputs { Derived, Stored };
void SetMomentumInputs(MomentumInputs inputs);
MomentumInputs GetMomentumInputs();

// Whether the step's sweep runs the depth update row by row with the
// momentum (WithMomentum) or as a pass of its own before the state exchange
// (Separate). The same bits either way. The environment variable
// FLOWCORE_PLANE_DEPTH=separate sets Separate at load time.
enum class DepthPass { WithMomentum, Separate };
void SetDepthPass(DepthPass pass);
DepthPass GetDepthPass();

// Sets the unit's frictionFromRoughness: whether gn2U and gn2V of every
// cell the momentum updates are, bit for bit, what the roughness of the
// face's two cells gives.
void NoteFrictionFromRoughness(CPlaneTwoSimUnit &u);

// Cell-by-cell momentum of the scalar modes.
void MomentumExact(CPlaneTwoSimUnit &u);
void MomentumFast(CPlaneTwoSimUnit &u);

// Fills the table for a stored mode; false when the mode is not one of the
// table's (the table is then left as it was).
bool FillKernelTable(PlaneKernelTable &table, int32_t storedMode, bool withLosses);

// Exchange entries and the operations around the kernels.
void ExchangeState(CPlaneTwoSimUnit &u, int phase);
void ExchangeStateWithCorners(CPlaneTwoSimUnit &u, int phase);
// ExchangeState in one pass after depthMomentumCheckInnerDerived: it copies
// only what that pass did not store already, the same bits.
void ExchangeStateLeftByDepthPass(CPlaneTwoSimUnit &u);
void ExchangeFaceMask(CPlaneTwoSimUnit &u, int phase);
void ExchangeFaceMaskAndMomFlux(CPlaneTwoSimUnit &u, int phase);
void ExchangeFlux(CPlaneTwoSimUnit &u, int phase);
void ExchangeFluxWithCorners(CPlaneTwoSimUnit &u, int phase);
void ExchangeCurState(CPlaneTwoSimUnit &u, int phase, bool corners);
void ExchangeStaticData(CPlaneTwoSimUnit &u, int phase, bool corners);
void CommitStep(CPlaneTwoSimUnit &u);

void StopMomentum(CPlaneTwoSimUnit &u);

void PrepareFaceCoefficients(CPlaneTwoSimUnit &u, bool enableIndependentGammaXY, float gammaValidMin,
                             float coefDragBuilding);


} // namespace PlaneTwo
