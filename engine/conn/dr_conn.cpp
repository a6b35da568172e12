// The drain-river connection.
#include "conn/dr_conn.h"

#include "Flowcore.h"
#include "channel/channel_sim.h"
#include "core/callbacks.h"
#include "core/ctrl.h"
#include "core/kinds.h"
#include "river/river_sim.h"

namespace Flowcore {

CDRConn::~CDRConn() = default;

uint8_t CDRConn::GetKind() const { return kKindDRConn; }

// Expects the river as sim0 and the network as sim1; the casts do not verify it.
bool CDRConn::SetSims(CBaseSim* sim0, CBaseSim* sim1)
{
    river = static_cast<RiverOne::CRiverOneSim*>(sim0);
    net = static_cast<ChannelNet::CChannelNetSim*>(sim1);
    return true;
}

int CDRConn::GetSim0Id() const { return river->GetId(); }
int CDRConn::GetSim1Id() const { return net->GetId(); }

// Without a network or with an unknown drain index the request is logged and ignored, so the unit
// count does not grow. riverCell is not checked here.
void CDRConn::Connect(int drainIndex, int riverCell)
{
    ChannelNet::CDrain* drain = net ? net->DrainAt(drainIndex) : nullptr;
    if (!drain) {
        Log("%s connection %d: drain %d does not exist; it is not connected\n", "Drain-river", id, drainIndex);
        return;
    }
    auto u = std::make_unique<CDRConnUnit>();
    u->river = river;
    u->riverCell = riverCell;
    u->drain = drain;
    units.push_back(std::move(u));
}

// Resolves the merge groups and clears the sums. groupDrain is a snapshot of mergedInto, so this
// must run again after the merges change.
void CDRConn::Configurate()
{
    if (!river || !net)
        return;
    // A drain with no valid merge target forms its own group.
    const int count = static_cast<int>(net->drains.size());
    // The range test keeps an index outside the drain list from being followed. Only one step is
    // taken: a drain points to the entry named by its own mergedInto, not to that entry's target.
    for (auto& d : net->drains)
        d->groupDrain = d->mergedInto >= 0 && d->mergedInto < count ? net->drains[d->mergedInto].get() : d.get();
    for (auto& u : units) {
        u->discharge = 0.0f;
        u->volume = 0.0;
    }
}

// Each unit hands over an equal share of its group drain's discharge, and the +1 counts the group
// drain itself. An outlet of 6 with mergedCount 2 gives 2 per drain. The share does not depend on
// which drains are connected, so the share of an unconnected drain does not reach the river
// through this connection.
void CDRConn::Apply()
{
    for (auto& u : units) {
        // Until Configurate has set the group, a drain with a null groupDrain stands for itself.
        const ChannelNet::CDrain& g = u->drain->groupDrain ? *u->drain->groupDrain : *u->drain;
        const float q = g.outletQa / (static_cast<float>(g.mergedCount) + 1.0f);
        river->AddExchangeDischarge(u->riverCell, q);
        u->discharge = q;
    }
}

// Sums the discharge of the last Apply over the time since the previous call. The interval is
// copied into the units only when its length changes, while the volume grows on every call.
void CDRConn::AdvanceTo(double t)
{
    const double interval = t - previousTime;
    previousTime = t;
    if (interval != previousInterval) {
        for (auto& u : units)
            u->interval = interval;
        previousInterval = interval;
    }
    for (auto& u : units)
        u->volume += static_cast<double>(u->discharge) * interval;
}

CDRConnUnit* CDRConn::First()
{
    cursor = 0;
    return units.empty() ? nullptr : units[0].get();
}

// Moves on from the position left by First or the previous Next, and returns null from the end
// onwards until First restarts the walk.
CDRConnUnit* CDRConn::Next()
{
    if (cursor < units.size())
        ++cursor;
    return cursor < units.size() ? units[cursor].get() : nullptr;
}

}  // namespace Flowcore

using Flowcore::CDRConn;
using Flowcore::CDRConnUnit;

// The connection is created under the controller's ownership, so the returned pointer must not be
// deleted by the caller.
FLOWCORE_API CDRConn* FcDRConn_Create(Flowcore::CCtrl* ctrl)
{
    return ctrl->RegisterConn(std::make_unique<CDRConn>());
}

FLOWCORE_API void FcDRConn_SetSims(CDRConn* conn, RiverOne::CRiverOneSim* river, ChannelNet::CChannelNetSim* net)
{
    conn->SetSims(river, net);
}

FLOWCORE_API void FcDRConn_Connect(CDRConn* conn, int drainIndex, int riverCell) { conn->Connect(drainIndex, riverCell); }
FLOWCORE_API void FcDRConn_Configurate(CDRConn* conn) { conn->Configurate(); }
FLOWCORE_API int FcDRConn_GetUnitNum(CDRConn* conn) { return static_cast<int>(conn->units.size()); }
FLOWCORE_API CDRConnUnit* FcDRConn_GetFirstConnUnit(CDRConn* conn) { return conn->First(); }
FLOWCORE_API CDRConnUnit* FcDRConn_GetNextConnUnit(CDRConn* conn) { return conn->Next(); }
FLOWCORE_API float FcDRConnUnit_GetSumQa(CDRConnUnit* unit) { return static_cast<float>(unit->volume); }
FLOWCORE_API void FcDRConnUnit_ClearSumQa(CDRConnUnit* unit) { unit->volume = 0.0; }
