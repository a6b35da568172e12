// The saved record of a channel network: header, drains, catchments and
// channels, field by field through the state stream's framing.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "channel/channel_sim.h"
#include "core/callbacks.h"
#include "core/stream.h"

namespace ChannelNet {

namespace {

using Flowcore::StreamReader;
using Flowcore::StreamWriter;

// Packs one step between neighbouring cells into a single bit. The key dj + 4 * di is distinct for
// each of the eight neighbours only while di and dj stay within -1..1: di = -1, dj = 1 gives -3
// and so 0x08. Two equal cells give key 0 and code 0, which DirectionStep turns back into no step.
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

// Inverse of DirectionByte, used to walk a channel's cells on loading. Both outputs are cleared
// first, so a byte that is none of the eight codes leaves a step of (0, 0) and the walk stays on
// the same cell.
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

// Writes the bare elements with no length in front, so the caller must have written a count from
// which the reader can size the array. Zero or negative n writes nothing.
void WriteI32Array(StreamWriter& w, const int32_t* p, int n)
{
    for (int k = 0; k < n; ++k)
        w.I32(p[k]);
}

} // namespace

// Writes the network in the exact order ReadNetwork takes it back, so a field added, removed or
// moved here must change there too. Channels are written from firstCell to lastCell only, which
// shifts their cell numbering to start at 0; links into a channel are shifted by the same amount.
// The live cells stay where they are: only saveOffset is changed on the catchments and channels.
void CChannelNetSim::SaveEnv(FlowcoreStream& s)
{
    StreamWriter w(s);
    auto offsetOf = [&](int downId, int downSeq) {
        // -1 marks a link without a downstream cell. Its offset must be 0 so that the subtraction
        // at the write leaves it at -1.
        if (downSeq == -1)
            return 0;
        if (downId < 0 || static_cast<size_t>(downId) >= channels.size())
            return 0;
        // The number of leading cells the downstream channel leaves out of the record. A negative
        // firstCell means that channel has no cells, and nothing is shifted.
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

    // Two counts go out: the slots, empty ones included, and the catchments that really follow.
    // The reader needs the first to rebuild the list with its gaps and the second to know how many
    // records to read.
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
        // Sequence number as it will be after loading. With a downstream firstCell of 2, a link to
        // cell 5 is saved as 3, because the loaded channel starts at 0.
        w.I32(c.downChannelSeq - c.saveOffset);
        w.I32(c.downI);
        w.I32(c.downJ);
        w.F32(c.cellArea);
        w.I32(c.cellNum);
        // The cell arrays are written to their full capacity and not just to cellNum, since the
        // reader sizes each of them from the saved capacity. Each array must therefore hold at
        // least that many elements.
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
        // No length of its own is written: the reader takes as many counts as there are groups.
        // The two lists must be equally long, or everything after this point is read out of place.
        WriteI32Array(w, c.groupCounts.data(), static_cast<int>(c.groupCounts.size()));
    }

    w.U64(channels.size());
    // Channels are dereferenced without a null test, unlike catchments, so each slot must hold a
    // channel. ReadNetwork keeps this rule by filling gaps with empty ones.
    for (const auto& chp : channels) {
        CChannel& ch = *chp;
        ch.saveOffset = offsetOf(ch.downChannelId, ch.downChannelSeq);
        const int f = std::max(ch.firstCell, 0);
        // Both ends are inclusive: firstCell 2 and lastCell 6 give 5 cells. A negative firstCell
        // gives 0, and f is then 0 too, so the pointer offsets below stay at the start of the
        // arrays.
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
        // Only the first cell is saved with full indexes; the others follow as one direction byte
        // per step, n - 1 in all. This needs consecutive cells to be neighbours. With no cells or
        // one, nothing is written.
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
            // The size of vm decides for all four layer arrays. When it doesn't match the cell
            // count, zeros go out in their place, so the record keeps the length the reader
            // expects in mode 2.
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

namespace {

// An int32 count of the record: a saved model never has a negative one.
bool ReadCount(StreamReader& r, int32_t v, const char* what, int& out)
{
    // The sign is tested before the value is widened to an unsigned size, where -1 would become an
    // enormous length.
    if (v < 0) {
        r.Fail(std::string(what) + " " + std::to_string(v) + " is negative");
        return false;
    }
    // A reader that has already failed also gives false, so callers can stop on this one result
    // before using the count.
    out = v;
    return !r.Failed();
}

// Reads the whole record; null with the reader failed when anything is
// missing or refused. Lists are sized from what has really been read, never
// from a count alone.
std::unique_ptr<CChannelNetSim> ReadNetwork(StreamReader& r)
{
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
    if (r.Failed())
        return nullptr;
    // Cell indexes are found from coordinates with 1/dx and 1/dy.
    if (!(sim->resolution.dx > 0.0 && sim->resolution.dy > 0.0) || !std::isfinite(sim->resolution.dx) ||
        !std::isfinite(sim->resolution.dy)) {
        // NaN ends up here along with zero and negative sizes, because it fails the > comparison.
        // Infinity passes that comparison and is caught by isfinite.
        r.Fail("the cell size is not a positive number");
        return nullptr;
    }
    // The inverses aren't in the record and are worked out again: a dx of 250 gives 0.004.
    sim->resolution.invDx = 1.0 / sim->resolution.dx;
    sim->resolution.invDy = 1.0 / sim->resolution.dy;

    const uint64_t drainCount = r.U64();
    // The count only bounds the loop and reserves nothing. A false one ends when the reader fails,
    // after no more drains than the data could supply.
    for (uint64_t k = 0; k < drainCount && !r.Failed(); ++k) {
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
        // The writer hands the list length on as an int, so a larger count can't come from a saved
        // network.
        if (ids > static_cast<uint64_t>(INT32_MAX)) {
            r.Fail("drain " + std::to_string(k) + " lists " + std::to_string(ids) + " channels");
            break;
        }
        r.I32Vector(d->channelIds, ids);
        sim->drains.push_back(std::move(d));
    }
    if (r.Failed())
        return nullptr;
    // Each drain goes to its saved index where that is a free slot.
    {
        std::vector<std::unique_ptr<CDrain>> placed(sim->drains.size());
        std::vector<std::unique_ptr<CDrain>> rest;
        // The first drain to claim an index gets it; duplicates and indexes out of range wait in
        // rest. Three drains with indexes 0, 0 and 7 put the first in slot 0 and the others, in
        // record order, in slots 1 and 2.
        for (auto& d : sim->drains) {
            const int at = d->index;
            if (at >= 0 && static_cast<size_t>(at) < placed.size() && !placed[at])
                placed[at] = std::move(d);
            else
                rest.push_back(std::move(d));
        }
        size_t next = 0;
        for (auto& d : rest) {
            // The search can't run off the end: there are as many slots as drains, so a free one
            // is left for each drain in rest. next never needs to go back, as slots behind it are
            // taken.
            while (placed[next])
                ++next;
            // The index is rewritten to the slot so that the two agree again.
            d->index = static_cast<int32_t>(next);
            placed[next] = std::move(d);
        }
        sim->drains = std::move(placed);
    }

    // Kept aside for now. It is compared with the bytes consumed after the whole record has been
    // read, and only then used to size the catchment list.
    const uint64_t slots = r.U64();
    const uint64_t present = r.U64();
    std::vector<std::unique_ptr<CCatchment>> loaded;
    for (uint64_t k = 0; k < present && !r.Failed(); ++k) {
        r.Tag();
        const int32_t cid = r.I32();
        int cap = 0;
        if (!ReadCount(r, r.I32(), "catchment capacity", cap))
            break;
        // Built with capacity 0 so that an unproven count allocates nothing here. The arrays get
        // their size below, as their data is read.
        auto c = std::make_unique<CCatchment>(cid, 0);
        c->capacity = cap;
        c->downChannelId = r.I32();
        c->downChannelSeq = r.I32();
        // The saved sequence number already counts from the downstream channel's first saved cell,
        // so there is no offset left to apply.
        c->saveOffset = 0;
        c->downI = r.I32();
        c->downJ = r.I32();
        c->cellArea = r.F32();
        int cellNum = 0;
        if (!ReadCount(r, r.I32(), "catchment cell count", cellNum))
            break;
        // cellNum may be smaller than the capacity but not larger, since it would then count cells
        // beyond the end of the arrays.
        if (cellNum > cap) {
            r.Fail("catchment " + std::to_string(cid) + " uses " + std::to_string(cellNum) + " of " +
                   std::to_string(cap) + " cells");
            break;
        }
        c->cellNum = cellNum;
        // Index of the last used cell, which is -1 for a catchment without cells.
        c->lastIndex = cellNum - 1;
        r.I32Vector(c->i, static_cast<uint64_t>(cap));
        r.I32Vector(c->j, static_cast<uint64_t>(cap));
        r.I32Vector(c->cellDownI, static_cast<uint64_t>(cap));
        r.I32Vector(c->cellDownJ, static_cast<uint64_t>(cap));
        r.I32Vector(c->upstreamCellNum, static_cast<uint64_t>(cap));
        r.U8Vector(c->flowDir, static_cast<uint64_t>(cap));
        r.I32Vector(c->precipId, static_cast<uint64_t>(cap));
        r.F32Vector(c->effPrecipRate, static_cast<uint64_t>(cap));
        if (r.Failed())
            break;
        // cells repeats four of the arrays as one struct per cell and isn't saved itself. It is
        // built only after the failure check, when each array is known to hold cap elements.
        c->cells.resize(static_cast<size_t>(cap));
        for (int m = 0; m < cap; ++m)
            c->cells[m] = CatchmentCell{c->i[m], c->j[m], c->precipId[m], c->effPrecipRate[m]};
        int groups = 0;
        if (!ReadCount(r, r.I32(), "precipitation group count", groups))
            break;
        for (int g = 0; g < groups && !r.Failed(); ++g) {
            CatchmentCell rec;
            rec.i = r.I32();
            rec.j = r.I32();
            rec.precipId = r.I32();
            rec.effPrecipRate = r.F32();
            c->groups.push_back(rec);
        }
        r.I32Vector(c->groupCounts, static_cast<uint64_t>(groups));
        loaded.push_back(std::move(c));
    }
    if (r.Failed())
        return nullptr;

    const uint64_t channelCount = r.U64();
    std::vector<std::unique_ptr<CChannel>> channels;
    for (uint64_t k = 0; k < channelCount && !r.Failed(); ++k) {
        r.Tag();
        const int32_t chId = r.I32();
        int n = 0;
        if (!ReadCount(r, r.I32(), "channel cell count", n))
            break;
        // A holder for the header values, with no cells. The real channel is made further down,
        // once the data for its n cells has been read.
        auto ch = std::make_unique<CChannel>(chId, 0);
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
        const int32_t i0 = r.I32();
        const int32_t j0 = r.I32();
        std::vector<uint8_t> steps;
        // One step fewer than there are cells. The test for 0 keeps the unsigned subtraction from
        // wrapping round.
        r.U8Vector(steps, n > 0 ? static_cast<uint64_t>(n) - 1 : 0);
        std::vector<float> ebot, slope, surfaceCoef;
        std::vector<uint8_t> isSoil;
        std::vector<int32_t> upstream;
        r.F32Vector(ebot, static_cast<uint64_t>(n));
        r.U8Vector(isSoil, static_cast<uint64_t>(n));
        r.F32Vector(slope, static_cast<uint64_t>(n));
        r.F32Vector(surfaceCoef, static_cast<uint64_t>(n));
        r.I32Vector(upstream, static_cast<uint64_t>(n));
        std::vector<float> layered[4];
        if (ch->equationMode == 2) {
            ch->dm = r.F32();
            ch->da = r.F32();
            ch->kaOverBeta = r.F32();
            ch->ka = r.F32();
            ch->invBeta = r.F32();
            ch->beta = r.F32();
            ch->n = r.F32();
            // Not saved, so derived again: a dm of 0.04 gives 25. A dm of zero or less gives 0 and
            // avoids the division.
            ch->invDm = ch->dm > 0.0f ? 1.0f / ch->dm : 0.0f;
            // Filled in the writer's order: vm, vmDm, va, alpha. The swaps into the finished
            // channel rely on the same positions.
            for (std::vector<float>& a : layered)
                r.F32Vector(a, static_cast<uint64_t>(n));
        }
        if (r.Failed())
            break;
        // The data is all there: now the channel gets its cells. Their
        // indexes are walked from the first cell and must stay ints.
        std::vector<int32_t> ci(static_cast<size_t>(n)), cj(static_cast<size_t>(n));
        // Walked in 64 bits so that a step past the int range shows up as a value out of range and
        // not as signed overflow. A channel starting at j = INT32_MIN whose next step has dj = -1
        // is refused this way.
        int64_t i = i0, j = j0;
        bool inRange = true;
        for (int m = 0; m < n; ++m) {
            if (m > 0) {
                int di = 0, dj = 0;
                DirectionStep(steps[m - 1], di, dj);
                i += di;
                j += dj;
            }
            if (i < INT32_MIN || i > INT32_MAX || j < INT32_MIN || j > INT32_MAX) {
                inRange = false;
                break;
            }
            ci[m] = static_cast<int32_t>(i);
            cj[m] = static_cast<int32_t>(j);
        }
        if (!inRange) {
            r.Fail("channel " + std::to_string(chId) + " runs outside the cell index range");
            break;
        }
        const float cellArea = ch->cellArea, flowLength = ch->flowLength, flowWidth = ch->flowWidth;
        // The constructor is given the cell count only now, when that many cells are backed by
        // data. The arrays read above are swapped in, which moves them without copying their
        // elements.
        auto full = std::make_unique<CChannel>(chId, n);
        std::swap(full->i, ci);
        std::swap(full->j, cj);
        std::swap(full->ebot, ebot);
        std::swap(full->isSoil, isSoil);
        std::swap(full->slope, slope);
        std::swap(full->surfaceCoef, surfaceCoef);
        std::swap(full->upstreamCellNum, upstream);
        full->downChannelId = ch->downChannelId;
        full->downChannelSeq = ch->downChannelSeq;
        full->saveOffset = 0;
        full->downChannelI = ch->downChannelI;
        full->downChannelJ = ch->downChannelJ;
        full->cellArea = cellArea;
        full->flowLength = flowLength;
        full->flowWidth = flowWidth;
        full->invCellArea = ch->invCellArea;
        full->invFlowLength = ch->invFlowLength;
        full->invFlowWidth = ch->invFlowWidth;
        full->tracer = ch->tracer;
        full->equationMode = ch->equationMode;
        if (ch->equationMode == 2) {
            full->dm = ch->dm;
            full->da = ch->da;
            full->kaOverBeta = ch->kaOverBeta;
            full->ka = ch->ka;
            full->invBeta = ch->invBeta;
            full->beta = ch->beta;
            full->n = ch->n;
            full->invDm = ch->invDm;
            std::swap(full->vm, layered[0]);
            std::swap(full->vmDm, layered[1]);
            std::swap(full->va, layered[2]);
            std::swap(full->alpha, layered[3]);
        }
        // The cells now start at 0, which is the numbering the saved downstream links assume. An
        // empty channel gets firstCell 0 and lastCell -1, which SaveEnv counts as 0 cells again.
        full->fillPosition = 0;
        full->firstCell = 0;
        full->lastCell = n - 1;
        full->usedCellNum = n;
        channels.push_back(std::move(full));
    }
    if (r.Failed())
        return nullptr;
    // Empty slots are not saved, so their number is backed by no data; a
    // saved network never has more slots than its record has bytes.
    if (slots > r.Consumed()) {
        r.Fail("the record claims " + std::to_string(slots) + " catchment slots in " +
               std::to_string(r.Consumed()) + " bytes");
        return nullptr;
    }

    sim->catchments.resize(static_cast<size_t>(slots));
    for (auto& c : loaded) {
        // A catchment whose id has no free slot is dropped.
        const int32_t cid = c->id;
        // When an id occurs twice the first catchment keeps the slot. Slots nobody claims stay
        // null: three slots with ids 0 and 2 leave slot 1 empty.
        if (cid >= 0 && static_cast<uint64_t>(cid) < slots && !sim->catchments[cid])
            sim->catchments[cid] = std::move(c);
    }
    sim->channels.resize(channels.size());
    for (auto& ch : channels) {
        // A channel whose id has no free slot is dropped; its slot is
        // filled below so that every loop sees a channel.
        const int32_t chId = ch->id;
        // The list is as long as the number of channels read, so each dropped channel leaves
        // exactly one gap to fill.
        if (chId >= 0 && static_cast<size_t>(chId) < sim->channels.size() && !sim->channels[chId])
            sim->channels[chId] = std::move(ch);
    }
    for (size_t k = 0; k < sim->channels.size(); ++k)
        if (!sim->channels[k]) {
            sim->channels[k] = std::make_unique<CChannel>(static_cast<int>(k), 0);
            sim->channels[k]->firstCell = 0;
        }
    return sim;
}

} // namespace

// Gives the caller a complete network or null, never a partly read one. On failure the reader's
// message goes to the log, which is the only place the reason is reported.
std::unique_ptr<CChannelNetSim> CChannelNetSim::LoadEnv(FlowcoreStream& s)
{
    StreamReader r(s);
    std::unique_ptr<CChannelNetSim> sim = ReadNetwork(r);
    if (!sim)
        Flowcore::Log("Channel network state not loaded: %s\n", r.Error().c_str());
    return sim;
}

} // namespace ChannelNet
