// Weir, sluice and intake against hand-computed closed forms.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/hydraulic_structure.h"

namespace structures_test {

namespace {

using BldgZero::CIntake;
using BldgZero::CSluice;
using BldgZero::CWeir;
using Flowcore::StructureSideState;

// The nine low bits set. Tests clear single ones to withdraw an input: 0x001 the level, 0x040 the
// discharge, 0x080 the volume, 0x100 the wet flag.
constexpr uint16_t kAllBits = 0x1FF;

// Builds one side's input with the depth derived from level and ground: level 1.0 over the default
// ground of -1.0 gives 2.0. That default lies below the crest of 0 used in most tests, so it does
// not raise the crest.
StructureSideState Side(float level, bool wet, float ground = -1.0f, uint16_t bits = kAllBits)
{
    StructureSideState s;
    s.waterLevel = level;
    s.groundLevel = ground;
    s.depth = level - ground;
    s.wet = wet ? 1 : 0;
    s.bits = bits;
    return s;
}

// One row of a flow table, shared by the weir and sluice tests. q is positive from the upper to
// the lower side, and the test scales it by its own width.
struct Flow {
    float upper;
    bool upperWet;
    float lower;
    bool lowerWet;
    int mode;
    double q;  // per metre of width, closed form
    const char* edge;
};

// Crest 0, width 2, default coefficients (1.55 free, 4.03 submerged).
TEST(Weir, FlowModesAndSign)
{
    // The submerged form is 4.03 * lower head * sqrt(head difference), the complete one 1.55 *
    // head^1.5. With heads 1.0 and 0.7 that is 4.03 * 0.7 * sqrt(0.3), about 1.545 per metre. The
    // rows with 0.7 and 0.6 lie on either side of the switch between the two modes. Swapped levels
    // give the same size with a minus sign.
    const Flow cases[] = {
        {1.0f, true, 1.0f, true, 0, 0.0, "equal levels above the crest: no flow"},
        {1.0f, true, 0.7f, true, 2, 4.03 * 0.7 * std::sqrt(0.3), "lower head 0.7 of upper: submerged"},
        {1.0f, true, 0.6f, true, 1, 1.55, "lower head 0.6 of upper: complete overflow"},
        {1.0f, true, 0.9f, false, 1, 1.55, "dry lower side counts as no head"},
        {0.7f, true, 1.0f, true, 2, -4.03 * 0.7 * std::sqrt(0.3), "reversed levels: negative"},
        {0.6f, true, 1.0f, true, 1, -1.55, "reversed complete overflow"},
        {-0.2f, true, -0.5f, true, 0, 0.0, "both below the crest"},
        {1.0f, false, 0.5f, true, 0, 0.0, "higher side dry"},
        {2.0f, true, -0.5f, true, 1, 1.55 * std::pow(2.0, 1.5), "lower side below the crest"},
    };
    for (const Flow& c : cases) {
        CWeir w;
        FcBldgZeroWeir_SetWidth(&w, 2.0f);
        FcBldgZeroWeir_SetGroundLevel(&w, 0.0f);
        StructureSideState up = Side(c.upper, c.upperWet), lo = Side(c.lower, c.lowerWet);
        w.SetUpperInput(&up);
        w.SetLowerInput(&lo);
        w.Calc();
        EXPECT_EQ(w.flowMode, c.mode) << c.edge;
        // The factor 2.0 is the width set above. Both sides must carry the same signed discharge,
        // so the next check compares them exactly.
        EXPECT_NEAR(w.GetUpperState()->discharge, 2.0 * c.q, 1e-5) << c.edge;
        EXPECT_EQ(w.GetLowerState()->discharge, w.GetUpperState()->discharge) << c.edge;
    }
}

TEST(Weir, CrestMultiplierAndCapabilityBits)
{
    CWeir w;
    FcBldgZeroWeir_SetWidth(&w, 1.0f);
    FcBldgZeroWeir_SetGroundLevel(&w, 0.0f);
    // The last argument doubles the result. With level 1.5 over a crest of 0.5 the head is 1.0, so
    // the discharge is 2 * 1.55 * 1.0 = 3.1.
    FcBldgZeroWeir_SetCoef(&w, 1.55f, 4.03f, 2.0f);
    // The higher ground level of the inputs becomes the crest.
    StructureSideState up = Side(1.5f, true, 0.5f), lo = Side(-1.0f, false, -2.0f);
    w.SetUpperInput(&up);
    w.SetLowerInput(&lo);
    w.Calc();
    EXPECT_EQ(w.effectiveCrest, 0.5f);
    EXPECT_FLOAT_EQ(w.GetUpperState()->discharge, 2.0f * 1.55f);
    EXPECT_FLOAT_EQ(w.GetUpperState()->depth, 1.0f);  // the head
    EXPECT_EQ(w.GetUpperState()->bits, 0x018);

    // An input without a valid wet flag (0x100): nothing is calculated.
    StructureSideState up2 = Side(3.0f, true, 0.5f, kAllBits & ~0x100);
    // Level 3.0 would raise the head to 2.5 and the discharge to about 12.3, so the old 3.1 shows
    // that Calc left the state alone.
    w.SetUpperInput(&up2);
    w.Calc();
    EXPECT_FLOAT_EQ(w.GetUpperState()->discharge, 2.0f * 1.55f);
}

// Crest 0, width 1, default coefficients; g is the gate opening.
TEST(Sluice, FlowModes)
{
    // c1 is the free weir coefficient, c2 the submerged orifice, c3 the free orifice and c4 the
    // weir flow with tailwater. The table multiplies them by heads and openings in metres, for a
    // width of 1.
    const double c1 = 1.55, c2 = 3.3203917, c3 = 2.2578661, c4 = 3.4974792;
    struct Case {
        float g;
        Flow f;
    } cases[] = {
        {0.5f, {2.0f, true, 1.0f, true, 2, c2 * 1.0 * 0.5, "tailwater above the gate: submerged orifice"}},
        {0.5f, {2.0f, true, 0.2f, true, 3, c3 * std::sqrt(2.0) * 0.5, "head 1.5 gate or more: free orifice"}},
        {2.0f, {1.0f, true, 0.8f, true, 4, c4 * std::sqrt(0.2) * 0.8, "submerged weir flow"}},
        {2.0f, {1.0f, true, 0.5f, true, 5, c4 * std::sqrt(1.0 / 3.0) * (2.0 / 3.0), "complete weir flow"}},
        {2.0f, {1.0f, true, 0.5f, false, 1, c1, "no tailwater: free weir flow"}},
        {0.5f, {2.0f, true, 1.9f, false, 3, c3 * std::sqrt(2.0) * 0.5, "dry lower side: free orifice"}},
        {2.0f, {0.5f, true, 1.0f, true, 5, -c4 * std::sqrt(1.0 / 3.0) * (2.0 / 3.0), "reversed: negative"}},
        {1.0f, {1.0f, true, 1.0f, true, 0, 0.0, "equal levels"}},
    };
    // Each case gets a fresh sluice, so no opening or discharge carries over. In the complete weir
    // case the tailwater of 0.5 is under two thirds of the head, so the form uses 2/3 of the head
    // as depth and the remaining 1/3 as drop: about 1.346.
    for (const Case& c : cases) {
        CSluice s;
        FcBldgZeroSluice_SetWidth(&s, 1.0f);
        FcBldgZeroSluice_SetGroundLevel(&s, 0.0f);
        FcBldgZeroSluice_SetHeight(&s, c.g);
        StructureSideState up = Side(c.f.upper, c.f.upperWet), lo = Side(c.f.lower, c.f.lowerWet);
        s.SetUpperInput(&up);
        s.SetLowerInput(&lo);
        s.Calc();
        EXPECT_EQ(s.flowMode, c.f.mode) << c.f.edge;
        EXPECT_NEAR(s.GetUpperState()->discharge, c.f.q, 1e-5) << c.f.edge;
    }
}

TEST(Sluice, ClosedGateKeepsTheLastDischarge)
{
    CSluice s;
    FcBldgZeroSluice_SetWidth(&s, 1.0f);
    FcBldgZeroSluice_SetGroundLevel(&s, 0.0f);
    StructureSideState up = Side(2.0f, true), lo = Side(0.2f, true);
    s.SetUpperInput(&up);
    s.SetLowerInput(&lo);
    // A marker that the real flow cannot match: these levels give about 1.6 at an opening of 0.5.
    // If Calc ran without an opening, the 9.0 would be gone.
    s.GetUpperState()->discharge = 9.0f;
    s.Calc();  // opening never set (-1): nothing
    EXPECT_EQ(s.GetUpperState()->discharge, 9.0f);

    FcBldgZeroSluice_SetHeight(&s, 0.5f);
    s.Calc();
    const float open = s.GetUpperState()->discharge;
    EXPECT_NE(open, 9.0f);
    FcBldgZeroSluice_SetHeight(&s, 0.0f);  // closes the gate
    // A higher level would change the discharge in any new calculation, so an equal value proves
    // that the closed gate skips it rather than repeating it.
    up.waterLevel = 3.0f;
    s.Calc();
    EXPECT_EQ(s.GetUpperState()->discharge, open);
    EXPECT_EQ(s.enabled, 0);
}

TEST(Sluice, GroundLevelMovesTheGateEdge)
{
    CSluice s;
    FcBldgZeroSluice_SetGroundLevel(&s, 0.0f);
    FcBldgZeroSluice_SetHeight(&s, 0.5f);
    EXPECT_EQ(s.lowerEdge, 0.5f);
    FcBldgZeroSluice_SetGroundLevel(&s, 1.0f);
    EXPECT_EQ(s.lowerEdge, 1.5f);
    // Five different numbers show where the arguments land: the fourth in gateCoef[2], the fifth
    // in the multiplier.
    FcBldgZeroSluice_SetCoef(&s, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(s.gateCoef[2], 4.0f);
    EXPECT_EQ(s.multiplier, 5.0f);
}

// Upper side: discharge 10, volume 100, level 5.
TEST(Intake, RulesLimitsAndExceptionalOperation)
{
    // The configure functions capture nothing, so they fit a plain function pointer. Each sets up
    // one rule, or a rule with a limit, on a new intake that then sees the same inputs.
    struct Case {
        const char* edge;
        void (*configure)(CIntake*);
        float expected;
    } cases[] = {
        {"no rule", [](CIntake*) {}, 0.0f},
        {"fixed rate", [](CIntake* i) { FcBldgZeroIntake_SetFixedRate(i, 0.3f); }, 3.0f},
        {"fixed quantity", [](CIntake* i) { FcBldgZeroIntake_SetFixedQuantity(i, 4.0f); }, 4.0f},
        {"function of upper discharge",
         [](CIntake* i) {
             // The tables are locals of the lambda and are gone when Calc runs, so the setter has
             // to copy them. Discharge 10 is halfway between the keys 0 and 20, which gives 4.0.
             const float k[] = {0.0f, 20.0f}, v[] = {0.0f, 8.0f};
             FcBldgZeroIntake_SetFunctionOfUpperDischarge(i, k, v, 2);
         },
         4.0f},
        {"function of upper volume",
         [](CIntake* i) {
             const float k[] = {0.0f, 200.0f}, v[] = {0.0f, 2.0f};
             FcBldgZeroIntake_SetFunctionOfUpperWaterVolume(i, k, v, 2);
         },
         1.0f},
        {"function of upper level, extrapolated",
         [](CIntake* i) {
             // Level 5 lies beyond the last key, so the line goes on with its slope of 0.5 and
             // gives 2.5 instead of stopping at 1.0.
             const float k[] = {0.0f, 2.0f}, v[] = {0.0f, 1.0f};
             FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(i, k, v, 2);
         },
         2.5f},
        {"function of time (updated at 50)",
         [](CIntake* i) {
             const float k[] = {0.0f, 100.0f}, v[] = {0.0f, 10.0f};
             FcBldgZeroIntake_SetFunctionOfTime(i, k, v, 2);
         },
         5.0f},
        {"rate function of upper discharge",
         [](CIntake* i) {
             // The table gives a share, not a quantity: 0.25 at discharge 10, times that
             // discharge, is 2.5.
             const float k[] = {0.0f, 20.0f}, v[] = {0.0f, 0.5f};
             FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(i, k, v, 2);
         },
         2.5f},
        {"lower limit above the rule value",
         [](CIntake* i) {
             FcBldgZeroIntake_SetFixedQuantity(i, 2.0f);
             FcBldgZeroIntake_SetLowerLimitDischarge(i, 5.0f);
         },
         5.0f},
        {"upper limit below the rule value",
         [](CIntake* i) {
             FcBldgZeroIntake_SetFixedQuantity(i, 4.0f);
             FcBldgZeroIntake_SetUpperLimitDischarge(i, 3.0f);
         },
         3.0f},
        {"exceptional operation passes the upper discharge",
         [](CIntake* i) {
             FcBldgZeroIntake_SetFixedQuantity(i, 4.0f);
             // The upper level is exactly 5.0, so this also fixes that reaching the threshold is
             // enough. The whole discharge of 10 passes in place of the fixed 4.
             FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation(i, 5.0f);
         },
         10.0f},
        {"table setter with a count of 0 sets nothing",
         [](CIntake* i) {
             // Had the table been taken, the result would be 7. The fixed quantity of 4 must
             // remain the active rule.
             const float k[] = {0.0f}, v[] = {7.0f};
             FcBldgZeroIntake_SetFixedQuantity(i, 4.0f);
             FcBldgZeroIntake_SetFunctionOfTime(i, k, v, 0);
         },
         4.0f},
    };
    for (const Case& c : cases) {
        CIntake in;
        c.configure(&in);
        StructureSideState up = Side(5.0f, true), lo = Side(0.0f, false);
        // The intake works from sideDischarge and sideVolume of its input, which Side leaves
        // alone, so they are set here.
        up.sideDischarge = 10.0f;
        up.sideVolume = 100.0f;
        in.SetUpperInput(&up);
        in.SetLowerInput(&lo);
        in.Prepare();
        // The time rule has no input on either side, so its table is read at the time given here,
        // before Calc uses the value: 50 of 100 gives 5.0.
        in.Update(50.0);
        in.Calc();
        EXPECT_FLOAT_EQ(in.GetUpperState()->discharge, c.expected) << c.edge;
        EXPECT_EQ(in.GetLowerState()->discharge, in.GetUpperState()->discharge) << c.edge;
    }
}

TEST(Intake, MissingCapabilityBitCalculatesNothing)
{
    struct Case {
        const char* edge;
        int rule;
        uint16_t missing;
    } cases[] = {
        {"level rule without a valid level", CIntake::kRuleOfUpperLevel, 0x001},
        {"volume rule without a valid volume", CIntake::kRuleOfUpperVolume, 0x080},
        {"discharge rule without a valid discharge", CIntake::kRuleOfUpperDischarge, 0x040},
        {"rate rule without a valid discharge", CIntake::kRuleRateOfUpperDischarge, 0x040},
    };
    for (const Case& c : cases) {
        CIntake in;
        // A flat table, so whatever the key, a level, volume or discharge rule gives 1 and the
        // rate rule gives 1 * 10. Neither can be mistaken for the marker of -3.
        const float k[] = {0.0f, 1000.0f}, v[] = {1.0f, 1.0f};
        in.SetTable(c.rule, k, v, 2);
        StructureSideState up = Side(5.0f, true, 0.0f, kAllBits & ~c.missing), lo = Side(0.0f, false);
        up.sideDischarge = 10.0f;
        in.SetUpperInput(&up);
        in.SetLowerInput(&lo);
        in.GetUpperState()->discharge = -3.0f;
        in.Calc();
        EXPECT_EQ(in.GetUpperState()->discharge, -3.0f) << c.edge;
        // Changing the caller's record is enough, because the intake keeps a pointer to it. The
        // second Calc shows that the missing bit alone held back the first.
        up.bits = kAllBits;
        in.Calc();
        EXPECT_NE(in.GetUpperState()->discharge, -3.0f) << c.edge;
    }
}

}  // namespace

}  // namespace structures_test
