// Reading a result set back for the alert log and the exchange files: a set
// of 1,000 blocks (two plane unit records and three river steps of 400
// cells each) through ReadResultsForExchange with alerts and samples, beside
// fread of the same three files through the same buffer size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/conditions/project.h"
#include "calc/run/inputs/exchange_outputs.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "kernel/dom/dom.h"

namespace {

// These sizes shape both ends of the run: WriteSet builds the records and steps from them, and
// Project declares rivers with ids 1 to kRivers so that the gauges name the same rivers the set
// holds.
constexpr int kBlocks = 1000;
constexpr int kCells = 400;
constexpr int kRivers = 3;

// A path without an extension: the fread benchmark and the clean-up in main append the three file
// extensions to it. The process id keeps two runs at the same time from sharing files.
std::string Base() {
  static const std::string base =
      (std::filesystem::temp_directory_path() / ("exchange_bench_" + std::to_string(getpid()))).string();
  return base;
}

// Three integers, then nine doubles for each cell, of which only the first is not zero. With 400
// cells that is 12 + 400 * 72 = 28,812 bytes.
std::vector<uint8_t> RiverRecord(int32_t id) {
  std::vector<uint8_t> out;
  VelBytes::Appender a(out);
  a.I32(id);
  a.I32(kCells);
  a.I32(0);
  for (int k = 0; k < kCells; ++k) {
    // Climbs to zero in steps of 100: k = 0 gives -39,900 and k = 399 gives 0.
    a.F64(-100.0 * (kCells - 1 - k));
    for (int f = 0; f < 8; ++f) a.F64(0);
  }
  return out;
}

// The order is fixed: create, one record per river, the empty record, the blocks, then close. Once
// a step fails, ok stays false and the short-circuit skips each later write.
bool WriteSet() {
  CVelLogWriter writer;
  int err = 0;
  if (!writer.Create(Kelo::pathname(Kelo::from_utf8(Base())), VelLog::RunDescriptor{}, VelLog::kResultSet, err))
    return false;
  bool ok = true;
  for (int32_t id = 1; id <= kRivers; ++id) {
    const std::vector<uint8_t> rec = RiverRecord(id);
    ok = ok && writer.WriteRecord(1, rec.data(), rec.size());
  }
  ok = ok && writer.WriteRecord(0, nullptr, 0);
  // One buffer serves both units in every block, 30,632 bytes each time, so its factor of 2 has to
  // agree with wetUnits below.
  const std::vector<uint8_t> units(2 * 15316, 1);
  std::vector<uint8_t> step;
  for (int b = 0; b < kBlocks; ++b) {
    // EndBlock needs this position back, so it is kept until the header, the unit data and all
    // river steps are written.
    const int64_t at = writer.BeginBlock();
    VelLog::BlockHeader h;
    h.simTime = int64_t(b) * 60000;
    h.wetUnits = 2;
    h.riverSteps = kRivers;
    ok = ok && writer.WriteBlockHeader(h) && writer.WriteData(units.data(), units.size());
    for (int32_t id = 1; id <= kRivers; ++id) {
      step.clear();
      VelBytes::Appender a(step);
      a.I32(id);
      a.I32(kCells);
      a.I32(0);
      // The values go out array by array, not cell by cell: four runs of 400 floats and then 400
      // single bytes, 6,812 bytes a step with the three integers. Only the second array varies; in
      // block 500 a cell with k % 7 == 6 gets 0.001 * 500 * 6 = 3.0.
      for (int f = 0; f < 4; ++f)
        for (int k = 0; k < kCells; ++k) a.F32(f == 1 ? 0.001f * float(b) * float(k % 7) : 1.0f);
      // Set only in blocks 901 to 999, at cells 0, 50, up to 350, so eight cells in each river
      // step.
      for (int k = 0; k < kCells; ++k) a.U8(b > 900 && k % 50 == 0 ? 1 : 0);
      ok = ok && writer.WriteData(step.data(), step.size());
    }
    ok = ok && writer.EndBlock(at);
  }
  // Close stands first so that it runs even when an earlier write has failed.
  return writer.Close() && ok;
}

// Built on the first call and kept until the program ends, so the reference stays valid across
// repetitions and the XML is parsed once, before the timed loop.
CVelProject& Project() {
  static std::unique_ptr<CVelProject> project = [] {
    auto p = std::make_unique<CVelProject>(nullptr);
    std::string text = "<Tidewell><conditions><diffusionalRivers>";
    for (int id = 1; id <= kRivers; ++id) {
      text += "<diffusionalRiver name=\"r" + std::to_string(id) + "\" riverId=\"" + std::to_string(id) +
              "\"><waterGauges>";
      // Gauges stand at 150, 9,150, 18,150 and 27,150, inside the 39,900 span of the river's
      // cells. Three rivers give twelve gauges with five alert levels each.
      for (int g = 0; g < 4; ++g)
        text += "<waterGauge name=\"g" + std::to_string(g) + "\" distance=\"" + std::to_string(g * 9000 + 150) +
                "\" alertLevel=\"0.5 1 1.5 2 2.5\"/>";
      text += "</waterGauges></diffusionalRiver>";
    }
    text += "</diffusionalRivers></conditions></Tidewell>";
    Kelo::dom::document doc = Kelo::dom::document::create();
    doc.load_memory(text.data(), text.size());
    p->Load(doc);
    return p;
  }();
  return *project;
}

void BM_ReadResultsForExchange(benchmark::State& state) {
  CalcOwnLog().set_disable_output(true);
  CVelProject& project = Project();
  size_t samples = 0, alerts = 0;
  for (auto _ : state) {
    // A new context for each pass, so the gauges and alerts counted below come from one read and
    // do not pile up over the iterations.
    CVelExchangeContext ctx;
    ctx.project = &project;
    ctx.referenceTime = 0;
    if (!ReadResultsForExchange(ctx, Kelo::pathname(Kelo::from_utf8(Base())), true, true)) {
      state.SkipWithError("cannot read the set");
      return;
    }
    // Counts the series of the first gauge only; the test for empty guards the index.
    samples = ctx.gauges.empty() ? 0 : ctx.gauges[0].series.size();
    alerts = ctx.alerts.size();
  }
  state.counters["samples"] = double(samples);
  state.counters["alerts"] = double(alerts);
}
BENCHMARK(BM_ReadResultsForExchange)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_FreadSameBytes(benchmark::State& state) {
  std::vector<char> buffer(1 << 16);
  size_t total = 0;
  for (auto _ : state) {
    // Starts again each pass, because SetBytesProcessed multiplies the bytes of one pass by the
    // number of iterations.
    total = 0;
    for (const char* ext : {".fsxidx", ".fsxdat", ".fsxext"}) {
      FILE* fp = std::fopen((Base() + ext).c_str(), "rb");
      if (!fp) continue;
      size_t n;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), fp)) > 0) total += n;
      std::fclose(fp);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

}  // namespace

// The set has to be on disk before any benchmark runs, and is removed only after the last read.
int main(int argc, char** argv) {
  if (!WriteSet()) {
    std::cerr << "cannot write the result set\n";
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  kelo_bench::print_ratios(reporter,
                           {{"exchange read", "BM_ReadResultsForExchange", "BM_FreadSameBytes", "fread", 2.0}},
                           "hydrorun", kelo_bench::ratio_form::speed);
  for (const char* ext : {".fsxidx", ".fsxdat", ".fsxext"}) std::filesystem::remove(Base() + ext);
  return 0;
}
