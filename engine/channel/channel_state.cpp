// The saved record of a channel network: header, drains, catchments and
// channels, field by field through the state stream's framing.
#include <algorithm>
#include <cstddef>
#include <memory>

#include "channel/channel_sim.h"
#include "core/stream.h"

namespace ChannelNet {

namespace {

using Flowcore::StreamReader;
using Flowcore::StreamWriter;

uint8_t DirectionByte(int di, int dj)
{
    switch (dj + 4 * di) {
    case 4: return 0x01;
    case 5: return 0x02;
    case 1: return 0x04;
    case -3: return 0x08;
    case -4: return 0x10;
    case -5: return 0x20;
    case -1: return 0x40;
    case 3: return 0x80;
    default: return 0;
    }
}

void DirectionStep(uint8_t code, int& di, int& dj)
{
    di = 0;
    dj = 0;
    switch (code) {
    case 0x01: di = 1; break;
    case 0x02: di = 1; dj = 1; break;
    case 0x04: dj = 1; break;
    case 0x08: di = -1; dj = 1; break;
    case 0x10: di = -1; break;
    case 0x20: di = -1; dj = -1; break;
    case 0x40: dj = -1; break;
    case 0x80: di = 1; dj = -1; break;
    default: break;
    }
}

// Negative counts from a damaged record are read as empty.
int NonNegative(int32_t v) { return v > 0 ? v : 0; }

void WriteI32Array(StreamWriter& w, const int32_t* p, int n)
{
    for (int k = 0; k < n; ++k)
        w.I32(p[k]);
}

void ReadI32Array(StreamReader& r, int32_t* p, int n)
{
    for (int k = 0; k < n; ++k)
        p[k] = r.I32();
}

} // namespace

void CChannelNetSim::SaveEnv(FlowcoreStream& s)
{
    StreamWriter w(s);
    auto offsetOf = [&](int downId, int downSeq) {
        if (downSeq == -1)
            return 0;
        if (downId < 0 || static_cast<size_t>(downId) >= channels.size())
            return 0;
        return std::max(channels[downId]->firstCell, 0);
    };

    w.Tag(2);
    w.I32(id);
    w.F32(dtMax);
    w.F32(dtMin);
    w.I32(equationMode);
    w.U8(ageTracer);
    w.Tag(6);
    w.F64(resolution.dx);
    w.F64(resolution.dy);

    w.U64(drains.size());
    for (const auto& dp : drains) {
        const CDrain& d = *dp;
        w.Tag(3);
        w.I32(d.index);
        w.F64(d.x);
        w.F64(d.y);
        w.I32(d.i);
        w.I32(d.j);
        w.U8(d.buildNetwork ? 1 : 0);
        w.I32(d.mergedInto);
        w.U64(d.mergedCount);
        w.I32(d.upstreamCellNum);
        w.U64(d.channelIds.size());
        WriteI32Array(w, d.channelIds.data(), static_cast<int>(d.channelIds.size()));
    }

    w.U64(catchments.size());
    uint64_t present = 0;
    for (const auto& cp : catchments)
        present += cp ? 1 : 0;
    w.U64(present);
    for (const auto& cp : catchments) {
        if (!cp)
            continue;
        CCatchment& c = *cp;
        c.saveOffset = offsetOf(c.downChannelId, c.downChannelSeq);
        w.Tag(4);
        w.I32(c.id);
        w.I32(c.capacity);
        w.I32(c.downChannelId);
        w.I32(c.downChannelSeq - c.saveOffset);
        w.I32(c.downI);
        w.I32(c.downJ);
        w.F32(c.cellArea);
        w.I32(c.cellNum);
        const int cap = NonNegative(c.capacity);
        WriteI32Array(w, c.i.data(), cap);
        WriteI32Array(w, c.j.data(), cap);
        WriteI32Array(w, c.cellDownI.data(), cap);
        WriteI32Array(w, c.cellDownJ.data(), cap);
        WriteI32Array(w, c.upstreamCellNum.data(), cap);
        w.U8Array(c.flowDir.data(), static_cast<size_t>(cap));
        WriteI32Array(w, c.precipId.data(), cap);
        w.F32Array(c.effPrecipRate.data(), static_cast<size_t>(cap));
        w.I32(static_cast<int32_t>(c.groups.size()));
        for (const CatchmentCell& g : c.groups) {
            w.I32(g.i);
            w.I32(g.j);
            w.I32(g.precipId);
            w.F32(g.effPrecipRate);
        }
        WriteI32Array(w, c.groupCounts.data(), static_cast<int>(c.groupCounts.size()));
    }

    w.U64(channels.size());
    for (const auto& chp : channels) {
        CChannel& ch = *chp;
        ch.saveOffset = offsetOf(ch.downChannelId, ch.downChannelSeq);
        const int f = std::max(ch.firstCell, 0);
        const int n = ch.firstCell < 0 ? 0 : ch.lastCell - ch.firstCell + 1;
        w.Tag(5);
        w.I32(ch.id);
        w.I32(n);
        w.I32(ch.downChannelId);
        w.I32(ch.downChannelSeq - ch.saveOffset);
        w.I32(ch.downChannelI);
        w.I32(ch.downChannelJ);
        w.F32(ch.cellArea);
        w.F32(ch.flowLength);
        w.F32(ch.flowWidth);
        w.U8(ch.tracer);
        w.I32(ch.equationMode);
        w.I32(n > 0 ? ch.i[f] : 0);
        w.I32(n > 0 ? ch.j[f] : 0);
        for (int k = f; k + 1 < f + n; ++k)
            w.U8(DirectionByte(ch.i[k + 1] - ch.i[k], ch.j[k + 1] - ch.j[k]));
        w.F32Array(ch.ebot.data() + f, static_cast<size_t>(n));
        w.U8Array(ch.isSoil.data() + f, static_cast<size_t>(n));
        w.F32Array(ch.slope.data() + f, static_cast<size_t>(n));
        w.F32Array(ch.surfaceCoef.data() + f, static_cast<size_t>(n));
        WriteI32Array(w, ch.upstreamCellNum.data() + f, n);
        if (ch.equationMode == 2) {
            w.F32(ch.dm);
            w.F32(ch.da);
            w.F32(ch.kaOverBeta);
            w.F32(ch.ka);
            w.F32(ch.invBeta);
            w.F32(ch.beta);
            w.F32(ch.n);
            const bool have = ch.vm.size() == static_cast<size_t>(ch.cellCount);
            for (const std::vector<float>* a : {&ch.vm, &ch.vmDm, &ch.va, &ch.alpha}) {
                if (have) {
                    w.F32Array(a->data() + f, static_cast<size_t>(n));
                } else {
                    for (int k = 0; k < n; ++k)
                        w.F32(0.0f);
                }
            }
        }
    }
}

std::unique_ptr<CChannelNetSim> CChannelNetSim::LoadEnv(FlowcoreStream& s)
{
    StreamReader r(s);
    auto sim = std::make_unique<CChannelNetSim>();
    r.Tag();
    sim->id = r.I32();
    sim->dtMax = r.F32();
    sim->dtMin = r.F32();
    sim->equationMode = r.I32();
    sim->ageTracer = r.U8();
    r.Tag();
    sim->resolution.dx = r.F64();
    sim->resolution.dy = r.F64();
    sim->resolution.invDx = 1.0 / sim->resolution.dx;
    sim->resolution.invDy = 1.0 / sim->resolution.dy;

    const uint64_t drainCount = r.U64();
    for (uint64_t k = 0; k < drainCount; ++k) {
        auto d = std::make_unique<CDrain>();
        r.Tag();
        d->index = r.I32();
        d->x = r.F64();
        d->y = r.F64();
        d->i = r.I32();
        d->j = r.I32();
        d->buildNetwork = r.U8() != 0;
        d->mergedInto = r.I32();
        d->mergedCount = r.U64();
        d->upstreamCellNum = r.I32();
        const uint64_t ids = r.U64();
        for (uint64_t m = 0; m < ids; ++m)
            d->channelIds.push_back(r.I32());
        sim->drains.push_back(std::move(d));
    }
    // Each drain goes to its saved index where that is a free slot.
    {
        std::vector<std::unique_ptr<CDrain>> placed(sim->drains.size());
        std::vector<std::unique_ptr<CDrain>> rest;
        for (auto& d : sim->drains) {
            const int at = d->index;
            if (at >= 0 && static_cast<size_t>(at) < placed.size() && !placed[at])
                placed[at] = std::move(d);
            else
                rest.push_back(std::move(d));
        }
        size_t next = 0;
        for (auto& d : rest) {
            while (placed[next])
                ++next;
            d->index = static_cast<int32_t>(next);
            placed[next] = std::move(d);
        }
        sim->drains = std::move(placed);
    }

    const uint64_t slots = r.U64();
    const uint64_t present = r.U64();
    sim->catchments.resize(static_cast<size_t>(slots));
    for (uint64_t k = 0; k < present; ++k) {
        r.Tag();
        const int32_t cid = r.I32();
        const int cap = NonNegative(r.I32());
        auto c = std::make_unique<CCatchment>(cid, cap);
        c->downChannelId = r.I32();
        c->downChannelSeq = r.I32();
        c->saveOffset = 0;
        c->downI = r.I32();
        c->downJ = r.I32();
        c->cellArea = r.F32();
        c->cellNum = std::min(NonNegative(r.I32()), cap);
        c->lastIndex = c->cellNum - 1;
        ReadI32Array(r, c->i.data(), cap);
        ReadI32Array(r, c->j.data(), cap);
        ReadI32Array(r, c->cellDownI.data(), cap);
        ReadI32Array(r, c->cellDownJ.data(), cap);
        ReadI32Array(r, c->upstreamCellNum.data(), cap);
        r.U8Array(c->flowDir.data(), static_cast<size_t>(cap));
        ReadI32Array(r, c->precipId.data(), cap);
        r.F32Array(c->effPrecipRate.data(), static_cast<size_t>(cap));
        for (int m = 0; m < cap; ++m)
            c->cells[m] = CatchmentCell{c->i[m], c->j[m], c->precipId[m], c->effPrecipRate[m]};
        const int groups = NonNegative(r.I32());
        for (int g = 0; g < groups; ++g) {
            CatchmentCell rec;
            rec.i = r.I32();
            rec.j = r.I32();
            rec.precipId = r.I32();
            rec.effPrecipRate = r.F32();
            c->groups.push_back(rec);
        }
        c->groupCounts.resize(static_cast<size_t>(groups));
        ReadI32Array(r, c->groupCounts.data(), groups);
        // A catchment whose id has no free slot is dropped.
        if (cid >= 0 && static_cast<uint64_t>(cid) < slots && !sim->catchments[cid])
            sim->catchments[cid] = std::move(c);
    }

    const uint64_t channelCount = r.U64();
    sim->channels.resize(static_cast<size_t>(channelCount));
    for (uint64_t k = 0; k < channelCount; ++k) {
        r.Tag();
        const int32_t chId = r.I32();
        const int n = NonNegative(r.I32());
        auto ch = std::make_unique<CChannel>(chId, n);
        ch->downChannelId = r.I32();
        ch->downChannelSeq = r.I32();
        ch->saveOffset = 0;
        ch->downChannelI = r.I32();
        ch->downChannelJ = r.I32();
        ch->cellArea = r.F32();
        ch->flowLength = r.F32();
        ch->flowWidth = r.F32();
        ch->invCellArea = 1.0f / ch->cellArea;
        ch->invFlowLength = 1.0f / ch->flowLength;
        ch->invFlowWidth = 1.0f / ch->flowWidth;
        ch->tracer = r.U8();
        ch->equationMode = r.I32();
        ch->fillPosition = 0;
        ch->firstCell = 0;
        ch->lastCell = n - 1;
        ch->usedCellNum = n;
        const int32_t i0 = r.I32();
        const int32_t j0 = r.I32();
        if (n > 0) {
            ch->i[0] = i0;
            ch->j[0] = j0;
            for (int m = 1; m < n; ++m) {
                int di = 0, dj = 0;
                DirectionStep(r.U8(), di, dj);
                ch->i[m] = ch->i[m - 1] + di;
                ch->j[m] = ch->j[m - 1] + dj;
            }
        }
        r.F32Array(ch->ebot.data(), static_cast<size_t>(n));
        r.U8Array(ch->isSoil.data(), static_cast<size_t>(n));
        r.F32Array(ch->slope.data(), static_cast<size_t>(n));
        r.F32Array(ch->surfaceCoef.data(), static_cast<size_t>(n));
        ReadI32Array(r, ch->upstreamCellNum.data(), n);
        if (ch->equationMode == 2) {
            ch->dm = r.F32();
            ch->da = r.F32();
            ch->kaOverBeta = r.F32();
            ch->ka = r.F32();
            ch->invBeta = r.F32();
            ch->beta = r.F32();
            ch->n = r.F32();
            ch->invDm = ch->dm > 0.0f ? 1.0f / ch->dm : 0.0f;
            for (std::vector<float>* a : {&ch->vm, &ch->vmDm, &ch->va, &ch->alpha}) {
                a->assign(static_cast<size_t>(n), 0.0f);
                r.F32Array(a->data(), static_cast<size_t>(n));
            }
        }
        // A channel whose id has no free slot is dropped; its slot is
        // filled below so that every loop sees a channel.
        if (chId >= 0 && static_cast<uint64_t>(chId) < channelCount && !sim->channels[chId])
            sim->channels[chId] = std::move(ch);
    }
    for (size_t k = 0; k < sim->channels.size(); ++k)
        if (!sim->channels[k]) {
            sim->channels[k] = std::make_unique<CChannel>(static_cast<int>(k), 0);
            sim->channels[k]->firstCell = 0;
        }
    return sim;
}

} // namespace ChannelNet
