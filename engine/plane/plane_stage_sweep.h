#pragma once
// The stages of one step try as a single sweep over tiles of units instead
// of one synchronised pass per stage. A unit's stage runs once its own
// earlier stage has, and, for a stage that reads the neighbours' edges,
// once every neighbour finished the stage before. A task walks its tile row
// by row and runs whatever a unit still needs first, so the stages of a
// unit follow each other while its arrays are still in cache, and threads
// never wait on a tile no one has started.
//
// A stage reads what its neighbours' stage before it wrote, which no later
// stage of theirs writes again, and its halo exchange keeps the one-pass
// rule (no unit reads a cell another writes in the same stage), so the
// result is the same bits as the passes one after the other.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "plane/plane_kernels.h"
#include "plane/plane_unit.h"

namespace PlaneTwo {

inline constexpr int kMaxSweepStages = 4;

// Units per tile side, west to east and south to north. Large tiles keep a
// task's units in cache as it walks them, but a task runs whole tiles: a
// town-sized plane of a few hundred units in tiles of 128 gives two cores
// work and leaves the rest idle. So the tiles shrink until the plane has
// kMinTiles of them (the tiling changes the order of work, never a result).
struct TileShape {
    int32_t i, j;
};
inline constexpr size_t kMinTiles = 32;
inline constexpr TileShape TileShapeFor(size_t units)
{
    constexpr TileShape kLadder[] = {{8, 16}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}};
    for (const TileShape &s : kLadder)
        if (units >= kMinTiles * (size_t)(s.i * s.j))
            return s;
    return kLadder[std::size(kLadder) - 1];
}

// Every unit a halo exchange of the unit may read: the four sides, the
// side units of the south and north ones (the corner rule) and the
// diagonal links.
template <class F>
inline void ForEachHaloSource(CPlaneTwoSimUnit &u, F f)
{
    for (CPlaneTwoSimUnit *n : u.neighbours)
        if (n)
            f(*n);
    for (int k : {kNbS, kNbN})
        if (CPlaneTwoSimUnit *n = u.neighbours[k]) {
            if (n->neighbours[kNbW])
                f(*n->neighbours[kNbW]);
            if (n->neighbours[kNbE])
                f(*n->neighbours[kNbE]);
        }
}

// One sweep: stages 1 to stageCount, haloStage[s] when stage s reads the
// neighbours' results of stage s - 1, run(u, s) doing stage s of u and
// returning its step-check answer. Units hold their progress in
// sweepState as base + 2 * stagesDone, plus 1 while a stage runs; a value
// below base (an earlier sweep's) counts as nothing done.
template <class Run>
class StageSweep {
public:
    StageSweep(uint64_t base, int stageCount, const bool *haloStage, Run &run)
        : base_(base), stages_(stageCount), halo_(haloStage), run_(run)
    {
    }

    // All stages of the unit; the answers of the stages this call ran are
    // joined into acc.
    void Finish(CPlaneTwoSimUnit &u, int32_t &acc) { Ensure(u, stages_, acc, true); }
    // The same, unless a stage it needs is running on another thread: then
    // false, with whatever stages could run done, so that the caller can go
    // on with other units instead of waiting.
    bool TryFinish(CPlaneTwoSimUnit &u, int32_t &acc) { return Ensure(u, stages_, acc, false); }

private:
    int Done(uint64_t v) const { return v < base_ ? 0 : (int)((v - base_) >> 1); }
    bool Busy(uint64_t v) const { return v >= base_ && ((v - base_) & 1); }

    // Whether stage s of u is done; false only when not waiting and a stage
    // it needs runs on another thread.
    bool Ensure(CPlaneTwoSimUnit &u, int s, int32_t &acc, bool wait)
    {
        for (int spins = 0;;) {
            uint64_t v = u.sweepState.load(std::memory_order_acquire);
            const int done = Done(v);
            if (done >= s)
                return true;
            if (Busy(v)) {
                // Another task runs a stage of this unit; it waits on nothing.
                if (!wait)
                    return false;
                if (++spins < 256)
                    Pause();
                else
                    std::this_thread::yield();
                continue;
            }
            if (done < s - 1) {
                if (!Ensure(u, s - 1, acc, wait))
                    return false;
                continue;
            }
            if (halo_[s]) {
                bool ready = true;
                ForEachHaloSource(u, [&](CPlaneTwoSimUnit &n) { ready = ready && Ensure(n, s - 1, acc, wait); });
                if (!ready)
                    return false;
            }
            if (!u.sweepState.compare_exchange_strong(v, base_ + 2 * (uint64_t)(s - 1) + 1,
                                                      std::memory_order_acq_rel))
                continue;
            acc = CombineCheck(acc, run_(u, s));
            u.sweepState.store(base_ + 2 * (uint64_t)s, std::memory_order_release);
            return true;
        }
    }

    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    const uint64_t base_;
    const int stages_;
    const bool *halo_;
    Run &run_;
};

} // namespace PlaneTwo
