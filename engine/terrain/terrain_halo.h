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

} // namespace ChannelNet
