#pragma once
// How finely the models' loops are split over threads. A task must carry
// enough work to pay for handing it to a worker (a wake-up, a steal, a join):
// a plane unit's phase costs about a microsecond, so a loop over a handful of
// units is done sooner by the calling thread alone, and a small model runs
// no slower on many cores than on one. The split never changes what an item
// computes, nor the order-free joins of the reductions, so the results are
// the same for any thread count.
#include <algorithm>
#include <cstddef>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include "core/parallel_edges.h"

namespace Flowcore {

// Plane units (30 x 30 interior cells) per task: a town-sized plane has a
// few hundred units, which must still make a task for every core.
inline constexpr size_t kPlaneUnitsPerTask = 8;
// Plane units per task of a pass that only looks at a few fields of each
// unit (its flags, its neighbours' edges): a town's plane is done sooner by
// the calling thread than by waking the others.
inline constexpr size_t kPlaneUnitGlancesPerTask = 256;
// Plane cells per task of a pass that sets each a value or two, such as an
// area's rain, and runs of cells of one unit (rows of 30 at most, mostly).
inline constexpr size_t kPlaneCellsPerTask = 8192;
inline constexpr size_t kPlaneCellRunsPerTask = 256;
// Channels, catchments or drains of a channel network per task: each is a
// handful of cells.
inline constexpr size_t kChannelsPerTask = 1024;
// River units (128 sections) per task.
inline constexpr size_t kRiverUnitsPerTask = 8;

namespace parallel_chunks {
template <class Body, class... Partitioner>
void Run(size_t n, size_t grain, const Body &body, Partitioner &...partitioner)
{
    if (n == 0)
        return;
    if (n <= grain) {
        body(size_t{0}, n);
        return;
    }
    const auto chunk = [&](const tbb::blocked_range<size_t> &r) { body(r.begin(), r.end()); };
    ForkParallelTasks();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, grain), ParallelBody(chunk), partitioner...);
    JoinParallelTasks();
}
} // namespace parallel_chunks

// body(begin, end) over [0, n): on the calling thread when n is at most one
// grain, else in tasks of about a grain each.
template <class Body>
void ForChunks(size_t n, size_t grain, const Body &body)
{
    parallel_chunks::Run(n, grain, body);
}

// The same, each chunk handed to the thread that ran it in the last loop
// with this partitioner over as many items: passes over the same units step
// after step find their arrays in the caches of the thread that last wrote
// them, instead of in another core's.
template <class Body>
void ForChunksAffine(size_t n, size_t grain, tbb::affinity_partitioner &affinity, const Body &body)
{
    parallel_chunks::Run(n, grain, body, affinity);
}

// acc = body(begin, end, acc) over [0, n) from init, the chunks' answers
// joined with join (associative and commutative, init its identity).
template <class T, class Body, class Join>
T ReduceChunks(size_t n, size_t grain, T init, const Body &body, const Join &join)
{
    if (n <= grain)
        return body(size_t{0}, n, init);
    // Each chunk answers into a slot of its own, joined after the loop: no
    // reduction tree of the library's, whose nodes its allocator hands from
    // worker to worker unseen by the thread sanitizer.
    const size_t chunks = (n + grain - 1) / grain;
    const std::unique_ptr<T[]> answers = std::make_unique<T[]>(chunks);
    ForChunks(chunks, 1, [&](size_t first, size_t last) {
        for (size_t c = first; c != last; ++c)
            answers[c] = body(c * grain, std::min(n, (c + 1) * grain), init);
    });
    T joined = init;
    for (size_t c = 0; c != chunks; ++c)
        joined = join(joined, answers[c]);
    return joined;
}

} // namespace Flowcore
