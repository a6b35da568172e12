// The terrain analysis around the drains: seeding, watershed delineation,
// flow network, and channels with their catchments. Work advances in waves
// over the fronts of the active units; halo exchanges share each wave's
// results across unit borders.
#include "core/callbacks.h"
#include "terrain/terrain.h"
#include "terrain/terrain_halo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace ChannelNet {

namespace {

constexpr int32_t kFrontColour = 0x00FF00;
constexpr int32_t kReseedColour = 0xFF0000;

// The point lies at the cell's corner with the lowest x and y, not at its centre.
void DrawCell(CTerrainUnit& u, int p, int32_t colour)
{
    Flowcore::DrawPoint(GlobalI(u.key, p) * static_cast<double>(u.dx), GlobalJ(u.key, p) * static_cast<double>(u.dy),
                        colour);
}

// Drain cells belong to the watershed but end the flow, so the passes that assign or follow flow
// directions leave them out.
inline bool InWatershedNotDrain(uint16_t f) { return (f & kFlagWatershed) && !(f & kFlagDrain); }

} // namespace

// Has three outcomes: the cell is dropped, joins the next descent front, or is kept in reseedList
// as a start for the next upstream round. n must be an owned cell, because its eight neighbours
// are read and the unit's lists are changed.
void AcceptReachedCell(CTerrainUnit& u, int n, float x)
{
    // A cell that is already queued or reached keeps its first reach level, so the order of the
    // callers' loops decides which level counts.
    if (u.nextBuf[n] || (u.cellFlags[n] & kFlagReached) || u.valid[n] == 0)
        return;
    // Drops cells too far below the level they were reached from: with the limit at 300 and x =
    // 950, ground at 650 is refused and ground at 651 is kept.
    if (x - u.glev[n] >= u.watershedGlevError || u.glev[n] < u.truncationLevel)
        return;
    // Only a watershed cell needs its neighbours looked at.
    bool accept = !(u.cellFlags[n] & kFlagWatershed);
    // A cell already in the watershed is passed through only when all its neighbours are in it
    // too. One on the rim is where the watershed can still grow, so it goes to reseedList.
    if (!accept) {
        accept = true;
        for (int k = 0; k < 8 && accept; ++k)
            accept = (u.cellFlags[n + kDirOffset[k]] & kFlagWatershed) != 0;
    }
    if (accept) {
        u.Activate();
        u.reachLevel[n] = x;
        u.cellFlags[n] |= kFlagReached;
        u.nextBuf[n] = 1;
        u.nextList.push_back(n);
        if (u.cellFlags[n] & kFlagPit)
            u.pitList.push_back(n);
        return;
    }
    u.reseedList.push_back(n);
    if (u.animationMode == 2)
        DrawCell(u, n, kReseedColour);
}

// Runs one analysis over the terrain in four phases that share the units' cell arrays. Within a
// wave, units read curBuf and write nextBuf, halo exchanges pass the results to the neighbours,
// and EndOfWave turns the next front into the current one.
class TerrainAnalysis {
public:
    explicit TerrainAnalysis(CTerrain& t) : t_(t)
    {
        // ordered_ starts empty, so the first AllUnits call walks the map and finds these units
        // anyway.
        t_.createdUnits.clear();
        // passCounter is left running on purpose: units keep their passStamp between analyses, and
        // a restarted counter could match an old stamp and make SwapFronts skip a unit.
        t_.waveCount = t_.unitWaveCount = 0;
        t_.depressionSearch->filledCellTotal = 0;
    }

    // The order is fixed, since each phase reads the cell flags and directions left by the one
    // before. Without drains the delineation is skipped, and false means that the caller asked to
    // stop.
    bool Run()
    {
        SeedDrains();
        if (!t_.drains.empty() && !DelineateWatershed())
            return false;
        if (!BuildFlowNetwork())
            return false;
        return BuildChannels();
    }

private:
    // Units in ascending key order. Units loaded since the last call are
    // merged in; walking the whole map after every load would cost more
    // than the waves themselves on large grids.
    const std::vector<CTerrainUnit*>& AllUnits()
    {
        // The analysis only adds units, so equal sizes mean an equal set. The returned reference
        // is to a member that a later call may rebuild, so a loop over it must not call AllUnits
        // again.
        if (ordered_.size() == t_.units.size())
            return ordered_;
        std::vector<CTerrainUnit*>& fresh = t_.createdUnits;
        // The merge is used only when the new units account for the whole difference, such as 1000
        // ordered and 3 fresh against 1003 in the map; otherwise the list is rebuilt.
        if (!ordered_.empty() && ordered_.size() + fresh.size() == t_.units.size()) {
            auto byKey = [](const CTerrainUnit* a, const CTerrainUnit* b) { return a->key < b->key; };
            std::sort(fresh.begin(), fresh.end(), byKey);
            merged_.clear();
            std::merge(ordered_.begin(), ordered_.end(), fresh.begin(), fresh.end(), std::back_inserter(merged_),
                       byKey);
            ordered_.swap(merged_);
        } else {
            ordered_.clear();
            for (auto& [key, u] : t_.units)
                ordered_.push_back(u.get());
        }
        fresh.clear();
        return ordered_;
    }

    // Units with countdown 2 in ascending key order, taken from the listed
    // units: on large grids most units are idle, and walking all of them in
    // every pass of every wave would cost more than the waves themselves.
    std::vector<CTerrainUnit*> ActiveUnits()
    {
        // Returns a copy, because callers load units while looping and Activate then appends to
        // liveUnits. The key order is needed by the binary search in ExchangeListed.
        std::vector<CTerrainUnit*> out;
        for (CTerrainUnit* u : t_.liveUnits)
            if (u->IsActive())
                out.push_back(u);
        std::sort(out.begin(), out.end(), [](const CTerrainUnit* a, const CTerrainUnit* b) { return a->key < b->key; });
        return out;
    }

    // A unit holds current cells only while its countdown is above 0.
    bool AnyCurrent()
    {
        for (CTerrainUnit* u : t_.liveUnits)
            if (!u->curList.empty())
                return true;
        return false;
    }

    static void Flush() { Flowcore::DrawFlush(1); }

    template <class... Get>
    void ExchangeActive(Get... get)
    {
        ExchangeListed(ActiveUnits(), get...);
    }

    // Halo exchange of every unit of a key-ordered list with all its
    // neighbours. A halo copy reads only owned cells and writes only halo
    // cells, so a seam between two listed units is exchanged once, by the
    // unit with the lower key.
    template <class... Get>
    static void ExchangeListed(const std::vector<CTerrainUnit*>& units, Get... get)
    {
        auto byKey = [](const CTerrainUnit* a, const CTerrainUnit* b) { return a->key < b->key; };
        for (CTerrainUnit* u : units)
            for (int s = 0; s < 8; ++s) {
                CTerrainUnit* n = u->nb[s];
                // With units 5 and 9 both listed, 5 handles their seam and 9 skips it. If only 9
                // is listed it has to do the seam itself, although its key is the higher one.
                if (!n || (n->key < u->key && std::binary_search(units.begin(), units.end(), n, byKey)))
                    continue;
                (ExchangePair(*u, *n, kNbDi[s], kNbDj[s], get), ...);
            }
    }

    // Appends the neighbours' front cells on the inner halo ring.
    static void GatherFront(CTerrainUnit& u)
    {
        // With the neighbours' front cells in its own list, a unit can work out its owned cells
        // without writing into another unit. Call it once per wave, since a second call would
        // append the same halo cells again.
        auto take = [&u](int p) {
            if (u.curBuf[p])
                u.curList.push_back(p);
        };
        if (u.nb[0]) for (int r = 2; r <= 29; ++r) take(r * 32 + 1);
        if (u.nb[1]) for (int r = 2; r <= 29; ++r) take(r * 32 + 30);
        if (u.nb[2]) for (int c = 2; c <= 29; ++c) take(32 + c);
        if (u.nb[3]) for (int c = 2; c <= 29; ++c) take(30 * 32 + c);
        if (u.nb[4]) take(32 + 1);
        if (u.nb[5]) take(32 + 30);
        if (u.nb[6]) take(30 * 32 + 1);
        if (u.nb[7]) take(30 * 32 + 30);
    }

    // Reads each row's 28 owned bytes as three 8-byte and one 4-byte word:
    // most units asked have no mark, so the whole block is read.
    static bool AnyOwnedMarked(const CTerrainUnit& u)
    {
        // The four words cover 8 + 8 + 8 + 4 = 28 columns, and memcpy allows the unaligned start
        // at column 2. Halo marks are left out because they are the work of the neighbour that
        // owns them.
        uint64_t any = 0;
        for (int r = 2; r <= 29; ++r) {
            const uint8_t* row = u.curBuf + r * 32 + 2;
            uint64_t a, b, c;
            uint32_t d;
            std::memcpy(&a, row, 8);
            std::memcpy(&b, row + 8, 8);
            std::memcpy(&c, row + 16, 8);
            std::memcpy(&d, row + 24, 4);
            any |= a | b | c | d;
        }
        return any != 0;
    }

    // Only units that worked in this or the last wave, and their neighbours,
    // can hold front marks: the others are clean and need no swap.
    static bool MayHoldFronts(const CTerrainUnit& u)
    {
        if (u.countdown > 0)
            return true;
        for (const CTerrainUnit* n : u.nb)
            if (n && n->countdown > 0)
                return true;
        return false;
    }

    void SwapFronts()
    {
        // Listed units and their neighbours cover every unit that may hold
        // front marks; each is swapped once, in any order.
        const uint64_t stamp = ++t_.passCounter;
        candidates_.clear();
        auto take = [this, stamp](CTerrainUnit* u) {
            if (u->passStamp != stamp) {
                u->passStamp = stamp;
                candidates_.push_back(u);
            }
        };
        for (CTerrainUnit* u : t_.liveUnits) {
            take(u);
            for (CTerrainUnit* n : u->nb)
                if (n)
                    take(n);
        }
        for (CTerrainUnit* u : candidates_) {
            if (!MayHoldFronts(*u))
                continue;
            std::swap(u->curBuf, u->nextBuf);
            std::swap(u->curList, u->nextList);
            // The old front becomes the next buffer and is wiped whole, halo included; a mark left
            // over would make a cell look already queued.
            std::fill(u->nextBuf, u->nextBuf + kUnitSize, uint8_t{0});
            u->nextList.clear();
            u->currentBuf = u->curBuf;
        }
    }

    // Units idle before stay idle; a unit that runs down to 0 leaves the list.
    void UpdateActivity()
    {
        // A unit gets one wave of grace: without owned marks it goes from 2 to 1 and stays listed,
        // and at the next update it drops to 0 and leaves. Activate in between sets it back to 2
        // without listing it twice.
        std::vector<CTerrainUnit*>& live = t_.liveUnits;
        size_t kept = 0;
        for (CTerrainUnit* u : live) {
            if (u->countdown == 2) {
                if (!AnyOwnedMarked(*u))
                    u->countdown = 1;
            } else if (u->countdown > 0) {
                --u->countdown;
            }
            // Compacts the list in place. Clearing listed is what lets a later Activate add the
            // unit again.
            if (u->countdown > 0)
                live[kept++] = u;
            else
                u->listed = false;
        }
        live.resize(kept);
    }

    // Loads or reactivates the neighbours that the fronts reach; false when
    // a load was refused because the caller asked to stop.
    bool LoadReachedNeighbours()
    {
        for (CTerrainUnit* u : ActiveUnits()) {
            const uint8_t* b = u->curBuf;
            auto marked = [b](int r, int c) { return b[r * 32 + c] != 0; };
            auto anyCol = [&](int c) {
                for (int r = 2; r <= 29; ++r)
                    if (marked(r, c)) return true;
                return false;
            };
            auto anyRow = [&](int r) {
                for (int c = 2; c <= 29; ++c)
                    if (marked(r, c)) return true;
                return false;
            };
            auto corner = [&](int r, int c, int dr, int dc) {
                return marked(r, c) || marked(r + dr, c) || marked(r, c + dc);
            };
            // The entries follow the neighbour slots. A diagonal neighbour is wanted when the
            // corner cell or an edge cell beside it is marked: a mark at row 2, column 3 asks for
            // both the j-1 and the (i-1, j-1) unit.
            const bool need[8] = {anyCol(2), anyCol(29), anyRow(2), anyRow(29),
                                  corner(2, 2, 1, 1), corner(2, 29, 1, -1), corner(29, 2, -1, 1), corner(29, 29, -1, -1)};
            const int ui = KeyUi(u->key), uj = KeyUj(u->key);
            for (int s = 0; s < 8; ++s) {
                if (!need[s])
                    continue;
                // A linked neighbour is loaded: it only gets work.
                if (CTerrainUnit* n = u->nb[s])
                    n->Activate();
                else if (!t_.GetOrCreateUnit(UnitKey(ui + kNbDi[s], uj + kNbDj[s])))
                    return false;
            }
        }
        return true;
    }

    // The order matters: the swap makes the new front current, the activity update then looks for
    // marks in it, and the loading step looks only at units still active.
    bool EndOfWave()
    {
        ++t_.waveCount;
        t_.unitWaveCount += t_.liveUnits.size();
        SwapFronts();
        UpdateActivity();
        return LoadReachedNeighbours();
    }

    // ---- phase 1 ----

    void SeedDrains()
    {
        // Starts at the top so that the minimum over the drains can be taken: ground levels 120
        // and 95 give 95. Units loaded during this loop are configured with an interim value,
        // which the loop over all units below replaces.
        t_.truncationLevel = FLT_MAX;
        for (auto& dp : t_.drains) {
            CDrain& d = *dp;
            const uint64_t key = UnitKey(UnitIndexOfCell(d.i), UnitIndexOfCell(d.j));
            const int p = LocalCellOf(d.i, d.j);
            CTerrainUnit* u = t_.FindUnit(key);
            // The first drain in a cell owns it. A later one in the same cell only records that
            // owner in mergedInto and seeds nothing.
            if (u && u->drainIndex[p] != -1) {
                CDrain& other = *t_.drains[static_cast<size_t>(u->drainIndex[p])];
                d.mergedInto = other.index;
                d.mergedCount = 0;
                ++other.mergedCount;
            } else {
                d.mergedInto = d.index;
                d.mergedCount = 0;
                u = t_.GetOrCreateUnit(key);
                // A drain on an invalid cell keeps its record but starts no front.
                if (u && u->valid[p]) {
                    u->drainIndex[p] = d.index;
                    uint16_t f = u->cellFlags[p] | kFlagDrain | kFlagWatershed | kFlagTributaryEnd;
                    // A drain without the network flag still gets its watershed delineated, but
                    // BuildChannels passes over it.
                    f = d.buildNetwork ? (f | kFlagNetworkDrain) : (f & ~kFlagNetworkDrain);
                    u->cellFlags[p] = f;
                    if (!u->curBuf[p]) {
                        u->curBuf[p] = 1;
                        u->curList.push_back(p);
                    }
                }
            }
            if (t_.truncateByDrainGlev) {
                CTerrainUnit* du = t_.FindUnit(key);
                t_.truncationLevel = std::min(t_.truncationLevel, du ? du->glev[p] : 0.0f);
            }
        }
        if (!t_.truncateByDrainGlev)
            t_.truncationLevel = -FLT_MAX;
        // Also reaches units that stayed loaded from before this analysis.
        for (auto& [key, u] : t_.units)
            u->truncationLevel = t_.truncationLevel;
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.drainIndex.data(); });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.curBuf; });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.cellFlags.data(); });
    }

    static int LocalCellOf(int i, int j) { return LocalColOfCell(j) * 32 + LocalColOfCell(i); }

    // ---- phase 2 ----

    bool DelineateWatershed()
    {
        // Each round grows the watershed uphill until the front dies out, steps once over its rim,
        // follows the steepest descent from there, and takes the rim cells met on the way as new
        // seeds. It ends when Reseed leaves no front.
        while (AnyCurrent()) {
            do {
                if (!UpstreamWave())
                    return false;
            } while (AnyCurrent());
            if (!ExpansionStep())
                return false;
            while (AnyCurrent())
                if (!DescentWave())
                    return false;
            if (!Reseed())
                return false;
        }
        return true;
    }

    // Takes the front into the watershed and queues the neighbours whose steepest descent leads
    // into it.
    bool UpstreamWave()
    {
        if (t_.StopRequested())
            return false;
        const std::vector<CTerrainUnit*> active = ActiveUnits();
        for (CTerrainUnit* u : active) {
            GatherFront(*u);
            for (int c : u->curList) {
                // Clearing the reached mark lets a later descent reach this cell again. The whole
                // front, in all active units, is flagged before neighbours are examined, so cells
                // of one front do not queue each other.
                u->cellFlags[c] = static_cast<uint16_t>((u->cellFlags[c] | kFlagWatershed) & ~kFlagReached);
                if (u->animationMode == 2)
                    DrawCell(*u, c, kFrontColour);
            }
        }
        ExchangeListed(active, [](CTerrainUnit& x) { return x.cellFlags.data(); });
        for (CTerrainUnit* u : active)
            for (int c : u->curList)
                for (int k = 0; k < 8; ++k) {
                    const int n = c + kDirOffset[k];
                    // Pits are left out here; they enter through the pit lists and PitPass. Halo
                    // cells are left out because the unit owning them sees the same front cell
                    // through GatherFront.
                    if (u->valid[n] != 1 || !IsOwned(n) || (u->cellFlags[n] & (kFlagWatershed | kFlagPit)))
                        continue;
                    // Zero stands for not yet computed, so the directions are worked out only for
                    // cells that a front touches.
                    if (u->steepestDirs[n] == 0)
                        u->ComputeSteepestDirs(n);
                    const uint8_t toC = OppositeDirs(static_cast<uint8_t>(1u << k));
                    if (!(u->steepestDirs[n] & toC))
                        continue;
                    // A cell can drain to several cells of the front, so the directions are
                    // collected here, and BuildFlowNetwork later settles on one.
                    u->tracedDirs[n] |= toC;
                    if (!u->nextBuf[n]) {
                        u->nextBuf[n] = 1;
                        u->nextList.push_back(n);
                    }
                }
        // Must precede EndOfWave, which swaps nextBuf away and chooses the units to load from the
        // marks.
        ExchangeListed(active, [](CTerrainUnit& x) { return x.steepestDirs.data(); },
                       [](CTerrainUnit& x) { return x.nextBuf; });
        const bool ok = EndOfWave();
        Flush();
        return ok;
    }

    void ReachExchanges()
    {
        // A neighbour continues the descent from these cells through its halo, so it needs their
        // directions and reach levels as well as the front marks.
        const std::vector<CTerrainUnit*> active = ActiveUnits();
        ExchangeListed(active, [](CTerrainUnit& x) { return x.steepestDirs.data(); },
                       [](CTerrainUnit& x) { return x.cellFlags.data(); },
                       [](CTerrainUnit& x) { return x.reachLevel.data(); }, [](CTerrainUnit& x) { return x.nextBuf; });
    }

    bool ExpansionStep()
    {
        // (di, dj) order of the expansion: row below, own row, row above.
        static constexpr int kExpandDir[8] = {5, 6, 7, 4, 0, 3, 2, 1};
        // Rows and columns 1 to 30 include the inner halo ring, so a watershed cell owned by a
        // neighbour can also push into this unit. Every neighbour offset still lands within 0 to
        // 31.
        for (CTerrainUnit* u : AllUnits())
            for (int r = 1; r <= 30; ++r)
                for (int c = 1; c <= 30; ++c) {
                    const int p = r * 32 + c;
                    if (!InWatershedNotDrain(u->cellFlags[p]))
                        continue;
                    // The sequence affects the result: the first watershed cell to reach n sets
                    // its reach level, and later ones are turned away.
                    for (int k : kExpandDir) {
                        const int n = p + kDirOffset[k];
                        if ((u->cellFlags[n] & kFlagWatershed) || !IsOwned(n) || u->valid[n] == 0)
                            continue;
                        // n is outside the watershed here, so it is either dropped or accepted and
                        // does not end up in reseedList.
                        AcceptReachedCell(*u, n, u->glev[p]);
                    }
                }
        // Depressions are filled before the exchanges, so that the neighbours receive the flags
        // and marks as the fills leave them.
        if (!PitPass())
            return false;
        ReachExchanges();
        return EndOfWave();
    }

    bool DescentWave()
    {
        if (t_.StopRequested())
            return false;
        for (CTerrainUnit* u : ActiveUnits()) {
            GatherFront(*u);
            for (size_t q = 0; q < u->curList.size(); ++q) {
                const int c = u->curList[q];
                if (u->steepestDirs[c] == 0)
                    u->ComputeSteepestDirs(c);
                if (u->animationMode == 2)
                    DrawCell(*u, c, 0);
                const uint8_t dirs = u->steepestDirs[c];
                for (int k = 0; k < 8; ++k) {
                    if (!(dirs & (1u << k)))
                        continue;
                    const int n = c + kDirOffset[k];
                    // The level is handed down unchanged from where the rim was crossed, so
                    // watershedGlevError limits the total drop: from 500 with a limit of 300, the
                    // descent stops before ground at 200.
                    if (IsOwned(n) && u->valid[n] != 0)
                        AcceptReachedCell(*u, n, u->reachLevel[c]);
                }
            }
        }
        if (!PitPass())
            return false;
        ReachExchanges();
        const bool ok = EndOfWave();
        Flush();
        return ok;
    }

    // Returns false when a depression needs a unit whose load was refused. The loop runs over a
    // snapshot of the active units, so units loaded by a search do not disturb it.
    bool PitPass()
    {
        DepressionSearch& s = *t_.depressionSearch;
        bool filled = false;
        for (CTerrainUnit* u : ActiveUnits()) {
            for (size_t q = 0; q < u->pitList.size(); ++q) {
                const int p = u->pitList[q];
                // The list is not emptied here, so a cell can turn up again; one whose pit flag
                // has gone is skipped.
                if (!(u->cellFlags[p] & kFlagPit))
                    continue;
                s.Reset(u, p, t_.depressionCounter++);
                // Expand returns false when the search runs into a unit that is not loaded. The
                // unit is loaded and the same search goes on, until the depression is complete and
                // can be filled.
                while (!s.Expand()) {
                    if (!t_.GetOrCreateUnit(s.missingKey))
                        return false;
                }
                s.Fill();
                filled = true;
            }
        }
        // Only a fill changes ground levels; every unit it touched is active.
        if (filled)
            ExchangeActive([](CTerrainUnit& x) { return x.glev.data(); });
        return true;
    }

    bool Reseed()
    {
        for (CTerrainUnit* u : AllUnits()) {
            if (u->reseedList.empty())
                continue;
            // AcceptReachedCell does not activate the unit when it only adds to reseedList, so
            // this walk covers all units and wakes those with seeds.
            u->Activate();
            for (int p : u->reseedList) {
                if (!u->curBuf[p]) {
                    u->curBuf[p] = 1;
                    u->curList.push_back(p);
                }
            }
            u->reseedList.clear();
        }
        ExchangeActive([](CTerrainUnit& x) { return x.curBuf; });
        // The seeds were written straight into curBuf, so EndOfWave would be wrong here: its swap
        // would move them into nextBuf and wipe them.
        UpdateActivity();
        return LoadReachedNeighbours();
    }

    // ---- phase 3 ----

    static int Downstream(const CTerrainUnit& u, int p) { return p + kDirOffset[DirIndex(u.flowDir[p])]; }

    // Gives each watershed cell a single flow direction, then adds up cell counts and path lengths
    // from the sources down to the drains. A cell is handled only after all its inflows, so its
    // totals are final when it passes them on.
    bool BuildFlowNetwork()
    {
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.slope.data(); });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.tracedDirs.data(); });
        for (CTerrainUnit* u : AllUnits())
            ForOwned([u](int p) {
                u->flowDir[p] = InWatershedNotDrain(u->cellFlags[p]) ? PickDirection(u->tracedDirs[p]) : 0;
            });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.flowDir.data(); });
        for (CTerrainUnit* u : AllUnits())
            for (int r = 1; r <= 30; ++r)
                for (int c = 1; c <= 30; ++c) {
                    // Cells of the inner halo ring are included so that inflows from a neighbour
                    // reach the owned cells. Bits set in this unit's halo may be incomplete, and
                    // the exchange after the loop replaces them with the owner's.
                    const int p = r * 32 + c;
                    if (!InWatershedNotDrain(u->cellFlags[p]) || u->flowDir[p] == 0)
                        continue;
                    u->inflowDirs[Downstream(*u, p)] |= OppositeDirs(u->flowDir[p]);
                }
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.inflowDirs.data(); });
        for (CTerrainUnit* u : AllUnits())
            ForOwned([u](int p) {
                if (!(u->cellFlags[p] & kFlagWatershed))
                    return;
                // Counts the inflows still to come: three set bits mean the cell waits for three
                // upstream cells, and none makes it a source.
                u->pendingInflows[p] = std::popcount(u->inflowDirs[p]);
                if (u->pendingInflows[p] == 0)
                    u->cellFlags[p] |= kFlagSource;
                else
                    u->cellFlags[p] &= static_cast<uint16_t>(~kFlagSource);
            });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.pendingInflows.data(); });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.cellFlags.data(); });
        for (CTerrainUnit* u : AllUnits())
            ForOwned([u](int p) {
                const uint16_t f = u->cellFlags[p];
                if (!(f & kFlagWatershed) || !(f & kFlagSource))
                    return;
                u->Activate();
                u->upstreamCellNum[p] = 1;
                u->flowLength[p] = 1;
                // A drain without inflow is a source too, but it has nothing downstream and stays
                // out of the front.
                if (!(f & kFlagDrain) && !u->curBuf[p]) {
                    u->curBuf[p] = 1;
                    u->curList.push_back(p);
                }
            });
        ExchangeActive([](CTerrainUnit& x) { return x.curBuf; });
        ExchangeActive([](CTerrainUnit& x) { return x.flowLength.data(); });
        ExchangeActive([](CTerrainUnit& x) { return x.upstreamCellNum.data(); });
        // As in Reseed, the front is already in curBuf, so only the activity and the neighbours
        // are brought up to date, without a swap.
        UpdateActivity();
        if (!LoadReachedNeighbours())
            return false;
        while (AnyCurrent()) {
            if (t_.StopRequested())
                return false;
            const std::vector<CTerrainUnit*> active = ActiveUnits();
            for (CTerrainUnit* u : active) {
                GatherFront(*u);
                u->written.clear();
                for (int c : u->curList) {
                    if (u->flowDir[c] == 0)
                        continue;
                    const int n = Downstream(*u, c);
                    u->written.push_back(n);
                    // The receiving cell already counts itself, so inflows of 4 and 7 cells make 1
                    // + 4 + 7 = 12. The path length takes the longest branch: lengths 3 and 5 give
                    // 6.
                    u->upstreamCellNum[n] += u->upstreamCellNum[c];
                    u->flowLength[n] = std::max(u->flowLength[n], u->flowLength[c] + 1);
                    // Only the last inflow to arrive queues the cell; queued earlier, it would
                    // pass on partial totals.
                    if (--u->pendingInflows[n] == 0 && !u->nextBuf[n] && InWatershedNotDrain(u->cellFlags[n])) {
                        u->nextBuf[n] = 1;
                        // A halo cell gets just the mark, because the unit owning it counts the
                        // same inflow and lists it there.
                        if (IsOwned(n))
                            u->nextList.push_back(n);
                    }
                }
            }
            // Halo cells written above may lack inflows that this unit cannot see. The exchange
            // brings in the owner's totals before the next wave reads them.
            for (CTerrainUnit* u : active)
                ExchangeWritten(*u, u->written, [](CTerrainUnit& x) { return x.nextBuf; },
                                [](CTerrainUnit& x) { return x.upstreamCellNum.data(); },
                                [](CTerrainUnit& x) { return x.flowLength.data(); },
                                [](CTerrainUnit& x) { return x.pendingInflows.data(); });
            if (!EndOfWave())
                return false;
        }
        return true;
    }

    template <class F>
    static void ForOwned(F f)
    {
        // The fixed row order, together with the ascending unit order, keeps the numbering of
        // channels and catchments repeatable.
        for (int r = 2; r <= 29; ++r)
            for (int c = 2; c <= 29; ++c)
                f(r * 32 + c);
    }

    // ---- phase 4 ----

    static bool IsMainStem(const CTerrainUnit& u, int c, int n)
    {
        // The main stem is the longest inflow, recognised by a length exactly one below that of n.
        if (u.flowLength[n] != u.flowLength[c] + 1)
            return false;
        if (std::popcount(u.inflowDirs[n]) == 1)
            return true;
        // Among inflows of equal length the lowest direction index wins: with two of length 5 at k
        // = 1 and k = 4, the scan accepts the first and rejects the second, so n has just one main
        // stem.
        for (int k = 0; k < 8; ++k) {
            const int m = n + kDirOffset[k];
            if (m == c)
                return true;
            if ((u.inflowDirs[n] & (1u << k)) && u.flowLength[m] == u.flowLength[c])
                return false;
        }
        return true;
    }

    // Marks main stems and channel cells, opens a channel or a single catchment at each network
    // drain, and then walks upstream in waves, where TakeInflow assigns each cell. Downstream
    // cells are therefore recorded before the cells that link to them.
    bool BuildChannels()
    {
        for (CTerrainUnit* u : AllUnits())
            ForOwned([u](int c) {
                if (!InWatershedNotDrain(u->cellFlags[c]) || u->flowDir[c] == 0)
                    return;
                if (IsMainStem(*u, c, Downstream(*u, c)))
                    u->cellFlags[c] &= static_cast<uint16_t>(~kFlagTributaryEnd);
                else
                    u->cellFlags[c] |= kFlagTributaryEnd;
            });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.cellFlags.data(); });
        for (CTerrainUnit* u : AllUnits())
            ForOwned([u](int p) {
                if (!(u->cellFlags[p] & kFlagWatershed))
                    return;
                // The limit itself still counts as hillslope: with 400, a cell with 400 upstream
                // cells is no channel and one with 401 is.
                if (u->upstreamCellNum[p] > u->maxCatchmentCellNum)
                    u->cellFlags[p] |= kFlagChannel;
                else
                    u->cellFlags[p] &= static_cast<uint16_t>(~kFlagChannel);
                int count = 1;
                if (!(u->cellFlags[p] & kFlagSource))
                    for (int k = 0; k < 8; ++k) {
                        const int m = p + kDirOffset[k];
                        // Counts only hillslope inflows, since a channel inflow gets a catchment
                        // of its own: with a limit of 400, inflows of 350 and 900 cells give 1 +
                        // 350 = 351. NewCatchment is sized by this number.
                        if (u->flowDir[m] == OppositeDirs(static_cast<uint8_t>(1u << k)) &&
                            u->upstreamCellNum[m] <= u->maxCatchmentCellNum)
                            count += u->upstreamCellNum[m];
                    }
                u->catchmentCellNum[p] = count;
            });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.catchmentCellNum.data(); });
        ExchangeAll(t_, [](CTerrainUnit& u) { return u.cellFlags.data(); });

        for (CTerrainUnit* u : AllUnits())
            ForOwned([this, u](int d) {
                const uint16_t f = u->cellFlags[d];
                if (!(f & kFlagDrain) || !(f & kFlagNetworkDrain))
                    return;
                const int drain = u->drainIndex[d];
                if (f & kFlagChannel) {
                    // The longest flow path is an upper bound for the channel's cells, because its
                    // upper end is hillslope. For length 50 the drain takes cell 49 and the first
                    // of 50 catchment ids; going upstream, the cell number falls while the id
                    // rises.
                    const int ch = t_.NewChannel(u->flowLength[d], drain);
                    const int c0 = t_.ReserveCatchments(u->flowLength[d]);
                    u->channelId[d] = ch;
                    u->channelCell[d] = u->flowLength[d] - 1;
                    u->catchmentId[d] = c0;
                    t_.LinkChannel(ch, drain, -1, u->upstreamCellNum[d]);
                    t_.AddChannelCell(ch, *u, d);
                } else {
                    // With too few upstream cells for a channel, the whole area becomes one
                    // catchment that drains directly into the drain.
                    u->catchmentId[d] = t_.ReserveCatchments(1);
                }
                t_.NewCatchment(u->catchmentId[d], u->catchmentCellNum[d]);
                t_.LinkCatchment(u->catchmentId[d], drain, -1, u->upstreamCellNum[d]);
                t_.AddCatchmentCell(u->catchmentId[d], *u, d);
                u->Activate();
                // A source has no inflows, so the walk would find nothing beyond it.
                if (!(f & kFlagSource) && !u->curBuf[d]) {
                    u->curBuf[d] = 1;
                    u->curList.push_back(d);
                }
            });
        ExchangeActive([](CTerrainUnit& x) { return x.curBuf; });
        ExchangeActive([](CTerrainUnit& x) { return x.channelId.data(); });
        ExchangeActive([](CTerrainUnit& x) { return x.channelCell.data(); });
        ExchangeActive([](CTerrainUnit& x) { return x.catchmentId.data(); });

        std::vector<int> inflows;
        while (AnyCurrent()) {
            if (t_.StopRequested())
                return false;
            const std::vector<CTerrainUnit*> active = ActiveUnits();
            for (CTerrainUnit* u : active) {
                GatherFront(*u);
                u->written.clear();
                for (int a : u->curList) {
                    inflows.clear();
                    for (int k = 0; k < 8; ++k) {
                        const int n = a + kDirOffset[k];
                        // Only owned cells are assigned, while a may lie in the halo. As a cell
                        // has a single flow direction, it is taken once, by its own unit and from
                        // its one downstream cell.
                        if (!IsOwned(n) || u->flowDir[n] != OppositeDirs(static_cast<uint8_t>(1u << k)))
                            continue;
                        inflows.push_back(n);
                        u->written.push_back(n);
                        if (!(u->cellFlags[n] & kFlagSource) && !u->nextBuf[n]) {
                            u->nextBuf[n] = 1;
                            u->nextList.push_back(n);
                        }
                    }
                    for (int n : inflows)
                        TakeInflow(*u, a, n);
                }
            }
            // A neighbour reads the ids of these cells from its halo when it continues the walk,
            // so they must arrive before the fronts are swapped.
            for (CTerrainUnit* u : active)
                ExchangeWritten(*u, u->written, [](CTerrainUnit& x) { return x.nextBuf; },
                                [](CTerrainUnit& x) { return x.channelId.data(); },
                                [](CTerrainUnit& x) { return x.channelCell.data(); },
                                [](CTerrainUnit& x) { return x.catchmentId.data(); },
                                [](CTerrainUnit& x) { return x.drainIndex.data(); });
            if (!EndOfWave())
                return false;
        }
        return true;
    }

    // Cell n flows into cell a: it continues a's channel, starts a new one,
    // or joins a's catchment as a hillslope cell.
    void TakeInflow(CTerrainUnit& u, int a, int n)
    {
        u.drainIndex[n] = u.drainIndex[a];
        if (u.cellFlags[n] & kFlagChannel) {
            // A tributary opens its own channel, which flows into the channel cell at a. That cell
            // is a channel cell as well, since it has more upstream cells than n.
            if (u.cellFlags[n] & kFlagTributaryEnd) {
                const int ch = t_.NewChannel(u.flowLength[n], u.drainIndex[a]);
                const int c0 = t_.ReserveCatchments(u.flowLength[n]);
                u.channelCell[n] = u.flowLength[n] - 1;
                u.catchmentId[n] = c0;
                u.channelId[n] = ch;
                t_.LinkChannel(ch, u.channelId[a], u.channelCell[a], u.upstreamCellNum[n]);
            } else {
                u.channelId[n] = u.channelId[a];
                // One step upstream is one channel slot lower and one id further in the block of
                // catchments reserved when the channel was opened.
                u.channelCell[n] = u.channelCell[a] - 1;
                u.catchmentId[n] = u.catchmentId[a] + 1;
            }
            t_.AddChannelCell(u.channelId[n], u, n);
            t_.NewCatchment(u.catchmentId[n], u.catchmentCellNum[n]);
            // A channel cell's catchment drains into that same cell, so AddChannelCell must have
            // stored its position first.
            t_.LinkCatchment(u.catchmentId[n], u.channelId[n], u.channelCell[n], u.upstreamCellNum[n]);
        } else {
            // The main stem turns into hillslope here, so a is the channel's uppermost cell and
            // the used range can be fixed. A side inflow of hillslope does not end the channel.
            if ((u.cellFlags[a] & kFlagChannel) && !(u.cellFlags[n] & kFlagTributaryEnd))
                t_.FinishChannel(u.channelId[a]);
            u.catchmentId[n] = u.catchmentId[a];
        }
        // Cells are appended going upstream, so within a catchment a cell comes after the one it
        // flows into.
        t_.AddCatchmentCell(u.catchmentId[n], u, n);
    }

    CTerrain& t_;
    std::vector<CTerrainUnit*> ordered_, merged_, candidates_;
};

bool CTerrain::Configurate(const uint8_t* keepRunningByte)
{
    // The byte belongs to the caller, so the former pointer is put back before returning and later
    // unit loads do not read it. A null pointer means the run cannot be stopped.
    const uint8_t* previous = keepRunning;
    keepRunning = keepRunningByte;
    // A stop request that only made a unit load refuse (no wave checked the
    // byte afterwards) still skipped work: the result is not complete.
    const bool ok = TerrainAnalysis(*this).Run() && !StopRequested();
    keepRunning = previous;
    return ok;
}

} // namespace ChannelNet
