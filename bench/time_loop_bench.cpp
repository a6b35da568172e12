// hydrorun's time loop: rain on a plane of 512 x 512 cells run through the
// calculation control (conditions, outputs of every wet unit each minute,
// the loop's checks), in simulated seconds per wall second, beside
// FcCtrl_AdvanceTime alone on the same engine model. Both are timed from the
// moment the rain is set (the units exist) to the end of the run, each on a
// thread of its own, so that the set-up common to both stays out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <thread>

#include "bench/ratio_reporter.h"
#include "calc/conditions/project.h"
#include "calc/run/loop/calc_control.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/shell/calc_app.h"

namespace {

// Rain walks cell indices 0 to 511 both ways, so this must match the plane the engine builds for
// either benchmark.
constexpr int kCells = 512;
constexpr uint32_t kSeconds = 120;
constexpr float kMmPerHour = 50;
constexpr double kDeg = std::numbers::pi / 180;
const Kelo::latlon kOrigin(35.0 * kDeg, 0);

// A gently tilted, rippled DEM with data everywhere.
struct SlopeDem : IVelGroundSources {
  VelPitchInfo GetPitchInfo(float pitch) const override { return {pitch, 14, 1}; }
  bool DemNearest(const Kelo::latlon& p, int32_t, int32_t, double& value, bool* water) const override {
    // Angles are radians. The height climbs 200 over 0.01 radian of latitude, about 3 m per km on
    // the ground if heights are metres, and the sine adds a ripple of 0.5 either way that repeats
    // about every 0.00021 radian of longitude.
    value = 30 + (p.lat - kOrigin.lat) * 2e4 + 0.5 * std::sin(p.lon * 3e4);
    // The flag is optional, so a caller may pass null for it.
    if (water) *water = false;
    return true;
  }
  // Reports no land use anywhere and leaves both output arguments untouched.
  bool Landuse(const Kelo::latlon&, int32_t, int32_t, uint8_t&, int32_t&) const override { return false; }
};

// Both benchmarks set their rain through this function, so the two engine models get the same
// 262,144 calls with the same value.
void Rain(CVelSimulation& sim) {
  for (int32_t j = 0; j < kCells; ++j)
    for (int32_t i = 0; i < kCells; ++i) FcPlane_SetPrecip(sim.plane, i, j, kMmPerHour);
}

using Clock = std::chrono::steady_clock;

class RainCondition : public CVelCondition {
 public:
  explicit RainCondition(CVelProject* project) : CVelCondition(u"rain", project) {}
  Kelo::latlon_range GetRange() const override { return Kelo::latlon_range(kOrigin, 0.01, 0.01); }
  // The clock is read after the last cell is set, which keeps the cost of setting the rain out of
  // the measured time.
  void Appear(CVelSimulation& sim) override {
    Rain(sim);
    rained = Clock::now();
  }
  // Holds the clock's epoch until Appear has run. The benchmark reads it only after Calculate has
  // returned.
  Clock::time_point rained;
};

// Shared by both benchmarks so that the engine is configured alike. calcTime has to stay equal to
// kSeconds, because the rate counters divide that constant by the measured time.
CVelCalcSettings Settings(const std::string& folder) {
  CVelCalcSettings s;
  s.simLogFolder = Kelo::pathname(Kelo::from_utf8(folder + "/"));
  s.simLogFileName = u"bench";
  s.calcTime = kSeconds;
  s.logInterval = 60;
  s.landUse.landuse.rows = LandUseTableSet::DefaultLandUseRows();
  return s;
}

std::string Folder() {
  // The process id keeps the folders of two simultaneous runs apart.
  return (std::filesystem::temp_directory_path() / ("time_loop_bench_" + std::to_string(getpid()))).string();
}

void BM_HydrorunLoop(benchmark::State& state) {
  const std::string folder = Folder();
  SlopeDem dem;
  const CVelCalcSettings settings = Settings(folder);
  bool ok = true;
  for (auto _ : state) {
    // Each run starts without the output of the one before it. The application's exit code is
    // likewise reset, since it outlives the control and the project.
    std::filesystem::remove_all(folder);
    TheCalcApp().ExitCode().Reset();
    CVelProject project(nullptr);
    project.m_coordMode = 1;
    project.m_centerLatitude = 35.0;
    project.m_planeDepthValidMin.has = false;
    // The project owns the condition, and the raw pointer stays good as long as the project lives.
    // The downcast holds because the object appended is the RainCondition made in this very
    // statement.
    auto* rain = static_cast<RainCondition*>(
        project.Folder().FindManager(u"precips")->Children().Append(std::make_unique<RainCondition>(&project)));
    CVelCalcControl control(project, settings, VelLauncherArgs{}, false);
    control.Seams().console = false;
    control.Seams().groundSources = &dem;
    // Calculate stands on the left of && so that it still runs after an earlier failure, while ok
    // remembers that failure.
    ok = control.Calculate() && ok;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - rain->rained).count());
  }
  std::filesystem::remove_all(folder);
  if (!ok) state.SkipWithError("the run failed");
  // The counter is multiplied by the iterations and divided by the manual time: a run of 2 s gives
  // 120 / 2 = 60 simulated seconds per second.
  state.counters["sim s/s"] = benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HydrorunLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseManualTime();

void BM_AdvanceTimeAlone(benchmark::State& state) {
  const std::string folder = Folder();
  SlopeDem dem;
  const CVelCalcSettings settings = Settings(folder);
  CVelProject project(nullptr);
  project.m_planeDepthValidMin.has = false;
  for (auto _ : state) {
    CVelSimulation sim(&dem, 1, kOrigin, &settings.landUse, nullptr, nullptr);
    sim.ApplyOptions(VelProjectOptionsOf(project), settings, false);
    if (!sim.CreateEngine()) {
      state.SkipWithError("no engine");
      // SkipWithError does not leave the function by itself, hence the explicit return.
      return;
    }
    double seconds = 0;
    std::thread run([&] {
      Rain(sim);
      const Clock::time_point start = Clock::now();
      // The returned time becomes the next starting point, so a call that stops short of t + 1 is
      // followed by a request one second past where it stopped.
      for (double t = 0; t < kSeconds;) t = FcCtrl_AdvanceTime(sim.ctrl, t + 1);
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    });
    // The thread writes seconds and uses sim by reference, so it must be joined before either is
    // read or destroyed.
    run.join();
    state.SetIterationTime(seconds);
  }
  state.counters["sim s/s"] = benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AdvanceTimeAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // The program's log stays quiet on the console.
  CalcLog().set_quiet_mode(true);
  benchmark::Initialize(&argc, argv);
  kelo_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = 0, reference = 0;
  // Both figures are times for the same 120 simulated seconds, so the ratio of rates is the
  // inverse ratio of times: 1.9 s for the engine and 2.0 s for the loop print 0.95.
  if (reporter.find_pair("BM_HydrorunLoop", "BM_AdvanceTimeAlone", ours, reference))
    std::cout << "time loop: " << reference / ours
              << " of the engine's own rate in simulated seconds (target at least 0.9)\n";
  return 0;
}
