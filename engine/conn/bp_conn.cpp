// The storage-plane connection.
#include "conn/bp_conn.h"

#include "Flowcore.h"
#include "core/bldgzero_sim.h"
#include "core/callbacks.h"
#include "core/ctrl.h"
#include "core/drainage_pump.h"
#include "core/kinds.h"
#include "plane/plane_gauge.h"
#include "plane/plane_sim.h"

namespace Flowcore {

using BldgZero::CDrainagePump;

// Defined here, where CDrainagePump is a complete type; the header merely forward-declares it, and
// the unique_ptr member needs the full type to delete the pump.
BPPumpStation::BPPumpStation() = default;
BPPumpStation::~BPPumpStation() = default;

CBPConn::CBPConn() = default;
CBPConn::~CBPConn() = default;

uint8_t CBPConn::GetKind() const { return kKindBPConn; }

// The casts are unchecked: sim0 must be the storage and sim1 the plane. Both are borrowed, and the
// other methods that reach the models rely on this call having come first.
bool CBPConn::SetSims(CBaseSim *sim0, CBaseSim *sim1)
{
    storage = static_cast<BldgZero::CBldgZeroSim *>(sim0);
    plane = static_cast<PlaneTwo::CPlaneTwoSim *>(sim1);
    return true;
}

int CBPConn::GetSim0Id() const { return storage->GetId(); }
int CBPConn::GetSim1Id() const { return plane->GetId(); }

CDrainagePump *CBPConn::CreateDrainagePump(int k, int32_t i, int32_t j)
{
    // Looked up before anything is changed, so a bad index leaves an existing station, its gauge
    // and the mode untouched.
    BldgZero::CBldgZeroWaterLevelGauge *sg = storage->GetWaterLevelGauge(k);
    if (!sg)
        return nullptr;
    mode = 2;
    planeGauge = PlaneTwo::CreateWaterLevelGauge(*plane, i, j);
    auto pump = std::make_unique<CDrainagePump>();
    pump->sluiceGroundLevel = planeGauge->groundLevel;
    pump->Prepare();
    // A repeated call replaces the previous station, which invalidates the pump pointer returned
    // for it.
    auto st = std::make_unique<BPPumpStation>();
    st->storageGauge = sg;
    st->planeGauge = planeGauge;
    st->pump = std::move(pump);
    station = std::move(st);
    return station->pump.get();
}

bool CBPConn::AddPlaneCell(int32_t i, int32_t j)
{
    // The cells belong to the pump station's plane gauge; before a station
    // exists there is nothing to add them to.
    if (!planeGauge) {
        Log("Storage-plane connection %d: cell (%d, %d) given before a pump station; it is ignored\n", id, i, j);
        return false;
    }
    // The cell is remembered by unit key and index, not by pointer, so Apply can cope with a unit
    // that has since been removed.
    const uint64_t uid = PlaneTwo::PlaneTwoUnitUid(i, j);
    plane->GetOrCreateUnit(uid)->Touch();
    planeGauge->cells.push_back({uid, PlaneTwo::PlaneTwoCellIndexInUnit(i, j)});
    planeGauge->multiCell = true;
    DrawRect((i + 0.05) * plane->dxD, (j + 0.05) * plane->dyD, (i + 0.95) * plane->dxD, (j + 0.95) * plane->dyD,
             0x806080);
    return true;
}

void CBPConn::Configurate()
{
    if (!storage || !plane || !station)
        return;
    BPPumpStation &st = *station;
    // Both sides start with the water level at ground level, that is, dry. Apply later updates
    // levels, depths and wet flags in these same structs, but sideVolume and bits are set here
    // alone.
    st.upperInput = StructureSideState{};
    st.upperInput.waterLevel = st.upperInput.groundLevel = st.storageGauge->groundLevel;
    st.upperInput.sideVolume = st.storageGauge->volume;
    st.upperInput.bits = 0x1FF;
    st.pump->SetUpperInput(&st.upperInput);
    st.lowerInput = StructureSideState{};
    st.lowerInput.waterLevel = st.lowerInput.groundLevel = st.pump->sluiceGroundLevel;
    st.lowerInput.sideVolume = st.planeGauge->volume;
    st.lowerInput.bits = 0x187;
    st.pump->SetLowerInput(&st.lowerInput);
    // Prepared again because the first call, at creation, ran before the pump had its inputs.
    st.pump->Prepare();
}

void CBPConn::AdvanceTo(double t)
{
    previousTime = t;
    if (station)
        station->pump->Update(t);
}

void CBPConn::ClearPlaneSide()
{
    planeGauge->ClearDischarge();
    planeGauge->SetCellsValue(0.0f);
}

// Spreads the flow evenly over the wet cells; positive values add water to the plane. With no wet
// cell it records noCellStatus and clears the plane side, which also avoids dividing by zero.
void CBPConn::Transfer(uint8_t noCellStatus)
{
    BPPumpStation &st = *station;
    planeGauge->ClearDischarge();
    planeGauge->multiCell = true;
    if (st.wetCellCount == 0) {
        st.pump->status = noCellStatus;
        ClearPlaneSide();
        return;
    }
    const float q = st.pump->GetUpperState()->discharge;
    planeGauge->SetCellsValue(q / (float)st.wetCellCount);
}

// The order matters: read both sides, let the pump calculate, then set cell rates from its new
// status. The volume the plane realises from those rates is collected by a later Apply.
void CBPConn::Apply()
{
    if (mode != 2 || !station)
        return;
    BPPumpStation &st = *station;
    const BldgZero::CBldgZeroWaterLevelGauge &sg = *st.storageGauge;
    st.upperInput.waterLevel = sg.waterLevel;
    st.upperInput.depth = sg.depth;
    st.upperInput.groundLevel = sg.groundLevel;
    st.upperInput.wet = sg.wet;

    // A plane whose motion has stopped is still read while the last count held wet cells, so
    // outstanding exchange is collected before reading ends.
    if (!(plane->stoppedEqMot && st.wetCellCount == 0)) {
        planeGauge->connectionTime = plane->time;
        float sum = 0.0f;
        int32_t wetCells = 0;
        // Units are looked up by key: one removed since the cell was added
        // holds no exchange and no wet cell.
        for (const auto &e : planeGauge->cells) {
            PlaneTwo::CPlaneTwoSimUnit *u = plane->FindUnit(e.uid);
            if (!u)
                continue;
            sum += u->exchangeVolumeSum[e.index];
            // Reset once read, so the next Apply does not count the same volume twice.
            u->exchangeVolumeSum[e.index] = 0.0f;
            wetCells += u->wetFlag[e.index] ? 1 : 0;
        }
        st.volumeSum = sum;
        st.wetCellCount = wetCells;
        // What the plane realised since the last Apply goes to the storage
        // whatever the station does now: a volume read and then dropped
        // (no wet cell left, pump stopped) would be lost to both models.
        storage->pendingVolume -= sum;
    }

    st.lowerInput.waterLevel = planeGauge->waterLevel;
    st.lowerInput.depth = planeGauge->depth;
    st.lowerInput.wet = planeGauge->wet;

    CDrainagePump &pump = *st.pump;
    pump.Calc();
    switch (pump.status) {
    case CDrainagePump::kPumping:
        planeGauge->ClearDischarge();
        planeGauge->multiCell = true;
        if (st.wetCellCount == 0) {
            pump.status = CDrainagePump::kPumpingNoCell;
            ClearPlaneSide();
        } else {
            // Negative because pumping takes water from the plane: 0.6 m3/s over 3 wet cells gives
            // -0.2 each.
            planeGauge->SetCellsValue(-pump.PumpingDischarge() / (float)st.wetCellCount);
        }
        break;
    case CDrainagePump::kSluiceOpen:
        Transfer(CDrainagePump::kSluiceOpenNoFlow);
        break;
    case CDrainagePump::kWeirFlowing:
        Transfer(CDrainagePump::kWeirNoFlow);
        break;
    default:
        // Statuses above 10 leave the cell values as last set.
        if (pump.status <= 10)
            ClearPlaneSide();
        break;
    }
}

} // namespace Flowcore

using Flowcore::CBPConn;

FLOWCORE_API CBPConn *FcBPConn_Create(Flowcore::CCtrl *ctrl)
{
    // The controller takes ownership; the caller gets a borrowed pointer.
    return ctrl->RegisterConn(std::make_unique<CBPConn>());
}

FLOWCORE_API bool FcBPConn_SetSims(CBPConn *conn, BldgZero::CBldgZeroSim *storage, PlaneTwo::CPlaneTwoSim *plane)
{
    return conn->SetSims(storage, plane);
}

FLOWCORE_API BldgZero::CDrainagePump *FcBPConn_CreateDrainagePump(CBPConn *conn, int storageGaugeIndex, int i,
                                                                  int j)
{
    return conn->CreateDrainagePump(storageGaugeIndex, i, j);
}

FLOWCORE_API bool FcBPConn_AddPlaneCell(CBPConn *conn, int i, int j)
{
    return conn->AddPlaneCell(i, j);
}

FLOWCORE_API bool FcBPConn_Configurate(CBPConn *conn)
{
    conn->Configurate();
    return true;
}

FLOWCORE_API PlaneTwo::CPlaneTwoWaterLevelGauge *FcBPConn_GetPlaneTwoWaterLevelGauge(CBPConn *conn)
{
    return conn->planeGauge;
}

FLOWCORE_API BldgZero::CBldgZeroWaterLevelGauge *FcBPConn_GetBldgZeroWaterLevelGauge(CBPConn *conn)
{
    // Requires an existing pump station, whereas the plane gauge getter returns null without one.
    return conn->station->storageGauge;
}
