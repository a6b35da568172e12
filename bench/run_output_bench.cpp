// hydrorun's ground data and log output. Ground data for 10,000 plane units
// from an in-memory DEM, beside the inverse projection of the same 1,024 cell
// centres per unit alone; a block of 1,000 plane unit records written through
// the log writer, beside fwrite of the same bytes through a 1 MiB buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

namespace {

constexpr int kUnits = 10000;
constexpr int kRecords = 1000;
// Radians per degree; the coordinates in this benchmark are held in radians.
constexpr double kDeg = std::numbers::pi / 180;

// A DEM tile of 0.0005-degree samples around the origin, read by nearest
// sample: what the kernel's cache hands out once its tiles are loaded.
struct GridDem : IVelGroundSources {
  // The grid starts at 34.9 and 138.9 degrees and its 800 samples span 0.4 degrees each way. n
  // must stay declared ahead of z, because the constructor sizes z from it.
  double lat0 = 34.9 * kDeg, lon0 = 138.9 * kDeg, step = 0.0005 * kDeg;
  int n = 800;
  std::vector<float> z;
  GridDem() : z(size_t(n) * n) {
    // Smooth waves between 30 and 70, stored row by row.
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) z[size_t(r) * n + c] = float(50 + 20 * std::sin(r * 0.01) * std::cos(c * 0.013));
  }
  VelPitchInfo GetPitchInfo(float pitch) const override { return {pitch, 14, 1}; }
  bool DemNearest(const Kelo::latlon& p, int32_t, int32_t, double& value, bool* water) const override {
    // Rounds to the nearest sample: latitude 35.0 gives (35.0 - 34.9) / 0.0005 = row 200. A point
    // outside the grid yields -99999.0 and the call still returns true. water may be null.
    const long r = std::lround((p.lat - lat0) / step), c = std::lround((p.lon - lon0) / step);
    value = (r < 0 || c < 0 || r >= n || c >= n) ? -99999.0 : z[size_t(r) * size_t(n) + size_t(c)];
    if (water) *water = false;
    return true;
  }
  bool Landuse(const Kelo::latlon&, int32_t, int32_t, uint8_t& value, int32_t& system) const override {
    // One constant class, so the lookup itself adds next to no time.
    value = 3;
    system = 0;
    return true;
  }
};

const Kelo::latlon kOrigin(35.0 * kDeg, 141.0 * kDeg);  // UTM zone 54's meridian

// dem and rows are passed by address and declared before the simulation, so they outlive it. The
// land use rows are filled in before it is constructed.
void BM_GroundDataUnits(benchmark::State& state) {
  GridDem dem;
  LandUseTableSet rows;
  rows.landuse.rows = LandUseTableSet::DefaultLandUseRows();
  CVelSimulation sim(&dem, 0, kOrigin, &rows, nullptr, nullptr);
  sim.meshPitch = dem.GetPitchInfo(50);
  // Seven float arrays and two byte arrays of 32 * 32 = 1,024 cells, each kind in one allocation.
  // record only points into them, so the vectors must not be resized, and each unit overwrites the
  // one before.
  std::vector<float> f(7 * 1024);
  std::vector<uint8_t> b(2 * 1024);
  const VelPlaneGround record{&f[0],        &f[1024],     &b[0],        &b[1024],    &f[2 * 1024],
                              &f[3 * 1024], &f[4 * 1024], &f[5 * 1024], &f[6 * 1024]};
  for (auto _ : state) {
    for (int u = 0; u < kUnits; ++u) {
      // The units form a 100 by 100 square. A unit is 32 cells wide but its neighbour starts 30
      // further on: unit 0 covers cells -1 to 30 and unit 1 covers 29 to 60, which gives each a
      // border of one cell.
      const int iu = u % 100, ju = u / 100;
      sim.GetGroundData((iu * 30 - 1) * sim.dx, (ju * 30 - 1) * sim.dy, record);
    }
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["units/s"] = benchmark::Counter(double(kUnits), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GroundDataUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InverseProjectionOfTheCentres(benchmark::State& state) {
  Projection::CUtm projection(kOrigin);
  for (auto _ : state) {
    double sum = 0;
    for (int u = 0; u < kUnits; ++u) {
      const int i0 = (u % 100) * 30 - 1, j0 = (u / 100) * 30 - 1;
      for (int k = 0; k < 1024; ++k) {
        // k runs row by row over the 32 by 32 cells, and 0.5 moves to the cell's centre. For u = 0
        // and k = 33 the point is (25, 25). The factor 50 has to match the pitch given to the
        // simulation above.
        const Kelo::latlon p = projection.ToLatLon({(i0 + k % 32 + 0.5) * 50, (j0 + k / 32 + 0.5) * 50});
        // Summed so that the compiler cannot drop the projection calls.
        sum += p.lat;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["units/s"] = benchmark::Counter(double(kUnits), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InverseProjectionOfTheCentres)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 900 interior ground levels of a unit, as the records carry them.
std::vector<float> UnitLevels(int u) {
  std::vector<float> v(900);
  for (int k = 0; k < 900; ++k) v[size_t(k)] = float(u) + k * 0.01f;
  return v;
}

// The process id keeps two runs at the same time from writing to the same files.
std::string TempBase(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

void BM_WritePlaneUnitBlock(benchmark::State& state) {
  const std::string base = TempBase("run_output_bench_");
  std::vector<std::vector<float>> units;
  // Levels are made ahead of the timed loop, which then covers only packing and writing.
  for (int u = 0; u < kRecords; ++u) units.push_back(UnitLevels(u));
  CVelLogWriter writer;
  if (!writer.Open(Kelo::pathname(Kelo::from_utf8(base)), VelLog::RunDescriptor{}, VelLog::kResultSet)) {
    state.SkipWithError("cannot create the set");
    return;
  }
  // The records of a block are built in one reused buffer and handed over
  // at once, as a per-step writer does.
  constexpr size_t kRecordSize = 8 + 900 * 4;
  // 1,000 records of 8 + 3,600 bytes make a block of 3,608,000 bytes.
  std::vector<uint8_t> block(kRecords * kRecordSize);
  for (auto _ : state) {
    // The value returned here goes back to EndBlock, so the header and the data have to be written
    // between the two calls.
    const int64_t at = writer.BeginBlock();
    VelLog::BlockHeader header;
    // Must equal the number of records that follow in the block.
    header.wetUnits = kRecords;
    writer.WriteBlockHeader(header);
    for (int u = 0; u < kRecords; ++u) {
      uint8_t* record = &block[size_t(u) * kRecordSize];
      // A record is two 32-bit integers followed by 900 floats. The raw benchmark below packs the
      // same layout, so a change here has to be made there too.
      VelBytes::PutI32(record, u * 30);
      VelBytes::PutI32(record + 4, u);
      VelBytes::PutF32Array(record + 8, units[size_t(u)].data(), 900);
    }
    writer.WriteData(block.data(), block.size());
    writer.EndBlock(at);
  }
  // Has to be set before Close, since closing is when it takes effect.
  writer.SetDeleteOnClose(true);
  writer.Close();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}
BENCHMARK(BM_WritePlaneUnitBlock)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

void BM_FwriteSameBytes(benchmark::State& state) {
  const std::string path = TempBase("run_output_bench_raw_");
  std::vector<uint8_t> bytes;
  for (int u = 0; u < kRecords; ++u) {
    const std::vector<float> v = UnitLevels(u);
    const size_t at = bytes.size();
    bytes.resize(at + 8 + 900 * 4);
    VelBytes::PutI32(&bytes[at], u * 30);
    VelBytes::PutI32(&bytes[at + 4], u);
    for (int k = 0; k < 900; ++k) VelBytes::PutF32(&bytes[at + 8 + 4 * size_t(k)], v[size_t(k)]);
  }
  FILE* data = fopen(path.c_str(), "wb");
  // setvbuf is valid only before the first read or write on the stream. The null pointer lets the
  // library allocate the 1 MiB buffer.
  setvbuf(data, nullptr, _IOFBF, 1 << 20);
  uint8_t header[80] = {};
  for (auto _ : state) {
    // The 80 zero bytes per block are written but not counted in the byte rate; the writer's
    // benchmark leaves its header out in the same way.
    fwrite(header, 1, sizeof header, data);
    fwrite(bytes.data(), 1, bytes.size(), data);
  }
  // The last flush happens here, after the timed loop.
  fclose(data);
  std::filesystem::remove(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
// The fixed count bounds the file: 20 iterations write about 72 MB. It matches the writer's
// benchmark, so both produce files of like size.
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  return kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    double ours = 0, reference = 0;
    // find_pair fills in times, so reference / ours is a ratio of rates and higher is better: 20
    // ms against a reference of 12 ms prints 0.6.
    if (reporter.find_pair("BM_GroundDataUnits", "BM_InverseProjectionOfTheCentres", ours, reference))
      std::cout << "ground data: " << reference / ours << " of the inverse projection's rate (target at least 0.5)\n";
    if (reporter.find_pair("BM_WritePlaneUnitBlock", "BM_FwriteSameBytes", ours, reference))
      std::cout << "unit block: " << reference / ours << " of fwrite's rate (target at least 0.8)\n";
  });
}
