// The set-up digest that names the terrain cache, over one terrain-layer grid
// of 2,000 x 2,000 values, beside md5sum of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/run/model/simulation.h"
#include "calc/run/sets/log_bytes.h"

namespace {

constexpr int32_t kSide = 2000;

// The generator starts from a fixed seed, so each call gives the same values; both benchmarks
// therefore digest the same grid although each builds its own.
VelGridLayerRef BigLayer() {
  VelGridLayerRef layer(new CVelGridLayer);
  layer->col1 = layer->row1 = kSide;
  layer->grid.Resize(kSide, kSide, 0);
  uint32_t x = 12345;
  for (int32_t& v : layer->grid.values) {
    x = x * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the cast cannot turn negative, and the stored values run from
    // -1000 to 398999.
    v = int32_t(x >> 8) % 400000 - 1000;
  }
  return layer;
}

// Passes whatever HashAll writes on to a running MD5. The digest depends only on the order of the
// bytes, not on how they are split into calls.
struct Md5Sink : CCacheUpdater {
  Kelo::MD5_CTX md5;
  Md5Sink() { Kelo::MD5Init(&md5); }
  void Write(const void* data, uint64_t n) override { Kelo::MD5Update(&md5, data, n); }
};

void BM_HashAll(benchmark::State& state) {
  CVelSimulation sim;
  sim.terrainLayers[kLayerGroundLevel].push_back(BigLayer());
  // A reference into the simulation, so that clearing the flag below reaches the very layer that
  // HashAll reads.
  CVelGridLayer& layer = *sim.terrainLayers[kLayerGroundLevel][0];
  for (auto _ : state) {
    layer.md5Valid = false;  // as on a new run
    Md5Sink sink;
    benchmark::DoNotOptimize(sim.HashAll(sink));
    unsigned char digest[16];
    // Finishing uses up the context, which is why the loop makes a new sink each time.
    Kelo::MD5Final(digest, &sink.md5);
    benchmark::DoNotOptimize(digest[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_HashAll)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_Md5sumSameBytes(benchmark::State& state) {
  const VelGridLayerRef layer = BigLayer();
  std::vector<uint8_t> bytes(layer->grid.values.size() * 4);
  for (size_t k = 0; k < layer->grid.values.size(); ++k) VelBytes::PutI32(&bytes[4 * k], layer->grid.values[k]);
  // The process id keeps two runs at the same time from writing to one file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("terrain_cache_bench_" + std::to_string(getpid()))).string();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The quotes keep a temporary folder with spaces in its name as one shell argument.
  const std::string command = "md5sum '" + path + "'";
  for (auto _ : state) {
    FILE* p = popen(command.c_str(), "r");
    char line[128] = {};
    if (p) {
      // Reads to the end of the output, so md5sum has finished its work before the pipe is closed;
      // starting the process is part of the time.
      while (std::fgets(line, sizeof line, p)) {
      }
      pclose(p);
    }
    benchmark::DoNotOptimize(line[0]);
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Md5sumSameBytes)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    double ours = 0, reference = 0;
    // Both sides handle the same bytes, so the ratio of rates is the inverse ratio of times: 25 ms
    // against md5sum's 20 ms gives 0.8.
    if (reporter.find_pair("BM_HashAll", "BM_Md5sumSameBytes", ours, reference))
      std::cout << "set-up digest: " << reference / ours << " of md5sum's rate (target at least 0.8)\n";
  });
}
