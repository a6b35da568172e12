#pragma once
// Halo exchange of one unit array between neighbouring units: each unit's
// halo takes the owned cells of the neighbour that owns them.

#include "terrain/terrain.h"

namespace ChannelNet {

template <class Get>
void ExchangePair(CTerrainUnit& a, CTerrainUnit& b, int di, int dj, Get get)
{
    CopyHaloFrom(get(a), get(b), di, dj);
    CopyHaloFrom(get(b), get(a), -di, -dj);
}

// One unit with all eight loaded neighbours.
template <class Get>
void ExchangeUnit(CTerrainUnit& u, Get get)
{
    for (int s = 0; s < 8; ++s)
        if (CTerrainUnit* n = u.nb[s])
            ExchangePair(u, *n, kNbDi[s], kNbDj[s], get);
}

// Every seam of every loaded unit once, in ascending key order.
template <class Get>
void ExchangeAll(CTerrain& terrain, Get get)
{
    static constexpr int kForward[4] = {1, 3, 5, 7};
    for (auto& [key, unit] : terrain.units)
        for (int s : kForward)
            if (CTerrainUnit* n = unit->nb[s])
                ExchangePair(*unit, *n, kNbDi[s], kNbDj[s], get);
}

// Carries the cells unit u wrote in a wave across its seams: an owned cell
// within two cells of the border goes to every neighbour halo that repeats
// it, and a halo cell u wrote takes its owner's value back. When the halos
// agreed with their owners before the wave, this leaves them as a whole
// exchange of u with its neighbours would, at the cost of the written cells.
// Run it for every unit that wrote, after all of them have written.
template <class... Get>
void ExchangeWritten(CTerrainUnit& u, const std::vector<int>& written, Get... get)
{
    for (int p : written) {
        const int c = LocalCol(p), r = LocalRow(p);
        if (IsOwned(p)) {
            const int diFar = c <= 3 ? -1 : (c >= 28 ? 1 : 0), djFar = r <= 3 ? -1 : (r >= 28 ? 1 : 0);
            if (diFar == 0 && djFar == 0)
                continue;
            for (int dj = std::min(djFar, 0); dj <= std::max(djFar, 0); ++dj)
                for (int di = std::min(diFar, 0); di <= std::max(diFar, 0); ++di) {
                    if (di == 0 && dj == 0)
                        continue;
                    CTerrainUnit* n = u.nb[NeighbourSlot(di, dj)];
                    if (!n)
                        continue;
                    const int q = (r - 28 * dj) * 32 + (c - 28 * di);
                    ((get(*n)[q] = get(u)[p]), ...);
                }
            continue;
        }
        const int di = c < 2 ? -1 : (c > 29 ? 1 : 0), dj = r < 2 ? -1 : (r > 29 ? 1 : 0);
        if (CTerrainUnit* owner = u.nb[NeighbourSlot(di, dj)]) {
            const int q = (r - 28 * dj) * 32 + (c - 28 * di);
            ((get(u)[p] = get(*owner)[q]), ...);
        }
    }
}

} // namespace ChannelNet
