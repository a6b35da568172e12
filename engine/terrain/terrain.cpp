/*
 * Holds the settings, the drains and the finished network of an analysed raster, and builds its 32
 * by 32 cell units on demand. GetOrCreateUnit drives a build: the plane's CreateUnit calls
 * ConfigureUnit, links the neighbours and calls LoadUnit, after which local depressions are
 * resolved and the halos synchronised. The later functions are steps the analysis calls while it
 * walks upstream from the drains, so a channel or catchment has to be created before cells are
 * added or links made. Links are raw pointers into drain and channel objects, which TakeNetwork
 * hands over without moving the objects themselves.
 */
#include "terrain/terrain.h"

#include "core/callbacks.h"
#include "terrain/terrain_halo.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace ChannelNet {

CTerrainUnit::CTerrainUnit()
{
    // LoadUnit has no fallback for valid, precipId and glev, so these three starting values stand
    // when the matching callback is null. The values for ebot, isSoil and effPrecipRate are
    // replaced there by the terrain's defaults.
    valid.fill(1);
    precipId.fill(-1);
    effPrecipRate.fill(0.7f);
    ebot.fill(0.1f);
    isSoil.fill(1);
    glev.fill(1.0f);
    reachLevel.fill(-FLT_MAX);
    slope.fill(-1.0f);
    cellFlags.fill(0);
    inflowDirs.fill(0);
    flowDir.fill(0);
    steepestDirs.fill(0);
    tracedDirs.fill(0);
    pendingInflows.fill(0);
    drainIndex.fill(-1);
    depressionId.fill(-1);
    channelId.fill(-1);
    channelCell.fill(-1);
    catchmentId.fill(-1);
    upstreamCellNum.fill(1);
    catchmentCellNum.fill(0);
    flowLength.fill(0);
    buffers[0].fill(0);
    buffers[1].fill(0);
    layerSlot.fill(-1);
    // These pointers refer into the unit's own buffers, so a unit must stay at the address where
    // it was built; the plane owns it through a unique_ptr. A wave swaps the two pointers instead
    // of copying 1024 bytes.
    curBuf = buffers[0].data();
    nextBuf = buffers[1].data();
    currentBuf = curBuf;
    curList.reserve(kUnitOwned * kUnitOwned);
    nextList.reserve(kUnitOwned * kUnitOwned);
}

CTerrain::CTerrain()
    : resolution(std::make_unique<TerrainResolution>()),
      depressionSearch(std::make_unique<DepressionSearch>())
{
    workers.Start();
}

// The destructor body runs before the members are destroyed, so the workers are stopped while the
// terrain's data still exists.
CTerrain::~CTerrain() { workers.Stop(); }

// With resol 10 and an anisotropic ratio of 2, dx is 10, dy is 20 and invDy is 0.05. Units already
// built keep the sizes that ConfigureUnit copied, and drains keep the cells computed in SetDrain,
// so the resolution has to be set before both.
void CTerrain::SetResol(double resol)
{
    resolution->dx = resol;
    resolution->invDx = 1.0 / resol;
    resolution->dy = anisotropicCell ? resol * cellRatio : resol;
    resolution->invDy = 1.0 / resolution->dy;
}

bool CTerrain::EnableAnisotropicCell(bool enable, double ratio)
{
    // The negated test also rejects NaN, which fails both comparisons. A refused ratio changes
    // nothing, and the range is checked even when enable is false.
    if (!(ratio >= 0.1 && ratio <= 10.0))
        return false;
    anisotropicCell = enable;
    cellRatio = ratio;
    if (enable) {
        // The weights are the inverse distances in units of dx: ratio 2 gives 0.5 along j and 1 /
        // sqrt(5), about 0.447, on the diagonal. The isotropic branch is the same formula for
        // ratio 1.
        nsWeight = static_cast<float>(1.0 / ratio);
        diagWeight = static_cast<float>(1.0 / std::sqrt(ratio * ratio + 1.0));
    } else {
        nsWeight = 1.0f;
        diagWeight = 0.70710677f;
    }
    // Passing the unchanged dx recomputes dy and invDy for the new ratio.
    SetResol(resolution->dx);
    return true;
}

int CTerrain::SetDrain(double x, double y, bool buildNetwork)
{
    auto d = std::make_unique<CDrain>();
    d->index = static_cast<int32_t>(drains.size());
    d->x = x;
    d->y = y;
    // Rounding down keeps cells equally wide across zero: with dx 10, x = -5 falls in cell -1,
    // where a plain cast would give 0.
    d->i = static_cast<int32_t>(std::floor(x * resolution->invDx));
    d->j = static_cast<int32_t>(std::floor(y * resolution->invDy));
    d->buildNetwork = buildNetwork;
    drains.push_back(std::move(d));
    return drains.back()->index;
}

// Returns an existing unit even after a stop request; only a newly built one can yield null. That
// unit is then already in the map and in the live list, but its depressions and halos have not
// been handled.
CTerrainUnit* CTerrain::GetOrCreateUnit(uint64_t key)
{
    if (CTerrainUnit* found = FindUnit(key)) {
        found->Activate();
        return found;
    }
    CTerrainUnit& unit = CreateUnit(key);
    // AllUnits merges this list into its key-ordered one instead of walking the whole map again.
    createdUnits.push_back(&unit);
    // Activate lists a unit only once its terrain pointer is set, which ConfigureUnit has done
    // inside CreateUnit.
    unit.Activate();
    const int ui = KeyUi(key), uj = KeyUj(key);
    if (StopRequested())
        return nullptr;
    if (animationMode == 1 || animationMode == 2) {
        std::this_thread::yield();
        // Outlines the owned square without the halo: for ui = 1 and dx = 10 it runs from x = 280
        // to 560.
        const double x0 = kUnitOwned * ui * resolution->dx, x1 = x0 + kUnitOwned * resolution->dx;
        const double y0 = kUnitOwned * uj * resolution->dy, y1 = y0 + kUnitOwned * resolution->dy;
        Flowcore::DrawLine(x0, y0, x1, y0, 0);
        Flowcore::DrawLine(x1, y0, x1, y1, 0);
        Flowcore::DrawLine(x1, y1, x0, y1, 0);
        Flowcore::DrawLine(x0, y1, x0, y0, 0);
        Flowcore::DrawFlush(0);
    }
    unit.ResolveLocalDepressions();
    // Comes after the depressions are resolved, so that the neighbours' halos receive the
    // resulting cell data and not the raw load.
    SyncUnitHalo(unit);
    return &unit;
}

// Runs before the unit is linked and loaded. The values are copies, so a later change of a terrain
// setting does not reach this unit; only truncationLevel is written again, by SeedDrains.
void CTerrain::ConfigureUnit(uint64_t key, CTerrainUnit& unit)
{
    (void)key;
    unit.terrain = this;
    unit.truncationLevel = truncationLevel;
    unit.watershedGlevError = watershedGlevError;
    unit.maxCatchmentCellNum = maxCatchmentCellNum;
    unit.dx = static_cast<float>(resolution->dx);
    unit.invDx = static_cast<float>(resolution->invDx);
    unit.dy = static_cast<float>(resolution->dy);
    unit.invDy = static_cast<float>(resolution->invDy);
    unit.animationMode = animationMode;
    unit.anisotropic = anisotropicCell;
    unit.nsWeight = nsWeight;
    unit.diagWeight = diagWeight;
}

void CTerrain::LoadUnit(uint64_t key, CTerrainUnit& unit)
{
    // The callbacks get the corner of the halo, two cells before the first owned cell: unit index
    // 0 starts at -2 * dx and index 1 at 26 * dx. The product is formed in double so that large
    // unit indices do not overflow int.
    const double x0 = (kUnitOwned * static_cast<double>(KeyUi(key)) - kUnitHalo) * resolution->dx;
    const double y0 = (kUnitOwned * static_cast<double>(KeyUj(key)) - kUnitHalo) * resolution->dy;
    // The combined callback replaces the six single ones, and the terrain's defaults are not
    // applied on this path.
    if (getGroundData) {
        TerrainGroundData out{unit.glev.data(), unit.ebot.data(), unit.isSoil.data(),
                              unit.effPrecipRate.data(), unit.valid.data(), unit.precipId.data()};
        getGroundData(callbackUserData, x0, y0, &out);
    } else {
        if (getValid)
            getValid(callbackUserData, x0, y0, unit.valid.data());
        if (getPrecipId)
            getPrecipId(callbackUserData, x0, y0, unit.precipId.data());
        if (getGlev)
            getGlev(callbackUserData, x0, y0, unit.glev.data());
        if (getEbot)
            getEbot(callbackUserData, x0, y0, unit.ebot.data());
        else
            unit.ebot.fill(defaultEbot);
        if (getIsSoil)
            getIsSoil(callbackUserData, x0, y0, unit.isSoil.data());
        else
            unit.isSoil.fill(defaultIsSoil);
        if (getEffPrecipRate)
            getEffPrecipRate(callbackUserData, x0, y0, unit.effPrecipRate.data());
        else
            unit.effPrecipRate.fill(defaultEffPrecipRate);
    }
    unit.key = key;

    // Overlap cells already known to loaded neighbours win over the callback's.
    auto copy = [&unit](auto get) {
        auto* d = get(unit);
        if (CTerrainUnit* n = unit.nb[0]) CopyBlock(d, 2, 0, get(*n), 2, 28, 28, 2);
        if (CTerrainUnit* n = unit.nb[1]) CopyBlock(d, 2, 28, get(*n), 2, 0, 28, 2);
        // Neighbouring units overlap by four rows. Rows 28 and 29, owned by the j-1 neighbour,
        // fill this halo, and its halo rows 30 and 31 supply the owned rows 2 and 3 here.
        if (CTerrainUnit* n = unit.nb[2]) CopyBlock(d, 0, 2, get(*n), 28, 2, 4, 28);
        if (CTerrainUnit* n = unit.nb[3]) CopyBlock(d, 28, 2, get(*n), 0, 2, 4, 28);
        if (CTerrainUnit* n = unit.nb[4]) {
            CopyBlock(d, 0, 0, get(*n), 28, 28, 2, 2);
            CopyBlock(d, 2, 2, get(*n), 30, 30, 2, 2);
        }
        if (CTerrainUnit* n = unit.nb[5]) {
            CopyBlock(d, 0, 30, get(*n), 28, 2, 2, 2);
            CopyBlock(d, 2, 28, get(*n), 30, 0, 2, 2);
        }
        if (CTerrainUnit* n = unit.nb[6]) {
            CopyBlock(d, 28, 2, get(*n), 0, 30, 2, 2);
            CopyBlock(d, 30, 0, get(*n), 2, 28, 2, 2);
        }
        if (CTerrainUnit* n = unit.nb[7]) {
            CopyBlock(d, 28, 28, get(*n), 0, 0, 2, 2);
            CopyBlock(d, 30, 30, get(*n), 2, 2, 2, 2);
        }
    };
    copy([](CTerrainUnit& u) { return u.glev.data(); });
    copy([](CTerrainUnit& u) { return u.valid.data(); });
    copy([](CTerrainUnit& u) { return u.isSoil.data(); });
}

void CTerrain::SyncUnitHalo(CTerrainUnit& unit)
{
    // Both fronts are exchanged because a unit can be loaded at two moments: after the swap, when
    // its neighbours' marks are in curBuf, or during PitPass, when the marks of the running wave
    // are still in nextBuf.
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.curBuf; });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.nextBuf; });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.cellFlags.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.reachLevel.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.depressionId.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.drainIndex.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.glev.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.valid.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.precipId.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.ebot.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.isSoil.data(); });
    ExchangeUnit(unit, [](CTerrainUnit& u) { return u.effPrecipRate.data(); });
}

// ---- network operations ----

int CTerrain::ReserveCatchments(int n)
{
    // The ids are consecutive and their slots stay null until NewCatchment fills them: with 5
    // catchments present, n = 3 returns 5 and reserves 5 to 7.
    const int first = static_cast<int>(catchments.size());
    catchments.resize(catchments.size() + static_cast<size_t>(n));
    return first;
}

int CTerrain::NewChannel(int cellCount, int drain)
{
    const int id = static_cast<int>(channels.size());
    channels.push_back(std::make_unique<CChannel>(id, cellCount));
    drains[static_cast<size_t>(drain)]->channelIds.push_back(id);
    return id;
}

void CTerrain::NewCatchment(int catchmentId, int cellCount)
{
    catchments[static_cast<size_t>(catchmentId)] = std::make_unique<CCatchment>(catchmentId, cellCount);
}

void CTerrain::AddChannelCell(int channelId, const CTerrainUnit& unit, int cell)
{
    CChannel& ch = *channels[static_cast<size_t>(channelId)];
    // The walk goes upstream, so a channel is filled from its back: with fillPosition at 10 this
    // cell takes slot 9 and the next one upstream slot 8. The order has to match the channelCell
    // numbers, which count down the same way.
    const int k = --ch.fillPosition;
    ch.i[k] = GlobalI(unit.key, cell);
    ch.j[k] = GlobalJ(unit.key, cell);
    ch.ebot[k] = unit.ebot[cell];
    ch.isSoil[k] = unit.isSoil[cell];
    // The lower bound keeps the square root real for a slope still at its initial -1. A slope of
    // 0.04 with ebot 0.1 gives a coefficient of 0.2 * 10 = 2.
    ch.slope[k] = std::max(unit.slope[cell], minSlopeGrad);
    ch.surfaceCoef[k] = std::sqrt(ch.slope[k]) * (1.0f / ch.ebot[k]);
    ch.upstreamCellNum[k] = unit.upstreamCellNum[cell];
}

void CTerrain::AddCatchmentCell(int catchmentId, const CTerrainUnit& unit, int cell)
{
    CCatchment& ca = *catchments[static_cast<size_t>(catchmentId)];
    const int k = ++ca.lastIndex;
    const int gi = GlobalI(unit.key, cell), gj = GlobalJ(unit.key, cell);
    ca.cells[k] = CatchmentCell{gi, gj, unit.precipId[cell], unit.effPrecipRate[cell]};
    ca.i[k] = gi;
    ca.j[k] = gj;
    ca.upstreamCellNum[k] = unit.upstreamCellNum[cell];
    const uint8_t d = unit.flowDir[cell];
    const int dirIndex = DirIndex(d);
    // A cell without a flow direction names itself as its downstream cell.
    ca.cellDownI[k] = dirIndex < 0 ? gi : gi + kDirDi[dirIndex];
    ca.cellDownJ[k] = dirIndex < 0 ? gj : gj + kDirDj[dirIndex];
    ca.flowDir[k] = d;
    ca.precipId[k] = unit.precipId[cell];
    ca.effPrecipRate[k] = unit.effPrecipRate[cell];
}

// A negative targetCell means that target is a drain index and value its upstream cell count;
// otherwise target is a channel id and value is unused. The target channel's cell must already be
// added, since its i and j are read here.
void CTerrain::LinkChannel(int channelId, int target, int targetCell, int value)
{
    CChannel& ch = *channels[static_cast<size_t>(channelId)];
    ch.downChannelId = target;
    ch.downChannelSeq = targetCell;
    if (targetCell < 0) {
        CDrain& d = *drains[static_cast<size_t>(target)];
        ch.downChannelI = d.i;
        ch.downChannelJ = d.j;
        ch.target = &d.outletQa;
        d.upstreamCellNum = value;
        return;
    }
    CChannel& down = *channels[static_cast<size_t>(target)];
    ch.downChannelI = down.i[static_cast<size_t>(targetCell)];
    ch.downChannelJ = down.j[static_cast<size_t>(targetCell)];
    // Keeps the address of one inflow element, so that storage must not be reallocated while the
    // link is in use.
    ch.target = &down.inflow[static_cast<size_t>(targetCell)];
}

void CTerrain::LinkCatchment(int catchmentId, int target, int targetCell, int value)
{
    CCatchment& ca = *catchments[static_cast<size_t>(catchmentId)];
    ca.downChannelId = target;
    ca.downChannelSeq = targetCell;
    if (targetCell < 0) {
        CDrain& d = *drains[static_cast<size_t>(target)];
        ca.downI = d.i;
        ca.downJ = d.j;
        ca.target = &d.outletQa;
        d.upstreamCellNum = value;
        return;
    }
    CChannel& down = *channels[static_cast<size_t>(target)];
    ca.downI = down.i[static_cast<size_t>(targetCell)];
    ca.downJ = down.j[static_cast<size_t>(targetCell)];
    ca.target = &down.inflow[static_cast<size_t>(targetCell)];
}

void CTerrain::FinishChannel(int channelId)
{
    CChannel& ch = *channels[static_cast<size_t>(channelId)];
    // cellCount is only an upper bound, so the front slots can stay unused: 12 slots filled down
    // to position 4 give 8 used cells, 4 to 11.
    ch.usedCellNum = ch.cellCount - ch.fillPosition;
    ch.firstCell = ch.fillPosition;
    ch.lastCell = ch.cellCount - 1;
}

// Only the owning pointers move; the drains and channels stay where they are on the heap, so the
// target pointers set by the link functions remain valid. The resolution is copied because the
// terrain keeps using its own.
TerrainHandOver TakeNetwork(CTerrain& terrain)
{
    TerrainHandOver out;
    out.resolution = *terrain.resolution;
    out.drains = std::move(terrain.drains);
    out.catchments = std::move(terrain.catchments);
    out.channels = std::move(terrain.channels);
    terrain.drains.clear();
    terrain.catchments.clear();
    terrain.channels.clear();
    return out;
}

} // namespace ChannelNet
