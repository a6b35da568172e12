// The drain-plane connection.
#include "conn/dp_conn.h"

#include "Flowcore.h"
#include "channel/channel_sim.h"
#include "core/callbacks.h"
#include "core/ctrl.h"
#include "core/kinds.h"
#include "plane/plane_sim.h"
#include "plane/plane_unit.h"

namespace Flowcore {

CDPConn::~CDPConn() = default;

uint8_t CDPConn::GetKind() const { return kKindDPConn; }

// Takes the plane first and the network second. The casts do not check the kinds, so a swapped
// pair is not noticed here.
bool CDPConn::SetSims(CBaseSim* sim0, CBaseSim* sim1)
{
    plane = static_cast<PlaneTwo::CPlaneTwoSim*>(sim0);
    net = static_cast<ChannelNet::CChannelNetSim*>(sim1);
    return true;
}

int CDPConn::GetSim0Id() const { return plane->GetId(); }
int CDPConn::GetSim1Id() const { return net->GetId(); }

// An unknown drain, or a network not yet set, is logged and leaves the connection unchanged. The
// plane must be set before this call, because its cell unit is created and touched here.
// Duplicates are kept: a drain connected to two cells delivers its full discharge to both.
void CDPConn::Connect(int drainIndex, int32_t i, int32_t j)
{
    ChannelNet::CDrain* drain = net ? net->DrainAt(drainIndex) : nullptr;
    if (!drain) {
        Log("%s connection %d: drain %d does not exist; it is not connected\n", "Drain-plane", id, drainIndex);
        return;
    }
    auto u = std::make_unique<CDPConnUnit>();
    u->drain = drain;
    u->plane = plane;
    u->i = i;
    u->j = j;
    plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(i, j))->Touch();
    units.push_back(std::move(u));
}

void CDPConn::Configurate()
{
    if (!plane || !net)
        return;
    for (auto& u : units) {
        u->volume = 0.0;
        u->discharge = 0.0f;
    }
}

// Uses the discharge stored by the last Apply, so a unit that has not been applied since
// Configurate adds nothing. A discharge of 2 over 5 s adds 10 m3.
void CDPConn::AdvanceTo(double t)
{
    const double interval = t - previousTime;
    previousTime = t;
    for (auto& u : units)
        u->volume += static_cast<double>(u->discharge) * interval;
}

// Passes on the drain's own outletQa undivided, unlike the drain-river connection, which splits a
// group's discharge. The value is stored in the unit for AdvanceTo to sum up.
void CDPConn::Apply()
{
    for (auto& u : units) {
        const float q = u->drain->outletQa;
        plane->AddCellDischarge(u->i, u->j, q);
        u->discharge = q;
    }
}

// Restarts the walk over the units. The cursor belongs to the connection, so two loops over the
// same connection disturb each other.
CDPConnUnit* CDPConn::First()
{
    cursor = 0;
    return units.empty() ? nullptr : units[0].get();
}

// Steps before it reads, so First must be called first or unit 0 is skipped. The cursor stops at
// the unit count, and further calls past the end keep returning null.
CDPConnUnit* CDPConn::Next()
{
    if (cursor < units.size())
        ++cursor;
    return cursor < units.size() ? units[cursor].get() : nullptr;
}

}  // namespace Flowcore

using Flowcore::CDPConn;
using Flowcore::CDPConnUnit;

// The controller owns the connection; the caller only borrows the pointer.
FLOWCORE_API CDPConn* FcDPConn_Create(Flowcore::CCtrl* ctrl)
{
    return ctrl->RegisterConn(std::make_unique<CDPConn>());
}

FLOWCORE_API void FcDPConn_SetSims(CDPConn* conn, PlaneTwo::CPlaneTwoSim* plane, ChannelNet::CChannelNetSim* net)
{
    conn->SetSims(plane, net);
}

FLOWCORE_API void FcDPConn_Connect(CDPConn* conn, int drainIndex, int i, int j) { conn->Connect(drainIndex, i, j); }
FLOWCORE_API void FcDPConn_Configurate(CDPConn* conn) { conn->Configurate(); }
FLOWCORE_API int FcDPConn_GetUnitNum(CDPConn* conn) { return static_cast<int>(conn->units.size()); }
FLOWCORE_API CDPConnUnit* FcDPConn_GetFirstConnUnit(CDPConn* conn) { return conn->First(); }
FLOWCORE_API CDPConnUnit* FcDPConn_GetNextConnUnit(CDPConn* conn) { return conn->Next(); }
FLOWCORE_API float FcDPConnUnit_GetSumQa(CDPConnUnit* unit) { return static_cast<float>(unit->volume); }
// Clears only the sum. The stored discharge stays, so the next AdvanceTo goes on adding from it.
FLOWCORE_API void FcDPConnUnit_ClearSumQa(CDPConnUnit* unit) { unit->volume = 0.0; }
