// The river adapters: the set-up of 20 rivers of 2,000 cross sections each
// (CreateRiver, then Connect and WriteGeometry of every river) beside the
// engine configuring the same rivers from inputs prepared beforehand; and
// the per-step river blocks of those rivers beside fwrite of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "calc/conditions/falling_river.h"
#include "calc/run/model/simulation.h"
#include "calc/run/rivers/river_records.h"
#include "calc/run/rivers/sim_river.h"
#include "calc/run/sets/log_writer.h"

namespace {

// Measures two costs of the river adapters, their set-up and their step output, each beside a bare
// reference. One static set of river conditions feeds all of it: the adapters are built from it,
// and the engine's ready inputs are taken from adapters that were created once outside the timing.
// Each use makes its own simulation context with the same arguments, and sets the control before
// CreateRiver is called. The writers rewind between iterations, so the files are overwritten and
// do not grow. The step benchmarks share a second static set, whose first write also fixes how
// many bytes the fwrite reference sends.
constexpr int kRivers = 20;
constexpr int kSections = 2000;
constexpr double kSpacing = 10;     // metres between sections
constexpr double kBankStep = 100;   // metres between bank-line vertices
// Turns degrees into radians, the unit of the coordinates built here: 35.7 degrees becomes about
// 0.623.
constexpr double kDeg = std::numbers::pi / 180;

// Writes its step straight from m_river under the state's river id, so a step can be written
// without running a simulation.
class BenchRiver : public CVelSimRiver {
 public:
  using CVelSimRiver::CVelSimRiver;
  bool WriteStep(CVelLogWriter& writer) override { return VelWriteRiverStep(writer, StateRiverId(), m_river); }
};

// Leaves ctrl and logWriter for the caller to set. The layout in Rivers needs neither, as it only
// serves for its projection.
std::unique_ptr<CVelSimulation> MakeContext() {
  auto sim = std::make_unique<CVelSimulation>(nullptr, 0, Kelo::latlon(35.7 * kDeg, 139.7 * kDeg), nullptr, nullptr,
                                              nullptr);
  sim->enablePRConn = false;
  return sim;
}

// Twenty parallel rivers running north, 500 m apart, each with a gently
// waving course; sections 80 m wide with banks at 20 and 60 m.
struct Rivers {
  std::unique_ptr<CVelSimulation> layout = MakeContext();
  std::vector<std::unique_ptr<CVelFallingRiver>> conditions;

  // Takes an offset in the projection plane from a fixed base point and returns it as latitude and
  // longitude. The conditions are stored that way, and the adapters project them again.
  Kelo::latlon At(double x, double y) const {
    const PlanePoint o = layout->Proj().ToXY(Kelo::latlon(35.7 * kDeg, 139.72 * kDeg));
    return layout->Proj().ToLatLon({o.x + x, o.y + y});
  }
  // A full wave is 2 pi x 700, about 4,398 m, so the 19,990 m course holds roughly four and a half
  // of them, swinging 30 m to either side.
  static double Wave(double y) { return 30 * std::sin(y / 700); }

  Rivers() {
    const double length = kSpacing * (kSections - 1);
    for (int r = 0; r < kRivers; ++r) {
      auto river = std::make_unique<CVelFallingRiver>(nullptr);
      const double x0 = 500.0 * r;
      // The lines have to reach beyond the sections at both ends. With steps of 100 from -100 and
      // a limit of 20,090, the last vertex lies at 20,000, which is 10 m past the last section at
      // 19,990.
      for (double y = -kBankStep; y <= length + kBankStep; y += kBankStep) {
        river->m_centerLine.value.push_back(At(x0 + Wave(y), y));
        river->m_leftLine.value.push_back(At(x0 + Wave(y) - 20, y));
        river->m_rightLine.value.push_back(At(x0 + Wave(y) + 20, y));
      }
      for (int k = 0; k < kSections; ++k) {
        const double y = kSpacing * k;
        CVelTransverseLineData data;
        data.id = "s" + std::to_string(k);
        data.distance = y;
        // The ends lie 40 m either side of the centre, so the offsets 20 and 60 in the profile
        // fall on the bank lines drawn 20 m either side of it.
        data.left = At(x0 + Wave(y) - 40, y);
        data.right = At(x0 + Wave(y) + 40, y);
        CVelTransverseLinePtr line(new CVelTransverseLine(data));
        // The bed falls 1 m per kilometre: its lowest point is 4.5 at the first section and 4.5 -
        // 19.99 = -15.49 at the last.
        const double z = -0.001 * y;
        line->Points() = {{0, 12 + z, 0, 0.03f},  {20, 10 + z, 1, 0.03f}, {30, 5 + z, 0, 0.035f},
                          {50, 4.5 + z, 0, 0.035f}, {60, 10 + z, 2, 0.03f}, {80, 12 + z, 0, 0.03f}};
        river->m_transverseLines.push_back(line);
      }
      river->m_riverId.value = r + 1;
      // A constant inflow of 10, given as two time and value pairs. Inputs() repeats it as four
      // floats, and the two must stay alike for a fair comparison.
      river->m_inflow.value = {{0, 10}, {1e7f, 10}};
      river->Refresh();
      conditions.push_back(std::move(river));
    }
  }
};

Rivers& TheRivers() {
  static Rivers rivers;
  return rivers;
}

std::string Scratch() {
  // mkdtemp puts the real name into t itself, so t is returned after the call. Being static, the
  // folder is made once and later calls give the same path.
  static const std::string folder = [] {
    std::string t = (std::filesystem::temp_directory_path() / "river-bench-XXXXXX").string();
    return mkdtemp(t.data()) ? t : std::string(".");
  }();
  return folder;
}

VelLog::RunDescriptor Run() {
  VelLog::RunDescriptor run;
  run.meshSize = 50;
  run.terrainResolX = run.terrainResolY = 50;
  return run;
}

void BM_AdapterSetUp(benchmark::State& state) {
  Rivers& rivers = TheRivers();
  // Declared outside the loop because each simulation keeps a plain pointer to it and must not
  // outlive it.
  CVelLogWriter writer;
  writer.Open(Kelo::pathname(Kelo::from_utf8(Scratch() + "/setup")), Run(), VelLog::kResultSet);
  for (auto _ : state) {
    auto sim = MakeContext();
    sim->ctrl = FcCtrl_Create();
    sim->logWriter = &writer;
    for (auto& condition : rivers.conditions) {
      auto adapter = std::make_unique<BenchRiver>(*condition);
      if (!adapter->CreateRiver(*sim)) state.SkipWithError("a river was refused");
      sim->rivers.adapters.push_back(std::move(adapter));
    }
    CTerrainFactory factory;
    if (!VelConnectRivers(*sim, factory)) state.SkipWithError("connecting failed");
    writer.FlushExt();
    // Moves the file back to offset 16 after the flush, so the next iteration writes over this
    // one's output.
    writer.File(CVelLogFileSet::kExt).SetPos(16);
  }
  writer.SetDeleteOnClose(true);
}
BENCHMARK(BM_AdapterSetUp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// What the engine receives for one river, prepared once.
struct EngineInput {
  int id = 0;
  std::vector<std::array<double, 3>> sides[2];  // S, x, y of the bank points
  std::vector<double> s;                        // per section
  std::vector<std::array<double, 4>> crossings; // right x, y, left x, y
  std::vector<float> points, roughness;         // one section's profile (all alike but their height)
  std::vector<float> inflow;
};

std::vector<EngineInput>& Inputs() {
  static std::vector<EngineInput> inputs = [] {
    std::vector<EngineInput> out;
    Rivers& rivers = TheRivers();
    auto sim = MakeContext();
    sim->ctrl = FcCtrl_Create();
    for (auto& condition : rivers.conditions) {
      // The adapter serves only to work out the banks and sections. What the engine needs is
      // copied out before it is destroyed at the end of the pass.
      BenchRiver adapter(*condition);
      adapter.CreateRiver(*sim);
      EngineInput in;
      in.id = condition->m_riverId.value;
      for (int side = 0; side < 2; ++side)
        for (const BankPoint& p : adapter.Banks()[size_t(side)]) {
          const PlanePoint xy = sim->Proj().ToXY(p.point);
          in.sides[side].push_back({p.s, xy.x, xy.y});
        }
      for (const RiverSectionEntry& e : adapter.Sections()) {
        // The sign is turned, so the section 250 m along the course gets s = -250. The bank points
        // carry their own s and are taken as they are.
        in.s.push_back(-e.line->Data().distance);
        const PlanePoint r = sim->Proj().ToXY(e.right), l = sim->Proj().ToXY(e.left);
        in.crossings.push_back({r.x, r.y, l.x, l.y});
      }
      // Only the first section's profile is kept, as six offset and elevation pairs in 12 floats.
      // The reference gives it to each section, so its rivers have no bed slope.
      for (const VelProfilePoint& p : adapter.Sections()[0].line->Points()) {
        in.points.push_back(float(p.offset));
        in.points.push_back(float(p.elevation));
        in.roughness.push_back(p.roughness);
      }
      in.inflow = {0, 10, 1e7f, 10};
      out.push_back(std::move(in));
    }
    return out;
  }();
  return inputs;
}

// The reference: the engine configures the same rivers from ready inputs.
void BM_EngineConfiguration(benchmark::State& state) {
  std::vector<EngineInput>& inputs = Inputs();
  for (auto _ : state) {
    Flowcore::CCtrl* ctrl = FcCtrl_Create();
    for (const EngineInput& in : inputs) {
      RiverOne::CRiverOneSim* r = FcRiver_Create(ctrl);
      FcRiver_SetRiverId(r, in.id);
      FcRiver_SetDtRange(r, 16.0f, 1e-6f);
      // This is the largest finite float, so in effect the step in x has no upper limit.
      FcRiver_SetDxMax(r, 3.4028235e38f);
      FcRiver_SetDepthValidMin(r, 0.01f);
      FcRiver_SetAreaValidMin(r, 0.003f);
      for (int side = 0; side < 2; ++side)
        for (const auto& p : in.sides[side]) FcRiver_AddSideLg(r, uint8_t(side), p[0], p[1], p[2]);
      for (size_t k = 0; k < in.s.size(); ++k) {
        // Side 1 takes the right end and side 0 the left, following the order right x, y, left x,
        // y in crossings.
        FcRiver_AddSideLg(r, 1, in.s[k], in.crossings[k][0], in.crossings[k][1]);
        FcRiver_AddSideLg(r, 0, in.s[k], in.crossings[k][2], in.crossings[k][3]);
        // The count passed is that of the floats, 12, not of the six points. The 1 and 4 agree
        // with the zero-based places of the profile points at offsets 20 and 60.
        RiverOne::CRiverTraverse* t = FcRiver_AddTrDistributedRoughness(
            r, in.s[k], in.points.data(), in.roughness.data(), int(in.points.size()), 1, 4, 0.1f);
        FcRiverTraverse_EnableBackwardCompatibleLeveeIndexes(t, 0);
        FcRiverTraverse_SetSideOverFlowCoef(t, 1.0f, -1.0f);
      }
      // Comes after the last side point and section, and before the cell count is asked for. The
      // cells count from 0, so the last one is the count less one. The inflow length is given in
      // pairs, 2 for four floats.
      FcRiver_FinishLgTr(r);
      FcRiver_AddBCondInletQTs(r, 0, in.inflow.data(), 2);
      FcRiver_AddBCondSemiperU(r, FcRiver_GetCellNum(r) - 1);
      FcRiver_Configurate(r);
    }
    FcCtrl_Destroy(ctrl);
  }
}
BENCHMARK(BM_EngineConfiguration)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The rivers set up once for the step blocks.
struct StepSet {
  std::unique_ptr<CVelSimulation> sim = MakeContext();
  CVelLogWriter writer;
  std::vector<uint8_t> bytes;  // one step's river blocks, for the reference
  StepSet() {
    sim->ctrl = FcCtrl_Create();
    for (auto& condition : TheRivers().conditions) {
      auto adapter = std::make_unique<BenchRiver>(*condition);
      adapter->CreateRiver(*sim);
      sim->rivers.adapters.push_back(std::move(adapter));
    }
    writer.Open(Kelo::pathname(Kelo::from_utf8(Scratch() + "/steps")), Run(), VelLog::kResultSet);
    writer.SetDeleteOnClose(true);
    for (auto& adapter : sim->rivers.adapters) dynamic_cast<BenchRiver&>(*adapter).WriteStep(writer);
    // Only the size is taken from the step just written; the bytes themselves are zeros. The
    // header is subtracted because the position counts from the start of the file.
    bytes.resize(size_t(writer.Data().Pos()) - VelLog::kDataHeaderSize);
  }
};

StepSet& Steps() {
  static StepSet set;
  return set;
}

void BM_RiverStepBlocks(benchmark::State& state) {
  StepSet& set = Steps();
  for (auto _ : state) {
    // Returns to just after the header, so each iteration writes the same stretch of the file.
    set.writer.Data().SetPos(int64_t(VelLog::kDataHeaderSize));
    for (auto& adapter : set.sim->rivers.adapters)
      if (!dynamic_cast<BenchRiver&>(*adapter).WriteStep(set.writer)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.bytes.size()));
}
BENCHMARK(BM_RiverStepBlocks)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The reference: the same number of bytes, river by river, through fwrite.
void BM_FwriteSameBytes(benchmark::State& state) {
  StepSet& set = Steps();
  const std::string path = Scratch() + "/fwrite";
  FILE* f = std::fopen(path.c_str(), "wb");
  // An equal share per river, which adds up to the full size when the 20 blocks are equally long.
  const size_t per = set.bytes.size() / kRivers;
  for (auto _ : state) {
    // Besides rewinding, fseek writes out what the stream still buffers, so the data of each
    // iteration but the last leaves the buffer within the timing.
    std::fseek(f, 0, SEEK_SET);
    for (int r = 0; r < kRivers; ++r) std::fwrite(set.bytes.data() + per * size_t(r), 1, per, f);
  }
  std::fclose(f);
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.bytes.size()));
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const int result = kelo_bench::run_benchmarks(argc, argv, [&](const kelo_bench::RatioReporter& reporter) {
    std::printf("%d rivers of %d sections\n", kRivers, kSections);
    kelo_bench::print_ratios(reporter, {{"river set-up", "BM_AdapterSetUp", "BM_EngineConfiguration", "engine", 2.0}},
                             "hydrorun");
    // The target is stored as a time ratio even for the speed form: 1 / 0.8 = 1.25 is printed as a
    // speed of at least 0.80. A step taking 1.2 times as long as fwrite shows 0.83 and passes.
    kelo_bench::print_ratios(reporter, {{"river steps", "BM_RiverStepBlocks", "BM_FwriteSameBytes", "fwrite", 1 / 0.8}},
                             "hydrorun", kelo_bench::ratio_form::speed);
  });
  std::filesystem::remove_all(Scratch());
  return result;
}
