// Gridded inputs: reading and applying one 1,000 x 1,000 rainfall frame over
// about 100,000 plane cells beside an fread of the same frame into a float
// array; and feeding one source block to about 10,000 boundary records of a
// nested domain beside reading the block's tiles alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/conditions/domain_boundary.h"
#include "calc/conditions/project.h"
#include "calc/conditions/rainfall.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

namespace {

// Times two ways of feeding gridded data to a simulation, each beside a plain fread of the same
// data. Every benchmark first writes its own input into the scratch folder that Folder() makes
// once, so each can run alone. A Context points the settings at that folder and gives the
// simulation plane calls that merely swallow values, which keeps the engine's handling of those
// calls out of the figures. Preparation comes before the timed loops, and main prints the ratios
// at the end.
double Rad(double degrees) { return degrees * std::numbers::pi / 180; }

// The folder is made on the first call and shared from then on. mkdtemp overwrites the XXXXXX in
// place, so it needs the writable buffer of tmpl.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gridded-bench-XXXXXX").string();
    return std::string(mkdtemp(tmpl.data()) ? tmpl : "/tmp");
  }();
  return folder;
}

// Plane calls that only add up what they are given.
double g_sink = 0;
// Volatile, so the compiler must carry out each store and cannot drop the precipitation calls as
// having no effect.
volatile float g_last = 0;
const VelPlaneCalls& CountingCalls() {
  static const VelPlaneCalls calls = [] {
    // Starts from the engine's own table and replaces three entries; the others still reach the
    // engine. The lambdas capture nothing, so their results go to globals.
    VelPlaneCalls c = VelEnginePlaneCalls();
    c.SetPrecip = [](FcPlaneHandle*, int32_t, int32_t, float v) { g_last = v; };
    c.AddBCondFixedWaterLevel = [](FcPlaneHandle*, int32_t, int32_t, float, uint8_t, uint8_t) -> int32_t { return 0; };
    c.UpdateBCondFixedWaterLevel = [](FcPlaneHandle*, int32_t, double, float l, float d, float u, float v) {
      g_sink += l + d + u + v;
    };
    return c;
  }();
  return calls;
}

// settings is declared before project, which is given its address, and so is also destroyed after
// it. The call table is a function-local static and outlives each Context.
struct Context {
  CVelCalcSettings settings;
  std::unique_ptr<CVelProject> project;
  CVelSimulation sim{nullptr, 0, Kelo::latlon(0, Rad(135)), nullptr, nullptr, nullptr};
  Context() {
    settings.dataFolder = Kelo::pathname(Kelo::from_utf8(Folder()));
    settings.sourceLogFolder = settings.dataFolder;
    project = std::make_unique<CVelProject>(&settings);
    sim.planeCalls = &CountingCalls();
  }
};

// ---- rainfall ------------------------------------------------------------------------------

constexpr int kRainCells = 1000;

void WriteRainfall() {
  // The file is this 56-byte header, an 8-byte time and then the frame, so the floats begin at
  // byte 64. BM_fread_frame relies on that offset.
  std::vector<uint8_t> head(56, 0);
  VelBytes::PutU32(head.data(), kVelRainfallMagic);
  // About 15.8 km square at 35 N: 316 x 316 plane cells of 50 m.
  VelBytes::PutF64(head.data() + 8, Rad(35));
  VelBytes::PutF64(head.data() + 16, Rad(135));
  VelBytes::PutF64(head.data() + 24, Rad(35) + 15800 / 6371000.0);
  // A degree of longitude shrinks with the cosine of the latitude, so the eastward span is divided
  // by cos 35, about 0.819, to cover the same 15,800 m as the northward one.
  VelBytes::PutF64(head.data() + 32, Rad(135) + 15800 / (6371000.0 * std::cos(Rad(35))));
  VelBytes::PutI32(head.data() + 40, kRainCells);
  VelBytes::PutI32(head.data() + 44, kRainCells);
  VelBytes::PutI32(head.data() + 48, 1);
  FILE* f = std::fopen((Folder() + "/rain.bin").c_str(), "wb");
  std::fwrite(head.data(), 1, head.size(), f);
  uint8_t time[8];
  VelBytes::PutI64(time, 600000);
  std::fwrite(time, 1, 8, f);
  std::vector<float> frame(size_t(kRainCells) * kRainCells);
  // Values run from -3 (k % 97 = 0) to 45 (k % 97 = 96), so some are negative. As 1000 % 97 is 30,
  // each row starts 30 steps further along the pattern and rows differ.
  for (size_t k = 0; k < frame.size(); ++k) frame[k] = float(k % 97) * 0.5f - 3;
  std::fwrite(frame.data(), 4, frame.size(), f);
  std::fclose(f);
}

void BM_rainfall_frame(benchmark::State& state) {
  WriteRainfall();
  Context ctx;
  CVelRainfall rainfall(ctx.project.get(), ctx.project.get());
  rainfall.m_data = u"rain.bin";
  // Both steps must succeed before the loop. SkipWithError does not leave the function, hence the
  // explicit return.
  if (!rainfall.Prepare(ctx.sim) || !rainfall.Build(ctx.sim)) {
    state.SkipWithError("rainfall set-up failed");
    return;
  }
  for (auto _ : state) {
    // The pair is timed as one unit; the cells counter below shows how many plane cells it served.
    rainfall.Appear(ctx.sim);
    rainfall.ApplyInputs(ctx.sim, 0);
  }
  state.counters["cells"] = double(rainfall.Cells().size());
  benchmark::DoNotOptimize(g_sink);
}

void BM_fread_frame(benchmark::State& state) {
  WriteRainfall();
  std::vector<float> frame(size_t(kRainCells) * kRainCells);
  FILE* f = std::fopen((Folder() + "/rain.bin").c_str(), "rb");
  size_t got = 0;
  for (auto _ : state) {
    // Skips the 56 header bytes and the 8-byte time, so each pass reads the floats alone.
    std::fseek(f, 64, SEEK_SET);
    got = std::fread(frame.data(), 4, frame.size(), f);
    benchmark::DoNotOptimize(frame.data());
  }
  std::fclose(f);
  if (got != frame.size()) state.SkipWithError("short frame");
}

// ---- domain boundary -----------------------------------------------------------------------

// A square domain of 2,500 plane cells of 50 m a side over a source of 100 m
// cells; the source block holds the tiles the ring touches.
constexpr int kSide = 2500;
constexpr int kFirst = 100;  // first plane cell of the domain

// Set by WriteSource, which must run before BM_read_block_tiles sizes its buffer from it.
int64_t g_tileBytes = 0;

void WriteSource() {
  VelLog::RunDescriptor run;
  run.meshSize = 100;
  run.originLon = Rad(135);
  CVelLogWriter writer;
  writer.Open(Kelo::pathname(Kelo::from_utf8(Folder() + "/source")), run, VelLog::kResultSet);
  // Source cells the ring's stencils reach: plane cells kFirst - 3 .. kFirst + kSide + 3.
  const int s0 = (kFirst - 4) / 2, s1 = (kFirst + kSide + 4) / 2;
  std::vector<std::pair<int, int>> tiles;
  for (int tj = VelTileOrigin(s0 - 1); tj <= s1 + 1; tj += 30)
    for (int ti = VelTileOrigin(s0 - 1); ti <= s1 + 1; ti += 30) {
      // Keeps a 30-cell tile if it comes within two cells of the ring's span on either axis: ti or
      // tj at most 50, or at least 1270. A tile at (600, 600) lies inside the ring and is left
      // out.
      const bool nearEdge = ti <= s0 + 2 || ti + 30 >= s1 - 2 || tj <= s0 + 2 || tj + 30 >= s1 - 2;
      if (nearEdge) tiles.emplace_back(ti, tj);
    }
  const int64_t at = writer.BeginBlock();
  VelLog::BlockHeader h;
  // Must equal the number of tiles written after the header, so the list is completed first.
  h.wetUnits = int32_t(tiles.size());
  writer.WriteBlockHeader(h);
  std::vector<uint8_t> tile(kVelResultTileSize);
  for (auto [ti, tj] : tiles) {
    VelBytes::PutI32(tile.data(), ti);
    VelBytes::PutI32(tile.data() + 4, tj);
    // A tile is 30 x 30 cells. Each array starts where the last one ends: 916 + 3600 = 4516, and
    // 4516 + 3600 = 8116, where pairs of floats begin. The values at 4516 rise with the column: ti
    // = 60 and k = 35 give (60 + 5) * 0.01 = 0.65.
    for (int k = 0; k < 900; ++k) {
      VelBytes::PutF32(tile.data() + 916 + 4 * k, 1.5f);
      VelBytes::PutF32(tile.data() + 4516 + 4 * k, float(ti + k % 30) * 0.01f);
      VelBytes::PutF32(tile.data() + 8116 + 8 * k, 0.25f);
      VelBytes::PutF32(tile.data() + 8120 + 8 * k, -0.25f);
    }
    writer.WriteData(tile.data(), tile.size());
  }
  writer.EndBlock(at);
  writer.Close();
  g_tileBytes = int64_t(tiles.size()) * kVelResultTileSize;
}

void BM_boundary_block(benchmark::State& state) {
  WriteSource();
  Context ctx;
  CVelDomainBoundary boundary(ctx.project.get());
  boundary.m_source = u"source";
  // The corners sit 1 m inside the outer cells, at 5001 and 129999, so rounding in the conversion
  // to latitude and longitude cannot push them over a cell edge.
  const double x0 = kFirst * 50 + 1, x1 = (kFirst + kSide) * 50 - 1;
  for (auto [x, y] : {std::pair{x0, x0}, {x1, x0}, {x1, x1}, {x0, x1}})
    boundary.m_pts.value.push_back(ctx.sim.Proj().ToLatLon({x, y}));
  if (!boundary.Prepare(ctx.sim)) {
    state.SkipWithError("boundary set-up failed");
    return;
  }
  // Only Appear is timed; Prepare has run once for all iterations.
  for (auto _ : state) boundary.Appear(ctx.sim);
  state.counters["records"] = double(boundary.Records().size());
  benchmark::DoNotOptimize(g_sink);
}

void BM_read_block_tiles(benchmark::State& state) {
  WriteSource();
  std::vector<uint8_t> bytes(static_cast<size_t>(g_tileBytes));
  FILE* f = std::fopen((Folder() + "/source.fsxdat").c_str(), "rb");
  if (!f) {
    state.SkipWithError("no data file");
    return;
  }
  size_t got = 0;
  for (auto _ : state) {
    // The tiles follow the file header and the single block header without gaps, so one read takes
    // them all.
    std::fseek(f, int64_t(VelLog::kDataHeaderSize + VelLog::kBlockHeaderSize), SEEK_SET);
    got = std::fread(bytes.data(), 1, bytes.size(), f);
    benchmark::DoNotOptimize(bytes.data());
  }
  std::fclose(f);
  if (got != bytes.size()) state.SkipWithError("short block");
  state.counters["tiles"] = double(g_tileBytes / kVelResultTileSize);
}

BENCHMARK(BM_rainfall_frame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_fread_frame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_boundary_block)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_read_block_tiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  const int result = kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    // The names must match the registered benchmarks; the last figures are the ratio targets, 1.3
    // and 2.0.
    kelo_bench::print_ratios(reporter,
                             {
                                 {"rainfall frame", "BM_rainfall_frame", "BM_fread_frame", "fread", 1.3},
                                 {"boundary block", "BM_boundary_block", "BM_read_block_tiles", "tile read", 2.0},
                             },
                             "hydrorun");
  });
  std::error_code ec;
  std::filesystem::remove_all(Folder(), ec);
  return result;
}
