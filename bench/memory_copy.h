#pragma once
// The memory-copy bound the engine's benchmarks stand beside: bytes moved a
// second by copying a buffer far larger than the caches on a number of
// threads (a copy reads and writes every byte).
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <chrono>
#include <cstring>
#include <vector>

// Bytes one interior cell update of the plane moves through the phases of a
// step (the kernels sweep 960 cells for every 900 interior ones): depth
// update 39, face masks 5, momentum 54, step check 28, activity pass 4. The
// copy rate over this is the cell rate the memory allows.
constexpr double kPlaneBytesPerCell = (39 + 5 + 54 + 28 + 4) * 960.0 / 900.0;

// Runs the state's iterations; the rate (0 when no time passed), also given
// as the counter "bytes/s".
inline double MeasureMemoryCopy(benchmark::State &state, int threads)
{
    const size_t bytes = size_t(512) << 20;
    static std::vector<char> from(bytes, 1), to(bytes, 0);
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    const size_t chunk = size_t(4) << 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tbb::parallel_for(size_t(0), bytes / chunk, [&](size_t k) {
            std::memcpy(to.data() + k * chunk, from.data() + k * chunk, chunk);
        });
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double moved = 2.0 * bytes * state.iterations();
    state.counters["bytes/s"] = benchmark::Counter(moved, benchmark::Counter::kIsRate);
    return seconds > 0.0 ? moved / seconds : 0.0;
}
