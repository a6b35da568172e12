// The storage-plane connection: a pump station between a storage and plane
// cells, stepped by the controller.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Flowcore.h"
#include "conn/bp_conn.h"
#include "core/bldgzero_sim.h"
#include "core/ctrl.h"
#include "core/drainage_pump.h"
#include "plane/plane_gauge.h"
#include "plane/plane_sim.h"

namespace Flowcore {

namespace bp_conn_test {
namespace {

using BldgZero::CDrainagePump;
using PlaneTwo::CPlaneTwoSim;
using PlaneTwo::CPlaneTwoSimUnit;
using PlaneTwo::PlaneTwoCellIndexInUnit;
using PlaneTwo::PlaneTwoUnitUid;

// Flat ground at 0, valid in [0, 20) x [0, 20).
void Ground(void *, double x0, double y0, void **record)
{
    // Cells are 5 m wide, and rounding absorbs small errors in the origin. A block starting at x0
    // = 160 has i0 = 32, so its cells all lie beyond column 19 and are marked invalid.
    const int32_t i0 = (int32_t)std::lround(x0 / 5.0), j0 = (int32_t)std::lround(y0 / 5.0);
    for (int c = 0; c < PlaneTwo::kUnitSize; ++c) {
        const int32_t i = i0 + c % 32, j = j0 + c / 32;
        static_cast<float *>(record[0])[c] = 0.0f;
        static_cast<float *>(record[1])[c] = 0.03f;
        static_cast<uint8_t *>(record[2])[c] = i >= 0 && i < 20 && j >= 0 && j < 20;
    }
}

// The controller owns both simulations and the connection, and the pump belongs to the connection;
// the pointers here are borrowed and live as long as the station.
struct Station {
    CCtrl ctrl;
    BldgZero::CBldgZeroSim *storage;
    CPlaneTwoSim *plane;
    CBPConn *conn;
    CDrainagePump *pump = nullptr;

    // Six station cells (2..7, 5); the storage is 100 m2 with its bottom at 0.
    explicit Station(float storageVolume)
    {
        storage = ctrl.RegisterSim(std::make_unique<BldgZero::CBldgZeroSim>());
        // Equal to the plane's longest step; one test below raises it to make the storage run
        // ahead.
        storage->dt = 1.0f;
        const int k = storage->AddWaterLevelGauge();
        storage->GetWaterLevelGauge(k)->SetGroundLevel(0.0f);
        storage->GetWaterLevelGauge(k)->SetBottomArea(100.0f);
        storage->hasCeiling = 0;
        storage->Configurate();
        // On 100 m2, a volume of 200 m3 stands 2 m deep.
        storage->SetWaterVolume(storageVolume);
        plane = ctrl.RegisterSim(std::make_unique<CPlaneTwoSim>());
        plane->SetDxy(5, 5);
        plane->SetDtRange(1.0f, 0.01f);
        plane->Configurate();
        plane->groundDataCallback = &Ground;
        plane->SetEquationMode(2);
        conn = ctrl.RegisterConn(std::make_unique<CBPConn>());
        EXPECT_TRUE(conn->SetSims(storage, plane));
        EXPECT_EQ(conn->CreateDrainagePump(1, 2, 5), nullptr); // no such gauge
        pump = conn->CreateDrainagePump(k, 2, 5);
        // Thresholds that no water level reaches, so that level limits do not decide the results
        // of the tests.
        pump->pumpStoppingLevel = 1e30f;
        pump->pumpBreakingLevel = 1e30f;
        pump->sluiceBreakingLevel = 1e30f;
        pump->sluiceStoppingLevel = 1e30f;
        // Cell 2 was already named when the pump was created. It must still count once, or four
        // wet cells would not share 3 m3/s as 0.75 each.
        for (int32_t i = 2; i < 8; ++i)
            conn->AddPlaneCell(i, 5);
    }

    float CellsValue(int32_t i, int32_t j)
    {
        return plane->FindUnit(PlaneTwoUnitUid(i, j))->cellsValue[PlaneTwoCellIndexInUnit(i, j)];
    }
    // Sums depth over the interior cells only and multiplies by the 25 m2 of a 5 m by 5 m cell.
    double PlaneVolume()
    {
        double v = 0;
        for (auto &[key, u] : plane->units)
            for (int c = 0; c < PlaneTwo::kUnitSize; ++c)
                if (u->interior[c])
                    v += u->curDep[c];
        return v * 25.0;
    }
    // Pending volume has left the plane but is not yet in the storage's own volume; without it the
    // balance would seem to lose water between storage steps.
    double Total() { return PlaneVolume() + storage->waterVolume + storage->pendingVolume; }
};

// The full rate is shared among the wet cells only: 3 m3/s over four cells is 0.75 each, negative
// because the plane loses it. With no wet cell the pump must report that state and leave the cells
// at zero.
TEST(BPConn, PumpingSpreadsOverTheWetCells)
{
    struct Case {
        const char *name;
        int wet; // cells 2 .. 2 + wet - 1 are wet
        uint8_t status;
        float wetValue;
    } cases[] = {
        {"four of six wet", 4, CDrainagePump::kPumping, -0.75f},
        {"all dry", 0, CDrainagePump::kPumpingNoCell, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Station s(0.0f);
        s.pump->SetMode(0);
        s.pump->pumpDischargeMax = 3.0f;
        s.conn->Configurate();
        // The flags are set by hand after Configurate, which makes the wet cells exact without
        // running the plane.
        for (int32_t i = 2; i < 8; ++i) {
            CPlaneTwoSimUnit *u = s.plane->FindUnit(PlaneTwoUnitUid(i, 5));
            u->wetFlag[PlaneTwoCellIndexInUnit(i, 5)] = i < 2 + c.wet;
        }
        // The connection is driven directly and not through the controller, so neither simulation
        // steps and the values it wrote can be read back unchanged.
        s.conn->AdvanceTo(1.0);
        s.conn->Apply();
        EXPECT_EQ(s.pump->status, c.status);
        for (int32_t i = 2; i < 8; ++i)
            EXPECT_EQ(s.CellsValue(i, 5), i < 2 + c.wet ? c.wetValue : 0.0f) << i;
        EXPECT_EQ(s.storage->pendingVolume, 0.0f); // nothing realised yet
    }
}

TEST(BPConn, PumpingConservesStoragePlusPlane)
{
    // The station cells run dry now and then while water flows back to
    // them: the volume realised in the step before is still handed over.
    Station s(0.0f);
    s.pump->SetMode(0);
    s.pump->pumpDischargeMax = 3.0f;
    s.conn->Configurate();
    // The station stands in the shallow half, where its six cells hold 6 * 25 * 0.05 = 7.5 m3. At
    // 3 m3/s that lasts 2.5 s without refill, which brings on the drying this test is about. The
    // whole plane holds 250 + 1500 = 1750 m3.
    for (int32_t j = 0; j < 20; ++j)
        for (int32_t i = 0; i < 20; ++i)
            s.plane->SetDepth(i, j, i < 10 ? 0.05f : 0.3f);
    const double before = s.Total();
    ASSERT_GE(s.ctrl.AdvanceTime(120.0), 120.0);
    // Rules out a balance that holds merely because nothing was pumped.
    EXPECT_GT(s.storage->waterVolume, 100.0);
    EXPECT_NEAR(s.Total(), before, before * 1e-4);
    // The pump takes no more than its rate.
    EXPECT_LE(s.storage->waterVolume + s.storage->pendingVolume, 3.0 * 120.0 + 1e-3);
}

// A storage whose own step is longer than the plane's stands ahead of the
// controller and waits; what the station moves meanwhile is not lost.
TEST(BPConn, StorageAheadOfTheControllerConservesVolume)
{
    Station s(200.0f);
    // Four times the plane's longest step, and set before Configurate.
    s.storage->dt = 4.0f;
    s.pump->SetMode(1);
    s.pump->sluiceWidth = 1.0f;
    s.pump->SetSluiceHeight(5.0f);
    s.pump->sluiceOneWay = 0;
    s.conn->Configurate();
    for (int32_t i = 2; i < 8; ++i)
        s.plane->SetDepth(i, 5, 0.1f);
    const double before = s.Total();
    bool waited = false;
    double t = 0.0;
    // Advancing by about a second at a time lets the loop catch the storage standing ahead; t is
    // the time really reached.
    while (t < 32.0) {
        t = s.ctrl.AdvanceTime(t + 1.0);
        ASSERT_GT(t, 0.0);
        waited = waited || s.storage->currentTime > t;
    }
    // Without this the test could pass without the storage ever having waited.
    ASSERT_TRUE(waited);
    // 32 s is eight storage steps of 4 s, so both clocks must meet at the end.
    ASSERT_EQ(s.storage->currentTime, s.ctrl.currentTime);
    EXPECT_LT(s.storage->waterVolume, 200.0);
    EXPECT_NEAR(s.Total(), before, before * 1e-6);
}

TEST(BPConn, OpenSluiceFeedsThePlaneAndConserves)
{
    // Storage level 2 m above a shallow plane: water flows out through the
    // sluice, spread over the wet station cells.
    Station s(200.0f);
    // Mode 1 works the sluice where mode 0 pumps; the status checked below confirms it.
    s.pump->SetMode(1);
    s.pump->sluiceWidth = 1.0f;
    s.pump->SetSluiceHeight(5.0f);
    s.pump->sluiceOneWay = 0;
    s.conn->Configurate();
    for (int32_t i = 2; i < 8; ++i)
        s.plane->SetDepth(i, 5, 0.1f);
    const double before = s.Total();
    ASSERT_GE(s.ctrl.AdvanceTime(30.0), 30.0);
    EXPECT_EQ(s.pump->status, CDrainagePump::kSluiceOpen);
    EXPECT_LT(s.storage->waterVolume, 200.0);
    // The six cells start with 15 m3, so more than 1 m3 must have arrived.
    EXPECT_GT(s.PlaneVolume(), 6 * 25 * 0.1 + 1.0);
    EXPECT_NEAR(s.Total(), before, before * 1e-4);
    // The sign is opposite to pumping: the cell gains water.
    EXPECT_GT(s.CellsValue(2, 5), 0.0f);
}

TEST(BPConn, ExportedSetUp)
{
    CCtrl *ctrl = FcCtrl_Create();
    BldgZero::CBldgZeroSim *storage = FcBldgZero_CreateSim(ctrl);
    FcBldgZeroSim_AddWaterLevelGauge(storage);
    FcPlaneHandle *plane = FcPlane_Create(ctrl);
    FcPlane_SetDxy(plane, 5, 5);
    FcPlane_SetDtRange(plane, 1.0f, 0.01f);
    FcPlane_Configurate(plane);
    CBPConn *conn = FcBPConn_Create(ctrl);
    EXPECT_EQ(conn->GetKind(), 29);
    EXPECT_EQ(conn->GetId(), 0);
    EXPECT_TRUE(FcBPConn_SetSims(conn, storage, plane));
    // Ids follow the order of registration, storage first and plane second. The connection's own
    // id also starts at 0, so the two kinds are numbered separately.
    EXPECT_EQ(conn->GetSim0Id(), 0);
    EXPECT_EQ(conn->GetSim1Id(), 1);
    EXPECT_EQ(FcBPConn_CreateDrainagePump(conn, -1, 0, 0), nullptr);
    EXPECT_NE(FcBPConn_CreateDrainagePump(conn, 0, 3, 4), nullptr);
    EXPECT_TRUE(FcBPConn_AddPlaneCell(conn, 3, 4));
    EXPECT_TRUE(FcBPConn_Configurate(conn));
    FcPlaneGaugeHandle *g = FcBPConn_GetPlaneTwoWaterLevelGauge(conn);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->multiCell);
    EXPECT_EQ(FcBPConn_GetBldgZeroWaterLevelGauge(conn), storage->GetWaterLevelGauge(0));
    // No depth was ever set on the plane, so the gauge reads zero.
    EXPECT_EQ(FcPlaneTwoWaterLevelGauge_GetWaterDepth(g), 0.0f);
    EXPECT_GE(FcCtrl_AdvanceTime(ctrl, 3.0), 3.0);
    // Ends the life of everything created through the controller, so none of the pointers above
    // may be used after it.
    FcCtrl_Destroy(ctrl);
}

} // namespace
}  // namespace bp_conn_test

} // namespace Flowcore
