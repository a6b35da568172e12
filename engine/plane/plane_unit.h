#pragma once
// Cells, units and the unit record of the 2-D plane model.
//
// The plane is tiled by units of 32 x 32 cells: 30 x 30 interior cells and a
// one-cell halo ring holding copies of the neighbours' edge cells. Every
// per-cell quantity is a fixed array of 1024 elements so the kernels can run
// over whole units four or eight cells at a time.

#include <atomic>
#include <cstdint>

namespace PlaneTwo {

class CPlaneTwoSim;

inline constexpr int kUnitCells = 30;    // interior cells per unit side
inline constexpr int kUnitSide = 32;     // cells per unit side, halo included
inline constexpr int kUnitSize = 1024;   // cells per unit
inline constexpr int kFirstRowCell = 32; // first cell of interior row 1
inline constexpr int kLastRowCell = 992; // one past the last cell of row 30

inline constexpr float kGravity = 9.80665f;
inline constexpr float kFloatMax = 3.40282347e38f;

// Floor division and modulo by the unit size, also for negative indices.
inline int32_t FloorDiv30(int32_t i) { return i >= 0 ? i / 30 : -((-(int64_t)i + 29) / 30); }
inline int32_t FloorMod30(int32_t i) { return i - FloorDiv30(i) * 30; }

// Unit key: iu in the high 32 bits, ju (two's complement) in the low ones.
inline uint64_t MakeUnitUid(int32_t iu, int32_t ju)
{
    return ((uint64_t)(uint32_t)iu << 32) | (uint64_t)(uint32_t)ju;
}
inline int32_t UnitUidI(uint64_t uid) { return (int32_t)(uint32_t)(uid >> 32); }
inline int32_t UnitUidJ(uint64_t uid) { return (int32_t)(uint32_t)uid; }

inline uint64_t PlaneTwoUnitUid(int32_t i, int32_t j) { return MakeUnitUid(FloorDiv30(i), FloorDiv30(j)); }

// Always an interior cell of the unit that holds (i, j).
inline int32_t PlaneTwoCellIndexInUnit(int32_t i, int32_t j)
{
    return FloorMod30(i) + 33 + 32 * FloorMod30(j);
}

// Unit flag bits.
enum : uint8_t {
    kUnitUntouched = 1,   // nothing was ever set on the unit: it may be removed
    kUnitKeepActive = 2,  // holds a positive source: never idles
    kUnitNoValidCell = 4, // no valid cell: every pass skips it
};

// Unit activity.
enum : int32_t { kActivityComputed = 0, kActivityIdle = 1, kActivityRemovable = 2 };

// Neighbour slots, in link order.
enum : int {
    kNbW = 0, kNbE, kNbS, kNbN, kNbSW, kNbSE, kNbNW, kNbNE, kNeighbourCount
};

// A unit's worth of zeros: the kernels read it in place of the source
// arrays of a unit that has none, so such a unit does not stream them.
extern const float kZeroCells[kUnitSize];
// Every unit's interior mask (1 in rows and columns 1 to 30), shared so the
// kernels read one copy that stays in cache instead of each unit's own.
struct CellMask {
    alignas(64) uint8_t cells[kUnitSize];
};
extern const CellMask kInteriorCells;

inline constexpr uint64_t kSweepBaseStride = 16;

struct alignas(32) CPlaneTwoSimUnit {
    float cflMinStepsToZero = -kFloatMax;
    float cflMinStepsToZeroGrow = -kFloatMax;
    float speedMax = 10.0f;
    float depthValidMin = 0.001f;
    float cflLimit = 0;
    float cflLimitGrow = 0;
    int32_t countdown = 5;
    int32_t activity = kActivityComputed;
    CPlaneTwoSim *sim = nullptr;
    uint64_t uid = 0;
    float dt = 1, dx = 0, dy = 0;
    float invDt = 1, invDx = 0, invDy = 0;
    // Progress of the unit in the step's stage sweep; beside the links, which
    // a neighbour's task reads with it. A sweep counts from a base that is a
    // multiple of kSweepBaseStride: base + 2 * stages done, plus 1 while a
    // stage runs.
    std::atomic<uint64_t> sweepState{0};
    CPlaneTwoSimUnit *neighbours[kNeighbourCount] = {};
    uint8_t flags = kUnitUntouched;
    // Set when the unit ran the kernels of the step being computed; the
    // step commits and clears exchange inputs of exactly these units.
    bool computedThisStep = false;
    // The depth update with losses wrote lossDepthNext in this step.
    bool lossPending = false;
    // The last step check met a value that is not a finite number.
    bool nonFinite = false;
    // cellDischarge was written since it was last cleared.
    bool dischargeWritten = false;
    // qaVarPlus or qmEnvPlus was ever written; until then both are zero.
    bool sourcesWritten = false;
    // Whether gn2U and gn2V are what the roughness gives: 1 yes, 0 no, -1
    // not looked at since the roughness or its halo last changed (the
    // momentum that derives its friction looks, NoteFrictionFromRoughness).
    int8_t frictionFromRoughness = -1;
    // isSlopeUV of rows 1 to 30 holds no flag but the swept-away mark (4):
    // set by the vector momentum once it cleared the others.
    bool slopeMarksOnly = false;
    // Boundary conditions that hold a pointer to the unit: it is never removed.
    int32_t pins = 0;
    // Scratch of one step, each written by the unit's own task: the interior
    // part of the step check, and whether the new depths wet the interior
    // and which interior edges (1 west, 2 east, 4 south, 8 north).
    int32_t checkCode = 0;
    bool interiorWet = false;
    uint8_t wetEdges = 0;

    // Time level n (cur) and n+1 (next); the commit swaps the pointers.
    float *curDep, *curQx, *curQy, *curU, *curV;
    float *nextDep, *nextQx, *nextQy, *nextU, *nextV;

    alignas(32) float wlev[kUnitSize];
    alignas(32) float glev[kUnitSize];
    alignas(32) float roughness[kUnitSize];
    alignas(32) float buildingRatio[kUnitSize];
    alignas(32) float gammaU[kUnitSize];
    alignas(32) float gammaV[kUnitSize];
    alignas(32) float qaVarPlus[kUnitSize];
    alignas(32) float qaVarMinus[kUnitSize];
    alignas(32) float qmEnvPlus[kUnitSize];
    alignas(32) float qmEnvMinus[kUnitSize];
    alignas(32) float cellsValue[kUnitSize];
    alignas(32) float exchangeVolume[kUnitSize];
    alignas(32) float exchangeVolumeSum[kUnitSize];
    // What the sinks and drainage (qmEnvMinus) took in the step (m3), and
    // in all accepted steps of the unit.
    alignas(32) float sinkVolume[kUnitSize];
    double sinkVolumeSum = 0;
    alignas(32) float cellDischarge[kUnitSize];
    alignas(32) float lossDepth[kUnitSize];
    alignas(32) float lossDepthNext[kUnitSize];
    alignas(32) uint8_t isSlopeUV[kUnitSize];
    alignas(32) uint8_t validS[kUnitSize];
    alignas(32) uint8_t wetFlag[kUnitSize];
    alignas(32) uint8_t validU[kUnitSize];
    alignas(32) uint8_t validV[kUnitSize];
    alignas(32) uint8_t cellCode[kUnitSize];
    alignas(32) float flow[10][kUnitSize];
    alignas(32) uint8_t interior[kUnitSize];
    alignas(32) uint8_t faceActiveU[kUnitSize];
    alignas(32) uint8_t faceActiveV[kUnitSize];
    alignas(32) float gn2U[kUnitSize];
    alignas(32) float gn2V[kUnitSize];
    alignas(32) float invGammaU[kUnitSize];
    alignas(32) float invGammaV[kUnitSize];
    alignas(32) float dragU[kUnitSize];
    alignas(32) float dragV[kUnitSize];
    alignas(32) float momFluxUU[kUnitSize];
    alignas(32) float momFluxUV[kUnitSize];
    alignas(32) float momFluxVU[kUnitSize];
    alignas(32) float momFluxVV[kUnitSize];

    CPlaneTwoSimUnit();
    CPlaneTwoSimUnit(const CPlaneTwoSimUnit &) = delete;
    CPlaneTwoSimUnit &operator=(const CPlaneTwoSimUnit &) = delete;

    // Kernels run on the unit only when this holds.
    bool IsComputed() const { return activity == kActivityComputed && !(flags & kUnitNoValidCell); }
    // Active for counting and for the halo exchange.
    bool IsActiveForExchange() const { return (flags & kUnitKeepActive) || countdown == 5; }
    void Touch() { if (!(flags & kUnitNoValidCell)) flags &= (uint8_t)~kUnitUntouched; }
    void KeepActive() { if (!(flags & kUnitNoValidCell)) flags |= kUnitKeepActive; }
    void Rearm() { countdown = 5; activity = kActivityComputed; }
    // Every write to cellDischarge goes through here first.
    void MarkDischargeWritten();

    // dt with its inverse and the wave-speed bounds derived from it.
    void SetDt(float dtNew);
    int32_t Iu() const { return UnitUidI(uid); }
    int32_t Ju() const { return UnitUidJ(uid); }
};

} // namespace PlaneTwo
