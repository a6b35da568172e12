// The lane kernels: every form agrees bit for bit, and the per-cell
// rules of the step check and the vector momentum hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plane/plane_approx.h"
#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_kernels_test {
namespace {

using test::TestPlane;

std::unique_ptr<CPlaneTwoSimUnit> Clone(const CPlaneTwoSimUnit &u)
{
    auto c = std::make_unique<CPlaneTwoSimUnit>();
    std::memcpy(static_cast<void *>(c.get()), &u, sizeof u);
    auto rebase = [&](float *p) { return c->flow[(p - u.flow[0]) / kUnitSize]; };
    for (float **p : {&c->curDep, &c->curQx, &c->curQy, &c->curU, &c->curV, &c->nextDep, &c->nextQx, &c->nextQy,
                      &c->nextU, &c->nextV})
        *p = rebase(*p);
    return c;
}

// Bytes of all per-cell arrays and of the flags the kernels set.
bool SameState(const CPlaneTwoSimUnit &a, const CPlaneTwoSimUnit &b)
{
    const char *pa = reinterpret_cast<const char *>(&a.wlev), *pb = reinterpret_cast<const char *>(&b.wlev);
    size_t n = reinterpret_cast<const char *>(&a + 1) - pa;
    return std::memcmp(pa, pb, n) == 0 && a.lossPending == b.lossPending && a.nonFinite == b.nonFinite &&
           (a.curDep - a.flow[0]) == (b.curDep - b.flow[0]);
}

std::vector<const LaneKernels *> Forms()
{
    std::vector<const LaneKernels *> forms{&LaneKernelsPortable()};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse4.1"))
        forms.push_back(&LaneKernelsSse41());
    if (__builtin_cpu_supports("avx"))
        forms.push_back(&LaneKernelsSse41Vex());
    if (__builtin_cpu_supports("avx2"))
        forms.push_back(&LaneKernelsAvx2());
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
        forms.push_back(&LaneKernelsAvx512());
    return forms;
}

// A unit with an irregular state: ground, roughness, openings, depths that
// are negative, zero, shallow and deep, flows in both directions, sources,
// sinks, and a few values that are no longer numbers.
struct RandomUnit {
    TestPlane plane{2.0, 3.0, 0.5f, 0.001f, 14};
    CPlaneTwoSimUnit *u;

    explicit RandomUnit(unsigned seed)
    {
        std::mt19937 rng(seed);
        auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        plane.terrain = [&](int32_t, int32_t, test::CellData &d) {
            d.glev = uni(-1, 1);
            d.roughness = uni(0.01f, 0.1f);
            d.gammaU = uni(0.05f, 1);
            d.gammaV = uni(0.05f, 1);
            d.building = uni(0, 0.95f);
            d.valid = uni(0, 1) < 0.95f;
            d.lossDepth = uni(0, 1) < 0.3f ? uni(0, 0.02f) : 0.0f;
        };
        plane->enableIndependentGammaXY = true;
        u = plane->GetOrCreateUnit(MakeUnitUid(0, 0));
        plane.terrain = nullptr;
        // Written directly below, so the kernels must read them.
        u->dischargeWritten = true;
        u->sourcesWritten = true;
        for (int c = 0; c < kUnitSize; ++c) {
            float r = uni(0, 1);
            u->curDep[c] = r < 0.2f ? 0.0f : r < 0.3f ? uni(-0.05f, 0) : r < 0.5f ? uni(0, 0.003f) : uni(0, 3);
            u->curQx[c] = uni(-2, 2);
            u->curQy[c] = uni(-2, 2);
            u->curU[c] = uni(-15, 15);
            u->curV[c] = uni(-15, 15);
            u->cellDischarge[c] = uni(0, 1) < 0.1f ? uni(-1, 1) : 0.0f;
            u->qaVarPlus[c] = uni(0, 1) < 0.1f ? uni(0, 0.5f) : 0.0f;
            u->qaVarMinus[c] = uni(0, 1) < 0.1f ? uni(-0.5f, 0) : 0.0f;
            u->qmEnvPlus[c] = uni(0, 0.01f);
            u->qmEnvMinus[c] = uni(-0.01f, 0);
            u->cellsValue[c] = uni(0, 1) < 0.1f ? uni(-0.5f, 0.5f) : 0.0f;
            u->wlev[c] = u->glev[c] + std::max(u->curDep[c], 0.0f);
        }
        const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
        u->curDep[100] = nan;
        u->curQx[200] = inf;
        u->curU[300] = -inf;
        u->curQy[400] = nan;
        u->SetDt(0.25f);
        u->cflMinStepsToZero = 3;
        u->cflMinStepsToZeroGrow = 6;
    }
};

TEST(PlaneLaneForms, EveryKernelGivesTheSameBitsInEveryForm)
{
    const std::vector<const LaneKernels *> forms = Forms();
    if (forms.size() < 2)
        GTEST_SKIP() << "no vector form on this processor";
    for (unsigned seed : {1u, 2u, 3u}) {
        RandomUnit r(seed);
        CPlaneTwoSimUnit &base = *r.u;
        // Each phase starts from the state the portable form left, so later
        // phases see realistic masks and wet flags.
        auto phase = [&](const char *name, auto run) {
            auto ref = Clone(base);
            run(*forms[0], *ref);
            for (size_t f = 1; f < forms.size(); ++f) {
                auto other = Clone(base);
                run(*forms[f], *other);
                EXPECT_TRUE(SameState(*ref, *other)) << name << " differs in " << forms[f]->name << ", seed " << seed;
            }
            std::memcpy(static_cast<void *>(&base.wlev), &ref->wlev,
                        reinterpret_cast<const char *>(&base + 1) - reinterpret_cast<const char *>(&base.wlev));
        };
        for (int porous = 0; porous < 2; ++porous)
            for (int losses = 0; losses < 2; ++losses)
                phase("depth update", [&](const LaneKernels &k, CPlaneTwoSimUnit &x) { k.depthUpdate[porous][losses](x); });
        for (int m = 0; m < 3; ++m) {
            phase("face mask", [&](const LaneKernels &k, CPlaneTwoSimUnit &x) { k.faceMask[m](x); });
            phase("momentum", [&](const LaneKernels &k, CPlaneTwoSimUnit &x) { k.momentum[m](x); });
        }
        std::vector<int32_t> answers(forms.size());
        for (size_t f = 0; f < forms.size(); ++f) {
            auto x = Clone(base);
            answers[f] = forms[f]->stepCheck(*x);
            EXPECT_TRUE(x->nonFinite) << "the values that are not numbers reach the check";
        }
        for (size_t f = 1; f < forms.size(); ++f)
            EXPECT_EQ(answers[f], answers[0]) << forms[f]->name;
    }
}

// The momentum with its face mask and the interior step check in one pass
// gives the bytes and the answer of the separate passes, in every answer the
// check can give; the slope flags keep only the swept-away mark either way.
TEST(PlaneLaneForms, MomentumWithTheCheckGivesTheBitsOfTheTwoPasses)
{
    constexpr float kMax = kFloatMax, kAsSet = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *edge;
        bool finite;
        float limit, limitGrow, minSteps, minStepsGrow; // NaN: as the time step sets them
        int32_t expect;
    } cases[] = {
        {"values that are not numbers", false, kAsSet, kAsSet, 3, 6, kCheckReject},
        {"waves too fast", true, kAsSet, kAsSet, -kMax, -kMax, kCheckReject},
        {"slow waves, no limit on draining", true, 1e9f, 1e9f, -kMax, -kMax, kCheckGrow},
        {"slow waves, draining cells hold the step", true, 1e9f, 1e9f, -kMax, 1e30f, kCheckNeither},
        {"slow waves, a cell drains too fast", true, 1e9f, 1e9f, 1e30f, 1e30f, kCheckReject},
    };
    for (const LaneKernels *form : Forms())
        for (const Case &k : cases)
            for (unsigned seed : {1u, 2u}) {
                RandomUnit r(seed);
                CPlaneTwoSimUnit &base = *r.u;
                if (k.finite) {
                    for (float *p : {&base.curDep[100], &base.curQx[200], &base.curU[300], &base.curQy[400]})
                        *p = 0.5f;
                    // What the momentum writes is no number before it runs, so
                    // a check that read it too early would reject.
                    for (float *p : {base.nextQx, base.nextQy, base.nextU, base.nextV})
                        std::fill_n(p, kUnitSize, std::numeric_limits<float>::quiet_NaN());
                }
                if (!std::isnan(k.limit)) {
                    base.cflLimit = k.limit;
                    base.cflLimitGrow = k.limitGrow;
                }
                base.cflMinStepsToZero = k.minSteps;
                base.cflMinStepsToZeroGrow = k.minStepsGrow;
                form->depthUpdate[0][0](base);
                // Flags the momentum clears but for the mark of swept-away
                // buildings (4), in a few cells.
                for (int c : {40, 500, 990})
                    base.isSlopeUV[c] = (uint8_t)(c == 500 ? 5 : 3);
                const std::string where =
                    std::string(k.edge) + " (" + form->name + ", seed " + std::to_string(seed) + ")";
                auto compare = [&](const char *pass, const CPlaneTwoSimUnit &from, auto separate, auto joined) {
                    auto a = Clone(from), b = Clone(from);
                    const int32_t answer = separate(*a);
                    EXPECT_EQ(joined(*b), answer) << pass << ": " << where;
                    EXPECT_EQ(answer, k.expect) << pass << ": " << where;
                    EXPECT_TRUE(SameState(*a, *b)) << pass << ": " << where;
                    for (int c = kFirstRowCell; c < kLastRowCell; ++c)
                        EXPECT_EQ(b->isSlopeUV[c], from.isSlopeUV[c] & 4) << pass << ", cell " << c << ": " << where;
                };
                // The face mask, the momentum and the check as three passes,
                // beside the mask with the momentum, and all three in one.
                const auto threePasses = [&](CPlaneTwoSimUnit &x) {
                    form->faceMask[0](x);
                    form->momentum[0](x);
                    return form->stepCheckInner(x);
                };
                compare("face mask and momentum", base, threePasses, [&](CPlaneTwoSimUnit &x) {
                    form->faceMaskMomentum(x);
                    return form->stepCheckInner(x);
                });
                compare("face mask, momentum and check", base, threePasses, form->faceMaskMomentumCheckInner);
                for (int m = 0; m < 3; ++m) {
                    auto masked = Clone(base);
                    form->faceMask[m](*masked);
                    compare("momentum", *masked, [&](CPlaneTwoSimUnit &x) {
                        form->momentum[m](x);
                        return form->stepCheckInner(x);
                    }, form->momentumCheckInner[m]);
                }
            }
}

// The momentum with its friction made from the roughness, which looks at
// the slope flags only until they are clean, gives the bytes and the answer
// of the one that reads gn2 and the flags, with the friction derived and,
// where the halo's roughness no longer gives the unit's gn2, read.
TEST(PlaneLaneForms, DerivedLevelsAndFrictionGiveTheStoredBits)
{
    for (const LaneKernels *form : Forms())
        for (bool haloRoughnessChanged : {false, true})
            for (unsigned seed : {1u, 2u}) {
                RandomUnit r(seed);
                CPlaneTwoSimUnit &base = *r.u;
                base.cflMinStepsToZero = -kFloatMax;
                base.cflMinStepsToZeroGrow = 1e30f;
                // Slope flags the momentum clears but for the swept-away
                // mark (4); in the second seed a momentum has cleared them
                // before, so the derived form need not look.
                for (int c : {40, 500, 990})
                    base.isSlopeUV[c] = (uint8_t)(c == 500 ? 5 : 3);
                if (seed == 2)
                    form->momentum[0](base);
                EXPECT_EQ(base.slopeMarksOnly, seed == 2);
                form->depthUpdate[0][0](base);
                // The halo rows as the state exchange leaves them: a
                // neighbour's new depths with the levels they give, so the
                // faces on the unit's edges carry water.
                std::mt19937 rng(seed);
                std::uniform_real_distribution<float> depth(-0.01f, 2.0f);
                for (int c : {0, 992})
                    for (int k = 0; k < kUnitSide; ++k) {
                        base.nextDep[c + k] = depth(rng);
                        base.wlev[c + k] = (base.nextDep[c + k] > 0.0f ? base.nextDep[c + k] : 0.0f) + base.glev[c + k];
                    }
                // Roughness a neighbour's static data brought into the halo,
                // which the unit's gn2 arrays were not made from.
                if (haloRoughnessChanged)
                    for (int c = 0; c < kUnitSize; ++c)
                        if (!base.interior[c])
                            base.roughness[c] *= 1.5f;
                base.frictionFromRoughness = -1;
                const std::string where = std::string(form->name) + ", seed " + std::to_string(seed) +
                                          (haloRoughnessChanged ? ", halo roughness changed" : "");
                auto compare = [&](const char *pass, const CPlaneTwoSimUnit &from, UnitCheck stored, UnitCheck derived) {
                    auto a = Clone(from), b = Clone(from);
                    const int32_t answer = stored(*a);
                    EXPECT_EQ(derived(*b), answer) << pass << ": " << where;
                    EXPECT_TRUE(SameState(*a, *b)) << pass << ": " << where;
                    EXPECT_EQ(b->frictionFromRoughness, haloRoughnessChanged ? 0 : 1) << pass << ": " << where;
                };
                compare("face mask, momentum and check", base, form->faceMaskMomentumCheckInner,
                        form->faceMaskMomentumCheckInnerDerived);
                for (int m = 0; m < 3; ++m) {
                    auto masked = Clone(base);
                    form->faceMask[m](*masked);
                    compare("momentum", *masked, form->momentumCheckInner[m], form->momentumCheckInnerDerived[m]);
                }
            }
}

TEST(PlaneApproximations, CloseToTheExactFunctions)
{
    double worstSqrt = 0, worstPow = 0, worstPowInv = 0, worstRecip = 0;
    for (float x = 1e-3f; x < 1e3f; x *= 1.01f) {
        worstSqrt = std::max(worstSqrt, std::fabs(FastSqrt(x) / std::sqrt((double)x) - 1));
        double exact = std::pow((double)x, -4.0 / 3.0);
        worstPow = std::max(worstPow, std::fabs(PowMinusFourThirds(x) / exact - 1));
        worstPowInv = std::max(worstPowInv, std::fabs(PowFourThirdsOfInverse(1.0f / x) / exact - 1));
        worstRecip = std::max(worstRecip, std::fabs(RecipNewton(x) * (double)x - 1));
    }
    EXPECT_LT(worstSqrt, 2e-3);
    EXPECT_LT(worstPow, 0.1);
    EXPECT_LT(worstPowInv, 0.1);
    EXPECT_LT(worstRecip, 1e-6);
    // The conversion of a value out of range gives the processor's answer.
    EXPECT_EQ(TruncToInt(3e9f), INT32_MIN);
    EXPECT_EQ(TruncToInt(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(TruncToInt(-2.9f), -2);
}

// One unit of 10 m cells at rest and dry, for hand-made cell states.
struct QuietUnit {
    TestPlane plane{10.0, 10.0, 1.0f, 0.001f, 34};
    CPlaneTwoSimUnit *u = plane->GetOrCreateUnit(MakeUnitUid(0, 0));
    static constexpr int c = 5 + 32 * 5;
};

TEST(PlaneStepCheck, WaveSpeedAndDrainingCells)
{
    struct Case {
        const char *edge;
        float depth;
        uint8_t wet;
        float faceU;          // velocity on the cell's lower-x face, open
        float cellDischarge;  // m3/s
        float minSteps;
        int32_t expect;
    } cases[] = {
        {"dry unit", 0, 0, 0, 0, -kFloatMax, kCheckGrow},
        {"wet at rest, slow wave", 0.05f, 1, 0, 0, -kFloatMax, kCheckGrow},
        {"wet at rest, wave too fast to double", 0.5f, 1, 0, 0, -kFloatMax, kCheckNeither},
        {"deep water rejects", 2.0f, 1, 0, 0, -kFloatMax, kCheckReject},
        {"dry cell, fast face", 0, 0, 7.0f, 0, -kFloatMax, kCheckReject},
        {"draining in 5 steps, limit 100", 0.05f, 1, 0, -1.0f, 100, kCheckReject},
        {"draining in 5 steps, limit 1", 0.05f, 1, 0, -1.0f, 1, kCheckGrow},
        {"draining in 5 steps, limit 3: no doubling", 0.05f, 1, 0, -1.0f, 3, kCheckNeither},
        {"filling cell never counts as draining", 0.05f, 1, 0, 5.0f, 100, kCheckGrow},
        {"depth not a number", std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, -kFloatMax, kCheckReject},
        {"velocity infinite", 0.05f, 1, std::numeric_limits<float>::infinity(), 0, -kFloatMax, kCheckReject},
    };
    // The check in two parts (interior and halo columns) answers as the
    // whole does wherever the cell lies: inside, or in a halo column.
    constexpr int kPlaces[] = {QuietUnit::c, 32, 32 + 31, 32 * 17, 32 * 17 + 31, 32 * 30, 32 * 30 + 31};
    for (const LaneKernels *form : Forms()) {
        for (const Case &k : cases)
            for (int c : kPlaces) {
                QuietUnit q;
                CPlaneTwoSimUnit &u = *q.u;
                u.nextDep[c] = k.depth;
                u.wetFlag[c] = k.wet;
                u.faceActiveU[c] = 1;
                u.nextU[c] = k.faceU;
                u.MarkDischargeWritten();
                u.cellDischarge[c] = k.cellDischarge;
                u.cflMinStepsToZero = k.minSteps;
                u.cflMinStepsToZeroGrow = 2 * k.minSteps;
                const int32_t whole = form->stepCheck(u);
                if (c == QuietUnit::c) {
                    EXPECT_EQ(whole, k.expect) << k.edge << " (" << form->name << ")";
                }
                EXPECT_EQ(CombineCheck(form->stepCheckInner(u), form->stepCheckEdge(u)), whole)
                    << k.edge << " in cell " << c << " (" << form->name << ")";
            }
        QuietUnit idle;
        idle.u->activity = kActivityIdle;
        idle.u->nextDep[QuietUnit::c] = 100;
        idle.u->wetFlag[QuietUnit::c] = 1;
        EXPECT_EQ(form->stepCheck(*idle.u), kCheckNeither) << "an idle unit answers neither";
    }
}

TEST(PlaneVectorMomentum, FaceRules)
{
    struct Case {
        const char *edge;
        float levelA, levelC; // water levels of the cells a = c - 1 and c (ground 0)
        uint8_t wetA, wetC;
        float q, u;           // discharge and velocity on the face at time level n
        float roughness;
        float expectQ, expectU, tol;
    } cases[] = {
        {"at rest", 1, 1, 1, 1, 0, 0, 0.03f, 0, 0, 0},
        {"speed capped at 10 m/s", 1, 1, 1, 1, 12, 12, 0, 10, 10, 1e-5f},
        {"speed capped, negative", 1, 1, 1, 1, -12, -12, 0, -10, -10, 1e-5f},
        {"wet into dry passes", 1, 0.5f, 1, 0, 0, 0, 0.03f, 0.5f * 9.80665f * 1.0f * 0.1f, 0.49f, 0.01f},
        {"out of a dry cell cancelled", 1, 0.5f, 0, 1, 0, 0, 0.03f, 0, 0, 0},
        {"friction dominant: no flow", 0.01f, 0.01f, 1, 1, 0.05f, 5, 1.0f, 0, 0, 0},
        {"equal levels: friction decay only", 1, 1, 1, 1, 1, 1, 0.03f, 0.9912f, 0.9912f, 1e-3f},
    };
    for (const LaneKernels *form : Forms()) {
        for (const Case &k : cases) {
            QuietUnit qu;
            CPlaneTwoSimUnit &u = *qu.u;
            const int c = QuietUnit::c, a = c - 1;
            u.wlev[a] = k.levelA;
            u.wlev[c] = k.levelC;
            u.nextDep[a] = k.levelA;
            u.nextDep[c] = k.levelC;
            u.wetFlag[a] = k.wetA;
            u.wetFlag[c] = k.wetC;
            u.faceActiveU[c] = 1;
            u.curQx[c] = k.q;
            u.curU[c] = k.u;
            float n2 = 2 * k.roughness;
            u.gn2U[c] = 2.4516625f * n2 * n2;
            form->momentum[0](u);
            EXPECT_NEAR(u.nextQx[c], k.expectQ, k.tol) << k.edge << " (" << form->name << ")";
            EXPECT_NEAR(u.nextU[c], k.expectU, k.tol) << k.edge << " (" << form->name << ")";
            EXPECT_EQ(u.nextQx[c + 1], 0.0f) << k.edge;
        }
    }
}

TEST(PlaneVectorMomentum, HaloFacesStayClosed)
{
    for (const LaneKernels *form : Forms()) {
        QuietUnit qu;
        CPlaneTwoSimUnit &u = *qu.u;
        const int c = 31 + 32 * 5; // face between interior column 30 and halo column 31
        u.wlev[c - 1] = 1;
        u.wetFlag[c - 1] = 1;
        u.faceActiveU[c] = 1;
        form->momentum[0](u);
        EXPECT_EQ(u.nextQx[c], 0.0f) << form->name;
    }
}

TEST(PlaneScalarMomentum, FaceRules)
{
    struct Case {
        const char *edge;
        float depA, depC, glevA, glevC;
        uint8_t wetA, wetC;
        bool flows;
    } cases[] = {
        {"ground of the dry cell above the water", 1, 0, 0, 2, 1, 0, false},
        {"small excess out of a wet cell into a dry one: no push", 0, 0.0015f, 0.0015f, 0, 0, 1, false},
        {"both wet", 0.5f, 0.6f, 0, 0, 1, 1, true},
        {"face depth exactly the threshold is closed", -0.2f, 0.002f, 0, 0, 0, 1, false},
        {"at rest", 0.5f, 0.5f, 0, 0, 1, 1, false},
    };
    for (int exact = 0; exact < 2; ++exact) {
        for (const Case &k : cases) {
            QuietUnit qu;
            CPlaneTwoSimUnit &u = *qu.u;
            const int c = QuietUnit::c, a = c - 1;
            u.nextDep[a] = k.depA;
            u.nextDep[c] = k.depC;
            u.glev[a] = k.glevA;
            u.glev[c] = k.glevC;
            u.wlev[a] = std::max(k.depA, 0.0f) + k.glevA;
            u.wlev[c] = std::max(k.depC, 0.0f) + k.glevC;
            u.wetFlag[a] = k.wetA;
            u.wetFlag[c] = k.wetC;
            u.faceActiveU[c] = 1;
            (exact ? MomentumExact : MomentumFast)(u);
            EXPECT_EQ(u.nextQx[c] != 0.0f, k.flows) << k.edge << (exact ? " (exact)" : " (fast)");
        }
    }
    // With no building drag the fast friction approximates the exact one.
    QuietUnit e, f;
    for (QuietUnit *q : {&e, &f}) {
        const int c = QuietUnit::c;
        q->u->nextDep[c - 1] = q->u->nextDep[c] = 0.3f;
        q->u->wlev[c - 1] = 0.35f;
        q->u->wlev[c] = 0.3f;
        q->u->wetFlag[c - 1] = q->u->wetFlag[c] = 1;
        q->u->faceActiveU[c] = 1;
        q->u->curQx[c] = 0.6f;
        q->u->curU[c] = 2.0f;
    }
    MomentumExact(*e.u);
    MomentumFast(*f.u);
    EXPECT_NEAR(f.u->nextQx[QuietUnit::c], e.u->nextQx[QuietUnit::c], 0.01f * std::fabs(e.u->nextQx[QuietUnit::c]));
}

TEST(PlaneSweptAway, MarksEachCellOnce)
{
    struct Case {
        const char *edge;
        float depth, speed;
        uint8_t wet;
        int cell;
        bool marked;
    } cases[] = {
        {"2 m at 5 m/s", 2.0f, 5.0f, 1, QuietUnit::c, true},
        {"0.5 m at 5 m/s", 0.5f, 5.0f, 1, QuietUnit::c, false},
        {"3 m at 2.1 m/s by the (h - 1.65) V^2 rule", 3.0f, 2.1f, 1, QuietUnit::c, true},
        {"dry cell", 2.0f, 5.0f, 0, QuietUnit::c, false},
        {"halo cell", 2.0f, 5.0f, 1, 31 + 32 * 5, false},
    };
    for (const Case &k : cases) {
        QuietUnit q;
        CPlaneTwoSimUnit &u = *q.u;
        u.curDep[k.cell] = k.depth;
        u.curU[k.cell] = u.curU[k.cell + 1] = k.speed;
        u.wetFlag[k.cell] = k.wet;
        std::vector<SweptAwayEntry> log;
        DetectBuildingSweptAway(u, true, log);
        EXPECT_EQ((u.isSlopeUV[k.cell] & 4) != 0, k.marked) << k.edge;
        EXPECT_EQ(log.size(), k.marked ? 1u : 0u) << k.edge;
        // A marked cell is not logged again, however strong the flow gets.
        u.curU[k.cell] = u.curU[k.cell + 1] = 3 * k.speed;
        log.clear();
        DetectBuildingSweptAway(u, true, log);
        if (k.marked) {
            EXPECT_TRUE(log.empty()) << k.edge;
        }
    }
}

} // namespace
}  // namespace plane_kernels_test

} // namespace PlaneTwo
