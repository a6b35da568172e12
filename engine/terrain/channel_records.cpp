/*
 * Sizes the per-cell arrays of channels and catchments once, at construction, so that cells can
 * later be written by index.
 */
#include "terrain/channel_records.h"

#include <cstddef>

namespace ChannelNet {

CChannel::CChannel(int id_, int cellCount_)
    : id(id_), fillPosition(cellCount_), cellCount(cellCount_)
{
    // A negative count gives empty arrays; cast directly, it would become a huge size. The
    // cellCount member keeps the value as passed.
    const std::size_t n = cellCount_ > 0 ? static_cast<std::size_t>(cellCount_) : 0;
    exchange.assign(n, 0.0f);
    inflow.assign(n, 0.0f);
    depth.assign(n, 0.0f);
    discharge.assign(n, 0.0f);
    celerity.assign(n, 0.0f);
    nextDepth.assign(n, 0.0f);
    nextDischarge.assign(n, 0.0f);
    nextCelerity.assign(n, 0.0f);
    i.assign(n, 0);
    j.assign(n, 0);
    ebot.assign(n, 0.0f);
    isSoil.assign(n, 1);
    slope.assign(n, 0.0f);
    surfaceCoef.assign(n, 0.0f);
    upstreamCellNum.assign(n, 0);
}

CCatchment::CCatchment(int id_, int capacity_) : id(id_), capacity(capacity_)
{
    const std::size_t n = capacity_ > 0 ? static_cast<std::size_t>(capacity_) : 0;
    // These cells start with precipId -1, while the separate precipId array below starts at 0.
    cells.assign(n, CatchmentCell{});
    i.assign(n, 0);
    j.assign(n, 0);
    cellDownI.assign(n, 0);
    cellDownJ.assign(n, 0);
    precipId.assign(n, 0);
    upstreamCellNum.assign(n, 0);
    effPrecipRate.assign(n, 0.0f);
    flowDir.assign(n, 0);
}

} // namespace ChannelNet
