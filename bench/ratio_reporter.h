#pragma once
// Console reporter that also keeps each benchmark's time per iteration (the
// median when repeated), so a program can print its ratios at the end; and
// the printing of those ratios that every benchmark program shares, and the
// main of a console benchmark program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelo_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ms[name] = r.GetAdjustedRealTime();
        from_median.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !from_median.count(name)) {
        ms[name] = r.GetAdjustedRealTime();
      }
      if (!r.error_occurred) cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The real times of a measured figure and its reference; false when either
  // did not run.
  bool find_pair(const std::string& kelo, const std::string& reference, double& kelo_time,
                 double& reference_time) const {
    auto k = ms.find(kelo), r = ms.find(reference);
    if (k == ms.end() || r == ms.end()) return false;
    kelo_time = k->second;
    reference_time = r->second;
    return true;
  }

  std::map<std::string, double> ms;   // real time by function name
  std::map<std::string, double> cpu;  // CPU time by full run name (arguments and aggregate included)
  std::set<std::string> from_median;
};

// One figure beside its reference: the line's label, the benchmark functions
// of the figure and of the reference, the reference's name as printed, and
// the time ratio (figure over reference) still on target, 0 for none.
struct ratio_pair {
  const char* what;
  const char* measured;
  const char* reference;
  const char* reference_name;
  double target = 0;
};

// How a line states the ratio: time (figure over reference, lower is
// better) or speed (reference over figure, higher is better).
enum class ratio_form { time, speed };

// One line per pair that ran: both times, the ratio, the target when there
// is one and a mark when the figure misses it.
inline void print_ratios(const RatioReporter& reporter, std::initializer_list<ratio_pair> pairs,
                         const char* measured_name = "kelobase", ratio_form form = ratio_form::time) {
  for (const ratio_pair& p : pairs) {
    double k = 0, r = 0;
    if (!reporter.find_pair(p.measured, p.reference, k, r)) continue;
    std::printf("%-20s %s %9.2f ms, %s %9.2f ms, ", p.what, measured_name, k, p.reference_name, r);
    if (form == ratio_form::time) {
      std::printf("time ratio %.2f", k / r);
      if (p.target > 0) std::printf(" (target at most %.2f)", p.target);
    } else {
      std::printf("speed ratio %.2f", r / k);
      if (p.target > 0) std::printf(" (target at least %.2f)", 1 / p.target);
    }
    std::printf("%s\n", p.target > 0 && k / r > p.target ? "  (off target)" : "");
  }
}

// The benchmarks with the ratio reporter; then summary(reporter) prints the
// figures beside their references.
template <class Summary>
int run_reported(Summary summary) {
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

// The whole run of a console benchmark program; its set-up comes before and
// its clean-up after.
template <class Summary>
int run_benchmarks(int argc, char** argv, Summary summary) {
  benchmark::Initialize(&argc, argv);
  return run_reported(summary);
}

}  // namespace kelo_bench
