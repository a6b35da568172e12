// The channel-network runoff model: steady starts, the stage-discharge
// relations, the sub-step loop and its failures, and the saved record.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/ctrl.h"
#include "runoff_test_support.h"
#include "terrain/tests/terrain_test_support.h"

namespace runoff_model_test {

using namespace ChannelNet;
using namespace runoff_test;

namespace {

// A channel of one cell in mode 2 with the default three-layer parameters.
CChannel SoilChannel(float slope = 0.02f)
{
    // The channel has a single cell at index 0, so fill position, first cell and last cell
    // coincide.
    CChannel ch(0, 1);
    ch.fillPosition = 0;
    ch.firstCell = 0;
    ch.lastCell = 0;
    ch.slope[0] = slope;
    ch.ebot[0] = 0.1f;
    // Same form as the trunk in the test support: root of slope over roughness. With the default
    // slope 0.02 this is 0.1414 / 0.1, about 1.414.
    ch.surfaceCoef[0] = std::sqrt(slope) / 0.1f;
    ch.flowLength = 10.0f;
    ch.upstreamCellNum[0] = 1;
    // Set the mode last, once slope and roughness are in place; the tests read dm, da, vmDm and va
    // from the returned channel.
    SetChannelEquationMode(ch, 2);
    return ch;
}

// Evaluates the relation at each breakpoint and at the next smaller float, so the two calls fall
// on either side of the branch change. Comparing both sides catches a jump that exact values at
// the breakpoint alone would miss.
TEST(RunoffRelations, ThreeLayerRelationIsContinuousAtBothBreakpoints)
{
    const CChannel ch = SoilChannel();
    const float vmDm = ch.vmDm[0], va = ch.va[0];
    struct Case {
        float h;
        float q, c;  // exact values at the breakpoint
    } cases[] = {
        {ch.dm, vmDm, va},                           // capillary -> non-capillary layer
        {ch.da, (ch.da - ch.dm) * va + vmDm, va},    // subsurface -> surface flow
    };
    for (const Case& k : cases) {
        float q = 0, c = 0, qBelow = 0, cBelow = 0;
        Tachikawa2004Q(ch, 0, k.h, q, c);
        // Stepping towards zero gives the largest float below h; a fixed offset could be lost to
        // rounding or be wide enough to show the normal slope of the curve.
        Tachikawa2004Q(ch, 0, std::nextafter(k.h, 0.0f), qBelow, cBelow);
        EXPECT_FLOAT_EQ(q, k.q) << "h=" << k.h;
        EXPECT_FLOAT_EQ(c, k.c) << "h=" << k.h;
        EXPECT_NEAR(qBelow, q, 1e-6f * q) << "jump in q below h=" << k.h;
        // Tolerances scale with the value itself, and celerity gets a looser one than discharge.
        EXPECT_NEAR(cBelow, c, 1e-4f * c) << "jump in c below h=" << k.h;
    }
}

// Round trip: UpdateChannelRunoff turns a rate into a steady depth, and Tachikawa2004Q must turn
// that depth back into the discharge it started from. An error in either direction of the relation
// shows up here.
TEST(RunoffRelations, SteadyDepthCarriesTheSteadyDischarge)
{
    // Rates (um/s) reaching each branch of the steady-depth solution.
    CChannel ch = SoilChannel();
    CChannelNetSim sim;
    const float vmDm = ch.vmDm[0], va = ch.va[0];
    // a1 is half the discharge at depth dm, a2 is the midpoint between the discharges at dm and
    // da, and a3 is five times the discharge at da. Each therefore lands inside a different
    // branch, away from the breakpoints.
    const float a1 = 0.5f * vmDm, a2 = 0.5f * ((ch.da - ch.dm) * va + 2 * vmDm), a3 = 5.0f * ((ch.da - ch.dm) * va + vmDm);
    for (float a : {a1, a2, a3}) {
        // Undoes the conversion to discharge per unit width: micrometres to metres, times the flow
        // length of 10 m and one upstream cell.
        const float rate = a / (10.0f * 9.9999997e-07f);
        sim.UpdateChannelRunoff(ch, rate);
        float q = 0, c = 0;
        Tachikawa2004Q(ch, 0, ch.depth[0], q, c);
        EXPECT_NEAR(q, a, 1e-4f * a) << "a=" << a;
    }
    // Manning cells: h = (a / surfaceCoef)^0.6, and no flow gives depth 0.
    ch.isSoil[0] = 0;
    sim.UpdateChannelRunoff(ch, 3.0f);
    // With rate 3 the discharge is 3e-5, divided by 1.414 gives 2.12e-5, and the power 0.6 makes a
    // depth of about 1.6 mm.
    EXPECT_FLOAT_EQ(ch.depth[0], std::pow(3.0f * 9.9999997e-07f * 10.0f / ch.surfaceCoef[0], 0.6f));
    sim.UpdateChannelRunoff(ch, 0.0f);
    EXPECT_EQ(ch.depth[0], 0.0f);
}

TEST(RunoffSetUp, ConfigurationAppliesTheTimeStepRangeAndGroupsPrecipitation)
{
    const double rate = 0;
    auto sim = MakeSim(NetShape{}, &rate, 1.0f, 0.1f);
    // The step starts at dtMax, not at dtMin. The celerity limit is 0.85 of the 10 m cell length
    // covered in that 1 s step, so 8.5 m/s.
    EXPECT_EQ(sim->GetStableDt(), 1.0);
    EXPECT_FLOAT_EQ(sim->channels[0]->celerityLimit, 0.85f * 10.0f);

    // Same (id, rate) pairs fall into one group whatever lies between them.
    CCatchment c(0, 4);
    c.cellNum = 4;
    // The last two fields are precipitation id and rate. Cells 0 and 2 share (1, 0.5), cell 1
    // differs by id and cell 3 by rate, which gives three groups with counts 2, 1 and 1.
    const CatchmentCell recs[] = {{0, 0, 1, 0.5f}, {1, 0, 2, 0.5f}, {2, 0, 1, 0.5f}, {3, 0, 1, 0.7f}};
    for (int k = 0; k < 4; ++k)
        c.cells[k] = recs[k];
    BuildPrecipGroups(c);
    ASSERT_EQ(c.groups.size(), 3u);
    EXPECT_EQ(c.groupCounts, (std::vector<int32_t>{2, 1, 1}));

    // Built without MakeSim because MakeSim calls Configurate itself, and the exception has to be
    // raised inside the try block.
    auto bad = std::make_unique<CChannelNetSim>(BuildNet(NetShape{}));
    FcChannelNetSim_SetDtRange(bad.get(), 0.05f, 0.1f);
    try {
        FcChannelNetSim_Configurate(bad.get());
        FAIL() << "dtMax below dtMin was accepted";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
}

// Null answers both an index outside the list and an empty slot inside it, so a caller cannot tell
// the two apart from the result.
TEST(RunoffSetUp, FetchFunctionsRefuseIndicesOutsideTheLists)
{
    const double rate = 0;
    NetShape s;
    s.emptySlot = true;
    auto sim = MakeSim(s, &rate);
    const int n = FcChannelNetSim_GetChannelNum(sim.get());
    EXPECT_EQ(FcChannelNetSim_FetchChannel(sim.get(), -1), nullptr);
    EXPECT_EQ(FcChannelNetSim_FetchChannel(sim.get(), n), nullptr);
    EXPECT_EQ(FcChannelNetSim_FetchChannel(sim.get(), n - 1), sim->channels[n - 1].get());
    EXPECT_EQ(FcChannelNetSim_FetchCatchment(sim.get(), 1), nullptr);  // empty slot in range
    EXPECT_NE(FcChannelNetSim_FetchCatchment(sim.get(), 0), nullptr);
    EXPECT_EQ(FcChannelNetSim_FetchCatchment(sim.get(), FcCatchmentNetSim_GetCatchmentNum(sim.get())), nullptr);
}

TEST(RunoffStep, ConstantRainReachesTheEquilibriumOutletDischarge)
{
    // Q = i * A at the drain once the whole network drains at steady state.
    const double rate = 1e-5;  // 36 mm/h
    // Three channel catchments and one direct catchment of 20 cells make 80 cells of 100 m2; at
    // 1e-5 m/s the outlet should settle at 0.08 m3/s. Four hours leave time for both modes to
    // reach it within 0.1 percent.
    for (int mode : {1, 2}) {
        auto sim = MakeSim(NetShape{}, &rate, 1.0f, 0.01f, mode);
        sim->SetTargetTime(4 * 3600.0);
        sim->Advance();
        const double expected = rate * CatchmentArea(*sim);
        EXPECT_NEAR(sim->drains[0]->outletQa, expected, 1e-3 * expected) << "mode " << mode;
    }
}

TEST(RunoffStep, SubStepsStopAtTheFirstTimeAtOrAfterTheTarget)
{
    const double rate = 0;
    auto sim = MakeSim(NetShape{}, &rate);
    sim->currentTime = 9.5;
    sim->SetTargetTime(10.0);
    sim->Advance();
    // The last step is not shortened to hit the target: 9.5 plus a full step of 1 gives 10.5.
    EXPECT_EQ(sim->GetCurrentTime(), 10.5);
}

TEST(RunoffStep, RejectedSubStepHandsOnTheAcceptedOutflow)
{
    // One-cell channel into the drain: a flood in its exchange term forces
    // halvings; while the attempt repeats, the drain must receive the
    // outflow of the last accepted sub-step, not that of a rejected one.
    const double rate = 0;
    NetShape s;
    s.tributaries = 0;
    s.cells = 1;
    auto sim = MakeSim(s, &rate, 1.0f, 0.01f);
    CChannel& ch = *sim->channels[0];
    ch.depth[0] = 0.01f;
    // One accepted step first, so that the channel holds a non-zero outflow to compare with.
    ASSERT_TRUE(sim->SubStep());
    const float accepted = ch.outflow;
    ASSERT_GT(accepted, 0.0f);
    ch.exchange[0] = 1e4f;
    bool accept = false;
    int attempts = 0;
    while (!accept) {
        accept = sim->SubStep();
        ++attempts;
        // This holds for the accepted attempt too, because the drain receives the outflow of the
        // step before. Exact equality is right: the value is handed on, not recomputed.
        EXPECT_EQ(sim->drains[0]->outletQa, accepted) << "attempt " << attempts;
    }
    EXPECT_GT(attempts, 1);
    EXPECT_LT(sim->GetStableDt(), 1.0);
}

// Halving and doubling are exact in binary floating point, so the steps can be compared without a
// tolerance.
TEST(RunoffStep, TimeStepHalvesAndDoublesInPowersOfTwoAndFailsBelowTheMinimum)
{
    const double rate = 0;
    NetShape s;
    s.tributaries = 0;
    s.cells = 1;
    auto sim = MakeSim(s, &rate, 1.0f, 0.1f);
    CChannel& ch = *sim->channels[0];
    // Depth whose celerity allows dt 0.25 but not 0.5.
    const float c = 0.85f * 10.0f / 0.3f;
    // Inverts the Manning celerity, 5/3 times surfaceCoef times depth to the power 2/3. The chosen
    // c of 28.3 m/s allows a step of at most 0.3 s, so 1 and 0.5 are rejected and 0.25 passes.
    ch.depth[0] = std::pow(c / (1.6666666f * ch.surfaceCoef[0]), 1.5f);
    while (!sim->SubStep()) {
    }
    EXPECT_EQ(sim->GetStableDt(), 0.25);
    ch.depth[0] = 0.0f;
    // Two doublings lead from 0.25 back to 1; the remaining steps show that growth stops at dtMax.
    for (int k = 0; k < 5; ++k)
        sim->SubStep();
    EXPECT_EQ(sim->GetStableDt(), 1.0);  // back exactly to dtMax, no further

    // At 100 m/s the limit is 8.5 / 100 = 0.085 s. Halving from 1 reaches 0.125, still too long,
    // and the next half, 0.0625, lies below the minimum of 0.1.
    ch.depth[0] = std::pow(100.0f / (1.6666666f * ch.surfaceCoef[0]), 1.5f);  // needs dt < 0.1
    const std::vector<float> before = ch.depth;
    try {
        while (!sim->SubStep()) {
        }
        FAIL() << "a step below dtMin was accepted";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
    // The failed step must leave the depths as they were before the first attempt.
    EXPECT_EQ(ch.depth, before);
}

TEST(RunoffStep, StateThatIsNotANumberFailsTheStep)
{
    // Not const: the precipitation callback reads this variable through its address, so changing
    // it later changes the rain of the running model.
    double rate = 0;
    Flowcore::CCtrl ctrl;
    auto owned = MakeSim(NetShape{}, &rate);
    // The raw pointer stays usable for inspection after the unique_ptr gives the model up to the
    // controller.
    CChannelNetSim* sim = owned.get();
    FcChannelNetSim_Register(&ctrl, owned.release());
    ASSERT_GT(FcCtrl_AdvanceTime(&ctrl, 5.0), 0.0);
    const std::vector<float> depth = sim->channels[0]->depth;
    const double time = sim->GetCurrentTime();
    rate = std::numeric_limits<double>::quiet_NaN();
    // The controller reports the failure as -1, while calling Advance directly, as below, throws
    // code 2. A step below dtMin throws 1 instead.
    EXPECT_EQ(FcCtrl_AdvanceTime(&ctrl, 10.0), -1.0);
    EXPECT_EQ(sim->channels[0]->depth, depth);  // the last good state is kept
    EXPECT_EQ(sim->GetCurrentTime(), time);
    try {
        sim->SetTargetTime(20.0);
        sim->Advance();
        FAIL();
    } catch (int code) {
        EXPECT_EQ(code, 2);
    }
}

// The 400 tributaries spread over 40 trunk cells, so ten channels add into each trunk inflow.
// Float sums depend on their order, which makes these cells the place where scheduling could
// change a result.
std::vector<float> RunWithThreads(int threads)
{
    // The limit lasts until this function returns, so each run sets its own.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const double rate = 2e-5;
    NetShape s;
    s.tributaries = 400;
    s.cells = 40;
    auto sim = MakeSim(s, &rate, 1.0f, 0.01f);
    sim->SetTargetTime(600.0);
    sim->Advance();
    std::vector<float> out;
    for (const auto& ch : sim->channels)
        out.insert(out.end(), ch->depth.begin(), ch->depth.end());
    out.push_back(sim->drains[0]->outletQa);
    return out;
}

TEST(RunoffStep, ResultsDoNotDependOnTheThreadCount)
{
    const std::vector<float> one = RunWithThreads(1);
    const std::vector<float> many = RunWithThreads(4);
    ASSERT_EQ(one.size(), many.size());
    // Compares bits, with no tolerance.
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0);
}

TEST(RunoffState, SaveLoadSaveIsByteIdenticalAndRebasesCells)
{
    const double rate = 0;
    for (int mode : {1, 2}) {
        NetShape s;
        // Cells 3 to 8 are in use; saving should drop the three unused ones and shift the cell
        // references to match.
        s.offset = 3;
        s.emptySlot = true;
        auto sim = MakeSim(s, &rate, 1.0f, 0.1f, mode);
        const std::vector<uint8_t> first = Save(sim.get());
        auto loaded = Load(first);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Save(loaded.get()), first) << "mode " << mode;

        ASSERT_EQ(loaded->catchments.size(), sim->catchments.size());
        EXPECT_EQ(loaded->catchments[1], nullptr);  // the empty slot stays empty
        const CChannel& trib = *loaded->channels[2];
        EXPECT_EQ(trib.firstCell, 0);
        // The second tributary joins trunk cell 4, which becomes 1. The -1 that marks a drain as
        // the target is kept unshifted.
        EXPECT_EQ(trib.downChannelSeq, sim->channels[2]->downChannelSeq - s.offset);
        EXPECT_EQ(loaded->channels[0]->downChannelSeq, -1);
        EXPECT_EQ(loaded->catchments[2]->downChannelSeq, 0);  // fed cell 3 of 3..8
        for (int k = 0; k < s.cells; ++k) {
            EXPECT_EQ(trib.i[k], sim->channels[2]->i[k + s.offset]);
            EXPECT_EQ(trib.j[k], sim->channels[2]->j[k + s.offset]);
        }

        // Reconfigured, the loaded network runs off like the original.
        static double rain = 1e-5;
        auto precipOf = [](uint64_t, int32_t, int32_t) -> int32_t { return 0; };
        FcChannelNetSim_SetCallbackUserData(loaded.get(), reinterpret_cast<uint64_t>(&rain));
        FcChannelNetSim_SetCallbackGetPrecip(loaded.get(), &RateOf);
        FcChannelNetSim_SetCallbackIsUpdatedPrecip(loaded.get(), &Always);
        // Callbacks are attached to the loaded model before it is reconfigured, and precipOf gives
        // every cell id 0.
        FcChannelNetSim_Reconfigurate(loaded.get(), 0, precipOf);
        loaded->SetTargetTime(4 * 3600.0);
        loaded->Advance();
        EXPECT_NEAR(loaded->drains[0]->outletQa, rain * CatchmentArea(*loaded), 1e-3 * rain * CatchmentArea(*loaded));
    }
}

// Both networks differ by one trunk cell alone, so subtracting the sizes cancels the rest of the
// record. A channel needs directions between neighbouring cells, hence none for a single cell.
TEST(RunoffState, OneCellChannelWritesNoDirectionByte)
{
    const double rate = 0;
    NetShape one, two;
    one.tributaries = two.tributaries = 0;
    one.cells = 1;
    two.cells = 2;
    auto a = MakeSim(one, &rate), b = MakeSim(two, &rate);
    // The second cell adds one direction byte and 17 bytes of cell arrays.
    EXPECT_EQ(Save(b.get()).size() - Save(a.get()).size(), 1u + 17u);
}

TEST(RunoffTerrain, AnalysedTerrainBecomesARunoffModel)
{
    // A valley draining to one drain: all rain on the catchments arrives.
    terrain_test::Raster r(5, 12, 0.0f);
    // The bed falls by 0.5 per row towards row 0 and rises by 0.3 per column away from column 2,
    // so the lowest cell is (2, 0), where the drain sits.
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 5; ++i)
            r.At(i, j) = float(j) * 0.5f + float(std::abs(i - 2)) * 0.3f;
    terrain_test::TerrainFixture f(r, 8);
    f.Drain(2, 0);
    ASSERT_TRUE(FcChannelNetTerrain_Configurate(f.handle, nullptr));
    std::unique_ptr<CChannelNetSim> sim(FcChannelNetTerrain_CreateSim(f.handle));
    ASSERT_GE(FcChannelNetSim_GetChannelNum(sim.get()), 1);
    EXPECT_EQ(FcChannelNetSim_GetDrainNum(sim.get()), 1);
    static double rain = 1e-5;
    FcChannelNetSim_SetCallbackUserData(sim.get(), reinterpret_cast<uint64_t>(&rain));
    FcChannelNetSim_SetCallbackGetPrecip(sim.get(), &RateOf);
    FcChannelNetSim_SetCallbackIsUpdatedPrecip(sim.get(), &Always);
    FcChannelNetSim_SetDtRange(sim.get(), 1.0f, 0.01f);
    FcChannelNetSim_Configurate(sim.get());
    FcChannelNetSim_Initialize(sim.get(), 0.0f);
    sim->SetTargetTime(4 * 3600.0);
    sim->Advance();
    const double expected = rain * CatchmentArea(*sim);
    // Without this check a terrain with no catchment cells would pass, since zero discharge would
    // equal zero rain.
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(sim->drains[0]->outletQa, expected, 1e-3 * expected);
}

}  // namespace

}  // namespace runoff_model_test
