// Alpha surfaces of 1024 x 1024: fill_alpha (plain and keyed) and shrink by
// 4, each beside a memory copy of the same bytes (target: at least a quarter
// of its speed, a time ratio of at most 4).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ratio_reporter.h"
#include "ui/controls/drawing_surfaces.h"

namespace {

// Divisible by 4, so the shrunken surface is exactly 256 x 256.
constexpr int side = 1024;

// The surface is built on the first call and shared by all the benchmarks, so each one works on
// the pixels the one before it left. The static flag exists only to run the filling once.
Kelo::CKeloAlphaDC& surface() {
  static Kelo::CKeloAlphaDC dc;
  static const bool made = [] {
    dc.create({side, side});
    // Every seventh pixel is the key colour. The others take the upper 24 bits of a wrapping
    // 32-bit product, so their top byte is zero too: i = 1 gives 0x009E3779.
    for (int i = 0; i < side * side; ++i) dc.bits()[i] = (i % 7 == 0) ? 0x00FF00FFu : 0x00000000u + (i * 2654435761u >> 8);
    return true;
  }();
  (void)made;
  return dc;
}

void BM_fill_alpha(benchmark::State& state) {
  Kelo::CKeloAlphaDC& dc = surface();
  for (auto _ : state) {
    dc.fill_alpha(200);
    benchmark::DoNotOptimize(dc.bits()[0]);
  }
}
BENCHMARK(BM_fill_alpha)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_fill_alpha_keyed(benchmark::State& state) {
  Kelo::CKeloAlphaDC& dc = surface();
  for (auto _ : state) {
    // Red and blue are equal in this colour, so it matches the 0x00FF00FF pixels whichever of the
    // two comes first in memory.
    dc.fill_alpha(200, kwin::RGB(255, 0, 255));
    benchmark::DoNotOptimize(dc.bits()[0]);
  }
}
BENCHMARK(BM_fill_alpha_keyed)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_shrink(benchmark::State& state) {
  Kelo::CKeloAlphaDC& dc = surface();
  static Kelo::CKeloAlphaDC small;
  small.create({side / 4, side / 4});
  for (auto _ : state) {
    dc.shrink(small, 255, 0x00FF00FFu);
    benchmark::DoNotOptimize(small.bits()[0]);
  }
}
BENCHMARK(BM_shrink)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The reference: a copy of the surface's 4 MB.
void BM_memcpy(benchmark::State& state) {
  // Both vectors are filled before timing, so the first copy does not pay for fetching fresh
  // memory pages.
  static std::vector<std::uint32_t> from(std::size_t(side) * side, 1), to(std::size_t(side) * side);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to[0]);
    // Makes the compiler assume that memory is read here, so it cannot drop the copy.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_memcpy)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  surface();
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("\n");
    kelo_bench::print_ratios(reporter,
                             {
                                 {"fill_alpha 1024^2", "BM_fill_alpha", "BM_memcpy", "memcpy 4 MB", 4.0},
                                 {"keyed fill 1024^2", "BM_fill_alpha_keyed", "BM_memcpy", "memcpy 4 MB", 4.0},
                                 {"shrink 1024^2 by 4", "BM_shrink", "BM_memcpy", "memcpy 4 MB", 4.0},
                             },
                             "keloview");
  });
}
