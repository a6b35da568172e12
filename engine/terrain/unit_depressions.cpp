// Steepest descent of a cell and the depressions that stay inside one unit.
#include "terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace ChannelNet {

// Routes flow between the cells of one 32-wide unit and fills the depressions whose flood stays on
// cells the unit owns. ComputeSteepestDirs rates one cell against its eight neighbours.
// ResolveLocalDepressions marks the pits, floods each with a LocalDepressionSearch until lower
// ground appears, raises the pool to that spill level and lets AssignFillDirections point it at
// the outlets. They all work in place on the unit's glev, cellFlags, depressionId, steepestDirs
// and slope, so running ComputeSteepestDirs on a filled cell afterwards would replace its assigned
// direction.
void CTerrainUnit::ComputeSteepestDirs(int p)
{
    const float weight[8] = {1.0f, diagWeight, nsWeight, diagWeight, 1.0f, diagWeight, nsWeight, diagWeight};
    float value[8];
    float m = -std::numeric_limits<float>::infinity();
    bool nan = false;
    for (int k = 0; k < 8; ++k) {
        const int n = p + kDirOffset[k];
        // An invalid neighbour scores FLT_MAX and so beats any ordinary drop; several of them tie
        // and each gets a bit. Otherwise the drop is weighted: if diagWeight were 0.7, a diagonal
        // drop of 2 would score 1.4 and lose to a drop of 1.5 at weight 1.
        value[k] = valid[n] ? (glev[p] - glev[n]) * weight[k] : FLT_MAX;
        if (std::isnan(value[k]))
            nan = true;
        else if (value[k] > m)
            m = value[k];
    }
    uint8_t dirs = 0;
    // A best score of 0 still sets bits, towards the equal neighbours of a flat. A negative best
    // (all neighbours higher) or a NaN leaves the cell without a direction.
    if (!nan && m >= 0.0f)
        for (int k = 0; k < 8; ++k)
            if (value[k] == m)
                dirs |= static_cast<uint8_t>(1u << k);
    steepestDirs[p] = dirs;
    slope[p] = m * invDx;
}

// Equal neighbours do not disqualify a cell, so the inside of a flat counts as pits too. Rows and
// columns 2 to 29 keep the neighbours within 1 to 30, and clearing the flag in the other case
// removes marks left by an earlier run.
void CTerrainUnit::MarkPits()
{
    for (int r = 2; r <= 29; ++r)
        for (int c = 2; c <= 29; ++c) {
            const int p = r * 32 + c;
            bool pit = valid[p] != 0;
            for (int k = 0; pit && k < 8; ++k) {
                const int n = p + kDirOffset[k];
                if (valid[n] == 0 || glev[n] < glev[p])
                    pit = false;
            }
            if (pit)
                cellFlags[p] |= kFlagPit;
            else
                cellFlags[p] &= static_cast<uint16_t>(~kFlagPit);
        }
}

namespace {

// Work record of one flood inside a unit.
struct LocalDepressionSearch {
    struct Entry {
        int cell;
        float level;
    };
    explicit LocalDepressionSearch(CTerrainUnit& u) : unit(u)
    {
        levelList.reserve(256);
        outlets.reserve(10);
        heap.reserve(256);
        store.reserve(kUnitSize);
    }

    void Reset()
    {
        store.clear();
        levelList.clear();
        outlets.clear();
        heap.clear();
        overflow = false;
        outletFound = false;
    }

    // The index stays good for the whole flood, since store only grows until Reset. The queued
    // flag keeps a cell from being stored twice.
    int Store(int cell, float h)
    {
        unit.cellFlags[cell] |= kFlagQueued;
        store.push_back({cell, h});
        return static_cast<int>(store.size()) - 1;
    }

    // Heap of store indices, lowest level on top; ties keep no order.
    void PushHeap(int idx)
    {
        heap.push_back(idx);
        std::push_heap(heap.begin(), heap.end(), HeapLess{this});
    }
    int PopHeap()
    {
        std::pop_heap(heap.begin(), heap.end(), HeapLess{this});
        const int idx = heap.back();
        heap.pop_back();
        return idx;
    }
    struct HeapLess {
        const LocalDepressionSearch* s;
        bool operator()(int a, int b) const
        {
            // The standard heap keeps its greatest element on top, so the comparison is reversed;
            // at equal levels the smaller index, the cell stored earlier, comes out first.
            const float la = s->store[a].level, lb = s->store[b].level;
            return la > lb || (la == lb && a > b);
        }
    };

    CTerrainUnit& unit;
    int32_t id = 0;
    float level = 0.0f;
    bool overflow = false;
    bool outletFound = false;
    std::vector<Entry> store;
    std::vector<int> levelList;
    std::vector<int> outlets;
    std::vector<int> heap;
};

// Gives each filled cell one direction towards the nearest outlet, layer by
// layer from the outlets (fewest steps, ties by the direction priority).
void AssignFillDirections(CTerrainUnit& u, int32_t id, const std::vector<int>& outletCells)
{
    struct DirEntry {
        int cell;
        uint8_t dirs;
    };
    std::vector<DirEntry> previous, layer;
    previous.reserve(256);
    layer.reserve(256);
    for (int c : outletCells)
        previous.push_back({c, 0});
    std::array<int16_t, kUnitSize> slotOf;
    slotOf.fill(-1);
    for (;;) {
        layer.clear();
        for (const DirEntry& e : previous)
            for (int k = 0; k < 8; ++k) {
                const int n = e.cell + kDirOffset[k];
                if (n < 0 || n >= kUnitSize || u.depressionId[n] != id || (u.cellFlags[n] & kFlagDirAssigned))
                    continue;
                if (slotOf[n] < 0) {
                    slotOf[n] = static_cast<int16_t>(layer.size());
                    layer.push_back({n, 0});
                }
                // Step k leads from e to n, so n drains by the opposite step. slotOf finds the
                // entry n already has, which gathers one bit for each neighbour in the previous
                // layer.
                layer[slotOf[n]].dirs |= OppositeDirs(static_cast<uint8_t>(1u << k));
            }
        if (layer.empty())
            break;
        // Marking waits until the layer is complete; a mark at first contact would hide the cell
        // from the rest of previous and lose their bits.
        for (const DirEntry& e : layer) {
            u.steepestDirs[e.cell] = PickDirection(e.dirs);
            u.cellFlags[e.cell] |= kFlagDirAssigned;
            u.slope[e.cell] = 0.0f;
            slotOf[e.cell] = -1;
        }
        std::swap(previous, layer);
    }
}

} // namespace

void CTerrainUnit::ResolveLocalDepressions()
{
    MarkPits();
    LocalDepressionSearch s(*this);
    for (int r = 2; r <= 29; ++r)
        for (int c = 2; c <= 29; ++c) {
            const int p = r * 32 + c;
            if (!(cellFlags[p] & kFlagPit))
                continue;
            s.Reset();
            // Ids are negative and unique to the starting cell, from -66 (row 2, column 2) to -957
            // (row 29, column 29).
            s.id = -p;
            s.level = glev[p];
            s.levelList.push_back(s.Store(p, glev[p]));
            size_t next = 0;
            for (;;) {
                // Spreads over the pool at the current level. next is kept across level rises, so
                // each pool cell is expanded once.
                while (next < s.levelList.size() && !s.overflow) {
                    const int q = s.store[s.levelList[next++]].cell;
                    for (int k = 0; k < 8; ++k) {
                        const int n = q + kDirOffset[k];
                        if (!IsOwned(n)) {
                            s.overflow = true;
                            break;
                        }
                        if (cellFlags[n] & kFlagQueued)
                            continue;
                        // An invalid neighbour counts as lower than any real level and so becomes
                        // an outlet.
                        const float h = valid[n] ? glev[n] : -FLT_MAX;
                        if (h > s.level)
                            s.PushHeap(s.Store(n, h));
                        else if (h < s.level)
                            s.outlets.push_back(s.Store(n, h));
                        else
                            s.levelList.push_back(s.Store(n, h));
                    }
                }
                if (s.overflow || !s.outlets.empty() || s.heap.empty())
                    break;
                // No outlet yet, so the level rises to the lowest rim cell. From a pit at 5 with
                // its lowest rim at 7, the level becomes 7; if that rim cell touches a 6, the 6 is
                // an outlet and the pit is filled to 7.
                const float L = s.store[s.heap.front()].level;
                s.level = L;
                while (!s.heap.empty() && s.store[s.heap.front()].level == L)
                    s.levelList.push_back(s.PopHeap());
            }
            if (s.overflow || s.outlets.empty()) {
                // The flood is dropped with heights and pit flag untouched; only the queued marks
                // must go, or later floods would skip these cells.
                for (const auto& e : s.store)
                    cellFlags[e.cell] &= static_cast<uint16_t>(~kFlagQueued);
                continue;
            }
            // Fill to the spill level and drain towards the outlets.
            const float lf = s.level;
            // Only pool cells are filled, not the higher rim or the outlets. Clearing the pit flag
            // makes the outer loop pass over them, and a later flood that rises over this pool may
            // overwrite its id.
            for (int idx : s.levelList) {
                const int cell = s.store[idx].cell;
                depressionId[cell] = s.id;
                cellFlags[cell] = static_cast<uint16_t>((cellFlags[cell] | kFlagFilled) & ~kFlagPit);
                glev[cell] = lf;
            }
            for (const auto& e : s.store)
                cellFlags[e.cell] &= static_cast<uint16_t>(~kFlagQueued);
            std::vector<int> outletCells;
            for (int idx : s.outlets)
                outletCells.push_back(s.store[idx].cell);
            AssignFillDirections(*this, s.id, outletCells);
            // The mark serves one assignment only; left set, it would keep these cells from
            // getting new directions when a later flood absorbs them.
            for (int idx : s.levelList)
                cellFlags[s.store[idx].cell] &= static_cast<uint16_t>(~kFlagDirAssigned);
        }
}

} // namespace ChannelNet
