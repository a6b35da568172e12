// The drainage pump station: status sequences, the operation rules and the
// gravity discharge through its sluice and weir.

#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/drainage_pump.h"

namespace drainage_pump_test {

namespace {

using BldgZero::CDrainagePump;
using Flowcore::StructureSideState;

// Upper side: the storage; lower side: the drained area.
struct Pump : ::testing::Test {
    void SetUp() override
    {
        // A station that never breaks and whose sluice never stops by level.
        FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(&pump, FLT_MAX);
        FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(&pump, FLT_MAX);
        FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(&pump, FLT_MAX);
        FcBldgZeroDrainagePump_SetSluiceStoppingWaterLevel(&pump, FLT_MAX);
        up.bits = 0x1FF;
        lo.bits = 0x187;
        // The inputs are handed over once and Calc then changes them in place. The pump therefore
        // reads them through these pointers, and up and lo must stay alive while it calculates.
        pump.SetUpperInput(&up);
        pump.SetLowerInput(&lo);
    }

    // Sets both sides, runs one calculation and returns the status. The pump is not reset in
    // between, so a break or an operating state from an earlier call carries over to the next.
    int Calc(float u, float l, bool lowerWet = true, bool upperWet = true)
    {
        up.waterLevel = u;
        up.wet = upperWet;
        lo.waterLevel = l;
        lo.wet = lowerWet;
        pump.Calc();
        return FcBldgZeroDrainagePump_GetStatus(&pump);
    }

    struct Step {
        float u, l;
        bool lowerWet;
        int status;
        const char* what;
    };
    // The order of the steps is part of the test, because the expected status can depend on what
    // earlier steps did to the pump.
    void Sequence(const std::vector<Step>& steps)
    {
        for (const Step& s : steps)
            EXPECT_EQ(Calc(s.u, s.l, s.lowerWet), s.status) << s.what;
    }

    CDrainagePump pump;
    StructureSideState up, lo;
};

TEST_F(Pump, DefaultBreakingLevelsBreakBothAtTheFirstCalculation)
{
    // A pump of its own is needed here because SetUp has already raised the breaking levels of the
    // shared one. With the defaults, a wet lower side at level 0.0 is enough to break both parts.
    CDrainagePump fresh;
    StructureSideState u, l;
    l.wet = 1;
    l.waterLevel = 0.0f;
    fresh.SetUpperInput(&u);
    fresh.SetLowerInput(&l);
    EXPECT_EQ(fresh.GetKind(), 33);
    EXPECT_EQ(fresh.GetUpperState()->bits, 0x187);
    EXPECT_EQ(fresh.GetLowerState()->bits, 0x011);
    fresh.Calc();
    EXPECT_EQ(fresh.status, CDrainagePump::kOutOfService);
    EXPECT_EQ(fresh.pumpBroken, 1);
    EXPECT_EQ(fresh.sluiceBroken, 1);
}

TEST_F(Pump, PumpStopsByLevelAndBreaksForGood)
{
    FcBldgZeroDrainagePump_SetMode(&pump, 0);
    // The two limits look at different sides: stopping compares the upper level and can be undone,
    // breaking compares the lower level and cannot. So an upper level of 10 gives status 1 until
    // it falls, while a wet lower level of 2.5 gives 0 for good.
    FcBldgZeroDrainagePump_SetPumpStoppingWaterLevel(&pump, 10.0f);
    FcBldgZeroDrainagePump_SetPumpBreakingWaterLevel(&pump, 2.0f);
    Sequence({
        {5.0f, 1.0f, true, 3, "pumping"},
        {10.0f, 1.0f, true, 1, "storage at the stopping level"},
        {5.0f, 1.0f, true, 3, "pumping again"},
        {5.0f, 2.0f, false, 3, "a dry lower side does not break the pump"},
        {5.0f, 2.5f, true, 0, "lower side at the breaking level"},
        {5.0f, 1.0f, true, 0, "stays out of service when the water falls"},
    });
    FcBldgZeroDrainagePump_SetMode(&pump, 0);  // status 3 again, but the break holds
    EXPECT_EQ(Calc(5.0f, 1.0f), 0);
}

TEST_F(Pump, SluiceBreaksForGood)
{
    FcBldgZeroDrainagePump_SetMode(&pump, 1);
    // Reaching the level is enough: 3.0 against a limit of 3.0 breaks the sluice, and the later
    // fall to 2.0 does not bring it back.
    FcBldgZeroDrainagePump_SetSluiceBreakingWaterLevel(&pump, 3.0f);
    Sequence({
        {1.0f, 3.0f, true, 5, "lower side at the breaking level"},
        {1.0f, 2.0f, true, 5, "stays broken"},
    });
}

TEST_F(Pump, OperationRulesSwitchPumpAndSluice)
{
    // Hides the fixture's Step, because this test checks the operating state and not the status.
    struct Step {
        float u, l;
        uint8_t state;
        const char* what;
    };
    struct Case {
        int rule;
        std::vector<Step> steps;
    } cases[] = {
        {0,
         {{1.0f, 1.0f, CDrainagePump::kStateSluice, "rule 0: equal levels choose the sluice"},
          {2.0f, 1.0f, CDrainagePump::kStatePump, "rule 0: upper higher pumps"},
          {1.0f, 2.0f, CDrainagePump::kStateSluice, "rule 0: upper lower drains"}}},
        {1,
         {{6.0f, 7.0f, CDrainagePump::kStateSluice, "rule 1: upper below lower drains whatever the levels"},
          {6.0f, 1.0f, CDrainagePump::kStatePump, "rule 1: above the closing level"},
          {4.0f, 1.0f, CDrainagePump::kStatePump, "rule 1: between the levels keeps the state"},
          {3.0f, 1.0f, CDrainagePump::kStateSluice, "rule 1: at the opening level"},
          {4.0f, 1.0f, CDrainagePump::kStateSluice, "rule 1: between the levels keeps the state"}}},
        {2,
         {{6.0f, 7.0f, CDrainagePump::kStatePump, "rule 2: only the closing and opening levels count"},
          {3.0f, 1.0f, CDrainagePump::kStateSluice, "rule 2: at the opening level"},
          {4.0f, 9.0f, CDrainagePump::kStateSluice, "rule 2: between the levels keeps the state"}}},
        {7,
         {{6.0f, 1.0f, CDrainagePump::kStateSluice, "unknown rule keeps the mode's state"}}},
    };
    for (const Case& c : cases) {
        // Rules 1 and 2 can keep the previous state, so each case starts with a new pump, while
        // the steps inside a case build on each other.
        CDrainagePump p;
        StructureSideState u, l;
        u.wet = l.wet = 1;
        p.SetUpperInput(&u);
        p.SetLowerInput(&l);
        // Without this the default breaking levels would put the pump out of service at the first
        // calculation. The stopping levels can keep their defaults, since only the operating state
        // is compared.
        p.pumpBreakingLevel = p.sluiceBreakingLevel = FLT_MAX;
        // Mode 2 starts in the sluice state, which is what the unknown rule 7 is expected to keep.
        FcBldgZeroDrainagePump_SetMode(&p, 2);
        FcBldgZeroDrainagePump_SetOperationRule(&p, c.rule);
        // Closing at 5 and opening at 3 leaves a band in which the state depends on the past: an
        // upper level of 4 pumps after 6 but drains after 3.
        FcBldgZeroDrainagePump_SetSluiceClosingWaterLevel(&p, 5.0f);
        FcBldgZeroDrainagePump_SetSluiceOpeningWaterLevel(&p, 3.0f);
        for (const Step& s : c.steps) {
            u.waterLevel = s.u;
            l.waterLevel = s.l;
            p.Calc();
            EXPECT_EQ(p.operatingState, s.state) << s.what;
        }
    }
}

TEST_F(Pump, OneWaySluicePassesOnlyFlowTowardTheUpperSide)
{
    FcBldgZeroDrainagePump_SetMode(&pump, 1);
    FcBldgZeroDrainagePump_SetSluiceWidth(&pump, 1.0f);
    FcBldgZeroDrainagePump_SetSluiceHeight(&pump, 2.0f);
    FcBldgZeroDrainagePump_SetSluiceGroundLevel(&pump, 0.0f);
    // Comes to about 1.346. The upstream depth of 1 stays below the sluice height of 2, so the
    // opening does not limit the flow.
    const double weirFlow = 3.4974792 * std::sqrt(1.0 / 3.0) * (2.0 / 3.0);  // complete weir flow, h1 1, h2 0.5

    EXPECT_EQ(Calc(1.0f, 0.5f), 2) << "upper higher: closed";
    EXPECT_EQ(Calc(0.5f, 1.0f), 4) << "lower higher: open";
    // Discharge counts as positive from the upper to the lower side, so flow into the upper side
    // is negative.
    EXPECT_NEAR(pump.GetUpperState()->discharge, -weirFlow, 1e-5);
    EXPECT_EQ(Calc(0.5f, 1.0f, false), 9) << "dry lower side, bound 0: open without flow";

    FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(&pump, 0.5f);
    EXPECT_EQ(Calc(0.5f, 1.0f), 4);
    EXPECT_NEAR(pump.GetUpperState()->discharge, -weirFlow, 1e-5) << "below the bound already";
    // The bound sets a minimum strength for the flow toward the upper side. The computed -1.346
    // already exceeds a bound of 0.5 in size and is kept, but falls short of 2 and becomes -2.
    FcBldgZeroDrainagePump_SetSluiceDischargeLowerBound(&pump, 2.0f);
    EXPECT_EQ(Calc(0.5f, 1.0f), 4);
    EXPECT_FLOAT_EQ(pump.GetUpperState()->discharge, -2.0f) << "capped at minus the bound";

    FcBldgZeroDrainagePump_SetSluiceEnableOneway(&pump, 0);
    EXPECT_EQ(Calc(1.0f, 0.5f), 4) << "two-way: upper higher flows too";
    // The bound of 2 is still set, but this positive flow keeps its computed value of about 1.346.
    EXPECT_NEAR(pump.GetUpperState()->discharge, weirFlow, 1e-5);
    EXPECT_EQ(Calc(1.0f, 1.0f), 9) << "equal levels: no flow";
}

TEST_F(Pump, OpenRateSeriesSetsTheEffectiveHeightFromTheNextUpdate)
{
    // The array holds pairs of time and rate, and the count is the number of pairs. Both rates are
    // 0.5, so the time asked for does not matter.
    const float rate[] = {100.0f, 0.5f, 0.0f, 0.5f};  // unsorted: sorted by Prepare
    FcBldgZeroDrainagePump_SetSluiceOpenRateTimeseries(&pump, rate, 2);
    FcBldgZeroDrainagePump_SetSluiceHeight(&pump, 2.0f);
    pump.Prepare();
    // Prepare leaves the full height of 2 in place; the rate takes effect with Update, giving 2 *
    // 0.5 = 1.
    EXPECT_EQ(pump.sluiceEffectiveHeight, 2.0f);
    pump.Update(1.0);
    EXPECT_EQ(pump.sluiceEffectiveHeight, 1.0f);
}

TEST_F(Pump, PumpingDischargeFollowsTheSeriesOrTheMaximum)
{
    FcBldgZeroDrainagePump_SetPumpDischargeMax(&pump, 7.0f);
    // Without a series the maximum is used as the discharge.
    EXPECT_EQ(pump.PumpingDischarge(), 7.0f);
    const float q[] = {10.0f, 3.0f, 0.0f, 1.0f};
    // In order of time the pairs are (0, 1) and (10, 3). Prepare gives the value at time 0, which
    // is 1, and time 5 lies halfway, so 1 + 2 * 5 / 10 = 2.
    FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(&pump, q, 2);
    pump.Prepare();
    EXPECT_EQ(pump.PumpingDischarge(), 1.0f);
    pump.Update(5.0);
    EXPECT_EQ(pump.PumpingDischarge(), 2.0f);
    FcBldgZeroDrainagePump_SetPumpDischargeTimeseries(&pump, q, 0);  // no pairs: no series
    // The count of 0 drops the series that was set before, so the maximum of 7 applies again.
    EXPECT_EQ(pump.PumpingDischarge(), 7.0f);
}

TEST_F(Pump, WeirFlowsAboveItsCrest)
{
    FcBldgZeroDrainagePump_SetMode(&pump, 3);
    FcBldgZeroDrainagePump_SetWeirWidth(&pump, 2.0f);
    FcBldgZeroDrainagePump_SetWeirGroundLevel(&pump, 0.0f);
    EXPECT_EQ(Calc(1.0f, 0.5f), 6);
    // Width 2 times coefficient 1.55 times head 1 to the power 1.5, which gives 3.1.
    EXPECT_FLOAT_EQ(pump.GetUpperState()->discharge, 2.0f * 1.55f);
    EXPECT_FLOAT_EQ(pump.GetLowerState()->coefficient, 1.55f);
    EXPECT_EQ(Calc(-1.0f, -0.5f), 10) << "both below the crest";
    EXPECT_EQ(Calc(1.0f, 1.0f), 10) << "equal levels: no flow";

    // Ground-level mode 0: the inputs' higher ground level becomes the crest.
    FcBldgZeroDrainagePump_SetWeirGlevMode(&pump, 0);
    // The crest rises from 0 to 0.8, so the upper level of 1.0 leaves a head of 0.2 and the flow
    // drops from 3.1 to about 0.277.
    up.groundLevel = 0.8f;
    EXPECT_EQ(Calc(1.0f, 0.5f), 6);
    EXPECT_NEAR(pump.GetUpperState()->discharge, 2.0 * 1.55 * std::pow(0.2, 1.5), 1e-5);
}

TEST_F(Pump, ModeSetsStateAndStatus)
{
    struct {
        int mode;
        uint8_t state, status;
    } cases[] = {{0, 0, 3}, {1, 1, 4}, {2, 1, 4}, {3, 3, 6}};
    for (auto c : cases) {
        // SetMode changes state and status by itself, so they are checked without a calculation.
        // Modes 1 and 2 give the same pair and differ only in the stored mode.
        FcBldgZeroDrainagePump_SetMode(&pump, c.mode);
        EXPECT_EQ(pump.operatingState, c.state) << c.mode;
        EXPECT_EQ(pump.status, c.status) << c.mode;
    }
    FcBldgZeroDrainagePump_SetMode(&pump, 9);  // stored, nothing else changes
    EXPECT_EQ(pump.mode, 9);
    // The 6 is left over from mode 3, the last case of the loop.
    EXPECT_EQ(pump.status, 6);
}

}  // namespace

}  // namespace drainage_pump_test
