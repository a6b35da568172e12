/*
 * Reduces an analysed terrain to one number by feeding its fields, as raw bytes, through a single
 * running hash. TerrainFingerprint walks the units first, then the drains, channels and
 * catchments, and the hash state carries over from each value to the next. The order of the calls
 * is therefore part of the result: digests can be compared only if they were made with the same
 * sequence of fields and the same type sizes and byte order.
 */
#pragma once
// A 64-bit digest of everything an analysed terrain holds: the loaded units,
// the owned cells of every per-cell array, and the drains, channels and
// catchments. Two analyses of the same ground agree bit for bit exactly when
// their digests agree (short of a hash collision).

#include "terrain/terrain.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace terrain_test {

// FNV-1a: each byte is XORed into the state before the multiplication, which wraps modulo 2^64, so
// the order of the bytes matters.
class Fnv64 {
public:
    void Bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t k = 0; k < n; ++k)
            h_ = (h_ ^ p[k]) * 0x100000001b3ull;
    }
    // Hashes the object's memory, so T should be a plain type without padding or pointers. Floats
    // are compared by bits: 0.0f and -0.0f give different digests.
    template <class T>
    void Value(const T& v)
    {
        Bytes(&v, sizeof v);
    }
    template <class T>
    void Vector(const std::vector<T>& v)
    {
        // The length goes in first so that boundaries count: {1}, {2, 3} and {1, 2}, {3} hold the
        // same elements but hash differently.
        Value(v.size());
        if (!v.empty())
            Bytes(v.data(), v.size() * sizeof(T));
    }
    uint64_t Digest() const { return h_; }

private:
    uint64_t h_ = 0xcbf29ce484222325ull;
};

inline uint64_t TerrainFingerprint(const ChannelNet::CTerrain& t)
{
    using namespace ChannelNet;
    Fnv64 h;
    h.Value(t.units.size());
    for (const auto& [key, up] : t.units) {
        const CTerrainUnit& u = *up;
        h.Value(key);
        // Rows and columns 2 to 29 are the 28 by 28 owned cells, starting at p = 66; the halo
        // around them repeats cells that neighbouring units own.
        for (int r = 2; r <= 29; ++r)
            for (int c = 2; c <= 29; ++c) {
                const int p = r * 32 + c;
                h.Value(u.glev[p]);
                h.Value(u.slope[p]);
                h.Value(u.reachLevel[p]);
                h.Value(u.cellFlags[p]);
                h.Value(u.flowDir[p]);
                h.Value(u.steepestDirs[p]);
                h.Value(u.tracedDirs[p]);
                h.Value(u.inflowDirs[p]);
                h.Value(u.depressionId[p]);
                h.Value(u.drainIndex[p]);
                h.Value(u.channelId[p]);
                h.Value(u.channelCell[p]);
                h.Value(u.catchmentId[p]);
                h.Value(u.upstreamCellNum[p]);
                h.Value(u.catchmentCellNum[p]);
                h.Value(u.flowLength[p]);
                h.Value(u.pendingInflows[p]);
            }
    }
    h.Value(t.drains.size());
    for (const auto& d : t.drains) {
        h.Value(d->mergedInto);
        h.Value(d->mergedCount);
        h.Value(d->upstreamCellNum);
        h.Vector(d->channelIds);
    }
    h.Value(t.channels.size());
    for (const auto& ch : t.channels) {
        h.Value(ch->cellCount);
        h.Value(ch->fillPosition);
        h.Value(ch->usedCellNum);
        h.Value(ch->firstCell);
        h.Value(ch->lastCell);
        // The link downstream is hashed through ids and positions; the target pointer is left out
        // because addresses change from run to run.
        h.Value(ch->downChannelId);
        h.Value(ch->downChannelSeq);
        h.Value(ch->downChannelI);
        h.Value(ch->downChannelJ);
        h.Vector(ch->i);
        h.Vector(ch->j);
        h.Vector(ch->slope);
        h.Vector(ch->surfaceCoef);
        h.Vector(ch->upstreamCellNum);
    }
    h.Value(t.catchments.size());
    for (const auto& ca : t.catchments) {
        // Null slots are hashed too, so a catchment that moves to another slot changes the digest.
        h.Value(ca != nullptr);
        if (!ca)
            continue;
        h.Value(ca->capacity);
        h.Value(ca->lastIndex);
        h.Value(ca->downChannelId);
        h.Value(ca->downChannelSeq);
        h.Value(ca->downI);
        h.Value(ca->downJ);
        h.Vector(ca->i);
        h.Vector(ca->j);
        h.Vector(ca->cellDownI);
        h.Vector(ca->cellDownJ);
        h.Vector(ca->upstreamCellNum);
        h.Vector(ca->flowDir);
    }
    return h.Digest();
}

} // namespace terrain_test
