// Drain-river, catchment-river and drain-plane connections between the
// channel-network runoff model and a river or the plane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "channel/tests/runoff_test_support.h"
#include "conn/car_conn.h"
#include "conn/dp_conn.h"
#include "conn/dr_conn.h"
#include "core/ctrl.h"
#include "plane/plane_sim.h"
#include "plane/plane_unit.h"
#include "river/tests/river_test_util.h"

namespace runoff_conn_test {

using namespace ChannelNet;
using namespace runoff_test;
using Flowcore::CCaRConn;
using Flowcore::CDPConn;
using Flowcore::CDRConn;
using RiverOne::CellRef;
using RiverOne::CRiverOneSim;

namespace {

// A controller with a configured river and a registered runoff model.
struct Rig {
    Flowcore::CCtrl* ctrl = FcCtrl_Create();
    CRiverOneSim* river = nullptr;
    CChannelNetSim* net = nullptr;
    double rain = 0.0;

    explicit Rig(NetShape s = NetShape{})
    {
        river = RiverOne::test::MakeRiver(ctrl, RiverOne::test::Channel{}, 1.0f);
        FcRiver_Configurate(river);
        auto sim = MakeSim(s, &rain);
        net = sim.release();
        FcChannelNetSim_Register(ctrl, net);
    }
    ~Rig() { FcCtrl_Destroy(ctrl); }
    float Exchange(int cell) const
    {
        const CellRef r = river->Cell(cell);
        return r.unit->exchange[r.j];
    }
};

TEST(DrainRiver, MergedDrainsShareTheGroupDrainsDischarge)
{
    Rig rig;
    // Drain 1 was merged into drain 0: one further drain in the group.
    auto extra = std::make_unique<CDrain>();
    extra->index = 1;
    extra->mergedInto = 0;
    rig.net->drains.push_back(std::move(extra));
    rig.net->drains[0]->mergedCount = 1;
    rig.net->drains[0]->outletQa = 3.0f;
    rig.net->drains[1]->outletQa = 7.0f;  // not used: the group drain's value is shared

    CDRConn* c = FcDRConn_Create(rig.ctrl);
    FcDRConn_SetSims(c, rig.river, rig.net);
    FcDRConn_Connect(c, 0, 2);
    FcDRConn_Connect(c, 1, 5);
    FcDRConn_Configurate(c);
    EXPECT_EQ(c->GetKind(), 15);
    EXPECT_EQ(c->GetSim0Id(), rig.river->GetId());
    EXPECT_EQ(c->GetSim1Id(), rig.net->GetId());
    c->Apply();
    EXPECT_EQ(rig.Exchange(2), 1.5f);
    EXPECT_EQ(rig.Exchange(5), 1.5f);

    // Volumes: the discharge applied times each interval, cleared on demand.
    c->AdvanceTo(10.0);
    c->AdvanceTo(10.0);  // a zero interval adds nothing
    c->AdvanceTo(14.0);
    ASSERT_EQ(FcDRConn_GetUnitNum(c), 2);
    Flowcore::CDRConnUnit* u = FcDRConn_GetFirstConnUnit(c);
    EXPECT_FLOAT_EQ(FcDRConnUnit_GetSumQa(u), 1.5f * 14.0f);
    FcDRConnUnit_ClearSumQa(u);
    EXPECT_EQ(FcDRConnUnit_GetSumQa(u), 0.0f);
    EXPECT_NE(FcDRConn_GetNextConnUnit(c), nullptr);
    EXPECT_EQ(FcDRConn_GetNextConnUnit(c), nullptr);  // past the last unit

    CDRConn* empty = FcDRConn_Create(rig.ctrl);
    EXPECT_EQ(FcDRConn_GetFirstConnUnit(empty), nullptr);
}

TEST(DrainRiver, VolumeLeavingTheDrainIsTheVolumeTheRiverReceives)
{
    Rig rig;
    rig.rain = 1e-5;
    CDRConn* c = FcDRConn_Create(rig.ctrl);
    FcDRConn_SetSims(c, rig.river, rig.net);
    FcDRConn_Connect(c, 0, 4);
    FcDRConn_Configurate(c);
    // Sum what the drain collects per controller step and what the river
    // cell is handed in that step.
    double drained = 0, received = 0, t = 0;
    for (int step = 0; step < 200; ++step) {
        ASSERT_GE(FcCtrl_AdvanceTime(rig.ctrl, t + 1.0), 0.0);
        const double dt = rig.ctrl->currentTime - t;
        t = rig.ctrl->currentTime;
        drained += rig.net->drains[0]->outletQa * dt;
        received += rig.Exchange(4) * dt;
    }
    ASSERT_GT(drained, 0.0);
    EXPECT_NEAR(received, drained, 1e-6 * drained);
    // The unit's volume lags by the step in which the last exchange applies.
    Flowcore::CDRConnUnit* u = FcDRConn_GetFirstConnUnit(c);
    EXPECT_NEAR(FcDRConnUnit_GetSumQa(u), drained - rig.net->drains[0]->outletQa * 1.0, 1e-3 * drained);
}

// Sets the controller's common step: a model that only keeps time.
struct Pacer : Flowcore::CBaseSim {
    explicit Pacer(double step) : step(step) {}
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    void SetTargetTime(double t) override { target = t; }
    void Advance() override
    {
        while (time < target)
            time += step;
    }
    double GetCurrentTime() const override { return time; }
    double GetStableDt() const override { return step; }
    void FinishStep() override {}
    uint8_t GetKind() const override { return Flowcore::kKindLeveeSim; }
    double step, time = 0.0, target = 0.0;
    int id = 0;
};

double RiverVolume(CRiverOneSim* river)
{
    double v = 0.0;
    for (int c = 0; c < river->CellCount(); ++c) {
        const CellRef r = river->Cell(c);
        v += static_cast<double>(r.unit->cur->A[r.j]) * r.unit->cellLength[r.j];
    }
    return v;
}

TEST(DrainRiver, RiverTakesInWhatTheDrainHandsOverWhileItWaits)
{
    // The river steps 4 s (or 2.5 s) at a time while the controller steps
    // 1 s: in most controller steps it waits, and what the drain hands over
    // meanwhile must still reach it. The drain's discharge changes every
    // second, then stops; once the river has caught up, it holds exactly
    // what the connection says it handed over.
    for (float riverDt : {4.0f, 2.5f}) {
        SCOPED_TRACE(riverDt);
        Flowcore::CCtrl* ctrl = FcCtrl_Create();
        RiverOne::test::Channel ch;
        CRiverOneSim* river = RiverOne::test::MakeRiver(ctrl, ch, riverDt);
        FcRiver_AddBCondClose(river, ch.cells - 1);
        ASSERT_EQ(FcRiver_Configurate(river), 1);
        ctrl->RegisterSim(std::make_unique<Pacer>(1.0));
        // The network is not stepped: the test sets its drain's discharge.
        double noRain = 0.0;
        std::unique_ptr<CChannelNetSim> net = MakeSim(NetShape{}, &noRain);
        CDRConn* c = FcDRConn_Create(ctrl);
        FcDRConn_SetSims(c, river, net.get());
        FcDRConn_Connect(c, 0, 15);
        FcDRConn_Configurate(c);
        for (int t = 1; t <= 200; ++t) {
            net->drains[0]->outletQa = t <= 100 ? 0.4f + 0.3f * static_cast<float>(std::sin(t * 0.7)) : 0.0f;
            ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, t), t);
        }
        ASSERT_EQ(river->GetCurrentTime(), 200.0);
        const double handed = FcDRConnUnit_GetSumQa(FcDRConn_GetFirstConnUnit(c));
        ASSERT_GT(handed, 30.0);
        EXPECT_NEAR(RiverVolume(river), handed, 1e-5 * handed);
        FcCtrl_Destroy(ctrl);
    }
}

TEST(CatchmentRiver, ConnectFindsChannelsBeforeCatchments)
{
    Rig rig;
    CCaRConn* c = FcCaRConn_Create(rig.ctrl);
    FcCaRConn_SetSims(c, rig.river, rig.net);
    const double dx = rig.net->resolution.dx;
    const CChannel& trunk = *rig.net->channels[0];
    const CCatchment& ca = *rig.net->catchments[0];
    auto at = [&](int i, int j) { return std::pair<double, double>{(i + 0.5) * dx, (j + 0.5) * dx}; };
    // A catchment cell also listed as a trunk cell: the channel wins.
    rig.net->catchments[0]->i[3] = trunk.i[2];
    rig.net->catchments[0]->j[3] = trunk.j[2];
    struct Case {
        int i, j;
        bool catchments, channels;
        int want;  // unit id, -1 for none
        bool channel;
    } cases[] = {
        {trunk.i[2], trunk.j[2], true, true, 0, true},
        {ca.i[5], ca.j[5], true, true, 1, false},
        {ca.i[5], ca.j[5], false, true, -1, false},  // catchment search off
        {-50, -50, true, true, -1, false},           // no record holds the cell
    };
    for (const Case& k : cases) {
        const auto [x, y] = at(k.i, k.j);
        const int id = FcCaRConn_Connect(c, x, y, 3, 0.0f, 1.0f, k.catchments, k.channels);
        EXPECT_EQ(id, k.want) << k.i << "," << k.j;
        if (id >= 0) {
            EXPECT_EQ(FcCaRConn_GetUnit(c, id)->channel != nullptr, k.channel);
        }
    }
    EXPECT_EQ(c->GetKind(), 34);
    // A point whose cell index lies beyond the int range matches nothing
    // instead of wrapping onto some cell.
    for (double far : {1e300, -1e300, 3e10 * dx, std::nan("")})
        EXPECT_EQ(FcCaRConn_Connect(c, far, 0.5 * dx, 3, 0.0f, 1.0f, true, true), -1) << far;
}

TEST(CatchmentRiver, DuplicatesKeepTheCellWithMostUpstreamCells)
{
    Rig rig;
    CCaRConn* c = FcCaRConn_Create(rig.ctrl);
    FcCaRConn_SetSims(c, rig.river, rig.net);
    const CCatchment& ca = *rig.net->catchments[0];
    const CChannel& trunk = *rig.net->channels[0];
    const int small = c->Connect(ca.i[2], ca.j[2], 1, 0.0f, 1.0f, true, false);   // upstream 3
    const int large = c->Connect(ca.i[9], ca.j[9], 1, 0.0f, 1.0f, true, false);   // upstream 10
    const int cellA = c->Connect(trunk.i[1], trunk.j[1], 1, 0.0f, 1.0f, false, true);
    const int cellB = c->Connect(trunk.i[1], trunk.j[1], 2, 0.0f, 1.0f, false, true);
    FcCaRConn_Configurate(c);
    EXPECT_EQ(FcCaRConn_GetUnitNum(c), 2);
    EXPECT_EQ(FcCaRConn_GetUnit(c, small), nullptr);
    EXPECT_NE(FcCaRConn_GetUnit(c, large), nullptr);
    EXPECT_EQ((FcCaRConn_GetUnit(c, cellA) == nullptr) + (FcCaRConn_GetUnit(c, cellB) == nullptr), 1);
}

TEST(CatchmentRiver, WithdrawalFromTheNetworkIsWhatTheRiverGains)
{
    const struct Case {
        const char* name;
        bool channel;
        float lossRate;
    } cases[] = {
        {"catchment cell", false, 0.0f},
        {"first channel cell", true, 0.0f},
        {"catchment below the loss rate", false, 1.0f},  // hands on nothing
    };
    for (const Case& k : cases) {
        Rig rig;
        rig.rain = 1e-5;
        CCaRConn* c = FcCaRConn_Create(rig.ctrl);
        FcCaRConn_SetSims(c, rig.river, rig.net);
        const CCatchment& ca = *rig.net->catchments[0];
        const CChannel& trunk = *rig.net->channels[0];
        const int id = k.channel ? c->Connect(trunk.i[trunk.firstCell], trunk.j[trunk.firstCell], 6, k.lossRate, 0.5f,
                                              false, true)
                                 : c->Connect(ca.i[19], ca.j[19], 6, k.lossRate, 0.5f, true, false);
        ASSERT_GE(id, 0) << k.name;
        FcCaRConn_Configurate(c);
        double withdrawn = 0, received = 0, t = 0;
        for (int step = 0; step < 100; ++step) {
            ASSERT_GE(FcCtrl_AdvanceTime(rig.ctrl, t + 1.0), 0.0);
            const double dt = rig.ctrl->currentTime - t;
            t = rig.ctrl->currentTime;
            // What the connection put into the network's and the river's
            // exchange terms for the next step.
            const float taken = k.channel ? -rig.net->channels[0]->exchange[trunk.firstCell]
                                          : -rig.net->catchments[0]->exchange;
            withdrawn += taken * dt;
            received += rig.Exchange(6) * dt;
        }
        EXPECT_NEAR(received, withdrawn, 1e-6 * (withdrawn + 1e-12)) << k.name;
        if (k.lossRate > 0.0f) {
            EXPECT_EQ(withdrawn, 0.0) << k.name;
        } else {
            EXPECT_GT(withdrawn, 0.0) << k.name;
        }
    }
}

TEST(CatchmentRiver, AtEquilibriumDrainAndRiverTogetherCarryAllTheRain)
{
    // Whatever the connection diverts must be missing at the drain: the
    // network's balance closes with the river's share included.
    for (bool channel : {false, true}) {
        Rig rig;
        rig.rain = 1e-5;
        CCaRConn* c = FcCaRConn_Create(rig.ctrl);
        FcCaRConn_SetSims(c, rig.river, rig.net);
        const CChannel& trib = *rig.net->channels[1];
        const CCatchment& ca = *rig.net->catchments[0];
        const int k = trib.firstCell + 3;
        ASSERT_GE(channel ? c->Connect(trib.i[k], trib.j[k], 6, 0.0f, 0.5f, false, true)
                          : c->Connect(ca.i[19], ca.j[19], 6, 0.0f, 0.5f, true, false),
                  0);
        FcCaRConn_Configurate(c);
        ASSERT_GT(FcCtrl_AdvanceTime(rig.ctrl, 4 * 3600.0), 0.0);
        const double total = rig.rain * CatchmentArea(*rig.net);
        const double toRiver = rig.Exchange(6);
        EXPECT_GT(toRiver, 0.01 * total) << (channel ? "channel" : "catchment");
        EXPECT_NEAR(rig.net->drains[0]->outletQa + toRiver, total, 2e-3 * total)
            << (channel ? "channel" : "catchment");
    }
}

TEST(CatchmentRiver, CatchmentUnitTakesTheRunoffAboveTheLossTimesUpstreamArea)
{
    Rig rig;
    CCatchment& ca = *rig.net->catchments[0];
    ca.runoff = 0.02f;  // 20 cells of 100 m2: 1e-5 m/s
    CCaRConn* c = FcCaRConn_Create(rig.ctrl);
    FcCaRConn_SetSims(c, rig.river, rig.net);
    c->Connect(ca.i[9], ca.j[9], 0, 4e-6f, 0.5f, true, false);
    FcCaRConn_Configurate(c);
    c->Apply();
    const float want = (1e-5f - 4e-6f) * 100.0f * (10 * 0.5f);
    EXPECT_NEAR(rig.Exchange(0), want, 1e-6f * want + 1e-9f);
    EXPECT_NEAR(ca.exchange, -want, 1e-6f * want + 1e-9f);
}

TEST(DrainPlane, DrainsFeedTheirPlaneCells)
{
    Flowcore::CCtrl* ctrl = FcCtrl_Create();
    FcPlaneHandle* plane = FcPlane_Create(ctrl);
    FcPlane_SetDxy(plane, 10.0, 10.0);
    double rain = 0;
    CChannelNetSim* net = MakeSim(NetShape{}, &rain).release();
    FcChannelNetSim_Register(ctrl, net);
    auto extra = std::make_unique<CDrain>();
    extra->index = 1;
    extra->mergedInto = 0;  // merged, but hands on its own discharge
    net->drains.push_back(std::move(extra));
    net->drains[0]->mergedCount = 1;
    net->drains[0]->outletQa = 2.0f;
    net->drains[1]->outletQa = 0.5f;

    CDPConn* c = FcDPConn_Create(ctrl);
    FcDPConn_SetSims(c, plane, net);
    ASSERT_EQ(plane->FindUnit(PlaneTwo::PlaneTwoUnitUid(75, 75)), nullptr);
    FcDPConn_Connect(c, 0, 75, 75);
    FcDPConn_Connect(c, 1, 75, 75);  // two drains on one cell
    FcDPConn_Configurate(c);
    PlaneTwo::CPlaneTwoSimUnit* u = plane->FindUnit(PlaneTwo::PlaneTwoUnitUid(75, 75));
    ASSERT_NE(u, nullptr);  // made at Connect time
    c->Apply();
    EXPECT_EQ(u->cellDischarge[PlaneTwo::PlaneTwoCellIndexInUnit(75, 75)], 2.5f);
    c->AdvanceTo(4.0);
    Flowcore::CDPConnUnit* first = FcDPConn_GetFirstConnUnit(c);
    EXPECT_DOUBLE_EQ(FcDPConnUnit_GetSumQa(first), 8.0);
    EXPECT_DOUBLE_EQ(FcDPConnUnit_GetSumQa(FcDPConn_GetNextConnUnit(c)), 2.0);
    EXPECT_EQ(FcDPConn_GetNextConnUnit(c), nullptr);
    EXPECT_EQ(c->GetKind(), 18);
    FcCtrl_Destroy(ctrl);
}

}  // namespace

// A drain index from the caller that names no drain connects nothing.
TEST(DrainConnections, UnknownDrainIsNotConnected)
{
    Rig rig;
    const int bad[] = {-1, static_cast<int>(rig.net->drains.size()), 1 << 30};
    CDRConn* dr = FcDRConn_Create(rig.ctrl);
    FcDRConn_SetSims(dr, rig.river, rig.net);
    FcPlaneHandle* plane = FcPlane_Create(rig.ctrl);
    FcPlane_SetDxy(plane, 10.0, 10.0);
    CDPConn* dp = FcDPConn_Create(rig.ctrl);
    FcDPConn_SetSims(dp, plane, rig.net);
    for (int index : bad) {
        FcDRConn_Connect(dr, index, 2);
        FcDPConn_Connect(dp, index, 3, 3);
    }
    EXPECT_EQ(FcDRConn_GetUnitNum(dr), 0);
    EXPECT_EQ(FcDPConn_GetUnitNum(dp), 0);
    EXPECT_EQ(plane->FindUnit(PlaneTwo::PlaneTwoUnitUid(3, 3)), nullptr);
    FcDRConn_Connect(dr, 0, 2);
    EXPECT_EQ(FcDRConn_GetUnitNum(dr), 1);
}

}  // namespace runoff_conn_test
