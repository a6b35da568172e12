// Connection exports called with indexes that name nothing.
#include <gtest/gtest.h>

#include <climits>

#include "Flowcore.h"
#include "conn/bp_conn.h"
#include "conn/car_conn.h"
#include "conn/pr_conn.h"
#include "conn/storage_river_conn.h"
#include "core/bldgzero_sim.h"
#include "core/ctrl.h"
#include "plane/plane_sim.h"

namespace conn_bad_input_test {

namespace {

using namespace Flowcore;

// -1, one past the end of a one-element list, and far past it.
const int kBad[] = {-1, 1, 1 << 30, INT_MIN};

// The storage has one gauge, so index 0 alone would name one and each entry of kBad misses it: 1
// is one past the end, INT_MIN the lowest int.
TEST(ConnBadInput, StoragePlaneGaugeIndexAndCellsBeforeAStation)
{
    CCtrl *ctrl = FcCtrl_Create();
    BldgZero::CBldgZeroSim *storage = FcBldgZero_CreateSim(ctrl);
    FcBldgZeroSim_AddWaterLevelGauge(storage);
    FcPlaneHandle *plane = FcPlane_Create(ctrl);
    FcPlane_SetDxy(plane, 5, 5);
    CBPConn *conn = FcBPConn_Create(ctrl);
    ASSERT_TRUE(FcBPConn_SetSims(conn, storage, plane));
    for (int k : kBad) {
        EXPECT_EQ(FcBPConn_CreateDrainagePump(conn, k, 3, 4), nullptr) << k;
        // Without a station the cell has nowhere to go: refused, no unit made.
        EXPECT_FALSE(FcBPConn_AddPlaneCell(conn, 3, 4)) << k;
    }
    // Refused calls must leave no trace: the mode stays 0, no gauge is linked and the plane
    // allocates no unit for cell (3, 4).
    EXPECT_EQ(conn->mode, 0);
    EXPECT_EQ(FcBPConn_GetPlaneTwoWaterLevelGauge(conn), nullptr);
    EXPECT_TRUE(plane->units.empty());
    // Stepping the joined simulations shows that the refused calls left nothing behind that stops
    // a run from reaching 2.0.
    EXPECT_GE(FcCtrl_AdvanceTime(ctrl, 2.0), 2.0);
    FcCtrl_Destroy(ctrl);
}

TEST(ConnBadInput, UnitGettersRefuseIndexesOutsideTheUnits)
{
    CCtrl *ctrl = FcCtrl_Create();
    // No simulations are set and nothing is configured, so the connections hold no units and even
    // index 1 has to be refused.
    CBRConn *br = FcBRConn_Create(ctrl);
    CPRConn *pr = FcPRConn_Create(ctrl);
    CCaRConn *car = FcCaRConn_Create(ctrl);
    // Zeroed beforehand so that the loop at the end can tell whether a refused FcPRConn_GetState
    // wrote to the caller's buffer.
    uint8_t record[16] = {};
    for (int k : kBad) {
        EXPECT_EQ(FcBRConn_GetUnit(br, k), nullptr) << k;
        EXPECT_FALSE(FcPRConn_GetState(pr, k, record)) << k;
        EXPECT_EQ(FcCaRConn_GetUnit(car, k), nullptr) << k;
    }
    for (uint8_t b : record)
        EXPECT_EQ(b, 0);
    FcCtrl_Destroy(ctrl);
}

TEST(ConnBadInput, StorageRiverDirectLinkToAMissingGaugeLeavesTheGauges)
{
    CCtrl *ctrl = FcCtrl_Create();
    BldgZero::CBldgZeroSim *storage = FcBldgZero_CreateSim(ctrl);
    FcBldgZeroSim_AddWaterLevelGauge(storage);
    // A marker level on the only gauge; 7.5 is exact in a float, so the final comparison needs no
    // tolerance.
    storage->GetWaterLevelGauge(0)->SetGroundLevel(7.5f);
    RiverOne::CRiverOneSim *river = FcRiver_Create(ctrl);
    CBRConn *br = FcBRConn_Create(ctrl);
    FcBRConn_SetSims(br, storage, river);
    // The calls' results are not looked at; the evidence is gauge 0, which a bad index redirected
    // to it could alter.
    for (int k : kBad)
        FcBRConn_DirectConnect(br, 0.0, 1, k);
    EXPECT_EQ(storage->GetWaterLevelGauge(0)->groundLevel, 7.5f);
    FcCtrl_Destroy(ctrl);
}

} // namespace

}  // namespace conn_bad_input_test
