// Kernel selection, the cell-by-cell momentum kernels, the exchanges between
// neighbouring units and the per-unit operations around the kernels.
#include "plane/plane_kernels.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "plane/plane_approx.h"

namespace PlaneTwo {

// ---------------------------------------------------------------------------
// Form selection

namespace {
std::atomic<int> g_simdChoice{-1};
std::atomic<int> g_momentumInputs{-1};
std::atomic<int> g_depthPass{-1};

// A form chosen by a setter, or else once from the environment: the form
// of the word the variable reads, `usual` where it reads none of them.
struct FormWord {
    const char *word;
    int form;
};
int ChosenForm(std::atomic<int> &choice, const char *variable, std::initializer_list<FormWord> words, int usual)
{
    int c = choice.load();
    if (c < 0) {
        c = usual;
        if (const char *env = std::getenv(variable))
            for (const FormWord &w : words)
                if (std::strcmp(env, w.word) == 0)
                    c = w.form;
        choice.store(c);
    }
    return c;
}
}

void SetDepthPass(DepthPass pass) { g_depthPass.store((int)pass); }

DepthPass GetDepthPass()
{
    return (DepthPass)ChosenForm(g_depthPass, "FLOWCORE_PLANE_DEPTH", {{"separate", (int)DepthPass::Separate}},
                                 (int)DepthPass::WithMomentum);
}

void SetMomentumInputs(MomentumInputs inputs) { g_momentumInputs.store((int)inputs); }

MomentumInputs GetMomentumInputs()
{
    return (MomentumInputs)ChosenForm(g_momentumInputs, "FLOWCORE_PLANE_FRICTION",
                                      {{"stored", (int)MomentumInputs::Stored}}, (int)MomentumInputs::Derived);
}

void NoteFrictionFromRoughness(CPlaneTwoSimUnit &u)
{
    const float *r = u.roughness;
    uint32_t differ = 0;
    for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
        const float nu = r[c] + r[c - 1], nv = r[c] + r[c - 32];
        const float gu = 2.4516625f * (nu * nu), gv = 2.4516625f * (nv * nv);
        differ |= (std::bit_cast<uint32_t>(gu) ^ std::bit_cast<uint32_t>(u.gn2U[c])) |
                  (std::bit_cast<uint32_t>(gv) ^ std::bit_cast<uint32_t>(u.gn2V[c]));
    }
    u.frictionFromRoughness = differ == 0 ? 1 : 0;
}

void SetSimdChoice(SimdChoice choice) { g_simdChoice.store((int)choice); }

SimdChoice GetSimdChoice()
{
    return (SimdChoice)ChosenForm(g_simdChoice, "FLOWCORE_PLANE_SIMD",
                                  {{"portable", (int)SimdChoice::Portable}, {"avx2", (int)SimdChoice::Upto256}},
                                  (int)SimdChoice::Auto);
}

const LaneKernels &SelectLaneKernels(int lanes)
{
    const SimdChoice choice = GetSimdChoice();
    if (choice != SimdChoice::Portable) {
        __builtin_cpu_init();
        if (lanes == 8 && choice == SimdChoice::Auto && __builtin_cpu_supports("avx512f") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512dq"))
            return LaneKernelsAvx512();
        if (lanes == 8 && __builtin_cpu_supports("avx2"))
            return LaneKernelsAvx2();
        if (lanes == 4 && __builtin_cpu_supports("avx"))
            return LaneKernelsSse41Vex();
        if (lanes == 4 && __builtin_cpu_supports("sse4.1"))
            return LaneKernelsSse41();
    }
    return LaneKernelsPortable();
}

bool FillKernelTable(PlaneKernelTable &table, int32_t storedMode, bool withLosses)
{
    const int l = withLosses ? 1 : 0;
    const LaneKernels &k4 = SelectLaneKernels(4);
    const LaneKernels &k8 = SelectLaneKernels(8);
    PlaneKernelTable t;
    switch (storedMode) {
    case 0:
    case 1:
    case 34:
        t = {k4.depthUpdate[0][l], &ExchangeState, k4.faceMask[0], &ExchangeFaceMask,
             storedMode == 0 ? &MomentumExact : storedMode == 1 ? &MomentumFast : k4.momentum[0], &ExchangeFlux,
             k4.stepCheck};
        break;
    case 38:
        t = {k4.depthUpdate[0][l], &ExchangeStateWithCorners, k4.faceMask[1], &ExchangeFaceMaskAndMomFlux,
             k4.momentum[1], &ExchangeFluxWithCorners, k4.stepCheck};
        break;
    case 46:
        t = {k4.depthUpdate[1][l], &ExchangeStateWithCorners, k4.faceMask[2], &ExchangeFaceMaskAndMomFlux,
             k4.momentum[2], &ExchangeFluxWithCorners, k4.stepCheck};
        break;
    case 66:
        t = {withLosses ? k8.depthUpdate[0][1] : k4.depthUpdate[0][0], &ExchangeState, k8.faceMask[0],
             &ExchangeFaceMask, k8.momentum[0], &ExchangeFlux, k8.stepCheck};
        break;
    case 70:
        t = {withLosses ? k8.depthUpdate[0][1] : k4.depthUpdate[0][0], &ExchangeStateWithCorners, k8.faceMask[1],
             &ExchangeFaceMaskAndMomFlux, k8.momentum[1], &ExchangeFluxWithCorners, k8.stepCheck};
        break;
    case 78:
        t = {k8.depthUpdate[1][l], &ExchangeStateWithCorners, k8.faceMask[2], &ExchangeFaceMaskAndMomFlux,
             k8.momentum[2], &ExchangeFluxWithCorners, k8.stepCheck};
        break;
    default:
        return false;
    }
    t.porousDepths = storedMode == 46 || storedMode == 78;
    if (storedMode == 34 || storedMode == 66)
        t.faceMaskMomentum = (storedMode == 66 ? k8 : k4).faceMaskMomentum;
    const LaneKernels &checks = storedMode >= 66 ? k8 : k4;
    t.stepCheckInner = checks.stepCheckInner;
    t.stepCheckEdge = checks.stepCheckEdge;
    for (int m = 0; m < 3; ++m)
        if (t.momentum == checks.momentum[m]) {
            t.momentumCheckInner =
                t.faceMaskMomentum ? checks.faceMaskMomentumCheckInner : checks.momentumCheckInner[m];
            t.momentumCheckInnerDerived =
                t.faceMaskMomentum ? checks.faceMaskMomentumCheckInnerDerived : checks.momentumCheckInnerDerived[m];
        }
    if (t.faceMaskMomentum && !withLosses && !t.porousDepths && t.exchangeState == &ExchangeState)
        t.depthMomentumCheckInnerDerived = checks.depthFaceMaskMomentumCheckInnerDerived;
    table = t;
    return true;
}

// ---------------------------------------------------------------------------
// Cell-by-cell momentum (modes 0 and 1)

namespace {

inline float Pos(float x) { return x > 0.0f ? x : 0.0f; }

template <bool Exact>
inline void ScalarFace(CPlaneTwoSimUnit &u, int c, int a, const uint8_t *faceActive, float invD, const float *gn2,
                       const float *drag, const float *q, float *nextQ, float *nextVel, float speed2)
{
    const float dvm = u.depthValidMin, dt = u.dt;
    const float *wlev = u.wlev, *glev = u.glev;
    const uint8_t *wet = u.wetFlag;
    float hf = (Pos(u.nextDep[a]) + Pos(u.nextDep[c])) * 0.5f;
    bool open = faceActive[c] != 0 && (wet[a] != 0 || wlev[c] >= glev[a]) && (wet[c] != 0 || wlev[a] >= glev[c]) &&
                hf > dvm;
    if (!open) {
        nextQ[c] = 0.0f;
        nextVel[c] = 0.0f;
        return;
    }
    float diff = wlev[c] - wlev[a];
    bool drive = (wet[c] != 0 && diff >= dvm) || (wet[a] != 0 && !(diff >= dvm));
    float p = drive ? (diff * invD) * (hf * kGravity) : 0.0f;
    float g;
    if constexpr (Exact) {
        g = (std::sqrt(speed2) * gn2[c]) * ((std::pow(hf, -1.3333334f) * 0.5f) * dt);
    } else {
        float m = PowMinusFourThirds(hf);
        g = (FastSqrt(speed2) * ((((drag[c] / m + gn2[c]) * dt)) * 0.5f)) * m;
    }
    float nq = ((1.0f - g) * q[c] - dt * p) / (1.0f + g);
    nextQ[c] = nq;
    nextVel[c] = nq / hf;
}

template <bool Exact>
void MomentumScalar(CPlaneTwoSimUnit &u)
{
    if (!u.IsComputed())
        return;
    const float *uu = u.curU, *vv = u.curV;
    for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
        u.isSlopeUV[c] &= 4;
        float sv = (vv[c + 31] + vv[c - 1]) + (vv[c + 32] + vv[c]);
        float sx = sv * sv * 0.0625f + uu[c] * uu[c];
        ScalarFace<Exact>(u, c, c - 1, u.faceActiveU, u.invDx, u.gn2U, u.dragU, u.curQx, u.nextQx, u.nextU, sx);
        float su = (uu[c + 1] + uu[c]) + (uu[c - 31] + uu[c - 32]);
        float sy = su * su * 0.0625f + vv[c] * vv[c];
        ScalarFace<Exact>(u, c, c - 32, u.faceActiveV, u.invDy, u.gn2V, u.dragV, u.curQy, u.nextQy, u.nextV, sy);
    }
}

} // namespace

void MomentumExact(CPlaneTwoSimUnit &u) { MomentumScalar<true>(u); }
void MomentumFast(CPlaneTwoSimUnit &u) { MomentumScalar<false>(u); }

// ---------------------------------------------------------------------------
// Halo exchange

namespace {

// A neighbour takes part when it exists and either side is active.
inline bool TakesPart(const CPlaneTwoSimUnit &u, const CPlaneTwoSimUnit *n)
{
    return n && (u.IsActiveForExchange() || n->IsActiveForExchange());
}

// Pieces of the one-pass exchange, each over several arrays side by side:
// each row's cells of all of them are copied together, so their loads
// overlap. A halo corner that the row phase would copy from the row
// neighbour's halo is taken where that neighbour's column phase takes it from
// (its own west or east neighbour), or from the row neighbour itself when its
// column phase leaves the cell alone; so no unit reads a cell another unit
// writes in the same pass.
template <class... Get>
void EastColumn(CPlaneTwoSimUnit &u, CPlaneTwoSimUnit &e, Get... get)
{
    for (int row = 1; row <= 30; ++row)
        ((get(u)[row * 32 + 31] = get(e)[row * 32 + 1]), ...);
}

// Row 0's corner cell 0 (west) or 31 (east), from south neighbour s.
template <class... Get>
void SouthWestCorner(CPlaneTwoSimUnit &u, CPlaneTwoSimUnit &s, Get... get)
{
    CPlaneTwoSimUnit *sw = s.neighbours[kNbW];
    ((get(u)[0] = TakesPart(s, sw) ? get(*sw)[990] : get(s)[960]), ...);
}
template <class... Get>
void SouthEastCorner(CPlaneTwoSimUnit &u, CPlaneTwoSimUnit &s, Get... get)
{
    CPlaneTwoSimUnit *se = s.neighbours[kNbE];
    ((get(u)[31] = TakesPart(s, se) ? get(*se)[961] : get(s)[991]), ...);
}

// Row 31 with its corners from north neighbour n's row 1.
template <class... Get>
void NorthRow(CPlaneTwoSimUnit &u, CPlaneTwoSimUnit &n, Get... get)
{
    (std::memcpy(get(u) + 993, get(n) + 33, 30 * sizeof(*get(u))), ...);
    CPlaneTwoSimUnit *nw = n.neighbours[kNbW], *ne = n.neighbours[kNbE];
    ((get(u)[992] = TakesPart(n, nw) ? get(*nw)[62] : get(n)[32]), ...);
    ((get(u)[1023] = TakesPart(n, ne) ? get(*ne)[33] : get(n)[63]), ...);
}

// The three phases in one pass over the units: the same bits as the three
// phases in order.
template <class... Get>
void HaloOnePass(CPlaneTwoSimUnit &u, bool corners, Get... get)
{
    CPlaneTwoSimUnit *const *nb = u.neighbours;
    auto part = [](const CPlaneTwoSimUnit &a, const CPlaneTwoSimUnit *b) { return TakesPart(a, b); };
    if (part(u, nb[kNbW])) {
        CPlaneTwoSimUnit &w = *nb[kNbW];
        for (int row = 1; row <= 30; ++row)
            ((get(u)[row * 32] = get(w)[row * 32 + 30]), ...);
    }
    if (part(u, nb[kNbE]))
        EastColumn(u, *nb[kNbE], get...);
    // Row 0 from the south neighbour's row 30, row 31 from the north's row 1.
    if (CPlaneTwoSimUnit *s = part(u, nb[kNbS]) ? nb[kNbS] : nullptr) {
        (std::memcpy(get(u) + 1, get(*s) + 961, 30 * sizeof(*get(u))), ...);
        SouthWestCorner(u, *s, get...);
        SouthEastCorner(u, *s, get...);
    }
    if (part(u, nb[kNbN]))
        NorthRow(u, *nb[kNbN], get...);
    if (corners) {
        if (part(u, nb[kNbSW]))
            ((get(u)[0] = get(*nb[kNbSW])[990]), ...);
        if (part(u, nb[kNbSE]))
            ((get(u)[31] = get(*nb[kNbSE])[961]), ...);
        if (part(u, nb[kNbNW]))
            ((get(u)[992] = get(*nb[kNbNW])[62]), ...);
        if (part(u, nb[kNbNE]))
            ((get(u)[1023] = get(*nb[kNbNE])[33]), ...);
    }
}

template <class T, class Get>
void Halo(CPlaneTwoSimUnit &u, Get get, int phase, bool corners)
{
    T *me = get(u);
    const CPlaneTwoSimUnit *const *nb = u.neighbours;
    auto from = [&](int k) -> const T * {
        return TakesPart(u, nb[k]) ? get(*const_cast<CPlaneTwoSimUnit *>(nb[k])) : nullptr;
    };
    if (phase == kHaloOnePass) {
        HaloOnePass(u, corners, get);
        return;
    }
    if (phase == 0) {
        if (const T *w = from(kNbW))
            for (int row = 1; row <= 30; ++row)
                me[row * 32] = w[row * 32 + 30];
        if (const T *e = from(kNbE))
            for (int row = 1; row <= 30; ++row)
                me[row * 32 + 31] = e[row * 32 + 1];
    } else if (phase == 1) {
        if (const T *s = from(kNbS))
            std::memcpy(me, s + 960, 32 * sizeof(T));
        if (const T *n = from(kNbN))
            std::memcpy(me + 992, n + 32, 32 * sizeof(T));
    } else if (corners) {
        if (const T *sw = from(kNbSW))
            me[0] = sw[990];
        if (const T *se = from(kNbSE))
            me[31] = se[961];
        if (const T *nw = from(kNbNW))
            me[992] = nw[62];
        if (const T *ne = from(kNbNE))
            me[1023] = ne[33];
    }
}

#define HALO_F(expr) Halo<float>(u, [](CPlaneTwoSimUnit &x) { return (float *)(expr); }, phase, corners)
#define HALO_B(expr) Halo<uint8_t>(u, [](CPlaneTwoSimUnit &x) { return (uint8_t *)(expr); }, phase, corners)

void StateHalo(CPlaneTwoSimUnit &u, int phase, bool corners)
{
    if (phase == kHaloOnePass) {
        HaloOnePass(
            u, corners, [](CPlaneTwoSimUnit &x) { return x.nextDep; }, [](CPlaneTwoSimUnit &x) { return x.wlev; },
            [](CPlaneTwoSimUnit &x) { return +x.wetFlag; });
        return;
    }
    HALO_F(x.nextDep);
    HALO_F(x.wlev);
    HALO_B(x.wetFlag);
}

void FaceMaskHalo(CPlaneTwoSimUnit &u, int phase, bool corners, bool fluxes)
{
    if (phase == kHaloOnePass) {
        HaloOnePass(
            u, corners, [](CPlaneTwoSimUnit &x) { return +x.faceActiveU; },
            [](CPlaneTwoSimUnit &x) { return +x.faceActiveV; });
        if (fluxes)
            HaloOnePass(
                u, corners, [](CPlaneTwoSimUnit &x) { return +x.momFluxUU; },
                [](CPlaneTwoSimUnit &x) { return +x.momFluxUV; }, [](CPlaneTwoSimUnit &x) { return +x.momFluxVU; },
                [](CPlaneTwoSimUnit &x) { return +x.momFluxVV; });
        return;
    }
    HALO_B(x.faceActiveU);
    HALO_B(x.faceActiveV);
    if (!fluxes)
        return;
    HALO_F(x.momFluxUU);
    HALO_F(x.momFluxUV);
    HALO_F(x.momFluxVU);
    HALO_F(x.momFluxVV);
}

// The state exchange's copies that the depth update run row by row with the
// momentum left to it: that pass stored, as this exchange copies them, the
// south row with the corners its face masks read, and the west column (or,
// where the unit has no west exchange, the east one). What remains is the
// north row, the east column where the west one was stored, and the south
// row's corners the pass did not need; the same bits as HaloOnePass without
// corners.
template <class... Get>
void HaloLeftByDepthPass(CPlaneTwoSimUnit &u, Get... get)
{
    CPlaneTwoSimUnit *const *nb = u.neighbours;
    const bool fromWest = TakesPart(u, nb[kNbW]), fromEast = TakesPart(u, nb[kNbE]);
    if (fromWest && fromEast)
        EastColumn(u, *nb[kNbE], get...);
    if (CPlaneTwoSimUnit *s = TakesPart(u, nb[kNbS]) ? nb[kNbS] : nullptr) {
        if (fromWest)
            SouthWestCorner(u, *s, get...);
        if (fromWest && fromEast)
            SouthEastCorner(u, *s, get...);
    }
    if (TakesPart(u, nb[kNbN]))
        NorthRow(u, *nb[kNbN], get...);
}

void FluxHalo(CPlaneTwoSimUnit &u, int phase, bool corners)
{
    if (phase == kHaloOnePass) {
        HaloOnePass(
            u, corners, [](CPlaneTwoSimUnit &x) { return x.nextQx; }, [](CPlaneTwoSimUnit &x) { return x.nextQy; },
            [](CPlaneTwoSimUnit &x) { return x.nextU; }, [](CPlaneTwoSimUnit &x) { return x.nextV; });
        return;
    }
    HALO_F(x.nextQx);
    HALO_F(x.nextQy);
    HALO_F(x.nextU);
    HALO_F(x.nextV);
}

} // namespace

void ExchangeState(CPlaneTwoSimUnit &u, int phase) { StateHalo(u, phase, false); }
void ExchangeStateLeftByDepthPass(CPlaneTwoSimUnit &u)
{
    // A unit the pass skipped stored no halo cell.
    if (!u.IsComputed()) {
        StateHalo(u, kHaloOnePass, false);
        return;
    }
    HaloLeftByDepthPass(
        u, [](CPlaneTwoSimUnit &x) { return x.nextDep; }, [](CPlaneTwoSimUnit &x) { return +x.wlev; },
        [](CPlaneTwoSimUnit &x) { return +x.wetFlag; });
}
void ExchangeStateWithCorners(CPlaneTwoSimUnit &u, int phase) { StateHalo(u, phase, true); }
void ExchangeFaceMask(CPlaneTwoSimUnit &u, int phase) { FaceMaskHalo(u, phase, false, false); }
void ExchangeFaceMaskAndMomFlux(CPlaneTwoSimUnit &u, int phase) { FaceMaskHalo(u, phase, true, true); }
void ExchangeFlux(CPlaneTwoSimUnit &u, int phase) { FluxHalo(u, phase, false); }
void ExchangeFluxWithCorners(CPlaneTwoSimUnit &u, int phase) { FluxHalo(u, phase, true); }

void ExchangeCurState(CPlaneTwoSimUnit &u, int phase, bool corners)
{
    HALO_F(x.curDep);
    HALO_F(x.wlev);
    HALO_B(x.wetFlag);
    HALO_F(x.curQx);
    HALO_F(x.curQy);
    HALO_F(x.curU);
    HALO_F(x.curV);
}

void ExchangeStaticData(CPlaneTwoSimUnit &u, int phase, bool corners)
{
    HALO_F(x.glev);
    HALO_F(x.roughness);
    HALO_F(x.qaVarPlus);
    HALO_F(x.qaVarMinus);
    HALO_F(x.qmEnvPlus);
    HALO_F(x.qmEnvMinus);
    HALO_B(x.validS);
    HALO_B(x.validU);
    HALO_B(x.validV);
    HALO_B(x.cellCode);
}

#undef HALO_F
#undef HALO_B

// ---------------------------------------------------------------------------
// Commit and stop

namespace {

// The unit's sink volumes of the step added cell by cell in order, as one
// chain of double additions. Most cells sink nothing, and adding a zero
// leaves a sum as it was, so runs of eight zeros are passed over: the same
// bits, without waiting on an addition for each of the unit's cells.
double SinkVolumeOfStep(const CPlaneTwoSimUnit &u)
{
    static_assert((kLastRowCell - kFirstRowCell) % 8 == 0);
    double taken = 0;
    for (int c = kFirstRowCell; c < kLastRowCell; c += 8) {
        uint32_t any = 0;
        for (int k = 0; k < 8; ++k) {
            uint32_t bits;
            std::memcpy(&bits, &u.sinkVolume[c + k], sizeof bits);
            any |= bits & 0x7fffffffu;
        }
        if (any == 0)
            continue;
        for (int k = 0; k < 8; ++k)
            taken += u.sinkVolume[c + k];
    }
    return taken;
}

} // namespace

void CommitStep(CPlaneTwoSimUnit &u)
{
    if (!u.computedThisStep)
        return;
    std::swap(u.curDep, u.nextDep);
    std::swap(u.curQx, u.nextQx);
    std::swap(u.curQy, u.nextQy);
    std::swap(u.curU, u.nextU);
    std::swap(u.curV, u.nextV);
    // Only the depth update with losses realises exchange volumes and
    // consumes loss depth; after a step without it there is nothing to add.
    if (u.lossPending) {
        for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
            u.exchangeVolumeSum[c] = u.exchangeVolumeSum[c] + u.exchangeVolume[c];
            u.lossDepth[c] = u.lossDepthNext[c];
        }
        u.sinkVolumeSum += SinkVolumeOfStep(u);
        u.lossPending = false;
    }
}

void StopMomentum(CPlaneTwoSimUnit &u)
{
    for (float *a : {u.curQx, u.curQy, u.curU, u.curV, u.nextQx, u.nextQy, u.nextU, u.nextV})
        std::memset(a, 0, sizeof(float) * kUnitSize);
}

// ---------------------------------------------------------------------------
// Face coefficients of a new unit

namespace {

void PrepareFaces(CPlaneTwoSimUnit &u, int a, float *gamma, uint8_t *valid, float *invGamma, float *drag,
                  float gammaValidMin, float coefDragBuilding)
{
    for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
        bool keep = u.validS[c] != 0 && u.validS[c - a] != 0 && !(gammaValidMin > gamma[c]);
        valid[c] = keep ? (uint8_t)(valid[c] & 1) : 0;
        if (valid[c] != 0) {
            invGamma[c] = 1.0f / gamma[c];
            drag[c] = ((1.0f - gamma[c]) * (coefDragBuilding * 0.5f)) * invGamma[c];
        } else {
            gamma[c] = 1.0f;
            invGamma[c] = 1.0f;
            drag[c] = 0.0f;
        }
    }
}

} // namespace

void PrepareFaceCoefficients(CPlaneTwoSimUnit &u, bool enableIndependentGammaXY, float gammaValidMin,
                             float coefDragBuilding)
{
    const float *b = u.buildingRatio;
    if (!enableIndependentGammaXY) {
        // The opening of a face is what the buildings of its two cells leave
        // free, never more than the whole face.
        for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
            float gu = 1.0f - (b[c - 1] * 0.5f + b[c] * 0.5f);
            float gv = 1.0f - (b[c - 32] * 0.5f + b[c] * 0.5f);
            u.gammaU[c] = gu < 1.0f ? gu : 1.0f;
            u.gammaV[c] = gv < 1.0f ? gv : 1.0f;
        }
    }
    for (int c = kFirstRowCell; c < kLastRowCell; ++c)
        u.validS[c] = (uint8_t)(u.validS[c] & ((1.0f - gammaValidMin >= b[c]) ? 1 : 0));
    PrepareFaces(u, 1, u.gammaU, u.validU, u.invGammaU, u.dragU, gammaValidMin, coefDragBuilding);
    PrepareFaces(u, 32, u.gammaV, u.validV, u.invGammaV, u.dragV, gammaValidMin, coefDragBuilding);
}

} // namespace PlaneTwo
