// The catchment-river connection.
#include "conn/car_conn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Flowcore.h"
#include "channel/channel_sim.h"
#include "core/callbacks.h"
#include "core/ctrl.h"
#include "core/kinds.h"
#include "river/river_sim.h"

namespace Flowcore {

CCaRConn::~CCaRConn() = default;

uint8_t CCaRConn::GetKind() const { return kKindCaRConn; }

// Both casts are unchecked, so sim0 must be the river and sim1 the channel network. The result is
// true whatever is passed in.
bool CCaRConn::SetSims(CBaseSim* sim0, CBaseSim* sim1)
{
    river = static_cast<RiverOne::CRiverOneSim*>(sim0);
    net = static_cast<ChannelNet::CChannelNetSim*>(sim1);
    return true;
}

// Reads through the river pointer, which stays null until SetSims has run.
int CCaRConn::GetSim0Id() const { return river->GetId(); }
int CCaRConn::GetSim1Id() const { return net->GetId(); }

// Channels are searched before catchments, so a raster cell held by both becomes a channel unit.
// The new unit carries exactly one of the two pointers, and the index of the other kind stays -1.
// Apply and Configurate rely on this when they test only the catchment pointer. riverCell is
// stored without a check.
int CCaRConn::Connect(int i, int j, int riverCell, float lossRate, float ratio, bool searchCatchments,
                      bool searchChannels)
{
    ChannelNet::CCatchment* catchment = nullptr;
    ChannelNet::CChannel* channel = nullptr;
    int cell = -1;
    if (searchChannels) {
        for (auto& ch : net->channels) {
            // A negative firstCell marks a channel without a cell range, and its index arrays must
            // not be read.
            if (ch->firstCell < 0)
                continue;
            for (int k = ch->firstCell; k <= ch->lastCell; ++k)
                if (ch->i[k] == i && ch->j[k] == j) {
                    channel = ch.get();
                    cell = k;
                    break;
                }
            if (channel)
                break;
        }
    }
    if (!channel) {
        if (!searchCatchments)
            return -1;
        for (auto& c : net->catchments) {
            if (!c)
                continue;
            for (int k = 0; k < c->cellNum; ++k)
                if (c->i[k] == i && c->j[k] == j) {
                    catchment = c.get();
                    cell = k;
                    break;
                }
            if (catchment)
                break;
        }
        if (!catchment)
            return -1;
    }
    auto u = std::make_unique<CCaRConnUnit>();
    // The id is the position at creation time. Configurate reorders and drops units later, so an
    // id must not be used as an index into the list.
    u->id = static_cast<int>(units.size());
    u->river = river;
    u->riverCell = riverCell;
    u->catchment = catchment;
    u->catchmentCell = catchment ? cell : -1;
    u->channel = channel;
    u->channelCell = channel ? cell : -1;
    u->lossRate = lossRate;
    u->ratio = ratio;
    units.push_back(std::move(u));
    return units.back()->id;
}

// Searches by id because the list order changes in Configurate. The id of a unit dropped there as
// a duplicate gives null.
CCaRConnUnit* CCaRConn::GetUnit(int unitId)
{
    for (auto& u : units)
        if (u->id == unitId)
            return u.get();
    return nullptr;
}

// Sorts the units, drops the duplicates and clears the sums. Dropped units are destroyed, so
// pointers taken from GetUnit before this call may no longer be valid.
void CCaRConn::Configurate()
{
    if (!river || !net)
        return;
    auto upstream = [](const CCaRConnUnit& u) {
        return u.catchment ? u.catchment->upstreamCellNum[u.catchmentCell] : u.channel->upstreamCellNum[u.channelCell];
    };
    // Catchment units first, by catchment then most upstream cells; channel
    // units after them, by channel then most upstream cells. The stable sort
    // keeps the earlier unit first among equal keys.
    std::stable_sort(units.begin(), units.end(), [&](const auto& a, const auto& b) {
        const bool ca = a->catchment != nullptr, cb = b->catchment != nullptr;
        if (ca != cb)
            return ca;
        const int ida = ca ? a->catchment->id : a->channel->id;
        const int idb = cb ? b->catchment->id : b->channel->id;
        if (ida != idb)
            return ida < idb;
        return upstream(*a) > upstream(*b);
    });
    std::vector<std::unique_ptr<CCaRConnUnit>> kept;
    // Comparing with the last kept unit is enough for catchments because the sort made their units
    // adjacent. A catchment keeps one unit, the one with the most upstream cells: units at cells
    // with 5, 40 and 12 upstream cells leave only the 40. A channel may keep several units, as
    // long as neighbours in the list sit on different cells.
    for (auto& u : units) {
        if (!kept.empty()) {
            const CCaRConnUnit& last = *kept.back();
            const bool dup = (u->catchment && last.catchment && u->catchment == last.catchment) ||
                             (u->channel && last.channel && u->channel == last.channel &&
                              u->channelCell == last.channelCell);
            if (dup)
                continue;  // destroyed with the old list
        }
        kept.push_back(std::move(u));
    }
    units = std::move(kept);
    for (auto& u : units) {
        u->discharge = 0.0f;
        u->volume = 0.0;
    }
}

// Turns the network's flow into a rate per area, takes off the loss and scales the rest by the
// area upstream of the unit's cell and by ratio. The same q is subtracted from the network's
// exchange and added to the river, which keeps the water balance. The exchange is adjusted rather
// than assigned, so several units can draw on one record.
void CCaRConn::Apply()
{
    for (auto& u : units) {
        float q;
        if (u->catchment) {
            ChannelNet::CCatchment& c = *u->catchment;
            // With runoff 2, invTotalArea 0.0001 and lossRate 0.00005 the rate is 0.00015. A
            // cellArea of 100, 40 upstream cells and a ratio of 0.5 then give q = 0.00015 * 100 *
            // 20 = 0.3.
            const float rate = c.runoff * c.invTotalArea - u->lossRate;
            // The NaN test has to come first, because std::max(NaN, 0.0f) returns the NaN, which
            // would then spread into both simulations. A negative rate, where the loss exceeds the
            // runoff, gives zero and never draws water back from the river.
            q = std::isnan(rate) ? 0.0f
                                 : std::max(rate, 0.0f) * c.cellArea *
                                       (static_cast<float>(c.upstreamCellNum[u->catchmentCell]) * u->ratio);
            c.exchange = c.exchange - q;
        } else {
            ChannelNet::CChannel& ch = *u->channel;
            const int k = u->channelCell;
            const float n = static_cast<float>(ch.upstreamCellNum[k]);
            // A dry cell with no upstream cells gives 0 / 0 here, and the NaN test below turns
            // that into zero flow.
            const float rate = ch.discharge[k] * (1.0f / ch.flowLength) / n - u->lossRate;
            q = std::isnan(rate) ? 0.0f : std::max(rate, 0.0f) * ch.cellArea * (n * u->ratio);
            ch.exchange[k] = ch.exchange[k] - q;
        }
        u->discharge = q;
        river->AddExchangeDischarge(u->riverCell, q);
    }
}

// Adds the discharge of the latest Apply times the time since the previous call, so Apply must run
// first for the step being counted. A discharge of 0.3 from t = 60 to t = 70 adds 3 m3. The first
// interval is counted from time 0.
void CCaRConn::AdvanceTo(double t)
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

}  // namespace Flowcore

using Flowcore::CCaRConn;
using Flowcore::CCaRConnUnit;

// Ownership passes to the controller with the unique_ptr, so the caller must not delete the
// returned pointer.
FLOWCORE_API CCaRConn* FcCaRConn_Create(Flowcore::CCtrl* ctrl)
{
    return ctrl->RegisterConn(std::make_unique<CCaRConn>());
}

FLOWCORE_API void FcCaRConn_SetSims(CCaRConn* conn, RiverOne::CRiverOneSim* river, ChannelNet::CChannelNetSim* net)
{
    conn->SetSims(river, net);
}

// Maps a point to a raster cell and connects that cell. SetSims must have run, since the cell size
// is read from the network.
FLOWCORE_API int FcCaRConn_Connect(CCaRConn* conn, double x, double y, int riverCell, float lossRate, float ratio,
                                   bool searchCatchments, bool searchChannels)
{
    // Floor, not truncation, keeps points just below zero out of cell 0: -0.5 becomes -1. With
    // invDx = 0.1, x = 25 falls in cell 2.
    const double fi = std::floor(x * conn->net->resolution.invDx);
    const double fj = std::floor(y * conn->net->resolution.invDy);
    // A point beyond the int range of cell indexes matches no cell; turned
    // into an int it would wrap (undefined) onto some other cell.
    if (!(fi >= INT32_MIN && fi <= INT32_MAX && fj >= INT32_MIN && fj <= INT32_MAX)) {
        Flowcore::Log("Catchment-river connection: point (%g, %g) lies outside the network's cell range\n", x, y);
        return -1;
    }
    return conn->Connect(static_cast<int>(fi), static_cast<int>(fj), riverCell, lossRate, ratio, searchCatchments,
                         searchChannels);
}

FLOWCORE_API void FcCaRConn_Configurate(CCaRConn* conn) { conn->Configurate(); }
FLOWCORE_API int FcCaRConn_GetUnitNum(CCaRConn* conn) { return static_cast<int>(conn->units.size()); }
FLOWCORE_API CCaRConnUnit* FcCaRConn_GetUnit(CCaRConn* conn, int id) { return conn->GetUnit(id); }
// The sum is kept in double so that many small steps are not lost, and is narrowed to float only
// here.
FLOWCORE_API float FcCaRConnUnit_GetSumQa(CCaRConnUnit* unit) { return static_cast<float>(unit->volume); }
FLOWCORE_API void FcCaRConnUnit_ClearSumQa(CCaRConnUnit* unit) { unit->volume = 0.0; }
