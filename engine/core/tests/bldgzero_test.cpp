// The storage model and its gauges, through the exported functions.

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/bldgzero_sim.h"
#include "core/ctrl.h"
#include "core/kinds.h"

namespace bldgzero_test {

namespace {

using BldgZero::CBldgZeroSim;
using BldgZero::CBldgZeroWaterLevelGauge;

// A plane stand-in: one step of its stable dt per Advance.
class StepSim : public Flowcore::CBaseSim {
public:
    explicit StepSim(double dt) : dt(dt) {}
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    // The target is ignored: Advance always moves by one whole dt, so tests should ask for times
    // that are multiples of it.
    void SetTargetTime(double) override {}
    void Advance() override { now += dt; }
    double GetCurrentTime() const override { return now; }
    double GetStableDt() const override { return dt; }
    void FinishStep() override {}
    uint8_t GetKind() const override { return Flowcore::kKindPlaneSim; }
    double dt;
    double now = 0.0;
    int id = -1;
};

// Each test gets a fresh controller with one storage model in it; TearDown destroys only the
// controller.
struct Storage : ::testing::Test {
    void TearDown() override { FcCtrl_Destroy(ctrl); }

    // A prismatic storage: bottom area 10 m2, ground 2 m, ceiling at 5 m.
    CBldgZeroWaterLevelGauge* Prismatic(float volume, int hasCeil = 1)
    {
        FcBldgZeroSim_SetDt(sim, 1.0f);
        FcBldgZeroSim_SetHasCeil(sim, hasCeil);
        auto* g = FcBldgZeroSim_GetWaterLevelGauge(sim, FcBldgZeroSim_AddWaterLevelGauge(sim));
        FcBldgZeroWaterLevelGauge_SetBottomArea(g, 10.0f);
        FcBldgZeroWaterLevelGauge_SetGroundLevelTop(g, 5.0f);
        FcBldgZeroWaterLevelGauge_SetGroundLevel(g, 2.0f);
        // Set before Configurate, which puts the level back to the ground, so the gauge shows this
        // volume only after a step.
        FcBldgZeroSim_SetWaterVolume(sim, volume);
        FcBldgZeroSim_Configurate(sim);
        return g;
    }

    // Must stay declared before sim: members are initialised in this order, and sim is created
    // from ctrl.
    Flowcore::CCtrl* ctrl = FcCtrl_Create();
    CBldgZeroSim* sim = FcBldgZero_CreateSim(ctrl);
};

TEST_F(Storage, ConfigurateResetsTheLevelAndSetsTheCapacity)
{
    auto* g = Prismatic(20.0f);
    EXPECT_EQ(sim->GetKind(), 21);
    // 20 m3 over 10 m2 would stand at 4 m; the gauge still shows the 2 m ground.
    EXPECT_EQ(FcBldgZeroWaterLevelGauge_GetWaterLevel(g), 2.0f);  // not yet the volume's level
    EXPECT_EQ(g->maxVolume, 30.0f);                                // (5 - 2) * 10
}

TEST_F(Storage, ExchangeIntegratesAndSetsTheGaugeLimits)
{
    auto* g = Prismatic(20.0f);
    g->SetDischarge(3.0f);
    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), 1.0);
    EXPECT_EQ(FcBldgZeroSim_GetWaterVolume(sim), 23.0f);
    // 20 m3 plus 3 m3/s over 1 s is 23 m3, a depth of 2.3 m on ground at 2 m.
    EXPECT_FLOAT_EQ(FcBldgZeroWaterLevelGauge_GetWaterLevel(g), 4.3f);
    EXPECT_FLOAT_EQ(FcBldgZeroWaterLevelGauge_GetWaterDepth(g), 2.3f);
    EXPECT_EQ(g->wet, 1);
    EXPECT_EQ(g->inverseDt, 1.0f);
    EXPECT_EQ(g->inflowLimit, 7.0f);    // room left: 30 - 23 m3 over 1 s
    // Outflow is negative: at most the whole 23 m3 can leave within the 1 s step.
    EXPECT_EQ(g->outflowLimit, -23.0f);
    EXPECT_EQ(FcBldgZeroSim_GetDischargeIn(sim), 3.0f);
    // FinishStep cleared the exchange of the step.
    EXPECT_EQ(FcBldgZeroSim_GetConnQa(sim), 0.0f);
    EXPECT_EQ(g->exchangeDischarge, 0.0f);
}

TEST_F(Storage, InflowAndOutflowAreReportedApartWithThePendingVolume)
{
    auto* g = Prismatic(20.0f);
    // Replaces the 1 s step set by Prismatic, so that rates and volumes differ in the checks
    // below.
    FcBldgZeroSim_SetDt(sim, 2.0f);
    auto* h = FcBldgZeroSim_GetWaterLevelGauge(sim, FcBldgZeroSim_AddWaterLevelGauge(sim));
    g->SetDischarge(3.0f);
    h->SetDischarge(-1.0f);
    sim->pendingVolume = -2.0f;  // spread as -1 m3/s over the 2 s step
    // Steps the model directly, not through the controller: no FinishStep runs, so the step's
    // exchange can still be read.
    sim->SetTargetTime(2.0);
    sim->Advance();
    EXPECT_EQ(FcBldgZeroSim_GetConnQa(sim), 1.0f);  // 3 - 1 - 1
    EXPECT_EQ(FcBldgZeroSim_GetDischargeIn(sim), 3.0f);
    // The -1 of the second gauge and the -1 from the pending volume; the net 1 m3/s over 2 s lifts
    // 20 m3 to 22.
    EXPECT_EQ(FcBldgZeroSim_GetDischargeOut(sim), -2.0f);
    EXPECT_EQ(sim->pendingVolume, 0.0f);
    EXPECT_EQ(FcBldgZeroSim_GetWaterVolume(sim), 22.0f);
}

TEST_F(Storage, VolumeToLevelEdges)
{
    struct Case {
        const char* edge;
        float area;
        float volume;
        float level;
        float outflowLimit;
    } cases[] = {
        {"plain", 10.0f, 5.0f, 2.5f, -5.0f},
        {"negative volume clamps to the ground", 10.0f, -5.0f, 2.0f, 0.0f},
        {"zero area keeps the ground level", 0.0f, 5.0f, 2.0f, -5.0f},
        {"negative area keeps the ground level", -3.0f, 5.0f, 2.0f, -5.0f},
    };
    // Each case has a controller of its own, so no volume or gauge carries over from the one
    // before.
    for (const Case& c : cases) {
        Flowcore::CCtrl* ctl = FcCtrl_Create();
        CBldgZeroSim* s = FcBldgZero_CreateSim(ctl);
        auto* g = FcBldgZeroSim_GetWaterLevelGauge(s, FcBldgZeroSim_AddWaterLevelGauge(s));
        FcBldgZeroWaterLevelGauge_SetBottomArea(g, c.area);
        FcBldgZeroWaterLevelGauge_SetGroundLevel(g, 2.0f);
        FcBldgZeroSim_Configurate(s);
        // Set after Configurate, unlike in Prismatic, so the level follows at once: 5 m3 over 10
        // m2 gives 2 + 0.5 = 2.5.
        FcBldgZeroSim_SetWaterVolume(s, c.volume);
        EXPECT_EQ(g->bottomArea, std::max(c.area, 0.0f)) << c.edge;
        EXPECT_FLOAT_EQ(FcBldgZeroWaterLevelGauge_GetWaterLevel(g), c.level) << c.edge;
        // The level is checked before any step, but the limits are set by one. With no usable area
        // the volume still counts, so the limit stays -5.
        ASSERT_EQ(FcCtrl_AdvanceTime(ctl, 1.0), 1.0);
        EXPECT_EQ(g->outflowLimit, c.outflowLimit) << c.edge;
        FcCtrl_Destroy(ctl);
    }
}

TEST_F(Storage, WithoutCeilingTheInflowLimitIsTheLargestFloat)
{
    // 256 has a low byte of 0: no ceiling.
    auto* g = Prismatic(20.0f, 256);
    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), 1.0);
    // With the ceiling the limit would be the 10 m3 of room left, over 1 s.
    EXPECT_EQ(g->inflowLimit, FLT_MAX);
}

TEST_F(Storage, VolumeLevelTableExtrapolatesAndSetsTheGround)
{
    auto* g = FcBldgZeroSim_GetWaterLevelGauge(sim, FcBldgZeroSim_AddWaterLevelGauge(sim));
    const float volumes[] = {20.0f, 10.0f};  // sorted on load
    const float levels[] = {4.0f, 3.0f};
    FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(g, volumes, levels, 0);
    EXPECT_EQ(g->mode, 0);  // a count of 0 sets nothing
    FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(g, volumes, nullptr, 2);
    EXPECT_EQ(g->mode, 0);
    FcBldgZeroWaterLevelGauge_SetVolumeWaterLevelTable(g, volumes, levels, 2);
    EXPECT_EQ(g->mode, 2);
    // The slope is (4 - 3) / (20 - 10) = 0.1 m per m3, so 10 m3 below the first row is 3 - 1 = 2.
    EXPECT_FLOAT_EQ(g->groundLevel, 2.0f);  // first segment extended down to volume 0
    // One volume between the rows, one above them (4 + 10 * 0.1 = 5) and a negative one, which
    // gives the level of volume 0, not 1.6.
    struct {
        float volume, level;
    } rows[] = {{15.0f, 3.5f}, {30.0f, 5.0f}, {-4.0f, 2.0f}};
    for (auto r : rows) {
        FcBldgZeroSim_SetWaterVolume(sim, r.volume);
        EXPECT_FLOAT_EQ(FcBldgZeroWaterLevelGauge_GetWaterLevel(g), r.level) << r.volume;
    }
    // An invalidated gauge keeps its last level.
    FcBldgZeroWaterLevelGauge_Invalidate(g);
    // The table would give 3.5 here; 2 is what the last row of the loop left behind.
    FcBldgZeroSim_SetWaterVolume(sim, 15.0f);
    EXPECT_FLOAT_EQ(FcBldgZeroWaterLevelGauge_GetWaterLevel(g), 2.0f);
}

TEST_F(Storage, GaugeIndexIsChecked)
{
    FcBldgZeroSim_AddWaterLevelGauge(sim);
    EXPECT_EQ(FcBldgZeroSim_GetWaterLevelGaugeNum(sim), 1);
    EXPECT_NE(FcBldgZeroSim_GetWaterLevelGauge(sim, 0), nullptr);
    // With one gauge, index 1 is the first past the end.
    EXPECT_EQ(FcBldgZeroSim_GetWaterLevelGauge(sim, 1), nullptr);
    EXPECT_EQ(FcBldgZeroSim_GetWaterLevelGauge(sim, -1), nullptr);
}

TEST_F(Storage, GroundLevelChangeKeepsTheDepth)
{
    auto* g = Prismatic(10.0f);
    // The step is needed first: Prismatic leaves the level on the ground, and only now do 10 m3
    // over 10 m2 show as 1 m, which then moves up to 7 + 1 = 8.
    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), 1.0);  // depth 1
    FcBldgZeroWaterLevelGauge_SetGroundLevel(g, 7.0f);
    EXPECT_EQ(FcBldgZeroWaterLevelGauge_GetWaterLevel(g), 8.0f);
}

// A storage with dt 1.0 beside a plane with 0.5: it jumps ahead and then
// waits; what a connection hands it while it waits is kept and reaches the
// volume when it next steps, as does a pending volume.
TEST_F(Storage, StorageAheadOfTheControllerWaits)
{
    auto* g = Prismatic(20.0f);
    ctrl->RegisterSim(std::make_unique<StepSim>(0.5));
    // The plane takes one step to 0.5, while the storage can only take its whole 1 s step and
    // lands at 1.0.
    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 0.5), 0.5);
    EXPECT_EQ(sim->currentTime, 1.0);

    g->SetDischarge(5.0f);
    sim->pendingVolume = 2.0f;
    // The storage already stands at 1.0, so it takes no step: the volume and the pending 2 m3 stay
    // as they were.
    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), 1.0);
    EXPECT_EQ(sim->currentTime, 1.0);
    EXPECT_EQ(FcBldgZeroSim_GetWaterVolume(sim), 20.0f);
    EXPECT_EQ(sim->exchangeRate, 0.0f);
    EXPECT_EQ(sim->pendingVolume, 2.0f);

    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 1.5), 1.5);
    EXPECT_EQ(sim->currentTime, 2.0);
    // 5 m3/s over the waited 0.5 s, and the pending 2 m3.
    EXPECT_EQ(FcBldgZeroSim_GetWaterVolume(sim), 24.5f);
}

TEST_F(Storage, NonFiniteChangeFailsTheStep)
{
    for (float q : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Flowcore::CCtrl* ctl = FcCtrl_Create();
        CBldgZeroSim* s = FcBldgZero_CreateSim(ctl);
        auto* g = FcBldgZeroSim_GetWaterLevelGauge(s, FcBldgZeroSim_AddWaterLevelGauge(s));
        g->SetDischarge(q);
        // The error does not leave the exported function as an exception; the caller sees -1 in
        // place of the time reached.
        EXPECT_EQ(FcCtrl_AdvanceTime(ctl, 1.0), -1.0) << q;
        FcCtrl_Destroy(ctl);
    }
}

TEST_F(Storage, NonPositiveOwnStepFailsInsteadOfLooping)
{
    FcBldgZeroSim_SetDt(sim, 0.0f);
    // Called directly first, to see the exception itself: with a step of 0 the model could never
    // reach 1.0.
    sim->SetTargetTime(1.0);
    // The type matters, as the controller step catches ints only; the next line checks that it
    // turns this one into -1.
    EXPECT_THROW(sim->Advance(), int);
    EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), -1.0);
}

}  // namespace

}  // namespace bldgzero_test
