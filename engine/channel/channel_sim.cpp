/*
 * Routes rainfall runoff through catchments, channels and drains with an explicit kinematic wave
 * of adaptive step size. Configurate derives geometry, cell ranges and flow terms, Reconfigurate
 * resolves the receivers, and Initialize sets starting depths and runoff from a steady rate.
 * Advance then repeats SubStep until the target time. Each attempt clears the receivers, adds the
 * known outflows through the target pointers and computes new states into separate next arrays,
 * which are swapped in only if no channel was unstable or not finite. SetDtChecked copies the step
 * and its celerity limits into the channels.
 */
#include "channel/channel_sim.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "core/parallel_grain.h"

#include "core/callbacks.h"
#include "terrain/terrain.h"

namespace ChannelNet {

namespace {

constexpr float kTwoThirds = 0.6666667f;
constexpr float kFiveThirds = 1.6666666f;
// At or below this depth ManningQ reports no flow at all.
constexpr float kDryDepth = 9.9999997e-06f;
constexpr float kMicro = 9.9999997e-07f;

// Per-channel outcome of one attempt, read in list order afterwards.
enum : uint8_t { kNormal = 0, kSlow = 1, kUnstable = 2, kNotFinite = 3 };

// Calls body(k) once for each k below n, in no fixed order when parallel, so a body may write only
// to data of its own element. The partitioner is kept by the caller between calls because it
// remembers which thread ran which range.
template <class F>
void ForEach(size_t n, tbb::affinity_partitioner& ap, F&& body)
{
    if (n == 0)
        return;
    // A network of a few hundred channels is done sooner by the calling thread.
    if (n <= Flowcore::kChannelsPerTask) {
        for (size_t k = 0; k < n; ++k)
            body(k);
        return;
    }
    const auto chunk = [&](const tbb::blocked_range<size_t>& r) {
        for (size_t k = r.begin(); k != r.end(); ++k)
            body(k);
    };
    Flowcore::ForkParallelTasks();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, Flowcore::kChannelsPerTask), Flowcore::ParallelBody(chunk),
                      ap);
    Flowcore::JoinParallelTasks();
}

// Turns a (downId, downSeq) pair into the float to add to: (3, 5) gives inflow[5] of channel 3,
// (3, -1) gives outletQa of drain 3. The pointer goes stale if that inflow vector is ever resized;
// inflow is therefore not one of the arrays SubStep swaps.
float* ResolveTarget(int downId, int downSeq, std::vector<std::unique_ptr<CDrain>>& drains,
                     std::vector<std::unique_ptr<CChannel>>& channels)
{
    // Indices from a loaded record are checked: a bad one leaves the
    // record without a receiver instead of writing anywhere.
    if (downSeq >= 0) {
        if (downId < 0 || static_cast<size_t>(downId) >= channels.size() || !channels[downId])
            return nullptr;
        CChannel& d = *channels[downId];
        if (static_cast<size_t>(downSeq) >= d.inflow.size())
            return nullptr;
        return &d.inflow[downSeq];
    }
    if (downId < 0 || static_cast<size_t>(downId) >= drains.size() || !drains[downId])
        return nullptr;
    return &drains[downId]->outletQa;
}

} // namespace

// Computes q = coef * h^(5/3) and its derivative. With h = 8 and coef = 2, s is 4 * 2 = 8, so q =
// 64 and c = 13.33. A NaN depth fails the comparison and yields zero flow, which is why
// UpdateChannel tests the depth as well as the discharge.
void ManningQ(float h, float surfaceCoef, float& q, float& c)
{
    if (h > kDryDepth) {
        const float s = std::pow(h, kTwoThirds) * surfaceCoef;
        c = s * kFiveThirds;
        q = s * h;
    } else {
        q = 0.0f;
        c = 0.0f;
    }
}

// The three branches join without a jump: at h = dm the first gives vm * dm = vmDm with celerity
// beta * vm = va, and at h = da the surface term s is zero. UpdateChannelRunoff inverts these same
// branches, so a change here must be made there too.
void Tachikawa2004Q(const CChannel& ch, int k, float h, float& q, float& c)
{
    const float vmDm = ch.vmDm[k];
    const float va = ch.va[k];
    if (!(h >= ch.dm)) {  // capillary layer; a NaN depth lands here too
        const float r = h * ch.invDm;
        const float s = std::pow(r, ch.beta - 1.0f) * ch.vm[k];
        c = ch.beta * s;
        q = s * ch.dm * r;
    } else if (h < ch.da) {
        c = va;
        // Linear in h, hence the constant celerity. With dm = 0.1, va = 2 and vmDm = 0.05, a depth
        // of 0.3 gives 0.2 * 2 + 0.05 = 0.45.
        q = (h - ch.dm) * va + vmDm;
    } else {
        // Only the depth above da flows as surface water; the linear term keeps growing underneath
        // it.
        const float s = std::pow(h - ch.da, kTwoThirds) * ch.alpha[k];
        c = s * kFiveThirds + va;
        q = (h - ch.dm) * va + s * (h - ch.da) + vmDm;
    }
}

// Stores the mode, and for mode 2 rebuilds everything Tachikawa2004Q reads. It must run again
// after any change to the parameters, slopes or cell range; repeating it is harmless.
void SetChannelEquationMode(CChannel& ch, int mode)
{
    ch.equationMode = mode;
    if (mode != 2)
        return;
    // A beta or dm that is not positive gives a factor of zero instead of an infinite one.
    ch.invBeta = ch.beta > 0.0f ? 1.0f / ch.beta : 0.0f;
    ch.invDm = ch.dm > 0.0f ? 1.0f / ch.dm : 0.0f;
    ch.kaOverBeta = ch.ka * ch.invBeta;
    const size_t n = ch.cellCount > 0 ? static_cast<size_t>(ch.cellCount) : 0;
    // Sized for all cells of the array, not just those in use, so the terms share the index k with
    // depth and slope.
    if (ch.vm.size() != n) {
        ch.vm.assign(n, 0.0f);
        ch.vmDm.assign(n, 0.0f);
        ch.va.assign(n, 0.0f);
        ch.alpha.assign(n, 0.0f);
    }
    if (ch.firstCell < 0)
        return;
    for (int k = ch.firstCell; k <= ch.lastCell; ++k) {
        const float slope = ch.slope[k];
        ch.vm[k] = slope * ch.kaOverBeta;
        ch.vmDm[k] = ch.vm[k] * ch.dm;
        ch.va[k] = slope * ch.ka;
        // A channel-wide n that is not positive defers to the cell's own ebot. For slope 0.04 and
        // a value of 0.1, alpha becomes 0.2 * 10 = 2.
        const float nc = ch.n > 0.0f ? ch.n : ch.ebot[k];
        ch.alpha[k] = std::sqrt(slope) * (1.0f / nc);
    }
}

// Groups appear in the order of their first cell, and rates must match exactly. Cells (1, 0.5),
// (2, 0.5), (1, 0.5) give groups (1, 0.5) and (2, 0.5) with counts 2 and 1.
void BuildPrecipGroups(CCatchment& c)
{
    c.groups.clear();
    c.groupCounts.clear();
    const int n = c.cellNum < static_cast<int>(c.cells.size()) ? c.cellNum : static_cast<int>(c.cells.size());
    std::vector<uint8_t> taken(n > 0 ? static_cast<size_t>(n) : 0, 0);
    for (int a = 0; a < n; ++a) {
        if (taken[a])
            continue;
        const CatchmentCell& r = c.cells[a];
        int count = 0;
        for (int b = a; b < n; ++b) {
            if (!taken[b] && c.cells[b].precipId == r.precipId && c.cells[b].effPrecipRate == r.effPrecipRate) {
                taken[b] = 1;
                ++count;
            }
        }
        c.groups.push_back(r);
        c.groupCounts.push_back(count);
    }
}

CChannelNetSim::CChannelNetSim() = default;

// Moving the vectors keeps both the order, which the ids index, and the addresses of the records.
CChannelNetSim::CChannelNetSim(TerrainHandOver&& net)
    : resolution(net.resolution),
      drains(std::move(net.drains)),
      channels(std::move(net.channels)),
      catchments(std::move(net.catchments))
{
}

CChannelNetSim::~CChannelNetSim() = default;

void CChannelNetSim::PrepareChannelCells(CChannel& ch)
{
    // A lastCell of -1 marks a channel whose range is not yet set, so later calls change nothing.
    // Cells occupy the tail: cellCount 10 and fillPosition 7 give first 7, last 9 and 3 cells
    // used.
    if (ch.lastCell == -1) {
        ch.firstCell = ch.fillPosition;
        ch.usedCellNum = ch.cellCount - ch.fillPosition;
        ch.lastCell = ch.cellCount - 1;
    }
}

void CChannelNetSim::Configurate()
{
    const float cellArea = static_cast<float>(resolution.dx * resolution.dy);
    for (auto& cp : catchments) {
        if (!cp)
            continue;
        CCatchment& c = *cp;
        c.cellArea = cellArea;
        c.callbackUserData = callbackUserData;
        c.precipCallback = precip;
        // Must precede BuildPrecipGroups and the total area, which both read cellNum.
        c.cellNum = c.lastIndex + 1;
        BuildPrecipGroups(c);
        c.invTotalArea = 1.0f / (static_cast<float>(c.cellNum) * c.cellArea);
    }
    for (auto& chp : channels) {
        CChannel& ch = *chp;
        ch.cellArea = cellArea;
        ch.invCellArea = 1.0f / ch.cellArea;
        ch.flowWidth = static_cast<float>(resolution.dx);
        ch.invFlowWidth = 1.0f / ch.flowWidth;
        ch.flowLength = static_cast<float>(resolution.dy);
        ch.invFlowLength = 1.0f / ch.flowLength;
        // The cell range has to exist before the flow terms are filled, since they are computed
        // from firstCell to lastCell.
        PrepareChannelCells(ch);
        SetChannelEquationMode(ch, ch.equationMode);
    }
    // Comes after the loop because the celerity limits need flowLength. The run starts with the
    // largest allowed step.
    SetDtChecked(dtMax);
    for (size_t k = 0; k < drains.size(); ++k) {
        const CDrain& d = *drains[k];
        // Each drain gets its own shade, 15 further than the previous one and kept within 24 bits:
        // drain 1 gets 0x0F0F1E. The half-cell offset puts the point at the cell's centre.
        const uint32_t colour = (0x0F0F0Fu + 15u * static_cast<uint32_t>(k)) & 0xFFFFFFu;
        Flowcore::DrawPoint((d.i + 0.5) * resolution.dx, (d.j + 0.5) * resolution.dy, static_cast<int32_t>(colour));
    }
}

void CChannelNetSim::ResolveTargets()
{
    for (auto& cp : catchments)
        if (cp)
            cp->target = ResolveTarget(cp->downChannelId, cp->downChannelSeq, drains, channels);
    for (auto& chp : channels)
        chp->target = ResolveTarget(chp->downChannelId, chp->downChannelSeq, drains, channels);
}

void CChannelNetSim::Reconfigurate(uint64_t userData, ReconfigurateCallback callback)
{
    // The target pointers SubStep adds into are looked up again from the stored ids; a record
    // without a valid receiver gets null and is skipped there.
    ResolveTargets();
    for (auto& cp : catchments) {
        if (!cp)
            continue;
        CCatchment& c = *cp;
        c.callbackUserData = callbackUserData;
        c.precipCallback = precip;
        // Covers the whole capacity, not just cellNum. The cell records are rebuilt from the
        // separate arrays, so rates that SetEffPrecipRate wrote into the cells are replaced by
        // those in effPrecipRate.
        for (int k = 0; k < c.capacity; ++k) {
            // Without a callback each cell gets the precipitation id -1.
            const int32_t pid = callback ? callback(userData, c.i[k], c.j[k]) : -1;
            c.cells[k] = CatchmentCell{c.i[k], c.j[k], pid, c.effPrecipRate[k]};
            c.precipId[k] = pid;
        }
        BuildPrecipGroups(c);
        c.invTotalArea = 1.0f / (static_cast<float>(c.cellNum) * c.cellArea);
    }
    for (auto& chp : channels)
        SetChannelEquationMode(*chp, chp->equationMode);
    SetDtChecked(dtMax);
}

void CChannelNetSim::SetDtChecked(float x)
{
    // NaN needs its own test because it compares false with dtMin. The throw is also what ends
    // repeated halving in SubStep.
    if (x < dtMin || std::isnan(x))
        throw Flowcore::kErrBelowMinimumDt;
    // A doubling that overshoots is dropped, not clamped: with dtMax 1 and dt 0.6, a request for
    // 1.2 leaves 0.6.
    if (x > dtMax)
        return;
    dt = x;
    for (auto& chp : channels) {
        CChannel& ch = *chp;
        ch.dt = x;
        ch.invDt = 1.0f / x;
        // Limits a wave to 85 % of a cell per step: length 10 and dt 0.5 give 17. Doubling dt
        // halves this limit, so a celerity below the quarter (4.25) still lies under half of the
        // new limit.
        ch.celerityLimit = ch.flowLength * 0.85f * (1.0f / x);
        ch.celerityLimitQuarter = ch.celerityLimit * 0.25f;
        PrepareChannelCells(ch);
        SetChannelEquationMode(ch, ch.equationMode);
    }
}

void CChannelNetSim::SetEquationMode(int mode)
{
    equationMode = mode;
    for (auto& chp : channels)
        SetChannelEquationMode(*chp, mode);
}

static void StoreTachikawa(CChannel& ch, int mode, float n, float dm, float da, float ka, float beta)
{
    ch.n = n;
    ch.dm = dm;
    ch.da = da;
    ch.ka = ka;
    ch.beta = beta;
    // The parameters are kept in any mode; outside mode 2 the derived terms wait until
    // SetEquationMode(2) computes them.
    ch.equationMode = mode;
    if (mode == 2)
        SetChannelEquationMode(ch, mode);
}

void CChannelNetSim::SetEntireChannelParametersTachikawa2004(float n, float dm, float da, float ka, float beta)
{
    for (auto& chp : channels)
        StoreTachikawa(*chp, equationMode, n, dm, da, ka, beta);
}

// A caller's drain range cut to the drains that exist; false when nothing is left.
static bool ClipDrainRange(int& firstDrain, int& lastDrain, size_t drainCount)
{
    // Without drains this is -1, which leaves an empty range and a false result.
    const int last = static_cast<int>(drainCount) - 1;
    if (firstDrain < 0 || lastDrain > last)
        Flowcore::Log("Drain range %d..%d lies outside the drains 0..%d; only the drains inside it are used\n",
                      firstDrain, lastDrain, last);
    // With five drains, -2..9 becomes 0..4, while 7..9 becomes 7..4 and is rejected.
    firstDrain = firstDrain < 0 ? 0 : firstDrain;
    lastDrain = lastDrain > last ? last : lastDrain;
    return firstDrain <= lastDrain;
}

void CChannelNetSim::SetParametersTachikawa2004ToChannelsFromDrain(int firstDrain, int lastDrain, float n,
                                                                   float dm, float da, float ka, float beta)
{
    if (!ClipDrainRange(firstDrain, lastDrain, drains.size()))
        return;
    for (int d = firstDrain; d <= lastDrain; ++d)
        for (int32_t cid : drains[d]->channelIds)
            if (CChannel* ch = ChannelAt(cid))
                StoreTachikawa(*ch, equationMode, n, dm, da, ka, beta);
}

// Finds the depth at which each cell would carry the steady flow from all cells upstream of it, by
// inverting the stage-discharge relations. Only depth is written; discharge and outflow keep their
// values until a sub-step is accepted.
void CChannelNetSim::UpdateChannelRunoff(CChannel& ch, float rate) const
{
    if (ch.firstCell < 0)
        return;
    const float r = rate * kMicro;
    for (int k = ch.firstCell; k <= ch.lastCell; ++k) {
        const float a = r * (static_cast<float>(ch.upstreamCellNum[k]) * ch.flowLength);
        float h;
        // Written as a negation so that NaN also ends in a dry cell, and no negative number
        // reaches pow.
        if (!(a > 0.0f)) {
            h = 0.0f;
        } else if (ch.equationMode == 2 && ch.isSoil[k] && !ch.vm.empty()) {
            const float c = ch.vmDm[k];
            const float va = ch.va[k];
            if (a <= c) {
                // Inverse of the capillary branch. With c = 0.05, dm = 0.1 and beta = 4, a =
                // 0.003125 gives (1/16)^0.25 = 0.5 and h = 0.05.
                h = ch.dm * std::pow(a / c, ch.invBeta);
            } else if (a <= (ch.da - ch.dm) * va + c) {
                h = (a - c) / va + ch.dm;
            } else {
                const float alpha = ch.alpha[k];
                // The first guess lets the surface layer carry all of a - c. Ignoring the va term
                // makes it too deep, so Newton's steps approach the root from above.
                h = std::pow((a - c) / alpha, 0.6f) + ch.da;
                if (!(h > ch.da)) {
                    // No Newton iteration can start: the surface branch
                    // begins at da, which is where the flow fits.
                    h = ch.da;
                } else {
                    // Runs at most eight steps without a tolerance test. The check on h stops it
                    // before rounding can hand pow a negative base.
                    for (int it = 0; it < 8 && h > ch.da; ++it) {
                        const float f = alpha * std::pow(h - ch.da, kFiveThirds) + (h - ch.dm) * va + c - a;
                        const float df = kFiveThirds * alpha * std::pow(h - ch.da, kTwoThirds) + va;
                        h = h - f / df;
                    }
                }
            }
        } else {
            // Inverse of ManningQ: a = 64 with coefficient 2 gives 32^0.6 = 8.
            h = std::pow(a / ch.surfaceCoef[k], 0.6f);
        }
        ch.depth[k] = h;
    }
}

// Runoff is the cell area times the rate-weighted precipitation, plus the sump discharge. SubStep
// may run this on several threads at once, so the precipitation callback must tolerate concurrent
// calls.
void CChannelNetSim::SumPrecip(CCatchment& c) const
{
    double sum = 0.0;
    const PrecipCallback cb = c.precipCallback;
    for (int k = 0; k < c.cellNum; ++k) {
        const CatchmentCell& r = c.cells[k];
        // Without a precipitation callback there is no rain.
        const double p = cb ? cb(c.callbackUserData, r.precipId) : 0.0;
        sum += static_cast<double>(r.effPrecipRate) * p;
    }
    c.runoff = static_cast<float>(static_cast<double>(c.cellArea) * sum + static_cast<double>(c.sumpDischarge));
}

void CChannelNetSim::SetPrecipCallback(PrecipCallback cb)
{
    precip = cb;
    for (auto& cp : catchments)
        if (cp)
            cp->precipCallback = cb;
}

// Needs the areas, cell counts and flow terms from Configurate. The sump discharge must be set
// before SumPrecip, which adds it to the runoff.
void CChannelNetSim::Initialize(float rate)
{
    for (auto& cp : catchments) {
        if (!cp)
            continue;
        cp->sumpDischarge = static_cast<float>(cp->cellNum) * rate * (cp->cellArea * kMicro);
        SumPrecip(*cp);
    }
    for (auto& chp : channels)
        UpdateChannelRunoff(*chp, rate);
}

// The range must already be clipped, because drains[d] is not checked here. Listed ids that name
// no channel are skipped.
std::vector<uint8_t> CChannelNetSim::MarkChannels(int firstDrain, int lastDrain) const
{
    std::vector<uint8_t> marks(channels.size(), 0);
    for (int d = firstDrain; d <= lastDrain; ++d)
        for (int32_t cid : drains[d]->channelIds)
            if (ChannelAt(cid))
                marks[static_cast<size_t>(cid)] = 1;
    return marks;
}

bool CChannelNetSim::Selected(const CCatchment& c, const std::vector<uint8_t>& marks, int firstDrain,
                              int lastDrain) const
{
    // A sequence of -1 means the catchment drains straight into a drain, so downChannelId is
    // compared with the drain range; otherwise it is a channel index and the marks decide.
    if (c.downChannelSeq != -1)
        return c.downChannelId >= 0 && static_cast<size_t>(c.downChannelId) < marks.size() &&
               marks[c.downChannelId];
    return firstDrain <= c.downChannelId && c.downChannelId <= lastDrain;
}

// Does for part of the network what Initialize does for all of it: resets the channel depths to
// the steady state for this rate and recomputes the runoff of the catchments draining there.
void CChannelNetSim::SetSumpWater(int firstDrain, int lastDrain, float rate)
{
    if (!ClipDrainRange(firstDrain, lastDrain, drains.size()))
        return;
    const std::vector<uint8_t> marks = MarkChannels(firstDrain, lastDrain);
    for (int d = firstDrain; d <= lastDrain; ++d)
        for (int32_t cid : drains[d]->channelIds)
            if (CChannel* ch = ChannelAt(cid))
                UpdateChannelRunoff(*ch, rate);
    for (auto& cp : catchments) {
        if (!cp || !Selected(*cp, marks, firstDrain, lastDrain))
            continue;
        cp->sumpDischarge = static_cast<float>(cp->cellNum) * rate * (cp->cellArea * kMicro);
        SumPrecip(*cp);
    }
}

void CChannelNetSim::SetEffPrecipRate(int firstDrain, int lastDrain, float rate)
{
    if (!ClipDrainRange(firstDrain, lastDrain, drains.size()))
        return;
    const std::vector<uint8_t> marks = MarkChannels(firstDrain, lastDrain);
    for (auto& cp : catchments) {
        if (!cp || !Selected(*cp, marks, firstDrain, lastDrain))
            continue;
        for (int k = 0; k < cp->cellNum; ++k)
            cp->cells[k].effPrecipRate = rate;
    }
}

namespace {

// Explicit kinematic-wave update of one channel into its next arrays;
// returns how the attempt went for this channel.
uint8_t UpdateChannel(CChannel& ch, bool tachikawa)
{
    const int f = ch.firstCell, l = ch.lastCell;
    // A channel without cells counts as slow so that it never keeps dt from growing.
    if (f < 0 || l < f)
        return kSlow;
    const float dt = ch.dt;
    const float invA = ch.invCellArea, invL = ch.invFlowLength;
    const float* h = ch.depth.data();
    const float* q = ch.discharge.data();
    const float* in = ch.inflow.data();
    const float* ex = ch.exchange.data();
    float* nh = ch.nextDepth.data();
    float* nq = ch.nextDischarge.data();
    float* nc = ch.nextCelerity.data();
    // The first cell has no neighbour above it; water from other records reaches it through
    // inflow.
    nh[f] = ((in[f] + ex[f]) * invA - q[f] * invL) * dt + h[f];
    for (int k = f + 1; k <= l; ++k)
        nh[k] = ((in[k] + ex[k]) * invA + (q[k - 1] - q[k]) * invL) * dt + h[k];
    const bool soilTerms = tachikawa && !ch.vm.empty();
    bool finite = true, unstable = false, slow = true;
    const float lim = ch.celerityLimit, quarter = ch.celerityLimitQuarter;
    for (int k = f; k <= l; ++k) {
        if (soilTerms && ch.isSoil[k])
            Tachikawa2004Q(ch, k, nh[k], nq[k], nc[k]);
        else
            ManningQ(nh[k], ch.surfaceCoef[k], nq[k], nc[k]);
        if (!std::isfinite(nh[k]) || !std::isfinite(nq[k]))
            finite = false;
        if (nc[k] > lim)
            unstable = true;
        if (!(nc[k] <= quarter) && !std::isnan(nc[k]))
            slow = false;
    }
    // Kept apart from outflow so that a rejected attempt can be repeated from the old value.
    ch.nextOutflow = nq[l] * ch.flowWidth;
    // Tested before finiteness: a step so large that it overflowed is retried with a smaller dt
    // instead of aborting the run.
    if (unstable)
        return kUnstable;
    if (!finite)
        return kNotFinite;
    return slow ? kSlow : kNormal;
}

} // namespace

bool CChannelNetSim::SubStep()
{
    ForEach(drains.size(), drainAffinity_, [&](size_t k) { drains[k]->outletQa = 0.0f; });
    ForEach(channels.size(), channelAffinity_, [&](size_t k) {
        std::vector<float>& in = channels[k]->inflow;
        std::fill(in.begin(), in.end(), 0.0f);
    });
    // Asked once per attempt, retries included.
    if (isUpdatedPrecip && isUpdatedPrecip(callbackUserData))
        ForEach(catchments.size(), catchmentAffinity_, [&](size_t k) {
            if (catchments[k])
                SumPrecip(*catchments[k]);
        });
    // Shared receivers are summed on this thread in list order, so the
    // result does not depend on how many threads ran the loops.
    for (auto& cp : catchments)
        if (cp && cp->target)
            *cp->target += cp->exchange + cp->runoff;
    // Uses the outflow of the last accepted sub-step, so the order of channels along the network
    // has no influence and a retry adds the same amounts.
    for (auto& chp : channels)
        if (chp->target)
            *chp->target += chp->outflow;

    std::vector<uint8_t>& status = status_;
    // One byte per channel lets the threads write their outcomes without sharing an element.
    status.assign(channels.size(), kSlow);
    const bool tachikawa = equationMode != 1;
    ForEach(channels.size(), channelAffinity_, [&](size_t k) { status[k] = UpdateChannel(*channels[k], tachikawa); });

    bool allSlow = true, anyUnstable = false, anyNotFinite = false;
    for (uint8_t s : status) {
        anyUnstable |= s == kUnstable;
        anyNotFinite |= s == kNotFinite;
        allSlow &= s == kSlow;
    }
    if (anyUnstable) {
        // Nothing has been swapped yet, so the caller can simply try again. Throws once the half
        // falls below dtMin.
        SetDtChecked(dt * 0.5f);
        return false;
    }
    // A state that is no longer a number cannot be accepted: the current
    // arrays keep the last good sub-step.
    if (anyNotFinite)
        throw Flowcore::kErrNotFinite;
    ForEach(channels.size(), channelAffinity_, [&](size_t k) {
        CChannel& ch = *channels[k];
        ch.depth.swap(ch.nextDepth);
        ch.discharge.swap(ch.nextDischarge);
        ch.celerity.swap(ch.nextCelerity);
        ch.outflow = ch.nextOutflow;
    });
    // Must come before the doubling, since time advances by the dt this sub-step used.
    currentTime += static_cast<double>(dt);
    if (allSlow)
        SetDtChecked(dt * 2.0f);
    return true;
}

void CChannelNetSim::Advance()
{
    // A rejected attempt leaves currentTime alone and is repeated with the smaller dt. The last
    // step is not shortened: dt 0.4 and target 1.0 end at 1.2.
    while (targetTime > currentTime)
        SubStep();
}

// Exchange, unlike inflow, stays constant over all sub-steps of an advance, so it is cleared only
// here, after the last one has used it.
void CChannelNetSim::FinishStep()
{
    ForEach(catchments.size(), catchmentAffinity_, [&](size_t k) {
        if (catchments[k])
            catchments[k]->exchange = 0.0f;
    });
    ForEach(channels.size(), channelAffinity_, [&](size_t k) {
        std::vector<float>& ex = channels[k]->exchange;
        std::fill(ex.begin(), ex.end(), 0.0f);
    });
}

} // namespace ChannelNet
