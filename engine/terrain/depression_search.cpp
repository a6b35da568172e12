// Depression search across units: floods from a pit, lowest level first,
// loading units as the flood reaches them, until the flood meets a lower cell.
#include "terrain/terrain.h"

#include <algorithm>
#include <cstdint>

namespace ChannelNet {

namespace {

// layerSlot states of a cell during a fill: not in the depression; in it
// and given its direction in an earlier layer, with all eight neighbours
// in it or not; in it and waiting for its layer; or its entry (0 and up) in
// the layer being built. One read tells the layers all they ask of a cell.
constexpr int32_t kNotFilled = -1;
constexpr int32_t kInteriorSlot = -2;
constexpr int32_t kWaitingSlot = -3;
constexpr int32_t kAssignedSlot = -4;

struct HeapLess {
    const std::vector<DepressionSearch::Entry>* store;
    bool operator()(int a, int b) const
    {
        const float la = (*store)[a].level, lb = (*store)[b].level;
        return la > lb || (la == lb && a > b);
    }
};

} // namespace

DepressionSearch::DepressionSearch()
{
    store.reserve(4096);
    higher.reserve(4096);
    levelList.reserve(4096);
    outlets.reserve(20);
    dirList.reserve(4096);
}

void DepressionSearch::Reset(CTerrainUnit* unit, int cell, int depressionCounter)
{
    store.clear();
    higher.clear();
    levelList.clear();
    outlets.clear();
    dirList.clear();
    levelList.push_back(Queue(unit, cell, unit->glev[cell]));
    level = unit->glev[cell];
    reachLevel = unit->reachLevel[cell];
    needUnit = false;
    done = false;
    resumeAt = 0;
    id = depressionCounter;
}

int DepressionSearch::Queue(CTerrainUnit* unit, int cell, float lvl)
{
    unit->cellFlags[cell] |= kFlagQueued;
    store.push_back({unit, cell, lvl, 0});
    return static_cast<int>(store.size()) - 1;
}

void DepressionSearch::ExpandCell(const Entry& entry)
{
    CTerrainUnit& u = *entry.unit;
    u.Activate();
    if (entry.interior)
        return;
    auto visit = [this](CTerrainUnit* nu, int n) {
        if (nu->cellFlags[n] & kFlagQueued)
            return;
        const float h = nu->valid[n] ? nu->glev[n] : -FLT_MAX;
        if (h > level) {
            higher.push_back(Queue(nu, n, h));
            std::push_heap(higher.begin(), higher.end(), HeapLess{&store});
        } else if (h < level) {
            outlets.push_back(Queue(nu, n, h));
        } else if (hasRemembered && nu->depressionId[n] == previousId) {
            // The flood met the last filled depression at its level: it joins whole.
            for (const Entry& e : remembered) {
                if (e.unit->cellFlags[e.cell] & kFlagQueued)
                    continue;
                e.unit->cellFlags[e.cell] |= kFlagQueued;
                store.push_back(e);
                levelList.push_back(static_cast<int>(store.size()) - 1);
            }
            hasRemembered = false;
        } else {
            levelList.push_back(Queue(nu, n, h));
        }
    };
    // Away from the owned border every neighbour is an owned cell of the
    // same unit: no unit step to work out.
    if (HasNeighboursInUnit(entry.cell)) {
        for (int k = 0; k < 8; ++k)
            visit(&u, entry.cell + kDirOffset[k]);
        return;
    }
    for (int k = 0; k < 8; ++k) {
        CTerrainUnit* nu;
        int n, di, dj;
        if (!StepToOwnedNeighbour(u, entry.cell, k, nu, n, di, dj)) {
            missingKey = UnitKey(KeyUi(u.key) + di, KeyUj(u.key) + dj);
            needUnit = true;
            return;
        }
        visit(nu, n);
    }
}

bool DepressionSearch::Expand()
{
    needUnit = false;
    // Entries before the one a missing unit interrupted were expanded whole:
    // a unit loaded since cannot add neighbours to them, so they are not
    // expanded again.
    size_t k = resumeAt;
    resumeAt = 0;
    for (;;) {
        if (!outlets.empty() && done)
            return true;
        while (k < levelList.size()) {
            // Copy: expanding may grow the store.
            const Entry e = store[static_cast<size_t>(levelList[k])];
            ExpandCell(e);
            ++k;
            if (needUnit) {
                resumeAt = k - 1;
                return false;
            }
        }
        if (!outlets.empty()) {
            done = (k == levelList.size());
            continue;
        }
        if (higher.empty()) {
            // Everything reachable is queued and nothing lies lower: the
            // flood cannot spill. Stop rather than spin.
            done = true;
            return true;
        }
        HeapLess less{&store};
        level = store[static_cast<size_t>(higher.front())].level;
        while (!higher.empty() && store[static_cast<size_t>(higher.front())].level == level) {
            std::pop_heap(higher.begin(), higher.end(), less);
            levelList.push_back(higher.back());
            higher.pop_back();
        }
    }
}

void DepressionSearch::Fill()
{
    const float lf = level;
    filledCellTotal += levelList.size();
    for (int idx : levelList) {
        const Entry& e = store[static_cast<size_t>(idx)];
        CTerrainUnit& u = *e.unit;
        u.depressionId[e.cell] = id;
        u.cellFlags[e.cell] = static_cast<uint16_t>((u.cellFlags[e.cell] & ~(kFlagPit | kFlagReached)) | kFlagFilled);
        u.glev[e.cell] = lf;
        u.layerSlot[e.cell] = kWaitingSlot;
    }
    dirList.clear();
    for (int idx : outlets) {
        const Entry& e = store[static_cast<size_t>(idx)];
        dirList.push_back({e.unit, e.cell, 0});
    }
    for (const Entry& e : store)
        e.unit->cellFlags[e.cell] &= static_cast<uint16_t>(~kFlagQueued);

    // Layers from the outlets: each filled cell points to a neighbour one step
    // nearer to an outlet, the direction chosen by priority.
    size_t prevBegin = 0, prevEnd = dirList.size();
    for (;;) {
        const size_t layerBegin = dirList.size();
        for (size_t q = prevBegin; q < prevEnd; ++q) {
            const DirEntry e = dirList[q];
            int inside = 0;
            auto visit = [this, &inside](CTerrainUnit* nu, int n, int k) {
                int32_t& slot = nu->layerSlot[n];
                if (slot == kNotFilled)
                    return;
                ++inside;
                if (slot == kAssignedSlot || slot == kInteriorSlot)
                    return;
                if (slot == kWaitingSlot) {
                    slot = static_cast<int32_t>(dirList.size());
                    dirList.push_back({nu, n, 0});
                }
                dirList[static_cast<size_t>(slot)].dirs |= OppositeDirs(static_cast<uint8_t>(1u << k));
            };
            if (HasNeighboursInUnit(e.cell)) {
                for (int k = 0; k < 8; ++k)
                    visit(e.unit, e.cell + kDirOffset[k], k);
            } else {
                for (int k = 0; k < 8; ++k) {
                    CTerrainUnit* nu;
                    int n, di, dj;
                    if (StepToOwnedNeighbour(*e.unit, e.cell, k, nu, n, di, dj))
                        visit(nu, n, k);
                }
            }
            // Marks a filled cell whose neighbours are all filled; it has
            // left its layer, so the slot is free until the depression is
            // remembered.
            if (inside == 8 && e.unit->layerSlot[e.cell] == kAssignedSlot)
                e.unit->layerSlot[e.cell] = kInteriorSlot;
        }
        if (dirList.size() == layerBegin)
            break;
        for (size_t q = layerBegin; q < dirList.size(); ++q) {
            const DirEntry& e = dirList[q];
            e.unit->layerSlot[e.cell] = kAssignedSlot;
            e.unit->steepestDirs[e.cell] = PickDirection(e.dirs);
            e.unit->slope[e.cell] = 0.0f;
        }
        prevBegin = layerBegin;
        prevEnd = dirList.size();
    }
    // One pass over the filled cells, in level-list order: the watershed is
    // re-seeded, and the largest depression so far is remembered with the
    // cells whose neighbours all belong to it.
    const bool remember = levelList.size() > remembered.size();
    if (remember)
        remembered.clear();
    for (int idx : levelList) {
        Entry e = store[static_cast<size_t>(idx)];
        CTerrainUnit& u = *e.unit;
        AcceptReachedCell(u, e.cell, reachLevel);
        if (remember) {
            e.level = lf;
            e.interior = u.layerSlot[e.cell] == kInteriorSlot;
            remembered.push_back(e);
        }
        u.layerSlot[e.cell] = kNotFilled;
    }
    if (remember) {
        previousId = id;
        hasRemembered = true;
    }
}

} // namespace ChannelNet
