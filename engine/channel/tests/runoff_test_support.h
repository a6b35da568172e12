#pragma once
// Hand-built channel networks for the runoff model and its connections, and
// a byte sink for the state stream.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Flowcore.h"
#include "channel/channel_sim.h"
#include "terrain/terrain.h"

namespace runoff_test {

using namespace ChannelNet;

// A trunk channel ending in drain 0 and `tributaries` side channels, each
// ending in a cell of the trunk; every channel is fed at its first cell by a
// catchment of `catchCells` cells, and one more catchment runs straight into
// drain 0. Channels are filled from cell `offset` so that the cells in use
// do not start at 0. All cells: slope 0.01, Manning n 0.05.
struct NetShape {
    int tributaries = 2;
    int cells = 6;
    int catchCells = 20;
    int offset = 0;
    double dx = 10.0;
    bool emptySlot = false;  // leave a null catchment entry in the list
};

inline void FillChannel(CChannel& ch, int offset, int i0, int j0, int upstreamBase)
{
    for (int k = offset; k < ch.cellCount; ++k) {
        ch.i[k] = i0;
        ch.j[k] = j0 - (k - offset);
        ch.ebot[k] = 0.05f;
        ch.slope[k] = 0.01f;
        ch.surfaceCoef[k] = std::sqrt(0.01f) / 0.05f;
        ch.upstreamCellNum[k] = upstreamBase + (k - offset) + 1;
    }
    ch.fillPosition = offset;
}

inline std::unique_ptr<CCatchment> MakeCatchment(int id, int cells, int i0, int j0)
{
    auto c = std::make_unique<CCatchment>(id, cells);
    for (int k = 0; k < cells; ++k) {
        c->i[k] = i0 + k % 5;
        c->j[k] = j0 + k / 5;
        c->cellDownI[k] = i0;
        c->cellDownJ[k] = j0;
        c->upstreamCellNum[k] = k + 1;
        c->effPrecipRate[k] = 1.0f;
        c->precipId[k] = 0;
        c->cells[k] = CatchmentCell{c->i[k], c->j[k], 0, 1.0f};
    }
    c->lastIndex = cells - 1;
    return c;
}

inline TerrainHandOver BuildNet(const NetShape& s)
{
    TerrainHandOver net;
    net.resolution = TerrainResolution{s.dx, 1.0 / s.dx, s.dx, 1.0 / s.dx, 0.0, 0.0};
    auto drain = std::make_unique<CDrain>();
    drain->index = 0;
    drain->mergedInto = 0;
    drain->i = 0;
    drain->j = 0;
    net.drains.push_back(std::move(drain));
    const int count = s.tributaries + 1;
    for (int c = 0; c < count; ++c) {
        auto ch = std::make_unique<CChannel>(c, s.cells + s.offset);
        FillChannel(*ch, s.offset, c == 0 ? 0 : 100 + c, c == 0 ? s.cells : 1000 + c * (s.cells + 2),
                    s.catchCells);
        net.drains[0]->channelIds.push_back(c);
        net.channels.push_back(std::move(ch));
    }
    for (int c = 0; c < count; ++c) {
        CChannel& ch = *net.channels[c];
        if (c == 0) {
            ch.downChannelId = 0;
            ch.downChannelSeq = -1;
            ch.target = &net.drains[0]->outletQa;
        } else {
            const int seq = s.offset + (c - 1) % s.cells;
            ch.downChannelId = 0;
            ch.downChannelSeq = seq;
            ch.target = &net.channels[0]->inflow[seq];
        }
        auto ca = MakeCatchment(static_cast<int>(net.catchments.size()), s.catchCells, 5000 + 10 * c, 5000);
        ca->downChannelId = c;
        ca->downChannelSeq = s.offset;
        ca->target = &ch.inflow[s.offset];
        net.catchments.push_back(std::move(ca));
        if (s.emptySlot && c == 0)
            net.catchments.push_back(nullptr);
    }
    auto direct = MakeCatchment(static_cast<int>(net.catchments.size()), s.catchCells, 9000, 9000);
    direct->downChannelId = 0;
    direct->downChannelSeq = -1;
    direct->target = &net.drains[0]->outletQa;
    net.catchments.push_back(std::move(direct));
    return net;
}

// Total area of all catchment cells (m2).
inline double CatchmentArea(const CChannelNetSim& sim)
{
    double cells = 0;
    for (const auto& c : sim.catchments)
        if (c)
            cells += c->cellNum;
    return cells * sim.resolution.dx * sim.resolution.dy;
}

// Precipitation rate handed out for every id: the user data points at it.
inline double RateOf(uint64_t user, int32_t) { return *reinterpret_cast<const double*>(user); }
inline bool Always(uint64_t) { return true; }

// A configured model over BuildNet, raining `rate` m/s.
inline std::unique_ptr<CChannelNetSim> MakeSim(const NetShape& s, const double* rate, float dtMax = 1.0f,
                                               float dtMin = 0.1f, int mode = 1)
{
    auto sim = std::make_unique<CChannelNetSim>(BuildNet(s));
    FcChannelNetSim_SetCallbackUserData(sim.get(), reinterpret_cast<uint64_t>(rate));
    FcChannelNetSim_SetCallbackGetPrecip(sim.get(), &RateOf);
    FcChannelNetSim_SetCallbackIsUpdatedPrecip(sim.get(), &Always);
    FcChannelNetSim_SetDtRange(sim.get(), dtMax, dtMin);
    FcChannelNetSim_SetEquationMode(sim.get(), mode);
    FcChannelNetSim_Configurate(sim.get());
    return sim;
}

// Collects what a stream writes; replays it when loading.
struct ByteSink {
    std::vector<uint8_t> bytes;
    size_t readPos = 0;
    static int64_t Write(void* user, void* buf, uint64_t n)
    {
        auto* s = static_cast<ByteSink*>(user);
        const auto* p = static_cast<const uint8_t*>(buf);
        s->bytes.insert(s->bytes.end(), p, p + n);
        return static_cast<int64_t>(n);
    }
    static int64_t Read(void* user, void* buf, uint64_t n)
    {
        auto* s = static_cast<ByteSink*>(user);
        const uint64_t left = s->bytes.size() - s->readPos;
        const uint64_t k = n < left ? n : left;
        if (k) std::memcpy(buf, s->bytes.data() + s->readPos, k);
        if (k < n)
            std::memset(static_cast<uint8_t*>(buf) + k, 0, n - k);
        s->readPos += k;
        return static_cast<int64_t>(k);
    }
};

inline std::vector<uint8_t> Save(CChannelNetSim* sim)
{
    ByteSink sink;
    FlowcoreStream* s = FlowcoreStream_Connect(&sink, &ByteSink::Write, nullptr);
    FcChannelNetSim_SaveEnv(sim, s);
    FlowcoreStream_Disconnect(s);
    return sink.bytes;
}

inline std::unique_ptr<CChannelNetSim> Load(const std::vector<uint8_t>& bytes)
{
    ByteSink sink{bytes, 0};
    FlowcoreStream* s = FlowcoreStream_Connect(&sink, &ByteSink::Read, nullptr);
    std::unique_ptr<CChannelNetSim> sim(FcChannelNetSim_LoadEnv(s));
    FlowcoreStream_Disconnect(s);
    return sim;
}

}  // namespace runoff_test
